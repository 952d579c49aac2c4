#include "KvUtil2/KvCpu.h"

#include "KvUtil2/KvMem.h"
#include "platform/win32/KvWinCpu.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#define KV_HAVE_SSE_INTRINSICS 1
#endif

namespace {

DWORD g_features = 0;
bool g_initialised = false;

float FloatFromBits(uint32_t bits)
{
    float f;
    memcpy(&f, &bits, 4);
    return f;
}

uint32_t BitsFromFloat(float f)
{
    uint32_t bits;
    memcpy(&bits, &f, 4);
    return bits;
}

void FloatArrayAddPlain(float* values, float addend, DWORD count)
{
    for (DWORD i = 0; i < count; ++i)
        values[i] = values[i] + addend;
}

void DoubleArrayAddPlain(double* values, double addend, DWORD count)
{
    for (DWORD i = 0; i < count; ++i)
        values[i] = values[i] + addend;
}

void ChooseFloatRoutines()
{
    const KvCpuVariant floats = KvCpuChosen().floats;
    if (floats == KvCpuVariantSSE) {
        KvSinCosSlot = KvSinCosX87;
        KvSqrtSlot = KvSqrtSSE;
        KvRecipSqrtSlot = KvRecipSqrtSSE;
    } else if (floats == KvCpuVariant3DNow) {
        KvSinCosSlot = KvSinCos3DNow;
        KvSqrtSlot = KvSqrt3DNow;
        KvRecipSqrtSlot = KvRecipSqrtNewton;
    } else {
        KvSinCosSlot = KvSinCosX87;
        KvSqrtSlot = KvSqrtX87;
        KvRecipSqrtSlot = KvRecipSqrtNewton;
    }
}

// The choice together with the word it was made from, in one atomic word: the feature word in
// the low 32 bits, the span directory in bits 32..35, the float directory in bits 36..39, the MMX
// half in bit 40, "made" in bit 41, the wide level in bits 42..43 and the processor class in bits
// 44..47, so a reader on another thread never sees a choice paired with the wrong word.
std::atomic<uint64_t> g_choice{0};
constexpr uint64_t kMade = uint64_t(1) << 41;
constexpr uint64_t kMMX = uint64_t(1) << 40;

constexpr DWORD kWideBits = KV_CPU_AVX2 | KV_CPU_AVX512;

// The wide bits of a word that this machine runs.
DWORD RunnableWideBits()
{
    return (KvWinCpuExecutesAvx2() ? KV_CPU_AVX2 : 0) | (KvWinCpuExecutesAvx512() ? KV_CPU_AVX512 : 0);
}

// Every change of the word goes through here, so that the wide slot follows it.
void SetWord(DWORD word)
{
    g_features = word;
    KvCpuWideSlot.store(KvCpuChoose(word).wide, std::memory_order_relaxed);
}

// Runs the detection before anything of the module uses the word.
struct KvCpuStatic {
    KvCpuStatic() { KvCpuInit(); }
} g_cpuStatic;

}  // namespace

KvSinCosRoutine KvSinCosSlot = KvSinCosX87;
KvFloatInPlaceRoutine KvSqrtSlot = KvSqrtX87;
KvFloatInPlaceRoutine KvRecipSqrtSlot = KvRecipSqrtNewton;
KvFloatArrayAddRoutine KvFloatArrayAddSlot = FloatArrayAddPlain;
KvDoubleArrayAddRoutine KvDoubleArrayAddSlot = DoubleArrayAddPlain;
std::atomic<KvCpuWide> KvCpuWideSlot{KvCpuWideNone};

bool KvCpuOSSupportsSSE() { return KvWinCpuExecutesSSE(); }

DWORD KvCpuDetect()
{
    DWORD regs[4];
    if (!KvCpuid(1, regs))
        return 0;  // no identification instruction: a plain x87 processor
    DWORD standard = regs[3];
    DWORD extended = 0;
    KvCpuid(0x80000000u, regs);
    if (regs[0] >= 0x80000001u) {
        KvCpuid(0x80000001u, regs);
        extended = regs[3];
    }
    bool sse = (standard & (1u << 25)) && KvCpuOSSupportsSSE();
    DWORD word = 0;
    if (standard & 0x07000000u)
        word |= KV_CPU_FXSR;
    if (standard & (1u << 23)) {
        word |= KV_CPU_MMX;
        if (extended & (1u << 22))
            word |= KV_CPU_MMX_EXT;
    }
    if (sse) {
        word |= KV_CPU_SSE;
        if (standard & (1u << 26))
            word |= KV_CPU_SSE2;
    }
    if (extended & (1u << 31)) {
        word |= KV_CPU_3DNOW;
        if (extended & (1u << 30))
            word |= KV_CPU_3DNOW_EXT;
    }
    // The vector extensions of function 7, where the processor has that function; each only where
    // the machine runs it, so a forced processor never reaches past the real one.
    KvCpuid(0, regs);
    if (sse && regs[0] >= 7) {
        KvCpuid(7, regs);
        const DWORD avx512 = (1u << 16) | (1u << 30) | (1u << 31);  // F, BW, VL
        if ((regs[1] & (1u << 5)) && KvWinCpuExecutesAvx2()) {
            word |= KV_CPU_AVX2;
            if ((regs[1] & avx512) == avx512 && (regs[2] & (1u << 1)) && KvWinCpuExecutesAvx512())
                word |= KV_CPU_AVX512;
        }
    }
    return word;
}

void KvCpuInit()
{
    if (g_initialised)
        return;
    SetWord(KvCpuDetect());
    ChooseFloatRoutines();
    KvMemChooseRoutines();
    g_initialised = true;
}

void KvCpuResetForTesting()
{
    g_initialised = false;
    SetWord(0);
    KvSinCosSlot = KvSinCosX87;
    KvSqrtSlot = KvSqrtX87;
    KvRecipSqrtSlot = KvRecipSqrtNewton;
    KvMemCopySlot = nullptr;
    KvMemMoveSlot = nullptr;
    KvMemSetSlot = nullptr;
}

KvCpuChoice KvCpuChoose(DWORD features)
{
    KvCpuChoice choice{KvCpuVariantX87, (features & KV_CPU_MMX) != 0, KvCpuVariantX87, KvCpuWideNone, 1};
    if (features & KV_CPU_SSE)
        choice.spans = KvCpuVariantSSE;
    else if ((features & KV_CPU_3DNOW) && (features & KV_CPU_3DNOW_EXT) &&
             (features & (KV_CPU_FXSR | KV_CPU_SSE | KV_CPU_SSE2)))
        choice.spans = KvCpuVariant3DNow;
    else if (features & KV_CPU_MMX)
        choice.spans = KvCpuVariantMMX;
    if (features & KV_CPU_SSE)
        choice.floats = KvCpuVariantSSE;
    else if (features & KV_CPU_3DNOW)
        choice.floats = KvCpuVariant3DNow;
    if (features & KV_CPU_AVX2)
        choice.wide = (features & KV_CPU_AVX512) ? KvCpuWideAvx512 : KvCpuWideAvx2;
    if (features & KV_CPU_MMX)
        choice.processorClass = (features & KV_CPU_FXSR) ? 11 : 10;
    return choice;
}

KvCpuChoice KvCpuChosen()
{
    const DWORD word = g_features;
    uint64_t c = g_choice.load(std::memory_order_acquire);
    if (!(c & kMade) || DWORD(c) != word) {
        const KvCpuChoice made = KvCpuChoose(word);
        c = kMade | word | (uint64_t(made.spans) << 32) | (uint64_t(made.floats) << 36) | (made.spansMMX ? kMMX : 0) |
            (uint64_t(made.wide) << 42) | (uint64_t(made.processorClass) << 44);
        g_choice.store(c, std::memory_order_release);
    }
    return {KvCpuVariant((c >> 32) & 0xF), (c & kMMX) != 0, KvCpuVariant((c >> 36) & 0xF), KvCpuWide((c >> 42) & 0x3),
            int((c >> 44) & 0xF)};
}

KvCpuWide KvCpuSetWide(KvCpuWide level)
{
    const DWORD wanted = level >= KvCpuWideAvx512 ? kWideBits : level >= KvCpuWideAvx2 ? KV_CPU_AVX2 : 0;
    DWORD bits = wanted & RunnableWideBits();
    if (!(bits & KV_CPU_AVX2))
        bits = 0;  // no AVX-512 steps without the AVX2 ones
    SetWord((g_features & ~kWideBits) | bits);
    return KvCpuChosenWide();
}

const char* KvCpuWideName(KvCpuWide level)
{
    return level >= KvCpuWideAvx512 ? "avx512" : level >= KvCpuWideAvx2 ? "avx2" : "none";
}

DWORD KvGetCpuFeatures() { return g_features; }
bool KvCpuHasFxsr() { return (g_features & KV_CPU_FXSR) != 0; }
bool KvCpuHasMMX() { return (g_features & KV_CPU_MMX) != 0; }
bool KvCpuHasMMXExt() { return (g_features & KV_CPU_MMX_EXT) != 0; }
bool KvCpuHasSSE() { return (g_features & KV_CPU_SSE) != 0; }
bool KvCpuHasSSE2() { return (g_features & KV_CPU_SSE2) != 0; }
bool KvCpuHas3DNow() { return (g_features & KV_CPU_3DNOW) != 0; }
bool KvCpuHas3DNowExt() { return (g_features & KV_CPU_3DNOW_EXT) != 0; }
void KvCpuClearFeatures(DWORD mask) { SetWord(g_features & ~mask); }
void KvCpuSetFeatures(DWORD mask) { SetWord(g_features | (mask & (~kWideBits | RunnableWideBits()))); }

// ---- float routines ----

// FSINCOS works in extended precision and the result is stored as float; the double result
// rounded to float gives the same value.
void KvSinCosX87(float* sinOut, float* cosOut, const float* angle)
{
    double a = *angle;
    *sinOut = (float)sin(a);
    *cosOut = (float)cos(a);
}

void KvSinCos3DNow(float* sinOut, float* cosOut, const float* angle)
{
    KvCosSin r = Kv3DNowSinCos(*angle);
    *sinOut = r.sine;
    *cosOut = r.cosine;
}

void KvSqrtX87(float* value) { *value = (float)sqrt((double)*value); }

void KvSqrtSSE(float* value) { *value = sqrtf(*value); }

void KvSqrt3DNow(float* value) { *value = Kv3DNowSqrt(*value); }

void KvRecipSqrtNewton(float* value)
{
    float x = *value;
    float half = 0.5f * x;
    int32_t i = (int32_t)BitsFromFloat(x);
    i = 0x5f3759df - (i >> 1);
    float y = FloatFromBits((uint32_t)i);
    *value = y * (1.5f - half * y * y);
}

void KvRecipSqrtSSE(float* value)
{
#ifdef KV_HAVE_SSE_INTRINSICS
    *value = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(*value)));
#else
    // The estimate keeps about 12 bits.
    float r = 1.0f / sqrtf(*value);
    *value = FloatFromBits(BitsFromFloat(r) & 0xFFFFF800u);
#endif
}

// ---- 3DNow! single-precision routines ----

KvCosSin Kv3DNowSinCos(float x)
{
    float ax = Kv3DNowFabs(x);
    if (ax >= FloatFromBits(0x46c90fdbu))
        return {1.0f, 0.0f};
    int k = (int)(ax * 1.2732395f);
    float kf = (float)k;
    float r = ax - kf * 0.78515625f - kf * 0.00024191339616663754f;
    if (k & 1)
        r = 0.7853982f - r;
    float s = r * r;
    // 3DNow! has no divide: the series' divisors are float reciprocals.
    const float inv2 = 1.0f / 2.0f, inv12 = 1.0f / 12.0f, inv30 = 1.0f / 30.0f, inv56 = 1.0f / 56.0f;
    const float inv6 = 1.0f / 6.0f, inv20 = 1.0f / 20.0f, inv42 = 1.0f / 42.0f;
    float c = 1.0f - (s * inv2) * (1.0f - (s * inv12) * (1.0f - (s * inv30) * (1.0f - s * inv56)));
    float sn = r * (1.0f - (s * inv6) * (1.0f - (s * inv20) * (1.0f - s * inv42)));
    if (((k >> 0) & 1) != ((k >> 1) & 1)) {
        float t = c;
        c = sn;
        sn = t;
    }
    if (((k >> 1) & 1) != ((k >> 2) & 1))
        c = -c;
    if (((k >> 2) & 1) != (x < 0.0f ? 1 : 0))
        sn = -sn;
    return {c, sn};
}

float Kv3DNowSqrt(float x)
{
    float ax = Kv3DNowFabs(x);
    if (ax == 0.0f)
        return x;
    // The estimate instruction gives about 15 significant bits of 1/sqrt(|x|); one
    // Newton-Raphson step (its two iteration instructions) refines it.
    float r = FloatFromBits(BitsFromFloat((float)(1.0 / sqrt((double)ax))) & 0xFFFFFF00u);
    float t = (ax * r) * r;
    r = r * (1.5f - 0.5f * t);
    return x * r;
}

float Kv3DNowFabs(float x) { return FloatFromBits(BitsFromFloat(x) & 0x7FFFFFFFu); }
