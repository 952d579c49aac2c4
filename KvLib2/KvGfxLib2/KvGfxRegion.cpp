// The region itself: its kind, bounds and rectangles, whole-region settings, moves and
// transforms, and the purges that keep rectangle counts small. Band storage, combination and
// GDI conversion have files of their own beside this one.
#include "KvGfxLib2/KvGfxRegion.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "KvGfxLib2/KvGfxObjectRect.h"
#include "KvUtil2/KvTrace.h"

namespace {

// Makes a simple or complex region again from its own rectangles, each as `map` makes it; an
// empty or infinite region stays as it is.
template <class Map>
void RemapRects(KvGfxRegion& region, Map map)
{
    if (region.GetKind() != KvGfxRegion::Simple && region.GetKind() != KvGfxRegion::Complex)
        return;
    int n = 0;
    const KvRect* rects = region.GetRects(&n);
    // Copied first because GetRects hands out the region's own cache, which stands only until the
    // region changes, and the next lines empty and rebuild it.
    std::vector<KvRect> copy(rects, rects + n);
    region.SetEmpty();
    // Mapped rectangles may overlap, touch or come out of order. UnionRect joins them into sorted
    // bands again and drops those without width or height.
    for (const KvRect& r : copy)
        region.UnionRect(map(r));
}

}  // namespace

// ---- region -------------------------------------------------------------------------------

KvGfxRegion::KvGfxRegion()
    : m_bands(nullptr), m_kind(Empty), m_cache(nullptr), m_cachedCount(0), m_cacheCapacity(0), m_bounds(),
      m_boundsDirty(0), m_cacheDirty(1)
{
}

// Delegates first so that the assignment meets a null chain rather than stray pointers. The
// rectangle cache is not copied; GetRects builds one when asked.
KvGfxRegion::KvGfxRegion(const KvGfxRegion& other) : KvGfxRegion()
{
    *this = other;
}

KvGfxRegion::KvGfxRegion(const KvRect& rect) : KvGfxRegion()
{
    // UnionRect instead of SetRect: an empty rectangle leaves the region Empty, and a larger one
    // is cut to the finite plane.
    UnionRect(rect);
}

KvGfxRegion::~KvGfxRegion()
{
    std::free(m_cache);
    FreeBands(m_bands);
}

// Frees `from` and what follows it. The link that led to `from` is left dangling, so the caller
// must reset it.
void KvGfxRegion::FreeBands(KvGfxRegionBand* from)
{
    while (from) {
        KvGfxRegionBand* next = from->next;
        KvGfxRegionBandPool::Free(from);
        from = next;
    }
}

KvGfxRegion& KvGfxRegion::operator=(const KvGfxRegion& other)
{
    if (this == &other)
        return *this;
    if (other.m_kind == Empty) {
        SetEmpty();
        return *this;
    }
    if (other.m_kind == Infinite) {
        SetEmpty();
        SetInfinite();
        return *this;
    }
    // `link` is the place where the next band pointer goes. Nodes already in this chain are
    // overwritten in place, and the pool is asked for a new one only when the chain runs out.
    KvGfxRegionBand** link = &m_bands;
    for (const KvGfxRegionBand* src = other.m_bands; src; src = src->next) {
        if (*link) {
            KvGfxRegionBand* keepNext = (*link)->next;
            **link = *src;
            (*link)->next = keepNext;
        } else {
            *link = KvGfxRegionBandPool::Alloc(*src);
            (*link)->next = nullptr;
        }
        link = &(*link)->next;
    }
    // Drops surplus nodes: when three bands are assigned over five, `link` now holds the fourth,
    // and it goes together with the fifth.
    FreeBands(*link);
    *link = nullptr;
    // Through GetBounds and not the field, since the other region's stored bounds may be out of
    // date.
    m_bounds = *other.GetBounds();
    m_boundsDirty = 0;
    m_cacheDirty = 1;
    m_kind = Complex;
    SettleKind();
    return *this;
}

// Compares the stored bands, not the covered pixels: both chains need the same cuts in y and the
// same spans in each band.
bool KvGfxRegion::operator==(const KvGfxRegion& other) const
{
    if (m_kind != other.m_kind)
        return false;
    if (m_kind == Empty || m_kind == Infinite)
        return true;
    const KvGfxRegionBand* a = m_bands;
    const KvGfxRegionBand* b = other.m_bands;
    for (; a && b; a = a->next, b = b->next)
        if (a->top != b->top || a->bottom != b->bottom || !a->SpansEqual(*b))
            return false;
    return !a && !b;
}

void KvGfxRegion::SettleKind()
{
    // An infinite region has no bands either, so a null chain alone does not mean empty; the kind
    // set earlier decides.
    if (!m_bands) {
        if (m_kind != Infinite)
            m_kind = Empty;
    } else if (!m_bands->next && m_bands->spanCount < 2) {
        m_kind = Simple;
    } else {
        m_kind = Complex;
    }
}

// Bounds are worked out on demand and kept until MarkChanged or Offset sets the dirty flag, which
// is why the fields are mutable.
const KvRect* KvGfxRegion::GetBounds() const
{
    if (!m_boundsDirty)
        return &m_bounds;
    switch (m_kind) {
    case Empty: m_bounds.SetEmpty(); break;
    case Infinite: m_bounds = FinitePlane(); break;
    case Simple:
        m_bounds.Set(m_bands->spans[0].x0, m_bands->top, m_bands->spans[0].x1, m_bands->bottom);
        break;
    default: {
        LONG l = m_bands->spans[0].x0, r = m_bands->spans[m_bands->spanCount - 1].x1, b = m_bands->bottom;
        for (const KvGfxRegionBand* band = m_bands; band; band = band->next) {
            if (band->spanCount == 0)
                continue;
            // Spans are sorted, so the first left edge and the last right edge give the band's
            // extent. The top needs no search, as the chain is sorted by top.
            l = std::min(l, band->spans[0].x0);
            r = std::max(r, band->spans[band->spanCount - 1].x1);
            b = std::max(b, band->bottom);
        }
        m_bounds.Set(l, m_bands->top, r, b);
    }
    }
    m_boundsDirty = 0;
    return &m_bounds;
}

// Gives one rectangle per span, band by band from the top. An infinite region gives the finite
// plane as a single rectangle, an empty one a count of zero. A later rebuild reuses or frees the
// same array.
KvRect* KvGfxRegion::GetRects(int* count) const
{
    if (!m_cacheDirty) {
        *count = m_cachedCount;
        return m_cache;
    }
    LONG n = 0;
    if (m_kind == Simple || m_kind == Infinite)
        n = 1;
    else if (m_kind == Complex)
        for (const KvGfxRegionBand* b = m_bands; b; b = b->next)
            n += b->spanCount;
    if (m_cacheCapacity < n) {
        std::free(m_cache);
        // Ten spare entries let a region that grows a little be listed again without another
        // allocation.
        m_cache = static_cast<KvRect*>(std::malloc(sizeof(KvRect) * (n + 10)));
        if (!m_cache) {
            // The cache stays marked dirty, so a later call tries the allocation again.
            m_cacheCapacity = 0;
            m_cachedCount = 0;
            *count = 0;
            return nullptr;
        }
        m_cacheCapacity = n + 10;
    }
    if (m_kind == Infinite) {
        m_cache[0] = FinitePlane();
    } else {
        LONG i = 0;
        for (const KvGfxRegionBand* b = m_bands; b && i < n; b = b->next)
            for (LONG s = 0; s < b->spanCount && i < n; ++s)
                new (&m_cache[i++]) KvRect(b->spans[s].x0, b->top, b->spans[s].x1, b->bottom);
    }
    m_cachedCount = n;
    m_cacheDirty = 0;
    *count = n;
    return m_cache;
}

void KvGfxRegion::SetEmpty()
{
    FreeBands(m_bands);
    m_bands = nullptr;
    m_kind = Empty;
    m_bounds.SetEmpty();
    m_boundsDirty = 0;
    // The cache array itself is kept for reuse; just its contents are out of date.
    m_cacheDirty = 1;
}

void KvGfxRegion::SetInfinite()
{
    FreeBands(m_bands);
    m_bands = nullptr;
    m_kind = Infinite;
    m_bounds = FinitePlane();
    m_boundsDirty = 0;
    m_cacheDirty = 1;
}

// Expects a rectangle with width and height. AddSpan ignores an empty span, yet the kind becomes
// Simple regardless, so callers check first.
void KvGfxRegion::SetRect(const KvRect& r)
{
    // Empty and infinite regions own no band. Otherwise the first node is reused and the rest of
    // the chain is freed.
    if (!m_bands)
        m_bands = KvGfxRegionBandPool::Alloc();
    FreeBands(m_bands->next);
    m_bands->next = nullptr;
    m_bands->top = r.top;
    m_bands->bottom = r.bottom;
    m_bands->ClearSpans();
    m_bands->AddSpan(r.left, r.right);
    m_bounds = r;
    m_boundsDirty = 0;
    m_cacheDirty = 1;
    m_kind = Simple;
}

void KvGfxRegion::Offset(const KvPoint& d)
{
    if (m_kind != Simple && m_kind != Complex)
        return;
    // The same shift for all bands and spans keeps their order and the gaps between them, so
    // nothing has to be merged or sorted.
    for (KvGfxRegionBand* b = m_bands; b; b = b->next) {
        b->top += d.y;
        b->bottom += d.y;
        for (LONG s = 0; s < b->spanCount; ++s) {
            b->spans[s].x0 += d.x;
            b->spans[s].x1 += d.x;
        }
    }
    m_boundsDirty = 1;
    GetBounds();
    m_cacheDirty = 1;
}

void KvGfxRegion::Inflate(int dl, int dt, int dr, int db)
{
    // Rectangles grow one by one and the union joins what then meets. In the same rows, columns 0
    // to 10 and 14 to 20 grown by 2 on both sides become -2 to 12 and 12 to 22, stored as one span
    // from -2 to 22.
    RemapRects(*this, [&](const KvRect& r) { return KvRect(r.left - dl, r.top - dt, r.right + dr, r.bottom + db); });
}

void KvGfxRegion::Transform(const KvMatrixList& m, bool outer)
{
    // Bands hold upright rectangles only, so a turned rectangle is replaced by its outer or its
    // inscribed one, as `outer` asks.
    RemapRects(*this, [&](const KvRect& r) {
        KvGfxObjectRect object;
        object.SetRect(r);
        object.Transform(m);
        return outer ? object.GetOuterRect() : object.GetInscribedRect();
    });
}

// Thins a complex region by dropping rectangles, so the result covers no more than before.
// PurgeExpand is the counterpart that gives up no area.
void KvGfxRegion::Purge(int maxRects, int smallPercent)
{
    if (m_kind != Complex)
        return;
    if (smallPercent != 0) {
        const KvRect* b = GetBounds();
        // With bounds of 200 by 100 and 5 percent the threshold is 1000, and spans of 1000 pixels
        // or fewer go.
        LONG threshold = b->Width() * b->Height() * smallPercent / 100;
        for (KvGfxRegionBand* band = m_bands; band; band = band->next)
            band->RemoveSmallSpans(threshold);
        // Also settles the kind and marks the cache dirty, so that GetRects below counts the
        // remaining spans.
        RemoveBandsWithoutSpans();
    }
    int n = 0;
    const KvRect* rects = GetRects(&n);
    if (n > maxRects) {
        std::vector<KvRect> list(rects, rects + n);
        for (int extra = n - maxRects; extra > 0; --extra) {
            size_t smallest = 0;
            // The strict comparison makes the first of several equally small rectangles go.
            for (size_t i = 1; i < list.size(); ++i)
                if (list[i].Area() < list[smallest].Area())
                    smallest = i;
            list.erase(list.begin() + smallest);
        }
        SetEmpty();
        for (const KvRect& r : list)
            UnionRect(r);
    }
    SettleKind();
}

// Brings the count down without losing pixels: a rectangle not kept is merged into a kept one,
// which grows to take it in.
void KvGfxRegion::PurgeExpand(int maxRects, int smallPercent)
{
    if (m_kind != Complex)
        return;
    static int calls = 0, changes = 0;
    bool changed = false;
    int n = 0;
    const KvRect* rects = GetRects(&n);
    if (n > maxRects || smallPercent != 0) {
        std::vector<KvRect> a(rects, rects + n);
        if (n > maxRects) {
            changed = true;
            // Largest first, so the first `keep` entries are the ones worth keeping. Without the
            // sort the list stays in band order and the threshold alone decides.
            std::stable_sort(a.begin(), a.end(), [](const KvRect& x, const KvRect& y) { return x.Area() > y.Area(); });
        }
        int keep = std::min(n, maxRects);
        LONG threshold = 0;
        if (smallPercent != 0) {
            const KvRect* b = GetBounds();
            threshold = b->Area() * smallPercent / 100;
        }
        std::vector<KvRect> kept, small;
        for (int i = 0; i < n; ++i) {
            if (i < keep && a[i].Area() > threshold) {
                kept.push_back(a[i]);
            } else {
                small.push_back(a[i]);
                changed = true;
            }
        }
        // Merging needs at least one target, so when nothing qualified, as with maxRects 0, the
        // first small rectangle becomes it.
        if (kept.empty() && !small.empty()) {
            kept.push_back(small.front());
            small.erase(small.begin());
        }
        for (const KvRect& s : small) {
            LONG best = 0x7FFFFFFF;
            size_t bestIndex = 0;
            for (size_t k = 0; k < kept.size(); ++k) {
                KvRect u = kept[k];
                u.Union(s);
                // Picks the kept rectangle whose union is smallest. In the same ten rows, a piece
                // at columns 12 to 14 gives 140 with one at 0 to 10 but 980 with one at 100 to
                // 110, so it joins the first.
                if (u.Area() < best) {
                    best = u.Area();
                    bestIndex = k;
                }
            }
            kept[bestIndex].Union(s);
        }
        // Grown rectangles may overlap; building them up through UnionRect restores disjoint
        // bands.
        KvGfxRegion rebuilt;
        for (const KvRect& r : kept)
            rebuilt.UnionRect(r);
        *this = rebuilt;
    }
    ++calls;
    if (changed)
        ++changes;
    if (calls >= 1000) {
        KvTrace("KvGfxRegion::PurgeExpand changed %d out of %d\n", changes, calls);
        calls = changes = 0;
    }
}

// Brings the chain back to its compact form: bands without rows or spans go, and touching bands
// with equal spans become one. True when a band was removed.
bool KvGfxRegion::Check()
{
    static int calls = 0, changes = 0;
    bool removed = false;
    KvGfxRegionBand* prev = nullptr;
    for (KvGfxRegionBand* b = m_bands; b;) {
        if (b->spanCount == 0 || b->top == b->bottom) {
            b = RemoveAfter(prev, b);
            removed = true;
        } else if (prev && prev->bottom == b->top && prev->SpansEqual(*b)) {
            KvTrace("Check Region removing duplicate\n");
            prev->bottom = b->bottom;
            // `prev` stays where it is, so a third matching band can be joined to it as well.
            b = RemoveAfter(prev, b);
            removed = true;
        } else {
            prev = b;
            b = b->next;
        }
    }
    SettleKind();
    MarkChanged();
    if (++calls >= 1000)
        calls = changes = 0;
    else if (removed)
        ++changes;
    return removed;
}
