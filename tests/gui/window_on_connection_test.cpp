#include "catalog/catalog.h"
#include "checks/window_table.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/grid/data_grid.h"
#include "platform/widgets/form.h"
#include "platform/widgets/working_note.h"
#include "support/modal_watcher.h"
#include "support/qt_print.h"
#include "support/test_db.h"
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>

// Every window the ribbon opens is built on the connection it is given, with no main window
// around it: whatever it reads when it shows goes through that connection and no other.
namespace {

// The windows of the program's own checks, as the ribbon has them.
const window_table::Layout& programWindows()
{
    static const window_table::Layout layout = window_table::layout(catalog::builtIn());
    return layout;
}

window_table::Factory factoryOf(const QString& className)
{
    const window_table::Binding* w = programWindows().find(className);
    return w ? w->make : window_table::Factory();
}

std::vector<QString> windowClasses()
{
    std::vector<QString> out;
    for (const window_table::Binding& w : programWindows().windows)
        out.push_back(w.className);
    return out;
}

// A class name as a test's name: Tcheck_f:cid-shared -> Tcheck_f_cid_shared
std::string testName(QString className)
{
    for (QChar& c : className)
        if (!c.isLetterOrNumber())
            c = u'_';
    return className.toStdString();
}

class WindowOnConnection : public ::testing::TestWithParam<QString> { };

TEST_P(WindowOnConnection, ReadsThroughTheConnectionItIsGiven)
{
    ASSERT_TRUE(testdb::serverAvailable()) << "test server not running";
    testdb::ClinicDb clinic;
    auto conn = clinic.connection(QStringLiteral("2017-11-15 10:00:00"), widgets::statementWaiter());
    const window_table::Factory factory = factoryOf(GetParam());
    ASSERT_TRUE(factory) << GetParam().toStdString() << " is not bound";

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

INSTANTIATE_TEST_SUITE_P(RibbonWindows, WindowOnConnection, ::testing::ValuesIn(windowClasses()),
                         [](const ::testing::TestParamInfo<QString>& item) { return testName(item.param); });

// A statement that fails, here because a table it reads is gone: the server's error in the
// standard error box, and the window stays with every grid empty.
struct FailingRead {
    QString window;
    QString table;   // dropped before the window opens: the first its first statement reads
    QString button;   // pressed after it shows; empty: the window reads when it shows
};

void PrintTo(const FailingRead& c, std::ostream* os)
{
    *os << c.window.toStdString();
}

// The first table after a FROM of the statement, past any "(" of a derived table.
QString firstTable(const QString& statement)
{
    static const QRegularExpression from(QStringLiteral("\\bfrom\\s+([A-Za-z_][A-Za-z0-9_]*)"),
                                         QRegularExpression::CaseInsensitiveOption);
    return from.match(statement).captured(1);
}

std::vector<FailingRead> failingReads()
{
    // the windows that wait for their search button; the audit sheets read a table of the
    // program's own, whose absence has its own words (opd_audit_test)
    const QHash<QString, QString> searchFirst{{QStringLiteral("Tservicedeath_f"), QStringLiteral("Button1")}};
    const catalog::Catalog checks = catalog::builtIn();
    std::vector<FailingRead> out;
    for (const window_table::Binding& w : programWindows().windows) {
        const report::ReportDef def = checks.find(w.checks.value(0))->report;
        if (!def.ownTable.isEmpty())
            continue;
        out.push_back({w.className, firstTable(report::statementText(def.statement)), searchFirst.value(w.className)});
    }
    return out;
}

class FailingStatement : public ::testing::TestWithParam<FailingRead> { };

TEST_P(FailingStatement, ShowsTheServersErrorAndLeavesTheWindowEmpty)
{
    ASSERT_TRUE(testdb::serverAvailable()) << "test server not running";
    const FailingRead& c = GetParam();
    ASSERT_FALSE(c.table.isEmpty());
    testdb::ClinicDb clinic;
    clinic.exec(QStringLiteral("DROP TABLE %1").arg(c.table));
    auto conn = clinic.connection(QStringLiteral("2017-11-15 10:00:00"), widgets::statementWaiter());

    testsupport::ModalWatcher watcher;
    const window_table::Factory factory = factoryOf(c.window);
    ASSERT_TRUE(factory) << c.window.toStdString();
    std::unique_ptr<widgets::Form> form(factory(*conn));
    form->show();
    QTest::qWait(0);
    if (!c.button.isEmpty()) {
        auto* button = form->findChild<QPushButton*>(c.button);
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    ASSERT_TRUE(watcher.waitForBoxes(1));
    EXPECT_EQ(watcher.boxes().size(), 1);
    EXPECT_EQ(watcher.boxes()[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(watcher.boxes()[0].text.contains(QStringLiteral("doesn't exist"))
                && watcher.boxes()[0].text.contains(c.table))
        << watcher.boxes()[0].text.toStdString();
    // the server's English follows a Thai sentence that says what is wrong
    EXPECT_TRUE(watcher.boxes()[0].text.startsWith(QStringLiteral("ฐานข้อมูลนี้ไม่มีตารางที่การตรวจนี้อ่าน")))
        << watcher.boxes()[0].text.toStdString();
    EXPECT_TRUE(form->isVisible());
    for (const grid::DataGrid* g : form->findChildren<grid::DataGrid*>())
        EXPECT_EQ(g->shownRowCount(), 0) << g->objectName().toStdString();
}

INSTANTIATE_TEST_SUITE_P(RibbonWindows, FailingStatement, ::testing::ValuesIn(failingReads()),
                         [](const ::testing::TestParamInfo<FailingRead>& item) { return testName(item.param.window); });

}   // namespace
