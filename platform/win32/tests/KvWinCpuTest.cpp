#include "platform/win32/KvWinCpu.h"
#include "platform/win32/tests/KvWinTestFolder.h"

#include <gtest/gtest.h>

namespace {

struct Reported {
    DWORD standard;
    DWORD extended;
};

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
    return rep;
}

TEST(WinCpu, EachForcedProcessorReportsItsFeatures)
{
    struct Case {
        KvForcedProcessor processor;
        const char* env;
        DWORD standard;
        DWORD extended;
    } cases[] = {
        {KvProcessorX87, "x87", 0, 0},
        {KvProcessorMMX, "mmx", 1u << 23, 0},
        {KvProcessor3DNow, "3dnow", (1u << 23) | (1u << 24), (1u << 23) | (1u << 22) | (1u << 30) | (1u << 31)},
        {KvProcessorSSE, "SSE", (1u << 23) | (7u << 24), 0},
    };
    KvWinTestFolder env;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.env);
        KvCpuForceProcessor(c.processor);
        Reported r = Ask();
        EXPECT_EQ(c.standard, r.standard);
        EXPECT_EQ(c.extended, r.extended);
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

}  // namespace
