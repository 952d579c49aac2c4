// Pen items: what a pen stamps along a path instead of an outline. The base keeps what every kind
// shares (the stamp size and scale, the rotation, the shape count with the index that takes the
// shapes in turn) and the 13-byte base record that the kinds embed in their own records.
#pragma once

#include "KvVector/KvPolygon.h"
#include "KvVector/KvVectorFoundation.h"

KV_DECLARE_GUID(IID_IKvVectorPenItem);
KV_DECLARE_GUID(IID_IKvVectorPenItemPolygon);
KV_DECLARE_GUID(IID_IKvVectorPenItemSingleContour);

// Item kinds of the records that carry items.
enum : BYTE {
    KV_PEN_ITEM_POLYGON = 1,
    KV_PEN_ITEM_SINGLE_CONTOUR = 2,
};

class IKvVectorPenItem : public virtual IKvUnknown {
public:
    virtual bool IsEqual(IKvVectorPenItem* other) = 0;
    virtual void Assign(IKvVectorPenItem* other) = 0;
    virtual KvInterfacePtr<IKvVectorPenItem> Clone() = 0;
    virtual void CopyFrom(IKvVectorPenItem* other) = 0;
    virtual void SetExtraValues(DWORD a, DWORD b) = 0;
    virtual void Reserved5() = 0;
    virtual void SetAngles(const float& start, const float& increment) = 0;
    virtual void SetWidth(const float& width) = 0;
    virtual void SetItemSize(const float& size) = 0;
    virtual float GetItemSize() = 0;
    virtual void Scale(const float& factor) = 0;
    virtual void AddPoint(const float& x, const float& y, const float& angle) = 0;
    virtual void Reset() = 0;
    virtual KvInterfacePtr<IKvUnknown> GetShape(DWORD index) = 0;
    virtual void SetShape(DWORD index, const KvInterfacePtr<IKvUnknown>& shape) = 0;
    virtual void InsertShape(DWORD index, const KvInterfacePtr<IKvUnknown>& shape) = 0;
    virtual void RemoveShape(DWORD index) = 0;

    // The item's record, led by its u32 size and kind byte. Read starts at the byte behind the
    // kind (the holder has read both) and answers false, with the cursor at end, when the record
    // does not fit in the bytes up to end.
    virtual DWORD GetSize() = 0;
    virtual void Write(BYTE** cursor) = 0;
    virtual bool Read(const BYTE** cursor, const BYTE* end) = 0;
    virtual BYTE GetKind() = 0;
    virtual void SetTarget(const KvInterfacePtr<IKvPolygon>& target) = 0;
    // The most points one stamp adds.
    virtual DWORD GetStampPointCount() = 0;

protected:
    ~IKvVectorPenItem() = default;
};

class KvVectorPenItem : public KvUnknown, public virtual IKvVectorPenItem {
public:
    static constexpr DWORD kBaseRecordSize = 13;

    bool QueryInterface(const GUID& iid, void** out) override;

    void Assign(IKvVectorPenItem* other) override { CopyFrom(other); }
    void CopyFrom(IKvVectorPenItem* other) override;
    void SetExtraValues(DWORD a, DWORD b) override { m_extra[0] = a, m_extra[1] = b; }
    void Reserved5() override {}
    void SetAngles(const float& start, const float& increment) override;
    void SetWidth(const float& width) override;
    void SetItemSize(const float& size) override { m_itemSize = size; }
    float GetItemSize() override { return m_itemSize; }
    void Scale(const float& factor) override { m_scaleX *= factor, m_scaleY *= factor; }
    void Reset() override
    {
        m_nextShape = 0;
        m_angle = m_startAngle;
    }

    bool GetRotate() const { return m_rotate; }
    float GetStartAngle() const { return m_startAngle; }
    float GetAngleIncrement() const { return m_increment; }
    float GetExtent() const { return m_extent; }
    float GetScaleX() const { return m_scaleX; }
    float GetScaleY() const { return m_scaleY; }
    LONG GetShapeCount() const { return m_shapeCount; }
    // The shape the next stamp uses; the index runs through the shapes in turn.
    LONG NextShapeIndex();

protected:
    void WriteBase(BYTE** cursor) const;
    bool ReadBase(const BYTE** cursor, const BYTE* end);

    bool m_rotate = false;
    float m_startAngle = 0.0f;
    float m_increment = 0.0f;
    float m_itemSize = 1.0f;
    float m_extent = 1.0f;
    LONG m_shapeCount = 0;
    DWORD m_extra[2] = {0, 0};
    float m_scaleX = 1.0f, m_scaleY = 1.0f;
    float m_angle = 0.0f;
    LONG m_nextShape = 0;
};

// An item's record as a nested block of a pen style record: u32 0 for none, else the item's own
// record. Kind 1 and 2 make a new item of that kind; the kinds no library has (3 and 4) drop the
// held item; any other kind keeps it. The cursor moves past the block by its size.
bool KvReadPenItemBlock(const BYTE** cursor, const BYTE* end, KvInterfacePtr<IKvVectorPenItem>& item);
KvInterfacePtr<IKvVectorPenItem> KvNewPenItem(BYTE kind);
