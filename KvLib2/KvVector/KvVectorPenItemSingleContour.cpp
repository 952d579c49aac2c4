/*
 * Stamps one contour into a target polygon, moved to each stamp point but neither scaled nor
 * turned. A contour and a target must both be set before AddPoint has any effect. Assign clones
 * the other item's contour, while SetShape keeps the one it is given, so that contour stays shared
 * with the caller.
 */
#include "KvVector/KvVectorPenItemSingleContour.h"

#include "KvVector/KvVectorPenStyle.h"

bool KvVectorPenItemSingleContour::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<IKvVectorPenItemSingleContour>(this, iid, IID_IKvVectorPenItemSingleContour, out))
        return true;
    return KvVectorPenItem::QueryInterface(iid, out);
}

void KvVectorPenItemSingleContour::Assign(IKvVectorPenItem* other)
{
    KvInterfacePtr<IKvVectorPenItemSingleContour> o;
    if (!other || !other->QueryInterface(IID_IKvVectorPenItemSingleContour, &o))
        return;
    // This points at the other item's own member, so the contour is cloned to keep later changes
    // to one item out of the other.
    KvInterfacePtr<IKvContour>* contour = o->GetContour();
    if (contour->IsValid())
        m_contour = (*contour)->Clone();
    else
        m_contour.Release();
    CopyFrom(other);
}

KvInterfacePtr<IKvVectorPenItem> KvVectorPenItemSingleContour::Clone()
{
    KvInterfacePtr<IKvVectorPenItem> copy(static_cast<IKvVectorPenItem*>(new KvVectorPenItemSingleContour));
    copy->Assign(this);
    return copy;
}

void KvVectorPenItemSingleContour::AddPoint(const float& x, const float& y, const float&)
{
    if (!m_contour || !m_target)
        return;
    const KvFloatPoint offset(x, y);
    m_target->AppendContourCopy(m_contour, &offset);
}

KvInterfacePtr<IKvUnknown> KvVectorPenItemSingleContour::GetShape(DWORD)
{
    KvInterfacePtr<IKvUnknown> shape;
    if (m_contour)
        m_contour->QueryInterface(IID_IKvUnknown, &shape);
    return shape;
}

// Index 0 is the sole slot; another index, a null shape or one that is not a contour leaves the
// current contour in place.
void KvVectorPenItemSingleContour::SetShape(DWORD index, const KvInterfacePtr<IKvUnknown>& shape)
{
    KvInterfacePtr<IKvContour> contour;
    if (index == 0 && shape && shape->QueryInterface(IID_IKvContour, &contour))
        m_contour = contour;
}

void KvVectorPenItemSingleContour::RemoveShape(DWORD index)
{
    if (index == 0)
        m_contour.Release();
}

void KvVectorPenItemSingleContour::Write(BYTE** cursor)
{
    KvRecordBytes::PutU32(cursor, kRecordSize);
    *(*cursor)++ = KV_PEN_ITEM_SINGLE_CONTOUR;
    WriteBase(cursor);
}
