#include "KvUtil2/KvCacheText.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Every byte value survives the trip through the text form, and the text holds no tab or line end.
TEST(CacheText, HexRoundTripOfEveryByte)
{
    std::string bytes;
    for (int c = 0; c < 256; ++c)
        bytes += (char)c;
    const std::string text = KvHexText(bytes);
    EXPECT_EQ(512u, text.size());
    EXPECT_EQ(std::string::npos, text.find_first_of("\t\n"));
    std::string back = "left over";
    ASSERT_TRUE(KvUnhexText(text, back));
    EXPECT_EQ(bytes, back);
    ASSERT_TRUE(KvUnhexText("", back));
    EXPECT_TRUE(back.empty());
}

// Text that is not lower-case hex of whole bytes is refused wherever the fault sits, so that a
// damaged cache line is read again from the font rather than taken as a name.
TEST(CacheText, UnhexRefusesWhatItDidNotWrite)
{
    const char* bad[] = {"4",  "414", "4G", "G4", "4A", "A4", "4 ", "4\t", "zz", "41-2",
                         "/0", ":0",  "0/", "0:", "`0", "0g", "0`", ("\x80" "0"), "0\xff"};
    for (const char* text : bad) {
        std::string out;
        EXPECT_FALSE(KvUnhexText(text, out)) << text;
    }
    std::string out;
    ASSERT_TRUE(KvUnhexText("09af4c", out));
    EXPECT_EQ(std::string("\x09\xaf\x4c"), out);
}

TEST(CacheText, TabFields)
{
    std::vector<std::string_view> f = {"stale"};
    KvTabFields("a\t\tbc\t", f);
    ASSERT_EQ(4u, f.size());
    EXPECT_EQ("a", f[0]);
    EXPECT_EQ("", f[1]);
    EXPECT_EQ("bc", f[2]);
    EXPECT_EQ("", f[3]);
}

}  // namespace
