/*
 * Scales a target's alpha plane by a mask surface. Render locks both and then follows mapMode: 0
 * walks the clip rectangles and multiplies row by row, while 1 fills the context and leaves the
 * work to the texture mapper. destRect and mapRect are kept in step, since their offset is what
 * ties a target pixel to its mask pixel.
 */
#include "KvGfxLib2/KvGfxBrushAlphaEffect.h"

#include <algorithm>

#include "KvGfxLib2/KvGfxDrawParams.h"
#include "KvGfxLib2/KvGfxFillAlphaEffect.h"
#include "KvGfxLib2/KvGfxSurfaceLock.h"
#include "KvGfxLib2/KvGfxTextureMapper2.h"
#include "KvGfxSpans/alpha/KvGfxAlphaSpan.h"

bool KvGfxBrushAlphaEffect::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<IKvGfxBrushAlphaEffect>(this, iid, IID_IKvGfxBrushAlphaEffect, out))
        return true;
    return KvGfxBrushMapBase::QueryInterface(iid, out);
}

void KvGfxBrushAlphaEffect::SetFill(const KvInterfacePtr<IKvGfxFill>& fill)
{
    m_fill = fill;
    effectFill = dynamic_cast<KvGfxFillAlphaEffect*>(fill.Get());
}

// With nothing to mask with or into, nothing changes and the call still counts as done; a mask
// or plane that lends no pixels is a failure.
bool KvGfxBrushAlphaEffect::Render(IKvGfxDrawTarget* target, const KvGfxDrawParams* params, BYTE rendererFlag)
{
    if (!effectFill || !effectFill->surface || !target)
        return true;
    KvInterfacePtr<IKvAlphaSurface> plane = target->GetAlphaSurface();
    if (!plane || !plane->GetRect())
        return true;
    if (mapMode == 0) {
        const KvRect p = *plane->GetRect();
        if (!p.Contains(destRect)) {
            // What is cut from destRect is cut from the same side of mapRect, and mapRect goes
            // first because it needs the old edge. With the plane at 0, destRect.left -10 and
            // mapRect.left 5 become 0 and 15.
            if (destRect.left < p.left)
                mapRect.left += p.left - destRect.left, destRect.left = p.left;
            if (destRect.top < p.top)
                mapRect.top += p.top - destRect.top, destRect.top = p.top;
            if (destRect.right > p.right)
                mapRect.right -= destRect.right - p.right, destRect.right = p.right;
            if (destRect.bottom > p.bottom)
                mapRect.bottom -= destRect.bottom - p.bottom, destRect.bottom = p.bottom;
        }
    }
    KvGfxSurfaceDibLock maskLock(effectFill->surface.Get(), mapRect, KvGfxAccess::ReadOnly);
    KvGfxSurfaceLock alphaLock(plane, destRect, KvGfxAccess::ReadWrite);
    KvGfxSurfaceDib* mask = maskLock.Get();
    KvGfxSurfaceDib* alpha = alphaLock.Get();
    if (!mask || !alpha)
        return false;
    if (mapMode == 0) {
        if (!params || !params->clip)
            return true;
        int count = 0;
        const KvRect* rects = params->clip->GetRects(&count);
        for (int i = 0; rects && i < count; ++i) {
            KvRect r = rects[i];
            // Mask bytes are read only where the mask surface has them, alpha only inside the plane.
            if (!r.Intersect(destRect) || !r.Intersect(alpha->area))
                continue;
            for (LONG y = r.top; y < r.bottom; ++y) {
                const LONG my = mapRect.top + y - destRect.top;
                if (my < mask->area.top || my >= mask->area.bottom)
                    continue;
                // The address is that of column 0, so the row can be indexed by the surface's own
                // x.
                BYTE* a = alpha->GetPixelAddress(0, y);
                if (mask->format.bitsPerPixel == 8) {
                    // The stretch of the row the mask has bytes for, a whole run at once.
                    const LONG dx = mapRect.left - destRect.left;
                    // The mask's edges are moved into target columns by taking dx away. With
                    // mapRect.left 5 and destRect.left 20, dx is -15; a mask spanning 0 to 50 then
                    // covers columns 15 to 65, and a rectangle from 20 to 80 is scaled from 20 to
                    // 65, starting at mask column 5.
                    const LONG from = std::max(r.left, mask->area.left - dx), to = std::min(r.right, mask->area.right - dx);
                    if (from < to)
                        KvGfxScaleAlphaRow(a + from, mask->GetPixelAddress(from + dx, my), to - from, false);
                    continue;
                }
                for (LONG x = r.left; x < r.right; ++x) {
                    const LONG mx = mapRect.left + x - destRect.left;
                    if (mx < mask->area.left || mx >= mask->area.right)
                        continue;
                    // Only the first byte of the mask pixel counts. The shift divides by 256, so
                    // mask 128 over alpha 200 gives 100, and 255 over 255 gives 254.
                    a[x] = BYTE((mask->GetPixelAddress(mx, my)[0] * a[x]) >> 8);
                }
            }
        }
        return true;
    }
    // Any other map mode, or a missing mapper, leaves the plane unchanged and still counts as
    // done.
    if (mapMode != 1 || !mapper)
        return true;
    context.texture = nullptr;
    context.textureAlpha = mask;
    // No colour surfaces are passed: the mask goes in as the texture's alpha and the plane as the
    // only destination.
    context.dest = nullptr;
    context.destAlpha = alpha;
    context.drawParams = params;
    // The mapper takes the complement of the opacity: 200 becomes 55.
    context.transparency = BYTE(255 - effectFill->opacity);
    context.renderFlag = rendererFlag;
    const LONG request = KvGfxEffectAlphaMask;
    mapper->Render(&context, mapper->GetEffectRenderer(&context, &request), false);
    return true;
}
