// Settings files shared by several processes: writers at once, writers killed mid-write, and
// damaged files met by a later writer. KV_REGISTRY_SOAK=1 (CTest label "soak") runs the
// process tests ten times longer.
#include "platform/win32/KvWinPath.h"
#include "platform/win32/KvWinRegistry.h"
#include "platform/win32/tests/KvWinTestFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const char kKey[] = "Software\\Brindlemoor\\Lumvero\\Shared";

int Scaled(int count)
{
    const char* soak = getenv("KV_REGISTRY_SOAK");
    return soak && *soak == '1' ? count * 10 : count;
}

std::string ValueName(int writer, int i) { return "w" + std::to_string(writer) + "-" + std::to_string(i); }

LONG SetValue(const std::string& name, DWORD data)
{
    HKEY key = nullptr;
    LONG rc = RegCreateKeyA(HKEY_CURRENT_USER, kKey, &key);
    if (rc == ERROR_SUCCESS) {
        rc = RegSetValueExA(key, name.c_str(), 0, REG_DWORD, (const BYTE*)&data, sizeof data);
        RegCloseKey(key);
    }
    return rc;
}

// The names under the shared key, read by a process that never saw the file before.
std::set<std::string> NamesInFile()
{
    std::set<std::string> names;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return names;
    char name[64];
    for (DWORD i = 0;; ++i) {
        DWORD chars = sizeof name;
        if (RegEnumValueA(key, i, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.insert(name);
    }
    RegCloseKey(key);
    return names;
}

// Runs `body` in a child process that may live at most `seconds`; answers its pid.
template <class Body>
pid_t Spawn(int seconds, Body body)
{
    pid_t pid = fork();
    if (pid == 0) {
        alarm((unsigned)seconds);
        _exit(body());
    }
    return pid;
}

std::vector<std::string> Entries(const std::string& folder, const std::string& prefix)
{
    std::vector<std::string> found;
    for (auto& e : std::filesystem::directory_iterator(folder)) {
        std::string name = e.path().filename().string();
        if (name.compare(0, prefix.size(), prefix) == 0)
            found.push_back(name);
    }
    std::sort(found.begin(), found.end());
    return found;
}

class RegistrySharingTest : public ::testing::Test {
protected:
    void SetUp() override { m_dir.SetEnv("KV_REGISTRY_DIR", m_dir.Sub("reg")); }
    std::string Folder() const { return m_dir.Sub("reg"); }
    std::string HiveFile() const { return Folder() + "/HKEY_CURRENT_USER.kvreg"; }
    KvWinTestFolder m_dir;
};

TEST_F(RegistrySharingTest, TwoProcessesWritingAtOnceKeepEveryValue)
{
    const int count = Scaled(300);
    ASSERT_EQ(ERROR_SUCCESS, SetValue("before", 1));  // both children start from a cached copy
    pid_t children[2];
    for (int w = 0; w < 2; ++w) {
        children[w] = Spawn(300, [w, count] {
            for (int i = 0; i < count; ++i)
                if (SetValue(ValueName(w, i), (DWORD)i) != ERROR_SUCCESS)
                    return 3;
            return 0;
        });
        ASSERT_GT(children[w], 0);
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer failed: " << status;
    }

    m_dir.SetEnv("KV_REGISTRY_DIR", m_dir.Sub("copy"));  // forget this process's cached copy
    std::filesystem::create_directories(m_dir.Sub("copy"));
    std::filesystem::copy_file(HiveFile(), m_dir.Sub("copy/HKEY_CURRENT_USER.kvreg"));
    std::set<std::string> names = NamesInFile();
    EXPECT_EQ(size_t(2 * count + 1), names.size());
    for (int w = 0; w < 2; ++w)
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(names.count(ValueName(w, i))) << ValueName(w, i) << " was lost";
}

TEST_F(RegistrySharingTest, WritersKilledMidWriteLoseNoAnsweredValueAndLeaveNoFiles)
{
    const int kills = Scaled(25);
    std::mt19937 random(11);
    std::set<int> answered;  // values whose write the child saw succeed
    int next = 0;
    for (int k = 0; k < kills; ++k) {
        int pipeFds[2];
        ASSERT_EQ(0, pipe(pipeFds));
        const int first = next;
        pid_t child = Spawn(60, [&, first] {
            close(pipeFds[0]);
            for (int i = first;; ++i) {
                if (SetValue(ValueName(0, i), (DWORD)i) != ERROR_SUCCESS)
                    return 3;
                if (write(pipeFds[1], &i, sizeof i) != (ssize_t)sizeof i)
                    return 4;
            }
        });
        ASSERT_GT(child, 0);
        close(pipeFds[1]);
        // Killed at a random moment once it is writing, however slow its start.
        int i;
        if (read(pipeFds[0], &i, sizeof i) == (ssize_t)sizeof i) {
            answered.insert(i);
            next = i + 1;
        }
        usleep(random() % 15000);
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself: " << status;
        while (read(pipeFds[0], &i, sizeof i) == (ssize_t)sizeof i) {
            answered.insert(i);
            next = i + 1;
        }
        close(pipeFds[0]);
        next += 1;  // the write the kill interrupted may or may not have landed
    }
    ASSERT_GE(answered.size(), size_t(kills));

    ASSERT_EQ(ERROR_SUCCESS, SetValue("after", 1));  // the next writer tidies up
    EXPECT_EQ((std::vector<std::string>{"HKEY_CURRENT_USER.kvreg", "HKEY_CURRENT_USER.kvreg.lock"}),
              Entries(Folder(), "HKEY_CURRENT_USER"));
    std::set<std::string> names = NamesInFile();
    for (int i : answered)
        ASSERT_TRUE(names.count(ValueName(0, i))) << ValueName(0, i) << " was answered but lost";
}

TEST_F(RegistrySharingTest, EachDamagedFileIsKeptUnderItsOwnNameAndOnlyTheNewestFew)
{
    const std::string base = "HKEY_CURRENT_USER.kvreg";
    std::filesystem::create_directories(Folder());
    // A copy kept by an earlier version counts as the oldest.
    ASSERT_TRUE(KvWriteFileAtomic(HiveFile() + ".corrupt", "damage 0"));
    for (int n = 1; n <= 5; ++n) {
        ASSERT_TRUE(KvWriteFileAtomic(HiveFile(), "damage " + std::to_string(n)));
        ASSERT_EQ(ERROR_SUCCESS, SetValue("v", (DWORD)n));
    }
    EXPECT_EQ((std::vector<std::string>{base, base + ".corrupt.3", base + ".corrupt.4",
                                        base + ".corrupt.5", base + ".lock"}),
              Entries(Folder(), base));
    for (int n = 3; n <= 5; ++n) {
        std::string bytes;
        ASSERT_TRUE(KvReadWholeFile(HiveFile() + ".corrupt." + std::to_string(n), bytes));
        EXPECT_EQ("damage " + std::to_string(n), bytes);
    }
    EXPECT_EQ(std::set<std::string>{"v"}, NamesInFile());
}

TEST_F(RegistrySharingTest, AFileThatCannotBeReadIsNotReplaced)
{
    ASSERT_EQ(ERROR_SUCCESS, SetValue("kept", 1));
    std::string before;
    ASSERT_TRUE(KvReadWholeFile(HiveFile(), before));
    chmod(HiveFile().c_str(), 0);
    // Another user's process, as root reads every file.
    chmod(m_dir.Path().c_str(), 0777);
    chmod(Folder().c_str(), 0777);
    chmod((HiveFile() + ".lock").c_str(), 0666);
    pid_t child = Spawn(30, [] {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            return 3;
        return SetValue("new", 2) == ERROR_ACCESS_DENIED ? 0 : 1;
    });
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    chmod(HiveFile().c_str(), 0600);
    std::string after;
    ASSERT_TRUE(KvReadWholeFile(HiveFile(), after));
    EXPECT_EQ(before, after);
}

DWORD GetValue(const std::string& name)
{
    HKEY key = nullptr;
    DWORD data = 0, size = sizeof data;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return 0;
    if (RegQueryValueExA(key, name.c_str(), nullptr, nullptr, (LPBYTE)&data, &size) != ERROR_SUCCESS)
        data = 0;
    RegCloseKey(key);
    return data;
}

int WaitFor(pid_t child)
{
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// A process that holds its view of a key sees none of another process's writes, and its own next
// write leaves its whole set in the file; a value written again as it was writes nothing.
TEST_F(RegistrySharingTest, AHeldKeyKeepsThisProcesssViewAndItsWritesLeaveTheWholeSet)
{
    ASSERT_EQ(ERROR_SUCCESS, SetValue("a", 1));
    ASSERT_EQ(ERROR_SUCCESS, SetValue("b", 1));
    ASSERT_EQ(ERROR_SUCCESS, KvRegistryHoldKey(HKEY_CURRENT_USER, kKey));
    ASSERT_EQ(ERROR_SUCCESS, KvRegistryHoldKey(HKEY_CURRENT_USER, kKey));  // holds nest
    ASSERT_EQ(0, WaitFor(Spawn(30, [] { return SetValue("a", 2) || SetValue("c", 3) ? 1 : 0; })));
    EXPECT_EQ(1u, GetValue("a"));
    EXPECT_EQ(0u, GetValue("c"));

    ASSERT_EQ(ERROR_SUCCESS, SetValue("b", 5));
    // A process that never held the key reads the held set from the file.
    EXPECT_EQ(0, WaitFor(Spawn(30, [] {
        return NamesInFile() == std::set<std::string>{"a", "b"} && GetValue("a") == 1 && GetValue("b") == 5 ? 0 : 1;
    })));
    struct stat before, after;
    ASSERT_EQ(0, stat(HiveFile().c_str(), &before));
    ASSERT_EQ(ERROR_SUCCESS, SetValue("b", 5));
    ASSERT_EQ(0, stat(HiveFile().c_str(), &after));
    EXPECT_EQ(before.st_ino, after.st_ino) << "an unchanged value rewrote the file";

    ASSERT_EQ(0, WaitFor(Spawn(30, [] { return SetValue("a", 7) ? 1 : 0; })));
    EXPECT_EQ(ERROR_SUCCESS, KvRegistryReleaseKey(HKEY_CURRENT_USER, kKey));
    EXPECT_EQ(1u, GetValue("a")) << "still held once";
    EXPECT_EQ(ERROR_SUCCESS, KvRegistryReleaseKey(HKEY_CURRENT_USER, kKey));
    EXPECT_EQ(7u, GetValue("a")) << "released: the file's value shows";
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, KvRegistryReleaseKey(HKEY_CURRENT_USER, kKey));
}

}  // namespace

namespace {

// A write that changes nothing is decided on this process's view of the file, so that view must
// be the file's: a value another process changed is written back, and nothing else is lost.
TEST_F(RegistrySharingTest, AnUnchangedWriteIsCheckedAgainstWhatOtherProcessesWrote)
{
    ASSERT_EQ(ERROR_SUCCESS, SetValue("a", 1));
    struct stat before, after;
    ASSERT_EQ(0, stat(HiveFile().c_str(), &before));
    ASSERT_EQ(ERROR_SUCCESS, SetValue("a", 1));
    ASSERT_EQ(0, stat(HiveFile().c_str(), &after));
    EXPECT_EQ(before.st_ino, after.st_ino) << "an unchanged value rewrote the file";

    ASSERT_EQ(0, WaitFor(Spawn(30, [] { return SetValue("a", 2) || SetValue("b", 3) ? 1 : 0; })));
    ASSERT_EQ(ERROR_SUCCESS, SetValue("a", 1));
    EXPECT_EQ(0, WaitFor(Spawn(30, [] { return GetValue("a") == 1 && GetValue("b") == 3 ? 0 : 1; })))
        << "the value another process changed was not written back, or its other value was lost";

    // A held key's own writes stay once the hold ends, without the file being read again.
    ASSERT_EQ(ERROR_SUCCESS, KvRegistryHoldKey(HKEY_CURRENT_USER, kKey));
    ASSERT_EQ(ERROR_SUCCESS, SetValue("b", 9));
    ASSERT_EQ(ERROR_SUCCESS, KvRegistryReleaseKey(HKEY_CURRENT_USER, kKey));
    EXPECT_EQ(9u, GetValue("b"));
    EXPECT_EQ(1u, GetValue("a"));
}

}  // namespace

namespace {

// Inside a look-once scope the file is looked at by the first call only: another process's write
// after it shows once the scope ends, and a write before the scope shows in it.
TEST_F(RegistrySharingTest, ALookOnceScopeLooksAtTheFileOnceAndAgainAfterIt)
{
    ASSERT_EQ(ERROR_SUCCESS, SetValue("a", 1));
    ASSERT_EQ(0, WaitFor(Spawn(30, [] { return SetValue("a", 2) ? 1 : 0; })));
    {
        KvRegistryLookOnce look;
        EXPECT_EQ(2u, GetValue("a")) << "a write made before the scope was not seen";
        ASSERT_EQ(0, WaitFor(Spawn(30, [] { return SetValue("a", 3) || SetValue("b", 4) ? 1 : 0; })));
        EXPECT_EQ(2u, GetValue("a"));
        {
            KvRegistryLookOnce nested;
            EXPECT_EQ(0u, GetValue("b"));
        }
        EXPECT_EQ(0u, GetValue("b")) << "the inner scope's end looked again";
        // A change still re-reads the file under its lock: nothing the other process wrote is lost.
        ASSERT_EQ(ERROR_SUCCESS, SetValue("c", 5));
    }
    EXPECT_EQ(3u, GetValue("a"));
    EXPECT_EQ(4u, GetValue("b"));
    EXPECT_EQ(0, WaitFor(Spawn(30, [] { return GetValue("a") == 3 && GetValue("b") == 4 && GetValue("c") == 5 ? 0 : 1; })));
}

}  // namespace

namespace {

// Keys and values found as asked on this process's view write nothing; the view is the file's, so
// what another process removed meanwhile is made again.
TEST_F(RegistrySharingTest, AKeyOrValueAnotherProcessRemovedIsMadeAgain)
{
    ASSERT_EQ(ERROR_SUCCESS, SetValue("a", 1));
    HKEY key = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                             &disposition));
    EXPECT_EQ(REG_OPENED_EXISTING_KEY, disposition);
    RegCloseKey(key);
    ASSERT_EQ(0, WaitFor(Spawn(30, [] {
        HKEY k = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_ALL_ACCESS, &k) != ERROR_SUCCESS)
            return 1;
        LONG rc = RegDeleteValueA(k, "a");
        RegCloseKey(k);
        return rc == ERROR_SUCCESS && RegDeleteKeyA(HKEY_CURRENT_USER, kKey) == ERROR_SUCCESS ? 0 : 1;
    })));
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                             &disposition));
    EXPECT_EQ(REG_CREATED_NEW_KEY, disposition);
    RegCloseKey(key);
    ASSERT_EQ(ERROR_SUCCESS, SetValue("a", 1));
    EXPECT_EQ(0, WaitFor(Spawn(30, [] { return GetValue("a") == 1 ? 0 : 1; })));
}

}  // namespace

namespace {

const char kOtherKey[] = "Software\\Brindlemoor\\Lumvero\\Other";

DWORD GetValueOf(const char* path, const std::string& name)
{
    HKEY key = nullptr;
    DWORD data = 0, size = sizeof data;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return 0;
    if (RegQueryValueExA(key, name.c_str(), nullptr, nullptr, (LPBYTE)&data, &size) != ERROR_SUCCESS)
        data = 0;
    RegCloseKey(key);
    return data;
}

LONG SetValueOf(const char* path, const std::string& name, DWORD data)
{
    HKEY key = nullptr;
    LONG rc = RegCreateKeyA(HKEY_CURRENT_USER, path, &key);
    if (rc == ERROR_SUCCESS) {
        rc = RegSetValueExA(key, name.c_str(), 0, REG_DWORD, (const BYTE*)&data, sizeof data);
        RegCloseKey(key);
    }
    return rc;
}

KvRegistryValueData Number(const char* name, DWORD value)
{
    const BYTE* bytes = reinterpret_cast<const BYTE*>(&value);
    return {name, REG_DWORD, std::vector<BYTE>(bytes, bytes + sizeof value)};
}

// A process that holds the keys, writes its look, meets another process's stored set and then
// fails: whatever it writes after that set was stored (a value at its end, its look after the
// other's store, a key the other did not touch), the put-back leaves the other's set whole.
// Each step runs in order: the other process is a child that stores and ends.
TEST_F(RegistrySharingTest, APutBackLeavesTheSetAnotherProcessStoredWhole)
{
    const struct Case {
        const char* name;
        bool theirsFirst;     // the other stores before this process's first write
        bool endWrite;        // this process writes a value of its own after the other's store
        const char* theirKey;  // where the other stores
    } cases[] = {
        {"the other stores while this one runs", false, false, kKey},
        {"this one writes again at its end", false, true, kKey},
        {"the other stores before this one's first write", true, false, kKey},
        {"both", true, true, kKey},
        {"the other stores another held key", false, true, kOtherKey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(Folder());
        ASSERT_EQ(ERROR_SUCCESS, SetValue("a", 1));
        ASSERT_EQ(ERROR_SUCCESS, SetValue("b", 1));
        ASSERT_EQ(ERROR_SUCCESS, SetValueOf(kOtherKey, "x", 1));
        ASSERT_EQ(ERROR_SUCCESS, KvRegistryHoldKey(HKEY_CURRENT_USER, kKey));
        ASSERT_EQ(ERROR_SUCCESS, KvRegistryHoldKey(HKEY_CURRENT_USER, kOtherKey));
        auto theirs = [&] {
            // The child holds the keys as this process does, so its view starts from this one's.
            ASSERT_EQ(0, WaitFor(Spawn(30, [&] {
                return SetValueOf(c.theirKey, c.theirKey == kKey ? "b" : "x", 5) == ERROR_SUCCESS ? 0 : 1;
            })));
        };
        if (c.theirsFirst)
            theirs();
        ASSERT_EQ(ERROR_SUCCESS, SetValue("a", 2));
        if (!c.theirsFirst)
            theirs();
        if (c.endWrite) {
            ASSERT_EQ(ERROR_SUCCESS, SetValue("end", 7));
        }
        EXPECT_EQ(ERROR_SUCCESS, KvRegistryPutBack(HKEY_CURRENT_USER, {{kKey, {Number("a", 1), Number("b", 1)}},
                                                                       {kOtherKey, {Number("x", 1)}}}));
        EXPECT_EQ(ERROR_SUCCESS, KvRegistryReleaseKey(HKEY_CURRENT_USER, kKey));
        EXPECT_EQ(ERROR_SUCCESS, KvRegistryReleaseKey(HKEY_CURRENT_USER, kOtherKey));
        // The other's set as it stored it: its own value, and this process's look only where the
        // other had read it before storing.
        const bool inKey = c.theirKey == kKey;
        EXPECT_EQ(GetValue("a"), inKey && !c.theirsFirst ? 2u : 1u);
        EXPECT_EQ(GetValue("b"), inKey ? 5u : 1u);
        EXPECT_EQ(GetValue("end"), 0u) << "this process's own value was not put back";
        EXPECT_EQ(GetValueOf(kOtherKey, "x"), inKey ? 1u : 5u);
    }
}

}  // namespace
