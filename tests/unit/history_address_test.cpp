#include "history/history.h"
#include "history/store_address.h"
#include "platform/db/connection.h"
#include <gtest/gtest.h>

namespace {

struct AddressCase {
    const char* text;
    // what it reads as; empty `error` when it is usable
    history::StoreAddress::Kind kind;
    const char* where;   // the file, or user@server:port/database
    const char* error;
};

}   // namespace

TEST(HistoryStoreAddress, ReadsAFileOrAServerAndSaysWhatIsWrong)
{
    using Kind = history::StoreAddress::Kind;
    const AddressCase cases[] = {
        {"history.sqlite", Kind::File, "/base/history.sqlite", ""},
        {"../runs/h.sqlite", Kind::File, "/runs/h.sqlite", ""},
        {"/srv/h.sqlite", Kind::File, "/srv/h.sqlite", ""},
        {"mysql://report@10.1.2.3:3307/district", Kind::Server, "report@10.1.2.3:3307/district", ""},
        {"MySQL://report@db.example/district", Kind::Server, "report@db.example:3306/district", ""},
        {"mysql://report@[::1]:3310/district", Kind::Server, "report@::1:3310/district", ""},
        {"mysql://report%40x@host/district", Kind::Server, "report@x@host:3306/district", ""},
        {"mysql://report:secret@host/district", Kind::Server, "", "a password does not go in the address"},
        {"mysql://host/district", Kind::Server, "", "mysql://USER@HOST:PORT/DATABASE"},
        {"mysql://report@host", Kind::Server, "", "mysql://USER@HOST:PORT/DATABASE"},
        {"mysql://report@host/a/b", Kind::Server, "", "mysql://USER@HOST:PORT/DATABASE"},
        {"mysql://report@host:99999/district", Kind::Server, "", "mysql://USER@HOST:PORT/DATABASE"},
        {"mysql://report@host:0/district", Kind::Server, "", "from 1 to 65535"},
        {"  ", Kind::File, "", "give an SQLite file"},
        {"runs/", Kind::File, "", "names a folder"},
        // a mistyped server address is never a file, and never shows its password
        {"mysql:/report:secret@host/district", Kind::Server, "", "mysql://USER@HOST:PORT/DATABASE"},
        {"MySQL:report:secret@host/district", Kind::Server, "", "mysql://USER@HOST:PORT/DATABASE"},
        {" mysql:/report:secret/host", Kind::Server, "", "mysql://USER@HOST:PORT/DATABASE"},
        {"mysql:report:secret", Kind::Server, "", "mysql://USER@HOST:PORT/DATABASE"},
        {"mariadb://report:secret@host/district", Kind::Server, "", "mysql://USER@HOST:PORT/DATABASE"},
        {"mysql://report:secret@host:3306:x/district", Kind::Server, "", "mysql://USER@HOST:PORT/DATABASE"},
        {"mysql://report/x:secret@host/district", Kind::Server, "", "mysql://USER@HOST:PORT/DATABASE"},
        {"mysql-runs/h.sqlite", Kind::File, "/base/mysql-runs/h.sqlite", ""},
    };
    for (const AddressCase& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        SCOPED_TRACE(c.text);
        try {
            const history::StoreAddress a = history::parseStoreAddress(text, QStringLiteral("/base"));
            ASSERT_STREQ(c.error, "");
            EXPECT_EQ(a.kind, c.kind);
            const QString where = a.kind == Kind::File
                ? a.file
                : QStringLiteral("%1@%2:%3/%4").arg(a.userName, a.server).arg(a.port).arg(a.database);
            EXPECT_EQ(where, QString::fromUtf8(c.where));
            // what a warning names holds no password and reads back as the same store
            const history::StoreAddress again = history::parseStoreAddress(a.text(), QStringLiteral("/elsewhere"));
            EXPECT_EQ(again.text(), a.text());
        } catch (const history::StoreError& e) {
            EXPECT_STRNE(c.error, "") << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.error))) << e.message().toStdString();
            // the warning quotes what was given, but never a password in it
            EXPECT_FALSE(e.message().contains(QLatin1String("secret"))) << e.message().toStdString();
            EXPECT_FALSE(history::shownAddress(text).contains(QLatin1String("secret")))
                << history::shownAddress(text).toStdString();
        }
    }
}

// One clinic is recorded as the server the connection reaches and its database; the port
// only when it is not the usual one, so that two servers on one machine stay apart.
TEST(HistoryClinicName, IsTheServerAsReachedAndTheDatabase)
{
    const struct {
        const char* server;
        int port;
        const char* database;
        const char* name;
    } cases[] = {
        {"10.1.2.3", 3306, "hosxp_pcu", "10.1.2.3/hosxp_pcu"},
        {"", 3306, "hosxp_pcu", "127.0.0.1/hosxp_pcu"},
        {"localhost", 3307, "hosxp_pcu", "127.0.0.1:3307/hosxp_pcu"},
        {" pcu.local ", 33306, "clinic", "pcu.local:33306/clinic"},
    };
    for (const auto& c : cases) {
        db::Connection connection;
        connection.setServer(QString::fromUtf8(c.server));
        connection.setPort(c.port);
        connection.setDatabase(QString::fromUtf8(c.database));
        EXPECT_EQ(history::clinicName(connection), QString::fromUtf8(c.name)) << c.server;
    }
}
