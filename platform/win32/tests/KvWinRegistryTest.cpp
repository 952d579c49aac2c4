/*
 * Runs the registry calls against a store of text files, one per root key, kept in a folder that
 * KV_REGISTRY_DIR names. The fixture points that variable at a folder of the test's own and
 * compares the count of open key handles before and after, so a test must close the keys it opens.
 * Tests change values through the API, then look from the other side: at the file's bytes, at a
 * copy opened from a second folder, or at a file replaced behind the store's back. Failed writes,
 * damaged files, symbolic links and put-backs are checked for what they leave on disk as well as
 * for their return codes.
 */
#include "platform/win32/KvWinPath.h"
#include "platform/win32/KvWinRegistry.h"
#include "platform/win32/tests/KvWinTestFolder.h"

#include <filesystem>
#include <sys/stat.h>
#include <gtest/gtest.h>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

const char kSettings[] = "Software\\Brindlemoor\\Lumvero\\Settings";

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder is set before any registry call of the test, so no call works on a store
        // outside it.
        m_dir.SetEnv("KV_REGISTRY_DIR", m_dir.Sub("reg"));
        m_openKeys = KvOpenRegistryKeyCountForTesting();
    }
    void TearDown() override
    {
        // The switch outlives a test, so it is turned off here too: an ASSERT that ends a test
        // between switching it on and off would otherwise make the writes of later tests fail.
        KvFailAtomicWritesForTesting(false);
        // The count is compared with the one taken in SetUp, not with zero, so a handle left by
        // one test is not blamed on the next. A test ended early by an ASSERT may also report
        // here, because its RegCloseKey was skipped.
        EXPECT_EQ(m_openKeys, KvOpenRegistryKeyCountForTesting()) << "a key handle was left open";
    }

    std::string HiveFile() const { return m_dir.Sub("reg/HKEY_CURRENT_USER.kvreg"); }
    // The result of the read is dropped, so a failed read is not reported here. A test that
    // compares two reads should first make sure the earlier one is not empty, or two failures
    // could look like equal files.
    std::string FileBytes(const std::string& path) const
    {
        std::string bytes;
        KvReadWholeFile(path, bytes);
        return bytes;
    }
    // Uses EXPECT because a fatal ASSERT can't be used in a function that returns a value; a
    // failed create is reported and the test goes on. The caller owns the returned key and must
    // close it.
    HKEY Create(const char* path)
    {
        HKEY key = nullptr;
        EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, 0,
                                                 KEY_ALL_ACCESS, nullptr, &key, nullptr));
        return key;
    }
    // Gives the text up to its first zero byte, or "<missing>" on any error, including a value
    // longer than the 64-byte buffer. Pass rc to tell an absent value from one that did not fit.
    std::string QueryString(HKEY key, const char* name, LONG* rc = nullptr)
    {
        char buf[64] = {};
        DWORD size = sizeof buf, type = 0;
        LONG r = RegQueryValueExA(key, name, nullptr, &type, (LPBYTE)buf, &size);
        if (rc)
            *rc = r;
        return r == ERROR_SUCCESS ? std::string(buf) : std::string("<missing>");
    }

    KvWinTestFolder m_dir;
    // Open handles counted before the test body ran; TearDown expects the same number again.
    size_t m_openKeys = 0;
};

TEST_F(RegistryTest, ValuesSurviveAReopenFromAnotherFolderCopy)
{
    HKEY key = Create(kSettings);
    const char text[] = "Your Text Here";
    DWORD number = 0xDEADBEEF;
    // Holds bytes a line-based text file could trip over: zeros at both ends, a blank, a percent
    // sign, a line feed and an equals sign. Comparing by size and memcmp further down shows that
    // none of them ends or splits the value.
    const BYTE binary[] = {0, ' ', '%', '\n', 0xFF, '=', 0};
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, "Current Text", 0, REG_SZ, (const BYTE*)text, sizeof text));
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, "Current Font Style", 0, REG_DWORD, (const BYTE*)&number, 4));
    // The name already contains what looks like an escape. Unless its percent sign is itself
    // escaped on writing, "%20" would come back as a blank and the lookup by the same name would
    // fail.
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, "odd name = %20\n", 0, REG_BINARY, binary, sizeof binary));
    // An empty name sets the key's default value, which is read back below by passing a null name.
    // The size 8 is seven letters and the terminating zero.
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, "", 0, REG_SZ, (const BYTE*)"default", 8));
    ASSERT_EQ(ERROR_SUCCESS, RegCloseKey(key));

    // A fresh folder is a fresh cache: everything below is read back from the file.
    std::filesystem::create_directories(m_dir.Sub("copy"));
    std::filesystem::copy_file(HiveFile(), m_dir.Sub("copy/HKEY_CURRENT_USER.kvreg"));
    m_dir.SetEnv("KV_REGISTRY_DIR", m_dir.Sub("copy"));

    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, kSettings, 0, KEY_READ, &key));
    EXPECT_EQ(text, QueryString(key, "Current Text"));
    EXPECT_EQ("default", QueryString(key, nullptr));
    DWORD got = 0, size = sizeof got, type = 0;
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, "Current Font Style", nullptr, &type, (LPBYTE)&got, &size));
    EXPECT_EQ(REG_DWORD, type);
    EXPECT_EQ(number, got);
    BYTE back[16] = {};
    // The size goes in as the room in the buffer and comes out as the length of the data: 16 in, 7
    // out. It must be set again before each query.
    size = sizeof back;
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, "odd name = %20\n", nullptr, &type, back, &size));
    EXPECT_EQ(REG_BINARY, type);
    ASSERT_EQ(sizeof binary, size);
    EXPECT_EQ(0, memcmp(binary, back, size));
    RegCloseKey(key);
}

TEST_F(RegistryTest, NamesIgnoreCaseAndEnumerationKeepsTheFirstSpelling)
{
    HKEY key = Create("Software\\Brindlemoor\\FilenameHistories\\Custom");
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, "Item0", 0, REG_SZ, (const BYTE*)"a", 2));
    // Same value in other capitals: the data is replaced, while the stored name keeps the spelling
    // of the first write.
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, "ITEM0", 0, REG_SZ, (const BYTE*)"b", 2));
    RegCloseKey(key);

    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\brindlemoor\\filenamehistories\\CUSTOM", 0, KEY_READ, &key));
    EXPECT_EQ("b", QueryString(key, "item0"));
    char name[32];
    DWORD chars = sizeof name;
    ASSERT_EQ(ERROR_SUCCESS, RegEnumValueA(key, 0, name, &chars, nullptr, nullptr, nullptr, nullptr));
    EXPECT_STREQ("Item0", name);
    // Going in, the count is the room including the terminator; coming out, it is the length
    // without it, so 32 becomes 5 for "Item0".
    EXPECT_EQ(5u, chars);
    // The last call left 5 here, too little for five letters and a terminator, so the room is
    // restored before the next call.
    chars = sizeof name;
    // The end at index 1 proves that the two spellings made one value and not two.
    EXPECT_EQ(ERROR_NO_MORE_ITEMS, RegEnumValueA(key, 1, name, &chars, nullptr, nullptr, nullptr, nullptr));
    RegCloseKey(key);

    HKEY parent = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyA(HKEY_CURRENT_USER, "software\\BRINDLEMOOR", &parent));
    chars = sizeof name;
    // Enumeration yields direct children by their own name: "FilenameHistories", without the
    // "Custom" below it.
    ASSERT_EQ(ERROR_SUCCESS, RegEnumKeyExA(parent, 0, name, &chars, nullptr, nullptr, nullptr, nullptr));
    EXPECT_STREQ("FilenameHistories", name);
    chars = sizeof name;
    EXPECT_EQ(ERROR_NO_MORE_ITEMS, RegEnumKeyExA(parent, 1, name, &chars, nullptr, nullptr, nullptr, nullptr));
    RegCloseKey(parent);
}

TEST_F(RegistryTest, QueryFollowsTheCallersBufferRules)
{
    HKEY key = Create(kSettings);
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, "Custom File", 0, REG_SZ, (const BYTE*)"c:\\x.bmp", 9));

    DWORD size = 0, type = 0;
    // With no data buffer the call succeeds and reports only the size needed: eight characters of
    // the path and the terminator make 9.
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, "Custom File", nullptr, &type, nullptr, &size));
    EXPECT_EQ(9u, size);
    char small[4] = {'q', 'q', 'q', 'q'};
    size = sizeof small;
    // A buffer that is too small is an error, but the size still comes back as the full 9, so a
    // caller can allocate that much and ask again.
    EXPECT_EQ(ERROR_MORE_DATA, RegQueryValueExA(key, "Custom File", nullptr, &type, (LPBYTE)small, &size));
    EXPECT_EQ(9u, size);
    LONG rc = 0;
    QueryString(key, "No Such Value", &rc);
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, rc);
    RegCloseKey(key);

    // Starts as a non-null value so that the null check below shows the failed open cleared it.
    HKEY missing = (HKEY)1;
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Nobody", 0, KEY_READ, &missing));
    EXPECT_EQ(nullptr, missing);
    // The address of a local variable is a handle the registry never gave out. It has to be turned
    // down with an error code, both here and on closing.
    EXPECT_EQ(ERROR_INVALID_HANDLE, RegQueryValueExA((HKEY)&rc, "x", nullptr, nullptr, nullptr, &size));
    EXPECT_EQ(ERROR_INVALID_HANDLE, RegCloseKey((HKEY)&rc));
}

TEST_F(RegistryTest, DeletingValuesAndKeys)
{
    // Creating the path also makes "Software\\A", which is opened on its own below.
    HKEY key = Create("Software\\A\\B");
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, "v", 0, REG_SZ, (const BYTE*)"1", 2));
    EXPECT_EQ(ERROR_SUCCESS, RegDeleteValueA(key, "V"));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegDeleteValueA(key, "v"));

    HKEY a = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyA(HKEY_CURRENT_USER, "Software\\A", &a));
    // A key that still has a subkey can't be deleted. B goes first, named relative to the handle
    // of A and in the other case.
    EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\A"));
    EXPECT_EQ(ERROR_SUCCESS, RegDeleteKeyA(a, "b"));
    // The open handle of a deleted key answers that it is gone rather than writing a ghost.
    EXPECT_EQ(ERROR_KEY_DELETED, RegSetValueExA(key, "v", 0, REG_SZ, (const BYTE*)"1", 2));
    // Deleting a key does not close its handles. This one still has to be closed, and closing it
    // succeeds.
    EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(key));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyA(HKEY_CURRENT_USER, "Software\\A\\B", &key));
    RegCloseKey(a);
}

TEST_F(RegistryTest, AFailedWriteLeavesTheOldFileAndTheOldValues)
{
    HKEY key = Create(kSettings);
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, "Current Effect", 0, REG_SZ, (const BYTE*)"Plain Text", 11));
    const std::string before = FileBytes(HiveFile());
    // Without this check, a missing file before and after would pass the comparison below as
    // unchanged.
    ASSERT_FALSE(before.empty());

    KvFailAtomicWritesForTesting(true);
    EXPECT_EQ(ERROR_CANTWRITE, RegSetValueExA(key, "Current Effect", 0, REG_SZ, (const BYTE*)"Neon", 5));
    EXPECT_STREQ(KvRegistryLastFailure(), "No space left on device");
    EXPECT_EQ(ERROR_CANTWRITE, RegSetValueExA(key, "Other", 0, REG_SZ, (const BYTE*)"x", 2));
    HKEY sub = nullptr;
    // Creating a key writes the file as well, so it fails like a value write. No handle results,
    // and sub needs no close.
    EXPECT_EQ(ERROR_CANTWRITE, RegCreateKeyA(key, "New", &sub));
    KvFailAtomicWritesForTesting(false);

    EXPECT_EQ(before, FileBytes(HiveFile()));
    // The value is read through the handle that saw the failed write, so the change must not
    // linger in memory either: still "Plain Text", not "Neon".
    EXPECT_EQ("Plain Text", QueryString(key, "Current Effect"));
    LONG rc = 0;
    QueryString(key, "Other", &rc);
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, rc);
    int entries = 0;
    // Lock files may stay beside the store and are not counted. What remains must be the one store
    // file.
    for (auto& e : std::filesystem::directory_iterator(m_dir.Sub("reg")))
        entries += e.is_regular_file() && e.path().extension() != ".lock" ? 1 : 0;
    EXPECT_EQ(1, entries) << "no temporary file is left behind";
    RegCloseKey(key);
}

TEST_F(RegistryTest, DamagedFilesReadAsEmptyAndAreKeptAsideOnTheNextWrite)
{
    HKEY key = Create(kSettings);
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, "Current Effect", 0, REG_SZ, (const BYTE*)"Plain Text", 11));
    RegCloseKey(key);
    const std::string good = FileBytes(HiveFile());
    EXPECT_EQ(KvRegistryDamagedFile(HKEY_CURRENT_USER), "");

    // Each entry breaks the file in a different way, and each must make the whole file read as
    // empty instead of yielding the part that could still be parsed. The first drops the four
    // bytes of "END\n". The one with zeros gives its length, 3 + 7 = 10, because a plain literal
    // would end at the first zero.
    const std::string damaged[] = {
        good.substr(0, good.size() - 4),       // cut before the END line
        good.substr(0, good.size() / 2),       // cut in the middle of a record
        "KVREG 1\nV =x 1 zz\nEND\n",           // a value outside any key, bad hex
        "KVREG 1\nK =a%4\nEND\n",              // a cut escape
        std::string("\0\0\0garbage", 10),
        "KVREG 1\nK =a\nEND\nK =b\n",          // text after the end
    };
    for (const std::string& bytes : damaged) {
        SCOPED_TRACE(bytes);
        // The file is replaced without going through the registry, so the open that follows has to
        // notice the new content and not answer from what it read before.
        ASSERT_TRUE(KvWriteFileAtomic(HiveFile(), bytes));
        EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExA(HKEY_CURRENT_USER, kSettings, 0, KEY_READ, &key));
        EXPECT_EQ(KvRegistryDamagedFile(HKEY_CURRENT_USER), HiveFile());
    }

    // The first registry write since the damage. Opening only reads, so the loop set nothing
    // aside.
    key = Create("Software\\Fresh");
    ASSERT_NE(nullptr, key);
    // The last entry was the one in place when the write came, so its bytes are the ones kept
    // under the first number.
    EXPECT_EQ(damaged[5], FileBytes(HiveFile() + ".corrupt.1"));
    EXPECT_EQ(KvRegistryDamagedFile(HKEY_CURRENT_USER), "") << "the file written in its place reads whole";
    RegCloseKey(key);
    EXPECT_EQ(ERROR_SUCCESS, RegOpenKeyA(HKEY_CURRENT_USER, "Software\\Fresh", &key));
    RegCloseKey(key);
}

// A settings file kept through a symbolic link (a folder of dotfiles) is written where the link
// leads, in that file's folder, and the link stays a link: through a relative link, a chain of
// links, and a link to a file not made yet. A loop, a link into a missing folder or a link to a
// folder fails the write, saying why, and leaves the links as they were and nothing beside them.
TEST_F(RegistryTest, ASettingsFileKeptThroughASymbolicLinkIsWrittenWhereTheLinkLeads)
{
    namespace fs = std::filesystem;
    const fs::path dots = m_dir.Sub("dotfiles");
    const struct Case {
        const char* name;
        // "reg" stands for the store file itself; other link names are taken inside dotfiles. A
        // relative target counts from the folder of its link: "../lumvero.kvreg" in sub/second
        // leads to dotfiles/lumvero.kvreg.
        std::vector<std::pair<std::string, std::string>> links;  // link, what it names
        const char* written;  // the file that takes the value, in dotfiles; null: the write fails
        const char* reason = "";  // why it fails
    } cases[] = {
        {"absolute", {{"reg", (dots / "lumvero.kvreg").string()}}, "lumvero.kvreg"},
        {"relative", {{"reg", "../dotfiles/lumvero.kvreg"}}, "lumvero.kvreg"},
        {"chain", {{"reg", "../dotfiles/first"}, {"first", "sub/second"}, {"sub/second", "../lumvero.kvreg"}},
         "lumvero.kvreg"},
        {"dangling", {{"reg", "../dotfiles/not-yet.kvreg"}}, "not-yet.kvreg"},
        {"into a missing folder", {{"reg", "../dotfiles/gone/lumvero.kvreg"}}, nullptr, "No such file or directory"},
        {"loop", {{"reg", "../dotfiles/a"}, {"a", "b"}, {"b", "a"}}, nullptr, "a loop of symbolic links"},
        {"to a folder", {{"reg", "../dotfiles/sub"}}, nullptr, "Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both folders are made afresh, so links and lock files of one case can't affect the next.
        // remove_all deletes a link, not what it leads to.
        fs::remove_all(m_dir.Sub("reg"));
        fs::remove_all(dots);
        fs::create_directories(m_dir.Sub("reg"));
        fs::create_directories(dots / "sub");
        // A whole, empty store. Failing cases check later that these exact bytes are still there.
        std::ofstream(dots / "lumvero.kvreg") << "KVREG 1\nK =\nEND\n";
        for (const auto& [link, to] : c.links)
            fs::create_symlink(to, link == "reg" ? fs::path(HiveFile()) : dots / link);
        HKEY key = nullptr;
        // A new key is written at once, so a link that can't be followed already fails here. The
        // result is kept and judged after the links have been checked, which happens in both
        // outcomes.
        const LONG rc = RegCreateKeyExA(HKEY_CURRENT_USER, kSettings, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                        nullptr);
        if (rc == ERROR_SUCCESS) {
            EXPECT_EQ(ERROR_SUCCESS, RegSetValueExA(key, "Current Effect", 0, REG_SZ, (const BYTE*)"Neon", 5));
            RegCloseKey(key);
        }
        for (const auto& [link, to] : c.links) {
            const fs::path at = link == "reg" ? fs::path(HiveFile()) : dots / link;
            ASSERT_TRUE(fs::is_symlink(at)) << at << " was replaced";
            // read_symlink gives the text as stored, so a relative link rewritten as an absolute
            // one would fail here even if it led to the same file.
            EXPECT_EQ(fs::read_symlink(at), to) << at;
        }
        if (!c.written) {
            EXPECT_EQ(rc, ERROR_CANTWRITE);
            EXPECT_STREQ(KvRegistryLastFailure(), c.reason);
            EXPECT_EQ("KVREG 1\nK =\nEND\n", FileBytes((dots / "lumvero.kvreg").string()));
            EXPECT_FALSE(fs::exists(dots / "gone"));
            for (const auto& e : fs::recursive_directory_iterator(dots))
                EXPECT_NE(e.path().extension(), ".lock") << e.path() << " is left behind";
            continue;
        }
        ASSERT_EQ(rc, ERROR_SUCCESS);
        // The line as stored: the name with its blank escaped as %20, the type 1 for REG_SZ, then
        // the data in hex, "Neon" and its zero being 4e 65 6f 6e 00.
        EXPECT_NE(FileBytes((dots / c.written).string()).find("V =Current%20Effect 1 4e656f6e00"), std::string::npos);
        const std::string temporary = std::string(c.written) + ".";
        for (const auto& e : fs::directory_iterator(dots)) {
            const std::string name = e.path().filename().string();
            // Names starting with the file's name and a dot are leftovers, except the lock:
            // "lumvero.kvreg.lock" passes, any other "lumvero.kvreg." name fails. The file itself
            // lacks the final dot and passes.
            EXPECT_TRUE(name.compare(0, temporary.size(), temporary) != 0 || name == temporary + "lock")
                << name << " is left beside the file";
        }
    }
    // A damaged file behind the link is kept beside it, as it was, before the write replaces it.
    const std::string target = (dots / "lumvero.kvreg").string();
    // Removes the link left by the last case, which led to the folder sub, and not the folder
    // itself.
    fs::remove(HiveFile());
    fs::create_symlink(target, HiveFile());
    std::ofstream(target) << "damaged";
    HKEY key = Create("Software\\Fresh");
    RegCloseKey(key);
    EXPECT_EQ("damaged", FileBytes(target + ".corrupt.1"));
    EXPECT_TRUE(fs::is_symlink(HiveFile()));
    EXPECT_NE(FileBytes(target).find("K =Software\\Fresh"), std::string::npos);
}

// A settings file the user made read-only is left as it is, as an editor leaves it: the change
// fails, saying why, and the file keeps its bytes and its mode.
TEST_F(RegistryTest, AReadOnlySettingsFileIsNeverReplaced)
{
    HKEY key = Create(kSettings);
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, "Current Effect", 0, REG_SZ, (const BYTE*)"Plain Text", 11));
    const std::string before = FileBytes(HiveFile());
    // Replacing a file by rename asks for write access to its folder, not to the file, so the mode
    // alone would not stop such a write. The store has to respect it explicitly.
    ASSERT_EQ(chmod(HiveFile().c_str(), 0444), 0);
    EXPECT_EQ(ERROR_ACCESS_DENIED, RegSetValueExA(key, "Current Effect", 0, REG_SZ, (const BYTE*)"Neon", 5));
    EXPECT_STREQ(KvRegistryLastFailure(), "Permission denied");
    EXPECT_EQ(before, FileBytes(HiveFile()));
    struct stat st {};
    ASSERT_EQ(stat(HiveFile().c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0444u);
    EXPECT_EQ("Plain Text", QueryString(key, "Current Effect"));
    // Writable again, it takes changes again.
    ASSERT_EQ(chmod(HiveFile().c_str(), 0644), 0);
    EXPECT_EQ(ERROR_SUCCESS, RegSetValueExA(key, "Current Effect", 0, REG_SZ, (const BYTE*)"Neon", 5));
    // A write that succeeds clears the reason left by the earlier failure.
    EXPECT_STREQ(KvRegistryLastFailure(), "");
    RegCloseKey(key);
}

// A put-back undoes the process's changes of a held key where the file still holds the key as
// the process left it; a key another process wrote since (here: the file replaced behind the
// process's back) stays as that process left it, and the call under the lock runs either way.
TEST_F(RegistryTest, APutBackUndoesOnlyWhatNobodyChangedSince)
{
    HKEY key = Create(kSettings);
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, "Current Text", 0, REG_SZ, (const BYTE*)"Before", 7));
    RegCloseKey(key);
    const std::string before = FileBytes(HiveFile());
    // The state to go back to, with the data as raw bytes including the terminating zero. A value
    // not listed here, such as "Added" below, has to disappear.
    const std::vector<KvRegistryValueData> values = {{"Current Text", REG_SZ, {'B', 'e', 'f', 'o', 'r', 'e', 0}}};
    // The case without another writer comes first because it ends with the file as it was before,
    // which the second pass needs as its start.
    for (bool another : {false, true}) {
        SCOPED_TRACE(another ? "another process wrote since" : "alone");
        // The key is held before it is changed, so the put-back can tell the process's own changes
        // from those of others. Each pass releases it again.
        ASSERT_EQ(ERROR_SUCCESS, KvRegistryHoldKey(HKEY_CURRENT_USER, kSettings));
        key = Create(kSettings);
        ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, "Current Text", 0, REG_SZ, (const BYTE*)"Mine", 5));
        ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, "Added", 0, REG_SZ, (const BYTE*)"x", 2));
        RegCloseKey(key);
        std::string theirs;
        if (another) {
            theirs = FileBytes(HiveFile());
            // Data is stored as hex, so the edit swaps 4d696e6500 for the hex of "Theirs" and its
            // zero. The rest of the file, including "Added", stays.
            const std::string mine = "4d696e6500";  // "Mine"
            theirs.replace(theirs.find(mine), mine.size(), "54686569727300");  // "Theirs"
            ASSERT_TRUE(KvWriteFileAtomic(HiveFile(), theirs));
        }
        bool ran = false;
        EXPECT_EQ(ERROR_SUCCESS, KvRegistryPutBack(HKEY_CURRENT_USER, {{kSettings, values}}, [&] { ran = true; }));
        EXPECT_TRUE(ran);
        EXPECT_EQ(ERROR_SUCCESS, KvRegistryReleaseKey(HKEY_CURRENT_USER, kSettings));
        // Compares whole files. Alone, the bytes must match the state before the hold; with
        // another writer, that writer's file must stay untouched, "Added" included.
        EXPECT_EQ(FileBytes(HiveFile()), another ? theirs : before);
    }
}

TEST_F(RegistryTest, RootKeysAreSeparateFiles)
{
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion", &key));
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, "ProgramFilesDir", 0, REG_SZ, (const BYTE*)"D:\\Apps", 8));
    RegCloseKey(key);
    EXPECT_TRUE(std::filesystem::exists(m_dir.Sub("reg/HKEY_LOCAL_MACHINE.kvreg")));
    // A path created under one root must not show up under another.
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyA(HKEY_CURRENT_USER, "Software\\Microsoft", &key));
}

}  // namespace
