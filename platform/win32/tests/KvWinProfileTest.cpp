/*
 * Checks how .ini files are read and rewritten through the Windows private-profile calls, with a
 * temporary folder standing in for the drives. The fixture points KV_DRIVE_ROOT at that folder and
 * stores a sample file, so c:\Styles\Pens.ini is answered from drives/c below it. Tests compare
 * answers, returned counts and the bytes around the caller's buffer, or the whole text of the file
 * after a write. The last two change the file on disk between reads, to pin when kept contents may
 * still answer; there the order of disk write, read and scope end is what is tested.
 */
#include "platform/win32/KvWinPath.h"
#include "platform/win32/KvWinProfile.h"
#include "platform/win32/tests/KvWinTestFolder.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace {

// Each line is a case of its own: blanks around key and value, a quoted value with blanks inside,
// a quote never closed, a number with letters after it, a section name padded inside its brackets.
// The blank line and comment before the second section show where a new key of the first one goes.
// Several tests count bytes or search for text here, so a change must be carried into them.
const char kIni[] =
    "; pen styles\r\n"
    "[Pens]\r\n"
    "  Width =  12  \r\n"
    "Name=\" Quoted \"\r\n"
    "Single='x'\r\n"
    "Half=\"open\r\n"
    "Number=-7\r\n"
    "Trailing=42abc\r\n"
    "Word=abc\r\n"
    "\r\n"
    "; end of pens\r\n"
    "[ Other ]\r\n"
    "a=1\r\n";

class ProfileTest : public ::testing::Test {
protected:
    // The folder must exist before the file is written into it. A failed assertion here keeps
    // gtest from running the test's body.
    void SetUp() override
    {
        m_dir.SetEnv("KV_DRIVE_ROOT", m_dir.Sub("drives"));
        std::filesystem::create_directories(m_dir.Sub("drives/c/Styles"));
        ASSERT_TRUE(KvWriteFileAtomic(m_dir.Sub("drives/c/Styles/PENS.INI"), kIni));
    }
    // Reads one value and checks that the returned count is the text's length without its
    // terminator. The buffer holds 64 bytes, so a size above that would let the call write past
    // it. Lists contain zeros, which end strlen early, so the list tests call the functions
    // directly.
    std::string Read(const char* section, const char* key, const char* def = "", DWORD size = 64)
    {
        char buf[64];
        DWORD n = GetPrivateProfileStringA(section, key, def, buf, size, kFile);
        EXPECT_EQ(strlen(buf), n);
        return buf;
    }
    std::string FileText() const
    {
        std::string s;
        KvReadWholeFile(m_dir.Sub("drives/c/Styles/PENS.INI"), s);
        return s;
    }

    static constexpr const char* kFile = "c:\\Styles\\Pens.ini";  // differs in case from the disk
    KvWinTestFolder m_dir;
};

TEST_F(ProfileTest, ValuesAreFoundWithoutCaseAndTrimmed)
{
    // Quotes come off as a pair and what they enclose keeps its blanks; a lone opening quote stays
    // part of the value.
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"Pens", "Width", "12"},   {"PENS", "width", "12"},     {"pens", "NAME", " Quoted "},
        {"Pens", "Single", "x"},   {"Pens", "Half", "\"open"},  {"other", "A", "1"},
        {"Pens", "Missing", "dflt"}, {"Nowhere", "Width", "dflt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        // The default goes in with two blanks at its end and is expected back without them.
        EXPECT_EQ(c.expected, Read(c.section, c.key, "dflt  "));
    }
    // A null default counts as the empty text.
    EXPECT_EQ("", Read("Pens", "Missing", nullptr));
}

TEST_F(ProfileTest, ResultsAreCutToTheCallersBuffer)
{
    char buf[8];
    memset(buf, 'z', sizeof buf);
    // Three bytes hold two characters and the terminator, so the value " Quoted " is cut to " Q"
    // and the count is 2; the fourth byte keeps its filler.
    EXPECT_EQ(2u, GetPrivateProfileStringA("Pens", "Name", "", buf, 3, kFile));
    EXPECT_STREQ(" Q", buf);
    EXPECT_EQ('z', buf[3]);
    EXPECT_EQ(0u, GetPrivateProfileStringA("Pens", "Name", "", buf, 0, kFile));

    char list[64];
    // A null section asks for the section names, each with its own terminator: 5 + 6 = 11 bytes.
    // One more zero closes the list and is not counted, hence the look at list[n].
    DWORD n = GetPrivateProfileStringA(nullptr, nullptr, "", list, sizeof list, kFile);
    EXPECT_EQ(std::string("Pens\0Other\0", 11), std::string(list, n));
    EXPECT_EQ(0, list[n]);
    // The 11 bytes do not fit in 8, so the first 6 are kept, two zeros close them and the answer
    // is the size less two.
    n = GetPrivateProfileStringA(nullptr, nullptr, "", list, 8, kFile);
    EXPECT_EQ(6u, n);
    EXPECT_EQ(std::string("Pens\0O\0\0", 8), std::string(list, 8));

    // A null key asks for the section's keys, in file order and without the blanks that surround
    // them on disk.
    n = GetPrivateProfileStringA("Pens", nullptr, "", list, sizeof list, kFile);
    EXPECT_EQ(std::string("Width\0Name\0Single\0Half\0Number\0Trailing\0Word\0", 44), std::string(list, n));

    n = GetPrivateProfileSectionA("Other", list, sizeof list, kFile);
    EXPECT_EQ(std::string("a=1\0", 4), std::string(list, n));
    EXPECT_EQ(0, list[n]);
    n = GetPrivateProfileSectionA("Missing", list, sizeof list, kFile);
    EXPECT_EQ(0u, n);
    EXPECT_EQ(0, list[0]);
}

// A key without "=" has an empty value (found, so not the default), a line "=v" an empty key
// and "[]" an empty section name; each is copied as the empty text it is (once copied from no
// text at all, which the sanitizers take for a fault).
TEST_F(ProfileTest, EmptyKeysValuesAndSectionNames)
{
    ASSERT_TRUE(KvWriteFileAtomic(m_dir.Sub("drives/c/Styles/bare.ini"), "[S]\nBare\n=v\n[]\nk=1\n"));
    const char* file = "c:\\Styles\\bare.ini";
    char buf[16];
    memset(buf, 'z', sizeof buf);
    EXPECT_EQ(0u, GetPrivateProfileStringA("S", "Bare", "default", buf, sizeof buf, file));
    EXPECT_STREQ("", buf);
    // An empty key is a name to look up, unlike a null one, which asks for the list of keys.
    EXPECT_EQ(1u, GetPrivateProfileStringA("S", "", "default", buf, sizeof buf, file));
    EXPECT_STREQ("v", buf);
    EXPECT_EQ(1u, GetPrivateProfileIntA("", "k", 7, file));
    char list[16];
    DWORD n = GetPrivateProfileSectionNamesA(list, sizeof list, file);
    // The unnamed section adds nothing but its terminator: "S" and its zero, then one zero more,
    // makes 3.
    EXPECT_EQ(std::string("S\0\0", 3), std::string(list, n));
    EXPECT_EQ(0, list[n]);
    n = GetPrivateProfileStringA("S", nullptr, "", list, sizeof list, file);
    EXPECT_EQ(std::string("Bare\0\0", 6), std::string(list, n));
    n = GetPrivateProfileSectionA("S", list, sizeof list, file);
    // Lines come back as they stand, with no "=" added to the bare key: 5 + 3 = 8 bytes.
    EXPECT_EQ(std::string("Bare\0=v\0", 8), std::string(list, n));
}

// Every call that answers a list (section names, the keys of a section, the lines of a section)
// cuts it as Windows does, at every buffer size from none to more than the list needs, and
// writes nothing past the buffer.
TEST_F(ProfileTest, ListsAreCutByTheSystemsRuleAtEveryBufferSize)
{
    // A few sizes worked by hand: the names that fit, the last one cut, two terminators.
    {
        ASSERT_TRUE(KvWriteFileAtomic(m_dir.Sub("drives/c/Small.ini"), "[AB]\n[C]\n"));
        // The whole list takes five bytes and a closing zero, so size 6 is the first that holds
        // it. At size 5 two bytes go to the closing zeros and three are left for "AB" and its own
        // zero, so nothing of the second name shows.
        const struct {
            DWORD size;
            DWORD answer;
            std::string bytes;
        } cut[] = {{1, 0, std::string(1, 0)},
                   {2, 0, std::string(2, 0)},
                   {3, 1, std::string("A\0\0", 3)},
                   {4, 2, std::string("AB\0\0", 4)},
                   {5, 3, std::string("AB\0\0\0", 5)},
                   {6, 5, std::string("AB\0C\0\0", 6)}};
        for (const auto& c : cut) {
            SCOPED_TRACE(c.size);
            char buf[8];
            memset(buf, 'z', sizeof buf);
            EXPECT_EQ(c.answer, GetPrivateProfileSectionNamesA(buf, c.size, "c:\\Small.ini"));
            EXPECT_EQ(c.bytes, std::string(buf, c.size));
            EXPECT_EQ('z', buf[c.size]);
        }
    }

    const std::string names = "c:\\Names.ini", lines = "c:\\Lines.ini";
    using Call = std::function<DWORD(LPSTR, DWORD)>;
    // Four calls that must give the same bytes: one file has a section for each name, the other
    // has the names as bare keys of one section, where a key and its whole line are the same text.
    // One expected list therefore serves them all.
    const std::pair<const char*, Call> calls[] = {
        {"section names", [&](LPSTR b, DWORD n) { return GetPrivateProfileSectionNamesA(b, n, names.c_str()); }},
        {"string of no section",
         [&](LPSTR b, DWORD n) { return GetPrivateProfileStringA(nullptr, nullptr, "", b, n, names.c_str()); }},
        {"keys of a section", [&](LPSTR b, DWORD n) { return GetPrivateProfileStringA("S", nullptr, "", b, n, lines.c_str()); }},
        {"lines of a section", [&](LPSTR b, DWORD n) { return GetPrivateProfileSectionA("S", b, n, lines.c_str()); }},
    };
    // Lists of one to three names of one to five characters.
    std::vector<std::vector<std::string>> lists;
    // Makes 5 + 25 + 125 = 155 lists. Each position has its own letter, so a cut in the wrong name
    // shows.
    for (int a = 1; a <= 5; ++a) {
        lists.push_back({std::string(a, 'a')});
        for (int b = 1; b <= 5; ++b) {
            lists.push_back({std::string(a, 'a'), std::string(b, 'b')});
            for (int c = 1; c <= 5; ++c)
                lists.push_back({std::string(a, 'a'), std::string(b, 'b'), std::string(c, 'c')});
        }
    }
    for (const std::vector<std::string>& list : lists) {
        std::string sections, entries = "[S]\n", whole;
        for (const std::string& name : list) {
            sections += "[" + name + "]\n";
            entries += name + "\n";
            whole += name + '\0';
        }
        // Without the atomic write's flush to disk: some three hundred files are written.
        std::ofstream(m_dir.Sub("drives/c/Names.ini"), std::ios::binary | std::ios::trunc) << sections;
        // The unnamed stream closes at the end of the statement, so the text has reached the file
        // before the snapshots below are taken.
        std::ofstream(m_dir.Sub("drives/c/Lines.ini"), std::ios::binary | std::ios::trunc) << entries;
        // Spares reading the files again for each size. The snapshots must start after both files
        // are written and end with this pass, or the next list would be compared with the old
        // contents.
        KvProfileSnapshot namesRead(names.c_str()), linesRead(lines.c_str());
        for (const auto& [what, call] : calls) {
            // Runs past the exact fit, which is the list's length plus one for the closing zero,
            // to two bytes to spare.
            for (DWORD size = 0; size <= whole.size() + 3; ++size) {
                SCOPED_TRACE(std::string(what) + " of " + std::to_string(list.size()) + " names, " +
                             std::to_string(whole.size()) + " bytes, buffer " + std::to_string(size));
                // Eight filler bytes beyond the size given to the call reveal a write past its
                // end.
                std::string buf(size + 8, 'z');
                const DWORD answer = call(buf.data(), size);
                std::string expected;
                DWORD expectedAnswer = 0;
                // Handled apart because there is no room for two zeros, and size - 2 would wrap
                // round in an unsigned type.
                if (size == 1) {
                    expected = std::string(1, 0);
                } else if (size > whole.size()) {
                    expected = whole + '\0';
                    expectedAnswer = (DWORD)whole.size();
                } else if (size > 0) {
                    // For the names "a" and "bb" the list is 5 bytes; at size 5 the first three
                    // ("a", its zero, "b") stay, two zeros follow and the answer is 3.
                    expected = whole.substr(0, size - 2) + std::string(2, 0);
                    expectedAnswer = size - 2;
                }
                EXPECT_EQ(expectedAnswer, answer);
                EXPECT_EQ(expected, buf.substr(0, expected.size()));
                EXPECT_EQ(std::string(buf.size() - size, 'z'), buf.substr(size)) << "written past the buffer";
            }
        }
    }
}

TEST_F(ProfileTest, IntegersReadLikeTheSystemDoes)
{
    EXPECT_EQ(12u, GetPrivateProfileIntA("Pens", "Width", 5, kFile));
    // The result type is unsigned, so a negative number comes back as its two's complement.
    EXPECT_EQ((UINT)-7, GetPrivateProfileIntA("pens", "number", 5, kFile));
    EXPECT_EQ(42u, GetPrivateProfileIntA("Pens", "Trailing", 5, kFile));
    // A key that is found but holds no number gives 0; the default is for a missing key or file.
    EXPECT_EQ(0u, GetPrivateProfileIntA("Pens", "Word", 5, kFile));
    EXPECT_EQ(5u, GetPrivateProfileIntA("Pens", "Missing", 5, kFile));
    EXPECT_EQ(9u, GetPrivateProfileIntA("Pens", "Width", 9, "c:\\nofile.ini"));
}

TEST_F(ProfileTest, WritesKeepTheRestOfTheFile)
{
    // The key keeps the file's spelling, "Width", not the caller's, and its line loses the padding
    // it had.
    ASSERT_TRUE(WritePrivateProfileStringA("PENS", "WIDTH", "3", kFile));
    // A new key goes after the section's last entry, ahead of the blank line and comment that
    // follow it.
    ASSERT_TRUE(WritePrivateProfileStringA("pens", "Colour", "red", kFile));
    // A null value removes the key's line; a null key, as further below, removes the section with
    // its entries.
    ASSERT_TRUE(WritePrivateProfileStringA("Pens", "Word", nullptr, kFile));
    ASSERT_TRUE(WritePrivateProfileStringA("New", "k", "v", kFile));
    ASSERT_TRUE(WritePrivateProfileStringA("Other", nullptr, nullptr, kFile));
    EXPECT_EQ("; pen styles\r\n"
              "[Pens]\r\n"
              "Width=3\r\n"
              "Name=\" Quoted \"\r\n"
              "Single='x'\r\n"
              "Half=\"open\r\n"
              "Number=-7\r\n"
              "Trailing=42abc\r\n"
              "Colour=red\r\n"
              "\r\n"
              "; end of pens\r\n"
              "[New]\r\n"
              "k=v\r\n",
              FileText());
    EXPECT_EQ("3", Read("Pens", "Width"));
}

// A text editor's "UTF-8 with BOM" puts three bytes before the first section's line: they are
// no part of it, every read finds the first section, and a write keeps the mark where it was.
TEST_F(ProfileTest, AUtf8ByteOrderMarkIsNoPartOfTheFirstLine)
{
    const std::string disk = m_dir.Sub("drives/c/Styles/PENS.INI");
    ASSERT_TRUE(KvWriteFileAtomic(disk, std::string("\xEF\xBB\xBF") + "[Pens]\r\nWidth=12\r\n[Other]\r\na=1\r\n"));
    EXPECT_EQ("12", Read("Pens", "Width"));
    EXPECT_EQ(12u, GetPrivateProfileIntA("pens", "width", 0, kFile));
    char names[64];
    const DWORD n = GetPrivateProfileSectionNamesA(names, sizeof names, kFile);
    EXPECT_EQ(std::string(names, n), std::string("Pens\0Other\0", 11));
    char entries[64];
    const DWORD e = GetPrivateProfileSectionA("Pens", entries, sizeof entries, kFile);
    EXPECT_EQ(std::string(entries, e), std::string("Width=12\0", 9));

    // Were the mark taken as part of the line, the section would not be found and a second [Pens]
    // would be added.
    ASSERT_TRUE(WritePrivateProfileStringA("Pens", "Width", "3", kFile));
    EXPECT_EQ("\xEF\xBB\xBF[Pens]\r\nWidth=3\r\n[Other]\r\na=1\r\n", FileText()) << "one section, the mark kept";
    // Two of the mark's three bytes are no mark: the line is no section.
    ASSERT_TRUE(KvWriteFileAtomic(disk, "\xEF\xBB[Pens]\r\nWidth=12\r\n"));
    EXPECT_EQ("none", Read("Pens", "Width", "none"));
}

TEST_F(ProfileTest, WritingCreatesTheFileAndItsFolders)
{
    ASSERT_TRUE(WritePrivateProfileStringA("S", "k", "v", "d:\\a\\b\\new.ini"));
    std::string text;
    ASSERT_TRUE(KvReadWholeFile(m_dir.Sub("drives/d/a/b/new.ini"), text));
    EXPECT_EQ("[S]\r\nk=v\r\n", text);
    // A write without a section name is refused.
    EXPECT_FALSE(WritePrivateProfileStringA(nullptr, "k", "v", "d:\\a\\b\\new.ini"));

    // The failure stays switched on until it is switched off, so the check between uses EXPECT: an
    // ASSERT that failed would leave the test with later writes still failing.
    KvFailAtomicWritesForTesting(true);
    EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "changed", "d:\\a\\b\\new.ini"));
    KvFailAtomicWritesForTesting(false);
    ASSERT_TRUE(KvReadWholeFile(m_dir.Sub("drives/d/a/b/new.ini"), text));
    EXPECT_EQ("[S]\r\nk=v\r\n", text);
}

}  // namespace

// Files are kept parsed between reads, yet every change shows at the next read: one rewritten
// in place with a value of the same length and its old time stamp put back, this process's own
// writes, and a file replaced by another program.
TEST_F(ProfileTest, ChangesShowAtTheNextReadThoughFilesAreKeptParsed)
{
    const std::string disk = m_dir.Sub("drives/c/Styles/PENS.INI");
    struct stat before;
    ASSERT_EQ(stat(disk.c_str(), &before), 0);
    // Only a file unchanged for a while is kept parsed.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    // The first read can leave the parsed file behind, and the second can then be answered from
    // it; the change below has to get past that.
    EXPECT_EQ("12", Read("Pens", "Width"));
    EXPECT_EQ("12", Read("Pens", "Width"));
    std::string text = FileText();
    // Five characters replace five, so the file's size does not give the change away.
    text.replace(text.find("=  12"), 5, "=  15");
    // Opened for update, the file is neither cut nor replaced, so its inode stays the same too.
    FILE* f = fopen(disk.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(fwrite(text.data(), 1, text.size(), f), text.size());
    fclose(f);
    // Access and modification times can be put back, but doing so sets the change time to now,
    // which is the one trace left.
    struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, disk.c_str(), times, 0), 0);
    EXPECT_EQ("15", Read("Pens", "Width")) << "the change time still tells the change";
    ASSERT_TRUE(WritePrivateProfileStringA("Pens", "Width", "13", kFile));
    EXPECT_EQ(13u, GetPrivateProfileIntA("Pens", "Width", 0, kFile));
    text = FileText();
    text.replace(text.find("=13"), 3, "=14");
    ASSERT_TRUE(KvWriteFileAtomic(disk, text));  // a new file under the old name
    EXPECT_EQ("14", Read("Pens", "Width"));
}

TEST_F(ProfileTest, ASnapshotReadsTheFileOnceAndShowsOwnWrites)
{
    const std::string disk = m_dir.Sub("drives/c/Styles/PENS.INI");
    // The text searched for must be in the file, as replace throws when find has no match. A
    // failed ASSERT leaves just the lambda, not the test.
    auto replaceWidth = [&](const char* from, const char* to) {
        std::string text = FileText();
        text.replace(text.find(from), strlen(from), to);
        ASSERT_TRUE(KvWriteFileAtomic(disk, text));  // as another program would
    };
    {
        KvProfileSnapshot outer(kFile);
        EXPECT_EQ("12", Read("Pens", "Width"));
        replaceWidth("=  12", "=  15");
        {
            KvProfileSnapshot inner(kFile);  // snapshots nest
            EXPECT_EQ("12", Read("Pens", "Width")) << "a snapshot read the file again";
        }
        // The inner snapshot has ended, yet the outer one still answers with the value it read
        // first.
        EXPECT_EQ(12u, GetPrivateProfileIntA("Pens", "Width", 0, kFile));
        // The write starts from the file on disk, where Width is already 15, so from here on the
        // snapshot shows that value as well as the new Number.
        ASSERT_TRUE(WritePrivateProfileStringA("Pens", "Number", "8", kFile));
        EXPECT_EQ(8u, GetPrivateProfileIntA("Pens", "Number", 0, kFile)) << "an own write did not show";
        EXPECT_EQ("15", Read("Pens", "Width")) << "the write is made to the file as it is";
    }
    // The padded "=  15" can still be found because the write to Number left the line of Width as
    // it was.
    replaceWidth("=  15", "=  16");
    EXPECT_EQ("16", Read("Pens", "Width")) << "after the snapshot the file is read again";
    // Another name for another file is not held by a snapshot of the first.
    KvProfileSnapshot other("c:\\Styles\\Other.ini");
    replaceWidth("=  16", "=  17");
    EXPECT_EQ("17", Read("Pens", "Width"));
}
