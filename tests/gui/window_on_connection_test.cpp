#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/grid/data_grid.h"
#include "platform/widgets/form.h"
#include "shell/form_registry.h"
#include "support/modal_watcher.h"
#include "support/test_db.h"
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <string>

// Every window the ribbon opens is built on the connection it is given, with no main window
// around it: whatever it reads when it shows goes through that connection and no other.
namespace {

class WindowOnConnection : public ::testing::TestWithParam<const char*> {};

TEST_P(WindowOnConnection, ReadsThroughTheConnectionItIsGiven)
{
    ASSERT_TRUE(testdb::serverAvailable()) << "test server not running";
    testdb::ClinicDb clinic;
    auto conn = clinic.connection(QStringLiteral("2017-11-15 10:00:00"));
    const shell::FormFactory factory = shell::formFactory(QString::fromLatin1(GetParam()));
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
                         ::testing::Values("Tperson_f", "Tprovider_f", "Tdeath_f", "Tservicedeath_f",
                                           "Tmarry_person", "Tpersonpname_f", "Tlabornotmap_f", "Topdaudit_f",
                                           "Tdental02age_f", "Tdentalage35_f", "Tdentalage612_f",
                                           "Tdentalagep1_f"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

} // namespace
