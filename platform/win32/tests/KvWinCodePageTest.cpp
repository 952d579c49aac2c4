/*
 * Checks text conversion between code pages and UTF-16, and the counted strings that carry their
 * length in front of the text. Conversions are tried in both directions, first by asking for the
 * length with no buffer and then with a real one, so the two answers must agree. Failures show up
 * as a result of 0, and characters a page lacks as a default character with a flag. Inputs are
 * passed either with a count, which may include zeros, or with -1 for terminated text, where the
 * terminator is converted and counted too.
 */
#include "platform/win32/KvWinCodePage.h"

#include <gtest/gtest.h>

#include <string>

TEST(KvWinCodePage, EightBitPagesConvertBothWays)
{
    // Byte and unit counts differ on the double-byte pages: the 932 row has three bytes, of which
    // the last two make one unit. Page 42 adds 0xF000 to each byte, so 0x41 becomes U+F041. The
    // CP_ACP row expects the same answer as page 1252 for 0x80.
    struct Case {
        UINT page;
        std::string bytes;
        std::u16string units;
    } cases[] = {
        {1252, "\x80\xE9", u"\u20AC\u00E9"}, {1250, "\x8A", u"\u0160"},     {1251, "\xC0", u"\u0410"},
        {1253, "\xC1", u"\u0391"},           {1254, "\xD0", u"\u011E"},     {1255, "\xE0", u"\u05D0"},
        {1256, "\xC7", u"\u0627"},           {1257, "\xC0", u"\u0104"},     {1258, "\xC3", u"\u0102"},
        {874, "\xA1", u"\u0E01"},            {932, "A\x82\xA0", u"A\u3042"}, {936, "\xC4\xE3", u"\u4F60"},
        {949, "\xB0\xA1", u"\uAC00"},        {950, "\xA4\x40", u"\u4E00"},  {1361, "\x88\x61", u"\uAC00"},
        {42, "A\xFF", u"\uF041\uF0FF"},      {CP_ACP, "\x80", u"\u20AC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        EXPECT_TRUE(IsValidCodePage(c.page));
        char16_t out[16];
        const int n = (int)c.bytes.size();
        // With no buffer and size 0 the call only reports the length needed, which must match what
        // the real conversion below returns.
        ASSERT_EQ(MultiByteToWideChar(c.page, MB_ERR_INVALID_CHARS, c.bytes.data(), n, nullptr, 0),
                  (int)c.units.size());
        int got = MultiByteToWideChar(c.page, MB_ERR_INVALID_CHARS, c.bytes.data(), n, out, 16);
        ASSERT_EQ(got, (int)c.units.size());
        EXPECT_EQ(std::u16string(out, got), c.units);
        char back[16];
        // Starts as true so that the check below proves the call cleared it.
        BOOL usedDefault = 1;
        got = WideCharToMultiByte(c.page, 0, c.units.data(), (int)c.units.size(), back, 16, nullptr, &usedDefault);
        EXPECT_EQ(std::string(back, got), c.bytes);
        EXPECT_FALSE(usedDefault);
    }
}

TEST(KvWinCodePage, FailuresAndTheDefaultCharacter)
{
    char16_t out[8];
    // A lead byte without its trail byte: refused when asked, else one replacement character.
    EXPECT_EQ(MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, "A\x82", 2, out, 8), 0);
    // Two units come out: the A, then the replacement for the lone lead byte.
    ASSERT_EQ(MultiByteToWideChar(932, 0, "A\x82", 2, out, 8), 2);
    EXPECT_EQ(out[1], u'\uFFFD');
    EXPECT_EQ(MultiByteToWideChar(437, 0, "A", 1, out, 8), 0);  // a page this layer lacks
    EXPECT_FALSE(IsValidCodePage(437));
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", 3, out, 2), 0);  // too small
    // Terminated input converts with its terminator.
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "ab", -1, out, 8), 3);
    EXPECT_EQ(out[2], 0);
    char bytes[8];
    BOOL usedDefault = 0;
    // Page 1252 has no U+4E00, so a question mark takes its place and the flag is raised; with a
    // default character given, as in the next call, that one is used instead.
    int n = WideCharToMultiByte(1252, 0, u"a\u4E00b", 3, bytes, 8, nullptr, &usedDefault);
    EXPECT_EQ(std::string(bytes, n), "a?b");
    EXPECT_TRUE(usedDefault);
    n = WideCharToMultiByte(1252, 0, u"\u4E00", 1, bytes, 8, "#", &usedDefault);
    EXPECT_EQ(std::string(bytes, n), "#");
}

// ASCII text skips the conversion tables on the pages whose lower half is ASCII; it must come
// out as the tables give it, with the same buffer rules, and a page without that half (symbol)
// or text beyond it still converts through the tables.
TEST(KvWinCodePage, AsciiTextConvertsAsTheTablesGiveIt)
{
    // The explicit count of 19 is 15 letters and blanks, the zero and three signs. The zero in the
    // middle shows that a counted conversion does not stop at a terminator.
    const std::string bytes("Liberation Sans\0+~\\", 19);
    const std::u16string units(u"Liberation Sans\0+~\\", 19);
    for (UINT page : {(UINT)CP_ACP, 1252u, 1250u, 1258u, 874u, (UINT)CP_UTF8}) {
        SCOPED_TRACE(page);
        char16_t wide[32];
        EXPECT_EQ(MultiByteToWideChar(page, 0, bytes.data(), 19, nullptr, 0), 19);
        // One unit short of the 19 needed: the result is 0, not a truncated count.
        EXPECT_EQ(MultiByteToWideChar(page, 0, bytes.data(), 19, wide, 18), 0) << "too small a buffer";
        ASSERT_EQ(MultiByteToWideChar(page, 0, bytes.data(), 19, wide, 32), 19);
        EXPECT_EQ(std::u16string(wide, 19), units);
        EXPECT_EQ(MultiByteToWideChar(page, 0, "abc", -1, wide, 32), 4) << "the terminator counts";

        char narrow[32];
        BOOL usedDefault = 1;
        EXPECT_EQ(WideCharToMultiByte(page, 0, units.data(), 19, nullptr, 0, nullptr, nullptr), 19);
        EXPECT_EQ(WideCharToMultiByte(page, 0, units.data(), 19, narrow, 18, nullptr, nullptr), 0);
        ASSERT_EQ(WideCharToMultiByte(page, 0, units.data(), 19, narrow, 32, nullptr, &usedDefault), 19);
        EXPECT_FALSE(usedDefault);
        EXPECT_EQ(std::string(narrow, 19), bytes);
        EXPECT_EQ(WideCharToMultiByte(page, 0, u"abc", -1, narrow, 32, nullptr, nullptr), 4);
    }
    char16_t wide[4];
    ASSERT_EQ(MultiByteToWideChar(42, 0, "A", 1, wide, 4), 1);
    EXPECT_EQ(wide[0], u'\uF041') << "the symbol page has no ASCII half";
    char narrow[8];
    BOOL usedDefault = 0;
    // A mixed text: the ASCII letter stays as it is while the euro sign has to become the single
    // byte 0x80.
    ASSERT_EQ(WideCharToMultiByte(1252, 0, u"A\u20AC", 2, narrow, 8, nullptr, &usedDefault), 2);
    EXPECT_EQ(std::string(narrow, 2), "A\x80");
}

TEST(KvWinCodePage, CountedStringsKeepTheirLengthAndTerminator)
{
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    SysFreeString(nullptr);

    // With no source text the units are zeroed. Three of them plus the terminator make index 3
    // readable, though the length stays 3.
    BSTR empty = SysAllocStringLen(nullptr, 3);  // three zero units
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(SysStringLen(empty), 3u);
    EXPECT_EQ(empty[0], 0);
    EXPECT_EQ(empty[3], 0);
    SysFreeString(empty);

    BSTR text = SysAllocString(u"ab\u20AC");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(SysStringLen(text), 3u);
    // The prefix counts bytes without the terminator: 3 units of 2 bytes give 6, while
    // SysStringLen answers 3.
    EXPECT_EQ(((const DWORD*)text)[-1], 6u);  // the byte count before the text
    EXPECT_EQ(std::u16string(text), u"ab\u20AC");
    SysFreeString(text);
}
