// Band storage: the process-wide pool of band nodes, the sorted spans of one band, and the
// region's chain of bands (finding, inserting, splitting and dropping bands).
#include "KvGfxLib2/KvGfxRegion.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

#include "KvUtil2/KvMiniHeap.h"
#include "platform/win32/KvModuleEnd.h"

// ---- band pool ----------------------------------------------------------------------------

namespace {

// The pool is the module's own heap rather than the registry's shared manager: regions are
// used (and destroyed as statics) outside any registry's lifetime. It goes at the module's end,
// after the last static region, so that an unloaded module leaves none of its chunks behind.
struct BandPool : KvMiniHeap {
    BandPool() : KvMiniHeap(sizeof(KvGfxRegionBand), 100) {}
};

KvMiniHeap* BandHeap()
{
    return &KvModuleSingleton<BandPool, BandPool>();
}

LONG ClampToPlane(LONG v)
{
    if (v < kKvGfxPlaneMin)
        return kKvGfxPlaneMin;
    if (v >= kKvGfxPlaneMax)
        return kKvGfxPlaneMax;
    return v;
}

} // namespace

namespace KvGfxRegionBandPool {

KvGfxRegionBand* Alloc()
{
    void* block = BandHeap()->Alloc(sizeof(KvGfxRegionBand));
    // Turning a null block into an exception lets callers use the result unchecked.
    if (!block)
        throw std::bad_alloc();
    return new (block) KvGfxRegionBand();
}

// The copy takes the rows and spans but not the link: its `next` is null until the caller places
// it in a chain.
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
    // The node was built by placement new, so its destructor is run by hand. It releases a
    // separately allocated span array, which the heap knows nothing of.
    band->~KvGfxRegionBand();
    BandHeap()->Free(band);
}

} // namespace KvGfxRegionBandPool

// ---- band ---------------------------------------------------------------------------------

KvGfxRegionBand::KvGfxRegionBand(LONG t, LONG b)
    : top(t), bottom(b), spans(inlineSpans), spanCount(0), spanCapacity(kInlineSpans), spansAllocated(0),
      next(nullptr)
{
}

// Delegating sets up the inline storage that CopySpansFrom relies on.
KvGfxRegionBand::KvGfxRegionBand(const KvGfxRegionBand& other) : KvGfxRegionBand(other.top, other.bottom)
{
    CopySpansFrom(other);
}

// Leaves `next` alone, so a band can be overwritten while it stays in its chain.
KvGfxRegionBand& KvGfxRegionBand::operator=(const KvGfxRegionBand& other)
{
    if (this == &other)
        return *this;
    if (spansAllocated)
        delete[] spans;
    // Back to inline storage before copying, because CopySpansFrom replaces the `spans` pointer
    // without freeing the old array.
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
    // Ten spans would still fit inline but already go to an allocated array, with room for ten
    // more.
    if (other.spanCount >= kInlineSpans) {
        spans = new KvGfxRegionSpan[other.spanCount + kGrowBy];
        spanCapacity = other.spanCount + kGrowBy;
        spansAllocated = 1;
    }
    std::memcpy(spans, other.spans, sizeof(KvGfxRegionSpan) * other.spanCount);
    spanCount = other.spanCount;
}

// The capacity must be at least spanCount, as the present spans are copied over. Pointers and
// references into the old array are invalid afterwards.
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
    // An append may fill the last slot, while an insertion further forward grows one span earlier:
    // with 9 of 10 slots used, index 9 fits but index 3 makes the capacity 20.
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

// Keeps the spans sorted, disjoint and not touching, which the other span operations and
// SpansEqual build on.
void KvGfxRegionBand::AddSpan(LONG x0, LONG x1)
{
    if (x0 >= x1)
        return;
    if (spanCount == 0) {
        InsertSpan(0, x0, x1);
        return;
    }
    // `i` stops at the first span that reaches x0, where touching counts. `j` is the last span
    // that starts at or before x1, or i - 1 when the new span meets none.
    LONG i = 0;
    while (i < spanCount && spans[i].x1 < x0)
        ++i;
    LONG j = i - 1;
    for (LONG k = i; k < spanCount && spans[k].x0 <= x1; ++k)
        j = k;
    if (j < i) {
        InsertSpan(i, x0, x1);
    } else {
        // Spans i to j and the new one collapse into entry i. Adding 5 to 12 to the spans 0 to 5,
        // 10 to 15 and 30 to 40 gives i = 0 and j = 1, leaving 0 to 15 and 30 to 40.
        spans[i].x0 = std::min(x0, spans[i].x0);
        spans[i].x1 = std::max(x1, spans[j].x1);
        if (j > i) {
            std::memmove(spans + i + 1, spans + j + 1, sizeof(KvGfxRegionSpan) * (spanCount - j - 1));
            spanCount -= j - i;
        }
    }
    // Sweeps out empty spans and joins neighbours that share an edge.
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
        // Strictly inside on both sides. A span sharing an edge with the cut takes a branch below
        // and, if nothing is left of it, ends up empty or reversed for the last loop to remove.
        if (x0 < s.x0 && s.x1 < x1) {
            RemoveSpan(i);
        } else if (x0 > s.x0) {
            // Saved before the edge moves. InsertSpan may replace the array and leave `s`
            // dangling, so `s` is not used after it.
            LONG oldRight = s.x1;
            s.x1 = x0;
            if (oldRight > x1) {
                InsertSpan(i + 1, x1, oldRight);
                // Steps over both halves: cutting 5 to 10 out of 0 to 20 leaves 0 to 5 and 10 to
                // 20.
                i += 2;
            } else {
                ++i;
            }
        } else {
            s.x0 = x1;
            ++i;
        }
    }
    // Limits the edges to the plane and removes spans with no width left, including those reversed
    // above.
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
        // Clipping is two subtractions, one on either side: 0 to 50 clipped to 10 to 30 first
        // becomes 10 to 50, then 10 to 30.
        SubtractSpan(kKvGfxPlaneMin, x0, &unused);
        SubtractSpan(x1, kKvGfxPlaneMax, &unused);
    } else {
        ClearSpans();
    }
    *nowEmpty = spanCount == 0;
}

// Walks both sorted lists once, editing this band in place, so `other` must be a different band.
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
                // The part beyond the other span becomes an entry of its own, to be tested against
                // the next one. 0 to 20 against 2 to 5 and 8 to 30 first splits at 5, and ends as
                // 2 to 5 and 8 to 20.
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
    // Sorted spans leave at most one more gap than there are spans, so one extra slot is enough.
    LONG capacity = spanCapacity + 1;
    KvGfxRegionSpan* gaps = new KvGfxRegionSpan[capacity];
    LONG n = 0;
    LONG from = kKvGfxPlaneMin;
    for (LONG i = 0; i < spanCount; ++i) {
        // No gap is written where a span starts at the plane's edge. A band without spans becomes
        // one full-width span, and a full-width band ends with none.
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
    // Bytes can be compared because a span is just two LONGs. Rows are not looked at; callers
    // compare those themselves.
    return spanCount == other.spanCount && std::memcmp(spans, other.spans, sizeof(KvGfxRegionSpan) * spanCount) == 0;
}

void KvGfxRegionBand::RemoveSmallSpans(LONG maxArea)
{
    // Runs backwards so that closing up after a removal does not skip a span. The band may end
    // without spans, and the caller then has to drop it.
    for (LONG i = spanCount - 1; i >= 0; --i)
        if ((spans[i].x1 - spans[i].x0) * (bottom - top) <= maxArea)
            RemoveSpan(i);
}
// ---- the region's chain of bands ------------------------------------------------------------

KvGfxRegionBand* KvGfxRegion::Previous(KvGfxRegionBand* band) const
{
    KvGfxRegionBand* prev = nullptr;
    // Gives null when the band is the first one, the form RemoveAfter takes for the head of the
    // chain.
    for (KvGfxRegionBand* b = m_bands; b && b != band; b = b->next)
        prev = b;
    return prev;
}

// `previous` must be the band directly before, or null for the head. Returns the follower so that
// loops can go on; kind, bounds and cache are left for the caller to bring up to date.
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
    // Keeps the chain sorted by top. The new band has no spans yet, and the caller sees to it that
    // its rows overlap no other band.
    while (*link && (*link)->top < top)
        link = &(*link)->next;
    band->next = *link;
    *link = band;
    return band;
}

KvGfxRegionBand* KvGfxRegion::SplitBand(KvGfxRegionBand* band, LONG y)
{
    // `band` keeps the upper rows and its address, and the returned copy takes the lower ones:
    // rows 0 to 10 split at 4 give 0 to 4 and 4 to 10, with equal spans.
    KvGfxRegionBand* copy = KvGfxRegionBandPool::Alloc(*band);
    copy->next = band->next;
    band->next = copy;
    band->bottom = y;
    copy->top = y;
    return copy;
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
