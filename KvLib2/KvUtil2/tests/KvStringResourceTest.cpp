/*
 * Loads strings by number from the table that the included header registers, with the module given
 * directly or supplied by an installed hook. A number not in the table returns false and empties
 * the string.
 */
#include "KvUtil2/KvRegistryHooks.h"
#include "KvUtil2/KvString.h"
#include "KvStringTestTable.h"

#include <gtest/gtest.h>

#include <string>

namespace {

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
    // The hooks outlive this test's string, so the earlier set is put back; with it the load by
    // number alone fails again.
    const KvRegistryHooks previous = KvInstallRegistryHooks(hooks);
    KvString s;
    EXPECT_TRUE(s.LoadString(9002));
    EXPECT_STREQ(s.GetText(), "world");
    KvInstallRegistryHooks(previous);
    EXPECT_FALSE(s.LoadString(9002));
}

}  // namespace
