// A creator that runs out of memory anywhere in its effect's construction hands back null, never
// an exception or a half-built effect, and leaves nothing allocated behind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "plugin/effects/tests/KvTextEffectTestSupport.h"
#include "plugin/effects/KvTextEffectsBasic.h"
#include "plugin/effects/KvTextEffectsMarble.h"
#include "plugin/effects/KvTextEffectsTexture.h"
#include "KvLib2/KvUtil2/tests/KvReplacedAllocation.h"


namespace {

// While armed, the allocation with this number (counting from 0) fails.
long g_failAt = -1;
long g_allocations = 0;
long g_live = 0;

void* Allocate(std::size_t size)
{
    if (g_failAt >= 0 && g_allocations++ == g_failAt)
        return nullptr;
    void* p = std::malloc(size ? size : 1);
    if (p)
        ++g_live;
    return p;
}

void Free(void* p)
{
    if (p) {
        --g_live;
        std::free(p);
    }
}

}  // namespace

KV_REPLACE_GLOBAL_ALLOCATION(Allocate, Free)

TEST(KvTextEffectAllocation, ACreatorOutOfMemoryGivesNullAndLeaksNothing)
{
    KvEffectTestApp env;
    // One of each shape of build: plain layers, a colour fill and a letter callback, gradients
    // over textures, three layers with the gilded rim.
    KvPSTextEffect* (*const creators[])() = {CreateTextEffectPlain, CreateTextEffectPipeFilled,
                                              CreateTextEffectWoodPanelTextureBevel,
                                              CreateTextEffectMarbleBevelledGilded};
    for (auto create : creators) {
        delete create();  // anything made once on first use is made now
        int failures = 0;
        for (long n = 0;; ++n) {
            const long live = g_live;
            g_allocations = 0;
            g_failAt = n;
            KvPSTextEffect* effect = create();
            g_failAt = -1;
            if (effect) {
                EXPECT_GT(effect->GetDescriptorCount(), 0);
                delete effect;
                EXPECT_EQ(g_live, live);
                break;  // no allocation was left to fail
            }
            ++failures;
            EXPECT_EQ(g_live, live) << "allocation " << n << " failed";
        }
        EXPECT_GT(failures, 1);
    }
}
