#include "KvUtil2/KvCpu.h"
#include "KvUtil2/KvMem.h"
#include "platform/win32/KvWinCpu.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <gtest/gtest.h>

namespace {

// Detects again as the given processor (on a machine that runs no vector extension beyond
// machineWidest); puts the real one back afterwards.
class ForcedCpu {
public:
    explicit ForcedCpu(KvForcedProcessor p, bool osWithoutSSE = false, int machineWidest = 2)
    {
        KvCpuForceProcessor(p);
        KvCpuForceOSWithoutSSE(osWithoutSSE);
        KvCpuForceMachineWidest(machineWidest);
        KvCpuResetForTesting();
        KvCpuInit();
    }
    ~ForcedCpu()
    {
        KvCpuForceProcessor(KvProcessorNative);
        KvCpuForceOSWithoutSSE(false);
        KvCpuForceMachineWidest(2);
        KvCpuResetForTesting();
        KvCpuInit();
    }
};

// KV_CPU left out of the environment for as long as the object lives, so that the native
// processor is the real one.
class WithoutCpuSetting {
public:
    WithoutCpuSetting()
    {
        const char* v = getenv("KV_CPU");
        m_had = v != nullptr;
        if (v)
            m_value = v;
        unsetenv("KV_CPU");
        KvCpuResetForTesting();
        KvCpuInit();
    }
    ~WithoutCpuSetting()
    {
        if (m_had)
            setenv("KV_CPU", m_value.c_str(), 1);
        KvCpuResetForTesting();
        KvCpuInit();
    }

private:
    bool m_had = false;
    std::string m_value;
};

// The widest level the real machine runs, and a level held to it.
KvCpuWide MachineWide()
{
    return KvWinCpuExecutesAvx512() ? KvCpuWideAvx512 : KvWinCpuExecutesAvx2() ? KvCpuWideAvx2 : KvCpuWideNone;
}
KvCpuWide Within(KvCpuWide level, KvCpuWide machine) { return level < machine ? level : machine; }
DWORD WideBits(KvCpuWide level)
{
    return (level >= KvCpuWideAvx2 ? KV_CPU_AVX2 : 0) | (level >= KvCpuWideAvx512 ? KV_CPU_AVX512 : 0);
}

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
    };
    const DWORD sse = KV_CPU_FXSR | KV_CPU_MMX | KV_CPU_SSE | KV_CPU_SSE2;
    const Case cases[] = {
        {KvProcessorX87, false, 0, nullptr, KvSqrtX87, KvRecipSqrtNewton, KvSinCosX87},
        {KvProcessorMMX, false, KV_CPU_MMX, nullptr, KvSqrtX87, KvRecipSqrtNewton, KvSinCosX87},
        {KvProcessor3DNow, false, KV_CPU_FXSR | KV_CPU_MMX | KV_CPU_MMX_EXT | KV_CPU_3DNOW | KV_CPU_3DNOW_EXT,
         KvMemCopyBlocks, KvSqrt3DNow, KvRecipSqrtNewton, KvSinCos3DNow},
        {KvProcessorSSE, false, KV_CPU_FXSR | KV_CPU_MMX | KV_CPU_SSE | KV_CPU_SSE2, nullptr,
         KvSqrtSSE, KvRecipSqrtSSE, KvSinCosX87},
        // An operating system that does not save SSE state hides SSE and SSE2.
        {KvProcessorSSE, true, KV_CPU_FXSR | KV_CPU_MMX, nullptr, KvSqrtX87, KvRecipSqrtNewton, KvSinCosX87},
        // The vector extensions as far as this machine runs them; the rest as on the SSE processor.
        {KvProcessorAVX2, false, sse | WideBits(Within(KvCpuWideAvx2, MachineWide())), nullptr, KvSqrtSSE, KvRecipSqrtSSE,
         KvSinCosX87},
        {KvProcessorAVX512, false, sse | WideBits(MachineWide()), nullptr, KvSqrtSSE, KvRecipSqrtSSE, KvSinCosX87},
        {KvProcessorAVX512, true, KV_CPU_FXSR | KV_CPU_MMX, nullptr, KvSqrtX87, KvRecipSqrtNewton, KvSinCosX87},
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
    // The wide levels too: each name takes the steps to that level, within the machine's.
    const struct {
        const char* name;
        KvCpuWide wide;
    } levels[] = {{"sse", KvCpuWideNone}, {"avx2", KvCpuWideAvx2}, {"avx512", KvCpuWideAvx512}};
    for (const auto& l : levels) {
        setenv("KV_CPU", l.name, 1);
        KvCpuResetForTesting();
        KvCpuInit();
        EXPECT_EQ(Within(l.wide, MachineWide()), KvCpuChosenWide()) << l.name;
        EXPECT_EQ(KvCpuVariantSSE, KvCpuChosen().spans) << l.name;
    }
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

// KvCpu decides the wide level at detection: none for the processors before AVX2, never more than
// the machine runs (forced or not), none where the system saves no SSE state.
TEST(Cpu, TheWideLevelFollowsTheProcessorWithinTheMachine)
{
    const WithoutCpuSetting real;
    const KvCpuWide machine = MachineWide();
    const struct {
        KvForcedProcessor processor;
        int machineWidest;
        bool osWithoutSSE;
        KvCpuWide wide;
    } cases[] = {
        {KvProcessorX87, 2, false, KvCpuWideNone},
        {KvProcessorMMX, 2, false, KvCpuWideNone},
        {KvProcessor3DNow, 2, false, KvCpuWideNone},
        {KvProcessorSSE, 2, false, KvCpuWideNone},
        {KvProcessorAVX2, 2, false, Within(KvCpuWideAvx2, machine)},
        {KvProcessorAVX512, 2, false, machine},
        {KvProcessorAVX512, 1, false, Within(KvCpuWideAvx2, machine)},
        {KvProcessorAVX512, 0, false, KvCpuWideNone},
        {KvProcessorAVX512, 2, true, KvCpuWideNone},
        {KvProcessorNative, 2, false, machine},
        {KvProcessorNative, 1, false, Within(KvCpuWideAvx2, machine)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "processor " << c.processor << " machine " << c.machineWidest << " os without sse "
                                        << c.osWithoutSSE);
        ForcedCpu cpu(c.processor, c.osWithoutSSE, c.machineWidest);
        EXPECT_EQ(c.wide, KvCpuChosen().wide);
        EXPECT_EQ(c.wide, KvCpuChosenWide());
        EXPECT_EQ(WideBits(c.wide), KvGetCpuFeatures() & (KV_CPU_AVX2 | KV_CPU_AVX512));
    }
}

// A test or a benchmark sets the level for a while; it never reaches past the machine, and the
// processor directories stay as they were.
TEST(Cpu, SettingTheWideLevelStaysWithinTheMachine)
{
    const WithoutCpuSetting real;
    const KvCpuWide machine = MachineWide();
    {
        ForcedCpu cpu(KvProcessorSSE);
        for (const KvCpuWide level : kCpuWideLevels) {
            SCOPED_TRACE(KvCpuWideName(level));
            const KvCpuWideScope scope(level);
            EXPECT_EQ(Within(level, machine), KvCpuChosenWide());
            EXPECT_EQ(KvCpuChosen().wide, KvCpuChosenWide());
            EXPECT_EQ(KvCpuVariantSSE, KvCpuChosen().spans);
            EXPECT_TRUE(KvCpuHasSSE2());
        }
        EXPECT_EQ(KvCpuWideNone, KvCpuChosenWide()) << "the scope puts the level back";
    }
    ASSERT_EQ(machine, KvCpuChosenWide());
    KvCpuClearFeatures(KV_CPU_AVX512);
    EXPECT_EQ(Within(KvCpuWideAvx2, machine), KvCpuChosenWide()) << "the slot follows the word";
    EXPECT_EQ(machine, KvCpuSetWide(KvCpuWideAvx512));

    // A machine that runs none of them: neither setting the level nor the bits sets any.
    KvCpuForceMachineWidest(0);
    EXPECT_EQ(KvCpuWideNone, KvCpuSetWide(KvCpuWideAvx512));
    KvCpuSetFeatures(KV_CPU_AVX2 | KV_CPU_AVX512 | KV_CPU_3DNOW);
    EXPECT_EQ(KvCpuWideNone, KvCpuChosenWide());
    EXPECT_EQ(0u, KvGetCpuFeatures() & (KV_CPU_AVX2 | KV_CPU_AVX512));
    EXPECT_TRUE(KvCpuHas3DNow()) << "the emulated bits are set as asked";
    KvCpuClearFeatures(KV_CPU_3DNOW);
    KvCpuForceMachineWidest(2);
    EXPECT_EQ(machine, KvCpuSetWide(KvCpuWideAvx512));
    EXPECT_STREQ("avx512", KvCpuWideName(KvCpuWideAvx512));
    EXPECT_STREQ("avx2", KvCpuWideName(KvCpuWideAvx2));
    EXPECT_STREQ("none", KvCpuWideName(KvCpuWideNone));
}

// A routine's table of wide steps answers the row of the level in force, within the machine; a
// level beyond the rows given takes the last row.
TEST(Cpu, WideStepsAnswerTheRowOfTheLevelInForce)
{
    using Entry = int (*)();
    static constexpr KvCpuWideSteps<Entry> every{[] { return 0; }, [] { return 1; }, [] { return 2; }};
    static constexpr KvCpuWideSteps<Entry> fromAvx2{nullptr, [] { return 1; }};
    static_assert(fromAvx2.At(KvCpuWideAvx512) == fromAvx2.At(KvCpuWideAvx2), "the last row given serves the levels above it");
    const WithoutCpuSetting real;
    const KvCpuWide machine = MachineWide();
    for (const KvCpuWide level : kCpuWideLevels) {
        SCOPED_TRACE(KvCpuWideName(level));
        const KvCpuWideScope scope(level);
        EXPECT_EQ(int(Within(level, machine)), every.Chosen()());
        if (Within(level, machine) == KvCpuWideNone)
            EXPECT_EQ(nullptr, fromAvx2.Chosen());
        else
            EXPECT_EQ(1, fromAvx2.Chosen()());
    }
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
        KvCpuWide wide;
        int processorClass;
    } cases[] = {
        {0, KvCpuVariantX87, false, KvCpuVariantX87, KvCpuWideNone, 1},
        {KV_CPU_MMX, KvCpuVariantMMX, true, KvCpuVariantX87, KvCpuWideNone, 10},
        {KV_CPU_MMX | KV_CPU_3DNOW, KvCpuVariantMMX, true, KvCpuVariant3DNow, KvCpuWideNone, 10},
        {KV_CPU_MMX | KV_CPU_3DNOW | KV_CPU_3DNOW_EXT, KvCpuVariantMMX, true, KvCpuVariant3DNow, KvCpuWideNone, 10},
        {KV_CPU_FXSR | KV_CPU_MMX | KV_CPU_3DNOW | KV_CPU_3DNOW_EXT, KvCpuVariant3DNow, true, KvCpuVariant3DNow,
         KvCpuWideNone, 11},
        {KV_CPU_FXSR | KV_CPU_MMX | KV_CPU_SSE | KV_CPU_3DNOW | KV_CPU_3DNOW_EXT, KvCpuVariantSSE, true,
         KvCpuVariantSSE, KvCpuWideNone, 11},
        {KV_CPU_SSE, KvCpuVariantSSE, false, KvCpuVariantSSE, KvCpuWideNone, 1},
        {KV_CPU_FXSR | KV_CPU_MMX | KV_CPU_SSE | KV_CPU_SSE2 | KV_CPU_AVX2, KvCpuVariantSSE, true, KvCpuVariantSSE,
         KvCpuWideAvx2, 11},
        {KV_CPU_FXSR | KV_CPU_MMX | KV_CPU_SSE | KV_CPU_SSE2 | KV_CPU_AVX2 | KV_CPU_AVX512, KvCpuVariantSSE, true,
         KvCpuVariantSSE, KvCpuWideAvx512, 11},
        // The AVX-512 steps stand on the AVX2 ones.
        {KV_CPU_SSE | KV_CPU_AVX512, KvCpuVariantSSE, false, KvCpuVariantSSE, KvCpuWideNone, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "word " << c.word);
        const KvCpuChoice choice = KvCpuChoose(c.word);
        EXPECT_EQ(c.spans, choice.spans);
        EXPECT_EQ(c.mmx, choice.spansMMX);
        EXPECT_EQ(c.floats, choice.floats);
        EXPECT_EQ(c.wide, choice.wide);
        EXPECT_EQ(c.processorClass, choice.processorClass);
    }
    ForcedCpu cpu(KvProcessor3DNow);
    EXPECT_EQ(KvCpuVariant3DNow, KvCpuChosen().spans);
    KvCpuClearFeatures(KV_CPU_3DNOW_EXT);
    EXPECT_EQ(KvCpuVariantMMX, KvCpuChosen().spans) << "a changed word is chosen for again";
    EXPECT_EQ(KvCpuVariant3DNow, KvCpuChosen().floats);
    EXPECT_EQ(11, KvCpuChosen().processorClass);
    KvCpuClearFeatures(KV_CPU_FXSR);
    EXPECT_EQ(10, KvCpuChosen().processorClass);
}
