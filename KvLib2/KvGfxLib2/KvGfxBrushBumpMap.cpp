/*
 * Shades a target's colour pixels from a height surface. Render locks the heights and the target,
 * then follows mapMode: 0 calls a shade routine picked by pixel format for each clip rectangle,
 * and 1 hands the same two locks to the texture mapper through the context. In both cases the
 * strength comes from the bound fill, which SetFill leaves null for a fill of another kind.
 */
#include "KvGfxLib2/KvGfxBrushBumpMap.h"

#include "KvGfxLib2/KvGfxDrawParams.h"
#include "KvGfxLib2/KvGfxFillBumpMap.h"
#include "KvGfxLib2/KvGfxSurfaceLock.h"
#include "KvGfxLib2/KvGfxTextureMapper2.h"
#include "KvGfxSpans/bump/KvGfxBumpShade.h"
#include "KvGfxSpans/core/KvGfxSpanCpu.h"

bool KvGfxBrushBumpMap::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<IKvGfxBrushBumpMap>(this, iid, IID_IKvGfxBrushBumpMap, out))
        return true;
    return KvGfxBrushMapBase::QueryInterface(iid, out);
}

void KvGfxBrushBumpMap::SetFill(const KvInterfacePtr<IKvGfxFill>& fill)
{
    m_fill = fill;
    bumpFill = dynamic_cast<KvGfxFillBumpMap*>(fill.Get());
}

namespace {

KvGfxBumpShadeRoutine ShadeRoutine(const KvGfxPixelFormat& format)
{
    const int column = KvGfxGetFormatIndex(format);
    // A format without a column has no routine, and Render then returns true with nothing drawn.
    return column < 0 ? nullptr : KvGfxBumpShadeTable[KvGfxBumpShadeSlot(KvGfxSpanUsesMMX(), column)];
}

}  // namespace

// With nothing to shade with (another kind bound, no height surface) nothing is drawn and the
// call still counts as done; a height surface or target that lends no pixels is a failure.
bool KvGfxBrushBumpMap::Render(IKvGfxDrawTarget* target, const KvGfxDrawParams* params, BYTE rendererFlag)
{
    if (!bumpFill || !bumpFill->surface || !target || (params && !params->clip))
        return true;
    const KvRect lockRect = LockRect(params);
    KvGfxSurfaceDibLock heightLock(bumpFill->surface.Get(), mapRect, KvGfxAccess::ReadOnly);
    KvGfxSurfaceDibLock destLock(target, lockRect, KvGfxAccess::ReadWrite);
    KvGfxSurfaceDib* heights = heightLock.Get();
    KvGfxSurfaceDib* dest = destLock.Get();
    if (!heights || !dest)
        return false;
    if (mapMode == 0) {
        KvGfxBumpShadeRoutine shade = ShadeRoutine(dest->format);
        if (!shade || !params)
            return true;
        int count = 0;
        const KvRect* rects = params->clip->GetRects(&count);
        for (int i = 0; rects && i < count; ++i) {
            KvRect r = destRect;
            // The rectangle is also cut to the area really lent, so the routine is not sent
            // outside the locked pixels.
            if (!r.Intersect(lockRect) || !r.Intersect(rects[i]) || !r.Intersect(dest->area))
                continue;
            // The height plane must hold every texel the rectangle reads.
            KvRect source = mapRect;
            // Only the corner of source is moved; its right and bottom stay those of mapRect, so
            // the test below works from the size of r. With mapRect.left 3, destRect.left 10 and
            // r.left 25, reading starts at column 18, and a width of 20 needs heights up to 38.
            source.left += r.left - destRect.left;
            source.top += r.top - destRect.top;
            const KvRect& h = heights->area;
            // A rectangle that reaches past the heights is skipped whole, not trimmed.
            if (source.left < h.left || source.top < h.top || source.left + (r.right - r.left) > h.right ||
                source.top + (r.bottom - r.top) > h.bottom)
                continue;
            KvGfxBumpShadeParams p;
            p.heightMap = heights;
            p.destination = dest;
            p.source = source;
            p.destinationRect = r;
            p.strength = bumpFill->strength;
            try {
                shade(&p);
            } catch (...) {
                // One rectangle that fails does not stop the others.
            }
        }
        return true;
    }
    // Any other map mode, or a missing mapper, draws nothing and still counts as done.
    if (mapMode != 1 || !mapper)
        return true;
    context.texture = nullptr;
    context.textureAlpha = heights;
    context.dest = dest;
    // Only colour is shaded here, so no alpha plane is handed over.
    context.destAlpha = nullptr;
    context.drawParams = params;
    context.transparency = BYTE(255 - bumpFill->opacity);
    // The context carries only an address, so the strength is copied into a member for it to point
    // at.
    m_strength = bumpFill->strength;
    context.params = &m_strength;
    context.renderFlag = rendererFlag;
    const LONG request = KvGfxEffectBumpMap;
    mapper->Render(&context, mapper->GetEffectRenderer(&context, &request), false);
    return true;
}
