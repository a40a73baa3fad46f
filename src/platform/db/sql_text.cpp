#include "platform/db/sql_text.h"
#include "platform/db/connection.h"
#include <stdexcept>

namespace db {

namespace {

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// The end of a quoted span that starts at `from` (on the quote): past the closing quote, or -1.
qsizetype quoteEnd(const QString& t, qsizetype from, QChar quote, bool backslash)
{
    for (qsizetype i = from + 1; i < t.size(); ++i) {
        const QChar c = t[i];
        if (backslash && c == QLatin1Char('\\')) {
            ++i;
        } else if (c == quote) {
            if (i + 1 < t.size() && t[i + 1] == quote)
                ++i;   // a doubled quote stands for itself
            else
                return i + 1;
        }
    }
    return -1;
}

// Where the name of a bare parameter (":startdate") that starts at `i` ends; `i` when none does.
qsizetype parameterEnd(QStringView code, qsizetype i)
{
    if (code[i] != QLatin1Char(':') || i + 1 >= code.size() || !isWordChar(code[i + 1]))
        return i;
    qsizetype e = i + 1;
    while (e < code.size() && isWordChar(code[e]))
        ++e;
    return e;
}

// A code word of the text: where it is and its letters in upper case.
struct Word {
    qsizetype at;
    QString upper;
};

}   // namespace

QList<SqlSpan> sqlSpans(const QString& t, bool backslashEscapes)
{
    QList<SqlSpan> out;
    qsizetype code = 0;   // where the current code span began
    const auto flushCode = [&](qsizetype until) {
        if (until > code)
            out.append({SqlSpan::Code, code, until});
    };
    qsizetype i = 0;
    while (i < t.size()) {
        const QChar c = t[i];
        const QChar next = i + 1 < t.size() ? t[i + 1] : QChar();
        SqlSpan::Kind kind = SqlSpan::Code;
        qsizetype end = -1;
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            kind = SqlSpan::String;
            end = quoteEnd(t, i, c, backslashEscapes);
        } else if (c == QLatin1Char('`')) {
            kind = SqlSpan::Identifier;
            end = quoteEnd(t, i, c, false);
        } else if (c == QLatin1Char('#')
                   || (c == QLatin1Char('-')
                       && next == QLatin1Char('-')
                       // "--" opens a comment only before a blank or a control character
                       && (i + 2 >= t.size() || t[i + 2].isSpace() || t[i + 2].unicode() < 0x20))) {
            kind = SqlSpan::Comment;
            end = t.indexOf(QLatin1Char('\n'), i);
            end = end < 0 ? t.size() : end;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const QStringView after = QStringView(t).mid(i + 2);
            kind = after.startsWith(QLatin1Char('!')) || after.startsWith(QLatin1String("M!"), Qt::CaseInsensitive)
                ? SqlSpan::RunComment
                : SqlSpan::Comment;
            end = t.indexOf(QLatin1String("*/"), i + 2);
            end = end < 0 ? -1 : end + 2;
        } else {
            ++i;
            continue;
        }
        flushCode(i);
        if (end < 0) {
            out.append({SqlSpan::Unclosed, i, t.size()});
            return out;
        }
        out.append({kind, i, end});
        i = end;
        code = end;
    }
    flushCode(t.size());
    return out;
}

ReadStatement readStatement(const QString& text, const QStringList& parameters)
{
    ReadStatement r;
    const auto fail = [&r](const QString& why, qsizetype at) {
        r.problem = why;
        r.at = at;
        return r;
    };
    const QList<SqlSpan> spans = sqlSpans(text, true);
    // a backslash before a quote reads one way by default and another under
    // NO_BACKSLASH_ESCAPES: text that reads differently could hide a second statement
    const QList<SqlSpan> plain = sqlSpans(text, false);
    if (spans != plain) {
        qsizetype at = 0;
        for (qsizetype k = 0; k < qMin(spans.size(), plain.size()); ++k)
            if (!(spans[k] == plain[k])) {
                at = spans[k].begin;
                break;
            }
        return fail(QStringLiteral("a backslash in a quoted text reads differently on servers set to "
                                   "NO_BACKSLASH_ESCAPES; write a quote as two quotes instead"),
                    at);
    }

    QList<Word> words;
    QList<int> depths;   // of each word: how many brackets are open around it
    int depth = 0;
    bool ended = false;   // a ';' was met
    QStringList used;
    for (const SqlSpan& s : spans) {
        const QStringView piece = QStringView(text).mid(s.begin, s.end - s.begin);
        switch (s.kind) {
        case SqlSpan::Unclosed:
            return fail(piece.startsWith(QLatin1String("/*")) ? QStringLiteral("a comment is never closed (*/)")
                                                              : QStringLiteral("a quote is never closed"),
                        s.begin);
        case SqlSpan::RunComment:
            return fail(QStringLiteral("the server runs what a /*! */ comment holds; a check may not use one"),
                        s.begin);
        case SqlSpan::Comment:
            continue;
        case SqlSpan::String:
        case SqlSpan::Identifier:
            if (ended)
                return fail(QStringLiteral("more than one statement: a check holds one SELECT"), s.begin);
            if (s.kind == SqlSpan::String && parameters.contains(piece.mid(1, piece.size() - 2).toString()))
                used << piece.mid(1, piece.size() - 2).toString();
            continue;
        case SqlSpan::Code:
            break;
        }
        for (qsizetype i = 0; i < piece.size(); ++i) {
            const QChar c = piece[i];
            const qsizetype at = s.begin + i;
            if (c.isSpace())
                continue;
            if (ended)
                return fail(QStringLiteral("more than one statement: a check holds one SELECT"), at);
            if (c == QLatin1Char(';')) {
                ended = true;
            } else if (c == QLatin1Char('(')) {
                ++depth;
            } else if (c == QLatin1Char(')')) {
                --depth;
            } else if (const qsizetype e = parameterEnd(piece, i); e > i) {
                const QString name = piece.mid(i, e - i).toString();
                if (!parameters.contains(name))
                    return fail(QStringLiteral("unknown parameter %1 (a check may use %2)")
                                    .arg(name, parameters.join(QStringLiteral(" and "))),
                                at);
                used << name;
                i = e - 1;
            } else if (isWordChar(c)) {
                qsizetype e = i;
                while (e < piece.size() && isWordChar(piece[e]))
                    ++e;
                words.append({at, piece.mid(i, e - i).toString().toUpper()});
                depths.append(depth);
                i = e - 1;
            }
        }
    }
    if (words.isEmpty())
        return fail(QStringLiteral("no statement"), text.size());
    const Word& first = words.first();
    if (first.upper != QLatin1String("SELECT") && first.upper != QLatin1String("WITH"))
        return fail(QStringLiteral("%1: a check may only read, with one SELECT").arg(first.upper), first.at);
    if (first.upper == QLatin1String("WITH")) {
        // after the named selects, the statement itself: it must be a SELECT too
        static const QStringList verbs{QStringLiteral("SELECT"), QStringLiteral("INSERT"),  QStringLiteral("UPDATE"),
                                       QStringLiteral("DELETE"), QStringLiteral("REPLACE"), QStringLiteral("TABLE"),
                                       QStringLiteral("VALUES")};
        for (qsizetype k = 1; k < words.size(); ++k)
            if (depths[k] == depths.first() && verbs.contains(words[k].upper)) {
                if (words[k].upper != QLatin1String("SELECT"))
                    return fail(QStringLiteral("%1: a check may only read, with one SELECT").arg(words[k].upper),
                                words[k].at);
                break;
            }
    }
    for (const Word& w : std::as_const(words))
        if (w.upper == QLatin1String("INTO"))
            return fail(QStringLiteral("INTO writes the rows elsewhere; a check only returns them"), w.at);
    for (const QString& p : parameters)
        if (used.contains(p))
            r.parameters << p;
    return r;
}

QString bindBareParameters(Connection& connection, const QString& text, const QStringList& names,
                           const QStringList& values)
{
    if (names.size() != values.size())
        throw std::invalid_argument("bindBareParameters: one value per parameter name");
    QStringList quoted;
    for (const QString& v : values)
        quoted << QLatin1Char('\'') + connection.escape(v, QLatin1Char('\'')) + QLatin1Char('\'');
    QString out;
    out.reserve(text.size());
    for (const SqlSpan& s : sqlSpans(text, true)) {
        const QStringView piece = QStringView(text).mid(s.begin, s.end - s.begin);
        if (s.kind == SqlSpan::String) {
            const qsizetype k = names.indexOf(piece.mid(1, piece.size() - 2).toString());
            out += k >= 0 ? QStringView(quoted[k]) : piece;
            continue;
        }
        if (s.kind != SqlSpan::Code) {
            out += piece;
            continue;
        }
        for (qsizetype i = 0; i < piece.size(); ++i) {
            if (const qsizetype e = parameterEnd(piece, i); e > i) {
                const qsizetype k = names.indexOf(piece.mid(i, e - i).toString());
                if (k >= 0) {
                    out += quoted[k];
                    i = e - 1;
                    continue;
                }
            }
            out += piece[i];
        }
    }
    return out;
}

}   // namespace db
