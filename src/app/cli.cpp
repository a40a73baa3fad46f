#include "app/cli.h"
#include "app/catalog.h"
#include "app/report_runner.h"
#include "audit/opd_audit.h"
#include "platform/db/connection.h"
#include "platform/settings/credential_store.h"
#include "platform/settings/folders.h"
#include "platform/settings/ini_file.h"
#include "platform/settings/str_to_int.h"
#include "platform/xls/grid_export.h"
#include "platform/xls/text_export.h"
#include <QApplication>
#include <QCommandLineParser>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <cstdio>
#include <stdexcept>
#include <sys/stat.h>

namespace app {
namespace {

// Wrong use of the command line: exit status 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

void printOut(const QByteArray& bytes)
{
    fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    fflush(stdout);
}

void printErr(const QString& text)
{
    const QByteArray b = (QStringLiteral("midras: ") + text + QLatin1Char('\n')).toUtf8();
    fwrite(b.constData(), 1, size_t(b.size()), stderr);
}

QString readPasswordFile(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::stat(native.constData(), &st) != 0)
        throw std::runtime_error(QStringLiteral("cannot read the password file %1").arg(path).toStdString());
    if ((st.st_mode & 077) != 0)
        throw std::runtime_error(QStringLiteral("the password file %1 may be read by others; "
                                                "make it readable by its owner only (chmod 600)")
                                     .arg(path).toStdString());
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("cannot read the password file %1: %2").arg(path, f.errorString()).toStdString());
    QByteArray line = f.readLine();
    while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
    return QString::fromUtf8(line);
}

// The connection as the dialog would make it: the configuration file, then the options.
void configure(db::Connection& c, const QCommandLineParser& p)
{
    const settings::ConnectionDefaults defaults = settings::connectionDefaults();
    QString server = QStringLiteral("127.0.0.1"), database = QStringLiteral("hosxp_pcu");
    QString user = defaults.userName, port = QStringLiteral("3306"), oldPassword;
    const QString path = settings::configFilePath();
    if (QFileInfo::exists(path)) {
        settings::IniFile ini(path);
        server = ini.readString(QStringLiteral("setting"), QStringLiteral("server"), QString());
        database = ini.readString(QStringLiteral("setting"), QStringLiteral("database"), QString());
        user = ini.readString(QStringLiteral("setting"), QStringLiteral("username"), QString());
        port = ini.readString(QStringLiteral("setting"), QStringLiteral("port"), QString());
        oldPassword = ini.readString(QStringLiteral("setting"), QStringLiteral("password"), QString());
    }
    if (p.isSet(QStringLiteral("server"))) server = p.value(QStringLiteral("server"));
    if (p.isSet(QStringLiteral("port"))) port = p.value(QStringLiteral("port"));
    if (p.isSet(QStringLiteral("database"))) database = p.value(QStringLiteral("database"));
    if (p.isSet(QStringLiteral("user"))) user = p.value(QStringLiteral("user"));

    QString password;
    if (p.isSet(QStringLiteral("password-file"))) {
        password = readPasswordFile(p.value(QStringLiteral("password-file")));
    } else if (auto stored = settings::CredentialStore::instance().readPassword(server, port, user)) {
        password = *stored;
    } else if (!oldPassword.isEmpty()) {
        password = oldPassword;
    } else {
        password = defaults.password;
    }
    int portNumber = 0;
    try {
        portNumber = settings::portNumber(port);
    } catch (const settings::ConvertError& e) {
        throw UsageError(e.what());
    }
    if (p.isSet(QStringLiteral("timeout"))) {
        bool ok = false;
        const int seconds = p.value(QStringLiteral("timeout")).toInt(&ok);
        if (!ok || seconds < 1)
            throw UsageError(QStringLiteral("--timeout takes a whole number of seconds above 0, not '%1'")
                                 .arg(p.value(QStringLiteral("timeout"))).toStdString());
        c.setReadTimeout(seconds);
    }
    c.setServer(server);
    c.setDatabase(database);
    c.setUserName(user);
    c.setPassword(password);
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
    if (!def) throw UsageError(QStringLiteral("unknown check '%1' (midras --list shows them)").arg(name).toStdString());

    QStringList values;
    if (!def->parameters.isEmpty()) {
        if (!p.isSet(QStringLiteral("from")) || !p.isSet(QStringLiteral("to")))
            throw UsageError(QStringLiteral("%1 needs --from YYYY-MM-DD and --to YYYY-MM-DD").arg(name).toStdString());
        values << checkedDate(p, QStringLiteral("from")) << checkedDate(p, QStringLiteral("to"));
    } else if (p.isSet(QStringLiteral("from")) || p.isSet(QStringLiteral("to"))) {
        throw UsageError(QStringLiteral("%1 takes no dates").arg(name).toStdString());
    }
    const QString format = p.isSet(QStringLiteral("format")) ? p.value(QStringLiteral("format")).toLower()
                                                            : QStringLiteral("csv");
    if (format != QLatin1String("csv") && format != QLatin1String("tsv") && format != QLatin1String("xls"))
        throw UsageError(QStringLiteral("--format takes csv, tsv or xls, not '%1'").arg(format).toStdString());
    const QString out = p.value(QStringLiteral("out"));
    if (format == QLatin1String("xls") && (out.isEmpty() || out == QLatin1String("-")))
        throw UsageError("--format xls needs --out FILE");

    db::Connection c;
    configure(c, p);
    const grid::GridSnapshot snap = runReport(c, *def, values);

    if (format == QLatin1String("xls")) {
        xls::exportGrid(snap, out);
        return 0;
    }
    QList<QVariantList> rows;
    rows.reserve(snap.rows.size());
    for (const auto& r : snap.rows) rows << (r.isGroup ? QVariantList{r.groupText} : r.values);
    const bool csv = format == QLatin1String("csv");
    const QByteArray bytes = xls::toDelimited(snap.captions, rows, csv ? QLatin1Char(',') : QLatin1Char('\t'), csv);
    if (out.isEmpty() || out == QLatin1String("-"))
        printOut(bytes);
    else
        xls::writeFileAtomically(out, bytes);
    return 0;
}

int auditSample(const QCommandLineParser& p)
{
    db::Connection c;
    configure(c, p);
    c.execute(grid::statementText(QString::fromLatin1(opd_audit::sampleStatementFile)));
    printErr(QStringLiteral("the audit sample table result_audit_ruvo was built"));
    return 0;
}

} // namespace

bool isCommandLine(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (qstrncmp(argv[i], "--", 2) == 0 || qstrcmp(argv[i], "-h") == 0) return true;
    return false;
}

int runCommandLine(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("midras"));

    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Runs the clinic data-quality checks without a display."));
    p.addHelpOption();
    p.addOptions({
        {QStringLiteral("list"), QStringLiteral("List the checks.")},
        {QStringLiteral("check"), QStringLiteral("Run one check."), QStringLiteral("NAME")},
        {QStringLiteral("audit-sample"), QStringLiteral("Build a new audit sample table (result_audit_ruvo).")},
        {QStringLiteral("from"), QStringLiteral("First visit date (services-after-death)."), QStringLiteral("YYYY-MM-DD")},
        {QStringLiteral("to"), QStringLiteral("Last visit date (services-after-death)."), QStringLiteral("YYYY-MM-DD")},
        {QStringLiteral("format"), QStringLiteral("csv (default), tsv or xls."), QStringLiteral("FORMAT")},
        {QStringLiteral("out"), QStringLiteral("Output file; standard output when absent."), QStringLiteral("FILE")},
        {QStringLiteral("server"), QStringLiteral("Database server."), QStringLiteral("HOST")},
        {QStringLiteral("port"), QStringLiteral("Database port."), QStringLiteral("PORT")},
        {QStringLiteral("database"), QStringLiteral("Database name."), QStringLiteral("NAME")},
        {QStringLiteral("user"), QStringLiteral("User name."), QStringLiteral("USER")},
        {QStringLiteral("timeout"), QStringLiteral("Seconds a statement may wait for the server (default 600)."), QStringLiteral("SECONDS")},
        {QStringLiteral("password-file"), QStringLiteral("File holding the password, readable by its owner only."), QStringLiteral("FILE")},
    });
    if (!p.parse(QCoreApplication::arguments())) {
        printErr(p.errorText());
        return 2;
    }
    if (p.isSet(QStringLiteral("help"))) {
        printOut(p.helpText().toUtf8());
        return 0;
    }
    if (!p.positionalArguments().isEmpty()) {
        printErr(QStringLiteral("unexpected argument '%1'").arg(p.positionalArguments().first()));
        return 2;
    }
    try {
        const int modes = int(p.isSet(QStringLiteral("list"))) + int(p.isSet(QStringLiteral("check"))) +
                          int(p.isSet(QStringLiteral("audit-sample")));
        if (modes != 1) throw UsageError("give one of --list, --check NAME or --audit-sample (see --help)");
        if (p.isSet(QStringLiteral("list"))) return listChecks();
        if (p.isSet(QStringLiteral("check"))) return runCheck(p);
        return auditSample(p);
    } catch (const UsageError& e) {
        printErr(QString::fromUtf8(e.what()));
        return 2;
    } catch (const std::exception& e) {
        printErr(QString::fromUtf8(e.what()));
        return 1;
    }
}

} // namespace app
