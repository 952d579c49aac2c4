/*
 * Draws a surface's pixels onto another draw target and keeps an optional alpha plane in step with
 * the colour. The matrix blits meet in BlitTransformedEx, which sends plain translations down a
 * rectangle path and hands other transforms to a texture brush. The rectangle path splits the clip
 * by how destination alpha is treated, crops source and destination together, then chooses a GDI
 * copy, a YUV pack or a blend routine from a table. m_rect is the shared coordinate frame for
 * colour and alpha. Pixels are reached through scoped locks, and a lock that yields null ends the
 * operation.
 */
#include "KvGfxLib2/KvGfxSurface.h"

#include <algorithm>
#include <cstring>

#include "KvApp/KvApp.h"
#include "KvGfxLib2/KvGfxDrawParams.h"
#include "KvGfxLib2/KvGfxFillInterfaces.h"
#include "KvGfxLib2/KvGfxRegion.h"
#include "KvGfxLib2/KvGfxSurfaceLock.h"
#include "KvGfxSpans/blit/KvGfxBlitSpan.h"
#include "KvGfxSpans/grey/KvGfxMaskBlitSpan.h"
#include "KvGfxSpans/plane/KvGfxPlaneConvert.h"
#include "KvGfxSpans/yuv/KvGfxYuvPack.h"
#include "KvGfxSpans/core/KvGfxSpanCpu.h"
#include "KvUtil2/KvMatrixList.h"
#include "KvUtil2/KvTrace.h"
#include "KvUtil2/KvTransform.h"
#include "KvUtil2/KvWorkers.h"
#include "KvVector/KvPolygon.h"
#include "KvImage/KvPalette.h"

// Nothing is allocated yet: both allocated sizes are 0, so the first Resize to a rectangle with a
// positive width or height calls Create. The session value is read here, 0 standing in when there
// is no session, and later becomes the texture filter in BlitTransformedEx.
KvGfxSurface::KvGfxSurface(IKvUnknown* owner, IKvGfxSurfaceSession* session)
    : m_rect(), m_allocatedWidth(0), m_allocatedHeight(0), m_dc(nullptr), m_dcUses(0),
      m_alphaMode(0), m_bitCount(-1), m_owner(owner, true), m_session(session, true),
      m_alphaSuppression(0), m_sessionValue(session ? session->GetSessionValue() : 0)
{
}

KvGfxSurface::~KvGfxSurface()
{
    m_textureFill.Release();
    m_session.Release();
    m_owner.Release();
    m_alpha.Release();
}

bool KvGfxSurface::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<IKvGfxSurface>(this, iid, IID_IKvGfxSurface, out) ||
        KvAnswerInterface<IKvGfxDrawTarget>(this, iid, IID_IKvGfxDrawTarget, out) ||
        KvAnswerInterface<IKvGfxSurfaceDibOwner>(this, iid, IID_IKvGfxSurfaceDibOwner, out) ||
        KvAnswerInterface<IKvGfxDCOwner>(this, iid, IID_IKvGfxDCOwner, out))
        return true;
    return KvUnknown::QueryInterface(iid, out);
}

bool KvGfxSurface::Resize(const KvRect& rect, bool* recreated)
{
    *recreated = false;
    // Storage grows but does not shrink here. With 100 x 50 allocated, a request for 80 x 60 is
    // too tall, so Create is asked for 100 x 60: the width is raised back to 100 and the height
    // stays at 60. A later request for 100 x 60 or less then needs no new storage.
    if (rect.Width() > m_allocatedWidth || rect.Height() > m_allocatedHeight) {
        KvRect creation = rect;
        if (creation.Width() < m_allocatedWidth)
            creation.right = creation.left + m_allocatedWidth;
        if (creation.Height() < m_allocatedHeight)
            creation.bottom = creation.top + m_allocatedHeight;
        try {
            Create(creation);
        } catch (...) {
            // After a failed Create the old storage can't be relied on. Zero sizes make the next
            // Resize with a positive width or height try again, and the exception still reaches
            // the caller.
            m_allocatedWidth = 0;
            m_allocatedHeight = 0;
            throw;
        }
        *recreated = true;
    }
    // This is the requested rectangle, not the possibly larger one given to Create, so the blits
    // crop to what the caller asked for.
    m_rect = rect;
    // The plane must cover the same rectangle as the colour, because later locks use the same
    // coordinates on both. The caller is told of a recreation if either part was recreated.
    if (m_alpha) {
        bool alphaRecreated = false;
        m_alpha->Resize(rect, &alphaRecreated);
        *recreated = *recreated || alphaRecreated;
    }
    return true;
}

// Moves the coordinate frame without touching colour pixels. The plane follows through Resize with
// the same width and height, and its recreated flag is dropped.
void KvGfxSurface::Offset(const KvPoint& delta)
{
    m_rect.Offset(delta.x, delta.y);
    if (m_alpha) {
        bool unused = false;
        m_alpha->Resize(m_rect, &unused);
    }
}

void KvGfxSurface::DestroySurface()
{
    if (m_alpha) {
        // The local pointer keeps the plane alive after the member is cleared, so Destroy can
        // still be called on it while this surface no longer refers to it.
        KvInterfacePtr<IKvAlphaSurface> alpha = m_alpha;
        m_alpha.Release();
        alpha->Destroy();
    }
    m_owner.Release();
    m_session.Release();
    m_textureFill.Release();
}

// A suppression value of 1 hides the plane from the accessors without freeing it. Resize and
// Offset go by m_alpha itself, so a hidden plane still follows the surface.
bool KvGfxSurface::HasAlphaSurface()
{
    return m_alphaSuppression != 1 && m_alpha.IsValid();
}

KvInterfacePtr<IKvGfxDrawTarget> KvGfxSurface::GetAlphaDrawTarget()
{
    if (!HasAlphaSurface())
        return nullptr;
    // The plane is held through its alpha interface, so a cross-cast at run time is needed to
    // reach its draw target side.
    return KvInterfacePtr<IKvGfxDrawTarget>(dynamic_cast<IKvGfxDrawTarget*>(m_alpha.Get()), true);
}

KvInterfacePtr<IKvAlphaSurface> KvGfxSurface::GetAlphaSurface()
{
    if (m_alphaSuppression == 1)
        return nullptr;
    return m_alpha;
}

KvInterfacePtr<IKvGfxDrawTarget> KvGfxSurface::GetColourTarget()
{
    KvInterfacePtr<IKvGfxDrawTarget> target;
    QueryInterface(IID_IKvGfxDrawTarget, &target);
    return target;
}

// Null means there is no plane. A successful call is paired with ReleaseAlphaDC, which does
// nothing when the plane is absent.
HDC KvGfxSurface::GetAlphaDC()
{
    return m_alpha ? m_alpha->GetHDC() : nullptr;
}

void KvGfxSurface::ReleaseAlphaDC()
{
    if (m_alpha)
        m_alpha->ReleaseHDC();
}

// ---- blits ----

void KvGfxSurface::BlitAt(IKvGfxDrawTarget* dest, const KvRect* sourceRect, const KvPoint& offset, KvGfxRegion* clip,
                          LONG opacity, LONG flags)
{
    // The offset is added to source coordinates, not used as a destination corner: with offset (5,
    // 0), source point (10, 20) lands at (15, 20). It passes through float on the way, which is
    // exact for whole numbers up to 16,777,216.
    KvTransform t;
    t.Translate((float)offset.x, (float)offset.y, 0.0f);
    KvMatrixList list = t.GetMatrixList();
    BlitTransformed(dest, sourceRect, &list, clip, opacity, flags);
}

void KvGfxSurface::BlitTransformed(IKvGfxDrawTarget* dest, const KvRect* sourceRect, KvMatrixList* matrices,
                                   KvGfxRegion* clip, LONG opacity, LONG flags)
{
    KvGfxDrawParams params(clip);
    params.opacity = opacity;
    // Turns the two alpha flags into regions, the form BlitTranslated works with. An infinite
    // region makes the whole clip fall under that treatment, and BlitTranslated puts the flag back
    // on the pieces it covers. The keep flag is tested first and wins if both are set.
    if (flags & KvBlitKeepDestAlpha) {
        params.first.SetInfinite();
        flags &= ~KvBlitKeepDestAlpha;
    } else if (flags & KvBlitSecondRegion) {
        params.second.SetInfinite();
        flags &= ~KvBlitSecondRegion;
    }
    BlitTransformedEx(dest, sourceRect, matrices, &params, flags);
}

void KvGfxSurface::StretchBlit(IKvGfxDrawTarget* dest, const KvRect* sourceRect, const KvRect* destRect,
                               KvGfxRegion* clip, LONG opacity, LONG flags)
{
    if (!sourceRect || !destRect)
        return;
    LONG sw = sourceRect->Width(), sh = sourceRect->Height();
    LONG dw = destRect->Width(), dh = destRect->Height();
    // Equal sizes need no scaling, so this case becomes a translation and avoids the texture
    // brush. It also catches two empty rectangles of the same size before the divisions below.
    if (sw == dw && sh == dh) {
        BlitAt(dest, sourceRect, KvPoint(destRect->left - sourceRect->left, destRect->top - sourceRect->top), clip,
               opacity, flags);
        return;
    }
    // A zero source size would divide by zero in the scale factors.
    if (sw == 0 || sh == 0)
        return;
    // A source point (x, y) lands at (dl + (x - sl) dw / sw, dt + (y - st) dh / sh): the scale,
    // then the offset that takes the scaled source corner to the destination corner (a
    // transform's offset is applied after its matrix, unscaled).
    const float sx = (float)dw / (float)sw, sy = (float)dh / (float)sh;
    KvTransform t;
    t.Scale(sx, sy, 1.0f);
    // Example: source x from 10 to 30 and destination x from 100 to 140 give a scale of 40 / 20 =
    // 2 and an offset of 100 - 10 * 2 = 80. Source 10 then lands at 20 + 80 = 100, and 30 at 60 +
    // 80 = 140.
    t.Translate((float)destRect->left - (float)sourceRect->left * sx,
                (float)destRect->top - (float)sourceRect->top * sy, 0.0f);
    KvMatrixList list = t.GetMatrixList();
    BlitTransformed(dest, sourceRect, &list, clip, opacity, flags);
}

// Creates the texture fill on first need and keeps it for later blits. Without an application
// object, or when creation fails, it returns false and the calling blit paints nothing; the next
// call tries again.
bool KvGfxSurface::EnsureTextureFill()
{
    if (m_textureFill)
        return true;
    KvApp* app = KvGetApp();
    return app && app->CreateInstance(CLSID_KvGfxFillTexture, IID_IKvGfxFillTexture, &m_textureFill, 0) &&
           m_textureFill;
}

void KvGfxSurface::BlitTransformedEx(IKvGfxDrawTarget* dest, const KvRect* sourceRect, KvMatrixList* matrices,
                                     KvGfxDrawParams* params, LONG flags)
{
    // Zero opacity leaves the destination as it is, so it ends here along with the missing
    // arguments.
    if (!dest || !sourceRect || !params || params->opacity == 0)
        return;
    KvMatrixList identity;
    const KvMatrixList& m = matrices ? *matrices : identity;
    LONG kind = (LONG)m.GetKind();
    // Kinds 0 and 1 are handled as pure translations, which need no resampling and can use the
    // rectangle path. A null matrix list is replaced by the default-built one and takes the same
    // test.
    if (kind <= 1) {
        KvFloatPoint t;
        // For example, an offset of 1.9 becomes 1 and -1.9 becomes -1.
        m.GetTranslation(&t);
        // Truncation toward zero: the fractional part of a translation is dropped.
        BlitTranslated(dest, *sourceRect, KvPoint((LONG)t.x, (LONG)t.y), params, flags);
        return;
    }
    // Scale-only matrices would try the DirectDraw stretch here; no DirectDraw surface exists.
    if (!EnsureTextureFill())
        return;
    KvInterfacePtr<IKvGfxSurface> self(static_cast<IKvGfxSurface*>(this), true);
    m_textureFill->SetSurface(self);
    KvInterfacePtr<IKvGfxBrush> brush = m_textureFill->CreateBrush();
    KvInterfacePtr<IKvGfxBrushTexture> texture;
    if (brush && brush->QueryInterface(IID_IKvGfxBrushTexture, &texture) && texture) {
        texture->SetFlag(0);
        texture->SetMapRect(*sourceRect);
        texture->SetFillRule(0);
        texture->SetFilter(m_sessionValue);
        KvInterfacePtr<IKvPolygon> polygon;
        KvApp* app = KvGetApp();
        if (app && app->CreateInstance(CLSID_KvPolygon, IID_IKvPolygon, &polygon, 0) && polygon) {
            // The polygon is the source rectangle in source coordinates, matching the map
            // rectangle set above. The matrices go to FillPolygon instead of being applied to the
            // points here.
            polygon->AddRectangle(KvFloatRect(*sourceRect), true);
            texture->FillPolygon(dest, polygon, 0, matrices, params, nullptr, nullptr);
        }
    }
    // The surface owns the cached fill, so a counted pointer back to the surface left inside it
    // could keep both alive. Clearing it after the draw, even when no brush was obtained, breaks
    // that loop.
    m_textureFill->SetSurface(KvInterfacePtr<IKvGfxSurface>());
}

void KvGfxSurface::BlitTextured(IKvGfxDrawTarget* dest, const KvRect* sourceRect, const KvPoint* offset,
                                KvGfxRegion* clip, KvInterfacePtr<IKvAlphaSurface>& coverage, BYTE fillRule,
                                BYTE opacity)
{
    if (!dest || !sourceRect || !EnsureTextureFill())
        return;
    KvInterfacePtr<IKvGfxSurface> self(static_cast<IKvGfxSurface*>(this), true);
    m_textureFill->SetSurface(self);
    // Opacity is set on the fill before the brush is created from it, whereas BlitTransformedEx
    // carries the caller's opacity in the draw parameters.
    m_textureFill->SetOpacity(opacity);
    KvInterfacePtr<IKvGfxBrush> brush = m_textureFill->CreateBrush();
    KvInterfacePtr<IKvGfxBrushTexture> texture;
    if (brush && brush->QueryInterface(IID_IKvGfxBrushTexture, &texture) && texture) {
        texture->SetFlag(1);
        texture->SetMapRect(*sourceRect);
        texture->SetFillRule(fillRule);
        KvGfxDrawParams params(clip);
        // The shape comes from the coverage plane, placed by the offset, so no polygon is needed
        // here.
        texture->FillLineData(dest, coverage.Get(), offset, &params);
    }
    m_textureFill->SetSurface(KvInterfacePtr<IKvGfxSurface>());
}

void KvGfxSurface::BlitTexturedOpaque(IKvGfxDrawTarget* dest, const KvRect* sourceRect, const void*,
                                      KvGfxRegion* clip, KvInterfacePtr<IKvPolygon>& polygon)
{
    if (!dest || !sourceRect || !EnsureTextureFill())
        return;
    KvInterfacePtr<IKvGfxSurface> self(static_cast<IKvGfxSurface*>(this), true);
    m_textureFill->SetSurface(self);
    // The fill is shared with BlitTextured, which may have given it a lower opacity, so full
    // opacity is set again before the brush is made.
    m_textureFill->SetOpacity(255);
    KvInterfacePtr<IKvGfxBrush> brush = m_textureFill->CreateBrush();
    KvInterfacePtr<IKvGfxBrushTexture> texture;
    if (brush && brush->QueryInterface(IID_IKvGfxBrushTexture, &texture) && texture) {
        texture->SetFlag(1);
        texture->SetMapRect(*sourceRect);
        KvGfxDrawParams params(clip);
        texture->FillPolygon(dest, polygon.Get(), 0, nullptr, &params, nullptr, nullptr);
    }
    m_textureFill->SetSurface(KvInterfacePtr<IKvGfxSurface>());
}

void KvGfxSurface::BlitTranslated(IKvGfxDrawTarget* dest, const KvRect& sourceRect, const KvPoint& offset,
                                  KvGfxDrawParams* params, LONG flags)
{
    // A translation-only blit without a clip has nothing to walk: it paints nothing.
    if (!params->clip)
        return;
    if (dest->HasAlphaSurface()) {
        // Splits the clip so that no area is drawn twice, with the first region taking priority.
        // For a clip of x 0 to 100, a first region of 0 to 40 and a second of 30 to 60, the pieces
        // are 0 to 40 with the keep flag, 40 to 60 with the second flag, and 60 to 100 with the
        // caller's flags alone. Overlapping blends would otherwise apply the opacity twice.
        KvGfxRegion rest(*params->clip);
        struct {
            KvGfxRegion* region;
            LONG extra;
        } parts[] = {{&params->first, KvBlitKeepDestAlpha}, {&params->second, KvBlitSecondRegion}};
        for (auto& part : parts) {
            if (part.region->IsEmpty())
                continue;
            KvGfxRegion piece(*part.region);
            if (piece.Intersect(rest)) {
                BlitRegion(dest, sourceRect, offset, piece, params->opacity, flags | part.extra);
                rest.Subtract(piece);
            }
        }
        if (!rest.IsEmpty())
            BlitRegion(dest, sourceRect, offset, rest, params->opacity, flags);
        return;
    }
    // Without a destination plane the two regions make no difference, so the whole clip is drawn
    // in one go.
    BlitRegion(dest, sourceRect, offset, *params->clip, params->opacity, flags);
}

void KvGfxSurface::BlitRegion(IKvGfxDrawTarget* dest, const KvRect& sourceRect, const KvPoint& offset,
                              const KvGfxRegion& region, LONG opacity, LONG flags)
{
    KvRect source = sourceRect;
    // Keeps later reads inside this surface even when the caller asks for a larger source
    // rectangle.
    if (!source.Intersect(m_rect))
        return;
    int n = 0;
    const KvRect* rects = region.GetRects(&n);
    // The rectangles are copied out first, so the walk does not depend on the region's own array
    // while drawing is under way.
    std::vector<KvRect> copy(rects, rects + n);
    const KvRect destRect = *dest->GetRect();
    for (KvRect r : copy)
        if (r.Intersect(destRect))
            BlitRect(dest, source, offset, r, opacity, flags);
}

void KvGfxSurface::BlitRect(IKvGfxDrawTarget* dest, const KvRect& sourceRect, const KvPoint& offset,
                            const KvRect& clipRect, LONG opacity, LONG flags)
{
    KvRect placement = sourceRect;
    placement.Offset(offset.x, offset.y);
    KvRect clip = clipRect;
    if (!clip.Intersect(placement))
        return;
    // Trims the source by the amounts the clip cut from the placement, keeping the mapping one to
    // one. A source of x 0 to 50 with offset 100 is placed at 100 to 150; a clip of 120 to 140
    // makes it 0 + 20 = 20 to 50 - 10 = 40. From here on placement and clip are equal, and the
    // source has the same size.
    KvRect source = sourceRect;
    source.left += clip.left - placement.left;
    source.top += clip.top - placement.top;
    source.right -= placement.right - clip.right;
    source.bottom -= placement.bottom - clip.bottom;
    placement = clip;

    if (!SourceAlphaCounts(flags)) {
        if (opacity == 255)
            BlitOpaque(dest, source, placement, clip, flags);
        else
            BlitBlend(dest, source, placement, clip, opacity, flags);
        return;
    }
    // Looks at the plane over the cropped source alone, so a picture with mixed alpha can still
    // take a quick path for a uniform piece. Fully clear pieces paint nothing, and fully opaque
    // ones at opacity 255 become a plain copy. m_alpha is used without a test here, so
    // SourceAlphaCounts has to return false when there is no plane.
    switch (m_alpha->Classify(source)) {
    case KvAlphaAllClear: return;
    case KvAlphaAllOpaque:
        if (opacity == 255)
            BlitOpaque(dest, source, placement, clip, flags);
        else
            BlitBlend(dest, source, placement, clip, opacity, flags | KvBlitSourceOpaque);
        return;
    default: BlitBlend(dest, source, placement, clip, opacity, flags); return;
    }
}

// Copies the colour, then records the copied area as opaque in the destination plane. Without the
// second step, old transparency there would still apply to the new pixels.
void KvGfxSurface::BlitOpaque(IKvGfxDrawTarget* dest, const KvRect& source, const KvRect& placement,
                              const KvRect& clip, LONG flags)
{
    BlitOpaqueColour(dest, source, placement, clip);
    MarkOpaque(dest, placement, flags);
}

void KvGfxSurface::BlitOpaqueColour(IKvGfxDrawTarget* dest, const KvRect& source, const KvRect& placement,
                                    const KvRect& clip)
{
    KvGfxPixelFormat format;
    dest->GetPixelFormat(&format);
    // A non-zero fourCC marks a non-RGB layout, which is packed directly in memory instead of
    // being drawn through a device context.
    if (format.fourCC != 0)
        BlitToYuv(dest, source, placement, clip);
    else
        BlitThroughDC(dest, source, placement, clip);
}

void KvGfxSurface::MarkOpaque(IKvGfxDrawTarget* dest, const KvRect& placement, LONG flags)
{
    // Either keep flag leaves the destination plane alone. A destination without a plane returns
    // null here and needs no marking.
    if (!(flags & (KvBlitKeepDestAlpha | KvBlitKeepDestAlpha2)))
        if (KvInterfacePtr<IKvAlphaSurface> alpha = dest->GetAlphaSurface())
            alpha->FillRect(placement, 255);
}

void KvGfxSurface::BlitThroughDC(IKvGfxDrawTarget* dest, const KvRect& sourceRect, const KvRect& destRect,
                                 const KvRect& clip)
{
    KvGfxSurfaceDCLock target(dest, KvGfxDCAlpha::ColourOnly);
    KvGfxSurfaceDCLock self(static_cast<IKvGfxDCOwner*>(this), KvGfxDCAlpha::ColourOnly);
    KvRect area = clip;
    if (!area.Intersect(destRect))
        return;
    if (target.Get() && self.Get()) {
        // The clip limits what is written, while the source and destination rectangles go to Blit
        // whole, so their mapping stays unchanged. It is cleared afterwards so that it does not
        // restrict later drawing on the same context.
        target.Get()->SetClipRect(area);
        self.Get()->Blit(target.Get(), sourceRect, destRect);
        target.Get()->ClearClip();
    }
}

void KvGfxSurface::BlitBlend(IKvGfxDrawTarget* dest, const KvRect& source, const KvRect& placement,
                             const KvRect& clip, LONG opacity, LONG flags)
{
    KvGfxSurfaceDibLock sourceLock(static_cast<IKvGfxSurfaceDibOwner*>(this), source, KvGfxAccess::ReadOnly);
    // Blending combines new colour with what is already there, so the destination is locked for
    // reading as well as writing.
    KvGfxSurfaceDibLock destLock(dest, clip, KvGfxAccess::ReadWrite);
    KvGfxSurfaceLock sourceAlpha;
    // The two alpha locks are optional. One left unopened yields null, and that null later tells
    // the routine choice that the plane takes no part.
    if (SourceAlphaCounts(flags))
        sourceAlpha.Lock(m_alpha.Get(), source, KvGfxAccess::ReadOnly);
    KvGfxSurfaceLock destAlpha;
    KvInterfacePtr<IKvAlphaSurface> destPlane = dest->GetAlphaSurface();
    if (destPlane && !(flags & (KvBlitKeepDestAlpha | KvBlitKeepDestAlpha2)))
        destAlpha.Lock(destPlane.Get(), clip, KvGfxAccess::ReadWrite);
    // The colour locks are required, unlike the alpha ones.
    if (!sourceLock.Get() || !destLock.Get())
        return;

    KvGfxBlitSpanArgs args;
    args.source = sourceLock.Get();
    args.destination = destLock.Get();
    args.sourceAlpha = sourceAlpha.Get();
    args.destinationAlpha = destAlpha.Get();
    args.sourceRect = source;
    args.placement = placement;
    args.area = clip;
    // The routines take the share left to the destination: opacity 255 gives 0, and opacity 192
    // gives 63.
    args.inverseOpacity = 255 - opacity;

    int column = KvGfxGetFormatIndex(args.source->format);
    if (column < 0)
        return; // no blend for this depth
    // Three yes-or-no facts select the behaviour: source alpha present, destination alpha present,
    // and opacity below full. Together with the source format they give the table slot, and the
    // MMX test picks the row. An empty entry means nothing is drawn.
    const KvGfxBlitBehaviour behaviour =
        KvGfxBlitBehaviourFor(args.sourceAlpha != nullptr, args.destinationAlpha != nullptr, opacity != 255);
    KvGfxBlitSpanRoutine routine = KvGfxBlitSpanTable[KvGfxSpanUsesMMX()][KvGfxBlitSpanSlot(behaviour, column)];
    if (!routine)
        return;
    // The routines blend each row on its own, touching only the pixels the arguments name: a
    // large area goes to the workers in bands of rows of about a megabyte each.
    const long grain = std::max<long>(16, (1L << 20) / std::max<LONG>(1, clip.Width() * 4));
    // Each band gets its own copy of the arguments with just the top and bottom of the area
    // changed; source rectangle and placement stay whole, so rows keep their mapping. A width of
    // 1024 is 4096 bytes a row, hence 1048576 / 4096 = 256 rows a band, while very wide areas are
    // held to at least 16. The bands use locks and arguments local to this method, so they must
    // finish before it returns.
    KvForEachBand(clip.top, clip.bottom, grain, [&](long top, long bottom) {
        KvGfxBlitSpanArgs band = args;
        band.area.top = (LONG)top;
        band.area.bottom = (LONG)bottom;
        routine(&band);
    });
}

void KvGfxSurface::BlitToYuv(IKvGfxDrawTarget* dest, const KvRect& sourceRect, const KvRect& destRect,
                             const KvRect& clip)
{
    KvRect d = destRect;
    if (!d.Intersect(clip))
        return;
    KvRect s = sourceRect;
    // Moves the source by what the clip cut from the left and top: if the destination starts at
    // 100 and the visible part at 110, the source moves 10 to the right. BlitRect passes a
    // placement equal to the clip, which makes this shift zero.
    s.Offset(d.left - destRect.left, d.top - destRect.top);
    KvGfxSurfaceDibLock sourceLock(static_cast<IKvGfxSurfaceDibOwner*>(this), s, KvGfxAccess::ReadOnly);
    KvGfxSurfaceDibLock destLock(dest, d, KvGfxAccess::ReadWrite);
    if (!sourceLock.Get() || !destLock.Get())
        return;
    KvGfxBlitSpanArgs args;
    args.source = sourceLock.Get();
    args.destination = destLock.Get();
    args.sourceRect = s;
    args.placement = d;
    args.area = clip;
    // Zero here means full opacity; partial opacity does not reach this path, since BlitRect sends
    // it to BlitBlend.
    args.inverseOpacity = 0;
    KvGfxPixelFormat destFormat;
    dest->GetPixelFormat(&destFormat);
    // The source format and the MMX test choose the routine, and the destination's fourCC is
    // passed along to it as an argument. A source format without an index leaves the destination
    // unchanged.
    const int column = KvGfxGetFormatIndex(args.source->format);
    if (column >= 0)
        KvGfxYuvPackTable[KvGfxYuvPackSlot(KvGfxSpanUsesMMX(), column)](&args, destFormat.fourCC);
}

// ---- pixel operations ----

void KvGfxSurface::SetAlphaFromColourKey(const KvRect& rect, COLORREF key, LONG tolerance)
{
    KvRect r = rect;
    // Works just in alpha mode 1 with a plane attached. The rectangle is cropped first because
    // both locks below use it.
    if (!r.Intersect(m_rect) || m_alphaMode != 1 || !m_alpha)
        return;
    KvGfxSurfaceLock alpha(m_alpha.Get(), r, KvGfxAccess::ReadWrite);
    KvGfxSurfaceDibLock colour(static_cast<IKvGfxSurfaceDibOwner*>(this), r, KvGfxAccess::ReadOnly);
    if (!alpha.Get() || !colour.Get())
        return;
    const KvGfxSurfaceDib* dib = colour.Get();
    KvGfxSurfaceDib* plane = alpha.Get();
    LONG depth = dib->format.GetBitDepth();
    LONG bits = dib->format.bitsPerPixel;
    // A COLORREF with 1 in its top byte carries a palette index in its low bits instead of red,
    // green and blue.
    bool paletteKey = (key >> 24) == 1;
    if (depth != 8 && depth != 15 && depth != 16 && depth != 24 && depth != 32)
        return;
    // An exact key can be compared as a raw pixel value, with no colour conversion per pixel. An
    // RGB key on an 8-bit surface is left out, because several palette entries may hold the same
    // colour and one index would miss the others.
    if (tolerance == 0 && (depth != 8 || paletteKey)) {
        // The mask keeps the bits the format really has: 24 bits give 0xFFFFFF. Depth 32 has its
        // own constant because shifting a 32-bit value by 32 is undefined.
        const DWORD keyPixel = dib->format.ColourToPixel(key) & (bits == 32 ? 0xFFFFFFFFu : ((1u << bits) - 1));
        KvGfxColourKeyMaskTable[KvGfxPlaneSlot(KvGfxSpanUsesMMX(), KvGfxPlaneColumn(dib->format))](dib, plane, &r, keyPixel);
        return;
    }
    KvPalette* palette = GetPalette();
    if (paletteKey) {
        if (!palette)
            return;
        const RGBQUAD* entries = palette->GetEntries();
        const RGBQUAD& e = entries[key & 0xFF];
        // Palette entries store blue first while a COLORREF has red in its low byte, so the key is
        // rebuilt in that order before the range is worked out.
        key = e.rgbRed | (e.rgbGreen << 8) | (e.rgbBlue << 16);
    }
    COLORREF low = 0, high = 0;
    for (int c = 0; c < 3; ++c) {
        // Builds a low and a high limit per channel, clamped to 0 and 255 so that one channel
        // can't spill into the next. With tolerance 10, a value of 250 gives 240 to 255 and a
        // value of 5 gives 0 to 15.
        LONG v = (key >> (8 * c)) & 0xFF;
        low |= (COLORREF)(v - tolerance < 0 ? 0 : v - tolerance) << (8 * c);
        high |= (COLORREF)(v + tolerance > 255 ? 255 : v + tolerance) << (8 * c);
    }
    // An 8-bit surface is compared through the palette even at tolerance 0; without one there is
    // nothing to match.
    KvGfxColourRangeMaskTable[KvGfxPlaneSlot(KvGfxSpanUsesMMX(), KvGfxPlaneColumn(dib->format))](
        dib, plane, &r, low, high, palette ? palette->GetEntries() : nullptr);
}

void KvGfxSurface::CopyAlphaToAlphaSurface(const KvRect& rect)
{
    KvRect r = rect;
    if (!r.Intersect(m_rect))
        return;
    KvGfxSurfaceDibLock colour(static_cast<IKvGfxSurfaceDibOwner*>(this), r, KvGfxAccess::ReadOnly);
    KvGfxSurfaceLock alpha(static_cast<IKvGfxDrawTarget*>(this), r, KvGfxAccess::ReadWrite);
    // Other depths have no fourth byte in each pixel to take alpha from, so they leave the plane
    // as it was.
    if (!colour.Get() || !alpha.Get() || colour.Get()->format.bitsPerPixel != 32)
        return;
    for (LONG y = r.top; y < r.bottom; ++y)
        for (LONG x = r.left; x < r.right; ++x)
            *alpha.Get()->GetPixelAddress(x, y) = colour.Get()->GetPixelAddress(x, y)[3];
}

// Joins 24-bit colour and its plane into a 32-bit surface. The depths, the plane and the
// rectangles are checked before anything is locked, and equal rectangles let one set of
// coordinates serve all three locks. A false result means the merge was not run.
bool KvGfxSurface::CopyToArgb32(KvInterfacePtr<IKvGfxSurface> target)
{
    KvGfxSurface* t = dynamic_cast<KvGfxSurface*>(target.Get());
    KvInterfacePtr<IKvAlphaSurface> alpha = GetAlphaSurface();
    if (m_bitCount != 24 || !alpha || !t || t->m_bitCount != 32 || !(*target->GetRect() == m_rect))
        return false;
    KvGfxSurfaceDibLock colour(static_cast<IKvGfxSurfaceDibOwner*>(this), m_rect, KvGfxAccess::ReadOnly);
    KvGfxSurfaceLock plane(alpha.Get(), m_rect, KvGfxAccess::ReadOnly);
    KvGfxSurfaceDibLock out(target.Get(), m_rect, KvGfxAccess::ReadWrite);
    if (!colour.Get() || !plane.Get() || !out.Get())
        return false;
    MergeAlphaTo32(colour.Get(), plane.Get(), out.Get(), &m_rect);
    return true;
}

// The reverse of CopyToArgb32: splits 32-bit pixels into 24-bit colour and the target's plane. It
// returns nothing, so a caller can't tell a refused copy from a finished one. A target whose plane
// is suppressed counts as having none.
void KvGfxSurface::CopyTo24AndAlpha(KvInterfacePtr<IKvGfxSurface> target)
{
    KvGfxSurface* t = dynamic_cast<KvGfxSurface*>(target.Get());
    if (m_bitCount != 32 || !t || t->m_bitCount != 24 || !(*target->GetRect() == m_rect))
        return;
    KvInterfacePtr<IKvAlphaSurface> alpha = target->GetAlphaSurface();
    if (!alpha)
        return;
    KvGfxSurfaceDibLock colour(static_cast<IKvGfxSurfaceDibOwner*>(this), m_rect, KvGfxAccess::ReadOnly);
    KvGfxSurfaceDibLock out(target.Get(), m_rect, KvGfxAccess::ReadWrite);
    KvGfxSurfaceLock plane(alpha.Get(), m_rect, KvGfxAccess::ReadWrite);
    if (!colour.Get() || !plane.Get() || !out.Get())
        return;
    SplitAlpha32To24(colour.Get(), out.Get(), plane.Get(), &m_rect);
}

void KvGfxSurface::MakeGreyMask(KvInterfacePtr<IKvGfxSurface>& target, const KvRect& rect)
{
    if (!target)
        return;
    KvGfxSurfaceDibLock source(static_cast<IKvGfxSurfaceDibOwner*>(this), m_rect, KvGfxAccess::ReadOnly);
    KvGfxSurfaceDibLock out(target.Get(), *target->GetRect(), KvGfxAccess::ReadWrite);
    KvGfxSurfaceLock alpha;
    KvInterfacePtr<IKvGfxDrawTarget> alphaTarget = GetAlphaDrawTarget();
    // Alpha is optional: without a plane the lock stays empty, its pointer is null, and the table
    // slot for masks without alpha is chosen below.
    if (alphaTarget && m_alpha)
        alpha.Lock(m_alpha.Get(), m_rect, KvGfxAccess::ReadOnly);
    if (!source.Get() || !out.Get())
        return;
    int column = KvGfxGetFormatIndex(source.Get()->format);
    if (column < 0)
        return;
    KvGfxBlitSpanArgs args;
    args.source = source.Get();
    args.destination = out.Get();
    args.sourceAlpha = alpha.Get();
    args.sourceRect = m_rect;
    args.placement = *target->GetRect();
    // The whole source is paired with the target's whole rectangle, and rect names the part to
    // produce. It is passed on without being cropped here.
    args.area = rect;
    KvGfxBlitSpanRoutine routine = KvGfxMaskBlitTable[KvGfxMaskBlitSlot(alpha.Get() != nullptr, KvGfxSpanUsesMMX(), column)];
    if (routine)
        routine(&args);
}

void KvGfxSurface::FillRectSolid(const KvRect& rect, COLORREF colour)
{
    KvGfxSurfaceDibLock lock(static_cast<IKvGfxSurfaceDibOwner*>(this), rect, KvGfxAccess::ReadWrite);
    KvGfxSurfaceDib* dib = lock.Get();
    if (!dib)
        return;
    KvRect r = rect;
    // Crops to the area the lock really covers, so the pixel addresses below stay within it.
    if (!r.Intersect(dib->area))
        return;
    // The colour is converted once, before the loops, because the pixel value is the same over the
    // whole rectangle.
    DWORD pixel = dib->format.ColourToPixel(colour);
    LONG bits = dib->format.bitsPerPixel;
    for (LONG y = r.top; y < r.bottom; ++y) {
        BYTE* p = dib->GetPixelAddress(r.left, y);
        for (LONG x = r.left; x < r.right; ++x) {
            // Bytes are written lowest first, as many as the depth has, so the neighbouring pixel
            // is not touched. A 24-bit pixel value of 0x112233 is stored as 33, 22, 11. A depth
            // other than 16, 24 or 32 returns at the first pixel with nothing written.
            switch (bits) {
            case 16:
                p[0] = (BYTE)pixel;
                p[1] = (BYTE)(pixel >> 8);
                p += 2;
                break;
            case 24:
                p[0] = (BYTE)pixel;
                p[1] = (BYTE)(pixel >> 8);
                p[2] = (BYTE)(pixel >> 16);
                p += 3;
                break;
            case 32:
                // Copying bytes makes no demand on the alignment of the address, which a write
                // through a DWORD pointer would.
                std::memcpy(p, &pixel, 4);
                p += 4;
                break;
            default: return;
            }
        }
    }
}
