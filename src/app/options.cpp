/*
 * Turns the program's arguments into one Options value and rejects every wrong use with a
 * UsageError before anything runs. parseOptions declares all options on a QCommandLineParser,
 * picks exactly one mode from the flags that are set, and then checks which other options may go
 * with that mode before it copies their values into the struct. Dates, the fiscal year, the
 * timeout, jobs, the format and the history store address are each checked as they are read, so a
 * caller gets only values of the expected shape. The helpers in the anonymous namespace serve this
 * parse alone; sameName and Options::dates are used by the modes that read the result.
 */
#include "app/options.h"
#include "history/history.h"
#include "history/store_address.h"
#include "platform/export/formats.h"
#include "report/audit_sample.h"
#include <QCommandLineParser>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace app {

// Compares without regard to case, so "All", "ALL" and "all" name the same thing; an empty string
// matches only another empty string.
bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Gives two entries, from then to, as soon as either one is set, and an empty string stands for
// the one not given: --to 2024-01-31 alone yields ("", "2024-01-31"). Callers can therefore index
// 0 and 1 whenever the list is not empty.
QStringList Options::dates() const
{
    if (!from && !to)
        return {};
    return {from.value_or(QString()), to.value_or(QString())};
}

namespace {

// Accepts only exactly 4-2-2 digits, and QDate then rejects impossible days. Both "2024-2-1"
// (wrong shape) and "2024-02-30" (no such day) throw, and the message names the option and repeats
// the text as typed.
QString checkedDate(const QCommandLineParser& p, const QString& option)
{
    const QString v = p.value(option);
    // four digits of year: the date parser would also take a year before 1 ("-2024-01-01")
    static const QRegularExpression plain(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
    const QDate d = plain.match(v).hasMatch() ? QDate::fromString(v, QStringLiteral("yyyy-MM-dd")) : QDate();
    if (!d.isValid())
        throw UsageError(QStringLiteral("--%1 takes a date written YYYY-MM-DD, not '%2'").arg(option, v).toStdString());
    // The result is written back in the fixed-width form it was read in, and the --from/--to
    // comparison relies on that width.
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

// Tells an absent option (nullopt) apart from one given with an empty value (an empty string);
// --out and --tls-ca reject that empty value themselves.
std::optional<QString> valueOf(const QCommandLineParser& p, const char* option)
{
    const QString name = QString::fromLatin1(option);
    return p.isSet(name) ? std::optional<QString>(p.value(name)) : std::nullopt;
}

// --fiscal-year N: a Buddhist-era year from the first audit year on; the server's clock
// bounds it from above once connected.
int fiscalYearOption(const QString& v)
{
    // Exactly four digits are required, so a sign, spaces or a five-digit year all fall to 0 and
    // fail the lower bound below; there is no upper bound here.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{4}$"));
    const int year = digits.match(v).hasMatch() ? v.toInt() : 0;
    if (year < report::FirstFiscalYear)
        throw UsageError(QStringLiteral("--fiscal-year takes a fiscal year in the Buddhist era from %1 on, not '%2'")
                             .arg(report::FirstFiscalYear)
                             .arg(v)
                             .toStdString());
    return year;
}

}   // namespace

// Each check below throws at the first problem it meets, so the message names a single mistake.
// The order of the checks decides which mistake is reported when there are several.
Options parseOptions(const QStringList& arguments)
{
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Runs the clinic data-quality checks without a display."));
    p.addHelpOption();
    p.addOptions({
        {QStringLiteral("list"), QStringLiteral("List the checks: name, title and what each finds.")},
        {QStringLiteral("check"),
         QStringLiteral("Run one check; \"all\" writes every check, one sheet each, into the --out workbook."),
         QStringLiteral("NAME")},
        {QStringLiteral("audit-sample"), QStringLiteral("Build a new audit sample table (result_audit_ruvo).")},
        {QStringLiteral("fiscal-year"),
         QStringLiteral("Fiscal year of the audit sample, Buddhist era (default: the current one by the server's "
                        "clock; 2560 is 2016-10-01 to 2017-09-30)."),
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
        {QStringLiteral("tls"),
         QStringLiteral("Encrypt the connection (TLS) and refuse a server whose certificate does not verify.")},
        {QStringLiteral("tls-ca"),
         QStringLiteral("With --tls: the CA certificates (PEM) the server's certificate must verify against."),
         QStringLiteral("FILE")},
        {QStringLiteral("summary"), QStringLiteral("Count the rows of every check (csv or tsv).")},
        {QStringLiteral("servers"),
         QStringLiteral("With --summary: an INI file, one section per clinic (server, port, database, username, "
                        "password-file)."),
         QStringLiteral("FILE")},
        {QStringLiteral("jobs"), QStringLiteral("With --servers: clinics counted at once (default 4)."),
         QStringLiteral("N")},
        {QStringLiteral("history"),
         QStringLiteral("Print the runs kept by --summary and the overview (csv or tsv), oldest first.")},
        {QStringLiteral("clinic"),
         QStringLiteral("With --history: only this clinic (its --servers section name, or server/database)."),
         QStringLiteral("NAME")},
        {QStringLiteral("history-store"),
         QStringLiteral("Where runs are kept: an SQLite file, or mysql://USER@HOST:PORT/DATABASE (default: "
                        "[history] store= in config.ini, else history.sqlite beside it)."),
         QStringLiteral("STORE")},
        {QStringLiteral("status"),
         QStringLiteral("With --check NAME: each row's status (new or waiting), when it was first listed, and its "
                        "mark when set aside as right.")},
        {QStringLiteral("accept"),
         QStringLiteral("Set the records KEY... of the fault check NAME aside as right (with --reason)."),
         QStringLiteral("NAME")},
        {QStringLiteral("unaccept"), QStringLiteral("Take back the marks of the records KEY... of the check NAME."),
         QStringLiteral("NAME")},
        {QStringLiteral("reason"), QStringLiteral("With --accept: why the records are right."), QStringLiteral("TEXT")},
        {QStringLiteral("person"),
         QStringLiteral("Every open problem of one person, found by identity number, HN or name."),
         QStringLiteral("CID|HN")},
        {QStringLiteral("history-password-file"),
         QStringLiteral("File holding the password of a mysql:// store, readable by its owner only."),
         QStringLiteral("FILE")},
    });
    // Fails on an unknown option or on an option missing its value, with the parser's own message
    // as the usage error.
    if (!p.parse(arguments))
        throw UsageError(p.errorText().toStdString());

    Options o;
    // Help is handled before the mode count, so --help together with any other options still only
    // prints the help text.
    if (p.isSet(QStringLiteral("help"))) {
        o.mode = Options::Mode::Help;
        // parsed before the application object exists, which would give the program's name
        o.helpText = p.helpText().replace(QLatin1String("<executable_name>"), QFileInfo(arguments.value(0)).fileName());
        return o;
    }
    const bool list = p.isSet(QStringLiteral("list"));
    const bool check = p.isSet(QStringLiteral("check"));
    const bool summary = p.isSet(QStringLiteral("summary"));
    const bool audit = p.isSet(QStringLiteral("audit-sample"));
    const bool history = p.isSet(QStringLiteral("history"));
    const bool accept = p.isSet(QStringLiteral("accept"));
    const bool unaccept = p.isSet(QStringLiteral("unaccept"));
    // These flags feed the count of modes that follows, which must come to exactly one. --check is
    // not counted when --history is set, so "--history --check x" counts 1, while "--list
    // --summary" counts 2 and throws.
    const bool person = p.isSet(QStringLiteral("person"));
    // the records of --accept and --unaccept follow the check's name
    if (!accept && !unaccept && !p.positionalArguments().isEmpty())
        throw UsageError(QStringLiteral("unexpected argument '%1'").arg(p.positionalArguments().first()).toStdString());
    // with --history, --check is a filter rather than a mode
    if (int(list) + int(check && !history) + int(summary) + int(audit) + int(history) + int(accept) + int(unaccept)
            + int(person)
        != 1)
        throw UsageError("give one of --list, --check NAME, --summary, --audit-sample, --history, --accept NAME, "
                         "--unaccept NAME or --person CID|HN (see --help)");
    // History is tested first because --check may be set alongside it as a filter. Once exactly
    // one flag has been counted, this ladder picks that flag, and AuditSample is the only case
    // left at the end.
    o.mode = history ? Options::Mode::History
        : list       ? Options::Mode::List
        : check      ? Options::Mode::Check
        : summary    ? Options::Mode::Summary
        : accept     ? Options::Mode::Accept
        : unaccept   ? Options::Mode::Unaccept
        : person     ? Options::Mode::Person
                     : Options::Mode::AuditSample;
    // For these two modes NAME is the option's own value and the records are the positional
    // arguments, which were allowed through only here. Options used for listing or counting are
    // then refused.
    if (accept || unaccept) {
        const QString option = accept ? QStringLiteral("accept") : QStringLiteral("unaccept");
        o.check = p.value(option);
        o.keys = p.positionalArguments();
        if (o.keys.isEmpty())
            throw UsageError(QStringLiteral("--%1 %2 needs the records' keys after it: --%1 NAME KEY...")
                                 .arg(option, o.check)
                                 .toStdString());
        for (const char* other : {"from", "to", "out", "format", "servers", "jobs", "status", "timeout"})
            if (p.isSet(QString::fromLatin1(other)))
                throw UsageError(
                    QStringLiteral("--%1 does not go with --%2").arg(QLatin1String(other), option).toStdString());
    }
    // --reason is refused unless --accept is set, so giving it with --unaccept is an error too.
    if (p.isSet(QStringLiteral("reason"))) {
        if (!accept)
            throw UsageError("--reason goes with --accept");
        o.reason = p.value(QStringLiteral("reason"));
    }
    // A reason made only of spaces trims to empty and counts as missing, as does leaving --reason
    // out.
    if (accept && o.reason.value_or(QString()).trimmed().isEmpty())
        throw UsageError("--accept needs --reason TEXT: why the records are right");
    // --status needs Check mode; "--history --check x --status" is refused because --check there
    // is only a filter.
    if (p.isSet(QStringLiteral("status")) && (!check || history))
        throw UsageError("--status goes with --check NAME");
    o.status = p.isSet(QStringLiteral("status"));
    // simplified() trims the value and collapses inner runs of whitespace, so "  Somchai   Dee "
    // becomes "Somchai Dee", and a value of only blanks is refused.
    if (person) {
        o.person = p.value(QStringLiteral("person")).simplified();
        if (o.person.isEmpty())
            throw UsageError("--person takes an identity number, an HN or a name");
        for (const char* other : {"out", "servers", "jobs"})
            if (p.isSet(QString::fromLatin1(other)))
                throw UsageError(
                    QStringLiteral("--%1 does not go with --person").arg(QLatin1String(other)).toStdString());
    }
    // History reads the kept runs only, so connection, date, output-file and summary options are
    // refused with one message that names the offending option.
    if (history) {
        for (const char* option : {"from", "to", "out", "server", "port", "database", "user", "password-file",
                                   "timeout", "tls", "tls-ca", "servers", "jobs"})
            if (p.isSet(QString::fromLatin1(option)))
                throw UsageError(QStringLiteral("--%1 does not go with --history: it reads the runs kept, "
                                                "--check NAME and --clinic NAME choose which")
                                     .arg(QLatin1String(option))
                                     .toStdString());
    } else if (p.isSet(QStringLiteral("clinic"))) {
        // --clinic only narrows the runs --history prints, so any other mode refuses it.
        throw UsageError("--clinic goes with --history");
    }
    // the modes that read or write the store
    const bool stored = summary || history || accept || unaccept || person || p.isSet(QStringLiteral("status"));
    // Store options are refused in modes that never open the store, namely --list, --audit-sample
    // and --check without --status.
    if (!stored && (p.isSet(QStringLiteral("history-store")) || p.isSet(QStringLiteral("history-password-file"))))
        throw UsageError("--history-store and --history-password-file go with --summary, --history, --accept, "
                         "--unaccept, --check NAME --status or --person");
    if (p.isSet(QStringLiteral("fiscal-year")) && !audit)
        throw UsageError("--fiscal-year goes with --audit-sample");
    // The jobs help text says "with --servers", but only --summary is checked here, so "--summary
    // --jobs 8" without --servers passes.
    if (!summary && (p.isSet(QStringLiteral("servers")) || p.isSet(QStringLiteral("jobs"))))
        throw UsageError("--servers and --jobs go with --summary");

    // In accept and unaccept mode, o.check already holds the mode's NAME. Otherwise it takes
    // --check, which is empty when --check was not given.
    if (!accept && !unaccept)
        o.check = p.value(QStringLiteral("check"));
    // formatNamed gives null for a name outside the format table. html is not in that table and is
    // accepted on its own. When the name is neither, the message lists the table's names plus
    // html.
    if (const auto f = valueOf(p, "format")) {
        o.formatName = *f;
        o.format = output::formatNamed(*f);
        o.html = !o.format && sameName(*f, QStringLiteral("html"));
        if (!o.format && !o.html)
            throw UsageError(QStringLiteral("--format takes %1, not '%2'")
                                 .arg(output::formatNames({QStringLiteral("html")}), *f)
                                 .toStdString());
    }
    o.out = valueOf(p, "out");
    // An empty --out is refused, while "-" is kept as typed for the writers to treat as standard
    // output.
    if (o.out && o.out->isEmpty())
        throw UsageError("--out takes a file name, or - for standard output");
    if (p.isSet(QStringLiteral("from")))
        o.from = checkedDate(p, QStringLiteral("from"));
    if (p.isSet(QStringLiteral("to")))
        o.to = checkedDate(p, QStringLiteral("to"));
    // Both dates have fixed width after checkedDate, so text order equals date order: "2024-01-31"
    // < "2024-02-01". An equal pair passes as a one-day range.
    if (o.from && o.to && *o.from > *o.to)   // the same digits in the same places: text order is date order
        throw UsageError(QStringLiteral("--from %1 is after --to %2").arg(*o.from, *o.to).toStdString());

    // Absent connection fields stay nullopt and are filled later from config.ini. --tls is a plain
    // flag that is only ever switched on.
    o.connection.server = valueOf(p, "server");
    o.connection.port = valueOf(p, "port");
    o.connection.database = valueOf(p, "database");
    o.connection.user = valueOf(p, "user");
    o.connection.passwordFile = valueOf(p, "password-file");
    o.connection.tls = p.isSet(QStringLiteral("tls"));
    o.connection.tlsCaFile = valueOf(p, "tls-ca");
    // Like --out, an empty --tls-ca value is refused here rather than left to fail when the file
    // is opened.
    if (o.connection.tlsCaFile && o.connection.tlsCaFile->isEmpty())
        throw UsageError("--tls-ca takes the name of a CA file");
    if (const auto t = valueOf(p, "timeout")) {
        bool ok = false;
        // toInt fails on "10s", " 10x" or an empty value, and zero or negative numbers are refused
        // too. There is no upper bound; when --timeout is absent, timeoutSeconds stays nullopt.
        const int seconds = t->toInt(&ok);
        if (!ok || seconds < 1)
            throw UsageError(
                QStringLiteral("--timeout takes a whole number of seconds above 0, not '%1'").arg(*t).toStdString());
        o.connection.timeoutSeconds = seconds;
    }
    o.servers = valueOf(p, "servers");
    if (const auto j = valueOf(p, "jobs")) {
        bool ok = false;
        const int jobs = j->toInt(&ok);
        // Values outside 1 to 64 throw, so "0", "65" and "four" are all usage errors. When --jobs
        // is absent, jobs stays nullopt and the caller applies its default.
        if (!ok || jobs < 1 || jobs > 64)
            throw UsageError(QStringLiteral("--jobs takes a number from 1 to 64, not '%1'").arg(*j).toStdString());
        o.jobs = jobs;
    }
    if (const auto y = valueOf(p, "fiscal-year"))
        o.fiscalYear = fiscalYearOption(*y);
    o.clinic = valueOf(p, "clinic");
    o.historyStore = valueOf(p, "history-store");
    o.historyPasswordFile = valueOf(p, "history-password-file");
    // A relative file path is resolved against the directory the program was started from. The
    // store's own StoreError is turned into a UsageError so that a bad address ends with the usage
    // exit status.
    if (o.historyStore) {
        // the address is read here so that a mistyped one stops the run before anything is counted
        history::StoreAddress address;
        try {
            address = history::parseStoreAddress(*o.historyStore, QDir::currentPath());
        } catch (const history::StoreError& e) {
            throw UsageError(e.what());
        }
        // A password file has no meaning for an SQLite file store, so giving both is refused.
        if (o.historyPasswordFile && address.kind == history::StoreAddress::Kind::File)
            throw UsageError("--history-password-file goes with a mysql:// history store");
    }
    // formatName is used in the message because format is null for html. Before this, "--history
    // --format xls" has passed every other check.
    if (history && (o.html || (o.format && !o.format->delimited())))
        throw UsageError(QStringLiteral("--history writes csv or tsv, not '%1'").arg(o.formatName).toStdString());
    // a check's rows have no page of their own: asked for one, it must not come out as csv
    if (o.html && !summary)
        throw UsageError("--format html is the district's page: it goes with --summary");
    // The value is complete only for the chosen mode. Fields tied to other modes keep their
    // defaults, since every such option has been refused above.
    return o;
}

}   // namespace app
