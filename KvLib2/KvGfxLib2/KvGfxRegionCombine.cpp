// Combination: the set operations of regions with rectangles and with other regions, and
// inversion against the whole plane.
#include "KvGfxLib2/KvGfxRegion.h"

#include <algorithm>
#include <vector>

namespace {

bool RowsOverlap(const KvGfxRegionBand* b, const KvRect& r)
{
    // The rows meet if the rectangle's top or its bottom lies in the band, or the band lies within
    // the rectangle. Merely touching does not count, as the ranges are half-open.
    return (b->top <= r.top && r.top < b->bottom) || (b->top < r.bottom && r.bottom <= b->bottom) ||
           (r.top < b->top && b->bottom <= r.bottom);
}

// Links forward only; the caller must store the result in the link that leads to these rows.
KvGfxRegionBand* FullWidthBand(LONG top, LONG bottom, KvGfxRegionBand* next)
{
    KvGfxRegionBand* band = KvGfxRegionBandPool::Alloc();
    band->top = top;
    band->bottom = bottom;
    band->SetFullWidth();
    band->next = next;
    return band;
}

} // namespace

// Cuts the chain at the rectangle's top and bottom, so that a band lies either within its rows or
// outside them, then works on the spans of those within. The rectangle must not be empty. An
// infinite region has no bands to cut, so callers deal with it beforehand.
void KvGfxRegion::CombineRect(const KvRect& r, Combine mode)
{
    KvGfxRegionBand* first = m_bands;
    while (first && !RowsOverlap(first, r))
        first = first->next;

    if (!first) {
        if (mode == Combine::Union) {
            KvGfxRegionBand* n = InsertBand(r.top, r.bottom);
            n->AddSpan(r.left, r.right);
            KvGfxRegionBand* before = Previous(n);
            // A touching band with the same spans absorbs the new one: rows 0 to 10 and 10 to 20
            // over the same columns are stored as 0 to 20.
            if (before && before->bottom == r.top && before->SpansEqual(*n)) {
                before->bottom = r.bottom;
                RemoveAfter(before, n);
            } else if (n->next && n->next->top == r.bottom && n->next->SpansEqual(*n)) {
                n->bottom = n->next->bottom;
                RemoveAfter(n, n->next);
            }
        } else if (mode == Combine::Intersect) {
            SetEmpty();
        }
        SettleKind();
        MarkChanged();
        return;
    }

    // Rows above the first band get an empty band, which a union fills and the other modes remove
    // again. If the band starts higher, its upper part is split off and stays outside.
    if (r.top < first->top)
        first = InsertBand(r.top, first->top);
    else if (first->top < r.top)
        first = SplitBand(first, r.top);

    KvGfxRegionBand* last = first;
    while (last->next && RowsOverlap(last->next, r))
        last = last->next;
    // The same at the lower edge. With a band of rows 0 to 10 and a rectangle of rows 4 to 20, the
    // working bands are 4 to 10 and a new 10 to 20.
    if (last->bottom < r.bottom)
        last = InsertBand(last->bottom, r.bottom);
    else if (r.bottom < last->bottom && last->top < r.bottom)
        SplitBand(last, r.bottom);
    KvGfxRegionBand* stop = last->next;

    if (mode == Combine::Intersect) {
        // Rows above the rectangle cannot be in an intersection. Those below go after the loop.
        while (m_bands != first)
            RemoveAfter(nullptr, m_bands);
    }
    if (mode == Combine::Union) {
        // A union must also cover rows between bands, so gaps get empty bands for AddSpan to fill:
        // bands 0 to 5 and 8 to 12 get one for 5 to 8.
        for (KvGfxRegionBand* b = first; b != last && b->next; b = b->next) {
            KvGfxRegionBand* n = b->next;
            if (b->bottom < n->top) {
                KvGfxRegionBand* gap = KvGfxRegionBandPool::Alloc();
                gap->top = b->bottom;
                gap->bottom = n->top;
                gap->next = n;
                b->next = gap;
                b = gap;
            }
        }
    }

    // `keep` is the last band that stays, the one to unlink after and to merge into; null while
    // nothing stays before `b`.
    KvGfxRegionBand* keep = Previous(first);
    for (KvGfxRegionBand* b = first; b != stop;) {
        bool empty = b->top == b->bottom;
        if (!empty) {
            if (mode == Combine::Union)
                b->AddSpan(r.left, r.right);
            else if (mode == Combine::Subtract)
                b->SubtractSpan(r.left, r.right, &empty);
            else
                b->ClipSpans(r.left, r.right, &empty);
        }
        if (empty) {
            b = RemoveAfter(keep, b);
        } else if (keep && keep->bottom == b->top && keep->SpansEqual(*b)) {
            keep->bottom = b->bottom;
            b = RemoveAfter(keep, b);
        } else {
            keep = b;
            b = b->next;
        }
    }
    if (mode == Combine::Intersect) {
        if (keep) {
            FreeBands(keep->next);
            keep->next = nullptr;
        } else {
            FreeBands(m_bands);
            m_bands = nullptr;
        }
    } else if (stop && keep && keep->next == stop && keep->bottom == stop->top && keep->SpansEqual(*stop)) {
        keep->bottom = stop->bottom;
        RemoveAfter(keep, stop);
    }
    SettleKind();
    MarkChanged();
}

void KvGfxRegion::UnionRect(const KvRect& r)
{
    if (m_kind == Infinite)
        return;
    // Cutting to the finite plane keeps stored edges within the limits that inversion and clipping
    // use as the plane's ends.
    KvRect clipped = r;
    if (!clipped.Intersect(FinitePlane()))
        return;
    if (clipped.Width() <= 0 || clipped.Height() <= 0)
        return;
    if (m_kind == Empty)
        SetRect(clipped);
    else
        CombineRect(clipped, Combine::Union);
}

void KvGfxRegion::SubtractRect(const KvRect& r)
{
    if (r.Width() <= 0 || r.Height() <= 0 || m_kind == Empty)
        return;
    // An infinite region holds no bands, so it becomes the finite plane as one real band that can
    // be cut.
    if (m_kind == Infinite)
        SetRect(FinitePlane());
    CombineRect(r, Combine::Subtract);
}

bool KvGfxRegion::IntersectRect(const KvRect& r)
{
    if (r.Width() < 1 || r.Height() < 1) {
        SetEmpty();
        return false;
    }
    switch (m_kind) {
    case Empty: return false;
    case Infinite: SetRect(r); return true;
    case Simple: {
        KvGfxRegionBand* b = m_bands;
        KvGfxRegionSpan* s = b->spanCount ? &b->spans[0] : nullptr;
        // Half-open on both axes, so a rectangle that merely touches the region leaves nothing.
        if (s && r.top < b->bottom && b->top < r.bottom && s->x0 < r.right && r.left < s->x1) {
            s->x0 = std::max(s->x0, r.left);
            s->x1 = std::min(s->x1, r.right);
            b->top = std::max(b->top, r.top);
            b->bottom = std::min(b->bottom, r.bottom);
        } else {
            // Takes away the single band; SettleKind below then turns the kind to Empty.
            RemoveAfter(nullptr, b);
        }
        break;
    }
    default: {
        // A temporary band carries the rectangle's columns so that IntersectSpans can do the
        // clipping. Its own rows are not read.
        KvGfxRegionBand clip(0, 0);
        clip.AddSpan(r.left, r.right);
        KvGfxRegionBand* prev = nullptr;
        for (KvGfxRegionBand* b = m_bands; b;) {
            if (b->bottom <= r.top || b->top >= r.bottom) {
                b = RemoveAfter(prev, b);
                continue;
            }
            // Trimmed in place without SplitBand, as the rows cut off are not needed any more.
            b->top = std::max(b->top, r.top);
            b->bottom = std::min(b->bottom, r.bottom);
            if (!b->IntersectSpans(clip)) {
                b = RemoveAfter(prev, b);
                continue;
            }
            prev = b;
            b = b->next;
        }
    }
    }
    SettleKind();
    MarkChanged();
    return !IsEmpty();
}

void KvGfxRegion::Union(const KvGfxRegion& other)
{
    if (m_kind == Infinite || other.m_kind == Empty)
        return;
    if (m_kind == Empty) {
        *this = other;
        return;
    }
    if (other.m_kind == Infinite) {
        SetInfinite();
        return;
    }
    if (other.m_kind == Simple) {
        // A simple region is exactly its bounds, so no rectangle list is needed.
        KvRect b = *other.GetBounds();
        if (b.Width() != 0 && b.Height() != 0)
            CombineRect(b, Combine::Union);
        return;
    }
    int n = 0;
    const KvRect* rects = other.GetRects(&n);
    // Copied because `other` may be this very region, whose rectangle array is good only until the
    // region changes.
    std::vector<KvRect> copy(rects, rects + n);
    for (const KvRect& r : copy)
        CombineRect(r, Combine::Union);
}

void KvGfxRegion::Subtract(const KvGfxRegion& other)
{
    if (m_kind == Empty || other.m_kind == Empty)
        return;
    if (other.m_kind == Infinite) {
        SetEmpty();
        return;
    }
    int n = 0;
    const KvRect* rects = other.GetRects(&n);
    std::vector<KvRect> copy(rects, rects + n);
    if (m_kind == Infinite)
        SetRect(FinitePlane());
    for (const KvRect& r : copy)
        if (r.Width() > 0 && r.Height() > 0)
            CombineRect(r, Combine::Subtract);
}

// Walks both chains downwards together, keeping the rows they share and intersecting the spans
// there. `other` is only read and must not be this region.
void KvGfxRegion::IntersectBands(const KvGfxRegion& other)
{
    KvGfxRegionBand* prev = nullptr;
    KvGfxRegionBand* a = m_bands;
    const KvGfxRegionBand* b = other.m_bands;
    while (a) {
        if (!b || a->bottom <= b->top) {
            a = RemoveAfter(prev, a);
            continue;
        }
        if (a->top < b->bottom) {
            if (a->bottom > b->bottom)
                SplitBand(a, b->bottom);
            a->top = std::max(a->top, b->top);
            if (!a->IntersectSpans(*b)) {
                a = RemoveAfter(prev, a);
                continue;
            }
        }
        if (a->bottom == b->bottom) {
            prev = a;
            a = a->next;
            b = b->next;
        } else if (a->bottom < b->bottom) {
            prev = a;
            a = a->next;
        } else {
            // This band reaches further down than `b`, so only `b` moves on.
            b = b->next;
        }
    }
    SettleKind();
    MarkChanged();
}

bool KvGfxRegion::Intersect(const KvGfxRegion& other)
{
    // A region cut with itself is unchanged; returning here also keeps IntersectBands from reading
    // the bands it edits.
    if (this == &other || m_kind == Empty)
        return !IsEmpty();
    if (m_kind == Infinite) {
        *this = other;
        return !IsEmpty();
    }
    switch (other.m_kind) {
    case Empty: SetEmpty(); break;
    case Simple: IntersectRect(*other.GetBounds()); break;
    case Complex: IntersectBands(other); break;
    default: break;
    }
    return !IsEmpty();
}

void KvGfxRegion::Invert()
{
    if (m_kind == Empty) {
        SetInfinite();
        return;
    }
    if (m_kind == Infinite) {
        SetEmpty();
        return;
    }
    // A full-width band has no spans after this but must stay in the chain for now. Without it,
    // its rows would pass for a gap and be filled in below.
    for (KvGfxRegionBand* b = m_bands; b; b = b->next)
        b->InvertSpans();
    for (KvGfxRegionBand* b = m_bands; b && b->next; b = b->next) {
        if (b->bottom != b->next->top) {
            // Rows between bands were outside the region, so they are now covered from edge to
            // edge.
            b->next = FullWidthBand(b->bottom, b->next->top, b->next);
            b = b->next;
        }
    }
    // The same for the rows above the first band, and further down for those below the last. A
    // single rectangle inside the plane thus turns into three bands with four spans.
    if (m_bands->top != kKvGfxPlaneMin)
        m_bands = FullWidthBand(kKvGfxPlaneMin, m_bands->top, m_bands);
    KvGfxRegionBand* tail = m_bands;
    while (tail->next)
        tail = tail->next;
    if (tail->bottom != kKvGfxPlaneMax)
        tail->next = FullWidthBand(tail->bottom, kKvGfxPlaneMax, nullptr);
    // Now the emptied bands can go; this also settles the kind and marks bounds and cache as
    // changed.
    RemoveBandsWithoutSpans();
}
