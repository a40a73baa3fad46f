#include "app/cli.h"
#include "app/catalog.h"
#include "app/stream_export.h"
#include "app/summary.h"
#include "audit/opd_audit.h"
#include "platform/db/connection.h"
#include "app/report_runner.h"
#include "platform/db/db_error.h"
#include "platform/db/query.h"
#include "platform/files/safe_file.h"
#include "platform/print/grid_printer.h"
#include "platform/settings/connection_settings.h"
#include "platform/settings/folders.h"
#include "platform/settings/str_to_int.h"
#include "platform/xls/grid_export.h"
#include "platform/xls/text_export.h"
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QApplication>
#include <QDate>
#include <QRegularExpression>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>

namespace app {
namespace {

// Wrong use of the command line: exit status 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Standard output, every write checked: a failure throws (settings::BrokenPipe when the
// reader has gone, which ends the run quietly).
void printOut(const QByteArray& bytes)
{
    settings::writeStandardOutput(bytes);
}

void printErr(const QString& text)
{
    const QByteArray b = (QStringLiteral("midras: ") + text + QLatin1Char('\n')).toUtf8();
    fwrite(b.constData(), 1, size_t(b.size()), stderr);
    fflush(stderr);
}

// The connection as the dialog would make it: the configuration file, then the options.
void configure(db::Connection& c, const QCommandLineParser& p)
{
    const QString path = settings::configFilePath();
    const settings::LoadedSettings loaded = settings::loadConnectionSettings(path);
    settings::ConnectionSettings s = loaded.values;

    // what the file lacks is an error only when no option stands in for it
    const QList<std::pair<QString, QString>> keyOption = {{QStringLiteral("server"), QStringLiteral("server")},
                                                          {QStringLiteral("database"), QStringLiteral("database")},
                                                          {QStringLiteral("username"), QStringLiteral("user")},
                                                          {QStringLiteral("port"), QStringLiteral("port")}};
    bool needed = false;
    for (const auto& [key, option] : keyOption)
        if ((loaded.unreadable || loaded.missingKeys.contains(key)) && !p.isSet(option))
            needed = true;
    if (needed && !loaded.problem.isEmpty())
        throw std::runtime_error(loaded.problem.toStdString());

    if (p.isSet(QStringLiteral("server")))
        s.server = p.value(QStringLiteral("server"));
    if (p.isSet(QStringLiteral("port")))
        s.port = p.value(QStringLiteral("port"));
    if (p.isSet(QStringLiteral("database")))
        s.database = p.value(QStringLiteral("database"));
    if (p.isSet(QStringLiteral("user")))
        s.userName = p.value(QStringLiteral("user"));

    if (p.isSet(QStringLiteral("password-file"))) {
        s.password = settings::readPasswordFile(p.value(QStringLiteral("password-file")));
    } else if (p.isSet(QStringLiteral("server")) || p.isSet(QStringLiteral("port"))
               || p.isSet(QStringLiteral("user"))) {
        // another key for the store than the file's: looked up again, in the same order
        s.password = settings::storedPassword(s.server, s.port, s.userName, loaded.oldIniPassword);
    }
    int portNumber = 0;
    try {
        portNumber = settings::portNumber(s.port);
    } catch (const settings::ConvertError& e) {
        throw UsageError(e.what());
    }
    if (p.isSet(QStringLiteral("timeout"))) {
        bool ok = false;
        const int seconds = p.value(QStringLiteral("timeout")).toInt(&ok);
        if (!ok || seconds < 1)
            throw UsageError(QStringLiteral("--timeout takes a whole number of seconds above 0, not '%1'")
                                 .arg(p.value(QStringLiteral("timeout")))
                                 .toStdString());
        c.setReadTimeout(seconds);
    }
    c.setServer(s.server);
    c.setDatabase(s.database);
    c.setUserName(s.userName);
    c.setPassword(s.password);
    c.setPort(portNumber);
}

QString checkedDate(const QCommandLineParser& p, const QString& option)
{
    const QString v = p.value(option);
    const QDate d = QDate::fromString(v, QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        throw UsageError(QStringLiteral("--%1 takes a date written YYYY-MM-DD, not '%2'").arg(option, v).toStdString());
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

int listChecks()
{
    QByteArray out;
    for (const auto& r : allReports())
        out += (r.cliName + QLatin1Char('\t') + r.title + QLatin1Char('\n')).toUtf8();
    printOut(out);
    return 0;
}

// The dates of services after death: both options, or (for every check at once) the fiscal
// year so far by the server's clock, 1 October to today.
QStringList checkDates(const QCommandLineParser& p, const grid::ReportDef& def, db::Connection* fiscalYearOn)
{
    if (def.parameters.isEmpty())
        return {};
    if (p.isSet(QStringLiteral("from")) && p.isSet(QStringLiteral("to")))
        return {checkedDate(p, QStringLiteral("from")), checkedDate(p, QStringLiteral("to"))};
    if (!fiscalYearOn || p.isSet(QStringLiteral("from")) || p.isSet(QStringLiteral("to")))
        throw UsageError(
            QStringLiteral("%1 needs --from YYYY-MM-DD and --to YYYY-MM-DD").arg(def.cliName).toStdString());
    db::Query today(fiscalYearOn);
    today.setSql(QStringLiteral("SELECT CURDATE()"));
    today.open();
    const QDate d = today.value(0, 0).toDate();
    const QDate start(d.month() >= 10 ? d.year() : d.year() - 1, 10, 1);
    return {start.toString(QStringLiteral("yyyy-MM-dd")), d.toString(QStringLiteral("yyyy-MM-dd"))};
}

// Every check, one sheet each in --list order, in one workbook.
int runAllChecks(const QCommandLineParser& p, const QString& out)
{
    const QList<grid::ReportDef> reports = allReports();
    if (p.isSet(QStringLiteral("from")) != p.isSet(QStringLiteral("to")))
        throw UsageError("give --from and --to together, or neither for the fiscal year so far");
    if (p.isSet(QStringLiteral("from"))) {
        checkedDate(p, QStringLiteral("from"));
        checkedDate(p, QStringLiteral("to"));
    }
    xls::checkTarget(out);
    db::Connection c;
    configure(c, p);
    xls::WorkbookBuilder book;
    for (const grid::ReportDef& def : reports) {
        try {
            book.addSheet(reportSheet(c, def, checkDates(p, def, &c), def.cliName));
        } catch (const db::DbError& e) {
            // which of the checks failed; nothing is written
            throw db::DbError(QStringLiteral("%1: %2").arg(def.cliName, e.message()), e.code());
        }
    }
    book.write(out);
    return 0;
}

int runCheck(const QCommandLineParser& p)
{
    const QString name = p.value(QStringLiteral("check"));
    const bool all = name == QLatin1String("all");
    const QList<grid::ReportDef> reports = allReports();
    const grid::ReportDef* def = all ? nullptr : findReport(reports, name);
    if (!all && !def)
        throw UsageError(QStringLiteral("unknown check '%1' (midras --list shows them)").arg(name).toStdString());
    QStringList values;
    if (def) {
        if (def->parameters.isEmpty() && (p.isSet(QStringLiteral("from")) || p.isSet(QStringLiteral("to"))))
            throw UsageError(QStringLiteral("%1 takes no dates").arg(name).toStdString());
        values = checkDates(p, *def, nullptr);
    }
    const QString formatName =
        p.isSet(QStringLiteral("format")) ? p.value(QStringLiteral("format")) : QStringLiteral("csv");
    const bool pdf = formatName.compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0;
    const std::optional<xls::Format> format = xls::formatNamed(formatName);
    if (!format && !pdf)
        throw UsageError(QStringLiteral("--format takes csv, tsv, xls or pdf, not '%1'").arg(formatName).toStdString());
    const QString out = p.value(QStringLiteral("out"));
    if (all && (pdf || *format != xls::Format::Xls))
        throw UsageError("--check all writes one workbook: give --format xls --out FILE");
    if ((pdf || *format == xls::Format::Xls) && (out.isEmpty() || out == QLatin1String("-")))
        throw UsageError(QStringLiteral("--format %1 needs --out FILE").arg(formatName.toLower()).toStdString());
    if (all)
        return runAllChecks(p, out);
    if (!out.isEmpty())
        xls::checkTarget(out);   // a wrong name fails before the statement runs

    db::Connection c;
    configure(c, p);
    if (pdf) {
        // the pages the window's print preview shows, headed by the window's caption
        const grid::GridSnapshot snap = runReport(c, *def, values);
        print::PageTitle title;
        title.caption = def->windowCaption.isEmpty() ? def->title : def->windowCaption;
        title.subtitle = def->windowCaption.isEmpty() ? QString() : def->title;
        print::writePdf(snap, title, out);
        return 0;
    }
    exportReport(c, *def, values, out.isEmpty() ? QStringLiteral("-") : out, *format);
    return 0;
}

// --fiscal-year N: a Buddhist-era year from the first audit year on; the server's clock
// bounds it from above once connected.
int fiscalYearOption(const QCommandLineParser& p)
{
    if (!p.isSet(QStringLiteral("fiscal-year")))
        return opd_audit::DefaultFiscalYear;
    const QString v = p.value(QStringLiteral("fiscal-year"));
    static const QRegularExpression digits(QStringLiteral("^[0-9]{4}$"));
    const int year = digits.match(v).hasMatch() ? v.toInt() : 0;
    if (year < opd_audit::FirstFiscalYear)
        throw UsageError(QStringLiteral("--fiscal-year takes a fiscal year in the Buddhist era from %1 on, not '%2'")
                             .arg(opd_audit::FirstFiscalYear)
                             .arg(v)
                             .toStdString());
    return year;
}

int auditSample(const QCommandLineParser& p)
{
    const int year = fiscalYearOption(p);
    db::Connection c;
    configure(c, p);
    const int serverYear = opd_audit::serverFiscalYear(c);
    if (year > serverYear)
        throw UsageError(QStringLiteral("--fiscal-year %1 has not begun: the server's fiscal year is %2")
                             .arg(year)
                             .arg(serverYear)
                             .toStdString());
    opd_audit::drawSample(c, [&] { c.execute(opd_audit::sampleStatement(c, year)); });
    printErr(QStringLiteral("the audit sample table result_audit_ruvo was built for fiscal year %1 (%2 to %3)")
                 .arg(year)
                 .arg(opd_audit::fiscalYearStart(year).toString(QStringLiteral("yyyy-MM-dd")),
                      opd_audit::fiscalYearEnd(year).toString(QStringLiteral("yyyy-MM-dd"))));
    return 0;
}

}   // namespace

bool isCommandLine(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (qstrncmp(argv[i], "--", 2) == 0 || qstrcmp(argv[i], "-h") == 0)
            return true;
    return false;
}

namespace {

// A PDF is drawn from the grid with fonts, which need the widget application object; every
// other output needs neither a platform plugin nor its start-up.
bool wantsPdf(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a.compare("--format=pdf", Qt::CaseInsensitive) == 0)
            return true;
        if (a == "--format" && i + 1 < argc && QByteArray(argv[i + 1]).compare("pdf", Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

int runCommandLine(int argc, char** argv)
{
    std::unique_ptr<QCoreApplication> app;
    if (wantsPdf(argc, argv)) {
        // no display is needed to draw pages
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("midras"));

    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Runs the clinic data-quality checks without a display."));
    p.addHelpOption();
    p.addOptions({
        {QStringLiteral("list"), QStringLiteral("List the checks.")},
        {QStringLiteral("check"),
         QStringLiteral("Run one check; \"all\" writes every check, one sheet each, into the --out workbook."),
         QStringLiteral("NAME")},
        {QStringLiteral("audit-sample"), QStringLiteral("Build a new audit sample table (result_audit_ruvo).")},
        {QStringLiteral("fiscal-year"),
         QStringLiteral("Fiscal year of the audit sample, Buddhist era (default 2560: 2016-10-01 to 2017-09-30)."),
         QStringLiteral("YEAR")},
        {QStringLiteral("from"), QStringLiteral("First visit date (services-after-death)."),
         QStringLiteral("YYYY-MM-DD")},
        {QStringLiteral("to"), QStringLiteral("Last visit date (services-after-death)."), QStringLiteral("YYYY-MM-DD")},
        {QStringLiteral("format"), QStringLiteral("csv (default), tsv, xls or pdf."), QStringLiteral("FORMAT")},
        {QStringLiteral("out"), QStringLiteral("Output file; standard output when absent."), QStringLiteral("FILE")},
        {QStringLiteral("server"), QStringLiteral("Database server."), QStringLiteral("HOST")},
        {QStringLiteral("port"), QStringLiteral("Database port."), QStringLiteral("PORT")},
        {QStringLiteral("database"), QStringLiteral("Database name."), QStringLiteral("NAME")},
        {QStringLiteral("user"), QStringLiteral("User name."), QStringLiteral("USER")},
        {QStringLiteral("timeout"), QStringLiteral("Seconds a statement may wait for the server (default 600)."),
         QStringLiteral("SECONDS")},
        {QStringLiteral("password-file"), QStringLiteral("File holding the password, readable by its owner only."),
         QStringLiteral("FILE")},
        {QStringLiteral("summary"), QStringLiteral("Count the rows of every check (csv or tsv).")},
        {QStringLiteral("servers"),
         QStringLiteral("With --summary: an INI file, one section per clinic (server, port, database, username, "
                        "password-file)."),
         QStringLiteral("FILE")},
        {QStringLiteral("jobs"), QStringLiteral("With --servers: clinics counted at once (default 4)."),
         QStringLiteral("N")},
    });
#ifdef SIGPIPE
    // a closed pipe is reported by write() as EPIPE, and handled, rather than killing us
    std::signal(SIGPIPE, SIG_IGN);
#endif
    if (!p.parse(QCoreApplication::arguments())) {
        printErr(p.errorText());
        return 2;
    }
    if (p.isSet(QStringLiteral("help"))) {
        try {
            printOut(p.helpText().toUtf8());
        } catch (const settings::BrokenPipe&) {
            return 1;
        } catch (const settings::FileError& e) {
            printErr(e.message());
            return 1;
        }
        return 0;
    }
    if (!p.positionalArguments().isEmpty()) {
        printErr(QStringLiteral("unexpected argument '%1'").arg(p.positionalArguments().first()));
        return 2;
    }
    try {
        const int modes = int(p.isSet(QStringLiteral("list"))) + int(p.isSet(QStringLiteral("check")))
            + int(p.isSet(QStringLiteral("audit-sample"))) + int(p.isSet(QStringLiteral("summary")));
        if (modes != 1)
            throw UsageError("give one of --list, --check NAME, --summary or --audit-sample (see --help)");
        if (p.isSet(QStringLiteral("fiscal-year")) && !p.isSet(QStringLiteral("audit-sample")))
            throw UsageError("--fiscal-year goes with --audit-sample");
        if (p.isSet(QStringLiteral("summary"))) {
            try {
                return runSummary(p, [&p](db::Connection& c) { configure(c, p); });
            } catch (const SummaryUsageError& e) {
                throw UsageError(e.what());
            }
        }
        if (p.isSet(QStringLiteral("servers")) || p.isSet(QStringLiteral("jobs")))
            throw UsageError("--servers and --jobs go with --summary");
        if (p.isSet(QStringLiteral("list")))
            return listChecks();
        if (p.isSet(QStringLiteral("check")))
            return runCheck(p);
        return auditSample(p);
    } catch (const UsageError& e) {
        printErr(QString::fromUtf8(e.what()));
        return 2;
    } catch (const settings::BrokenPipe&) {
        return 1;   // the reader took what it wanted (| head): nothing to say
    } catch (const xls::XlsError& e) {
        printErr(e.message());
        return 1;
    } catch (const settings::FileError& e) {
        printErr(e.message());
        return 1;
    } catch (const std::exception& e) {
        printErr(QString::fromUtf8(e.what()));
        return 1;
    }
}

}   // namespace app
