#include "KvGfxLib2/spans/core/KvGfxSpanCpu.h"

#include "KvUtil2/KvCpu.h"

KvGfxCpuVariant KvGfxChooseCpuVariant(DWORD features)
{
    if (features & KV_CPU_SSE)
        return KvGfxCpuSSE;
    if ((features & KV_CPU_3DNOW) && (features & KV_CPU_3DNOW_EXT) &&
        (features & (KV_CPU_FXSR | KV_CPU_SSE | KV_CPU_SSE2)))
        return KvGfxCpu3DNow;
    if (features & KV_CPU_MMX)
        return KvGfxCpuMMX;
    return KvGfxCpuX87;
}

KvGfxCpuVariant KvGfxChooseCpuVariant() { return KvGfxChooseCpuVariant(KvGetCpuFeatures()); }
