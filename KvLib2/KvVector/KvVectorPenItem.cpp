/*
 * Keeps the stamp size, scale and rotation that pen items share, and reads and writes part of them
 * as a short record that the item kinds embed in their own. The scale is not in the record:
 * SetWidth works it out from the item size and the extent, so it has to be called again after
 * either changes. The free functions at the end turn a kind byte into a new item and read a nested
 * item block out of a larger record.
 */
#include "KvVector/KvVectorPenItem.h"

#include <cmath>
#include <cstring>

#include "KvVector/KvVectorPenItemPolygon.h"
#include "KvVector/KvVectorPenItemSingleContour.h"
#include "KvVector/KvVectorPenStyle.h"

using namespace KvRecordBytes;

KV_DEFINE_GUID(IID_IKvVectorPenItem, 0x02008359, 0xDFEF, 0x40F5, 0xA9, 0x95, 0x91, 0xE6, 0xC3, 0xFF, 0x50, 0x0F);
KV_DEFINE_GUID(IID_IKvVectorPenItemPolygon, 0xB6ADCFD2, 0xB5C6, 0x4A87, 0xA4, 0xC2, 0x36, 0x13, 0x3E, 0xF3, 0xBF,
               0x6C);
KV_DEFINE_GUID(IID_IKvVectorPenItemSingleContour, 0x6F8159CB, 0xB59E, 0x4E1B, 0x9C, 0x2F, 0xEA, 0x31, 0x0B, 0x33,
               0xAE, 0xD2);

bool KvVectorPenItem::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<IKvVectorPenItem>(this, iid, IID_IKvVectorPenItem, out))
        return true;
    return KvUnknown::QueryInterface(iid, out);
}

void KvVectorPenItem::CopyFrom(IKvVectorPenItem* other)
{
    auto* o = dynamic_cast<KvVectorPenItem*>(other);
    if (!o || o == this)
        return;
    // The shape count, the next shape and the running angle are left out: the polygon kind counts
    // the shapes as it copies them, and Reset sets the other two.
    m_scaleX = o->m_scaleX, m_scaleY = o->m_scaleY;
    m_itemSize = o->m_itemSize;
    m_extent = o->m_extent;
    m_rotate = o->m_rotate;
    m_startAngle = o->m_startAngle;
    m_increment = o->m_increment;
}

void KvVectorPenItem::SetAngles(const float& start, const float& increment)
{
    if (increment != 0.0f) {
        m_rotate = true;
        m_startAngle = start;
        m_increment = increment;
    } else {
        m_rotate = false;
    }
}

void KvVectorPenItem::SetWidth(const float& width)
{
    // A shape as large as the extent comes out item size times width across: item size 1, width 10
    // and extent 4 give 2.5. This overwrites whatever Scale has multiplied in before.
    const float s = m_itemSize * width / m_extent;
    m_scaleX = m_scaleY = s;
}

// Three shapes give 0, 1, 2 and then 0 again. Without shapes the answer is still 0, so the caller
// must rule out an empty list first.
LONG KvVectorPenItem::NextShapeIndex()
{
    const LONG i = m_nextShape;
    if (++m_nextShape >= m_shapeCount)
        m_nextShape = 0;
    return i;
}

void KvVectorPenItem::WriteBase(BYTE** cursor) const
{
    *(*cursor)++ = 1;
    PutF32(cursor, m_startAngle);
    PutF32(cursor, m_increment);
    PutF32(cursor, m_itemSize);
}

bool KvVectorPenItem::ReadBase(const BYTE** cursor, const BYTE* end)
{
    // One check covers the leading byte and three floats, 1 + 3 * 4 = 13, so the reads below
    // cannot run short and their results need no test.
    if (end - *cursor < (ptrdiff_t)kBaseRecordSize) {
        *cursor = end;
        return false;
    }
    ++*cursor;
    GetF32(cursor, end, m_startAngle);
    GetF32(cursor, end, m_increment);
    GetF32(cursor, end, m_itemSize);
    // A size that is no number or not positive would turn every stamp into NaNs or nothing.
    if (!std::isfinite(m_itemSize))
        m_itemSize = 1.0f;
    if (!std::isfinite(m_startAngle))
        m_startAngle = 0.0f;
    if (!std::isfinite(m_increment))
        m_increment = 0.0f;
    // NaN compares unequal to zero, so this has to follow the replacement of bad increments, or
    // one of them would switch rotation on.
    m_rotate = m_increment != 0.0f;
    return true;
}

KvInterfacePtr<IKvVectorPenItem> KvNewPenItem(BYTE kind)
{
    KvInterfacePtr<IKvVectorPenItem> item;
    if (kind == KV_PEN_ITEM_POLYGON)
        item = KvInterfacePtr<IKvVectorPenItem>(static_cast<IKvVectorPenItem*>(new KvVectorPenItemPolygon));
    else if (kind == KV_PEN_ITEM_SINGLE_CONTOUR)
        item = KvInterfacePtr<IKvVectorPenItem>(static_cast<IKvVectorPenItem*>(new KvVectorPenItemSingleContour));
    return item;
}

bool KvReadPenItemBlock(const BYTE** cursor, const BYTE* end, KvInterfacePtr<IKvVectorPenItem>& item)
{
    const BYTE* start;
    const BYTE* blockEnd;
    if (!GetBlock(cursor, end, 5, &start, &blockEnd))
        return false;
    if (!blockEnd)
        return true;
    const BYTE kind = start[4];
    if (kind == 3 || kind == 4) {
        item.Release();
        return true;
    }
    if (kind != KV_PEN_ITEM_POLYGON && kind != KV_PEN_ITEM_SINGLE_CONTOUR)
        return true;
    KvInterfacePtr<IKvVectorPenItem> read = KvNewPenItem(kind);
    // The record is read through a separate cursor that stops at the block's end, and the held
    // item is replaced only after a complete read, so a failure leaves it in place.
    const BYTE* body = start + 5;
    if (!read || !read->Read(&body, blockEnd)) {
        *cursor = end;
        return false;
    }
    item = read;
    return true;
}
