#include "app/summary.h"
#include "history/worklist.h"
#include "platform/db/connection.h"
#include "platform/db/db_error.h"
#include "platform/export/formats.h"
#include "platform/export/text_export.h"
#include "platform/files/safe_file.h"
#include "platform/settings/connection_settings.h"
#include "platform/settings/ini_file.h"
#include "platform/settings/str_to_int.h"
#include "report/counting.h"
#include "report/fiscal_year.h"
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace app {

QList<Clinic> readClinics(const QString& path)
{
    // one reading and one decoding of the whole file (UTF-8, else TIS-620), section names
    // included, so that a clinic's name finds its keys
    const settings::IniFile ini(path);
    switch (ini.state()) {
    case settings::IniFile::State::Read:
        break;
    case settings::IniFile::State::Missing:
        throw UsageError(
            QStringLiteral("cannot read the clinic list %1: No such file or directory").arg(path).toStdString());
    case settings::IniFile::State::Unreadable:
    case settings::IniFile::State::NotText:
        throw UsageError(QStringLiteral("cannot read the clinic list %1: %2").arg(path, ini.problem()).toStdString());
    }
    QStringList labels = ini.sections();
    labels.removeAll(QString());
    if (labels.isEmpty())
        throw UsageError(
            QStringLiteral("the clinic list %1 has no [section]: one section per clinic, with server, port, "
                           "database, username and password-file")
                .arg(path)
                .toStdString());

    QList<Clinic> out;
    for (qsizetype i = 0; i < labels.size(); ++i) {
        const QString& label = labels[i];
        Clinic c;
        c.label = label;
        // names match whatever their case, so a second [ok] or [OK] would read the first's keys
        const auto first = std::find_if(labels.cbegin(), labels.cbegin() + i, [&](const QString& earlier) {
            return earlier.compare(label, Qt::CaseInsensitive) == 0;
        });
        if (first != labels.cbegin() + i) {
            c.problem = *first == label
                ? QStringLiteral("%1 names [%2] twice: each clinic needs a section of its own").arg(path, label)
                : QStringLiteral("%1 names [%2] and [%3]: clinic names must differ in more than their case")
                      .arg(path, *first, label);
            out << c;
            continue;
        }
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
        const settings::TlsKeys tls = settings::readTlsKeys(ini, label);
        c.tlsCaFile = tls.on ? tls.caFile : QString();
        if (!missing.isEmpty()) {
            c.problem = QStringLiteral("%1 lacks %2").arg(path, missing.join(QStringLiteral(", ")));
        } else if (!tls.problem.isEmpty()) {
            c.problem = tls.problem;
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

// A clinic that could not be counted, as the history keeps it.
history::Run unreachable(const QString& clinic, const QDateTime& ranAt, const QString& error)
{
    history::Run r;
    r.clinic = clinic;
    r.ranAt = ranAt;
    r.error = error;
    return r;
}

// Which checks read their keys: the fault checks over the worklist's range (the fiscal year so
// far by the server's clock, asked for only when --from and --to were given).
report::KeysWanted followedOn(db::Connection& c, const QStringList& given)
{
    return [&c, given, kept = QStringList()](const report::ReportDef& def, const QStringList& dates) mutable {
        if (def.parameters.isEmpty() || given.isEmpty())
            return history::followsRecords(def, dates, dates);
        if (kept.isEmpty())
            kept = report::fiscalYearSoFar(report::serverDate(c)).texts();
        return history::followsRecords(def, dates, kept);
    };
}

// The counts of one clinic as runs (one with no check and the reason when it could not be
// counted); never throws.
QList<history::Run> clinicRuns(const Clinic& clinic, const QList<report::ReportDef>& reports, const QStringList& dates,
                               int readTimeout, const QDateTime& ranAt)
{
    if (!clinic.problem.isEmpty())
        return {unreachable(clinic.label, ranAt, clinic.problem)};
    db::Connection c;
    try {
        c.setServer(clinic.server);
        c.setPort(clinic.port);
        c.setDatabase(clinic.database);
        c.setUserName(clinic.userName);
        c.setPassword(settings::readPasswordFile(clinic.passwordFile));
        c.setTlsCaFile(clinic.tlsCaFile);
        if (readTimeout > 0)
            c.setReadTimeout(readTimeout);
        c.open();
    } catch (const db::DbError& e) {
        return {unreachable(clinic.label, ranAt, e.message())};
    } catch (const std::exception& e) {
        return {unreachable(clinic.label, ranAt, QString::fromUtf8(e.what()))};
    }
    // followed where the clinic is, whatever its section is called
    return history::runsOf(clinic.label, history::clinicName(c), ranAt,
                           report::countAll(c, reports, dates, followedOn(c, dates)));
}

// rows, error, and the open work of a run that follows records (empty otherwise)
QVariantList countCells(const history::Run& r, bool withError)
{
    const auto number = [](int n) { return n >= 0 ? QString::number(n) : QString(); };
    QVariantList cells{r.failed() ? QString() : QString::number(r.rows)};
    if (withError)
        cells << r.error;
    const bool followed = r.follows && !r.failed() && r.open >= 0;
    for (const int n : {r.open, r.fresh, r.resolved, r.accepted})
        cells << (followed ? number(n) : QString());
    return cells;
}

const QStringList WorkColumns{QStringLiteral("open"), QStringLiteral("new"), QStringLiteral("resolved"),
                              QStringLiteral("accepted")};

}   // namespace

int runSummary(const Options& o, const QList<report::ReportDef>& reports,
               const std::function<void(db::Connection&)>& configure,
               const std::function<QList<history::Run>(const QList<history::Run>&)>& record,
               const std::function<void(const QStringList& clinics, const QList<history::Run>&)>& page)
{
    const output::Format& format = o.format ? *o.format : *output::formatNamed(QStringLiteral("csv"));
    const bool html = o.html && page;
    if (!html && (o.html || !format.delimited()))
        throw UsageError(QStringLiteral("--summary writes csv, tsv or html, not '%1'").arg(o.formatName).toStdString());
    const QChar sep = format.separator;
    if (html) {
        if (!o.out || o.out->isEmpty() || *o.out == QLatin1String("-"))
            throw UsageError("--format html needs --out FILE");
        files::checkTarget(*o.out);   // a wrong name fails before the checks run
    } else if (o.out) {
        throw UsageError("--summary writes to standard output (redirect it to a file)");
    }
    QStringList clinicNames;
    if (o.from.has_value() != o.to.has_value())
        throw UsageError("--from and --to go together");
    const QStringList dates = o.dates();
    // one time for the whole run, every clinic's included, so that a run reads as one
    const QDateTime ranAt = QDateTime::currentDateTime();

    QList<history::Run> runs;
    if (o.servers) {
        const ConnectionOptions& c = o.connection;
        const std::pair<const char*, bool> given[] = {{"server", c.server.has_value()},
                                                      {"port", c.port.has_value()},
                                                      {"database", c.database.has_value()},
                                                      {"user", c.user.has_value()},
                                                      {"password-file", c.passwordFile.has_value()},
                                                      {"tls", c.tls},
                                                      {"tls-ca", c.tlsCaFile.has_value()}};
        for (const auto& [option, isGiven] : given)
            if (isGiven)
                throw UsageError(QStringLiteral("--%1 does not go with --servers: the clinic list names "
                                                "each clinic's connection")
                                     .arg(QLatin1String(option))
                                     .toStdString());
        const int jobs = o.jobs.value_or(4);
        const int readTimeout = o.connection.timeoutSeconds.value_or(0);
        const QList<Clinic> clinics = readClinics(*o.servers);
        for (const Clinic& k : clinics)
            clinicNames << k.label;
        // each clinic on its own connection and thread; the runs keep the file's order
        std::vector<QList<history::Run>> perClinic(size_t(clinics.size()));
        std::atomic<int> next{0};
        const auto work = [&] {
            for (int i = next++; i < clinics.size(); i = next++)
                perClinic[size_t(i)] = clinicRuns(clinics[i], reports, dates, readTimeout, ranAt);
        };
        std::vector<std::thread> threads;
        for (int t = 0; t < std::min<int>(jobs, int(clinics.size())); ++t)
            threads.emplace_back(work);
        for (auto& t : threads)
            t.join();
        for (const QList<history::Run>& r : perClinic)
            runs << r;
    } else {
        if (o.jobs)
            throw UsageError("--jobs goes with --servers FILE");
        db::Connection c;
        configure(c);
        const QString clinic = history::clinicName(c);
        clinicNames << clinic;
        try {
            c.open();   // an unreachable server fails the run once, not each check
        } catch (const db::DbError& e) {
            record({unreachable(clinic, ranAt, e.message())});
            throw;
        }
        runs = history::runsOf(clinic, clinic, ranAt, report::countAll(c, reports, dates, followedOn(c, dates)));
    }
    // kept first: a reader that stops early (| head) does not lose the run; the store gives
    // back each run's open work
    runs = record(runs);
    bool failed = false;
    for (const history::Run& r : runs)
        failed = failed || r.failed();
    if (html) {
        page(clinicNames, runs);
        return failed ? 1 : 0;
    }
    QStringList header;
    QList<QVariantList> lines;
    if (o.servers) {
        header = QStringList{QStringLiteral("clinic"), QStringLiteral("check"), QStringLiteral("title"),
                             QStringLiteral("rows"), QStringLiteral("error")}
            + WorkColumns;
        for (const history::Run& r : runs)
            lines << QVariantList{r.clinic, r.check, r.title} + countCells(r, true);
    } else {
        // the error column only when a check failed, as the table has always been written
        header = QStringList{QStringLiteral("check"), QStringLiteral("title"), QStringLiteral("rows")};
        if (failed)
            header << QStringLiteral("error");
        header += WorkColumns;
        for (const history::Run& r : runs)
            lines << QVariantList{r.check, r.title} + countCells(r, failed);
    }
    // a byte-order mark whatever the separator, as the table has always been written
    files::writeStandardOutput(output::toDelimited(header, lines, sep, true));
    return failed ? 1 : 0;
}

}   // namespace app
