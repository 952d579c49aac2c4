#include "KvGfxLib2/spans/core/KvGfxSpanCpu.h"

#include <atomic>
#include <cstdint>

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

namespace {

// The choice together with the word it was made from, in one atomic word: the feature word in
// the low 32 bits, the variant in bits 32..39, the MMX half in bit 40 and "made" in bit 41, so a
// reader on another thread never sees a choice paired with the wrong word.
std::atomic<uint64_t> g_choice{0};

constexpr uint64_t kMade = uint64_t(1) << 41;
constexpr uint64_t kMMX = uint64_t(1) << 40;

uint64_t CurrentChoice()
{
    const DWORD word = KvGetCpuFeatures();
    uint64_t c = g_choice.load(std::memory_order_acquire);
    if ((c & kMade) && DWORD(c) == word)
        return c;
    c = kMade | word | (uint64_t(KvGfxChooseCpuVariant(word)) << 32) | ((word & KV_CPU_MMX) ? kMMX : 0);
    g_choice.store(c, std::memory_order_release);
    return c;
}

}  // namespace

KvGfxCpuVariant KvGfxSpanVariant() { return KvGfxCpuVariant((CurrentChoice() >> 32) & 0xFF); }

bool KvGfxSpanUsesMMX() { return (CurrentChoice() & kMMX) != 0; }
