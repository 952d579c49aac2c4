#include "KvUtil2/KvCpu.h"
#include "KvUtil2/KvMem.h"
#include "platform/win32/KvWinCpu.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <gtest/gtest.h>

namespace {

// Detects again as the given processor; puts the real one back afterwards.
class ForcedCpu {
public:
    explicit ForcedCpu(KvForcedProcessor p, bool osWithoutSSE = false)
    {
        KvCpuForceProcessor(p);
        KvCpuForceOSWithoutSSE(osWithoutSSE);
        KvCpuResetForTesting();
        KvCpuInit();
    }
    ~ForcedCpu()
    {
        KvCpuForceProcessor(KvProcessorNative);
        KvCpuForceOSWithoutSSE(false);
        KvCpuResetForTesting();
        KvCpuInit();
    }
};

TEST(Cpu, FeatureWordAndChoicesForEachProcessor)
{
    struct Case {
        KvForcedProcessor processor;
        bool osWithoutSSE;
        DWORD word;
        KvMemCopyRoutine copy;  // null: the run time's
        KvFloatInPlaceRoutine sqrt;
        KvFloatInPlaceRoutine recipSqrt;
        KvSinCosRoutine sinCos;
    } cases[] = {
        {KvProcessorX87, false, 0, nullptr, KvSqrtX87, KvRecipSqrtNewton, KvSinCosX87},
        {KvProcessorMMX, false, KV_CPU_MMX, nullptr, KvSqrtX87, KvRecipSqrtNewton, KvSinCosX87},
        {KvProcessor3DNow, false, KV_CPU_FXSR | KV_CPU_MMX | KV_CPU_MMX_EXT | KV_CPU_3DNOW | KV_CPU_3DNOW_EXT,
         KvMemCopyBlocks, KvSqrt3DNow, KvRecipSqrtNewton, KvSinCos3DNow},
        {KvProcessorSSE, false, KV_CPU_FXSR | KV_CPU_MMX | KV_CPU_SSE | KV_CPU_SSE2, nullptr,
         KvSqrtSSE, KvRecipSqrtSSE, KvSinCosX87},
        // An operating system that does not save SSE state hides SSE and SSE2.
        {KvProcessorSSE, true, KV_CPU_FXSR | KV_CPU_MMX, nullptr, KvSqrtX87, KvRecipSqrtNewton, KvSinCosX87},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "processor " << c.processor << " os without sse " << c.osWithoutSSE);
        ForcedCpu cpu(c.processor, c.osWithoutSSE);
        EXPECT_EQ(c.word, KvGetCpuFeatures());
        EXPECT_EQ(KvCpuHasMMX(), (c.word & KV_CPU_MMX) != 0);
        EXPECT_EQ(KvCpuHasSSE(), (c.word & KV_CPU_SSE) != 0);
        EXPECT_EQ(KvCpuHasSSE2(), (c.word & KV_CPU_SSE2) != 0);
        EXPECT_EQ(KvCpuHas3DNowExt(), (c.word & KV_CPU_3DNOW_EXT) != 0);
        EXPECT_EQ(KvCpuHasFxsr(), (c.word & KV_CPU_FXSR) != 0);
        if (c.copy)
            EXPECT_EQ(c.copy, KvMemCopySlot);
        else
            EXPECT_NE(KvMemCopyBlocks, KvMemCopySlot);
        EXPECT_NE(nullptr, KvMemMoveSlot);
        EXPECT_NE(nullptr, KvMemSetSlot);
        EXPECT_EQ(c.sqrt, KvSqrtSlot);
        EXPECT_EQ(c.recipSqrt, KvRecipSqrtSlot);
        EXPECT_EQ(c.sinCos, KvSinCosSlot);
    }
}

TEST(Cpu, TheEnvironmentChoosesTheProcessor)
{
    const char* old = getenv("KV_CPU");
    std::string saved = old ? old : "";
    setenv("KV_CPU", "3dnow", 1);
    KvCpuResetForTesting();
    KvCpuInit();
    EXPECT_EQ(KV_CPU_MMX | KV_CPU_FXSR | KV_CPU_MMX_EXT | KV_CPU_3DNOW | KV_CPU_3DNOW_EXT, KvGetCpuFeatures());
    EXPECT_EQ(KvMemCopyBlocks, KvMemCopySlot);
    setenv("KV_CPU", "x87", 1);
    KvCpuResetForTesting();
    KvCpuInit();
    EXPECT_EQ(0u, KvGetCpuFeatures());
    if (old)
        setenv("KV_CPU", saved.c_str(), 1);
    else
        unsetenv("KV_CPU");
    KvCpuResetForTesting();
    KvCpuInit();
}

TEST(Cpu, ChangingTheWordLeavesChosenRoutinesAlone)
{
    ForcedCpu cpu(KvProcessor3DNow);
    KvCpuClearFeatures(KV_CPU_3DNOW | KV_CPU_MMX_EXT);
    EXPECT_FALSE(KvCpuHas3DNow());
    EXPECT_TRUE(KvCpuHas3DNowExt());
    KvCpuInit();  // already initialised: nothing is chosen again
    EXPECT_EQ(KvMemCopyBlocks, KvMemCopySlot);
    EXPECT_EQ(KvSqrt3DNow, KvSqrtSlot);
    KvCpuSetFeatures(KV_CPU_SSE);
    EXPECT_TRUE(KvCpuHasSSE());
}

TEST(Cpu, ReciprocalSquareRootOnEachPath)
{
    float v = 4.0f;
    KvRecipSqrtNewton(&v);
    // 0x5f3759df - (0x40800000 >> 1) is 0.483115; one Newton step gives 0.499154.
    EXPECT_NEAR(0.499154f, v, 1e-6f);
    EXPECT_NE(0.5f, v);
    v = 4.0f;
    KvRecipSqrtSSE(&v);
    EXPECT_NEAR(0.5f, v, 0.5f * 1.5f / 4096.0f);
    float s = 2.0f;
    KvSqrtSSE(&s);
    EXPECT_EQ(sqrtf(2.0f), s);
    s = 2.0f;
    KvSqrtX87(&s);
    EXPECT_EQ(sqrtf(2.0f), s);
    for (float x : {1e-6f, 0.25f, 2.0f, 1234.5f, 3e7f}) {
        EXPECT_NEAR(sqrtf(x), Kv3DNowSqrt(x), sqrtf(x) * 2e-7f) << x;
    }
    EXPECT_EQ(0.0f, Kv3DNowSqrt(0.0f));
}

TEST(Cpu, SineAndCosineOnEachPath)
{
    for (KvSinCosRoutine routine : {KvSinCosX87, KvSinCos3DNow}) {
        float s = 5, c = 5, a = 0.0f;
        routine(&s, &c, &a);
        EXPECT_EQ(0.0f, s);
        EXPECT_EQ(1.0f, c);
    }
    KvCosSin far = Kv3DNowSinCos(30000.0f);
    EXPECT_EQ(0.0f, far.sine);
    EXPECT_EQ(1.0f, far.cosine);
    // Every octant and both signs.
    for (float a = -20.0f; a <= 20.0f; a += 0.0937f) {
        KvCosSin r = Kv3DNowSinCos(a);
        EXPECT_NEAR(sin((double)a), r.sine, 2e-6) << a;
        EXPECT_NEAR(cos((double)a), r.cosine, 2e-6) << a;
    }
    float s, c, a = 0.5f;
    KvSinCos(s, c, a);
    EXPECT_FLOAT_EQ((float)sin(0.5), s);
    EXPECT_FLOAT_EQ((float)cos(0.5), c);
    EXPECT_EQ(0.0f, Kv3DNowFabs(-0.0f));
    EXPECT_EQ(0.0f, std::signbit(Kv3DNowFabs(-0.0f)));
    EXPECT_EQ(3.5f, Kv3DNowFabs(-3.5f));
}

TEST(Cpu, ArrayAdditions)
{
    float f[5] = {1, 2, 3, 4, 5};
    KvFloatArrayAdd(f, 0.5f, 4);
    EXPECT_EQ(1.5f, f[0]);
    EXPECT_EQ(4.5f, f[3]);
    EXPECT_EQ(5.0f, f[4]);
    double d[2] = {1e16, 2};
    KvDoubleArrayAdd(d, 1.0, 2);
    EXPECT_EQ(1e16, d[0]);  // double rounding, not extended
    EXPECT_EQ(3.0, d[1]);
}

}  // namespace

// The one rule every chooser reads: the spans' 3DNow! directory needs the extensions and a
// save-state bit, the float routines only 3DNow! itself (a K6-2 runs MMX spans and 3DNow! floats).
TEST(Cpu, OneRuleForEveryChoiceAndItFollowsTheWord)
{
    struct Case {
        DWORD word;
        KvCpuVariant spans;
        bool mmx;
        KvCpuVariant floats;
    } cases[] = {
        {0, KvCpuVariantX87, false, KvCpuVariantX87},
        {KV_CPU_MMX, KvCpuVariantMMX, true, KvCpuVariantX87},
        {KV_CPU_MMX | KV_CPU_3DNOW, KvCpuVariantMMX, true, KvCpuVariant3DNow},
        {KV_CPU_MMX | KV_CPU_3DNOW | KV_CPU_3DNOW_EXT, KvCpuVariantMMX, true, KvCpuVariant3DNow},
        {KV_CPU_FXSR | KV_CPU_MMX | KV_CPU_3DNOW | KV_CPU_3DNOW_EXT, KvCpuVariant3DNow, true, KvCpuVariant3DNow},
        {KV_CPU_FXSR | KV_CPU_MMX | KV_CPU_SSE | KV_CPU_3DNOW | KV_CPU_3DNOW_EXT, KvCpuVariantSSE, true,
         KvCpuVariantSSE},
        {KV_CPU_SSE, KvCpuVariantSSE, false, KvCpuVariantSSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "word " << c.word);
        const KvCpuChoice choice = KvCpuChoose(c.word);
        EXPECT_EQ(c.spans, choice.spans);
        EXPECT_EQ(c.mmx, choice.spansMMX);
        EXPECT_EQ(c.floats, choice.floats);
    }
    ForcedCpu cpu(KvProcessor3DNow);
    EXPECT_EQ(KvCpuVariant3DNow, KvCpuChosen().spans);
    KvCpuClearFeatures(KV_CPU_3DNOW_EXT);
    EXPECT_EQ(KvCpuVariantMMX, KvCpuChosen().spans) << "a changed word is chosen for again";
    EXPECT_EQ(KvCpuVariant3DNow, KvCpuChosen().floats);
}
