/*
 * Pins what KvString does with its text: building, joining, searching, cutting, replacing,
 * formatting, escaping and converting. Results mostly go through ExpectText, which checks the
 * text, its stored length and the string's own consistency together. Many tests carry one string
 * through a chain of steps, so a check may depend on the result just before it. The cases lean on
 * the edges: null and empty input, a string's own text as argument, positions out of range, and
 * failing calls that must leave the text as it was.
 */
#include "KvUtil2/KvString.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Comparing the stored length with strlen catches an operation that changes the characters but
// leaves the length behind, which the text comparison alone would miss.
void ExpectText(const KvString& s, const char* text)
{
    EXPECT_STREQ(s.GetText(), text);
    EXPECT_EQ(s.GetLength(), (LONG)strlen(text));
    EXPECT_TRUE(s.IsConsistent());
}

TEST(KvString, ConstructionAndAssignment)
{
    KvString empty;
    ExpectText(empty, "");
    ExpectText(KvString(nullptr), "");
    ExpectText(KvString(""), "");

    KvString s("abc");
    // Kept to compare addresses later: equal text would not show whether the block had been
    // replaced.
    const char* own = s.GetText();
    s = own;  // its own text: nothing happens
    EXPECT_EQ(s.GetText(), own);
    ExpectText(s, "abc");

    KvString& same = s;  // through a reference, so the compiler lets the self-assignment stand
    s = same;
    ExpectText(s, "abc");
    s = 'x';
    ExpectText(s, "x");
    s = '\0';
    ExpectText(s, "");

    // Assigning a text that lies inside the string's own block must not read freed memory.
    KvString t("hello world");
    t = t.GetText() + 6;
    ExpectText(t, "world");

    KvString a;
    // The count is an upper limit: 10 stops at the end of "abc", 2 cuts "abcdef" to "ab", and zero
    // or less gives an empty string.
    a.Assign("abc", 10);
    ExpectText(a, "abc");
    a.Assign("abcdef", 2);
    ExpectText(a, "ab");
    a.Assign("abc", 0);
    ExpectText(a, "");
    a.Assign("abc", -3);
    ExpectText(a, "");

    // Attach takes over this very block, as the equal address shows, so it is not deleted here.
    char* heap = new char[4];
    strcpy(heap, "own");
    a.Attach(heap);
    EXPECT_EQ(a.GetText(), heap);
    ExpectText(a, "own");
}

TEST(KvString, AppendingAndPaths)
{
    KvString s("ab");
    s += "";
    s += (const char*)nullptr;
    s += '\0';
    s += KvString();
    ExpectText(s, "ab");
    s += 'c';
    s += KvString("de");
    // The source is the block being extended, so its five characters must still be readable while
    // the string grows to ten.
    s += s;  // its own text as the argument
    ExpectText(s, "abcdeabcde");

    KvString left("x");
    KvString joined = left + KvString("y") + "z";
    ExpectText(left, "x");
    ExpectText(joined, "xyz");

    KvString path("c:\\dir");
    // A backslash is put between the parts only when the added part does not bring its own; an
    // empty or null part adds nothing, not even the backslash.
    path.AppendPath("file.txt");
    ExpectText(path, "c:\\dir\\file.txt");
    KvString rooted("c:\\dir");
    rooted.AppendPath("\\sub");
    ExpectText(rooted, "c:\\dir\\sub");
    rooted.AppendPath("");
    rooted.AppendPath(nullptr);
    ExpectText(rooted, "c:\\dir\\sub");

    KvString slash("c:\\dir\\");
    // The result tells whether the suffix was added. The flag asks for exact case: "FILE.TXT"
    // already ends in ".txt" without it, but gets a second ending with it.
    EXPECT_FALSE(slash.EnsureSuffix("\\", true));
    ExpectText(slash, "c:\\dir\\");
    KvString ext("FILE.TXT");
    EXPECT_FALSE(ext.EnsureSuffix(".txt", false));
    EXPECT_TRUE(ext.EnsureSuffix(".txt", true));
    ExpectText(ext, "FILE.TXT.txt");
    KvString shortText("a");
    EXPECT_TRUE(shortText.EnsureSuffix("long", true));
    ExpectText(shortText, "along");
}

TEST(KvString, ComparisonAndUrlSafety)
{
    EXPECT_TRUE(KvString() == "");
    EXPECT_FALSE(KvString() == "a");
    EXPECT_TRUE(KvString("Abc") == "Abc");
    EXPECT_FALSE(KvString("Abc") == "abc");
    EXPECT_TRUE(KvString("ab") == KvString("ab"));
    EXPECT_FALSE(KvString("ab") == KvString("abc"));

    for (int c = 0; c < 256; ++c) {
        // The limit of 128 keeps the expectation to ASCII whatever isalnum says of the upper half,
        // whose values turn negative where char is signed.
        bool expected = isalnum(c) || c == ' ';
        EXPECT_EQ(KvString::IsUrlSafeChar((char)c), expected && c < 128) << c;
    }
}

TEST(KvString, Substrings)
{
    // Counts and positions out of range are clamped. A negative start becomes 0 without shortening
    // the count, so Mid(-3, 2) still gives two characters.
    KvString s("abcdef");
    ExpectText(s.Left(2), "ab");
    ExpectText(s.Left(99), "abcdef");
    ExpectText(s.Left(-1), "");
    ExpectText(s.Right(2), "ef");
    ExpectText(s.Right(6), "abcdef");
    ExpectText(s.Mid(2, 2), "cd");
    ExpectText(s.Mid(2), "cdef");
    ExpectText(s.Mid(4, 10), "ef");
    ExpectText(s.Mid(-3, 2), "ab");
    ExpectText(s.Mid(6, 1), "");

    KvString line("key=value=x"), part;
    // The result is the position after the delimiter, ready to be the next start: '=' at 3 gives
    // 4, '=' at 9 gives 10. The last part has no delimiter and gives the length plus one, 12,
    // which tells the end from a delimiter found.
    EXPECT_EQ(line.ExtractUntil('=', part, 0), 4);
    ExpectText(part, "key");
    EXPECT_EQ(line.ExtractUntil('=', part, 4), 10);
    ExpectText(part, "value");
    EXPECT_EQ(line.ExtractUntil('=', part, 10), line.GetLength() + 1);
    ExpectText(part, "x");

    // Each successful call takes the first token and its delimiter off the list. The last token
    // has no delimiter and still counts; only the call on the emptied list fails, and it leaves
    // the head alone.
    KvString list("a,b;c"), head("untouched");
    EXPECT_TRUE(list.SplitToken(head, ",;"));
    ExpectText(head, "a");
    ExpectText(list, "b;c");
    EXPECT_TRUE(list.SplitToken(head, ",;"));
    EXPECT_TRUE(list.SplitToken(head, ",;"));
    ExpectText(head, "c");
    ExpectText(list, "");
    EXPECT_FALSE(list.SplitToken(head, ",;"));
    ExpectText(head, "c");
}

TEST(KvString, FindAndReverseFind)
{
    KvString s("xabab");
    EXPECT_EQ(s.Find("ab", 0, false), 1);
    EXPECT_EQ(s.Find("ab", 2, false), 3);
    EXPECT_EQ(s.Find("AB", 0, false), -1);
    EXPECT_EQ(s.Find("AB", 0, true), 1);
    EXPECT_EQ(s.Find("ab", 4, false), -1);  // beyond length - text length
    EXPECT_EQ(s.Find("ab", -1, false), -1);
    EXPECT_EQ(s.Find("xababx", 0, false), -1);
    EXPECT_EQ(s.Find("xabab", 0, false), 0);
    EXPECT_EQ(s.Find("xabab", 1, false), -1);
    EXPECT_EQ(s.Find("XABAB", 0, true), 0);

    // A start of -1 searches from the end. With 2, the match at 3 is passed over for the one at 1,
    // whose last character is at 2. From 0 the whole text is not found, although it begins there.
    EXPECT_EQ(s.ReverseFind("ab", -1, false), 3);
    EXPECT_EQ(s.ReverseFind("ab", 2, false), 1);
    EXPECT_EQ(s.ReverseFind("AB", -1, true), 3);
    EXPECT_EQ(s.ReverseFind("xabab", -1, false), 0);
    EXPECT_EQ(s.ReverseFind("XABAB", -1, true), 0);
    EXPECT_EQ(s.ReverseFind("xabab", 0, false), -1);
    EXPECT_EQ(KvString("xab").ReverseFind("ab", -1, false), 1);
    EXPECT_EQ(KvString("abx").ReverseFind("ab", -1, false), 0);
}

TEST(KvString, ReplaceAndRemove)
{
    KvString s("aaaa");
    // The number is the zero-based index of the last occurrence to replace, not a count: 1 changes
    // two of them, 0 changes one. A number beyond the occurrences present replaces them all and is
    // no error.
    EXPECT_TRUE(s.Replace("a", "b", 1));
    ExpectText(s, "bbaa");
    s = "aaaa";
    EXPECT_TRUE(s.Replace("a", "b", 0));
    ExpectText(s, "baaa");
    s = "one two two";
    EXPECT_TRUE(s.Replace("two", "three", 5));
    ExpectText(s, "one three three");
    EXPECT_FALSE(s.Replace("zzz", "y", 1));
    EXPECT_FALSE(s.Replace("", "y", 1));
    EXPECT_FALSE(KvString().Replace("a", "b", 1));

    s = "a-b-c";
    EXPECT_TRUE(s.ReplaceChar('-', '+'));
    ExpectText(s, "a+b+c");
    EXPECT_FALSE(s.ReplaceChar('-', '+'));
    // A zero replacement takes the character out instead of ending the text there.
    EXPECT_TRUE(s.ReplaceChar('+', 0));
    ExpectText(s, "abc");

    s = "a.b,c";
    EXPECT_TRUE(s.ReplaceChars(".,", '_'));
    ExpectText(s, "a_b_c");
    s = "a.b,c";
    EXPECT_TRUE(s.ReplaceChars(".,", 0));
    ExpectText(s, "abc");
    EXPECT_FALSE(s.ReplaceChars(nullptr, '_'));
    EXPECT_TRUE(s.RemoveChars("xyz"));  // true even when nothing goes
    ExpectText(s, "abc");
    EXPECT_TRUE(s.RemoveChars("abc"));
    ExpectText(s, "");
    EXPECT_FALSE(s.RemoveChar('a'));

    s = "File.TXT";
    EXPECT_FALSE(s.RemoveSuffix(".txt", true));
    EXPECT_TRUE(s.RemoveSuffix(".txt", false));
    ExpectText(s, "File");
    EXPECT_TRUE(s.RemovePrefix("fi", false));
    ExpectText(s, "le");
    EXPECT_FALSE(s.RemovePrefix("longer", false));

    s = "\"quoted\"";
    // The quotes go only as a pair; with one missing the call fails and the text stays whole.
    EXPECT_TRUE(s.RemoveEnclosing("\"", true));
    ExpectText(s, "quoted");
    s = "\"half";
    EXPECT_FALSE(s.RemoveEnclosing("\"", true));
    ExpectText(s, "\"half");

    // The tab, the byte 1 and the byte above ASCII each become one space, so the length stays six.
    s = "a\tb\x01\xe9z";
    s.ReplaceControlChars();
    ExpectText(s, "a b  z");
    s = "MiXeD";
    s.MakeLower();
    ExpectText(s, "mixed");
    s.MakeUpper();
    ExpectText(s, "MIXED");
}

TEST(KvString, ReplaceBetween)
{
    KvString s("a[1]b[2]c");
    // Occurrences count from 0, and the brackets are replaced together with what they enclose.
    s.ReplaceBetween('[', ']', "<x>", 1);
    ExpectText(s, "a[1]b<x>c");
    s = "[head]tail";
    s.ReplaceBetween('[', ']', "", 0);
    ExpectText(s, "tail");

    // The failure is thrown as a long: 0 for an empty text, 1 for a missing closing bracket, 2
    // when the wanted opening one is not there. The handler matches only that type, so throwing an
    // int would not be caught.
    struct {
        const char* text;
        SHORT occurrence;
        long thrown;
    } errors[] = {{"", 0, 0}, {"a[b", 0, 1}, {"ab]", 0, 2}, {"a[b]c", 1, 2}};
    for (const auto& e : errors) {
        KvString t(e.text);
        try {
            t.ReplaceBetween('[', ']', "x", e.occurrence);
            ADD_FAILURE() << e.text;
        } catch (long v) {
            EXPECT_EQ(v, e.thrown) << e.text;
        }
        ExpectText(t, e.text);
    }
}

TEST(KvString, FormatLimits)
{
    KvString s("keep");
    EXPECT_EQ(s.Format("%d-%s", 42, "x"), 4);
    ExpectText(s, "42-x");
    // 999 characters is the longest result that fits. One more gives a negative result and keeps
    // the old text.
    EXPECT_EQ(s.Format("%s", std::string(999, 'a').c_str()), 999);
    EXPECT_EQ(s.GetLength(), 999);
    s = "keep";
    EXPECT_LT(s.Format("%s", std::string(1000, 'a').c_str()), 0);
    ExpectText(s, "keep");
}

TEST(KvString, UrlEscaping)
{
    KvString s;
    s.UrlEscape("a b&c");
    ExpectText(s, "a+b%26c");
    KvString back;
    back.UrlUnescape(s.GetText());
    ExpectText(back, "a b&c");

    s.UrlEscape("a b");
    ExpectText(s, "a+b");
    s.UrlEscape("plain");
    ExpectText(s, "plain");
    s = "\xff/";
    s.UrlEscape();  // in place
    ExpectText(s, "%FF%2F");
    s.UrlUnescape();
    ExpectText(s, "\xff/");

    // A '%' too close to the end, or one that would decode to a zero byte, stays as it is.
    s.UrlUnescape("50%");
    ExpectText(s, "50%");
    s.UrlUnescape("x%4");
    ExpectText(s, "x%4");
    s.UrlUnescape("a%00b");
    ExpectText(s, "a%00b");
    // Hex digits are read in either case, 0x41 being 'A' and 0x4a 'J', and '+' turns back into a
    // space.
    s.UrlUnescape("%41%4a+");
    ExpectText(s, "AJ ");

    KvString untouched("same");
    untouched.UrlEscape(nullptr);
    ExpectText(untouched, "same");
}

TEST(KvString, ParseHex)
{
    // Characters that are not hex digits add nothing, so "zz1" is 1.
    struct {
        const char* text;
        DWORD value;
    } cases[] = {
        {nullptr, 0}, {"", 0}, {"ff", 0xFF}, {"1A", 0x1A}, {"zz1", 1}, {"123456789", 0x23456789 + 1},
    };
    // Nine digits: the ninth from the end is shifted by 32 mod 32 = 0 and adds to the last digit.
    for (const auto& c : cases)
        EXPECT_EQ(KvParseHex(c.text), c.value) << (c.text ? c.text : "null");
}

TEST(KvString, ParseColour)
{
    // A COLORREF holds red in its lowest byte, so "#ff8000" reads back as 0x0080FF.
    struct {
        const char* text;
        bool ok;
        COLORREF value;
    } cases[] = {
        {"#ff8000", true, 0x0080FF}, {"#FFFFFF", true, 0xFFFFFF}, {"Red", true, 0x0000FF},
        {"BLUE", true, 0xFF0000},    {"cyan", true, 0xFFFF00},    {"purple", false, 0},
        {"#ff", false, 0},           {"", false, 0},
    };
    for (const auto& c : cases) {
        // A value no case expects, to show that a failed parse leaves the caller's colour
        // untouched.
        COLORREF out = 0xDEADBEEF;
        EXPECT_EQ(KvString(c.text).ParseColour(out), c.ok) << c.text;
        EXPECT_EQ(out, c.ok ? c.value : 0xDEADBEEF) << c.text;
    }
}

TEST(KvString, SystemErrorTextHasNoLineBreak)
{
    KvString s;
    ASSERT_TRUE(s.FromSystemError(2));
    EXPECT_GT(s.GetLength(), 0);
    EXPECT_NE(s.GetText()[s.GetLength() - 1], '\n');
    EXPECT_NE(s.GetText()[s.GetLength() - 1], '\r');
    EXPECT_FALSE(s.FromSystemError(0x7FFF1234));
}

}  // namespace

TEST(KvString, AllocSysStringConvertsFromTheSystemPage)
{
    // Empty text gives null, not an empty BSTR.
    EXPECT_EQ(KvString().AllocSysString(), nullptr);
    EXPECT_EQ(KvString("").AllocSysString(), nullptr);

    BSTR text = KvString("Gr\xFC\xDF \x80").AllocSysString();  // the Western page: u-umlaut, sharp s, euro
    ASSERT_NE(text, nullptr);
    const char16_t expected[] = u"Gr\u00FC\u00DF \u20AC";
    // The stored length and the terminator at index 6 are checked separately, since a BSTR carries
    // both. The caller owns the result and frees it with SysFreeString.
    EXPECT_EQ(SysStringLen(text), 6u);
    EXPECT_EQ(std::u16string(text), std::u16string(expected));
    EXPECT_EQ(text[6], 0);
    SysFreeString(text);
}
