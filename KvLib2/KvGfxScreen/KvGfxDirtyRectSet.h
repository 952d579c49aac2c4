// At most four update rectangles. New areas are merged into them so that presenting a change
// costs a bounded number of blits; an area may grow beyond what was asked, but only Clip and
// SubtractRegion ever take anything away.
#pragma once

#include "KvGfxLib2/KvGfxRegion.h"
#include "KvUtil2/KvRect.h"

class KvGfxDirtyRectSet {
public:
    enum { kMaxRects = 4 };
    // The extent SetAll stands for on both axes.
    static constexpr LONG kAllExtent = 0x7FFFFFF;

    KvGfxDirtyRectSet() : m_count(0) {}
    KvGfxDirtyRectSet(const KvGfxDirtyRectSet&) = default;
    KvGfxDirtyRectSet& operator=(const KvGfxDirtyRectSet&) = default;

    bool IsEmpty() const { return m_count == 0; }
    void Clear() { m_count = 0; }
    void SetAll();
    void AddRect(const KvRect& r);
    void AddRegion(const KvGfxRegion& region);
    void SetRegion(const KvGfxRegion& region);
    // False (and the set cleared) when nothing is left inside c.
    bool Clip(const KvRect& c);
    void Inflate(LONG left, LONG top, LONG right, LONG bottom);
    void Offset(const KvPoint& d);
    void SubtractRegion(const KvGfxRegion& region);
    void GetBounds(KvRect* out) const;
    KvGfxRegion GetRegion() const;

    LONG GetCount() const { return m_count; }
    const KvRect& GetSlot(int i) const { return m_slots[i]; }
    // A slot in use is empty when it has no width; the height is not looked at.
    static bool IsSlotEmpty(const KvRect& r) { return r.right <= r.left; }

private:
    KvRect m_slots[kMaxRects];
    LONG m_count;
};
