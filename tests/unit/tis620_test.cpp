#include "platform/text/tis620.h"
#include <gtest/gtest.h>

TEST(Tis620, EveryThaiCharacterRoundTrips)
{
    for (char16_t c = 0x0E01; c <= 0x0E5B; ++c) {
        if (c >= 0x0E3B && c <= 0x0E3E)
            continue;   // not in the code page
        const QString s(QChar{c});
        const QByteArray b = text::tis620::encode(s);
        ASSERT_EQ(b.size(), 1);
        EXPECT_EQ(uchar(b[0]), c - 0x0E00 + 0xA0);
        EXPECT_EQ(text::tis620::decode(b), s);
    }
}

TEST(Tis620, AsciiPassesAndUnmappableBecomesQuestionMark)
{
    EXPECT_EQ(text::tis620::encode(QStringLiteral("abc 123")), QByteArray("abc 123"));
    EXPECT_EQ(text::tis620::encode(QStringLiteral("a\u4e2db")), QByteArray("a?b"));
    EXPECT_FALSE(text::tis620::canEncode(QStringLiteral("\u4e2d")));
    EXPECT_TRUE(text::tis620::canEncode(QStringLiteral("นางสาว สมใจ")));
    EXPECT_EQ(text::tis620::decode(text::tis620::encode(QStringLiteral("นางสาว สมใจ ใจดี"))),
              QStringLiteral("นางสาว สมใจ ใจดี"));
}

// The code page's characters outside the Thai block: the euro sign, the ellipsis, the curly
// quotes, bullet and dashes, and the no-break space that Thai text uses between words.
TEST(Tis620, CodePageCharactersOutsideTheThaiBlockRoundTrip)
{
    const struct {
        uchar byte;
        char16_t ch;
    } cases[] = {
        {0x80, u'\u20AC'}, {0x85, u'\u2026'}, {0x91, u'\u2018'}, {0x92, u'\u2019'}, {0x93, u'\u201C'},
        {0x94, u'\u201D'}, {0x95, u'\u2022'}, {0x96, u'\u2013'}, {0x97, u'\u2014'}, {0xA0, u'\u00A0'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.byte));
        const QByteArray b(1, char(c.byte));
        EXPECT_EQ(text::tis620::decode(b), QString(QChar{c.ch}));
        EXPECT_EQ(text::tis620::encode(QString(QChar{c.ch})), b);
        EXPECT_TRUE(text::tis620::canEncode(QString(QChar{c.ch})));
    }
}
