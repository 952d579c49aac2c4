// One description per operation; the slot's processor changes nothing.
#include "KvGfxSpans/alpha/KvGfxAlphaSpan.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "KvGfxSpans/core/KvGfxSpanCpu.h"

// Changes an 8-bit alpha plane in place, one scan line per call. Each generated callback casts its
// context and runs one policy, which finds the row for line->y and walks the spans, touching only
// the span kinds it handles and leaving other pixels alone. Intersect passes its partly covered
// spans to this row scaler, which takes sixteen bytes a step under SSE2 and the rest singly, with
// the same result either way.
void KvGfxScaleAlphaRow(BYTE* alpha, const BYTE* weight, LONG n, bool fullKeeps)
{
    LONG x = 0;
#if defined(__SSE2__)
    // Sixteen bytes a step in 16-bit lanes: a weight of at most 256 times an alpha of at most
    // 255 stays below 65536, so the low half of the product is the whole of it.
    const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(255);
    const __m128i keep = fullKeeps ? _mm_set1_epi16(-1) : zero;
    // A lane equal to 255 compares as -1, and subtracting -1 makes it 256, so the shift by 8
    // returns the alpha unchanged; with keep zero it stays 255, and alpha 255 becomes 254.
    auto weigh = [&](__m128i w) { return _mm_sub_epi16(w, _mm_and_si128(_mm_cmpeq_epi16(w, full), keep)); };
    for (; x + 16 <= n; x += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(alpha + x));
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weight + x));
        const __m128i lo = _mm_srli_epi16(_mm_mullo_epi16(weigh(_mm_unpacklo_epi8(w, zero)), _mm_unpacklo_epi8(a, zero)), 8);
        const __m128i hi = _mm_srli_epi16(_mm_mullo_epi16(weigh(_mm_unpackhi_epi8(w, zero)), _mm_unpackhi_epi8(a, zero)), 8);
        // After the shift no lane exceeds 255, so the saturating pack only narrows, and it
        // restores the byte order the unpacks split.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(alpha + x), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; x < n; ++x) {
        const LONG c = weight[x];
        alpha[x] = BYTE(((fullKeeps && c == 255 ? 256 : c) * alpha[x]) >> 8);
    }
}

namespace {

KvGfxAlphaSpanContext* Ctx(void* c) { return static_cast<KvGfxAlphaSpanContext*>(c); }

struct PolicyUnion {
    static constexpr KvGfxAlphaSpanOperation operation = KvGfxAlphaSpanUnion;
    static void Run(KvGfxAlphaSpanContext* ctx, KvGfxScanLine* line)
    {
        if (!ctx->destAlpha)
            return;
        BYTE* row = ctx->destAlpha->GetPixelAddress(0, line->y);
        const bool inverted = ctx->targetInverted != 0;
        // A span is of one kind throughout, so each kind is a loop of its own.
        for (LONG i = 0; i < line->spanCount; ++i) {
            const KvGfxSpan& r = line->spans[i];
            // Empty or reversed spans must go before std::fill, which needs an ordered range.
            if (r.x1 <= r.x0)
                continue;
            if (r.kind == KV_SPAN_FULL) {
                std::fill(row + r.x0, row + r.x1, BYTE(inverted ? 0 : 255));
            } else if (r.kind == KV_SPAN_COVERAGE) {
                for (LONG x = r.x0; x < r.x1; ++x) {
                    const LONG c = line->coverage[x];
                    const LONG a = inverted ? 255 - row[x] : row[x];
                    // Adding 255 before the shift makes the ends exact: c = 0 returns a, and a =
                    // 255 gives 255 for any c. For c = 128 and a = 128 the second term is 16511 >>
                    // 8 = 64, so u is 192.
                    const LONG u = c + (((255 - c) * a + 255) >> 8);
                    row[x] = BYTE(inverted ? 255 - u : u);
                }
            }
        }
    }
};

struct PolicyIntersect {
    static constexpr KvGfxAlphaSpanOperation operation = KvGfxAlphaSpanIntersect;
    static void Run(KvGfxAlphaSpanContext* ctx, KvGfxScanLine* line)
    {
        if (!ctx->destAlpha)
            return;
        BYTE* row = ctx->destAlpha->GetPixelAddress(0, line->y);
        for (LONG i = 0; i < line->spanCount; ++i) {
            const KvGfxSpan& r = line->spans[i];
            if (r.x1 <= r.x0)
                continue;
            // Full spans match neither branch, since full coverage keeps the alpha as it is.
            if (r.kind == KV_SPAN_UNCOVERED) {
                std::fill(row + r.x0, row + r.x1, BYTE(0));
            } else if (r.kind == KV_SPAN_COVERAGE) {
                KvGfxScaleAlphaRow(row + r.x0, line->coverage + r.x0, r.x1 - r.x0, true);
            }
        }
    }
};

struct PolicyThreshold {
    static constexpr KvGfxAlphaSpanOperation operation = KvGfxAlphaSpanThreshold;
    static void Run(KvGfxAlphaSpanContext* ctx, KvGfxScanLine* line)
    {
        // The threshold reads the coverage plane itself, so only a plane fill has something to read.
        if (!ctx->destAlpha || !ctx->coverage || !ctx->fill)
            return;
        const KvGfxAlphaThresholdRule& f = *ctx->fill;
        const LONG hiEnd = f.invert ? 0 : 255, loEnd = f.invert ? 255 : 0;
        const KvRect& area = ctx->coverage->area;
        // Rows outside the coverage plane are left alone, and this test comes before the mask
        // address is taken.
        if (line->y < area.top || line->y >= area.bottom)
            return;
        BYTE* row = ctx->destAlpha->GetPixelAddress(0, line->y);
        const BYTE* mask = ctx->coverage->GetPixelAddress(0, line->y);
        for (LONG i = 0; i < line->spanCount; ++i) {
            const KvGfxSpan& r = line->spans[i];
            if (r.kind != KV_SPAN_COVERAGE)
                continue;
            // Clipping to the plane's columns keeps mask[x] inside it; a span that ends up empty
            // runs no step.
            for (LONG x = std::max(r.x0, area.left); x < std::min(r.x1, area.right); ++x) {
                const LONG m = mask[x];
                LONG v;
                // The division is reached only with low <= m < high, so its divisor is at least 1.
                // With low 64, high 192 and m 128, v is 64 * 256 / 128 = 128, which turns an alpha
                // of 200 into 100.
                if (m < f.low)
                    v = hiEnd;
                else if (m < f.high)
                    v = ((f.high - m) * 256) / (f.high - f.low);
                else
                    v = loEnd;
                row[x] = BYTE((v * row[x]) >> 8);
            }
        }
    }
};

}  // namespace

#define KV_GFX_ALPHA_SPAN_DEFINE(family, variant, format, cpu)                   \
    void KV_GFX_SPAN_NAME(family, variant, format, cpu)(void* context, KvGfxScanLine* line) \
    {                                                                            \
        KV_GFX_SPAN_POLICY(, variant)::Run(Ctx(context), line);                  \
    }
KV_GFX_SPAN_EACH_SLOT(KV_GFX_ALPHA_SPAN_SLOTS, KV_GFX_ALPHA_SPAN_DEFINE)
#undef KV_GFX_ALPHA_SPAN_DEFINE

#define KV_GFX_ALPHA_SPAN_RULE(family, variant, format, cpu, ...) \
    KvGfxAlphaSpanSlot(KV_GFX_SPAN_IS_MMX(cpu), KV_GFX_SPAN_POLICY(, variant)::operation),
KV_GFX_SPAN_CHECK(KV_GFX_ALPHA_SPAN_SLOTS, KvGfxAlphaSpanSlotCount, KV_GFX_ALPHA_SPAN_RULE);
#undef KV_GFX_ALPHA_SPAN_RULE

// Entries must stand in the order KvGfxAlphaSpanSlot computes, the operation plus 3 for MMX: MMX
// threshold is entry 5.
const KvGfxSpanCallback KvGfxAlphaSpanTable[KvGfxAlphaSpanSlotCount] = {KV_GFX_SPAN_TABLE(KV_GFX_ALPHA_SPAN_SLOTS)};
// Built from the same slot list as the table, so one index serves both.
const char* const KvGfxAlphaSpanNames[KvGfxAlphaSpanSlotCount] = {KV_GFX_SPAN_NAMES(KV_GFX_ALPHA_SPAN_SLOTS)};
