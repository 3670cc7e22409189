/*
 * Checks the conversion between QString and Windows-1252 bytes in both directions. Each of the 256
 * byte values must decode to one character and encode back to the same byte, while a character
 * with no byte becomes a question mark. canEncode tells beforehand whether encode would lose
 * anything in that way.
 */
#include "platform/base/Win1252.h"

#include <gtest/gtest.h>

namespace {

TEST(Win1252, PortugueseTextRoundTrip)
{
    const QString text = QString::fromUtf8("ação ÇÃÕ €");
    // The bytes are written as escapes so that they do not depend on the encoding of the source.
    const QByteArray bytes("a\xE7\xE3o \xC7\xC3\xD5 \x80");
    EXPECT_EQ(win1252::encode(text), bytes);
    EXPECT_EQ(win1252::decode(bytes), text);
    EXPECT_TRUE(win1252::canEncode(text));
}

TEST(Win1252, HighControlRangeMapsToTheCodePageCharacters)
{
    // 0x80..0x9F; the five unassigned codes decode to the C1 control itself.
    const char16_t expected[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
        0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    for (int i = 0; i < 32; ++i) {
        const char byte = char(0x80 + i);
        const QString decoded = win1252::decode(&byte, 1);
        // Stops the test here on a wrong size, because the next check reads the first character.
        ASSERT_EQ(decoded.size(), 1);
        EXPECT_EQ(decoded[0].unicode(), expected[i]) << "byte 0x" << std::hex << 0x80 + i;
        EXPECT_EQ(win1252::encode(decoded), QByteArray(1, byte)) << "byte 0x" << std::hex << 0x80 + i;
    }
}

TEST(Win1252, EveryByteSurvivesARoundTrip)
{
    // Includes the zero byte and the five unassigned codes; if two bytes shared a character,
    // encoding could not restore both.
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString decoded = win1252::decode(all);
    EXPECT_EQ(decoded.size(), 256);
    EXPECT_EQ(win1252::encode(decoded), all);
    EXPECT_TRUE(win1252::canEncode(decoded));
}

TEST(Win1252, CharactersOutsideTheCodePageBecomeQuestionMarks)
{
    struct Case {
        const char *utf8;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"日本", "??"},
        {"ā", "?"},                         // U+0101
        {"€ 😀 x", QByteArray("\x80 ? x")},  // a surrogate pair is one character
        {"Ω≠", "??"},
        {"", ""},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf8(c.utf8);
        EXPECT_EQ(win1252::encode(text), c.bytes) << c.utf8;
        // Each row but the empty one holds a character without a byte, so an empty text is the one
        // case that can be encoded.
        EXPECT_EQ(win1252::canEncode(text), text.isEmpty()) << c.utf8;
    }
    // A lone surrogate, as broken text may hold.
    const QString lone(QChar(0xD800));
    // Half a pair still costs one question mark, and the letter after it must not be swallowed as
    // its other half.
    EXPECT_EQ(win1252::encode(lone + QLatin1Char('a')), QByteArray("?a"));
    EXPECT_FALSE(win1252::canEncode(lone));
}

TEST(Win1252, EmbeddedNulIsKept)
{
    // The explicit length is needed, since QByteArray would otherwise stop at the zero byte and
    // hold just the a.
    const QByteArray bytes("a\0b", 3);
    const QString text = win1252::decode(bytes);
    EXPECT_EQ(text.size(), 3);
    EXPECT_EQ(text[1].unicode(), 0);
    EXPECT_EQ(win1252::encode(text), bytes);
}

}
