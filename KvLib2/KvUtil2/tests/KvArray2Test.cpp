/*
 * Checks the two growing arrays through their counts, capacities and contents. The tests build
 * small arrays whose second template argument is the growth step, then write, insert or remove at
 * chosen indexes and read back through GetAt. Reaching past the end through ElementAt is itself
 * what grows an array, so the expected numbers depend on the order of the calls.
 */
#include "KvUtil2/KvArray2.h"
#include "KvUtil2/KvRect.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(KvArray2, GrowsInStepsOfN)
{
    KvArray2<int, 5> a;
    EXPECT_EQ(a.GetCapacity(), 0);
    a.ElementAt(0) = 1;
    EXPECT_EQ(a.GetCapacity(), 5);
    EXPECT_EQ(a.GetCount(), 1);
    a.ElementAt(4) = 5;
    EXPECT_EQ(a.GetCapacity(), 5);
    EXPECT_EQ(a.GetCount(), 5);
    EXPECT_EQ(*a.GetAt(2), 0);  // the gap was reset
    a.ElementAt(5) = 6;
    EXPECT_EQ(a.GetCapacity(), 10);
    EXPECT_EQ(a.GetCount(), 6);
    EXPECT_EQ(*a.GetAt(0), 1);  // kept across the growth
    EXPECT_EQ(*a.GetAt(4), 5);
    // Index 12 needs 13 elements, which rounds up to three steps of 5; the call alone grows the
    // array, with nothing assigned.
    a.ElementAt(12);
    EXPECT_EQ(a.GetCapacity(), 15);
}

TEST(KvArray2, InsertRemoveKeepOrder)
{
    KvArray2<std::string, 2> a;
    a.Add("b");
    a.Add("d");
    a.InsertAt(0, "a");  // a full array grows before the shift
    a.InsertAt(2, "c");
    a.InsertAt(6, "g");  // past the end: default elements fill the gap
    ASSERT_EQ(a.GetCount(), 7);
    const char* expected[] = {"a", "b", "c", "d", "", "", "g"};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(*a.GetAt(i), expected[i]) << i;
    a.RemoveAt(1);
    // Removing b moved g from index 6 to 5, so this takes g and leaves a, c, d and the two empty
    // strings.
    a.RemoveAt(5);
    a.RemoveAt(9);  // out of range: nothing
    ASSERT_EQ(a.GetCount(), 5);
    EXPECT_EQ(*a.GetAt(1), "c");
    EXPECT_EQ(*a.GetAt(3), "");

    KvArray2<std::string, 2> copy(a);
    a.ElementAt(0) = "changed";
    EXPECT_EQ(*copy.GetAt(0), "a");
    EXPECT_EQ(copy.GetCount(), 5);

    int capacity = a.GetCapacity();
    a.SetCount(0);
    EXPECT_EQ(a.GetCount(), 0);
    EXPECT_EQ(a.GetCapacity(), capacity);
}

TEST(KvArray2, RectsDefaultToTheEmptyValue)
{
    KvArray2<KvRect, 100> rects;
    rects.ElementAt(3) = KvRect(1, 2, 3, 4);
    EXPECT_EQ(rects.GetCapacity(), 100);
    EXPECT_TRUE(rects.GetAt(0)->IsEmpty());
    EXPECT_EQ(*rects.GetAt(3), KvRect(1, 2, 3, 4));
}

TEST(KvPtrArray2, GrowthFillsWithNull)
{
    KvPtrArray2<int*, 5> a;
    int x = 1, y = 2, z = 3;
    a.ElementAt(7) = &x;
    // The 8 elements needed plus the step of 5; KvArray2 in the first test rounds up to a multiple
    // of 5 instead.
    EXPECT_EQ(a.GetCapacity(), 13);
    EXPECT_EQ(a.GetCount(), 8);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(*a.GetAt(i), nullptr) << i;

    a.InsertAt(0, &y);  // within the count
    a.InsertAt(a.GetCount(), &z);  // at the count: appends
    EXPECT_EQ(a.GetCount(), 10);
    EXPECT_EQ(*a.GetAt(0), &y);
    EXPECT_EQ(*a.GetAt(8), &x);
    EXPECT_EQ(*a.GetAt(9), &z);
    a.RemoveAt(0);
    EXPECT_EQ(a.GetCount(), 9);
    EXPECT_EQ(*a.GetAt(7), &x);

    // Inserting into a full array grows it once and keeps the count exact.
    KvPtrArray2<int*, 1> full;
    full.Add(&x);
    full.Add(&y);
    // Uses up whatever room the growth left, so that the insertion below meets a full array.
    while (full.GetCount() < full.GetCapacity())
        full.Add(&x);
    LONG count = full.GetCount();
    int* last = *full.GetAt(count - 1);
    full.InsertAt(1, &z);
    EXPECT_EQ(full.GetCount(), count + 1);
    EXPECT_EQ(*full.GetAt(1), &z);
    EXPECT_EQ(*full.GetAt(count), last);
}

}  // namespace
