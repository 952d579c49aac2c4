#include <gtest/gtest.h>

#include "KvGfxSpans/core/KvGfxReciprocalTable.h"
#include "KvGfxSpans/core/KvGfxSpanCpu.h"
#include "KvUtil2/KvCpu.h"
#include "KvUtil2/tests/KvForcedProcessorScope.h"
#include "platform/win32/KvWinCpu.h"

namespace {

TEST(KvGfxSpanCpu, EachForcedProcessorChoosesItsDirectory)
{
    const struct {
        KvForcedProcessor processor;
        DWORD extraFeatures;
        KvGfxCpuVariant variant;
        bool mmx;
    } cases[] = {
        {KvProcessorX87, 0, KvGfxCpuX87, false},
        {KvProcessorMMX, 0, KvGfxCpuMMX, true},
        // The forced 3DNow! processor is an Athlon, whose FXSR bit brings the 3DNow! directory.
        {KvProcessor3DNow, 0, KvGfxCpu3DNow, true},
        {KvProcessorSSE, 0, KvGfxCpuSSE, true},
    };
    for (const auto& c : cases) {
        KvForcedProcessorScope forced(c.processor);
        KvCpuSetFeatures(c.extraFeatures);
        EXPECT_EQ(KvGfxChooseCpuVariant(), c.variant) << int(c.processor);
        EXPECT_EQ(KvCpuHasMMX(), c.mmx);
        // The cached choice follows the forced word.
        EXPECT_EQ(KvGfxSpanVariant(), c.variant) << int(c.processor);
        EXPECT_EQ(KvGfxSpanUsesMMX(), c.mmx) << int(c.processor);
    }
}

TEST(KvGfxSpanCpu, ChoiceRuleOverTheFeatureWord)
{
    EXPECT_EQ(KvGfxChooseCpuVariant(0), KvGfxCpuX87);
    EXPECT_EQ(KvGfxChooseCpuVariant(KV_CPU_SSE | KV_CPU_3DNOW | KV_CPU_3DNOW_EXT | KV_CPU_FXSR), KvGfxCpuSSE);
    // 3DNow! needs its extensions and one of the FXSR, SSE or SSE2 bits.
    EXPECT_EQ(KvGfxChooseCpuVariant(KV_CPU_MMX | KV_CPU_3DNOW | KV_CPU_3DNOW_EXT), KvGfxCpuMMX);
    EXPECT_EQ(KvGfxChooseCpuVariant(KV_CPU_MMX | KV_CPU_3DNOW | KV_CPU_FXSR), KvGfxCpuMMX);
    EXPECT_EQ(KvGfxChooseCpuVariant(KV_CPU_MMX | KV_CPU_3DNOW | KV_CPU_3DNOW_EXT | KV_CPU_FXSR), KvGfxCpu3DNow);
    EXPECT_EQ(KvGfxChooseCpuVariant(KV_CPU_MMX), KvGfxCpuMMX);
}

TEST(KvGfxReciprocalTable, EntriesDivideByTheirIndex)
{
    EXPECT_EQ(KvGfxReciprocalTable[0], 65535u);
    EXPECT_EQ(KvGfxReciprocalTable[1], 65535u);
    EXPECT_EQ(KvGfxReciprocalTable[2], 32768u);
    EXPECT_EQ(KvGfxReciprocalTable[3], 21845u);
    EXPECT_EQ(KvGfxReciprocalTable[192], 341u);
    EXPECT_EQ(KvGfxReciprocalTable[254], 258u);
    EXPECT_EQ(KvGfxReciprocalTable[255], 257u);
    // A division through the table is exact or one short, never more.
    for (DWORD a = 2; a < 256; ++a)
        for (DWORD s = 0; s <= 255 * a; s += 7) {
            const DWORD q = (s * KvGfxReciprocalTable[a]) >> 16;
            ASSERT_TRUE(q == s / a || q + 1 == s / a) << s << " / " << a;
        }
}

}  // namespace
