#include "app/cli.h"
#include "app/history_mode.h"
#include "app/options.h"
#include "app/summary.h"
#include "app/worklist_modes.h"
#include "catalog/catalog.h"
#include "history/configured_store.h"
#include "history/district_page.h"
#include "platform/db/connection.h"
#include "platform/db/db_error.h"
#include "platform/export/formats.h"
#include "platform/export/text_export.h"
#include "platform/files/safe_file.h"
#include "platform/settings/connection_settings.h"
#include "platform/settings/folders.h"
#include "platform/settings/str_to_int.h"
#include "platform/text/failure.h"
#include "platform/xls/xls_writer.h"
#include "report/audit_sample.h"
#include "report/counting.h"
#include "report/fiscal_year.h"
#include "report/stream_export.h"
#include <QCoreApplication>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace app {
namespace {

// Standard output, every write checked: a failure throws (files::BrokenPipe when the
// reader has gone, which ends the run quietly).
void printOut(const QByteArray& bytes)
{
    files::writeStandardOutput(bytes);
}

void printErr(const QString& text)
{
    const QByteArray b = (QStringLiteral("midras: ") + text + QLatin1Char('\n')).toUtf8();
    fwrite(b.constData(), 1, size_t(b.size()), stderr);
    fflush(stderr);
}

// The connection as the dialog would make it: the configuration file, then the options.
void configure(db::Connection& c, const ConnectionOptions& o)
{
    const QString path = settings::configFilePath();
    const settings::LoadedSettings loaded = settings::loadConnectionSettings(path);
    settings::ConnectionSettings s = loaded.values;

    // what the file lacks is an error only when no option stands in for it
    const QList<std::pair<QString, bool>> keyGiven = {{QStringLiteral("server"), o.server.has_value()},
                                                      {QStringLiteral("database"), o.database.has_value()},
                                                      {QStringLiteral("username"), o.user.has_value()},
                                                      {QStringLiteral("port"), o.port.has_value()}};
    bool needed = false;
    for (const auto& [key, given] : keyGiven)
        if ((loaded.unreadable || loaded.missingKeys.contains(key)) && !given)
            needed = true;
    if (needed && !loaded.problem.isEmpty())
        throw std::runtime_error(loaded.problem.toStdString());
    // an encryption the file asks for is never dropped, and one asked for here needs a CA file
    if (!o.tls && !o.tlsCaFile && !loaded.tlsProblem.isEmpty())
        throw std::runtime_error(loaded.tlsProblem.toStdString());
    const bool tls = o.tls || s.tls;
    if (o.tlsCaFile && !tls)
        throw UsageError("--tls-ca goes with --tls (or tls=yes in config.ini)");
    const QString caFile = o.tlsCaFile.value_or(s.tlsCaFile);
    if (tls && caFile.isEmpty())
        throw UsageError("--tls needs --tls-ca FILE: the CA certificates the server's certificate must verify against");

    s.server = o.server.value_or(s.server);
    s.port = o.port.value_or(s.port);
    s.database = o.database.value_or(s.database);
    s.userName = o.user.value_or(s.userName);

    if (o.passwordFile) {
        s.password = settings::readPasswordFile(*o.passwordFile);
    } else if (o.server || o.port || o.user) {
        // another key for the store than the file's: looked up again, in the same order
        s.password = settings::storedPassword(s.server, s.port, s.userName, loaded.oldIniPassword);
    }
    int portNumber = 0;
    try {
        portNumber = settings::portNumber(s.port);
    } catch (const settings::ConvertError& e) {
        throw UsageError(e.what());
    }
    if (o.timeoutSeconds)
        c.setReadTimeout(*o.timeoutSeconds);
    c.setServer(s.server);
    c.setDatabase(s.database);
    c.setUserName(s.userName);
    c.setPassword(s.password);
    c.setPort(portNumber);
    c.setTlsCaFile(tls ? caFile : QString());
}

history::StoreChoice storeChoice(const Options& o)
{
    return {o.historyStore, o.historyPasswordFile};
}

int listChecks(const catalog::Catalog& checks)
{
    // the files left out, and why, where a user adding one looks first
    for (const catalog::FileProblem& p : checks.problems)
        printErr(p.text());
    QByteArray out;
    for (const catalog::Check& c : checks.checks)
        out += (c.name + QLatin1Char('\t') + c.report.title + QLatin1Char('\t') + c.explanation + QLatin1Char('\n'))
                   .toUtf8();
    printOut(out);
    return 0;
}

// The dates of a check with a date range: --from and --to, or (for every check at once) the
// fiscal year so far by the server's clock.
QStringList checkDates(const Options& o, const report::ReportDef& def, report::DefaultDates* fiscalYear,
                       db::Connection* connection)
{
    if (def.parameters.isEmpty())
        return {};
    if (o.from && o.to)
        return o.dates();
    if (!fiscalYear || o.datesGiven())
        throw UsageError(
            QStringLiteral("%1 needs --from YYYY-MM-DD and --to YYYY-MM-DD").arg(def.cliName).toStdString());
    return fiscalYear->datesFor(*connection, def);
}

// Every check, one sheet each in --list order, in one workbook.
int runAllChecks(const Options& o, const catalog::Catalog& checks, const QString& out)
{
    if (o.from.has_value() != o.to.has_value())
        throw UsageError("give --from and --to together, or neither for the fiscal year so far");
    output::checkTarget(out);
    db::Connection c;
    configure(c, o.connection);
    // each check's rows go to the workbook as they are read, and are dropped before the next check
    xls::WorkbookWriter book(out);
    report::DefaultDates fiscalYear;
    for (const catalog::Check& check : checks.checks) {
        const report::ReportDef& def = check.report;
        try {
            report::writeSheet(book, c, def, checkDates(o, def, &fiscalYear, &c), def.cliName);
        } catch (const db::DbError& e) {
            // which of the checks failed; nothing is written
            throw db::DbError(QStringLiteral("%1: %2").arg(def.cliName, e.message()), e.code());
        }
    }
    book.commit();
    return 0;
}

int runCheck(const Options& o, const catalog::Catalog& checks)
{
    const bool all = sameName(o.check, QStringLiteral("all"));
    const catalog::Check* check = all ? nullptr : checks.find(o.check);
    if (!all && !check) {
        // a file of that name that could not be used says why
        for (const catalog::FileProblem& p : checks.problems)
            if (QFileInfo(p.path).completeBaseName().compare(o.check, Qt::CaseInsensitive) == 0)
                throw UsageError(p.text().toStdString());
        throw UsageError(QStringLiteral("unknown check '%1' (midras --list shows them)").arg(o.check).toStdString());
    }
    QStringList values;
    if (check) {
        if (check->report.parameters.isEmpty() && o.datesGiven())
            throw UsageError(QStringLiteral("%1 takes no dates").arg(check->name).toStdString());
        values = checkDates(o, check->report, nullptr, nullptr);
    }
    // csv unless another is named
    const output::Format& format = o.format ? *o.format : *output::formatNamed(QStringLiteral("csv"));
    const QString out = o.out.value_or(QString());
    if (all && o.status)
        throw UsageError("--status goes with one check: --check NAME --status");
    if (all && format.name != QLatin1String("xls"))
        throw UsageError("--check all writes one workbook: give --format xls --out FILE");
    if (format.binary && (out.isEmpty() || out == QLatin1String("-")))
        throw UsageError(QStringLiteral("--format %1 needs --out FILE").arg(o.formatName.toLower()).toStdString());
    if (all)
        return runAllChecks(o, checks, out);
    if (!out.isEmpty())
        output::checkTarget(out);   // a wrong name fails before the statement runs

    if (o.status) {
        // the rows' places in the worklist, read from the store; the worklist stays as it is
        const std::unique_ptr<history::Store> store = history::configuredStore(storeChoice(o));
        return checkWithStatus(
            *check, values, [&o](db::Connection& c) { configure(c, o.connection); }, *store, format,
            out.isEmpty() ? QStringLiteral("-") : out);
    }
    db::Connection c;
    configure(c, o.connection);
    const report::ReportDef& def = check->report;
    report::exportReport(c, def, values, out.isEmpty() ? QStringLiteral("-") : out, format);
    return 0;
}

int auditSample(const Options& o)
{
    db::Connection c;
    configure(c, o.connection);
    const int serverYear = report::serverFiscalYear(c);
    // unasked, the current fiscal year by the server's clock
    const int year = o.fiscalYear.value_or(serverYear);
    if (year > serverYear)
        throw UsageError(QStringLiteral("--fiscal-year %1 has not begun: the server's fiscal year is %2")
                             .arg(year)
                             .arg(serverYear)
                             .toStdString());
    report::drawSample(c, [&] { c.execute(report::sampleStatement(c, year)); });
    const report::CheckCount visits = report::countRows(c, catalog::builtInReport(QStringLiteral("audit-a1")), {});
    printErr(
        QStringLiteral("the audit sample table result_audit_ruvo was built for fiscal year %1 (%2 to %3): %4 visits")
            .arg(year)
            .arg(report::fiscalYearStart(year).toString(QStringLiteral("yyyy-MM-dd")),
                 report::fiscalYearEnd(year).toString(QStringLiteral("yyyy-MM-dd")))
            .arg(visits.rows));
    return 0;
}

// Keeps the runs and gives them back with their open work; a store that cannot take them is
// one warning, and the checks' results and the exit status stay as they are.
QList<history::Run> recordRuns(const Options& o, const QList<history::Run>& runs)
{
    if (runs.isEmpty())
        return runs;
    const std::unique_ptr<history::Store> store = history::configuredStore(storeChoice(o));
    try {
        return store->recordRuns(runs);
    } catch (const history::StoreError& e) {
        printErr(e.message());
    }
    return runs;
}

// The district's page of this run: each clinic's latest counts, the change since its run
// before and the trend, from the store; a store that cannot be read leaves this run alone.
void writeDistrictPage(const Options& o, const catalog::Catalog& checks, const QStringList& clinics,
                       const QList<history::Run>& thisRun)
{
    QList<history::Run> runs;
    try {
        const std::unique_ptr<history::Store> store = history::configuredStore(storeChoice(o));
        runs = store->latest({}, history::PageRuns);
    } catch (const history::StoreError& e) {
        printErr(e.message());
    }
    const auto keyOf = [](const history::Run& r) {
        return r.clinic + QChar(0x1f) + r.check + QChar(0x1f) + QString::number(r.ranAt.toMSecsSinceEpoch());
    };
    QSet<QString> kept;
    for (const history::Run& r : std::as_const(runs))
        kept.insert(keyOf(r));
    for (const history::Run& r : thisRun)
        if (!kept.contains(keyOf(r)))
            runs << r;   // the store did not take it: the page still shows it
    QList<history::PageCheck> pageChecks;
    for (const catalog::Check& c : checks.checks)
        pageChecks << history::PageCheck{c.name, c.report.title, c.explanation, c.report.listsFaults};
    const QString html = history::districtPage(QStringLiteral("ผลการตรวจคุณภาพข้อมูล"), pageChecks, clinics, runs,
                                               QDateTime::currentDateTime());
    files::writeFile(*o.out, html.toUtf8());
}

int historyMode(const Options& o, const catalog::Catalog& checks)
{
    QStringList names;
    for (const catalog::Check& c : checks.checks)
        names << c.name;
    const std::unique_ptr<history::Store> store = history::configuredStore(storeChoice(o));
    try {
        printHistory(o, *store, names);
    } catch (const history::StoreError& e) {
        printErr(e.message());
        return 1;
    }
    return 0;
}

int runMode(const Options& o, const catalog::Catalog& checks)
{
    switch (o.mode) {
    case Options::Mode::Help:
        printOut(o.helpText.toUtf8());
        return 0;
    case Options::Mode::List:
        return listChecks(checks);
    case Options::Mode::Check:
        return runCheck(o, checks);
    case Options::Mode::Summary:
        return runSummary(
            o, checks.reports(), [&o](db::Connection& c) { configure(c, o.connection); },
            [&o](const QList<history::Run>& runs) { return recordRuns(o, runs); },
            [&o, &checks](const QStringList& clinics, const QList<history::Run>& runs) {
                writeDistrictPage(o, checks, clinics, runs);
            });
    case Options::Mode::AuditSample:
        return auditSample(o);
    case Options::Mode::History:
        return historyMode(o, checks);
    case Options::Mode::Accept:
    case Options::Mode::Unaccept:
    case Options::Mode::Person: {
        const std::unique_ptr<history::Store> store = history::configuredStore(storeChoice(o));
        const Configure connection = [&o](db::Connection& c) { configure(c, o.connection); };
        if (o.mode == Options::Mode::Person)
            return personProblems(o, checks, connection, *store);
        return o.mode == Options::Mode::Accept ? acceptRecords(o, checks, connection, *store)
                                               : unacceptRecords(o, checks, connection, *store);
    }
    }
    return 2;
}

}   // namespace

bool isCommandLine(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (qstrncmp(argv[i], "--", 2) == 0 || qstrcmp(argv[i], "-h") == 0)
            return true;
    return false;
}

QStringList arguments(int argc, char** argv)
{
    QStringList out;
    for (int i = 0; i < argc; ++i)
        out << QString::fromLocal8Bit(argv[i]);
    return out;
}

int runCommandLine(int argc, char** argv, const catalog::Catalog& checks)
{
    return runCommandLine(argc, argv, [&checks] { return checks; });
}

int runCommandLine(int argc, char** argv, const std::function<catalog::Catalog()>& load)
{
    Options options;
    try {
        options = parseOptions(arguments(argc, argv));
    } catch (const UsageError& e) {
        printErr(QString::fromUtf8(e.what()));
        return 2;
    }
    std::unique_ptr<QCoreApplication> app;
    if (QCoreApplication::instance()) {
        // run from inside another program (a test): its application object serves
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("midras"));
#ifdef SIGPIPE
    // a closed pipe is reported by write() as EPIPE, and handled, rather than killing us
    std::signal(SIGPIPE, SIG_IGN);
#endif
    try {
        return runMode(options, load());
    } catch (const UsageError& e) {
        printErr(QString::fromUtf8(e.what()));
        return 2;
    } catch (const files::BrokenPipe&) {
        return 1;   // the reader took what it wanted (| head): nothing to say
    } catch (const text::Failure& e) {
        printErr(e.message());
        return 1;
    } catch (const std::exception& e) {
        printErr(QString::fromUtf8(e.what()));
        return 1;
    }
}

}   // namespace app
