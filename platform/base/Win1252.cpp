/*
 * Converts between Windows-1252 bytes and UTF-16 text. Outside 0x80..0x9F a byte and its character
 * share the same number, so both directions need kHigh just for that block: decode indexes it by
 * byte, encodeChar searches it by character. encode and canEncode both rely on encodeChar, where
 * -1 means no code.
 */
#include "platform/base/Win1252.h"

#include <array>

namespace {
// 0x80..0x9F; 0 marks the five unassigned codes, which decode as the C1 control.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

inline int encodeChar(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == c && c != 0)
            return 0x80 + i;
    // The five unassigned codes map back to themselves, so decoded bytes survive a round trip:
    // U+0081 gives 0x81, but U+0080 fails because 0x80 is the euro sign.
    if (c >= 0x80 && c < 0xA0 && kHigh[c - 0x80] == 0)
        return c;
    return -1;
}
}

namespace win1252 {

QString decode(const char *data, qsizetype size)
{
    QString out(size, Qt::Uninitialized);
    QChar *d = out.data();
    for (qsizetype i = 0; i < size; ++i) {
        auto b = static_cast<unsigned char>(data[i]);
        if (b >= 0x80 && b < 0xA0 && kHigh[b - 0x80] != 0)
            d[i] = QChar(kHigh[b - 0x80]);
        else
            d[i] = QChar(b);
    }
    return out;
}

QByteArray encode(const QString &text)
{
    // Written in place: a signed document goes through here whole.
    const qsizetype n = text.size();
    // Each UTF-16 unit yields at most one byte, so n is enough; surrogate pairs leave it shorter,
    // hence the final truncate.
    QByteArray out(n, Qt::Uninitialized);
    char *d = out.data();
    const char16_t *s = reinterpret_cast<const char16_t *>(text.utf16());
    qsizetype o = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = s[i];
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            d[o++] = char(u);
            continue;
        }
        const int c = encodeChar(u);
        // A surrogate pair is one character: one '?' for it.
        if (c < 0 && QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(s[i + 1]))
            ++i;
        d[o++] = c < 0 ? '?' : char(c);
    }
    out.truncate(o);
    return out;
}

// Empty text passes; a surrogate fails.
bool canEncode(const QString &text)
{
    for (QChar c : text)
        if (encodeChar(c.unicode()) < 0)
            return false;
    return true;
}

}
