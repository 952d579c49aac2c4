// Integer region held as a chain of horizontal bands, each a sorted list of half-open spans.
// The scan converter reads the first two fields and the band records directly, so their order
// is fixed. Band nodes come from one process-wide block pool.
#pragma once

#include "KvUtil2/KvRect.h"

class KvMatrixList;

// Stands for the whole plane wherever real coordinates are needed.
constexpr LONG kKvGfxPlaneMin = -0x3FFFFFFF;
constexpr LONG kKvGfxPlaneMax = 0x3FFFFFFF;

struct KvGfxRegionSpan {
    LONG x0;
    LONG x1;
};

struct KvGfxRegionBand {
    enum { kInlineSpans = 10, kGrowBy = 10 };

    LONG top;
    LONG bottom;
    KvGfxRegionSpan* spans;
    LONG spanCount;
    LONG spanCapacity;
    BYTE spansAllocated;
    KvGfxRegionSpan inlineSpans[kInlineSpans];
    KvGfxRegionBand* next;

    KvGfxRegionBand() : KvGfxRegionBand(0, 0) {}
    KvGfxRegionBand(LONG t, LONG b);
    KvGfxRegionBand(const KvGfxRegionBand& other);
    KvGfxRegionBand& operator=(const KvGfxRegionBand& other);
    ~KvGfxRegionBand();

    void AddSpan(LONG x0, LONG x1);
    void SubtractSpan(LONG x0, LONG x1, bool* nowEmpty);
    void ClipSpans(LONG x0, LONG x1, bool* nowEmpty);
    bool IntersectSpans(const KvGfxRegionBand& other);
    void InvertSpans();
    void SetFullWidth();
    void ClearSpans() { spanCount = 0; }
    bool SpansEqual(const KvGfxRegionBand& other) const;
    void RemoveSmallSpans(LONG maxArea);

private:
    void InsertSpan(LONG index, LONG x0, LONG x1);
    void RemoveSpan(LONG index);
    void Reserve(LONG capacity);
    void CopySpansFrom(const KvGfxRegionBand& other);
};

class KvGfxRegion {
public:
    enum Kind { Empty = 0, Simple = 1, Complex = 2, Infinite = 3 };

    KvGfxRegion();
    KvGfxRegion(const KvGfxRegion& other);
    explicit KvGfxRegion(const KvRect& rect);
    ~KvGfxRegion();
    KvGfxRegion& operator=(const KvGfxRegion& other);
    bool operator==(const KvGfxRegion& other) const;

    bool IsEmpty() const { return m_kind == Empty; }
    bool IsInfinite() const { return m_kind == Infinite; }
    LONG GetKind() const { return m_kind; }
    const KvGfxRegionBand* GetFirstBand() const { return m_bands; }
    const KvRect* GetBounds() const;
    // Owned by the region; valid until it changes.
    KvRect* GetRects(int* count) const;

    void SetEmpty();
    void SetInfinite();
    void SetRect(const KvRect& r);

    void Union(const KvGfxRegion& other);
    void Subtract(const KvGfxRegion& other);
    bool Intersect(const KvGfxRegion& other);
    void UnionRect(const KvRect& r);
    void SubtractRect(const KvRect& r);
    bool IntersectRect(const KvRect& r);
    void Invert();
    // How CombineRect joins the rectangle to the bands.
    enum class Combine { Union, Subtract, Intersect };
    void CombineRect(const KvRect& r, Combine mode);

    void Offset(const KvPoint& d);
    void Inflate(int dl, int dt, int dr, int db);
    void Transform(const KvMatrixList& m, bool outer);

    void Purge(int maxRects, int smallPercent);
    void PurgeExpand(int maxRects, int smallPercent);
    bool Check();

    void SetFromHRGN(HRGN region);
    HRGN CreateHRGN() const;

    KvGfxRegionBand* InsertBand(LONG top, LONG bottom);
    KvGfxRegionBand* SplitBand(KvGfxRegionBand* band, LONG y);

    static KvRect FinitePlane() { return KvRect(kKvGfxPlaneMin, kKvGfxPlaneMin, kKvGfxPlaneMax, kKvGfxPlaneMax); }

private:
    void SettleKind();
    void MarkChanged()
    {
        m_boundsDirty = 1;
        m_cacheDirty = 1;
    }
    void FreeBands(KvGfxRegionBand* from);
    KvGfxRegionBand* RemoveAfter(KvGfxRegionBand* previous, KvGfxRegionBand* band);
    KvGfxRegionBand* Previous(KvGfxRegionBand* band) const;
    void IntersectBands(const KvGfxRegion& other);
    void RemoveBandsWithoutSpans();

    // Field order is read by the scan converter: bands first, kind second.
    KvGfxRegionBand* m_bands;
    LONG m_kind;
    mutable KvRect* m_cache;
    mutable LONG m_cachedCount;
    mutable LONG m_cacheCapacity;
    mutable KvRect m_bounds;
    mutable BYTE m_boundsDirty;
    mutable BYTE m_cacheDirty;
};

// The process-wide pool of band nodes.
namespace KvGfxRegionBandPool {
KvGfxRegionBand* Alloc();
KvGfxRegionBand* Alloc(const KvGfxRegionBand& copy);
void Free(KvGfxRegionBand* band);
} // namespace KvGfxRegionBandPool
