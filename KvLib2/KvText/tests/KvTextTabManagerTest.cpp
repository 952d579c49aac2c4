// Tab stops: explicit stops in insertion order, the default grid and the interval's guard.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "KvText/KvTextTabManager.h"

namespace {

// AddTab takes the pointer by reference and nulls it, so the caller is left without a pointer to
// the stop it handed over.
void Add(KvTextTabManager& m, float position, LONG kind = 0)
{
    KvTextTab* tab = new KvTextTab;
    tab->SetPosition(position);
    tab->SetKind(kind);
    m.AddTab(tab);
    EXPECT_EQ(tab, nullptr);
}

// GetNextTabPosition moves its argument to the stop found; x is a copy here, so the caller's value
// stays and the new position is returned.
float Next(KvTextTabManager& m, float x)
{
    m.GetNextTabPosition(x);
    return x;
}

}  // namespace

TEST(KvTextTabManager, DefaultStopsLieOnTheIntervalGrid)
{
    KvTextTabManager m;
    struct {
        // The default interval is 30. A grid stop that is almost reached is skipped: from 29.98
        // the next stop is still 30, but from 29.995 it is 60. Standing on 30 also gives 60, and
        // -10 gives 0.
        float x, end;
    } cases[] = {{0, 30}, {29.98f, 30}, {29.995f, 60}, {30, 60}, {45, 60}, {-10, 0}};
    for (auto& c : cases) {
        float x = c.x;
        // Null means that no explicit stop was used; x has still been moved to the grid.
        EXPECT_EQ(m.GetNextTabPosition(x), nullptr);
        EXPECT_FLOAT_EQ(x, c.end) << c.x;
    }
    EXPECT_TRUE(m.SetInterval(12.5f));
    EXPECT_FLOAT_EQ(Next(m, 13), 25);
}

TEST(KvTextTabManager, AZeroNegativeOrNonFiniteIntervalIsRefused)
{
    KvTextTabManager m;
    // A refused value must leave the old interval in force, so 45 still goes to 60.
    for (float bad : {0.0f, -30.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        EXPECT_FALSE(m.SetInterval(bad));
        EXPECT_EQ(m.GetInterval(), 30.0f);
        EXPECT_FLOAT_EQ(Next(m, 45), 60);
    }
}

TEST(KvTextTabManager, ExplicitStopsAreSearchedInInsertionOrderByKind)
{
    KvTextTabManager m;
    Add(m, 200);
    Add(m, 100);
    EXPECT_FLOAT_EQ(Next(m, 50), 200);  // the first added qualifying stop wins, not the nearest

    KvTextTabManager left;
    Add(left, 100);
    EXPECT_FLOAT_EQ(Next(left, 98.9f), 100);
    // With only 0.5 to go, the search falls back to the grid, where the next multiple of 30 is
    // 120.
    EXPECT_FLOAT_EQ(Next(left, 99.5f), 120);  // a left stop must lie more than 0.999 beyond x

    // Kinds 1 and 2 still qualify when x stands exactly on the stop, which a kind-0 stop does not.
    for (LONG kind : {1, 2}) {
        KvTextTabManager aligned;
        Add(aligned, 100, kind);
        float x = 100;
        ASSERT_NE(aligned.GetNextTabPosition(x), nullptr);
        EXPECT_EQ(x, 100.0f);
        EXPECT_FLOAT_EQ(Next(aligned, 100.5f), 120);
    }
}

TEST(KvTextTabManager, StopsAtTheSamePositionReplaceAndRemovalsFindTheirStop)
{
    KvTextTabManager m;
    Add(m, 100, 0);
    Add(m, 100, 1);
    EXPECT_EQ(m.GetCount(), 1);
    float x = 100;
    ASSERT_NE(m.GetNextTabPosition(x), nullptr);  // the kind-1 stop replaced the kind-0 one
    // Near 100 a float can tell 100.0001 from 100, so this is a second stop and not a replacement.
    Add(m, 100.0001f);
    EXPECT_EQ(m.GetCount(), 2);

    m.RemoveTabAt(100.0001f);
    EXPECT_EQ(m.GetCount(), 1);
    // Removing at a position without a stop, or by an unknown id as below, changes nothing.
    m.RemoveTabAt(55);
    EXPECT_EQ(m.GetCount(), 1);
    x = 100;
    KvTextTab* kept = m.GetNextTabPosition(x);
    m.RemoveTabById(kept->GetId() + 1000);
    EXPECT_EQ(m.GetCount(), 1);
    m.RemoveTabById(kept->GetId());
    EXPECT_EQ(m.GetCount(), 0);
    Add(m, 10);
    Add(m, 20);
    x = 0;
    // From 0 the first added stop, 10, qualifies, and that is the one removed by pointer.
    m.RemoveTab(m.GetNextTabPosition(x));
    EXPECT_EQ(m.GetCount(), 1);
    m.RemoveAll();
    EXPECT_EQ(m.GetCount(), 0);

    KvTextTab a;
    // A copy takes a new, larger id, so removing by id cannot confuse it with its source.
    KvTextTab b(a);
    EXPECT_NE(a.GetId(), b.GetId());
    EXPECT_GT(b.GetId(), a.GetId());
}
