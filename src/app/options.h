#pragma once
#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

namespace output {
struct Format;
}

namespace app {

// Wrong use of the command line: exit status 2, told before anything runs.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Names the user types (formats, check names) match whatever their case.
bool sameName(const QString& a, const QString& b);

// The connection the options ask for; what is absent comes from config.ini.
struct ConnectionOptions {
    std::optional<QString> server;
    std::optional<QString> port;
    std::optional<QString> database;
    std::optional<QString> user;
    std::optional<QString> passwordFile;
    std::optional<int> timeoutSeconds;
    bool tls = false;   // --tls: encrypted, whatever config.ini says
    std::optional<QString> tlsCaFile;   // --tls-ca FILE
};

// The command line, parsed once before anything runs; every mode reads this value.
struct Options {
    enum class Mode { Help, List, Check, Summary, AuditSample, History, Accept, Unaccept, Person };
    Mode mode = Mode::Help;
    QString helpText;

    QString check;   // --check NAME ("all": every check into one workbook); with --history, a filter;
        // the check of --accept NAME and --unaccept NAME
    bool status = false;   // --status (with --check NAME): each row's place in the worklist
    QStringList keys;   // the records of --accept and --unaccept, as typed
    std::optional<QString> reason;   // --reason (with --accept)
    QString person;   // --person CID|HN|NAME
    const output::Format* format = nullptr;   // --format, when it names a format of the table
    bool html = false;   // --format html: the district's page (with --summary)
    QString formatName;   // as typed, for messages
    std::optional<QString> out;   // --out, when given
    std::optional<QString> from;   // --from, yyyy-mm-dd
    std::optional<QString> to;   // --to, yyyy-mm-dd
    ConnectionOptions connection;
    std::optional<QString> servers;   // --servers FILE (with --summary)
    std::optional<int> jobs;   // --jobs N (with --servers)
    std::optional<int> fiscalYear;   // --fiscal-year (with --audit-sample), Buddhist era
    std::optional<QString> clinic;   // --clinic NAME (with --history)
    std::optional<QString> historyStore;   // --history-store (with --summary or --history)
    std::optional<QString> historyPasswordFile;   // --history-password-file (a server store)

    // --from and --to, or nothing when neither was given.
    QStringList dates() const;
    bool datesGiven() const { return from || to; }
};

// Parses the arguments (the program's name first). Throws UsageError.
Options parseOptions(const QStringList& arguments);

}   // namespace app
