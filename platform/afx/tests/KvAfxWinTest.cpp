#include "platform/afx/KvAfxWin.h"
#include "platform/win32/KvWinRegistry.h"

#include <filesystem>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

class TestApp : public CWinApp {
public:
    int inits = 0, exits = 0;
    BOOL InitInstance() override
    {
        ++inits;
        initState = AfxGetModuleState();
        return TRUE;
    }
    int ExitInstance() override
    {
        ++exits;
        return 0;
    }
    AFX_MODULE_STATE* initState = nullptr;
};

// Every test gets a registry folder of its own.
class KvAfxProfile : public testing::Test {
protected:
    void SetUp() override
    {
        dir = testing::TempDir() + "/kvafx-" + std::to_string(getpid()) + "-" +
                          testing::UnitTest::GetInstance()->current_test_info()->name();
        // A process id comes round again: what an earlier run of that id left must not be read.
        std::filesystem::remove_all(dir);
        mkdir(dir.c_str(), 0700);
        setenv("KV_REGISTRY_DIR", dir.c_str(), 1);
        ASSERT_STREQ(KvRegistryFolder(), dir.c_str());
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    std::string dir;
};

}  // namespace

TEST(KvAfxWin, ModuleRunStartsAndEndsTheApplicationInItsOwnState)
{
    TestApp app;
    EXPECT_EQ(AfxGetApp(), &app);
    {
        KvAfxModuleRun run(app);
        EXPECT_TRUE(run.Started());
        EXPECT_EQ(app.inits, 1);
        EXPECT_EQ(app.initState, AfxGetStaticModuleState());
        // Named after the module's file when it has no name of its own.
        ASSERT_NE(app.m_pszAppName, nullptr);
        EXPECT_STREQ(app.m_pszAppName, "KvPlatformAfx_tests");
        EXPECT_NE(app.m_hInstance, nullptr);
    }
    EXPECT_EQ(app.exits, 1);
}

TEST(KvAfxWin, ManagedStateIsRestoredOnEveryWayOut)
{
    AFX_MODULE_STATE other;
    AFX_MODULE_STATE* outer = AfxSetModuleState(&other);
    try {
        AFX_MANAGE_STATE(AfxGetStaticModuleState());
        EXPECT_EQ(AfxGetModuleState(), AfxGetStaticModuleState());
        throw 1;
    } catch (int) {
    }
    EXPECT_EQ(AfxGetModuleState(), &other);
    EXPECT_EQ(AfxGetApp(), nullptr);  // the other state has no application
    AfxSetModuleState(outer);
}

TEST_F(KvAfxProfile, ValuesLiveUnderTheCompanyAndApplicationKeys)
{
    CWinApp app("Lumvero");
    // Without a registry key nothing is stored and the defaults come back.
    EXPECT_FALSE(app.WriteProfileInt("Settings", "Current Aspect", 1));
    EXPECT_EQ(app.GetProfileInt("Settings", "Current Aspect", 7), 7u);

    app.SetRegistryKey("Brindlemoor");
    EXPECT_STREQ(app.m_pszProfileName, "Lumvero");
    EXPECT_TRUE(app.WriteProfileInt("Settings", "Current Font Style", 4));
    EXPECT_TRUE(app.WriteProfileString("Settings", "Current Text", "Your Text Here"));
    const BYTE blob[] = {1, 0, 2, 0xFF};
    EXPECT_TRUE(app.WriteProfileBinary("Settings", "Custom Colours", blob, sizeof blob));

    EXPECT_EQ(app.GetProfileInt("settings", "current font style", 0), 4u);
    EXPECT_STREQ(app.GetProfileString("Settings", "Current Text", "x"), "Your Text Here");
    EXPECT_STREQ(app.GetProfileString("Settings", "Missing", "fallback"), "fallback");
    // A value of another type is not read as an integer.
    EXPECT_EQ(app.GetProfileInt("Settings", "Current Text", 9), 9u);
    BYTE* data = nullptr;
    UINT bytes = 0;
    ASSERT_TRUE(app.GetProfileBinary("Settings", "Custom Colours", &data, &bytes));
    EXPECT_EQ(bytes, sizeof blob);
    EXPECT_EQ(0, memcmp(data, blob, sizeof blob));
    delete[] data;

    // The values sit at HKEY_CURRENT_USER\Software\Brindlemoor\Lumvero\Settings.
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Brindlemoor\\Lumvero\\Settings", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    DWORD value = 0, type = 0, size = sizeof value;
    EXPECT_EQ(RegQueryValueExA(key, "Current Font Style", nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(value, 4u);
    RegCloseKey(key);

    // A null value removes the entry.
    EXPECT_TRUE(app.WriteProfileString("Settings", "Current Text", nullptr));
    EXPECT_STREQ(app.GetProfileString("Settings", "Current Text", "gone"), "gone");
}
