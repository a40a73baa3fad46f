/*
 * Parses settings text into an int: spaces, an optional sign, then a decimal or "$"/"0x"
 * hexadecimal body, throwing ConvertError on anything else; portNumber narrows that result to
 * 1..65535.
 */
#include "platform/settings/str_to_int.h"
#include <limits>

namespace settings {

int strToInt(const QString& text)
{
    // Typed to return int only so each failing branch can read "return fail();"; the call always
    // throws.
    auto fail = [&]() -> int { throw ConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text)); };
    qsizetype i = 0;
    const qsizetype n = text.size();
    // Only the space character is skipped; a tab, or a blank after the digits, reaches the digit
    // check and fails.
    while (i < n && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    int base = 10;
    if (i < n && text[i] == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    if (i == n)
        return fail();
    // hexadecimal may use all 32 bits ($FFFFFFFF is -1); decimal must fit the signed range
    const qint64 limit = base == 16 ? qint64(std::numeric_limits<quint32>::max())
                                    : qint64(std::numeric_limits<qint32>::max()) + (negative ? 1 : 0);
    qint64 value = 0;
    for (; i < n; ++i) {
        const int digit = text[i].unicode() < 128 ? QChar(text[i]).digitValue() : -1;
        int d = digit;
        if (base == 16 && d < 0) {
            const char16_t c = text[i].toLower().unicode();
            if (c >= u'a' && c <= u'f')
                d = 10 + (c - u'a');
        }
        if (d < 0 || d >= base)
            return fail();
        value = value * base + d;
        if (value > limit)
            return fail();
    }
    if (base == 16)
        value = qint32(quint32(value));
    return int(negative ? -value : value);
}

int portNumber(const QString& text)
{
    const int port = strToInt(text);
    // The check runs on the converted number, so "$50" is accepted as port 80.
    if (port < 1 || port > 65535)
        throw ConvertError(
            QStringLiteral("port %1 is out of range: a port is a number from 1 to 65535").arg(text.trimmed()));
    return port;
}

}   // namespace settings
