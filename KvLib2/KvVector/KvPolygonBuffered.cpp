/*
 * Saves allocations by keeping contours for reuse after the polygon is cleared. Nodes before
 * m_reuse are in use, and those from m_reuse on are spares; null means there are no spares.
 * RemoveAll only moves the marker to the head, and TakeNext hands the spares out again in order.
 */
#include "KvVector/KvPolygonBuffered.h"

KvContourPosition KvPolygonBuffered::GetHeadPosition() { return m_head == m_reuse ? nullptr : m_head; }

KvInterfacePtr<IKvContour> KvPolygonBuffered::GetNext(KvContourPosition& pos)
{
    KvInterfacePtr<IKvContour> c = KvPolygonPrivateList::GetNext(pos);
    if (pos == m_reuse)
        pos = nullptr;
    return c;
}

IKvContour* KvPolygonBuffered::RemoveAt(KvContourPosition pos)
{
    // Refuses the first spare, so the marker does not end up on a freed node.
    if (!pos || pos == m_reuse)
        return nullptr;
    --m_currentCount;
    return KvPolygonPrivateList::RemoveAt(pos);
}

void KvPolygonBuffered::RemoveAll()
{
    m_reuse = m_head;
    m_currentCount = 0;
}

IKvContour* KvPolygonBuffered::TakeNext(DWORD n, bool keepIds, bool sized)
{
    IKvContour* c;
    // A spare still holds its old points. Unless sized is set, the caller must overwrite them, as
    // both callers here do with CopyFrom.
    if (m_reuse) {
        c = m_reuse->contour;
        m_reuse = m_reuse->next;
        if (sized)
            c->SetCount(n, keepIds);
    } else {
        c = sized ? static_cast<IKvContour*>(new KvContour(n, keepIds)) : static_cast<IKvContour*>(new KvContour());
        KvPolygonPrivateList::AddTail(c);  // the list owns the creation reference
    }
    ++m_currentCount;
    return c;
}

IKvContour* KvPolygonBuffered::AddContour(float** x, float** y, BYTE** types, DWORD n, bool keepIds, bool)
{
    IKvContour* c = TakeNext(n, keepIds, true);
    c->GetArraysForWrite(x, y, types, nullptr, true);
    return c;
}

void KvPolygonBuffered::AppendPolygon(const KvInterfacePtr<IKvPolygon>& source, bool)
{
    if (!source.IsValid() || source.Get() == static_cast<IKvPolygon*>(this))
        return;
    for (KvContourPosition pos = source->GetHeadPosition(); pos;) {
        KvInterfacePtr<IKvContour> src = source->GetNext(pos);
        TakeNext(0, false, false)->CopyFrom(src);
    }
}

void KvPolygonBuffered::AppendContourCopy(const KvInterfacePtr<IKvContour>& contour, const KvFloatPoint* offset)
{
    if (!contour.IsValid())
        return;
    IKvContour* c = TakeNext(0, false, false);
    c->CopyFrom(contour);
    if (offset)
        c->Offset(offset->x, offset->y);
}

KvInterfacePtr<IKvContour> KvPolygonBuffered::NewContourEx(bool) { return KvPolygon::NewContourEx(false); }

void KvPolygonBuffered::AppendContour(const KvInterfacePtr<IKvContour>& contour)
{
    if (!contour.IsValid())
        return;
    contour->AddRef();
    // Goes in front of the first spare to keep the used nodes together: A B | C D plus E becomes A
    // B E | C D.
    InsertBefore(m_reuse, contour.Get());
    ++m_currentCount;
}
