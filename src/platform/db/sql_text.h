#pragma once
#include <QList>
#include <QString>
#include <QStringList>

namespace db {

class Connection;

// A piece of a statement text as the server reads it.
struct SqlSpan {
    enum Kind {
        Code,
        String,   // '...' or "..." (a name under ANSI_QUOTES: read the same way)
        Identifier,   // `...`
        Comment,   // -- , # and /* */ (optimizer hints among them)
        RunComment,   // /*! */ and /*M! */: the server runs what they hold
        Unclosed,   // a quote or comment that the text never closes
    };
    Kind kind;
    qsizetype begin;
    qsizetype end;
    bool operator==(const SqlSpan&) const = default;
};

// The text cut into spans. Whether a backslash escapes the next character inside quotes
// depends on the server's NO_BACKSLASH_ESCAPES mode.
QList<SqlSpan> sqlSpans(const QString& text, bool backslashEscapes);

// Why `text` cannot run as a check that only reads: empty when it is one SELECT (or
// WITH ... SELECT) that takes no parameter but `parameters` (written bare, :startdate) and
// reads the same under both quoting modes. `at` gets the offset the reason is about.
struct ReadStatement {
    QString problem;
    qsizetype at = 0;
    QStringList parameters;   // those the text uses, in the order of `parameters`
};
ReadStatement readStatement(const QString& text, const QStringList& parameters);

// `text` with each parameter replaced by its value, escaped for `connection`: one written bare
// (:startdate) becomes a value in single quotes, a literal that holds only the name (':startdate'
// or ":startdate") keeps its quotes around the value. One pass over the text, so a value that
// holds another parameter's name stays a value. Throws std::invalid_argument when names and
// values differ in number.
QString bindParameters(Connection& connection, const QString& text, const QStringList& names,
                       const QStringList& values);

}   // namespace db
