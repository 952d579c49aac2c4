#include "KvGfxLib2/KvGfxRegion.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "KvGfxLib2/KvGfxObjectRect.h"
#include "KvUtil2/KvMiniHeap.h"
#include "KvUtil2/KvTrace.h"
#include "platform/gdi/KvGdiRegion.h"

// ---- band pool ----------------------------------------------------------------------------

namespace {

// The pool is the process's own heap rather than the registry's shared manager: regions are
// used (and destroyed as statics) outside any registry's lifetime.
KvMiniHeap* BandHeap()
{
    static std::once_flag once;
    static KvMiniHeap* heap = nullptr;
    std::call_once(once, [] { heap = new KvMiniHeap(sizeof(KvGfxRegionBand), 100); });
    return heap;
}

LONG ClampToPlane(LONG v)
{
    if (v < kKvGfxPlaneMin)
        return kKvGfxPlaneMin;
    if (v >= kKvGfxPlaneMax)
        return kKvGfxPlaneMax;
    return v;
}

KvGfxRegionBand* FullWidthBand(LONG top, LONG bottom, KvGfxRegionBand* next);

bool RowsOverlap(const KvGfxRegionBand* b, const KvRect& r)
{
    return (b->top <= r.top && r.top < b->bottom) || (b->top < r.bottom && r.bottom <= b->bottom) ||
           (r.top < b->top && b->bottom <= r.bottom);
}

} // namespace

namespace KvGfxRegionBandPool {

KvGfxRegionBand* Alloc()
{
    void* block = BandHeap()->Alloc(sizeof(KvGfxRegionBand));
    if (!block)
        throw std::bad_alloc();
    return new (block) KvGfxRegionBand();
}

KvGfxRegionBand* Alloc(const KvGfxRegionBand& copy)
{
    void* block = BandHeap()->Alloc(sizeof(KvGfxRegionBand));
    if (!block)
        throw std::bad_alloc();
    return new (block) KvGfxRegionBand(copy);
}

void Free(KvGfxRegionBand* band)
{
    if (!band)
        return;
    band->~KvGfxRegionBand();
    BandHeap()->Free(band);
}

} // namespace KvGfxRegionBandPool

namespace {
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

// ---- band ---------------------------------------------------------------------------------

KvGfxRegionBand::KvGfxRegionBand(LONG t, LONG b)
    : top(t), bottom(b), spans(inlineSpans), spanCount(0), spanCapacity(kInlineSpans), spansAllocated(0),
      next(nullptr)
{
}

KvGfxRegionBand::KvGfxRegionBand(const KvGfxRegionBand& other) : KvGfxRegionBand(other.top, other.bottom)
{
    CopySpansFrom(other);
}

KvGfxRegionBand& KvGfxRegionBand::operator=(const KvGfxRegionBand& other)
{
    if (this == &other)
        return *this;
    if (spansAllocated)
        delete[] spans;
    spans = inlineSpans;
    spanCapacity = kInlineSpans;
    spansAllocated = 0;
    top = other.top;
    bottom = other.bottom;
    CopySpansFrom(other);
    return *this;
}

KvGfxRegionBand::~KvGfxRegionBand()
{
    if (spansAllocated)
        delete[] spans;
}

void KvGfxRegionBand::CopySpansFrom(const KvGfxRegionBand& other)
{
    if (other.spanCount >= kInlineSpans) {
        spans = new KvGfxRegionSpan[other.spanCount + kGrowBy];
        spanCapacity = other.spanCount + kGrowBy;
        spansAllocated = 1;
    }
    std::memcpy(spans, other.spans, sizeof(KvGfxRegionSpan) * other.spanCount);
    spanCount = other.spanCount;
}

void KvGfxRegionBand::Reserve(LONG capacity)
{
    KvGfxRegionSpan* grown = new KvGfxRegionSpan[capacity];
    std::memcpy(grown, spans, sizeof(KvGfxRegionSpan) * spanCount);
    if (spansAllocated)
        delete[] spans;
    spans = grown;
    spanCapacity = capacity;
    spansAllocated = 1;
}

void KvGfxRegionBand::InsertSpan(LONG index, LONG x0, LONG x1)
{
    bool append = index >= spanCount;
    if ((append && spanCount == spanCapacity) || (!append && spanCount + 1 >= spanCapacity))
        Reserve(spanCapacity + kGrowBy);
    std::memmove(spans + index + 1, spans + index, sizeof(KvGfxRegionSpan) * (spanCount - index));
    spans[index] = {x0, x1};
    ++spanCount;
}

void KvGfxRegionBand::RemoveSpan(LONG index)
{
    std::memmove(spans + index, spans + index + 1, sizeof(KvGfxRegionSpan) * (spanCount - index - 1));
    --spanCount;
}

void KvGfxRegionBand::AddSpan(LONG x0, LONG x1)
{
    if (x0 >= x1)
        return;
    if (spanCount == 0) {
        InsertSpan(0, x0, x1);
        return;
    }
    LONG i = 0;
    while (i < spanCount && spans[i].x1 < x0)
        ++i;
    LONG j = i - 1;
    for (LONG k = i; k < spanCount && spans[k].x0 <= x1; ++k)
        j = k;
    if (j < i) {
        InsertSpan(i, x0, x1);
    } else {
        spans[i].x0 = std::min(x0, spans[i].x0);
        spans[i].x1 = std::max(x1, spans[j].x1);
        if (j > i) {
            std::memmove(spans + i + 1, spans + j + 1, sizeof(KvGfxRegionSpan) * (spanCount - j - 1));
            spanCount -= j - i;
        }
    }
    for (LONG k = 0; k < spanCount;) {
        if (spans[k].x1 <= spans[k].x0) {
            RemoveSpan(k);
        } else if (k + 1 < spanCount && spans[k].x1 == spans[k + 1].x0) {
            spans[k].x1 = spans[k + 1].x1;
            RemoveSpan(k + 1);
        } else {
            ++k;
        }
    }
}

void KvGfxRegionBand::SubtractSpan(LONG x0, LONG x1, bool* nowEmpty)
{
    *nowEmpty = spanCount == 0;
    if (x0 >= x1)
        return;
    for (LONG i = 0; i < spanCount;) {
        KvGfxRegionSpan& s = spans[i];
        if (s.x1 < x0) {
            ++i;
            continue;
        }
        if (s.x0 > x1)
            break;
        if (x0 < s.x0 && s.x1 < x1) {
            RemoveSpan(i);
        } else if (x0 > s.x0) {
            LONG oldRight = s.x1;
            s.x1 = x0;
            if (oldRight > x1) {
                InsertSpan(i + 1, x1, oldRight);
                i += 2;
            } else {
                ++i;
            }
        } else {
            s.x0 = x1;
            ++i;
        }
    }
    for (LONG i = 0; i < spanCount;) {
        spans[i].x0 = ClampToPlane(spans[i].x0);
        spans[i].x1 = ClampToPlane(spans[i].x1);
        if (spans[i].x1 <= spans[i].x0)
            RemoveSpan(i);
        else
            ++i;
    }
    *nowEmpty = spanCount == 0;
}

void KvGfxRegionBand::ClipSpans(LONG x0, LONG x1, bool* nowEmpty)
{
    if (x0 < x1) {
        bool unused;
        SubtractSpan(kKvGfxPlaneMin, x0, &unused);
        SubtractSpan(x1, kKvGfxPlaneMax, &unused);
    } else {
        ClearSpans();
    }
    *nowEmpty = spanCount == 0;
}

bool KvGfxRegionBand::IntersectSpans(const KvGfxRegionBand& other)
{
    LONG a = 0, b = 0;
    while (a < spanCount) {
        if (b >= other.spanCount || spans[a].x1 <= other.spans[b].x0) {
            RemoveSpan(a);
            continue;
        }
        const KvGfxRegionSpan bs = other.spans[b];
        if (bs.x1 > spans[a].x0) {
            if (spans[a].x1 > bs.x1) {
                InsertSpan(a + 1, bs.x1, spans[a].x1);
                spans[a].x1 = bs.x1;
            }
            spans[a].x0 = std::max(spans[a].x0, bs.x0);
            if (spans[a].x1 == bs.x1)
                ++b;
            ++a;
        } else {
            ++b;
        }
    }
    return spanCount > 0;
}

void KvGfxRegionBand::InvertSpans()
{
    LONG capacity = spanCapacity + 1;
    KvGfxRegionSpan* gaps = new KvGfxRegionSpan[capacity];
    LONG n = 0;
    LONG from = kKvGfxPlaneMin;
    for (LONG i = 0; i < spanCount; ++i) {
        if (spans[i].x0 > from)
            gaps[n++] = {from, spans[i].x0};
        from = spans[i].x1;
    }
    if (from < kKvGfxPlaneMax)
        gaps[n++] = {from, kKvGfxPlaneMax};
    if (spansAllocated)
        delete[] spans;
    spans = gaps;
    spanCapacity = capacity;
    spansAllocated = 1;
    spanCount = n;
}

void KvGfxRegionBand::SetFullWidth()
{
    spanCount = 0;
    InsertSpan(0, kKvGfxPlaneMin, kKvGfxPlaneMax);
}

bool KvGfxRegionBand::SpansEqual(const KvGfxRegionBand& other) const
{
    return spanCount == other.spanCount && std::memcmp(spans, other.spans, sizeof(KvGfxRegionSpan) * spanCount) == 0;
}

void KvGfxRegionBand::RemoveSmallSpans(LONG maxArea)
{
    for (LONG i = spanCount - 1; i >= 0; --i)
        if ((spans[i].x1 - spans[i].x0) * (bottom - top) <= maxArea)
            RemoveSpan(i);
}

// ---- region -------------------------------------------------------------------------------

KvGfxRegion::KvGfxRegion()
    : m_bands(nullptr), m_kind(Empty), m_cache(nullptr), m_cachedCount(0), m_cacheCapacity(0), m_bounds(),
      m_boundsDirty(0), m_cacheDirty(1)
{
}

KvGfxRegion::KvGfxRegion(const KvGfxRegion& other) : KvGfxRegion()
{
    *this = other;
}

KvGfxRegion::KvGfxRegion(const KvRect& rect) : KvGfxRegion()
{
    UnionRect(rect);
}

KvGfxRegion::~KvGfxRegion()
{
    std::free(m_cache);
    FreeBands(m_bands);
}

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
    FreeBands(*link);
    *link = nullptr;
    m_bounds = *other.GetBounds();
    m_boundsDirty = 0;
    m_cacheDirty = 1;
    m_kind = Complex;
    SettleKind();
    return *this;
}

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
    if (!m_bands) {
        if (m_kind != Infinite)
            m_kind = Empty;
    } else if (!m_bands->next && m_bands->spanCount < 2) {
        m_kind = Simple;
    } else {
        m_kind = Complex;
    }
}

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
        m_cache = static_cast<KvRect*>(std::malloc(sizeof(KvRect) * (n + 10)));
        if (!m_cache) {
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

void KvGfxRegion::SetRect(const KvRect& r)
{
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

KvGfxRegionBand* KvGfxRegion::Previous(KvGfxRegionBand* band) const
{
    KvGfxRegionBand* prev = nullptr;
    for (KvGfxRegionBand* b = m_bands; b && b != band; b = b->next)
        prev = b;
    return prev;
}

KvGfxRegionBand* KvGfxRegion::RemoveAfter(KvGfxRegionBand* previous, KvGfxRegionBand* band)
{
    KvGfxRegionBand* next = band->next;
    if (previous)
        previous->next = next;
    else
        m_bands = next;
    KvGfxRegionBandPool::Free(band);
    return next;
}

KvGfxRegionBand* KvGfxRegion::InsertBand(LONG top, LONG bottom)
{
    KvGfxRegionBand* band = KvGfxRegionBandPool::Alloc();
    band->top = top;
    band->bottom = bottom;
    KvGfxRegionBand** link = &m_bands;
    while (*link && (*link)->top < top)
        link = &(*link)->next;
    band->next = *link;
    *link = band;
    return band;
}

KvGfxRegionBand* KvGfxRegion::SplitBand(KvGfxRegionBand* band, LONG y)
{
    KvGfxRegionBand* copy = KvGfxRegionBandPool::Alloc(*band);
    copy->next = band->next;
    band->next = copy;
    band->bottom = y;
    copy->top = y;
    return copy;
}

void KvGfxRegion::CombineRect(const KvRect& r, int mode)
{
    KvGfxRegionBand* first = m_bands;
    while (first && !RowsOverlap(first, r))
        first = first->next;

    if (!first) {
        if (mode == 0) {
            KvGfxRegionBand* n = InsertBand(r.top, r.bottom);
            n->AddSpan(r.left, r.right);
            KvGfxRegionBand* before = Previous(n);
            if (before && before->bottom == r.top && before->SpansEqual(*n)) {
                before->bottom = r.bottom;
                RemoveAfter(before, n);
            } else if (n->next && n->next->top == r.bottom && n->next->SpansEqual(*n)) {
                n->bottom = n->next->bottom;
                RemoveAfter(n, n->next);
            }
        } else if (mode == 2) {
            SetEmpty();
        }
        SettleKind();
        MarkChanged();
        return;
    }

    if (r.top < first->top)
        first = InsertBand(r.top, first->top);
    else if (first->top < r.top)
        first = SplitBand(first, r.top);

    KvGfxRegionBand* last = first;
    while (last->next && RowsOverlap(last->next, r))
        last = last->next;
    if (last->bottom < r.bottom)
        last = InsertBand(last->bottom, r.bottom);
    else if (r.bottom < last->bottom && last->top < r.bottom)
        SplitBand(last, r.bottom);
    KvGfxRegionBand* stop = last->next;

    if (mode == 2) {
        while (m_bands != first)
            RemoveAfter(nullptr, m_bands);
    }
    if (mode == 0) {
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

    KvGfxRegionBand* keep = Previous(first);
    for (KvGfxRegionBand* b = first; b != stop;) {
        bool empty = b->top == b->bottom;
        if (!empty) {
            if (mode == 0)
                b->AddSpan(r.left, r.right);
            else if (mode == 1)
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
    if (mode == 2) {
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
    KvRect clipped = r;
    if (!clipped.Intersect(FinitePlane()))
        return;
    if (clipped.Width() <= 0 || clipped.Height() <= 0)
        return;
    if (m_kind == Empty)
        SetRect(clipped);
    else
        CombineRect(clipped, 0);
}

void KvGfxRegion::SubtractRect(const KvRect& r)
{
    if (r.Width() <= 0 || r.Height() <= 0 || m_kind == Empty)
        return;
    if (m_kind == Infinite)
        SetRect(FinitePlane());
    CombineRect(r, 1);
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
        if (s && r.top < b->bottom && b->top < r.bottom && s->x0 < r.right && r.left < s->x1) {
            s->x0 = std::max(s->x0, r.left);
            s->x1 = std::min(s->x1, r.right);
            b->top = std::max(b->top, r.top);
            b->bottom = std::min(b->bottom, r.bottom);
        } else {
            RemoveAfter(nullptr, b);
        }
        break;
    }
    default: {
        KvGfxRegionBand clip(0, 0);
        clip.AddSpan(r.left, r.right);
        KvGfxRegionBand* prev = nullptr;
        for (KvGfxRegionBand* b = m_bands; b;) {
            if (b->bottom <= r.top || b->top >= r.bottom) {
                b = RemoveAfter(prev, b);
                continue;
            }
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
        KvRect b = *other.GetBounds();
        if (b.Width() != 0 && b.Height() != 0)
            CombineRect(b, 0);
        return;
    }
    int n = 0;
    const KvRect* rects = other.GetRects(&n);
    std::vector<KvRect> copy(rects, rects + n);
    for (const KvRect& r : copy)
        CombineRect(r, 0);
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
            CombineRect(r, 1);
}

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
            b = b->next;
        }
    }
    SettleKind();
    MarkChanged();
}

bool KvGfxRegion::Intersect(const KvGfxRegion& other)
{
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
    for (KvGfxRegionBand* b = m_bands; b; b = b->next)
        b->InvertSpans();
    for (KvGfxRegionBand* b = m_bands; b && b->next; b = b->next) {
        if (b->bottom != b->next->top) {
            b->next = FullWidthBand(b->bottom, b->next->top, b->next);
            b = b->next;
        }
    }
    if (m_bands->top != kKvGfxPlaneMin)
        m_bands = FullWidthBand(kKvGfxPlaneMin, m_bands->top, m_bands);
    KvGfxRegionBand* tail = m_bands;
    while (tail->next)
        tail = tail->next;
    if (tail->bottom != kKvGfxPlaneMax)
        tail->next = FullWidthBand(tail->bottom, kKvGfxPlaneMax, nullptr);
    RemoveBandsWithoutSpans();
}

void KvGfxRegion::RemoveBandsWithoutSpans()
{
    KvGfxRegionBand* prev = nullptr;
    for (KvGfxRegionBand* b = m_bands; b;) {
        if (b->spanCount == 0) {
            b = RemoveAfter(prev, b);
        } else {
            prev = b;
            b = b->next;
        }
    }
    SettleKind();
    MarkChanged();
}

void KvGfxRegion::Offset(const KvPoint& d)
{
    if (m_kind != Simple && m_kind != Complex)
        return;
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
    if (m_kind != Simple && m_kind != Complex)
        return;
    int n = 0;
    const KvRect* rects = GetRects(&n);
    std::vector<KvRect> copy(rects, rects + n);
    SetEmpty();
    for (const KvRect& r : copy)
        UnionRect(KvRect(r.left - dl, r.top - dt, r.right + dr, r.bottom + db));
}

void KvGfxRegion::Transform(const KvMatrixList& m, bool outer)
{
    if (m_kind != Simple && m_kind != Complex)
        return;
    int n = 0;
    const KvRect* rects = GetRects(&n);
    std::vector<KvRect> copy(rects, rects + n);
    SetEmpty();
    for (const KvRect& r : copy) {
        KvGfxObjectRect object;
        object.SetRect(r);
        object.Transform(m);
        UnionRect(outer ? object.GetOuterRect() : object.GetInscribedRect());
    }
}

void KvGfxRegion::Purge(int maxRects, int smallPercent)
{
    if (m_kind != Complex)
        return;
    if (smallPercent != 0) {
        const KvRect* b = GetBounds();
        LONG threshold = b->Width() * b->Height() * smallPercent / 100;
        for (KvGfxRegionBand* band = m_bands; band; band = band->next)
            band->RemoveSmallSpans(threshold);
        RemoveBandsWithoutSpans();
    }
    int n = 0;
    const KvRect* rects = GetRects(&n);
    if (n > maxRects) {
        std::vector<KvRect> list(rects, rects + n);
        for (int extra = n - maxRects; extra > 0; --extra) {
            size_t smallest = 0;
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
                if (u.Area() < best) {
                    best = u.Area();
                    bestIndex = k;
                }
            }
            kept[bestIndex].Union(s);
        }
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

void KvGfxRegion::SetFromHRGN(HRGN region)
{
    SetEmpty();
    DWORD size = GetRegionData(region, 0, nullptr);
    if (size == 0 || size < sizeof(RGNDATAHEADER))
        return;
    std::vector<BYTE> buffer(size);
    RGNDATA* data = reinterpret_cast<RGNDATA*>(buffer.data());
    if (!GetRegionData(region, size, data))
        return;
    DWORD count = data->rdh.nCount;
    DWORD room = (size - sizeof(RGNDATAHEADER)) / sizeof(RECT);
    const RECT* rects = reinterpret_cast<const RECT*>(buffer.data() + sizeof(RGNDATAHEADER));
    for (DWORD i = 0; i < std::min(count, room); ++i)
        UnionRect(KvRect(rects[i]));
    SettleKind();
}

HRGN KvGfxRegion::CreateHRGN() const
{
    if (m_kind != Complex) {
        const KvRect* b = GetBounds();
        return CreateRectRgn(b->left, b->top, b->right, b->bottom);
    }
    HRGN result = CreateRectRgn(0, 0, 0, 0);
    int n = 0;
    const KvRect* rects = GetRects(&n);
    for (int i = 0; i < n; ++i) {
        HRGN fresh = CreateRectRgn(0, 0, 0, 0);
        HRGN piece = CreateRectRgn(rects[i].left, rects[i].top, rects[i].right, rects[i].bottom);
        CombineRgn(fresh, result, piece, RGN_OR);
        DeleteObject(piece);
        DeleteObject(result);
        result = fresh;
    }
    return result;
}
