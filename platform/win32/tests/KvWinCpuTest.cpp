/*
 * Checks that the processor's feature report can be replaced for a test, through a call or the
 * KV_CPU variable, and that the report is kept apart from what the machine can really execute.
 * Each forced processor is read back through KvCpuid and compared with its expected feature bits.
 * The forced settings persist between calls, so the tests put them back before they end.
 */
#include "platform/win32/KvWinCpu.h"
#include "platform/win32/tests/KvWinTestFolder.h"

#include <gtest/gtest.h>

namespace {

// The first two fields hold EDX of functions 1 and 0x80000001.
struct Reported {
    DWORD standard;
    DWORD extended;
    DWORD vectorB = 0, vectorC = 0;  // function 7's EBX and ECX
};

// The registers arrive in the order EAX, EBX, ECX, EDX. Functions 0 and 0x80000000 give the
// highest number supported, which is checked before asking for 7 or 0x80000001; an unsupported
// function leaves its fields at zero.
Reported Ask()
{
    DWORD r[4];
    Reported rep{0, 0};
    EXPECT_TRUE(KvCpuid(1, r));
    rep.standard = r[3];
    KvCpuid(0x80000000u, r);
    if (r[0] >= 0x80000001u) {
        KvCpuid(0x80000001u, r);
        rep.extended = r[3];
    }
    KvCpuid(0, r);
    if (r[0] >= 7) {
        KvCpuid(7, r);
        rep.vectorB = r[1];
        rep.vectorC = r[2];
    }
    return rep;
}

TEST(WinCpu, EachForcedProcessorReportsItsFeatures)
{
    // In function 1, bit 23 is MMX and 7 << 24 covers FXSR, SSE and SSE2. In the extended word,
    // bits 31 and 30 are 3DNow! and its extensions, and bit 22 the MMX extensions.
    struct Case {
        KvForcedProcessor processor;
        const char* env;
        DWORD standard;
        DWORD extended;
        DWORD vectorB = 0, vectorC = 0;
    } cases[] = {
        {KvProcessorX87, "x87", 0, 0},
        {KvProcessorMMX, "mmx", 1u << 23, 0},
        {KvProcessor3DNow, "3dnow", (1u << 23) | (1u << 24), (1u << 23) | (1u << 22) | (1u << 30) | (1u << 31)},
        {KvProcessorSSE, "SSE", (1u << 23) | (7u << 24), 0},
        // AVX2; AVX-512 F, BW and VL with VBMI.
        {KvProcessorAVX2, "avx2", (1u << 23) | (7u << 24), 0, 1u << 5},
        {KvProcessorAVX512, "AVX512", (1u << 23) | (7u << 24), 0, (1u << 5) | (1u << 16) | (3u << 30), 1u << 1},
    };
    KvWinTestFolder env;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.env);
        KvCpuForceProcessor(c.processor);
        Reported r = Ask();
        EXPECT_EQ(c.standard, r.standard);
        EXPECT_EQ(c.extended, r.extended);
        EXPECT_EQ(c.vectorB, r.vectorB);
        EXPECT_EQ(c.vectorC, r.vectorC);
        // The call's setting has to be lifted first, or it would hide the variable. The names are
        // written in both cases, so matching must ignore case.
        KvCpuForceProcessor(KvProcessorNative);
        env.SetEnv("KV_CPU", c.env);
        EXPECT_EQ(c.processor, KvCurrentForcedProcessor());
        r = Ask();
        EXPECT_EQ(c.standard, r.standard);
    }
    // The test API wins over the environment; an unknown value means the real processor.
    env.SetEnv("KV_CPU", "mmx");
    KvCpuForceProcessor(KvProcessorSSE);
    EXPECT_EQ(KvProcessorSSE, KvCurrentForcedProcessor());
    KvCpuForceProcessor(KvProcessorNative);
    env.SetEnv("KV_CPU", "pentium");
    EXPECT_EQ(KvProcessorNative, KvCurrentForcedProcessor());
}

TEST(WinCpu, OperatingSystemTestCanBeMadeToFail)
{
#if defined(__x86_64__)
    EXPECT_TRUE(KvWinCpuExecutesSSE());
#endif
    KvCpuForceOSWithoutSSE(true);
    EXPECT_FALSE(KvWinCpuExecutesSSE());
    KvCpuForceOSWithoutSSE(false);
}

// What the machine runs does not follow the forced processor, and a test can take it lower only.
TEST(WinCpu, TheMachinesVectorExtensionsCanOnlyBeTakenLower)
{
    const bool avx2 = KvWinCpuExecutesAvx2(), avx512 = KvWinCpuExecutesAvx512();
    // AVX-512 without AVX2 must not be reported.
    EXPECT_TRUE(avx2 || !avx512);
    KvCpuForceProcessor(KvProcessorX87);
    EXPECT_EQ(avx2, KvWinCpuExecutesAvx2());
    EXPECT_EQ(avx512, KvWinCpuExecutesAvx512());
    KvCpuForceProcessor(KvProcessorNative);
    // Level 1 leaves AVX2 at most, 0 neither, and 2 sets no limit. The comparisons use the values
    // read at the start, so the test also holds on a machine without these extensions.
    KvCpuForceMachineWidest(1);
    EXPECT_EQ(avx2, KvWinCpuExecutesAvx2());
    EXPECT_FALSE(KvWinCpuExecutesAvx512());
    KvCpuForceMachineWidest(0);
    EXPECT_FALSE(KvWinCpuExecutesAvx2());
    KvCpuForceMachineWidest(2);
    EXPECT_EQ(avx512, KvWinCpuExecutesAvx512());
}

}  // namespace
