#include "KvUtil2/KvStdTypeArray.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

template <class A>
std::vector<float> Values(const A& a)
{
    return std::vector<float>(a.GetData(), a.GetData() + a.GetSize());
}

TEST(KvStdTypeArray, GrowsToTheStepAboveAndStaysAligned)
{
    KvStdTypeArray<float, 64> a;
    EXPECT_EQ(a.GetData(), nullptr);
    a.ElementAt(0) = 1.0f;
    EXPECT_EQ(a.GetCapacity(), 64);
    a.ElementAt(62) = 2.0f;
    a.ElementAt(63) = 3.0f;  // the last element of the block: no growth
    EXPECT_EQ(a.GetCapacity(), 64);
    EXPECT_EQ(a.GetSize(), 64);
    a.ElementAt(64);
    EXPECT_EQ(a.GetCapacity(), 128);

    KvStdTypeArray<BYTE, 64> b;
    b.SetSize(10);
    EXPECT_EQ(b.GetCapacity(), 64);
    b.SetSize(64);  // a resize to a size that reaches the capacity takes the next step
    EXPECT_EQ(b.GetCapacity(), 128);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a.GetData()) % 16, 0u);
    EXPECT_EQ(a.GetData()[0], 1.0f);
    EXPECT_EQ(a.GetData()[62], 2.0f);
    EXPECT_EQ(a.GetData()[30], 0.0f);

    a.SetSize(2);
    EXPECT_EQ(a.GetSize(), 2);
    a.SetSize(5);  // regrown elements read as zero, not as the old values
    EXPECT_EQ(Values(a), (std::vector<float>{1, 0, 0, 0, 0}));
}

TEST(KvStdTypeArray, InsertAndRemoveRanges)
{
    KvStdTypeArray<float, 4> a;
    const float first[] = {1, 2, 3};
    const float middle[] = {8, 9};
    a.InsertAt(0, first, 3);
    a.InsertAt(1, middle, 2);  // 5 needed reaches the capacity of 4: reallocated to 8
    EXPECT_EQ(a.GetCapacity(), 8);
    EXPECT_EQ(Values(a), (std::vector<float>{1, 8, 9, 2, 3}));
    a.InsertAt(99, middle, 1);  // an index past the size appends
    a.InsertAt(0, middle, 1);   // within capacity: the tail moves up in place
    EXPECT_EQ(Values(a), (std::vector<float>{8, 1, 8, 9, 2, 3, 8}));

    a.RemoveAt(1);  // one element
    EXPECT_EQ(Values(a), (std::vector<float>{8, 8, 9, 2, 3, 8}));
    a.RemoveAt(1, 3);  // [1, 3)
    EXPECT_EQ(Values(a), (std::vector<float>{8, 2, 3, 8}));
    a.RemoveAt(2, 100);  // an end past the size removes the rest
    EXPECT_EQ(Values(a), (std::vector<float>{8, 2}));
    a.RemoveAt(5);
    EXPECT_EQ(a.GetSize(), 2);

    KvStdTypeArray<float, 4> copy(a);
    a.ElementAt(0) = 7;
    EXPECT_EQ(Values(copy), (std::vector<float>{8, 2}));
}

}  // namespace
