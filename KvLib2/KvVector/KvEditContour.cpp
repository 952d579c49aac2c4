/*
 * Keeps a second array, m_extras, in step with the points stored by KvContour, so that entry i
 * describes point i. Each insertion or removal is made in m_extras at the same index and for the
 * same count as in the base class, and before the base call, because m_count and the indices then
 * still describe the old points. Calls that bring no extras put in zeros, and closing a contour
 * resets the extras around its start point.
 */
#include "KvVector/KvEditContour.h"

#include <algorithm>
#include <vector>

#include "KvVector/KvVectorFoundation.h"

KV_DEFINE_GUID(IID_IKvEditContour, 0xBCA574E5, 0xC700, 0x468F, 0xB8, 0x71, 0xAF, 0xEE, 0xA6, 0x69, 0x45, 0x7B);

bool KvEditContour::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<IKvEditContour>(this, iid, IID_IKvEditContour, out))
        return true;
    return KvContour::QueryInterface(iid, out);
}

// --- IKvEditContour --------------------------------------------------------------------------

DWORD KvEditContour::AddPoint(const KvPoint& p, BYTE type, DWORD extra)
{
    return AddPoint(static_cast<float>(p.x), static_cast<float>(p.y), type, extra);
}

DWORD KvEditContour::AddPoint(const KvFloatPoint& p, BYTE type, DWORD extra)
{
    return AddPoint(p.x, p.y, type, extra);
}

DWORD KvEditContour::AddPoint(float x, float y, BYTE type, DWORD extra)
{
    m_extras.ElementAt(m_count) = extra;
    return KvContour::AddPoint(x, y, type);
}

DWORD KvEditContour::AddPoints(const float* x, const float* y, const BYTE* types, const DWORD* extras, DWORD n,
                               const DWORD* ids)
{
    m_extras.InsertAt(m_count, extras, n);
    return KvContour::AddPoints(x, y, types, n, ids);
}

DWORD KvEditContour::InsertPoints(DWORD beforeId, const float* x, const float* y, const BYTE* types,
                                  const DWORD* extras, DWORD n)
{
    // The id is resolved before either array changes, so an unknown id returns with points and
    // extras both untouched.
    DWORD index = KvContour::GetPointIndex(beforeId);
    if (index == KV_NO_POINT)
        return KV_NO_POINT;
    m_extras.InsertAt(index, extras, n);
    return KvContour::InsertPoints(beforeId, x, y, types, n);
}

void KvEditContour::InsertPointsReversed(DWORD index, const float* x, const float* y, const BYTE* types,
                                         const DWORD* extras, DWORD n)
{
    // Each value goes in at the same index and pushes the earlier ones up, which reverses them: 7,
    // 8, 9 inserted at index 2 end as 9, 8, 7 at indices 2, 3 and 4.
    for (DWORD i = 0; i < n; ++i)
        m_extras.InsertAt(index, extras + i, 1);
    KvContour::InsertPointsReversed(index, x, y, types, n);
}

void KvEditContour::InsertPointsAt(DWORD index, const float* x, const float* y, const BYTE* types,
                                   const DWORD* extras, DWORD n)
{
    m_extras.InsertAt(index, extras, n);
    KvContour::InsertPointsAt(index, x, y, types, n);
}

// --- Plain contour operations, with the extras kept in step ----------------------------------

DWORD KvEditContour::AddPoint(const KvPoint& p, BYTE type) { return AddPoint(p, type, 0); }
DWORD KvEditContour::AddPoint(const KvFloatPoint& p, BYTE type) { return AddPoint(p, type, 0); }
DWORD KvEditContour::AddPoint(float x, float y, BYTE type) { return AddPoint(x, y, type, 0); }

DWORD KvEditContour::AddPoints(const float* x, const float* y, const BYTE* types, DWORD n, const DWORD* ids)
{
    m_extras.InsertValue(m_count, 0, n);
    return KvContour::AddPoints(x, y, types, n, ids);
}

bool KvEditContour::RemovePoint(DWORD index)
{
    // An index past the end leaves the extras alone; the base call still runs and supplies the
    // result.
    if (index < m_count)
        m_extras.RemoveAt(index, index + 1);
    return KvContour::RemovePoint(index);
}

bool KvEditContour::RemovePoints(DWORD index, DWORD n)
{
    // RemoveAt takes an end index, not a count, so the sum is capped. With index 5 and n
    // 0xFFFFFFFE, index + n would wrap to 3, an end before the start; the test gives 0xFFFFFFFF
    // instead.
    if (index < m_count && n != 0)
        m_extras.RemoveAt(index, (n > 0xFFFFFFFFu - index) ? 0xFFFFFFFFu : index + n);
    return KvContour::RemovePoints(index, n);
}

bool KvEditContour::InsertPoint(DWORD beforeId, const float& x, const float& y, BYTE type)
{
    // KV_NO_POINT names no point to look up, so it goes to the base call as it is. Any other id
    // must exist, or the call fails before anything changes.
    if (beforeId != KV_NO_POINT) {
        DWORD index = KvContour::GetPointIndex(beforeId);
        if (index == KV_NO_POINT)
            return false;
        m_extras.InsertValue(index, 0, 1);
    }
    return KvContour::InsertPoint(beforeId, x, y, type);
}

DWORD KvEditContour::InsertPoints(DWORD beforeId, const float* x, const float* y, const BYTE* types, DWORD n)
{
    DWORD index = KvContour::GetPointIndex(beforeId);
    if (index == KV_NO_POINT)
        return KV_NO_POINT;
    InsertPointsAt(index, x, y, types, n);  // the serial form, which inserts zero extras
    return GetPointId(m_count - 1);
}

void KvEditContour::CopyFrom(const KvInterfacePtr<IKvContour>& source)
{
    if (!source.IsValid() || source.Get() == static_cast<IKvContour*>(this))
        return;
    // The base copy comes first because the lines below size the extras by the new m_count.
    KvContour::CopyFrom(source);
    KvInterfacePtr<IKvEditContour> edit;
    if (source->QueryInterface(IID_IKvEditContour, &edit) && edit->GetExtraArray()) {
        KvEditContour* other = dynamic_cast<KvEditContour*>(edit.Get());
        // The source may hold fewer extras than points, so only those present are copied and the
        // rest become zero: 5 points with 3 extras give have = 3 and two zeros.
        DWORD have = other ? std::min(m_count, other->m_extras.GetSize()) : m_count;
        m_extras.SetSize(0);
        m_extras.InsertAt(0, edit->GetExtraArray(), have);
        m_extras.InsertValue(have, 0, m_count - have);
    } else {
        m_extras.SetSize(0);
        m_extras.InsertValue(0, 0, m_count);
    }
}

void KvEditContour::SetClosed(bool closed)
{
    // With two points or fewer the call does nothing at all, whether it asks for closing or
    // opening.
    if (m_count <= 2)
        return;
    KvContour::SetClosed(closed);
    if (!closed)
        return;
    // Types and m_count are read after the base call, so the tests see the contour as closing left
    // it. The start point's extra is cleared, and so are its neighbours' on either side where they
    // are cubic points.
    const BYTE* t = m_types.GetData();
    m_extras.ElementAt(0) = 0;
    if (t[1] == KV_PT_CUBIC)
        m_extras.ElementAt(1) = 0;
    if (t[m_count - 1] == KV_PT_CUBIC)
        m_extras.ElementAt(m_count - 1) = 0;
}

void KvEditContour::Reverse()
{
    if (m_count > 0 && m_extras.GetSize() >= m_count) {
        // Any contour that is not open keeps its start point in place and reverses only the rest.
        // Extras 10, 20, 30, 40 become 40, 30, 20, 10 when open and 10, 40, 30, 20 otherwise. The
        // type is read here, before the base call reorders the points.
        const DWORD from = (m_types.GetData()[0] == KV_PT_MOVETO_OPEN) ? 0 : 1;
        std::vector<DWORD> tmp(m_extras.GetData() + from, m_extras.GetData() + m_count);
        std::reverse(tmp.begin(), tmp.end());
        std::copy(tmp.begin(), tmp.end(), m_extras.GetData() + from);
    }
    KvContour::Reverse();
}

void KvEditContour::SetCount(DWORD n, bool keepIds)
{
    // The old size is taken before resizing, so that exactly the entries gained are zeroed; when
    // the contour shrinks the loop does not run.
    DWORD old = m_extras.GetSize();
    m_extras.SetSize(n);
    for (DWORD i = old; i < n; ++i)
        m_extras.GetData()[i] = 0;
    KvContour::SetCount(n, keepIds);
}

void KvEditContour::InsertPointsReversed(DWORD index, const float* x, const float* y, const BYTE* types, DWORD n)
{
    // Zeros read the same in either direction, so one block insertion does here what the form with
    // extras does value by value.
    m_extras.InsertValue(index, 0, n);
    KvContour::InsertPointsReversed(index, x, y, types, n);
}

void KvEditContour::InsertPointsAt(DWORD index, const float* x, const float* y, const BYTE* types, DWORD n)
{
    m_extras.InsertValue(index, 0, n);
    KvContour::InsertPointsAt(index, x, y, types, n);
}
