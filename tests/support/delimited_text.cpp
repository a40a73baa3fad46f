/*
 * Splits UTF-8 text into lines of fields with a one-character state machine: quoted tracks whether
 * a double quote is open, and separators and CR LF count only outside quotes. A leading byte-order
 * mark is dropped.
 */
#include "support/delimited_text.h"
#include <QString>

namespace testsupport {

QList<QStringList> parseDelimited(const QByteArray& bytes, QChar sep)
{
    // The three bytes EF BB BF are the UTF-8 byte-order mark.
    const QString text = QString::fromUtf8(bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes);
    QList<QStringList> lines;
    QStringList fields;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (quoted) {
            // Inside quotes, a doubled quote gives one quote: "a,\"b\"\"c\"\r\n" gives one line, a
            // and b"c.
            if (ch == u'"' && i + 1 < text.size() && text[i + 1] == u'"')
                field += ch, ++i;
            else if (ch == u'"')
                quoted = false;
            else
                field += ch;
        } else if (ch == u'"') {
            quoted = true;
        } else if (ch == sep) {
            fields << field;
            field.clear();
        } else if (ch == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            fields << field;
            lines << fields;
            fields.clear();
            field.clear();
            ++i;
        } else {
            field += ch;
        }
    }
    // A last line without CR LF is kept; text ending in CR LF adds no empty line.
    if (!field.isEmpty() || !fields.isEmpty())
        lines << (fields << field);
    return lines;
}

}   // namespace testsupport
