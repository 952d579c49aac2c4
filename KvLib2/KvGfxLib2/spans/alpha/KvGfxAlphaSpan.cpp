// One description per operation; the slot's processor changes nothing.
#include "KvGfxLib2/spans/alpha/KvGfxAlphaSpan.h"

#include <algorithm>

#include "KvGfxLib2/spans/core/KvGfxSpanCpu.h"

namespace {

// Merges one scan line of span coverage into a destination alpha plane by union, intersection or a
// threshold ramp. Each policy walks the line's spans and changes the plane in place, using the
// same absolute x for the plane and the coverage. The macros at the end make one callback per
// slot, which casts its untyped context and runs the policy, so the caller must pass a
// KvGfxAlphaSpanContext.
KvGfxAlphaSpanContext* Ctx(void* c) { return static_cast<KvGfxAlphaSpanContext*>(c); }

struct PolicyUnion {
    // Run never reads this; the slot check near the end passes it to KvGfxAlphaSpanSlot.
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
            if (r.x1 <= r.x0)
                continue;
            if (r.kind == KV_SPAN_FULL) {
                std::fill(row + r.x0, row + r.x1, BYTE(inverted ? 0 : 255));
            } else if (r.kind == KV_SPAN_COVERAGE) {
                for (LONG x = r.x0; x < r.x1; ++x) {
                    const LONG c = line->coverage[x];
                    // An inverted plane holds 255 minus the alpha, so the value is flipped here
                    // and flipped back when stored.
                    const LONG a = inverted ? 255 - row[x] : row[x];
                    // Adding 255 before the shift makes the ends exact: c = 0 gives back a, and c
                    // = 255 gives 255. With c and a both 128 it is 128 + (16511 >> 8) = 192.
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
            // Full spans match neither branch, because intersecting with full coverage keeps the
            // alpha.
            if (r.kind == KV_SPAN_UNCOVERED) {
                std::fill(row + r.x0, row + r.x1, BYTE(0));
            } else if (r.kind == KV_SPAN_COVERAGE) {
                for (LONG x = r.x0; x < r.x1; ++x) {
                    const LONG c = line->coverage[x];
                    // 255 counts as 256 so that full coverage keeps the byte; 255 * 200 >> 8 would
                    // give 199.
                    row[x] = BYTE(((c == 255 ? 256 : c) * row[x]) >> 8);
                }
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
        if (line->y < area.top || line->y >= area.bottom)
            return;
        BYTE* row = ctx->destAlpha->GetPixelAddress(0, line->y);
        const BYTE* mask = ctx->coverage->GetPixelAddress(0, line->y);
        for (LONG i = 0; i < line->spanCount; ++i) {
            const KvGfxSpan& r = line->spans[i];
            if (r.kind != KV_SPAN_COVERAGE)
                continue;
            // The span is cut to the coverage area so that mask is read only inside it.
            for (LONG x = std::max(r.x0, area.left); x < std::min(r.x1, area.right); ++x) {
                const LONG m = mask[x];
                LONG v;
                // With low 64, high 192 and m 128 the middle branch gives 64 * 256 / 128 = 128. It
                // is reached only when low <= m < high, so equal limits never cause a division by
                // zero.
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

// Too many entries would not compile, but too few would leave null callbacks at the end.
const KvGfxSpanCallback KvGfxAlphaSpanTable[KvGfxAlphaSpanSlotCount] = {KV_GFX_SPAN_TABLE(KV_GFX_ALPHA_SPAN_SLOTS)};
const char* const KvGfxAlphaSpanNames[KvGfxAlphaSpanSlotCount] = {KV_GFX_SPAN_NAMES(KV_GFX_ALPHA_SPAN_SLOTS)};
