#include "catalog/catalog.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/grid/data_grid.h"
#include "platform/widgets/form.h"
#include "platform/widgets/working_note.h"
#include "support/modal_watcher.h"
#include "support/test_db.h"
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>

// Every window the ribbon opens is built on the connection it is given, with no main window
// around it: whatever it reads when it shows goes through that connection and no other.
namespace {

// How the program builds the window of that class; empty when the catalogue has none.
catalog::WindowFactory factoryOf(const char* className)
{
    for (const catalog::Window& w : catalog::builtIn().windows())
        if (w.className == QLatin1String(className))
            return w.make;
    return {};
}

class WindowOnConnection : public ::testing::TestWithParam<const char*> { };

TEST_P(WindowOnConnection, ReadsThroughTheConnectionItIsGiven)
{
    ASSERT_TRUE(testdb::serverAvailable()) << "test server not running";
    testdb::ClinicDb clinic;
    auto conn = clinic.connection(QStringLiteral("2017-11-15 10:00:00"), widgets::statementWaiter());
    const catalog::WindowFactory factory = factoryOf(GetParam());
    ASSERT_TRUE(factory) << GetParam() << " is not registered";

    testsupport::ModalWatcher watcher;
    std::unique_ptr<widgets::Form> form(factory(*conn));
    form->show();
    QTest::qWait(0);
    EXPECT_TRUE(watcher.boxes().isEmpty()) << watcher.boxes().first().text.toStdString();

    const QList<db::Query*> queries = form->findChildren<db::Query*>();
    ASSERT_FALSE(queries.isEmpty());
    for (const db::Query* q : queries)
        EXPECT_EQ(q->connection(), conn.get()) << q->objectName().toStdString();
    EXPECT_FALSE(form->findChildren<grid::DataGrid*>().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(RibbonWindows, WindowOnConnection,
                         ::testing::Values("Tperson_f", "Tprovider_f", "Tdeath_f", "Tservicedeath_f", "Tmarry_person",
                                           "Tpersonpname_f", "Tlabornotmap_f", "Topdaudit_f", "Tdental02age_f",
                                           "Tdentalage35_f", "Tdentalage612_f", "Tdentalagep1_f"),
                         [](const ::testing::TestParamInfo<const char*>& item) { return std::string(item.param); });

// A statement that fails, here because a table it reads is gone: the server's error in the
// standard error box, and the window stays with every grid empty.
struct FailingRead {
    const char* window;
    const char* table;   // dropped before the window opens
    const char* button;   // pressed after it shows; nullptr: the window reads when it shows
};

void PrintTo(const FailingRead& c, std::ostream* os)
{
    *os << c.window;
}

class FailingStatement : public ::testing::TestWithParam<FailingRead> { };

TEST_P(FailingStatement, ShowsTheServersErrorAndLeavesTheWindowEmpty)
{
    ASSERT_TRUE(testdb::serverAvailable()) << "test server not running";
    const FailingRead& c = GetParam();
    testdb::ClinicDb clinic;
    clinic.exec(QStringLiteral("DROP TABLE %1").arg(QString::fromLatin1(c.table)));
    auto conn = clinic.connection(QStringLiteral("2017-11-15 10:00:00"), widgets::statementWaiter());

    testsupport::ModalWatcher watcher;
    const catalog::WindowFactory factory = factoryOf(c.window);
    ASSERT_TRUE(factory) << c.window;
    std::unique_ptr<widgets::Form> form(factory(*conn));
    form->show();
    QTest::qWait(0);
    if (c.button) {
        auto* button = form->findChild<QPushButton*>(QString::fromLatin1(c.button));
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    ASSERT_TRUE(watcher.waitForBoxes(1));
    EXPECT_EQ(watcher.boxes().size(), 1);
    EXPECT_EQ(watcher.boxes()[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(watcher.boxes()[0].text.contains(QStringLiteral("doesn't exist"))
                && watcher.boxes()[0].text.contains(QString::fromLatin1(c.table)))
        << watcher.boxes()[0].text.toStdString();
    EXPECT_TRUE(form->isVisible());
    for (const grid::DataGrid* g : form->findChildren<grid::DataGrid*>())
        EXPECT_EQ(g->shownRowCount(), 0) << g->objectName().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    RibbonWindows, FailingStatement,
    ::testing::Values(
        FailingRead{"Tperson_f", "person", nullptr}, FailingRead{"Tprovider_f", "doctor", nullptr},
        FailingRead{"Tdeath_f", "person_death", nullptr}, FailingRead{"Tservicedeath_f", "vn_stat", "Button1"},
        FailingRead{"Tmarry_person", "person", nullptr}, FailingRead{"Tpersonpname_f", "person", nullptr},
        FailingRead{"Tlabornotmap_f", "person_anc", nullptr}, FailingRead{"Tdental02age_f", "dtmain", nullptr},
        FailingRead{"Tdentalage35_f", "dtmain", nullptr}, FailingRead{"Tdentalage612_f", "dtmain", nullptr},
        FailingRead{"Tdentalagep1_f", "dtmain", nullptr}),
    [](const ::testing::TestParamInfo<FailingRead>& item) { return std::string(item.param.window); });

}   // namespace
