/*
 * Converts between TIS-620 bytes and Unicode text through one 128-entry table for the upper half,
 * built at compile time; bytes below 0x80 pass through as ASCII. decode looks each byte up, while
 * encode and canEncode use toByte, the reverse lookup, which gives -1 for a character the table
 * lacks.
 */
#include "platform/text/tis620.h"
#include <array>

namespace text::tis620 {
namespace {

constexpr char16_t kInvalid = 0xFFFD;

// Bytes 0x80..0xFF as code page 874 maps them; 0xA1..0xDA and 0xDF..0xFB are the Thai block.
constexpr std::array<char16_t, 128> makeHigh()
{
    std::array<char16_t, 128> t{};
    // Each slot starts as U+FFFD, so any byte left unset decodes to the replacement character.
    for (auto& c : t)
        c = kInvalid;
    t[0x80 - 0x80] = 0x20AC;
    t[0x85 - 0x80] = 0x2026;
    t[0x91 - 0x80] = 0x2018;
    t[0x92 - 0x80] = 0x2019;
    t[0x93 - 0x80] = 0x201C;
    t[0x94 - 0x80] = 0x201D;
    t[0x95 - 0x80] = 0x2022;
    t[0x96 - 0x80] = 0x2013;
    t[0x97 - 0x80] = 0x2014;
    t[0xA0 - 0x80] = 0x00A0;
    // Byte b maps to U+0E00 + (b - 0xA0), so 0xA1 gives U+0E01; bytes 0xDB..0xDE stay unset.
    for (int b = 0xA1; b <= 0xDA; ++b)
        t[b - 0x80] = char16_t(b - 0xA0 + 0x0E00);
    for (int b = 0xDF; b <= 0xFB; ++b)
        t[b - 0x80] = char16_t(b - 0xA0 + 0x0E00);
    return t;
}
constexpr auto kHigh = makeHigh();

int toByte(char16_t c)
{
    if (c < 0x80)
        return c;
    if (c >= 0x0E01 && c <= 0x0E5B) {
        // The formula is inverted and the result checked in the table, so a code point in the
        // unset gap gives -1; other characters fall to a linear search that skips U+FFFD.
        const int b = c - 0x0E00 + 0xA0;
        if (kHigh[b - 0x80] == c)
            return b;
        return -1;
    }
    for (int i = 0; i < 128; ++i)
        if (kHigh[i] == c && c != kInvalid)
            return i + 0x80;
    return -1;
}

}   // namespace

QString decode(const char* data, qsizetype size)
{
    QString out(size, Qt::Uninitialized);
    QChar* dst = out.data();
    const auto* src = reinterpret_cast<const unsigned char*>(data);
    for (qsizetype i = 0; i < size; ++i) {
        const unsigned char b = src[i];
        dst[i] = b < 0x80 ? QChar(b) : QChar(kHigh[b - 0x80]);
    }
    return out;
}

QByteArray encode(const QString& text)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    char* dst = out.data();
    const QChar* src = text.constData();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int b = toByte(src[i].unicode());
        dst[i] = char(b < 0 ? '?' : b);
    }
    return out;
}

bool canEncode(const QString& text)
{
    for (QChar c : text)
        if (toByte(c.unicode()) < 0)
            return false;
    return true;
}

}   // namespace text::tis620
