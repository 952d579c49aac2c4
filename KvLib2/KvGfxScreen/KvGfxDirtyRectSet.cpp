/*
 * Collects changed areas in a few rectangles and hands them back as bounds or as a region. Slots
 * below m_count are in use, yet Clip or SubtractRegion may have emptied some of them, so merging
 * and gathering test IsSlotEmpty first. An added rectangle goes to an overlapping slot, else to an
 * emptied one, else to a new one, and at last enlarges an existing one.
 */
#include "KvGfxScreen/KvGfxDirtyRectSet.h"

namespace {

// Sharing at least one pixel; rectangles that only touch along an edge do not overlap.
bool Overlap(const KvRect& a, const KvRect& b)
{
    // Right and bottom are exclusive: the spans 0 to 10 and 10 to 20 do not overlap, since 10 is
    // not <= 9.
    return b.left <= a.right - 1 && b.right - 1 >= a.left && b.top <= a.bottom - 1 && b.bottom - 1 >= a.top;
}

// Grows an empty slot to the part, or a filled one to the bounds of both.
void GrowBy(KvRect& slot, const KvRect& part)
{
    // Subtraction yields strips without area, which must not stretch the slot.
    if (part.Width() <= 0 || part.Height() <= 0)
        return;
    if (KvGfxDirtyRectSet::IsSlotEmpty(slot))
        slot = part;
    else
        slot.Union(part);
}

} // namespace

void KvGfxDirtyRectSet::SetAll()
{
    m_slots[0].Set(-kAllExtent, -kAllExtent, kAllExtent, kAllExtent);
    m_count = 1;
}

void KvGfxDirtyRectSet::AddRect(const KvRect& r)
{
    for (int i = 0; i < m_count; ++i) {
        if (!IsSlotEmpty(m_slots[i]) && Overlap(m_slots[i], r)) {
            // The first match takes r. The grown slot may now overlap others, which are not merged
            // with it.
            m_slots[i].Union(r);
            return;
        }
    }
    for (int i = 0; i < m_count; ++i) {
        if (IsSlotEmpty(m_slots[i])) {
            m_slots[i] = r;
            return;
        }
    }
    if (m_count < kMaxRects) {
        m_slots[m_count++] = r;
        return;
    }
    // Four disjoint slots: the one whose bounds with r grow least takes it (64-bit areas: the
    // slots may be as large as SetAll's).
    int best = -1;
    long long bestArea = 0;
    KvRect bestBounds;
    for (int i = 0; i < m_count; ++i) {
        if (IsSlotEmpty(m_slots[i]))
            continue;
        KvRect u = m_slots[i];
        u.Union(r);
        // The area of the union itself is compared: for r (0,0,10,10), a slot (20,0,30,10) gives
        // 300 and a slot (0,50,10,60) gives 600, so the first one takes it. A tie keeps the lower
        // index.
        long long area = (long long)u.Width() * (long long)u.Height();
        if (best < 0 || area < bestArea) {
            best = i;
            bestArea = area;
            bestBounds = u;
        }
    }
    if (best >= 0)
        m_slots[best] = bestBounds;
}

void KvGfxDirtyRectSet::AddRegion(const KvGfxRegion& region)
{
    int n = 0;
    const KvRect* rects = region.GetRects(&n);
    for (int i = 0; i < n; ++i)
        AddRect(rects[i]);
}

void KvGfxDirtyRectSet::SetRegion(const KvGfxRegion& region)
{
    m_count = 0;
    AddRegion(region);
}

bool KvGfxDirtyRectSet::Clip(const KvRect& c)
{
    bool any = false;
    for (int i = 0; i < m_count; ++i) {
        if (IsSlotEmpty(m_slots[i]))
            continue;
        m_slots[i].Intersect(c);
        if (!IsSlotEmpty(m_slots[i]))
            any = true;
    }
    // Emptied slots stay counted while another one survives, and AddRect fills them again.
    if (!any)
        m_count = 0;
    return any;
}

void KvGfxDirtyRectSet::Inflate(LONG left, LONG top, LONG right, LONG bottom)
{
    for (int i = 0; i < m_count; ++i) {
        m_slots[i].left -= left;
        m_slots[i].top -= top;
        m_slots[i].right += right;
        m_slots[i].bottom += bottom;
    }
}

void KvGfxDirtyRectSet::Offset(const KvPoint& d)
{
    for (int i = 0; i < m_count; ++i)
        m_slots[i] += d;
}

void KvGfxDirtyRectSet::SubtractRegion(const KvGfxRegion& region)
{
    int n = 0;
    const KvRect* rects = region.GetRects(&n);
    for (int k = 0; k < n; ++k) {
        const KvRect& x = rects[k];
        for (int i = 0; i < m_count; ++i) {
            KvRect& s = m_slots[i];
            if (IsSlotEmpty(s))
                continue;
            KvRect top(0, 0, 0, 0), bottom(0, 0, 0, 0), left(0, 0, 0, 0), right(0, 0, 0, 0);
            if (s != x) {
                KvRect in;
                if (!in.IntersectRects(s, x)) {
                    top = s;
                } else {
                    // Four strips around the common part. Taking (0,0,10,4) from (0,0,10,10)
                    // leaves only the bottom strip (0,4,10,10); a hole in the middle leaves all
                    // four, whose bounds are the old slot again.
                    top.Set(s.left, s.top, s.right, in.top);
                    bottom.Set(s.left, in.bottom, s.right, s.bottom);
                    left.Set(s.left, in.top, in.left, in.bottom);
                    right.Set(in.right, in.top, s.right, in.bottom);
                }
            }
            // Marks the slot empty, so that the first strip with an area replaces the old
            // rectangle instead of being joined to it.
            s.left = s.right = 0;
            GrowBy(s, left);
            GrowBy(s, right);
            GrowBy(s, top);
            GrowBy(s, bottom);
        }
    }
}

void KvGfxDirtyRectSet::GetBounds(KvRect* out) const
{
    bool first = true;
    for (int i = 0; i < m_count; ++i) {
        if (IsSlotEmpty(m_slots[i]))
            continue;
        if (first)
            *out = m_slots[i];
        else
            out->Union(m_slots[i]);
        first = false;
    }
    if (first)
        out->SetEmpty();
}

KvGfxRegion KvGfxDirtyRectSet::GetRegion() const
{
    KvGfxRegion region;
    for (int i = 0; i < m_count; ++i) {
        if (!IsSlotEmpty(m_slots[i]))
            region.UnionRect(m_slots[i]);
    }
    return region;
}
