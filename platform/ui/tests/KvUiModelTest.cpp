// The controls' models without windows: list items, edit text, the chooser's colour scales and
// the file dialog's filters.
#include "platform/ui/KvUiColourMath.h"
#include "platform/ui/KvUiEditText.h"
#include "platform/ui/KvUiFileFilter.h"
#include "platform/ui/KvUiListItems.h"

#include <gtest/gtest.h>

using namespace kvui;

// Checks plain model objects and free functions by calling them directly and comparing the results
// with worked values. Each test builds its own objects, so tests may run in any order. Within a
// test the steps build on each other: a later expectation often depends on the text, selection or
// indexes an earlier call left behind. Tables of cases cover the stateless lookups and
// conversions, while the folder test needs real files and makes a directory of its own.
TEST(KvUiListItems, SortedInsertFindAndDeleteKeepTheirIndexes)
{
    KvUiListItems list;
    // The position is asked for before each insert, against the list as it then stands: "pear"
    // goes to 0, "Apple" to 0, "banana" to 1 and "apple" to 1.
    for (const char* t : {"pear", "Apple", "banana", "apple"})
        list.Insert(list.SortedPosition(t), t, 0, 0);
    // A fatal check, since the At calls below need four items.
    ASSERT_EQ(list.Count(), 4);
    // Case folded order; an equal text goes after the one already there.
    EXPECT_EQ(list.At(0).text, "Apple");
    EXPECT_EQ(list.At(1).text, "apple");
    EXPECT_EQ(list.At(2).text, "banana");
    EXPECT_EQ(list.At(3).text, "pear");

    struct Case {
        int start;
        const char* text;
        bool exact;
        int want;
    } cases[] = {
        {-1, "APP", false, 0}, {0, "app", false, 1}, {1, "app", false, 0},  // wraps round
        {-1, "app", true, -1}, {-1, "BANANA", true, 2}, {99, "pe", false, 3},  // bad start: all
        {-1, "", false, 0},    {2, "kiwi", false, -1},
    };
    // The search begins after start and comes round to it: from 1 it tries 2, 3, then 0, where
    // "Apple" begins with "app". An exact search still ignores case but needs the whole text, so
    // "app" finds nothing.
    for (const Case& c : cases)
        EXPECT_EQ(list.Find(c.start, c.text, c.exact), c.want) << c.start << " " << c.text;

    list.selection = 2;
    list.caret = 3;
    // Inserting at or before the selection and caret moves both up by one, so they stay on the
    // same items.
    list.Insert(0, "first", 7, 0);
    EXPECT_EQ(list.selection, 3);
    EXPECT_EQ(list.caret, 4);
    EXPECT_EQ(list.FindData(-1, 7), 0);
    // The caret was at 4, behind the deleted item, so it moves down to 3.
    EXPECT_TRUE(list.Delete(3));  // the selected item goes: no selection
    EXPECT_EQ(list.selection, -1);
    EXPECT_EQ(list.caret, 3);
    EXPECT_FALSE(list.Delete(9));
}

TEST(KvUiEditText, TypingIsHeldToTheLimitAndTheFieldWhileReplaceKeepsWhatFits)
{
    KvUiEditText e;
    e.SetLimit(5);
    EXPECT_TRUE(e.ReplaceSel("abc", true));
    EXPECT_FALSE(e.ReplaceSel("def", true));  // would make 6: refused whole
    EXPECT_EQ(e.Text(), "abc");
    // False means that not everything went in, not that the text is unchanged: two of the three
    // bytes fit under the limit of 5.
    EXPECT_FALSE(e.ReplaceSel("def", false));  // EM_REPLACESEL keeps the head that fits
    EXPECT_EQ(e.Text(), "abcde");
    EXPECT_EQ(e.Caret(), 5);

    // A selection is replaced; the limit counts what remains.
    e.SetSel(1, 3);
    // Taking out "bc" leaves three bytes, so two more just reach the limit of 5.
    EXPECT_TRUE(e.ReplaceSel("XY", true));
    EXPECT_EQ(e.Text(), "aXYde");

    // A field ten pixels a byte wide, with room for three; it counts its measurements.
    int measured = 0;
    KvUiEditText::Field field;
    // One offset for each byte boundary, including the end: "abc" gives 0, 10, 20, 30, and the
    // last is the whole width.
    field.offsets = [&](const std::string& t) {
        ++measured;
        std::vector<int> x(t.size() + 1);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = 10 * (int)i;
        return x;
    };
    field.room = 30;
    KvUiEditText narrow;
    EXPECT_TRUE(narrow.ReplaceSel("ab", true, &field));
    EXPECT_TRUE(narrow.ReplaceSel("c", true, &field));
    EXPECT_FALSE(narrow.ReplaceSel("d", true, &field));
    EXPECT_EQ(narrow.Text(), "abc");
    // A paste in place of the middle keeps what fits beside the tail, the text measured once.
    narrow.SetSel(1, 2);
    measured = 0;
    // "a" and "c" take 20 of the 30 pixels, which leaves room for one x. The single measurement
    // matters with long pastes: measuring again for each byte dropped would take thousands of
    // passes.
    EXPECT_FALSE(narrow.ReplaceSel(std::string(10000, 'x'), false, &field));
    EXPECT_EQ(narrow.Text(), "axc");
    EXPECT_EQ(narrow.Caret(), 2);
    EXPECT_EQ(measured, 1);
    // Nothing fits beside a text that fills the field: nothing changes.
    narrow.MoveTo(3, false);
    EXPECT_FALSE(narrow.ReplaceSel("yz", false, &field));
    EXPECT_EQ(narrow.Text(), "axc");

    // In a double-byte page a paste is cut between characters, never inside one.
    KvUiEditText japanese;
    japanese.SetCodePage(932);
    field.room = 50;
    // Fifty pixels hold five bytes, but the third character needs bytes five and six, so the cut
    // falls back to four.
    EXPECT_FALSE(japanese.ReplaceSel("\x93\xFA\x96\x7B\x8C\xEA", false, &field));  // three characters
    EXPECT_EQ(japanese.Text(), "\x93\xFA\x96\x7B");

    e.SetText("a longer text than the limit");  // WM_SETTEXT is not held
    EXPECT_EQ(e.Text().size(), 28u);
}

TEST(KvUiEditText, SelectionCaretAndDeletion)
{
    KvUiEditText e;
    e.SetText("hello world");
    // An end of -1 stands for the end of the text, here 11.
    e.SetSel(0, -1);
    EXPECT_EQ(e.SelStart(), 0);
    EXPECT_EQ(e.SelEnd(), 11);
    e.SetSel(8, 2);  // reversed: caret at 2, anchor at 8
    EXPECT_EQ(e.SelStart(), 2);
    EXPECT_EQ(e.SelEnd(), 8);
    EXPECT_EQ(e.Caret(), 2);
    // A start of -1 drops the selection and leaves the caret where it was; the end given is
    // ignored.
    e.SetSel(-1, 0);
    EXPECT_FALSE(e.HasSelection());
    EXPECT_EQ(e.Caret(), 2);

    EXPECT_TRUE(e.DeleteBack());
    EXPECT_EQ(e.Text(), "hllo world");
    e.MoveTo(0, false);
    EXPECT_FALSE(e.DeleteBack());
    // The word step passes the space too, from 0 to 5 in "hllo world". Moving with true keeps the
    // anchor at 0, so the next delete removes the selected "hllo " rather than one character.
    e.MoveTo(e.WordRight(0), true);
    EXPECT_EQ(e.SelEnd(), 5);
    EXPECT_TRUE(e.DeleteForward());
    EXPECT_EQ(e.Text(), "world");
    e.MoveTo(5, false);
    EXPECT_FALSE(e.DeleteForward());
    EXPECT_EQ(e.WordLeft(5), 0);
}

TEST(KvUiColourMath, ChooserScalesOfKnownColoursAndTheirRoundTrip)
{
    struct Case {
        COLORREF rgb;
        int hue, lum, sat;
    } cases[] = {
        {RGB(255, 0, 0), 0, 120, 240},     {RGB(0, 255, 0), 80, 120, 240},
        {RGB(0, 0, 255), 160, 120, 240},   {RGB(255, 255, 0), 40, 120, 240},
        {RGB(0, 0, 0), 160, 0, 0},         {RGB(255, 255, 255), 160, 240, 0},
        {RGB(128, 128, 128), 160, 120, 0}, {RGB(128, 0, 0), 0, 60, 240},
    };
    for (const Case& c : cases) {
        // Hue, lum and sat run on a scale of 240, with red at 0, green at 80 and blue at 160.
        // Greys have no hue of their own and report 160 with sat 0. For RGB(128, 0, 0), lum is
        // about 128 / 255 * 120, which rounds to 60.
        KvUiHls h = KvUiRgbToHls(c.rgb);
        EXPECT_EQ(h.hue, c.hue) << std::hex << c.rgb;
        EXPECT_EQ(h.lum, c.lum) << std::hex << c.rgb;
        EXPECT_EQ(h.sat, c.sat) << std::hex << c.rgb;
        EXPECT_EQ(KvUiHlsToRgb(h.hue, h.lum, h.sat), c.rgb) << std::hex << c.rgb;
    }
    // Every colour comes back within one step of each channel.
    for (int r = 0; r < 256; r += 15)
        for (int g = 0; g < 256; g += 17)
            for (int b = 0; b < 256; b += 51) {
                // The steps divide 255 evenly, so both ends of each channel are covered: 18 * 16 *
                // 6 = 1728 colours.
                KvUiHls h = KvUiRgbToHls(RGB(r, g, b));
                COLORREF back = KvUiHlsToRgb(h.hue, h.lum, h.sat);
                EXPECT_NEAR(GetRValue(back), r, 3);
                EXPECT_NEAR(GetGValue(back), g, 3);
                EXPECT_NEAR(GetBValue(back), b, 3);
            }
}

TEST(KvUiFileFilter, ParsesTheImageFilterAndMatchesWithoutCase)
{
    // Labels and patterns alternate, each ended by a null, and an empty string ends the list. The
    // literal's own closing null supplies that last one.
    const char list[] = "All Images (*.bmp;*.png:*.jpg)\0*.bmp;*.png;*.jpg\0All File (*.*)\0*.*\0";
    std::vector<KvUiFileFilter> f = KvUiParseFilters(list);
    ASSERT_EQ(f.size(), 2u);
    // The label is kept as written, colon included; the patterns come only from the string after
    // it.
    EXPECT_EQ(f[0].label, "All Images (*.bmp;*.png:*.jpg)");
    EXPECT_EQ(f[0].patterns, (std::vector<std::string>{"*.bmp", "*.png", "*.jpg"}));
    EXPECT_EQ(f[1].label, "All File (*.*)");
    EXPECT_TRUE(KvUiParseFilters(nullptr).empty());

    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*.bmp", "Sky.BMP", true}, {"*.bmp", "sky.bmp.txt", false}, {"*.*", "README", true},
        {"a?c.*", "abc", true},     {"a?c", "abbc", false},          {"*", "", true},
        {"*.jpg", ".jpg", true},    {"*x*", "abc", false},
    };
    // "*.*" and a closing ".*" also match names without a dot, as README and abc show. "?" takes
    // exactly one character, so "a?c" refuses "abbc", while "*" may take none.
    for (const Case& c : cases)
        EXPECT_EQ(KvUiMatchPattern(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
    EXPECT_TRUE(KvUiMatchAny(f[0].patterns, "photo.Jpg"));
    // Blanks around a pattern are trimmed and empty parts dropped, so a stray semicolon adds no
    // pattern.
    EXPECT_EQ(KvUiSplitPatterns(" *.a ; ;*.b"), (std::vector<std::string>{"*.a", "*.b"}));
}

#include "platform/ui/KvUiFolderList.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

TEST(KvUiFolderList, FoldersFirstThenMatchingFilesEachSortedWithoutCase)
{
    // The process id keeps test processes running at the same time out of each other's folder.
    std::string root = testing::TempDir() + "/kvui-folder-" + std::to_string(getpid());
    mkdir(root.c_str(), 0700);
    for (const char* d : {"zeta", "Alpha", ".hidden"})
        mkdir(KvUiJoinPath(root, d).c_str(), 0700);
    // ".secret.bmp" fits a pattern, so only its leading dot can keep it out of the first listing;
    // "notes.txt" is kept out by the patterns alone.
    for (const char* f : {"b.PNG", "a.bmp", "notes.txt", ".secret.bmp"})
        std::ofstream(KvUiJoinPath(root, f)) << "x";

    std::vector<KvUiFolderEntry> list;
    // Patterns apply to files only: both visible folders are listed though neither name fits.
    ASSERT_TRUE(KvUiListFolder(root, {"*.bmp", "*.png"}, false, list));
    std::vector<std::string> names;
    for (const KvUiFolderEntry& e : list)
        names.push_back(e.name + (e.folder ? "/" : ""));
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha/", "zeta/", "a.bmp", "b.PNG"}));

    // No patterns means every file, and true lets in the dot names: three folders and four files.
    // The count also shows that the call replaces the old contents of the list and leaves out "."
    // and "..".
    ASSERT_TRUE(KvUiListFolder(root, {}, true, list));
    EXPECT_EQ(list.size(), 7u);
    EXPECT_FALSE(KvUiListFolder(root + "/missing", {}, false, list));

    // A closing slash does not count as a level, and the root is its own parent, so going up
    // repeatedly stops there.
    EXPECT_EQ(KvUiParentFolder("/a/b/"), "/a");
    EXPECT_EQ(KvUiParentFolder("/a"), "/");
    EXPECT_EQ(KvUiParentFolder("/"), "/");
    EXPECT_EQ(KvUiJoinPath("/", "x"), "/x");
    if (!HasFailure()) {  // a failed test's folder stays for a look
        std::error_code ignored;
        // The overload with an error code does not throw for a file system error, so a failed
        // clean-up cannot fail the test.
        std::filesystem::remove_all(root, ignored);
    }
}
