/*
 * Checks a set that keeps dirty areas in at most four rectangles, trading exactness for a small
 * fixed size. The tests add rectangles and compare the slots in order, since the order shows which
 * slot grew, was emptied or was used again. A seeded random run checks the rule that matters to
 * drawing: whatever was added stays covered. The rest covers clipping, subtracting, bounds and
 * replacing the contents by a region.
 */
#include <gtest/gtest.h>

#include "KvGfxScreen/KvGfxDirtyRectSet.h"

#include <cstdlib>
#include <vector>

namespace {

// Lists emptied slots too, since GetCount still includes them.
std::vector<KvRect> Slots(const KvGfxDirtyRectSet& set)
{
    std::vector<KvRect> out;
    for (int i = 0; i < set.GetCount(); ++i)
        out.push_back(set.GetSlot(i));
    return out;
}

struct MergeCase {
    const char* name;
    std::vector<KvRect> adds;
    std::vector<KvRect> expected;
};

TEST(KvGfxDirtyRectSet, AddRectMergesOverlapsAndKeepsAtMostFour)
{
    // In the fifth-rectangle case the first slot grows from 10 by 10 to 14 by 10, adding 40 to its
    // area, far less than any other slot would need.
    const MergeCase cases[] = {
        {"touching edges stay apart", {{0, 0, 10, 10}, {10, 0, 20, 10}}, {{0, 0, 10, 10}, {10, 0, 20, 10}}},
        // Only the first overlapping slot grows, although it then overlaps the second.
        {"first overlap grows", {{0, 0, 10, 10}, {10, 0, 20, 10}, {5, 5, 15, 15}}, {{0, 0, 15, 15}, {10, 0, 20, 10}}},
        {"fifth joins the slot it grows least",
         {{0, 0, 10, 10}, {100, 0, 110, 10}, {0, 100, 10, 110}, {100, 100, 110, 110}, {12, 0, 14, 10}},
         {{0, 0, 14, 10}, {100, 0, 110, 10}, {0, 100, 10, 110}, {100, 100, 110, 110}}},
        // (50, 0, 60, 10) lies as far from the first slot as from the second: the earlier grows.
        {"ties go to the earlier slot",
         {{0, 0, 10, 10}, {100, 0, 110, 10}, {0, 500, 10, 510}, {500, 500, 510, 510}, {50, 0, 60, 10}},
         {{0, 0, 60, 10}, {100, 0, 110, 10}, {0, 500, 10, 510}, {500, 500, 510, 510}}},
    };
    for (const MergeCase& c : cases) {
        KvGfxDirtyRectSet set;
        for (const KvRect& r : c.adds)
            set.AddRect(r);
        EXPECT_EQ(Slots(set), c.expected) << c.name;
    }
}

TEST(KvGfxDirtyRectSet, ManyRandomAddsStayWithinFourSlotsAndCoverEverything)
{
    // A fixed seed keeps the sequence the same on each run with one C library, so a failure can be
    // repeated.
    srand(7);
    KvGfxDirtyRectSet set;
    std::vector<KvRect> added;
    for (int i = 0; i < 200; ++i) {
        LONG x = rand() % 1000, y = rand() % 1000;
        // Sides run from 1 to 50, so no rectangle is empty.
        KvRect r(x, y, x + 1 + rand() % 50, y + 1 + rand() % 50);
        set.AddRect(r);
        added.push_back(r);
        ASSERT_LE(set.GetCount(), 4);
    }
    KvGfxRegion covered = set.GetRegion();
    for (const KvRect& r : added) {
        KvGfxRegion rest(r);
        // What remains of an added rectangle after taking away the set's region must be nothing;
        // merging may cover more, never less.
        rest.Subtract(covered);
        EXPECT_TRUE(rest.IsEmpty());
    }
}

TEST(KvGfxDirtyRectSet, ClipSubtractAndBounds)
{
    KvGfxDirtyRectSet set;
    set.AddRect(KvRect(0, 0, 10, 10));
    // Clip returns false when nothing is left inside the rectangle.
    EXPECT_FALSE(set.Clip(KvRect(50, 50, 60, 60)));
    EXPECT_TRUE(set.IsEmpty());

    struct SubtractCase {
        KvRect cut;
        KvRect left;  // what the slot becomes; right <= left means emptied
    };
    const SubtractCase cuts[] = {
        {{0, 0, 100, 100}, {0, 0, 0, 0}},        // the whole slot
        {{40, 40, 60, 60}, {0, 0, 100, 100}},    // a hole: the remainders span the slot again
        {{50, 0, 100, 100}, {0, 0, 50, 100}},    // the right half
        {{200, 200, 300, 300}, {0, 0, 100, 100}}, // elsewhere
    };
    for (const SubtractCase& c : cuts) {
        KvGfxDirtyRectSet s;
        s.AddRect(KvRect(0, 0, 100, 100));
        s.SubtractRegion(KvGfxRegion(c.cut));
        // Subtracting never lowers the count: a slot cut away whole stays in place as an empty
        // one.
        ASSERT_EQ(s.GetCount(), 1);
        if (c.left.right <= c.left.left)
            EXPECT_TRUE(KvGfxDirtyRectSet::IsSlotEmpty(s.GetSlot(0)));
        else
            EXPECT_EQ(s.GetSlot(0), c.left);
    }

    // An emptied slot is reused before the count grows.
    KvGfxDirtyRectSet reuse;
    reuse.AddRect(KvRect(0, 0, 10, 10));
    reuse.AddRect(KvRect(20, 0, 30, 10));
    reuse.SubtractRegion(KvGfxRegion(KvRect(0, 0, 10, 10)));
    reuse.AddRect(KvRect(50, 50, 60, 60));
    // The new rectangle takes slot 0, which was emptied, and so comes before the older one in slot
    // 1.
    EXPECT_EQ(Slots(reuse), (std::vector<KvRect>{{50, 50, 60, 60}, {20, 0, 30, 10}}));
    KvRect bounds;
    reuse.GetBounds(&bounds);
    EXPECT_EQ(bounds, KvRect(20, 0, 60, 60));

    KvGfxDirtyRectSet all;
    all.SetAll();
    all.GetBounds(&bounds);
    EXPECT_EQ(bounds, KvRect(-134217727, -134217727, 134217727, 134217727));
    KvGfxDirtyRectSet none;
    none.GetBounds(&bounds);
    EXPECT_TRUE(bounds.IsEmpty());
}

TEST(KvGfxDirtyRectSet, SetRegionReplacesWhatWasThere)
{
    KvGfxDirtyRectSet set;
    // Starts from a full set, so anything SetRegion failed to drop would show in the slots.
    set.SetAll();
    KvGfxRegion region(KvRect(0, 0, 10, 10));
    region.UnionRect(KvRect(40, 40, 50, 50));
    set.SetRegion(region);
    const std::vector<KvRect> expected = {KvRect(0, 0, 10, 10), KvRect(40, 40, 50, 50)};
    EXPECT_EQ(Slots(set), expected);
    set.SetRegion(KvGfxRegion());
    EXPECT_TRUE(set.IsEmpty());
}

} // namespace
