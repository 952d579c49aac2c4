// The utility library's services that come from the calling thread's registry: string
// resources from the registry's module and the shared heap manager.
#include "KvApp/KvStandaloneApp.h"
#include "KvUtil2/KvMiniHeap.h"
#include "KvUtil2/KvString.h"
#include "KvUtil2/tests/KvStringTestTable.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

TEST(KvStringResource, ThreadRegistryGivesTheModule)
{
    KvStandaloneApp app(true);
    KvString s;
    EXPECT_TRUE(s.LoadString(9002));
    EXPECT_STREQ(s.GetText(), "world");
    EXPECT_STREQ(KvString((UINT)9002).GetText(), "world");

    EXPECT_EQ(s.FormatResource(9001, "you", 7), 12);
    EXPECT_STREQ(s.GetText(), "Hello you, 7");

    // %s takes a string ID; the arguments after it stay lined up with their conversions.
    EXPECT_GT(s.FormatResourceEx(9003, 9002, 5, 9004, 2.5, 9004), 0);
    EXPECT_STREQ(s.GetText(), "world|5|42|2.5|   42|");

    // A thread without a registry loads nothing and keeps the string.
    bool loaded = true;
    KvString kept("kept");
    std::thread([&] { loaded = kept.LoadString(9002); }).join();
    EXPECT_FALSE(loaded);
    EXPECT_STREQ(kept.GetText(), "kept");
}

TEST(KvMiniHeapManager, SharedThroughTheRegistry)
{
    KvStandaloneApp app(true);
    KvInterfacePtr<IKvUnknown> first, second;
    ASSERT_TRUE(KvGetApp()->GetSingleton(CLSID_KvMiniHeapManager, IID_IKvUnknown, &first, 0, false));
    ASSERT_TRUE(KvGetApp()->GetSingleton(CLSID_KvMiniHeapManager, IID_IKvUnknown, &second, 0, false));
    KvMiniHeapManager* manager = KvMiniHeapManager::FromUnknown(first);
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(KvMiniHeapManager::FromUnknown(second), manager);
    KvMiniHeap* bands = manager->GetHeap(108, 100);
    void* block = bands->Alloc(108);
    ASSERT_NE(block, nullptr);
    bands->Free(block);
}

}  // namespace
