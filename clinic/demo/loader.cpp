/*
 * Loads the generated tab-separated table files into a MariaDB or MySQL database through the C
 * client library, and writes a load.sql script that does the same from the mariadb client. load
 * first checks that every file exists, then uses one short-lived Session to count each table's
 * rows and either refuses or truncates the filled ones. It then splits the tables into lanes, one
 * for each of four named tables and one for all the rest, and runs each lane on its own thread and
 * Session, committing after each table. loadStatement builds the LOAD DATA text for both paths,
 * and the first failure from any thread is rethrown once every thread has joined.
 */
#include "loader.h"
#include "generator.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <exception>
#include <memory>
#include <mutex>
#include <mysql.h>
#include <stdexcept>
#include <thread>
#include <vector>

namespace demo {
namespace {

// Both keepPartialDates and the script written by writeLoadScript use this same text, so the
// direct load and load.sql treat dates alike.
const char* const partialDatesMode =
    "SET SESSION sql_mode = 'STRICT_TRANS_TABLES,ERROR_FOR_DIVISION_BY_ZERO,NO_ENGINE_SUBSTITUTION'";

// A client session of our own: LOAD DATA LOCAL must be allowed before connecting, which the
// program's connection class has no reason to offer.
class Session {
public:
    explicit Session(const Server& s)
    {
        // mysql_init with a null argument allocates a new handle, and returns null only when that
        // allocation fails.
        m_ = mysql_init(nullptr);
        if (!m_)
            throw std::runtime_error("out of memory");
        unsigned int timeout = 10;
        my_bool on = 1;
        mysql_optionsv(m_, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
        mysql_optionsv(m_, MYSQL_OPT_LOCAL_INFILE, &on);
        // This sets the connection's character set only; the LOAD DATA statement names tis620
        // separately for the bytes of the file.
        mysql_optionsv(m_, MYSQL_SET_CHARSET_NAME, "utf8mb4");
        // These byte arrays must outlive mysql_real_connect, because only their constData pointers
        // are handed to it.
        const QByteArray host = s.host.toUtf8(), user = s.user.toUtf8(), pass = s.password.toUtf8(),
                         db = s.database.toUtf8();
        if (!mysql_real_connect(m_, host.constData(), user.constData(), pass.constData(), db.constData(),
                                unsigned(s.port), nullptr, 0)) {
            // The error text is copied before mysql_close, since the handle being closed owns that
            // text.
            const std::string e = QString::fromUtf8(mysql_error(m_)).toStdString();
            mysql_close(m_);
            m_ = nullptr;
            throw std::runtime_error(
                QStringLiteral("cannot connect to %1:%2 as %3: ").arg(s.host).arg(s.port).arg(s.user).toStdString()
                + e);
        }
    }
    ~Session()
    {
        if (m_)
            mysql_close(m_);
    }
    // A copy would hold the same MYSQL handle, and both destructors would close it.
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void exec(const QString& sql)
    {
        const QByteArray q = sql.toUtf8();
        if (mysql_real_query(m_, q.constData(), static_cast<unsigned long>(q.size())) != 0)
            throw std::runtime_error(QString::fromUtf8(mysql_error(m_)).toStdString());
        // Any result set is read and freed so that the next query on this connection can run;
        // statements that return no rows give null here.
        if (MYSQL_RES* r = mysql_store_result(m_))
            mysql_free_result(r);
    }
    long long count(const QString& table)
    {
        // The table name is placed between backquotes exactly as given.
        const QByteArray q = QStringLiteral("SELECT COUNT(*) FROM `%1`").arg(table).toUtf8();
        if (mysql_real_query(m_, q.constData(), static_cast<unsigned long>(q.size())) != 0)
            throw std::runtime_error(QString::fromUtf8(mysql_error(m_)).toStdString());
        MYSQL_RES* r = mysql_store_result(m_);
        if (!r)
            throw std::runtime_error(QString::fromUtf8(mysql_error(m_)).toStdString());
        MYSQL_ROW row = mysql_fetch_row(r);
        // A missing row or a NULL value counts as 0, so such a table is treated as empty.
        const long long n = row && row[0] ? std::atoll(row[0]) : 0;
        mysql_free_result(r);
        return n;
    }
    // With these off and the load in a transaction of its own, InnoDB fills an empty table in
    // bulk and sorts its indexes once, instead of row by row (about twice as fast).
    void prepareBulk() { exec(QStringLiteral("SET autocommit = 0, unique_checks = 0, foreign_key_checks = 0")); }
    // Dates known only to the year or the month (1995-00-00) load as they are, as on a server
    // in MariaDB's default mode; a stricter server would make them 0000-00-00.
    void keepPartialDates() { exec(QString::fromLatin1(partialDatesMode)); }

private:
    MYSQL* m_ = nullptr;
};

// Backslashes are doubled before quotes are escaped, so the backslashes added for quotes are not
// doubled again; for example C:\a'b becomes 'C:\\a\'b'.
QString quoted(const QString& path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + p + QLatin1Char('\'');
}

}   // namespace

// The column list comes from columnsOf(table), so file fields map to columns in that order.
// Backslash is the escape character, so \N in a field loads as NULL.
QString loadStatement(const QString& table, const QString& file)
{
    return QStringLiteral("LOAD DATA LOCAL INFILE %1 INTO TABLE `%2` CHARACTER SET tis620 "
                          "FIELDS TERMINATED BY '\\t' ESCAPED BY '\\\\' LINES TERMINATED BY '\\n' (%3)")
        .arg(quoted(file), table, columnsOf(table).join(QLatin1Char(',')));
}

// An existing load.sql is overwritten. Each path is made absolute, so the script works from any
// directory, and a COMMIT follows each table as in load.
void writeLoadScript(const QString& folder, const QStringList& tables)
{
    const QString path = QDir(folder).filePath(QStringLiteral("load.sql"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write " + path.toStdString());
    QByteArray text = "-- Loads the generated clinic tables: mariadb --local-infile=1 DATABASE < load.sql\n"
                      "SET autocommit = 0, unique_checks = 0, foreign_key_checks = 0;\n";
    text += QByteArray(partialDatesMode) + ";\n";
    for (const QString& t : tables)
        text +=
            loadStatement(t, QFileInfo(QDir(folder).filePath(t + QStringLiteral(".tsv"))).absoluteFilePath()).toUtf8()
            + ";\nCOMMIT;\n";
    // A short write or a failed flush throws; the file is closed when f goes out of scope.
    if (f.write(text) != text.size() || !f.flush())
        throw std::runtime_error("cannot write " + path.toStdString());
}

void load(const Server& server, const QString& folder, const QStringList& tables, bool replace,
          const std::function<void(const QString&)>& progress)
{
    // All files are checked before any connection is made, so a missing file leaves the database
    // untouched.
    for (const QString& t : tables) {
        const QString file = QDir(folder).filePath(t + QStringLiteral(".tsv"));
        if (!QFileInfo(file).isFile())
            throw std::runtime_error("missing " + file.toStdString());
    }
    {
        // This session is scoped so that it closes before the load threads open their own
        // sessions.
        Session s(server);
        QStringList filled;
        for (const QString& t : tables)
            if (s.count(t) > 0)
                filled << t;
        // Every table is counted before anything is truncated, so a refusal leaves all tables as
        // they were.
        if (!filled.isEmpty()) {
            if (!replace)
                throw std::runtime_error(QStringLiteral("database %1 already holds rows in %2; nothing was loaded "
                                                        "(--replace empties these tables first)")
                                             .arg(server.database, filled.join(QStringLiteral(", ")))
                                             .toStdString());
            for (const QString& t : filled)
                s.exec(QStringLiteral("TRUNCATE TABLE `%1`").arg(t));
        }
    }
    // the big visit tables each on a session of their own, the rest on one more
    const QStringList big = {QStringLiteral("ovstdiag"), QStringLiteral("ovst"), QStringLiteral("vn_stat"),
                             QStringLiteral("dtmain")};
    // The four named tables take lanes 0 to 3, in their order in big, and every other table goes
    // to lane 4. For example, tables {ovst, person, dtmain} give lanes[1]={ovst},
    // lanes[3]={dtmain} and lanes[4]={person}.
    std::vector<QStringList> lanes(big.size() + 1);
    for (const QString& t : tables) {
        const qsizetype b = big.indexOf(t);
        lanes[size_t(b < 0 ? big.size() : b)] << t;
    }
    // One mutex guards both the saved failure and the progress callback, so the callback never
    // runs on two threads at once.
    std::mutex lock;
    std::exception_ptr failure;
    std::vector<std::thread> threads;
    for (const QStringList& lane : lanes) {
        if (lane.isEmpty())
            continue;
        // The lane is captured by value and everything else by reference. Those references stay
        // valid because every thread is joined before load returns.
        threads.emplace_back([&, lane] {
            try {
                Session s(server);
                // Session variables do not carry across connections, so each thread sets both
                // modes on its own session.
                s.prepareBulk();
                s.keepPartialDates();
                for (const QString& t : lane) {
                    s.exec(loadStatement(
                        t, QFileInfo(QDir(folder).filePath(t + QStringLiteral(".tsv"))).absoluteFilePath()));
                    // Committing after each table means that a later failure in the lane leaves
                    // the tables already loaded in place.
                    s.exec(QStringLiteral("COMMIT"));
                    std::lock_guard<std::mutex> g(lock);
                    if (progress)
                        progress(t);
                }
            } catch (...) {
                std::lock_guard<std::mutex> g(lock);
                // Only the first exception is kept, and later ones are dropped. The other threads
                // still run their lanes to the end.
                if (!failure)
                    failure = std::current_exception();
            }
        });
    }
    // Every thread is joined, even after a failure, before the saved exception is rethrown.
    for (std::thread& t : threads)
        t.join();
    if (failure)
        std::rethrow_exception(failure);
}

}   // namespace demo
