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
                       // "--" opens a comment only before a blank or a control character, as the
                       // server's character set knows them: beyond ASCII it may be a name's
                       && (i + 2 >= t.size() || t[i + 2].unicode() <= 0x20 || t[i + 2].unicode() == 0x7f))) {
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

namespace {

// A piece of code as the server's lexer cuts it.
struct Token {
    enum Kind {
        Word,   // a keyword or a name: `text` in upper case
        Number,
        Text,   // '...'
        Quoted,   // a name, `...` or "..." (a name under ANSI_QUOTES): `text` what it holds, in upper case
        Parameter,   // :startdate
        Other,   // a sign or a bracket: `text` the character
    };
    Kind kind;
    qsizetype at;
    qsizetype end;
    QString text;
};

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isAsciiHexDigit(QChar c)
{
    return isAsciiDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// A character the server reads as part of a name. Beyond ASCII the server's reading depends on
// the connection's character set; only letters, marks and digits count here, so that every
// other character ends a word (reading two words where the server reads one refuses more, never
// less).
bool isNameChar(QChar c)
{
    if (c.unicode() < 0x80)
        return c.isLetterOrNumber() || c == u'_' || c == u'$';
    return c.isLetterOrNumber() || c.isMark();
}

// The end of a number that starts at `i` (a digit, or a '.' before a digit) the way the server
// ends it: digits, a fraction, an exponent with digits. `i` when the text there is a name that
// begins with digits (1abc, 1e, 0x1g), which the server reads as one name. -1 for an exponent
// without digits (1.5e), which the server refuses.
qsizetype numberEnd(QStringView code, qsizetype i)
{
    const qsizetype n = code.size();
    const auto digitsFrom = [&](qsizetype k) {
        while (k < n && isAsciiDigit(code[k]))
            ++k;
        return k;
    };
    const auto nameFollows = [&](qsizetype k) { return k < n && isNameChar(code[k]); };
    if (code[i] == u'0' && i + 1 < n && (code[i + 1] == u'x' || code[i + 1] == u'b')) {
        // 0x1F, 0b101; but 0x1G is a name
        const bool hex = code[i + 1] == u'x';
        qsizetype k = i + 2;
        while (k < n && (hex ? isAsciiHexDigit(code[k]) : code[k] == u'0' || code[k] == u'1'))
            ++k;
        return k >= i + 3 && !nameFollows(k) ? k : i;
    }
    qsizetype k = code[i] == u'.' ? i : digitsFrom(i);
    if (code[i] != u'.' && nameFollows(k)) {
        // 1e5 and 1e+5 end after the exponent's digits (1e5abc is 1e5 then abc); 1e and 1abc are names
        if ((code[k] == u'e' || code[k] == u'E') && k + 1 < n) {
            qsizetype d = k + 1;
            if ((code[d] == u'+' || code[d] == u'-') && d + 1 < n)
                ++d;
            if (isAsciiDigit(code[d]))
                return digitsFrom(d);
        }
        return i;
    }
    if (k < n && code[k] == u'.' && !(k + 1 < n && code[k + 1] == u'.')) {
        // a fraction: it ends after its digits and exponent, whatever follows (1.5INTO is 1.5 INTO)
        k = digitsFrom(k + 1);
        if (k < n && (code[k] == u'e' || code[k] == u'E')) {
            ++k;
            if (k < n && (code[k] == u'+' || code[k] == u'-'))
                ++k;
            if (k >= n || !isAsciiDigit(code[k]))
                return -1;
            k = digitsFrom(k);
        }
    }
    return k;
}

struct Tokens {
    QList<Token> tokens;
    QString problem;
    qsizetype at = 0;
};

// The code of `text` (spans read with backslash escapes) cut into tokens.
Tokens tokensOf(const QString& text, const QList<SqlSpan>& spans)
{
    Tokens out;
    const auto fail = [&out](const QString& why, qsizetype at) {
        out.problem = why;
        out.at = at;
        return out;
    };
    for (const SqlSpan& s : spans) {
        const QStringView piece = QStringView(text).mid(s.begin, s.end - s.begin);
        switch (s.kind) {
        case SqlSpan::Unclosed:
            return fail(piece.startsWith(QLatin1String("/*")) ? QStringLiteral("หมายเหตุที่เปิดด้วย /* ไม่มี */ ปิด")
                                                              : QStringLiteral("เครื่องหมายคำพูดเปิดไว้แต่ไม่ได้ปิด"),
                        s.begin);
        case SqlSpan::RunComment:
            return fail(QStringLiteral("เครื่องแม่ข่ายทำตามคำสั่งในหมายเหตุ /*! */ แฟ้มตรวจจึงใช้หมายเหตุแบบนี้ไม่ได้"), s.begin);
        case SqlSpan::Comment:
            continue;
        case SqlSpan::String:
        case SqlSpan::Identifier: {
            // what the quotes hold; a doubled quote stands for one (a backslash before a quote
            // is refused before this: it reads differently by mode)
            const QChar quote = piece.front();
            QString inner = piece.mid(1, piece.size() - 2).toString();
            inner.replace(QString(2, quote), QString(quote));
            out.tokens.append({quote == u'\'' ? Token::Text : Token::Quoted, s.begin, s.end, inner.toUpper()});
            continue;
        }
        case SqlSpan::Code:
            break;
        }
        const qsizetype n = piece.size();
        for (qsizetype i = 0; i < n;) {
            const QChar c = piece[i];
            const qsizetype at = s.begin + i;
            if (c.isSpace()) {
                ++i;
                continue;
            }
            if (const qsizetype e = parameterEnd(piece, i); e > i) {
                out.tokens.append({Token::Parameter, at, s.begin + e, piece.mid(i, e - i).toString()});
                i = e;
                continue;
            }
            if (c == u'\\' && i + 1 < n && piece[i + 1] == u'N') {
                // \N is NULL; a word may follow at once
                out.tokens.append({Token::Word, at, at + 2, QStringLiteral("NULL")});
                i += 2;
                continue;
            }
            if (isAsciiDigit(c) || (c == u'.' && i + 1 < n && isAsciiDigit(piece[i + 1]))) {
                const qsizetype e = numberEnd(piece, i);
                if (e < 0)
                    return fail(QStringLiteral("เลขชี้กำลังของตัวเลขไม่มีหลัก"), at);
                if (e > i) {
                    out.tokens.append({Token::Number, at, s.begin + e, piece.mid(i, e - i).toString()});
                    i = e;
                    continue;
                }
            }
            if (isNameChar(c)) {
                qsizetype e = i;
                while (e < n && isNameChar(piece[e]))
                    ++e;
                out.tokens.append({Token::Word, at, s.begin + e, piece.mid(i, e - i).toString().toUpper()});
                i = e;
                continue;
            }
            out.tokens.append({Token::Other, at, at + 1, QString(c)});
            ++i;
        }
    }
    return out;
}

bool isWord(const QList<Token>& t, qsizetype k, QLatin1String word)
{
    return k >= 0 && k < t.size() && t[k].kind == Token::Word && t[k].text == word;
}

bool isSign(const QList<Token>& t, qsizetype k, char sign)
{
    return k >= 0 && k < t.size() && t[k].kind == Token::Other && t[k].text == QLatin1Char(sign);
}

// Why the statement would leave something behind on the session, or write: empty when it
// would not. The session is the program's, shared with its own statements, and outlives the
// check; the server's read-only mode stops writes to tables only.
QString lingeringEffect(const QList<Token>& t, qsizetype& at)
{
    // a name the server calls as a function even quoted (`GET_LOCK`(...)), or with blanks or
    // a comment before its bracket: the name alone is enough
    static const QStringList lockFunctions{QStringLiteral("GET_LOCK"), QStringLiteral("RELEASE_LOCK"),
                                           QStringLiteral("RELEASE_ALL_LOCKS")};
    static const QStringList sequenceFunctions{QStringLiteral("NEXTVAL"), QStringLiteral("SETVAL")};
    for (qsizetype k = 0; k < t.size(); ++k) {
        const Token& w = t[k];
        at = w.at;
        if (w.kind != Token::Word && w.kind != Token::Quoted)
            continue;
        if (lockFunctions.contains(w.text))
            return QStringLiteral("%1: ล็อกที่ตั้งชื่อค้างอยู่ในการเชื่อมต่อของโปรแกรมหลังคำสั่งจบ (การสุ่มเวชระเบียน"
                                  "รอล็อกแบบนี้) แฟ้มตรวจจึงตั้งหรือคืนล็อกไม่ได้")
                .arg(w.text);
        if (sequenceFunctions.contains(w.text))
            return QStringLiteral("%1 เลื่อนค่าของ sequence แต่แฟ้มตรวจอ่านข้อมูลได้อย่างเดียว").arg(w.text);
        if (w.text == QLatin1String("LAST_INSERT_ID") && isSign(t, k + 1, '(') && !isSign(t, k + 2, ')'))
            return QStringLiteral("LAST_INSERT_ID ที่ใส่ค่าจะตั้งค่าในการเชื่อมต่อของโปรแกรม แฟ้มตรวจอ่านค่าได้"
                                  "อย่างเดียวด้วย LAST_INSERT_ID()");
        if (w.kind != Token::Word)   // keywords are never quoted
            continue;
        if (w.text == QLatin1String("INTO"))
            return QStringLiteral("INTO เขียนแถวไปไว้ที่อื่น แฟ้มตรวจต้องส่งแถวกลับมาให้โปรแกรมเท่านั้น");
        if (w.text == QLatin1String("NEXT") && isWord(t, k + 1, QLatin1String("VALUE")))
            return QStringLiteral("NEXT VALUE FOR เลื่อนค่าของ sequence แต่แฟ้มตรวจอ่านข้อมูลได้อย่างเดียว");
        if ((w.text == QLatin1String("FOR")
             && (isWord(t, k + 1, QLatin1String("UPDATE")) || isWord(t, k + 1, QLatin1String("SHARE"))))
            || (w.text == QLatin1String("LOCK") && isWord(t, k + 1, QLatin1String("IN"))))
            return QStringLiteral("%1: แฟ้มตรวจต้องอ่านโดยไม่ล็อกแถวที่ผู้อื่นเขียน").arg(w.text);
    }
    return QString();
}

}   // namespace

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
    // NO_BACKSLASH_ESCAPES (and in a name "..." under ANSI_QUOTES): text that reads differently
    // could hide a second statement
    const QList<SqlSpan> plain = sqlSpans(text, false);
    if (spans != plain) {
        qsizetype at = 0;
        for (qsizetype k = 0; k < qMin(spans.size(), plain.size()); ++k)
            if (!(spans[k] == plain[k])) {
                at = spans[k].begin;
                break;
            }
        return fail(QStringLiteral("เครื่องหมาย \\ ในข้อความในเครื่องหมายคำพูดอ่านต่างกันบนเครื่องแม่ข่ายที่ตั้ง "
                                   "NO_BACKSLASH_ESCAPES ให้เขียนเครื่องหมายคำพูดในข้อความเป็นสองตัวแทน"),
                    at);
    }

    const Tokens read = tokensOf(text, spans);
    if (!read.problem.isEmpty())
        return fail(read.problem, read.at);
    const QList<Token>& t = read.tokens;
    QList<int> depths;   // of each token: how many brackets are open around it
    int depth = 0;
    QStringList used;
    for (qsizetype k = 0; k < t.size(); ++k) {
        if (isSign(t, k, ';')) {
            if (k + 1 < t.size())
                return fail(QStringLiteral("มีมากกว่าหนึ่งคำสั่ง แฟ้มตรวจมีคำสั่ง SELECT ได้คำสั่งเดียว"), t[k + 1].at);
        } else if (isSign(t, k, '(')) {
            ++depth;
        } else if (isSign(t, k, ')')) {
            --depth;
        } else if (t[k].kind == Token::Parameter) {
            if (!parameters.contains(t[k].text))
                return fail(QStringLiteral("ไม่รู้จักพารามิเตอร์ %1 (แฟ้มตรวจใช้ได้เฉพาะ %2)")
                                .arg(t[k].text, parameters.join(QStringLiteral(" และ "))),
                            t[k].at);
            used << t[k].text;
        } else if (t[k].kind == Token::Text) {
            const QString inner = text.mid(t[k].at + 1, t[k].end - t[k].at - 2);
            if (parameters.contains(inner))
                used << inner;
        }
        depths.append(depth);
    }
    // the statement opens with SELECT or WITH, after any brackets
    qsizetype first = 0;
    while (first < t.size() && isSign(t, first, '('))
        ++first;
    if (first >= t.size())
        return fail(QStringLiteral("ไม่มีคำสั่ง"), text.size());
    if (t[first].kind != Token::Word
        || (t[first].text != QLatin1String("SELECT") && t[first].text != QLatin1String("WITH")))
        return fail(QStringLiteral("%1: แฟ้มตรวจอ่านข้อมูลได้อย่างเดียว ด้วยคำสั่ง SELECT คำสั่งเดียว")
                        .arg(t[first].kind == Token::Text || t[first].kind == Token::Quoted ? text.mid(t[first].at, 1)
                                                                                            : t[first].text),
                    t[first].at);
    if (t[first].text == QLatin1String("WITH")) {
        // after the named selects, the statement itself: it must be a SELECT too
        static const QStringList verbs{QStringLiteral("SELECT"), QStringLiteral("INSERT"),  QStringLiteral("UPDATE"),
                                       QStringLiteral("DELETE"), QStringLiteral("REPLACE"), QStringLiteral("TABLE"),
                                       QStringLiteral("VALUES")};
        for (qsizetype k = first + 1; k < t.size(); ++k)
            if (t[k].kind == Token::Word && depths[k] == depths[first] && verbs.contains(t[k].text)) {
                if (t[k].text != QLatin1String("SELECT"))
                    return fail(QStringLiteral("%1: แฟ้มตรวจอ่านข้อมูลได้อย่างเดียว ด้วยคำสั่ง SELECT คำสั่งเดียว").arg(t[k].text),
                                t[k].at);
                break;
            }
    }
    qsizetype at = 0;
    if (const QString why = lingeringEffect(t, at); !why.isEmpty())
        return fail(why, at);
    for (const QString& p : parameters)
        if (used.contains(p))
            r.parameters << p;
    return r;
}

QString bindParameters(Connection& connection, const QString& text, const QStringList& names, const QStringList& values)
{
    if (names.size() != values.size())
        throw std::invalid_argument("bindParameters: one value per parameter name");
    // a value goes between quotes of the kind its literal has, so the text the server gets is the
    // statement's own with the value in place of the name
    const auto quoted = [&](qsizetype k, QChar quote) { return quote + connection.escape(values[k], quote) + quote; };
    QString out;
    out.reserve(text.size());
    for (const SqlSpan& s : sqlSpans(text, true)) {
        const QStringView piece = QStringView(text).mid(s.begin, s.end - s.begin);
        if (s.kind == SqlSpan::String) {
            const qsizetype k = names.indexOf(piece.mid(1, piece.size() - 2).toString());
            if (k >= 0)
                out += quoted(k, piece[0]);
            else
                out += piece;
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
                    out += quoted(k, QLatin1Char('\''));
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
