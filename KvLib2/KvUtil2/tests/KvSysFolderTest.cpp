#include "KvUtil2/KvSysFolder.h"
#include "KvUtil2/KvFontconfig.h"
#include "platform/win32/KvWinRegistry.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>

namespace {

// A registry of its own and a controlled environment, restored afterwards.
class SysFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "kvsysfolder.XXXXXX").string();
        m_dir = mkdtemp(tmpl.data());
        Set("KV_REGISTRY_DIR", m_dir.c_str());
        Set("HOME", "/home/u");
        for (const char* v : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DOCUMENTS_DIR", "XDG_DESKTOP_DIR", "TEMP", "TMP"})
            Set(v, nullptr);
        Set("KV_DRIVE_ROOT", (m_dir + "/drives").c_str());
        // fontconfig's answers are kept in memory only, not under the made-up HOME.
        Set("KV_FONT_NAME_CACHE", "");
    }
    void TearDown() override
    {
        for (auto& [name, old] : m_saved)
            old ? setenv(name.c_str(), old->c_str(), 1) : unsetenv(name.c_str());
        std::filesystem::remove_all(m_dir);
    }
    void Set(const char* name, const char* value)
    {
        if (!m_saved.count(name)) {
            const char* old = getenv(name);
            m_saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    void SetShellFolder(HKEY root, const char* key, const char* name, const char* value)
    {
        HKEY k = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(root, key, &k));
        ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(k, name, 0, REG_SZ, (const BYTE*)value, (DWORD)strlen(value) + 1));
        RegCloseKey(k);
    }

    std::string m_dir;
    std::map<std::string, std::optional<std::string>> m_saved;
};

const char kShell[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

TEST_F(SysFolderTest, FontsFolderFromTheShellFolderOrTheSystem)
{
    EXPECT_STREQ("/usr/share/fonts", KvSystemInfo::GetFontsFolder());
    // fontconfig's folders for this user, the old ~/.fonts among them, as every program here
    // takes its fonts from.
    std::vector<KvString> all = KvSystemInfo::GetFontFolderList();
    ASSERT_TRUE(KvFontconfigAvailable());
    auto listed = [&](const char* folder) {
        return std::any_of(all.begin(), all.end(), [&](const KvString& f) { return strcmp(f, folder) == 0; });
    };
    EXPECT_TRUE(listed("/usr/share/fonts"));
    EXPECT_TRUE(listed("/home/u/.fonts"));
    EXPECT_TRUE(listed("/home/u/.local/share/fonts"));

    SetShellFolder(HKEY_CURRENT_USER, kShell, "Fonts", "D:\\MyFonts");
    EXPECT_STREQ("D:\\MyFonts\\", KvSystemInfo::GetFontsFolder());
    all = KvSystemInfo::GetFontFolderList();
    ASSERT_EQ(1u, all.size());
    EXPECT_STREQ("D:\\MyFonts\\", all[0]);

    SetShellFolder(HKEY_CURRENT_USER, kShell, "Fonts", "");
    EXPECT_STREQ("/usr/share/fonts", KvSystemInfo::GetFontsFolder());
}

// fontconfig's configuration is read once per process, yet it is the configuration of the
// environment asked under: another HOME has its own folders.
TEST_F(SysFolderTest, TheFontFoldersFollowTheEnvironment)
{
    auto listed = [](const char* folder) {
        const std::vector<KvString> all = KvSystemInfo::GetFontFolderList();
        return std::any_of(all.begin(), all.end(), [&](const KvString& f) { return strcmp(f, folder) == 0; });
    };
    ASSERT_TRUE(listed("/home/u/.fonts"));
    Set("HOME", "/home/v");
    EXPECT_TRUE(listed("/home/v/.fonts"));
    EXPECT_FALSE(listed("/home/u/.fonts"));
    Set("XDG_DATA_HOME", "/data/v");
    EXPECT_TRUE(listed("/data/v/fonts"));
    Set("HOME", "/home/u");
    Set("XDG_DATA_HOME", nullptr);
    EXPECT_TRUE(listed("/home/u/.fonts"));
    EXPECT_FALSE(listed("/data/v/fonts"));
}

// fontconfig's answers kept beside the font names are what the next process gets while the
// configuration files they were read from stand as they were; an edit of one, or a file that is
// not a whole answers file, has them read from fontconfig again.
TEST_F(SysFolderTest, KeptFontconfigAnswersStandWhileTheirConfigurationDoes)
{
    const std::string conf = m_dir + "/fonts.conf", kept = m_dir + "/cache/font-names.fontconfig";
    auto configure = [&](const char* folder) {
        std::ofstream(conf) << "<?xml version=\"1.0\"?>\n<fontconfig><dir>" << m_dir << "/" << folder
                            << "</dir></fontconfig>\n";
    };
    auto folders = [] {
        std::string all;
        for (const std::string& f : KvFontconfigFontFolders())
            all += f + ";";
        return all;
    };
    auto read = [&] {
        std::ifstream in(kept, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    // Another process: the answers are read again when the environment has changed under them.
    auto anotherProcess = [&](const std::string& answers) {
        Set("HOME", "/home/v");
        folders();
        std::ofstream(kept, std::ios::binary) << answers;
        Set("HOME", "/home/u");
    };
    Set("KV_FONT_NAME_CACHE", (m_dir + "/cache/font-names").c_str());
    Set("FONTCONFIG_FILE", conf.c_str());
    configure("a");
    ASSERT_EQ(folders(), m_dir + "/a;");
    const std::string answers = read();
    ASSERT_NE(answers.find("folder\t"), std::string::npos);

    // Answers that name another folder, as if the configuration had said so when they were kept.
    std::string forged = answers;
    const auto hex = [](const std::string& text) {
        std::string out;
        char b[3];
        for (unsigned char c : text) {
            snprintf(b, sizeof b, "%02x", c);
            out += b;
        }
        return out;
    };
    const size_t at = forged.find(hex(m_dir + "/a"));
    ASSERT_NE(at, std::string::npos);
    forged.replace(at, hex(m_dir + "/a").size(), hex(m_dir + "/kept"));
    anotherProcess(forged);
    EXPECT_EQ(folders(), m_dir + "/kept;") << "the kept answers are used";

    anotherProcess(forged.substr(0, forged.size() - 5));
    EXPECT_EQ(folders(), m_dir + "/a;") << "a file cut short is read again";

    anotherProcess(forged);
    configure("edited");  // another size too: a modification time may not have moved yet
    EXPECT_EQ(folders(), m_dir + "/edited;") << "an edited configuration file is read again";
    EXPECT_NE(read().find(hex(m_dir + "/edited")), std::string::npos);
}

TEST_F(SysFolderTest, ShellFoldersEndWithABackslash)
{
    EXPECT_STREQ("/home/u/Documents\\", KvSystemInfo::GetPersonalFolder());
    EXPECT_STREQ("/home/u/Desktop\\", KvSystemInfo::GetDesktopFolder());
    EXPECT_STREQ("/home/u/.config/autostart\\", KvSystemInfo::GetStartupFolder());
    EXPECT_STREQ("/home/u/.local/share/applications\\", KvSystemInfo::GetProgramsFolder());
    SetShellFolder(HKEY_CURRENT_USER, kShell, "Desktop", "E:\\Desk\\");
    EXPECT_STREQ("E:\\Desk\\", KvSystemInfo::GetDesktopFolder());
    SetShellFolder(HKEY_CURRENT_USER, kShell, "Start Menu", "E:\\Menu\\");
    EXPECT_STREQ("E:\\Menu\\", KvSystemInfo::GetStartMenuFolder());

    EXPECT_STREQ("C:\\Program Files\\", KvSystemInfo::GetProgramFilesFolder());
    EXPECT_STREQ("C:\\Program Files\\Common Files\\", KvSystemInfo::GetCommonFilesFolder());
    SetShellFolder(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir", "D:\\Apps");
    EXPECT_STREQ("D:\\Apps\\", KvSystemInfo::GetProgramFilesFolder());
    EXPECT_STREQ("D:\\Apps\\Common Files\\", KvSystemInfo::GetCommonFilesFolder());
}

TEST_F(SysFolderTest, TempFolderFromTheEnvironment)
{
    EXPECT_STREQ("", KvSystemInfo::GetTempFolder());
    Set("TMP", "/var/tmp");
    EXPECT_STREQ("/var/tmp\\", KvSystemInfo::GetTempFolder());
    Set("TEMP", "C:\\Temp\\");
    EXPECT_STREQ("C:\\Temp\\", KvSystemInfo::GetTempFolder());
    EXPECT_STREQ("", KvSystemInfo::GetCDDrive());
}

}  // namespace
