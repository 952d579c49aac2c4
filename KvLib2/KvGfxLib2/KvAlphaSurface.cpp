/*
 * Implements what the 8-bit alpha planes share, on top of a pixel lock and storage that the
 * concrete class supplies. A uniform fill is not written at once: one rectangle and its value are
 * remembered, and a later fill can replace them without touching memory. The pixels are written
 * when a fill cannot be merged or when something needs them, so stored pixels are out of date
 * while an area is pending. Code that reaches them must go through the lock or flush first, and
 * changes of the plane's position must move the pending area along.
 */
#include "KvGfxLib2/KvAlphaSurface.h"

#include <algorithm>
#include <cstring>

#include "KvGfxLib2/KvGfxRegion.h"
#include "KvGfxLib2/KvGfxSurfaceLock.h"
#include "KvGfxSpans/plane/KvGfxPlaneConvert.h"
#include "KvGfxSpans/core/KvGfxSpanCpu.h"
#include "KvUtil2/KvWorkers.h"

namespace {

// A rectangle with its edges reversed has no area either, since both differences must be above
// zero.
bool HasArea(const KvRect& r)
{
    return r.right - r.left > 0 && r.bottom - r.top > 0;
}

// Shared edges count as contained, so a rectangle contains itself.
bool ContainsRect(const KvRect& outer, const KvRect& inner)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

} // namespace

// The allocated size starts at 0 by 0, so the first Resize to a rectangle with a width or height
// above zero makes the storage.
KvAlphaSurface::KvAlphaSurface(IKvGfxSurface* owner, IKvGfxSurfaceSession* session)
    : m_owner(owner, true), m_session(session, true), m_rect(), m_allocated(0, 0), m_pendingRect(), m_pendingValue(0),
      m_option(0)
{
}

KvAlphaSurface::~KvAlphaSurface() = default;

bool KvAlphaSurface::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<IKvAlphaSurface>(this, iid, IID_IKvAlphaSurface, out) ||
        KvAnswerInterface<IKvDTypeAlphaSurface>(this, iid, IID_IKvDTypeAlphaSurface, out) ||
        KvAnswerInterface<IKvGfxDrawTarget>(this, iid, IID_IKvGfxDrawTarget, out))
        return true;
    return KvUnknown::QueryInterface(iid, out);
}

void KvAlphaSurface::DestroyPlane()
{
    m_owner.Release();
    m_session.Release();
}

// Must run while m_rect still has the old position, because the shift is the difference of the two
// corners. A plane going from (0, 0) to (5, 0) moves a pending area at (10, 10) to (15, 10), where
// it covers the same pixels of the plane.
void KvAlphaSurface::MovePendingFill(const KvRect& newRect)
{
    if (m_pendingRect.Width() != 0 && m_pendingRect.Height() != 0)
        m_pendingRect.Offset(newRect.left - m_rect.left, newRect.top - m_rect.top);
}

// Storage grows but does not shrink: with 100 by 50 allocated, 80 by 50 merely changes the
// rectangle and keeps the pixels. 120 by 50 makes a new cleared plane, and *recreated tells the
// caller that the old content is gone.
bool KvAlphaSurface::Resize(const KvRect& rect, bool* recreated)
{
    *recreated = false;
    MovePendingFill(rect);
    if (rect.Width() > m_allocated.x || rect.Height() > m_allocated.y) {
        *recreated = true;
        return CreateCleared(rect);
    }
    m_rect = rect;
    return true;
}

void KvAlphaSurface::FlushPendingFill()
{
    if (!HasArea(m_pendingRect))
        return;
    KvRect clipped = m_pendingRect;
    // Emptied before the lock is taken, because LockDib of the concrete class calls this method
    // again. Left in place, the area would make the two call each other without end.
    m_pendingRect.Set(0, 0, 0, 0);
    if (!clipped.Intersect(m_rect))
        return;
    KvGfxSurfaceLock lock(static_cast<IKvAlphaSurface*>(this), clipped, KvGfxAccess::ReadWrite);
    KvGfxSurfaceDib* dib = lock.Get();
    if (!dib)
        return;
    // Each row is filled on its own: a large area goes to the workers in bands of rows of 64 KiB
    // at least. A fresh plane's pages are first touched here, and the system's clearing of them,
    // not the fill, is what takes the time.
    const BYTE value = (BYTE)m_pendingValue;
    // A plane 100 pixels wide gets bands of 655 rows. One 8192 wide would get 8, so the minimum of
    // 16 applies.
    const long grain = std::max<long>(16, (1L << 16) / std::max<LONG>(1, clipped.Width()));
    // One lock covers the whole job and the bands share no row, so the workers do not write to the
    // same bytes.
    KvForEachBand(clipped.top, clipped.bottom, grain, [&](long top, long bottom) {
        const KvRect band(clipped.left, (LONG)top, clipped.right, (LONG)bottom);
        FillMaskRect(dib, &band, value);
    });
}

// Remembers the fill where it can. An area that misses the plane is ignored, one that covers the
// pending area replaces it unwritten, and one inside it with the same value changes nothing. In
// the remaining cases the old area is written out first, since its pixels outside the new one
// still count.
void KvAlphaSurface::FillRect(const KvRect& rect, BYTE value)
{
    KvRect meet = rect;
    if (!meet.Intersect(m_rect) || !HasArea(meet))
        return;
    if (!HasArea(m_pendingRect) || ContainsRect(rect, m_pendingRect)) {
        // Kept as given, not cut to the plane; FlushPendingFill does that when it writes.
        m_pendingRect = rect;
        m_pendingValue = value;
        return;
    }
    if (ContainsRect(m_pendingRect, rect) && value == m_pendingValue)
        return;
    FlushPendingFill();
    m_pendingRect = rect;
    m_pendingValue = value;
}

// The rectangles go through FillRect one by one, so the last one that was remembered stays pending
// when this returns.
void KvAlphaSurface::FillRegion(const KvGfxRegion& region, BYTE value)
{
    int n = 0;
    const KvRect* rects = region.GetRects(&n);
    for (int i = 0; i < n; ++i)
        FillRect(rects[i], value);
}

// Looks at the pending area alone and reads no pixels, so it is cheap but cautious: a plane whose
// clear fill has already been written is reported as mixed.
LONG KvAlphaSurface::Classify(const KvRect& rect)
{
    if (HasArea(m_pendingRect) && ContainsRect(m_pendingRect, rect)) {
        if (m_pendingValue == 0)
            return KvAlphaAllClear;
        if (m_pendingValue == 255)
            return KvAlphaAllOpaque;
        return KvAlphaUniform;
    }
    return KvAlphaMixed;
}

BYTE KvAlphaSurface::GetValue(const KvPoint& p)
{
    FlushPendingFill();
    // A point outside the plane reads as 0, the value of a clear pixel.
    if (!m_rect.PtInRect(p))
        return 0;
    KvGfxSurfaceLock lock(static_cast<IKvAlphaSurface*>(this), KvRect(p.x, p.y, p.x + 1, p.y + 1),
                          KvGfxAccess::ReadOnly);
    return lock.Get() ? *lock.Get()->GetPixelAddress(p.x, p.y) : 0;
}

bool KvAlphaSurface::Overlaps(IKvAlphaSurface* other)
{
    if (!other)
        return false;
    KvRect both = m_rect;
    // Planes whose rectangles do not meet are answered here, without locking either of them.
    if (!both.Intersect(*other->GetRect()) || !HasArea(both))
        return false;
    KvGfxSurfaceLock mine(static_cast<IKvAlphaSurface*>(this), both, KvGfxAccess::ReadOnly);
    KvGfxSurfaceLock theirs(other, both, KvGfxAccess::ReadOnly);
    return mine.Get() && theirs.Get() && MasksOverlap(mine.Get(), theirs.Get(), &both);
}

// The size comes from destRect; of sourceRect the corner alone is used for the copy. Nothing is
// clipped here, so the caller must pass areas that lie inside both planes.
void KvAlphaSurface::CopyRect(IKvAlphaSurface* source, const KvRect& sourceRect, const KvRect& destRect)
{
    if (!source)
        return;
    KvGfxSurfaceLock mine(static_cast<IKvAlphaSurface*>(this), destRect, KvGfxAccess::ReadWrite);
    KvGfxSurfaceLock theirs(source, sourceRect, KvGfxAccess::ReadOnly);
    if (!mine.Get() || !theirs.Get())
        return;
    LONG width = destRect.Width();
    for (LONG y = 0; y < destRect.Height(); ++y)
        std::memmove(mine.Get()->GetPixelAddress(destRect.left, destRect.top + y),
                     theirs.Get()->GetPixelAddress(sourceRect.left, sourceRect.top + y), width);
}

// Takes the size from destRect in the same way as CopyRect. A missing source or a failed lock
// counts as different, while an area without rows counts as equal.
bool KvAlphaSurface::CompareRect(IKvAlphaSurface* source, const KvRect& sourceRect, const KvRect& destRect)
{
    if (!source)
        return false;
    KvGfxSurfaceLock mine(static_cast<IKvAlphaSurface*>(this), destRect, KvGfxAccess::ReadOnly);
    KvGfxSurfaceLock theirs(source, sourceRect, KvGfxAccess::ReadOnly);
    if (!mine.Get() || !theirs.Get())
        return false;
    for (LONG y = 0; y < destRect.Height(); ++y)
        if (std::memcmp(mine.Get()->GetPixelAddress(destRect.left, destRect.top + y),
                        theirs.Get()->GetPixelAddress(sourceRect.left, sourceRect.top + y), destRect.Width()) != 0)
            return false;
    return true;
}

void KvAlphaSurface::SetFromThresholdRamp(KvInterfacePtr<IKvAlphaSurface>& source, const KvPoint& offset,
                                          const KvRect& rect, const LONG& low, const LONG& high, bool invert)
{
    if (!source)
        return;
    KvRect locked = m_rect;
    locked.Intersect(rect);
    KvGfxSurfaceLock mine(static_cast<IKvAlphaSurface*>(this), locked, KvGfxAccess::ReadWrite);
    KvGfxSurfaceLock theirs(source.Get(), locked, KvGfxAccess::ReadOnly);
    if (!mine.Get() || !theirs.Get())
        return;
    // The MMX member rounds its ramp differently, so the plane depends on the processor.
    KvGfxThresholdRampTable[KvGfxThresholdRampSlot(KvGfxSpanUsesMMX())](mine.Get(), theirs.Get(), &offset, &rect, &low, &high, invert);
}
