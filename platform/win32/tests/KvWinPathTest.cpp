/*
 * Checks how Windows paths are mapped onto the Linux file system, and the drive, folder, file and
 * environment calls built around that. Drive letters become folders under a root taken from the
 * environment, and names are then matched to the disk without regard to case. Each test works in a
 * KvWinTestFolder, through which it also sets the variables that steer the mapping, so these must
 * be set before the calls that depend on them.
 */
#include "platform/win32/KvWinEnv.h"
#include "platform/win32/KvWinKernel.h"
#include "platform/win32/KvWinPath.h"
#include "platform/win32/KvWinProfile.h"
#include "platform/win32/tests/KvWinTestFolder.h"

#include <cerrno>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <gtest/gtest.h>

namespace {

TEST(WinPath, WindowsPathsBecomeLinuxPaths)
{
    KvWinTestFolder dir;
    dir.SetEnv("KV_DRIVE_ROOT", "/drv");
    // Drives become lower-case folders under the root, and shares go under unc. A path after a
    // bare drive letter is taken from that drive's top, and one starting with a single backslash
    // from drive C. Doubled separators collapse, a trailing one is kept, and a path that is
    // already a Linux one only has its backslashes turned.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"Styles\\Pens.ini", "Styles/Pens.ini"},
        {"c:\\debug.txt", "/drv/c/debug.txt"},
        {"C:\\Program Files\\\\x\\", "/drv/c/Program Files/x/"},
        {"d:relative.txt", "/drv/d/relative.txt"},
        {"\\trace.txt", "/drv/c/trace.txt"},
        {"\\\\server\\share\\x.txt", "/drv/unc/server/share/x.txt"},
        {"/usr/share/fonts\\", "/usr/share/fonts/"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.out, KvToNativePath(c.in)) << c.in;
    EXPECT_EQ("", KvToNativePath(nullptr));
    EXPECT_EQ("\\usr\\x", KvToWindowsPath("/usr/x"));

    // Without an explicit root, the drives live in kvdrive under the user's data folder.
    dir.UnsetEnv("KV_DRIVE_ROOT");
    dir.SetEnv("XDG_DATA_HOME", "/xdg");
    EXPECT_EQ("/xdg/kvdrive/e/a", KvToNativePath("E:\\a"));
}

TEST(WinPath, NamesOfDifferingCaseResolveToTheFileOnDisk)
{
    KvWinTestFolder dir;
    std::filesystem::create_directories(dir.Sub("Styles/Sub"));
    ASSERT_TRUE(KvWriteFileAtomic(dir.Sub("Styles/Sub/Pens.INI"), "x"));
    EXPECT_EQ(dir.Sub("Styles/Sub/Pens.INI"), KvResolvePathCase(dir.Sub("styles/SUB/pens.ini")));
    EXPECT_EQ(dir.Sub("Styles/Sub/Pens.INI"), KvResolvePathCase(dir.Sub("Styles/Sub/Pens.INI")));
    // A new file in a folder of differing case keeps its own name in the found folder.
    EXPECT_EQ(dir.Sub("styles/none.ini"), KvResolvePathCase(dir.Sub("styles/none.ini")));
    // KvOpenablePath does both steps: the drive is mapped to drv/c, then WINDOWS is matched to the
    // Windows folder on disk, with the trailing separator kept.
    dir.SetEnv("KV_DRIVE_ROOT", dir.Sub("drv"));
    std::filesystem::create_directories(dir.Sub("drv/c/Windows"));
    EXPECT_EQ(dir.Sub("drv/c/Windows/"), KvOpenablePath("C:\\WINDOWS\\"));
}

TEST(WinPath, DrivesAndSystemFolders)
{
    KvWinTestFolder dir;
    dir.SetEnv("KV_DRIVE_ROOT", dir.Sub("drv"));
    std::filesystem::create_directories(dir.Sub("drv/e"));
    DWORD drives = GetLogicalDrives();
    // Bit 0 is drive A, so these are C and E. C is reported although only the folder for e was
    // made.
    EXPECT_EQ((1u << 2) | (1u << 4), drives);
    EXPECT_EQ(DRIVE_FIXED, GetDriveTypeA("E:"));
    EXPECT_EQ(DRIVE_NO_ROOT_DIR, GetDriveTypeA("q:\\"));
    EXPECT_EQ(DRIVE_NO_ROOT_DIR, GetDriveTypeA(nullptr));

    char buf[MAX_PATH];
    EXPECT_EQ(10u, GetWindowsDirectoryA(buf, sizeof buf));
    EXPECT_STREQ("C:\\WINDOWS", buf);
    // The text has 10 characters and needs 11 with its terminator. A buffer that is too small gets
    // the size needed, while success gives the length without the terminator.
    EXPECT_EQ(11u, GetWindowsDirectoryA(buf, 10));

    // With the XDG variables unset, the user's folders must be derived from HOME.
    dir.SetEnv("HOME", "/home/u");
    dir.UnsetEnv("XDG_DATA_HOME");
    dir.UnsetEnv("XDG_CONFIG_HOME");
    dir.UnsetEnv("XDG_DOCUMENTS_DIR");
    EXPECT_EQ((std::vector<std::string>{"/usr/share/fonts", "/usr/local/share/fonts", "/home/u/.local/share/fonts"}),
              KvDefaultFontFolders());
    EXPECT_EQ("/usr/share/fonts", KvDefaultShellFolder("fonts"));
    EXPECT_EQ("/home/u/Documents", KvDefaultShellFolder("Personal"));
    EXPECT_EQ("/home/u/.config/autostart", KvDefaultShellFolder("Startup"));
    // A folder name with no counterpart gives an empty string.
    EXPECT_EQ("", KvDefaultShellFolder("Cookies"));
}

// A pipe, a device or a folder where a file was expected is refused at once, never waited on:
// the whole-file reader and the profiles built on it answer as for a missing file.
TEST(WinPath, ReadersRefuseWhatIsNoRegularFile)
{
    KvWinTestFolder dir;
    std::ofstream(dir.Sub("plain.ini")) << "[S]\nK=v\n";
    // Nobody writes to this pipe, so a plain blocking open for reading would hang the test instead
    // of failing it.
    ASSERT_EQ(0, mkfifo(dir.Sub("pipe.ini").c_str(), 0644));
    ASSERT_EQ(0, mkdir(dir.Sub("folder.ini").c_str(), 0755));
    struct Case {
        std::string path;
        int error;  // 0: read
        const char* kind;
    };
    const Case cases[] = {
        {dir.Sub("plain.ini"), 0, nullptr},
        {dir.Sub("pipe.ini"), ENXIO, "a named pipe"},
        {dir.Sub("folder.ini"), EISDIR, "a folder"},
        {"/dev/zero", ENXIO, "a device"},
        {dir.Sub("missing.ini"), ENOENT, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string bytes;
        // Cleared so that an error left by an earlier case cannot pass for this one's.
        errno = 0;
        EXPECT_EQ(KvReadWholeFile(c.path, bytes), c.error == 0);
        if (c.error) {
            EXPECT_EQ(errno, c.error);
        }
        char value[16];
        GetPrivateProfileStringA("S", "K", "none", value, sizeof value, c.path.c_str());
        // The profile call reports no error of its own; a refused file shows only as the caller's
        // default text.
        EXPECT_STREQ(value, c.error ? "none" : "v");
        struct stat st;
        // The missing file has no mode to test. For the plain file both sides are null, which
        // EXPECT_STREQ takes as equal.
        if (stat(c.path.c_str(), &st) == 0) {
            EXPECT_STREQ(KvNonRegularKind(st.st_mode), c.kind);
        }
    }
}

TEST(WinEnv, VariablesFollowTheBufferRules)
{
    KvWinTestFolder dir;
    dir.SetEnv("KV_TEST_VAR", "abcdef");
    char buf[16];
    EXPECT_EQ(6u, GetEnvironmentVariableA("KV_TEST_VAR", buf, sizeof buf));
    EXPECT_STREQ("abcdef", buf);
    memset(buf, 'z', sizeof buf);
    // Six bytes hold the text but not its terminator: the result is the 7 needed, and the z shows
    // that nothing was written.
    EXPECT_EQ(7u, GetEnvironmentVariableA("KV_TEST_VAR", buf, 6));
    EXPECT_EQ('z', buf[0]);
    EXPECT_EQ(7u, GetEnvironmentVariableA("KV_TEST_VAR", nullptr, 0));
    dir.UnsetEnv("KV_TEST_VAR");
    // Cleared first, so the code read below must come from this call.
    SetLastError(0);
    EXPECT_EQ(0u, GetEnvironmentVariableA("KV_TEST_VAR", buf, sizeof buf));
    EXPECT_EQ((DWORD)ERROR_ENVVAR_NOT_FOUND, GetLastError());
    EXPECT_TRUE(SetEnvironmentVariableA("KV_TEST_VAR", "x"));
    EXPECT_EQ(1u, GetEnvironmentVariableA("KV_TEST_VAR", buf, sizeof buf));
    // A null value removes the variable.
    EXPECT_TRUE(SetEnvironmentVariableA("KV_TEST_VAR", nullptr));
    // An equals sign cannot be part of a name, as it separates name from value in the environment.
    EXPECT_FALSE(SetEnvironmentVariableA("A=B", "x"));
}

}  // namespace
