#include "KvUtil2/KvRegistryHooks.h"
#include "KvUtil2/KvString.h"
#include "platform/win32/KvWinResource.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string kLong(300, 'L');
const char kGreeting[] = "Hello %s, %d";
const char kWorld[] = "world";
const char kMixed[] = "%s|%d|%s|%.1f|%5s|";
const char kAnswer[] = "42";

const KvResourceEntry kStrings[] = {
    {RT_STRING, MAKEINTRESOURCEA(9001), LANG_NEUTRAL_DEFAULT, kGreeting, sizeof kGreeting - 1},
    {RT_STRING, MAKEINTRESOURCEA(9002), LANG_NEUTRAL_DEFAULT, kWorld, sizeof kWorld - 1},
    {RT_STRING, MAKEINTRESOURCEA(9003), LANG_NEUTRAL_DEFAULT, kMixed, sizeof kMixed - 1},
    {RT_STRING, MAKEINTRESOURCEA(9004), LANG_NEUTRAL_DEFAULT, kAnswer, sizeof kAnswer - 1},
    {RT_STRING, MAKEINTRESOURCEA(9005), LANG_NEUTRAL_DEFAULT, kLong.c_str(), 300},
};
KvModuleResources g_strings(kStrings);

TEST(KvStringResource, LoadsFromTheModuleTable)
{
    KvString s("old");
    EXPECT_TRUE(s.LoadString(nullptr, 9002));
    EXPECT_STREQ(s.GetText(), "world");
    EXPECT_FALSE(s.LoadString(nullptr, 9999));
    EXPECT_STREQ(s.GetText(), "");

    // Texts are cut at 255 characters by the load buffer.
    EXPECT_TRUE(s.LoadString(nullptr, 9005));
    EXPECT_EQ(s.GetLength(), 255);
    HINSTANCE mainProgram = nullptr;
    EXPECT_STREQ(KvString(mainProgram, 9002).GetText(), "world");
}

TEST(KvStringResource, RegistryHookGivesTheModule)
{
    KvRegistryHooks hooks;
    hooks.resourceModule = [](HINSTANCE* module) {
        *module = nullptr;  // the main program's table
        return true;
    };
    const KvRegistryHooks previous = KvInstallRegistryHooks(hooks);
    KvString s;
    EXPECT_TRUE(s.LoadString(9002));
    EXPECT_STREQ(s.GetText(), "world");
    KvInstallRegistryHooks(previous);
    EXPECT_FALSE(s.LoadString(9002));
}

}  // namespace
