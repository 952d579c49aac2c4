#include "KvGfxLib2/KvGfxBrushAlpha.h"

#include <algorithm>

#include "KvGfxLib2/KvGfxBrushRender.h"
#include "KvGfxLib2/KvGfxDrawParams.h"
#include "KvGfxLib2/KvGfxFillAlpha.h"
#include "KvGfxLib2/KvGfxSurfaceLock.h"
#include "KvGfxLib2/spans/core/KvGfxSpanCpu.h"

namespace {

KvGfxAlphaSpanContext* Ctx(void* c) { return static_cast<KvGfxAlphaSpanContext*>(c); }

}  // namespace

void AlphaSpanUnionX87(void* context, KvGfxScanLine* line)
{
    KvGfxAlphaSpanContext* ctx = Ctx(context);
    if (!ctx->destAlpha)
        return;
    BYTE* row = ctx->destAlpha->GetPixelAddress(0, line->y);
    const bool inverted = ctx->targetInverted != 0;
    for (LONG i = 0; i < line->spanCount; ++i) {
        const KvGfxSpan& r = line->spans[i];
        for (LONG x = r.x0; x < r.x1; ++x) {
            if (r.kind == KV_SPAN_FULL) {
                row[x] = inverted ? 0 : 255;
            } else if (r.kind == KV_SPAN_COVERAGE) {
                const LONG c = line->coverage[x];
                const LONG a = inverted ? 255 - row[x] : row[x];
                const LONG u = c + (((255 - c) * a + 255) >> 8);
                row[x] = BYTE(inverted ? 255 - u : u);
            }
        }
    }
}

void AlphaSpanUnionMMX(void* context, KvGfxScanLine* line) { AlphaSpanUnionX87(context, line); }

void AlphaSpanIntersectX87(void* context, KvGfxScanLine* line)
{
    KvGfxAlphaSpanContext* ctx = Ctx(context);
    if (!ctx->destAlpha)
        return;
    BYTE* row = ctx->destAlpha->GetPixelAddress(0, line->y);
    for (LONG i = 0; i < line->spanCount; ++i) {
        const KvGfxSpan& r = line->spans[i];
        for (LONG x = r.x0; x < r.x1; ++x) {
            if (r.kind == KV_SPAN_UNCOVERED) {
                row[x] = 0;
            } else if (r.kind == KV_SPAN_COVERAGE) {
                const LONG c = line->coverage[x];
                row[x] = BYTE(((c == 255 ? 256 : c) * row[x]) >> 8);
            }
        }
    }
}

void AlphaSpanIntersectMMX(void* context, KvGfxScanLine* line) { AlphaSpanIntersectX87(context, line); }

void AlphaSpanThresholdX87(void* context, KvGfxScanLine* line)
{
    KvGfxAlphaSpanContext* ctx = Ctx(context);
    // The threshold reads the coverage plane itself, so only a plane fill has something to read.
    if (!ctx->destAlpha || !ctx->coverage || !ctx->fill)
        return;
    const KvGfxFillAlpha& f = *ctx->fill;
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
        for (LONG x = std::max(r.x0, area.left); x < std::min(r.x1, area.right); ++x) {
            const LONG m = mask[x];
            LONG v;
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

void AlphaSpanThresholdMMX(void* context, KvGfxScanLine* line) { AlphaSpanThresholdX87(context, line); }

bool KvGfxBrushAlpha::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<IKvGfxBrushAlpha>(this, iid, IID_IKvGfxBrushAlpha, out))
        return true;
    return KvGfxBrush::QueryInterface(iid, out);
}

void KvGfxBrushAlpha::SetFill(const KvInterfacePtr<IKvGfxFill>& fill)
{
    m_fill = fill;
    context.fill = dynamic_cast<KvGfxFillAlpha*>(fill.Get());
}

KvGfxSpanCallback KvGfxBrushAlpha::ChooseCallback(const KvGfxFillAlpha* fill, bool mmx)
{
    if (!fill)
        return nullptr;
    if (fill->mode == KvGfxAlphaUnion)
        return mmx ? AlphaSpanUnionMMX : AlphaSpanUnionX87;
    if (fill->mode == KvGfxAlphaMask && fill->subMode == KvGfxAlphaIntersect)
        return mmx ? AlphaSpanIntersectMMX : AlphaSpanIntersectX87;
    if (fill->mode == KvGfxAlphaMask && fill->subMode == KvGfxAlphaThreshold)
        return mmx ? AlphaSpanThresholdMMX : AlphaSpanThresholdX87;
    return nullptr;
}

namespace {

BYTE TargetInverted(IKvGfxDrawTarget* target)
{
    KvInterfacePtr<IKvAlphaSurface> plane;
    return target->QueryInterface(IID_IKvAlphaSurface, &plane) && plane && plane->GetOption() ? 1 : 0;
}

}  // namespace

bool KvGfxBrushAlpha::FillPolygon(IKvGfxDrawTarget* target, IKvPolygon* polygon, BYTE rendererFlag,
                                  const KvMatrixList* transform, const KvGfxDrawParams* params, IKvAlphaSurface*,
                                  const KvPoint*)
{
    if (!target || !params || !params->clip)
        return true;
    context.lockRect = *params->clip->GetBounds();
    KvGfxSurfaceLock alphaLock(target, context.lockRect, KvGfxAccess::ReadWrite);
    context.destAlpha = alphaLock.Get();
    if (!context.destAlpha)
        return false;  // no plane pixels to paint
    context.coverage = nullptr;
    context.targetInverted = TargetInverted(target);
    KvGfxSpanCallback callback = ChooseCallback(context.fill, KvGfxSpanUsesMMX());
    if (callback)
        KvGfxRenderPolygon(m_renderer, callback, &context, polygon, transform, params, rendererFlag,
                           context.fill->fillRule, context.fill->outsideRuns, nullptr, nullptr);
    context.destAlpha = nullptr;
    return true;
}

bool KvGfxBrushAlpha::FillLineData(IKvGfxDrawTarget* target, IKvAlphaSurface* coverage, const KvPoint* offset,
                                   const KvGfxDrawParams* params)
{
    if (!target || !params || !params->clip || !coverage)
        return true;
    context.lockRect = *params->clip->GetBounds();
    KvGfxSurfaceLock alphaLock(target, context.lockRect, KvGfxAccess::ReadWrite);
    KvGfxSurfaceLock coverageLock(coverage, context.lockRect, KvGfxAccess::ReadOnly);
    context.destAlpha = alphaLock.Get();
    context.coverage = coverageLock.Get();
    if (!context.destAlpha || !context.coverage) {
        context.destAlpha = nullptr;
        context.coverage = nullptr;
        return false;  // no plane or coverage pixels to work with
    }
    context.height = context.lockRect.bottom - context.lockRect.top;
    context.targetInverted = TargetInverted(target);
    KvGfxSpanCallback callback = ChooseCallback(context.fill, KvGfxSpanUsesMMX());
    if (callback)
        KvGfxRenderSections(m_renderer, callback, &context, coverage, offset, params, context.fill->fillRule);
    context.destAlpha = nullptr;
    context.coverage = nullptr;
    return true;
}
