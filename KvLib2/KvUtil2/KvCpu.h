// The processor feature word and the float-math routines chosen from it. The word is computed
// once, during static initialisation, by KvCpuInit; every processor-dependent choice of the
// library (memory routines, matrices, span renderers, the wide steps of the spans, the mask blur
// and the glyph placement, the screen session's processor class) reads it, through KvCpuChosen
// (the wide steps through their KvCpuWideSteps tables), never the processor itself.
#pragma once

#include "platform/win32/KvWinTypes.h"

#include <atomic>

#define KV_CPU_FXSR 0x01u       // any of FXSR, SSE, SSE2 reported
#define KV_CPU_MMX 0x02u
#define KV_CPU_MMX_EXT 0x04u    // extended MMX (with MMX)
#define KV_CPU_SSE 0x08u        // SSE reported and the operating system runs it
#define KV_CPU_SSE2 0x10u       // SSE2 (with usable SSE)
#define KV_CPU_3DNOW 0x20u
#define KV_CPU_3DNOW_EXT 0x40u  // extended 3DNow! (with 3DNow!)
#define KV_CPU_AVX2 0x80u       // AVX2 reported and the machine runs it (with usable SSE)
#define KV_CPU_AVX512 0x100u    // AVX-512 F, BW, VL and VBMI reported and run (with AVX2)

// Runs the detection and fills every routine slot, once; later calls return at once.
void KvCpuInit();
// The feature word from the processor's identification; 0 when it has none.
DWORD KvCpuDetect();
// Whether an SSE instruction executes on this operating system.
bool KvCpuOSSupportsSSE();

DWORD KvGetCpuFeatures();
bool KvCpuHasFxsr();
bool KvCpuHasMMX();
bool KvCpuHasMMXExt();
bool KvCpuHasSSE();
bool KvCpuHasSSE2();
bool KvCpuHas3DNow();
bool KvCpuHas3DNowExt();
// Change the word for later choices only; routines already chosen stay. The AVX2 and AVX-512
// bits are set only where the machine runs them (they are real instructions).
void KvCpuClearFeatures(DWORD mask);
void KvCpuSetFeatures(DWORD mask);

// ---- the processor directories chosen from the word ----
// The one numbering of processor directories, used by every table that has a processor axis.
enum KvCpuVariant : int {
    KvCpuVariantX87 = 0,
    KvCpuVariantMMX = 1,
    KvCpuVariant3DNow = 2,
    KvCpuVariantStub = 3,  // an empty loop; never chosen
    KvCpuVariantSSE = 4,
};

// The steps wider than SSE2 that a routine may take, narrowest first. Every level gives the same
// bytes; a routine with wide steps takes them from its KvCpuWideSteps table.
enum KvCpuWide : int {
    KvCpuWideNone = 0,    // SSE2 and one pixel at a time
    KvCpuWideAvx2 = 1,    // AVX2 as well
    KvCpuWideAvx512 = 2,  // AVX-512 (F, BW, VL, VBMI) as well
};
// The number of levels: the rows of every KvCpuWideSteps table.
inline constexpr int kCpuWideCount = KvCpuWideAvx512 + 1;
// The levels from the widest down, for the tests and benchmarks that run a routine at each.
inline constexpr KvCpuWide kCpuWideLevels[] = {KvCpuWideAvx512, KvCpuWideAvx2, KvCpuWideNone};

// What runs on a feature word; every processor-dependent choice of the library reads it.
struct KvCpuChoice {
    // The four-directory span families (texture, mask, gradient): SSE when usable; else 3DNow!
    // with its extensions and one of the FXSR/SSE/SSE2 bits; else MMX; else X87.
    KvCpuVariant spans;
    // The two-directory span families (colour, blit, grey mask, plane): the MMX half whenever
    // the processor has MMX.
    bool spansMMX;
    // The float routines and the glyph positioner: SSE, else 3DNow! (its extensions not
    // needed), else X87.
    KvCpuVariant floats;
    // The wide steps: AVX-512 where the word has it and AVX2, else AVX2 where it has that, else
    // none.
    KvCpuWide wide;
    // The screen session's processor class: 1 without MMX, 10 with MMX, 11 with MMX and any of
    // FXSR, SSE or SSE2.
    int processorClass;
};
// The rule.
KvCpuChoice KvCpuChoose(DWORD features);
// The rule over the current word: made once, and again only when the word changes (a test
// forcing a processor, KV_CPU, KvCpuSetFeatures/KvCpuClearFeatures). Safe from any thread.
KvCpuChoice KvCpuChosen();

// KvCpuChosen().wide, kept as the word changes, for the routines that ask at every row.
extern std::atomic<KvCpuWide> KvCpuWideSlot;
inline KvCpuWide KvCpuChosenWide() { return KvCpuWideSlot.load(std::memory_order_relaxed); }

// The one table of a routine's wide steps: a row for each level, narrowest first from
// KvCpuWideNone, each the entry the routine calls at that level (null: no wide steps, the
// routine's narrower steps take every pixel). The entry of a level runs its own steps and then
// those of the narrower levels, and answers what its caller needs to go on (the pixels it took).
// Rows left out at the end take the last row given, so a level that brings a routine no steps of
// its own runs the steps below it. The table is filled when the program is built; Chosen()
// answers the row of the level in force, read at each call, so KV_CPU and a test's
// KvCpuWideScope reach every routine at once and no thread sees a table half filled.
template <class Entry>
class KvCpuWideSteps {
public:
    template <class... Rows>
    constexpr KvCpuWideSteps(Rows... rows) : m_rows{}
    {
        static_assert(sizeof...(rows) >= 1 && sizeof...(rows) <= kCpuWideCount, "a row for each level at most");
        const Entry given[] = {Entry(rows)...};
        for (int level = 0; level < kCpuWideCount; ++level)
            m_rows[level] = given[level < int(sizeof...(rows)) ? level : int(sizeof...(rows)) - 1];
    }
    Entry Chosen() const { return m_rows[KvCpuChosenWide()]; }
    constexpr Entry At(KvCpuWide level) const { return m_rows[level]; }

private:
    Entry m_rows[kCpuWideCount];
};

// Sets the word's wide bits to the level, as far as the machine runs it, and answers the level
// then in force. For tests that run each level of a routine and for benchmarks; KV_CPU (avx512,
// avx2, sse) sets it for a whole run.
KvCpuWide KvCpuSetWide(KvCpuWide level);

// For tests: the level held for as long as the scope lives, the one before after.
class KvCpuWideScope {
public:
    explicit KvCpuWideScope(KvCpuWide level) : m_before(KvCpuChosenWide()) { KvCpuSetWide(level); }
    ~KvCpuWideScope() { KvCpuSetWide(m_before); }
    KvCpuWideScope(const KvCpuWideScope&) = delete;
    KvCpuWideScope& operator=(const KvCpuWideScope&) = delete;

private:
    KvCpuWide m_before;
};
// "avx512", "avx2" or "none".
const char* KvCpuWideName(KvCpuWide level);

// For tests: forgets the word and every choice so that the next KvCpuInit detects again (after
// the platform's processor was forced). The matrix routines are chosen again by
// KvMatrix4x4::ChooseRoutines.
void KvCpuResetForTesting();

// ---- float math through the chosen routines ----
typedef void (*KvSinCosRoutine)(float* sinOut, float* cosOut, const float* angle);
typedef void (*KvFloatInPlaceRoutine)(float* value);
typedef void (*KvFloatArrayAddRoutine)(float* values, float addend, DWORD count);
typedef void (*KvDoubleArrayAddRoutine)(double* values, double addend, DWORD count);

extern KvSinCosRoutine KvSinCosSlot;
extern KvFloatInPlaceRoutine KvSqrtSlot;
extern KvFloatInPlaceRoutine KvRecipSqrtSlot;
extern KvFloatArrayAddRoutine KvFloatArrayAddSlot;
extern KvDoubleArrayAddRoutine KvDoubleArrayAddSlot;

inline void KvSinCos(float* sinOut, float* cosOut, const float* angle) { KvSinCosSlot(sinOut, cosOut, angle); }
inline void KvSinCos(float& sinOut, float& cosOut, const float& angle) { KvSinCosSlot(&sinOut, &cosOut, &angle); }
// Both replace the float they point to.
inline void KvSqrt(float* value) { KvSqrtSlot(value); }
inline void KvRecipSqrt(float* value) { KvRecipSqrtSlot(value); }
inline void KvFloatArrayAdd(float* values, float addend, DWORD count) { KvFloatArrayAddSlot(values, addend, count); }
inline void KvDoubleArrayAdd(double* values, double addend, DWORD count) { KvDoubleArrayAddSlot(values, addend, count); }

// The routines the slots choose among.
void KvSinCosX87(float* sinOut, float* cosOut, const float* angle);
void KvSinCos3DNow(float* sinOut, float* cosOut, const float* angle);
void KvSqrtX87(float* value);
void KvSqrtSSE(float* value);
void KvSqrt3DNow(float* value);
// 0x5f3759df estimate with one Newton step (x87 and 3DNow! processors).
void KvRecipSqrtNewton(float* value);
// The processor's reciprocal square root estimate, not refined.
void KvRecipSqrtSSE(float* value);

// ---- single-precision routines as 3DNow! computes them ----
struct KvCosSin {
    float cosine;
    float sine;
};
KvCosSin Kv3DNowSinCos(float x);
// x times the refined reciprocal square root estimate.
float Kv3DNowSqrt(float x);
float Kv3DNowFabs(float x);
