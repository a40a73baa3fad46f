#include "platform/db/tis620.h"
#include <gtest/gtest.h>

using namespace db;

TEST(Tis620, EveryThaiCharacterRoundTrips)
{
    for (char16_t c = 0x0E01; c <= 0x0E5B; ++c) {
        if (c >= 0x0E3B && c <= 0x0E3E) continue;   // not in the code page
        const QString s(QChar{c});
        const QByteArray b = tis620::encode(s);
        ASSERT_EQ(b.size(), 1);
        EXPECT_EQ(uchar(b[0]), c - 0x0E00 + 0xA0);
        EXPECT_EQ(tis620::decode(b), s);
    }
}

TEST(Tis620, AsciiPassesAndUnmappableBecomesQuestionMark)
{
    EXPECT_EQ(tis620::encode(QStringLiteral("abc 123")), QByteArray("abc 123"));
    EXPECT_EQ(tis620::encode(QStringLiteral("a\u4e2db")), QByteArray("a?b"));
    EXPECT_FALSE(tis620::canEncode(QStringLiteral("\u4e2d")));
    EXPECT_TRUE(tis620::canEncode(QStringLiteral("นางสาว สมใจ")));
    EXPECT_EQ(tis620::decode(tis620::encode(QStringLiteral("นางสาว สมใจ ใจดี"))), QStringLiteral("นางสาว สมใจ ใจดี"));
}
