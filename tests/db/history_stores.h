#pragma once
// Stores of runs for the history tests: a database on a test server, an SQLite file read as
// another program reads it, and runs to keep in them.
#include "history/server_store.h"
#include "history/sqlite_store.h"
#include "history/store_address.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "support/test_db.h"
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>

namespace historytest {

// An empty database on a test server to keep runs in, dropped at the end.
class StoreDatabase {
public:
    explicit StoreDatabase(int serverPort = testdb::port())
        : port_(serverPort), name_(QStringLiteral("h_%1_%2")
                                       .arg(QDateTime::currentMSecsSinceEpoch() % 100000000)
                                       .arg(QRandomGenerator::global()->bounded(1000000)))
    {
        admin_.setServer(testdb::host());
        admin_.setPort(port_);
        admin_.setUserName(testdb::adminUser());
        admin_.setCharset(QStringLiteral("utf8mb4"));
        admin_.execute(QStringLiteral("CREATE DATABASE %1 DEFAULT CHARACTER SET utf8mb4").arg(name_));
        // the district's account for the store, with the README's rights and the clinics' password
        admin_.execute(QStringLiteral("DROP USER IF EXISTS '%1'@'%'; CREATE USER '%1'@'%' IDENTIFIED BY '%2';"
                                      " GRANT SELECT, INSERT, UPDATE, DELETE, CREATE, ALTER ON %1.* TO '%1'@'%'")
                           .arg(name_, testdb::ClinicDb::password()));
    }
    ~StoreDatabase()
    {
        try {
            admin_.execute(QStringLiteral("DROP DATABASE IF EXISTS %1; DROP USER IF EXISTS '%1'@'%'").arg(name_));
        } catch (...) {
        }
    }
    QString address() const { return QStringLiteral("mysql://%1@%2:%3/%1").arg(name_, testdb::host()).arg(port_); }
    const QString& name() const { return name_; }
    // Statements run by the server's administrator in the store's database.
    void exec(const QString& sql) { admin_.execute(QStringLiteral("USE %1; %2").arg(name_, sql)); }
    // The first column of what `sql` returns there, as text.
    QStringList column(const QString& sql)
    {
        admin_.execute(QStringLiteral("USE %1").arg(name_));
        db::Query q(&admin_);
        q.setSql(sql);
        q.open();
        QStringList out;
        for (int i = 0; i < q.recordCount(); ++i)
            out << q.value(i, 0).toString();
        return out;
    }
    // The store's table as a reporting tool reads it, one line per row in the order kept.
    QList<QVariantList> rows()
    {
        db::Query q(&admin_);
        q.setSql(QStringLiteral("SELECT clinic, DATE_FORMAT(ran_at, '%Y-%m-%d %H:%i:%s.%f'), check_name, title, "
                                "row_count, error, seconds FROM %1.midras_history ORDER BY id")
                     .arg(name_));
        q.open();
        QList<QVariantList> out;
        for (int i = 0; i < q.recordCount(); ++i) {
            QVariantList row;
            for (int c = 0; c < q.fieldCount(); ++c)
                row << q.value(i, c);
            row[1] = row[1].toString().left(23);   // microseconds: milliseconds are kept
            out << row;
        }
        return out;
    }

private:
    int port_;
    QString name_;
    db::Connection admin_;
};

// The rows of an SQLite store as another program reads them (Python's own SQLite module).
inline QList<QVariantList> sqliteRows(const QString& file)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sqlite3, json, sys\n"
                            "db = sqlite3.connect('file:' + sys.argv[1] + '?mode=ro', uri=True)\n"
                            "rows = db.execute('SELECT clinic, ran_at, check_name, title, row_count, error, seconds "
                            "FROM midras_history ORDER BY id').fetchall()\n"
                            "print(json.dumps(rows))\n"),
             file});
    p.waitForFinished(30000);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QList<QVariantList> out;
    for (const QJsonValue& row : QJsonDocument::fromJson(p.readAllStandardOutput()).array())
        out << row.toArray().toVariantList();
    return out;
}

// Runs `script` on an SQLite file as another program does (Python's own SQLite module), then
// `query`; its rows' first values as text.
inline QStringList sqliteRun(const QString& file, const QString& script, const QString& query = QString())
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sqlite3, json, sys\n"
                            "db = sqlite3.connect(sys.argv[1])\n"
                            "db.executescript(sys.argv[2])\n"
                            "db.commit()\n"
                            "rows = db.execute(sys.argv[3]).fetchall() if sys.argv[3] else []\n"
                            "print(json.dumps([str(r[0]) for r in rows]))\n"),
             file, script, query});
    p.waitForFinished(30000);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QStringList out;
    for (const QJsonValue& v : QJsonDocument::fromJson(p.readAllStandardOutput()).array())
        out << v.toString();
    return out;
}

inline history::Run run(const QString& clinic, const QDateTime& ranAt, const QString& check, int rows,
                        const QString& error = {}, double seconds = 0.5)
{
    history::Run r;
    r.clinic = clinic;
    r.ranAt = ranAt;
    r.check = check;
    r.title = QStringLiteral("ชื่อ %1").arg(check);
    r.rows = rows;
    r.error = error;
    r.seconds = seconds;
    return r;
}

inline QStringList describe(const QList<history::Run>& runs)
{
    QStringList out;
    for (const history::Run& r : runs)
        out << QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8")
                   .arg(r.clinic, r.ranAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")), r.check, r.title)
                   .arg(r.rows)
                   .arg(r.error)
                   .arg(r.seconds)
                   .arg(r.failed());
    return out;
}

enum class StoreKind { Sqlite, Server };

inline std::string kindName(const ::testing::TestParamInfo<StoreKind>& info)
{
    return info.param == StoreKind::Sqlite ? "SqliteFile" : "MariaDbServer";
}

// A new store of either kind: a file in a folder of its own, or a database on the test server.
class TestStore {
public:
    explicit TestStore(StoreKind kind) : kind_(kind)
    {
        if (kind == StoreKind::Server)
            database_ = std::make_unique<StoreDatabase>();
    }
    // Another program's view of the same store, as one opened anew.
    std::unique_ptr<history::Store> open() const
    {
        if (kind_ == StoreKind::Sqlite)
            return std::make_unique<history::SqliteStore>(file());
        return std::make_unique<history::ServerStore>(history::parseStoreAddress(database_->address(), QString()),
                                                      testdb::ClinicDb::password());
    }
    QString file() const { return dir_.filePath(QStringLiteral("h.sqlite")); }
    StoreDatabase& database() { return *database_; }
    StoreKind kind() const { return kind_; }

private:
    StoreKind kind_;
    QTemporaryDir dir_;
    std::unique_ptr<StoreDatabase> database_;
};

}   // namespace historytest
