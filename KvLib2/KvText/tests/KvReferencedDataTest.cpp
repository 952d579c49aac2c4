/*
 * Checks a counted object that carries a memory block and a number beside it. Interface pointers
 * to one object see the same block, and the count follows the holders. Replacing the block does
 * not free the old one, so whoever fetched it must.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "KvText/KvReferencedData.h"
#include "KvTextRegistry.h"

namespace {

TEST(KvReferencedData, TheRegistryMakesAnEmptyBlockThatHoldersShareUntilTheLastGoes)
{
    KvTextRegistry r;
    KvInterfacePtr<IKvReferencedData> first;
    ASSERT_TRUE(r.app.CreateInstance(CLSID_KvReferencedData, IID_IKvReferencedData, &first));
    EXPECT_EQ(first->GetData(), nullptr);
    EXPECT_EQ(first->GetValue(), 0u);

    void* block = KvNewReferencedBlock("shared", 7);
    // The number, 12, differs from the block's 7 bytes (six letters and the terminator), so
    // GetValue must return what was passed here.
    first->SetData(block, 12);
    // A plain pointer adds no reference, so the counts below are of the holders alone: 2, then 1.
    KvReferencedData* object = dynamic_cast<KvReferencedData*>(first.Get());
    ASSERT_NE(object, nullptr);
    {
        KvInterfacePtr<IKvReferencedData> second;
        ASSERT_TRUE(first->QueryInterface(IID_IKvReferencedData, &second));
        EXPECT_EQ(object->GetRefCount(), 2);
        EXPECT_EQ(second->GetData(), block);
        EXPECT_EQ(second->GetValue(), 12u);
    }
    // The other holder has gone; the block stays with the one left.
    EXPECT_EQ(object->GetRefCount(), 1);
    EXPECT_STREQ(static_cast<const char*>(first->GetData()), "shared");
}

TEST(KvReferencedData, AnswersItsOwnInterfaceAndTheRootOnly)
{
    KvInterfacePtr<KvReferencedData> data(KvReferencedData::CopyOf("abc", 3));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->GetValue(), 3u);
    // Three bytes leave out the literal's terminator, hence memcmp and not a string comparison.
    EXPECT_EQ(std::memcmp(data->GetData(), "abc", 3), 0);
    KvInterfacePtr<IKvUnknown> root;
    EXPECT_TRUE(data->QueryInterface(IID_IKvUnknown, &root));
    KvInterfacePtr<IKvTextFont> other;
    EXPECT_FALSE(data->QueryInterface(IID_IKvTextFont, &other));
    EXPECT_FALSE(other);
}

TEST(KvReferencedData, ReplacingTheBlockLeavesTheOldOneToItsHolder)
{
    KvInterfacePtr<KvReferencedData> data(new KvReferencedData(KvNewReferencedBlock("one", 4), 4));
    // Fetched before SetData, after which GetData returns the new block.
    void* old = data->GetData();
    data->SetData(KvNewReferencedBlock("two", 4), 4);
    EXPECT_STREQ(static_cast<const char*>(old), "one");
    ::operator delete(old);
    EXPECT_STREQ(static_cast<const char*>(data->GetData()), "two");
}

}  // namespace
