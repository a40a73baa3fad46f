#include "app/summary.h"
#include "app/catalog.h"
#include "platform/db/connection.h"
#include "platform/db/db_error.h"
#include "platform/db/query.h"
#include "platform/files/safe_file.h"
#include "platform/settings/connection_settings.h"
#include "platform/settings/ini_file.h"
#include "platform/settings/str_to_int.h"
#include "platform/xls/text_export.h"
#include <QCommandLineParser>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <atomic>
#include <thread>
#include <vector>

namespace app {

QStringList fiscalYearToDate(db::Connection& connection)
{
    // the server's clock, as every statement that counts a fiscal year reads it
    db::Query q(&connection);
    q.setSql(QStringLiteral("SELECT CONCAT(LEFT(NOW(),4)-1,'-10-01'), LEFT(NOW(),10)"));
    q.open();
    return {q.value(0, 0).toString(), q.value(0, 1).toString()};
}

CheckCount countRows(db::Connection& connection, const grid::ReportDef& def, const QStringList& dates)
{
    CheckCount c;
    c.cliName = def.cliName;
    c.title = def.title;
    c.ranAt = QDateTime::currentDateTime();
    QElapsedTimer timer;
    timer.start();
    try {
        db::Query q(&connection);
        q.setSql(grid::boundStatement(connection, def, dates));
        q.open();
        c.rows = q.recordCount();
    } catch (const db::Cancelled&) {
        throw;
    } catch (const db::DbError& e) {
        c.error = e.message();
    } catch (const std::exception& e) {
        c.error = QString::fromUtf8(e.what());
    }
    c.elapsedMs = timer.elapsed();
    return c;
}

QList<CheckCount> countAll(db::Connection& connection, const QStringList& dates)
{
    QList<CheckCount> out;
    QStringList range = dates;
    for (const grid::ReportDef& def : allReports()) {
        if (!def.parameters.isEmpty() && range.isEmpty()) {
            try {
                range = fiscalYearToDate(connection);
            } catch (const db::DbError& e) {
                CheckCount c;
                c.cliName = def.cliName;
                c.title = def.title;
                c.ranAt = QDateTime::currentDateTime();
                c.error = e.message();
                out << c;
                continue;
            }
        }
        out << countRows(connection, def, range);
    }
    return out;
}

QList<Clinic> readClinics(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw SummaryUsageError(
            QStringLiteral("cannot read the clinic list %1: %2").arg(path, f.errorString()).toStdString());
    // the section names in file order (the INI reader answers by name only)
    QStringList labels;
    static const QRegularExpression header(QStringLiteral("^\\s*\\[([^\\]]+)\\]\\s*$"));
    for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        const auto m = header.match(line.trimmed());
        if (m.hasMatch() && !labels.contains(m.captured(1).trimmed(), Qt::CaseInsensitive))
            labels << m.captured(1).trimmed();
    }
    if (labels.isEmpty())
        throw SummaryUsageError(
            QStringLiteral("the clinic list %1 has no [section]: one section per clinic, with server, port, "
                           "database, username and password-file")
                .arg(path)
                .toStdString());

    settings::IniFile ini(path);
    QList<Clinic> out;
    for (const QString& label : labels) {
        Clinic c;
        c.label = label;
        QStringList missing;
        const auto key = [&](const char* name) {
            const QString k = QString::fromLatin1(name);
            if (!ini.valueExists(label, k))
                missing << k;
            return ini.readString(label, k, QString());
        };
        c.server = key("server");
        const QString port = key("port");
        c.database = key("database");
        c.userName = key("username");
        c.passwordFile = key("password-file");
        if (!missing.isEmpty()) {
            c.problem = QStringLiteral("%1 lacks %2").arg(path, missing.join(QStringLiteral(", ")));
        } else {
            try {
                c.port = settings::portNumber(port);
            } catch (const settings::ConvertError& e) {
                c.problem = QString::fromUtf8(e.what());
            }
        }
        out << c;
    }
    return out;
}

namespace {

QString countText(const CheckCount& c)
{
    return c.failed() ? QString() : QString::number(c.rows);
}

// The counts of one clinic, each failure kept as a line; never throws.
QList<QVariantList> clinicLines(const Clinic& clinic, const QStringList& dates, int readTimeout, bool& failed)
{
    const auto errorLine = [&](const QString& error) {
        failed = true;
        return QList<QVariantList>{{clinic.label, QString(), QString(), QString(), error}};
    };
    if (!clinic.problem.isEmpty())
        return errorLine(clinic.problem);
    db::Connection c;
    try {
        c.setServer(clinic.server);
        c.setPort(clinic.port);
        c.setDatabase(clinic.database);
        c.setUserName(clinic.userName);
        c.setPassword(settings::readPasswordFile(clinic.passwordFile));
        if (readTimeout > 0)
            c.setReadTimeout(readTimeout);
        c.open();
    } catch (const db::DbError& e) {
        return errorLine(e.message());
    } catch (const std::exception& e) {
        return errorLine(QString::fromUtf8(e.what()));
    }
    QList<QVariantList> lines;
    for (const CheckCount& r : countAll(c, dates)) {
        failed = failed || r.failed();
        lines << QVariantList{clinic.label, r.cliName, r.title, countText(r), r.error};
    }
    return lines;
}

}   // namespace

int runSummary(const QCommandLineParser& p, const std::function<void(db::Connection&)>& configure)
{
    const QString formatName =
        p.isSet(QStringLiteral("format")) ? p.value(QStringLiteral("format")) : QStringLiteral("csv");
    QChar sep;
    if (formatName == QLatin1String("csv"))
        sep = QLatin1Char(',');
    else if (formatName == QLatin1String("tsv"))
        sep = QLatin1Char('\t');
    else
        throw SummaryUsageError(QStringLiteral("--summary writes csv or tsv, not '%1'").arg(formatName).toStdString());
    if (p.isSet(QStringLiteral("out")))
        throw SummaryUsageError("--summary writes to standard output (redirect it to a file)");

    QStringList dates;
    if (p.isSet(QStringLiteral("from")) != p.isSet(QStringLiteral("to")))
        throw SummaryUsageError("--from and --to go together");
    if (p.isSet(QStringLiteral("from"))) {
        for (const char* option : {"from", "to"}) {
            const QString v = p.value(QString::fromLatin1(option));
            const QDate d = QDate::fromString(v, QStringLiteral("yyyy-MM-dd"));
            if (!d.isValid())
                throw SummaryUsageError(QStringLiteral("--%1 takes a date written YYYY-MM-DD, not '%2'")
                                            .arg(QLatin1String(option), v)
                                            .toStdString());
            dates << d.toString(QStringLiteral("yyyy-MM-dd"));
        }
    }

    bool failed = false;
    QStringList header;
    QList<QVariantList> lines;
    if (p.isSet(QStringLiteral("servers"))) {
        for (const char* option : {"server", "port", "database", "user", "password-file"})
            if (p.isSet(QString::fromLatin1(option)))
                throw SummaryUsageError(QStringLiteral("--%1 does not go with --servers: the clinic list names "
                                                       "each clinic's connection")
                                            .arg(QLatin1String(option))
                                            .toStdString());
        int jobs = 4;
        if (p.isSet(QStringLiteral("jobs"))) {
            bool ok = false;
            jobs = p.value(QStringLiteral("jobs")).toInt(&ok);
            if (!ok || jobs < 1 || jobs > 64)
                throw SummaryUsageError(QStringLiteral("--jobs takes a number from 1 to 64, not '%1'")
                                            .arg(p.value(QStringLiteral("jobs")))
                                            .toStdString());
        }
        int readTimeout = 0;
        if (p.isSet(QStringLiteral("timeout"))) {
            bool ok = false;
            readTimeout = p.value(QStringLiteral("timeout")).toInt(&ok);
            if (!ok || readTimeout < 1)
                throw SummaryUsageError(QStringLiteral("--timeout takes a whole number of seconds above 0, not '%1'")
                                            .arg(p.value(QStringLiteral("timeout")))
                                            .toStdString());
        }
        const QList<Clinic> clinics = readClinics(p.value(QStringLiteral("servers")));
        // each clinic on its own connection and thread; the lines keep the file's order
        std::vector<QList<QVariantList>> perClinic(size_t(clinics.size()));
        std::vector<char> clinicFailed(size_t(clinics.size()), 0);
        std::atomic<int> next{0};
        const auto work = [&] {
            for (int i = next++; i < clinics.size(); i = next++) {
                bool f = false;
                perClinic[size_t(i)] = clinicLines(clinics[i], dates, readTimeout, f);
                clinicFailed[size_t(i)] = f;
            }
        };
        std::vector<std::thread> threads;
        for (int t = 0; t < std::min<int>(jobs, int(clinics.size())); ++t)
            threads.emplace_back(work);
        for (auto& t : threads)
            t.join();
        for (size_t i = 0; i < perClinic.size(); ++i) {
            lines << perClinic[i];
            failed = failed || clinicFailed[i];
        }
        header = QStringList{QStringLiteral("clinic"), QStringLiteral("check"), QStringLiteral("title"),
                             QStringLiteral("rows"), QStringLiteral("error")};
    } else {
        if (p.isSet(QStringLiteral("jobs")))
            throw SummaryUsageError("--jobs goes with --servers FILE");
        db::Connection c;
        configure(c);
        c.open();   // an unreachable server fails the run once, not each check
        const QList<CheckCount> counts = countAll(c, dates);
        for (const CheckCount& r : counts)
            failed = failed || r.failed();
        header = QStringList{QStringLiteral("check"), QStringLiteral("title"), QStringLiteral("rows")};
        if (failed)
            header << QStringLiteral("error");
        for (const CheckCount& r : counts) {
            QVariantList line{r.cliName, r.title, countText(r)};
            if (failed)
                line << r.error;
            lines << line;
        }
    }
    settings::writeStandardOutput(xls::toDelimited(header, lines, sep, true));
    return failed ? 1 : 0;
}

}   // namespace app
