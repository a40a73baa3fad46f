#include "app/cli.h"
#include "app/catalog.h"
#include "app/report_runner.h"
#include "app/summary.h"
#include "audit/opd_audit.h"
#include "platform/db/connection.h"
#include "platform/settings/connection_settings.h"
#include "platform/settings/folders.h"
#include "platform/settings/safe_file.h"
#include "platform/settings/str_to_int.h"
#include "platform/xls/grid_export.h"
#include "platform/xls/text_export.h"
#include <QApplication>
#include <QCommandLineParser>
#include <QDate>
#include <csignal>
#include <cstdio>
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

int runCheck(const QCommandLineParser& p)
{
    const QList<grid::ReportDef> reports = allReports();
    const QString name = p.value(QStringLiteral("check"));
    const grid::ReportDef* def = findReport(reports, name);
    if (!def)
        throw UsageError(QStringLiteral("unknown check '%1' (midras --list shows them)").arg(name).toStdString());

    QStringList values;
    if (!def->parameters.isEmpty()) {
        if (!p.isSet(QStringLiteral("from")) || !p.isSet(QStringLiteral("to")))
            throw UsageError(QStringLiteral("%1 needs --from YYYY-MM-DD and --to YYYY-MM-DD").arg(name).toStdString());
        values << checkedDate(p, QStringLiteral("from")) << checkedDate(p, QStringLiteral("to"));
    } else if (p.isSet(QStringLiteral("from")) || p.isSet(QStringLiteral("to"))) {
        throw UsageError(QStringLiteral("%1 takes no dates").arg(name).toStdString());
    }
    const QString formatName =
        p.isSet(QStringLiteral("format")) ? p.value(QStringLiteral("format")) : QStringLiteral("csv");
    const std::optional<xls::Format> format = xls::formatNamed(formatName);
    if (!format)
        throw UsageError(QStringLiteral("--format takes csv, tsv or xls, not '%1'").arg(formatName).toStdString());
    const QString out = p.value(QStringLiteral("out"));
    if (*format == xls::Format::Xls && (out.isEmpty() || out == QLatin1String("-")))
        throw UsageError("--format xls needs --out FILE");
    if (!out.isEmpty())
        xls::checkTarget(out);   // a wrong name fails before the statement runs

    db::Connection c;
    configure(c, p);
    const grid::GridSnapshot snap = runReport(c, *def, values);
    xls::writeSnapshot(snap, out.isEmpty() ? QStringLiteral("-") : out, *format);
    return 0;
}

int auditSample(const QCommandLineParser& p)
{
    db::Connection c;
    configure(c, p);
    opd_audit::drawSample(c);
    printErr(QStringLiteral("the audit sample table result_audit_ruvo was built"));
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

int runCommandLine(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("midras"));

    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Runs the clinic data-quality checks without a display."));
    p.addHelpOption();
    p.addOptions({
        {QStringLiteral("list"), QStringLiteral("List the checks.")},
        {QStringLiteral("check"), QStringLiteral("Run one check."), QStringLiteral("NAME")},
        {QStringLiteral("audit-sample"), QStringLiteral("Build a new audit sample table (result_audit_ruvo).")},
        {QStringLiteral("from"), QStringLiteral("First visit date (services-after-death)."),
         QStringLiteral("YYYY-MM-DD")},
        {QStringLiteral("to"), QStringLiteral("Last visit date (services-after-death)."), QStringLiteral("YYYY-MM-DD")},
        {QStringLiteral("format"), QStringLiteral("csv (default), tsv or xls."), QStringLiteral("FORMAT")},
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
    } catch (const std::exception& e) {
        printErr(QString::fromUtf8(e.what()));
        return 1;
    }
}

}   // namespace app
