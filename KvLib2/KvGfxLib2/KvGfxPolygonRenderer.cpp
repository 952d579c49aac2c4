/*
 * Prepares clips and coverage masks for the polygon scan conversion and hands its spans to a
 * callback. A request's clip region is flattened into rectangles, an optional 8-bit mask is locked
 * and placed, and both go by pointer into the scan request. A second path delivers the mask
 * itself, cut to the clip, without a polygon. The rectangle list is a member reused by both paths,
 * so one object must not start another rendering while a scan is still reading it. A separate
 * small class collects a polygon's strips into a region.
 */
#include "KvGfxLib2/KvGfxPolygonRenderer.h"

#include "KvGfxLib2/KvGfxDrawParams.h"
#include "KvGfxLib2/KvGfxRegion.h"
#include "KvGfxLib2/KvGfxSurfaceLock.h"

#include <algorithm>
#include <new>

KV_DEFINE_GUID(IID_IKvPolygonRenderer, 0x9791C49F, 0x0B91, 0x4871, 0x8F, 0xFC, 0xF7, 0xB6, 0x58, 0x60, 0x2B, 0xD0);
KV_DEFINE_GUID(CLSID_KvPolygonRenderer, 0xF60ACE64, 0x6020, 0x469E, 0x90, 0x7A, 0xD8, 0x25, 0xF5, 0x50, 0x0B, 0x5D);

// Gives null when memory runs out instead of throwing. The cast goes through IKvPolygonRenderer,
// so the result is the IKvUnknown of that interface.
IKvUnknown* KvCreatePolygonRenderer(LONG_PTR)
{
    KvGfxPolygonRenderer* r = new (std::nothrow) KvGfxPolygonRenderer();
    return r ? static_cast<IKvUnknown*>(static_cast<IKvPolygonRenderer*>(r)) : nullptr;
}

KV_DEFINE_GUID(IID_IKvPolygonRenderStrips, 0x990E40F4, 0x1528, 0x4DE4, 0x95, 0x5E, 0x42, 0x6B, 0x6A, 0x02, 0x37, 0x9B);
KV_DEFINE_GUID(CLSID_KvPolygonRenderStrips, 0x5691E5B2, 0xA6FA, 0x4BE6, 0xB1, 0xA9, 0xA7, 0x6D, 0xF4, 0xEC, 0x3B, 0x50);

IKvUnknown* KvCreatePolygonRenderStrips(LONG_PTR)
{
    KvGfxPolygonRenderStrips* r = new (std::nothrow) KvGfxPolygonRenderStrips();
    return r ? static_cast<IKvUnknown*>(static_cast<IKvPolygonRenderStrips*>(r)) : nullptr;
}

bool KvGfxPolygonRenderStrips::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<IKvPolygonRenderStrips>(this, iid, IID_IKvPolygonRenderStrips, out))
        return true;
    return KvUnknown::QueryInterface(iid, out);
}

bool KvGfxPolygonRenderStrips::RenderStrips(IKvPolygon* polygon, KvMatrixList* transform, KvGfxRegion* output,
                                            LONG minimumWidth, LONG stripHeight, BYTE nonZeroWinding)
{
    // The region is not cleared first: strips join whatever it already holds, and the result says
    // whether it is non-empty afterwards.
    if (!output)
        return false;
    m_strips.clear();
    RenderStripRects(polygon, transform, m_strips, minimumWidth, stripHeight, nonZeroWinding);
    for (const KvRect& r : m_strips)
        output->UnionRect(r);
    return !output->IsEmpty();
}

bool KvGfxPolygonRenderer::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<IKvPolygonRenderer>(this, iid, IID_IKvPolygonRenderer, out))
        return true;
    return KvUnknown::QueryInterface(iid, out);
}

namespace {

// The clip region as rectangles, one per band span, in band order. An infinite region gives no
// rectangles and sets `infinite`.
void RegionRects(const KvGfxRegion& region, std::vector<KvRect>& out, bool& infinite)
{
    // Empty and infinite regions both leave the list empty, so a caller has to look at the flag
    // before taking an empty list as nothing to paint.
    out.clear();
    infinite = region.GetKind() == KvGfxRegion::Infinite;
    if (region.GetKind() == KvGfxRegion::Empty || infinite)
        return;
    for (const KvGfxRegionBand* b = region.GetFirstBand(); b; b = b->next)
        for (LONG i = 0; i < b->spanCount; ++i)
            if (b->spans[i].x0 < b->spans[i].x1 && b->top < b->bottom)
                out.emplace_back(b->spans[i].x0, b->top, b->spans[i].x1, b->bottom);
}

// Locks an 8-bit plane over its own rectangle and places it at the offset; false when it has no
// pixels of one byte each.
bool PlaceMask(KvGfxSurfaceLock& lock, IKvAlphaSurface* surface, const KvPoint* offset, KvPolygonCoverageMask& out)
{
    const KvRect* rect = surface->GetRect();
    if (!rect || rect->right <= rect->left || rect->bottom <= rect->top)
        return false;
    // The caller owns the lock because the pixel pointer handed out must stay valid after this
    // function returns; the lock has to outlive every use of the placed mask.
    lock.Lock(surface, *rect, KvGfxAccess::ReadOnly);
    const KvGfxSurfaceDib* dib = lock.Get();
    if (!dib || !dib->bits || dib->GetBitCount() != 8)
        return false;
    out.bits = dib->bits;
    out.pitch = dib->pitch;
    out.rect = dib->area;
    // Only the rectangle moves, not the bits: a plane at 0 to 10 with offset 5 covers 5 to 15, and
    // its first byte then belongs to column 5. A null offset leaves the plane where it is.
    if (offset) {
        out.rect.left += offset->x;
        out.rect.right += offset->x;
        out.rect.top += offset->y;
        out.rect.bottom += offset->y;
    }
    return true;
}

}  // namespace

// Packs the long argument list into a request; any nonzero byte counts as true.
void KvGfxPolygonRenderer::RenderAntiAliased(KvGfxSpanCallback callback, void* context, IKvPolygon* polygon,
                                             KvMatrixList* transform, KvGfxDrawParams* params, BYTE nonZeroWinding,
                                             BYTE /*ignored*/, BYTE deliverUncovered, IKvAlphaSurface* mask,
                                             KvPoint* maskOffset)
{
    RenderPolygon({.polygon = polygon,
                   .transform = transform,
                   .params = params,
                   .nonZeroWinding = nonZeroWinding != 0,
                   .uncoveredRuns = deliverUncovered != 0,
                   .mask = mask,
                   .maskOffset = maskOffset},
                  callback, context);
}

// Without a callback or a polygon nothing is rendered. Each early return below likewise ends
// without a callback.
void KvGfxPolygonRenderer::RenderPolygon(const KvGfxPolygonRequest& request, KvGfxSpanCallback callback, void* context)
{
    if (!callback || !request.polygon)
        return;
    KvPolygonRenderRequest scan{.polygon = request.polygon,
                                .transform = request.transform,
                                .nonZeroWinding = request.nonZeroWinding,
                                .uncoveredRuns = request.uncoveredRuns};
    // Opacity is the consumer's business (the brushes weight their colour by it); the renderer
    // only takes the clip. An infinite clip, or parameters without one, clip to the polygon.
    const KvGfxDrawParams* params = request.params;
    if (params && params->clip) {
        bool infinite = false;
        // A part of a larger drawing: that drawing's clip is swept, and the part's rows delivered.
        if (params->sweep) {
            // Tested before the bounds are read, since they may be null.
            if (params->clip->IsEmpty() || !params->clip->GetBounds())
                return;
            // The row limits come from the part's clip and the rectangles from the sweep. With a
            // sweep over rows 0 to 100 and a clip over 40 to 60, the scan gets rectangles for all
            // 100 rows but deliverTop 40 and deliverBottom 60.
            scan.deliverTop = params->clip->GetBounds()->top;
            scan.deliverBottom = params->clip->GetBounds()->bottom;
        }
        RegionRects(params->sweep ? *params->sweep : *params->clip, m_clipRects, infinite);
        // An infinite region leaves the scan without clip rectangles, while an empty list from a
        // finite one ends the call.
        if (!infinite) {
            if (m_clipRects.empty())
                return;  // an empty clip paints nothing
            // Points into the member vector, which must not be refilled or resized until
            // RenderClipped returns.
            scan.clipRects = m_clipRects.data();
            scan.clipCount = static_cast<DWORD>(m_clipRects.size());
        }
    }
    if (!request.mask) {
        RenderClipped(scan, callback, context);
        return;
    }
    // The lock and the placed mask are locals that the scan refers to by address, so rendering has
    // to finish within this scope.
    KvGfxSurfaceLock lock;
    KvPolygonCoverageMask placed{};
    if (!PlaceMask(lock, request.mask, request.maskOffset, placed))
        return;  // a plane without pixels covers nothing
    scan.mask = &placed;
    RenderClipped(scan, callback, context);
}

// Unlike RenderPolygon, this needs a clip: parameters without one deliver nothing.
void KvGfxPolygonRenderer::RenderSections(KvGfxSpanCallback callback, void* context, IKvAlphaSurface* mask,
                                          const KvPoint* offset, KvGfxDrawParams* params, BYTE invert)
{
    if (!callback || !mask || !params || !params->clip)
        return;
    KvGfxSurfaceLock lock;
    KvPolygonCoverageMask placed{};
    if (!PlaceMask(lock, mask, offset, placed))
        return;
    // The clip cut to the placed plane: rows and columns outside it have no mask bytes.
    bool infinite = false;
    RegionRects(*params->clip, m_clipRects, infinite);
    // An infinite clip becomes the whole plane, the largest area that has mask bytes.
    if (infinite)
        m_clipRects.assign(1, placed.rect);
    // The list is compacted in place. The write index never passes the element being read, and the
    // cut rectangle is a copy, so overwriting is harmless. A clip of (-10,20,50,120) on a plane of
    // (0,0,100,100) is kept as (0,20,50,100); one beside the plane is dropped.
    size_t kept = 0;
    for (const KvRect& r : m_clipRects) {
        const KvRect c(std::max(r.left, placed.rect.left), std::max(r.top, placed.rect.top),
                       std::min(r.right, placed.rect.right), std::min(r.bottom, placed.rect.bottom));
        if (c.left < c.right && c.top < c.bottom)
            m_clipRects[kept++] = c;
    }
    m_clipRects.resize(kept);
    // With nothing left there is no call, not even for an inverted mask.
    if (!m_clipRects.empty())
        RenderMaskSections(callback, context, placed, m_clipRects.data(), static_cast<DWORD>(m_clipRects.size()),
                           invert);
}
