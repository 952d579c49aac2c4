/*
 * Compares a random number manager's tables, cursors and permutations with the numbers a fixed
 * seed gives. Every test but the last takes its manager from one helper, which seeds the run
 * time's generator and then builds the manager, so the literal values hold only if nothing draws a
 * number in between. The last test gets the manager from a registry instead and checks that two
 * requests share one object.
 */
#include "KvApp/KvRandomNumberManager.h"
#include "KvApp/KvStandaloneApp.h"
#include "platform/win32/KvWinKernel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

// A manager built right after seeding the run time's rand with 1: its first floats come from
// 41, 18467, 6334 and its integers start at the 5001st value, 14341.
KvInterfacePtr<KvRandomNumberManager> MakeSeededManager()
{
    KvSrand(1);
    return KvInterfacePtr<KvRandomNumberManager>(new KvRandomNumberManager);
}

TEST(KvRandomNumberManager, TablesFollowTheRunTimeSequence)
{
    auto m = MakeSeededManager();
    ASSERT_EQ(m->GetFloatCount(), 5000);
    ASSERT_EQ(m->GetIntegerCount(), 5000);
    EXPECT_EQ(m->GetFloats()[0], 41.0f * 3.0518509e-05f);
    EXPECT_FLOAT_EQ(m->GetFloats()[0], 0.0012512589f);
    EXPECT_FLOAT_EQ(m->GetFloats()[1], 0.56358534f);
    EXPECT_FLOAT_EQ(m->GetFloats()[2], 0.19330424f);
    EXPECT_EQ(m->GetFloats()[4999], 25519.0f * 3.0518509e-05f);
    const LONG firstIntegers[] = {14341, 26197, 8545, 1654, 7158};
    EXPECT_TRUE(std::equal(std::begin(firstIntegers), std::end(firstIntegers), m->GetIntegers()));

    const float* f = m->GetFloats();
    // The factor is about 1/32767, so the largest rand value, 32767, gives about 1.0; that is why
    // the upper bound is inclusive.
    EXPECT_TRUE(std::all_of(f, f + 5000, [](float v) { return v >= 0.0f && v <= 1.0f; }));
    const LONG* n = m->GetIntegers();
    EXPECT_TRUE(std::all_of(n, n + 5000, [](LONG v) { return v >= 0 && v <= 32767; }));
}

TEST(KvRandomNumberManager, FloatCursorWrapsThroughEveryEntry)
{
    auto m = MakeSeededManager();
    const float* cursor = nullptr;
    // Indexes wrap both ways: 5003 gives entry 3, and -2 gives 5000 - 2 = 4998, where C++'s own
    // remainder would stay at -2.
    m->GetFloatCursor(5000, &cursor);
    EXPECT_EQ(cursor, m->GetFloats());
    m->GetFloatCursor(5003, &cursor);
    EXPECT_EQ(cursor, m->GetFloats() + 3);
    m->GetFloatCursor(-2, &cursor);  // still inside the table
    EXPECT_EQ(cursor, m->GetFloats() + 4998);

    m->GetFloatCursor(0, &cursor);
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ(m->NextFloat(cursor), m->GetFloats()[i]) << i;
    // The loop has used up all 5000 entries through the same cursor, so this read starts again at
    // entry 0. Passing the cursor or its address advances it alike.
    EXPECT_EQ(m->NextFloat(&cursor), m->GetFloats()[0]);
    EXPECT_EQ(m->NextFloat(&cursor), m->GetFloats()[1]);
}

TEST(KvRandomNumberManager, PermuteGivesPermutationsAndGrowsTheTables)
{
    auto m = MakeSeededManager();
    LONG one[1] = {7};
    // The 7 is overwritten: the array is output, filled with the indexes 0 to n - 1.
    m->Permute(one, 1);
    EXPECT_EQ(one[0], 0);

    // Swaps with table[k] mod n: 14341 % 6 = 1, 26197 % 6 = 1, 8545 % 6 = 1, 1654 % 6 = 4, ...
    std::vector<LONG> six(6);
    // The expected order results when slots 5, 4, 3, 2 and 1 of 0 1 2 3 4 5 are swapped in turn
    // with slots 1, 1, 1, 4 and 0 (7158 % 6 = 0).
    m->Permute(six.data(), 6);
    EXPECT_EQ(six, (std::vector<LONG>{3, 0, 5, 4, 2, 1}));

    std::vector<LONG> big(6000);
    // More elements than the 5000 table entries, so both tables have to grow to 6000.
    m->Permute(big.data(), 6000);
    EXPECT_EQ(m->GetFloatCount(), 6000);
    EXPECT_EQ(m->GetIntegerCount(), 6000);
    std::vector<LONG> sorted = big;
    std::sort(sorted.begin(), sorted.end());
    std::vector<LONG> identity(6000);
    std::iota(identity.begin(), identity.end(), 0);
    EXPECT_EQ(sorted, identity);
    EXPECT_NE(big, identity);
}

TEST(KvRandomNumberManager, CursorIntoReplacedTablesRestartsAtTheFirstEntry)
{
    auto m = MakeSeededManager();
    const float* cursor = nullptr;
    m->GetFloatCursor(10, &cursor);
    m->Initialise(20);
    // The cursor was at entry 10 of the table that Initialise replaced, so reading starts over in
    // the new one.
    EXPECT_EQ(m->NextFloat(cursor), m->GetFloats()[0]);
    m->Initialise(0);
    // With no entries there is nothing to wrap to: the cursor becomes null and reading it gives 0.
    m->GetFloatCursor(3, &cursor);
    EXPECT_EQ(cursor, nullptr);
    EXPECT_EQ(m->NextFloat(cursor), 0.0f);
}

TEST(KvRandomNumberManager, IsAPerThreadSharedObjectOfTheBuiltInLibrary)
{
    KvStandaloneApp app(true);
    // Declared after the registry, so these references are released before it is destroyed.
    KvInterfacePtr<KvRandomNumberManager> a, b;
    ASSERT_TRUE(app.GetSingleton(CLSID_KvRandomNumberManager, IID_IKvRandomNumberManager, &a, 0, true));
    ASSERT_TRUE(app.GetSingleton(CLSID_KvRandomNumberManager, IID_IKvRandomNumberManager, &b, 0, true));
    EXPECT_EQ(a.Get(), b.Get());
    EXPECT_EQ(a->GetFloatCount(), 5000);

    KvInterfacePtr<IKvUnknown> unknown;
    EXPECT_TRUE(a->QueryInterface(IID_IKvUnknown, &unknown));
    EXPECT_EQ(a->GetRefCount(), 4);  // registry, a, b, unknown
}

}  // namespace
