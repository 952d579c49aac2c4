// The pen item of one contour stamped unchanged: each stamp appends a copy of the contour moved to
// the stamp's point. The pen's round nib is one; the contour is not recorded.
#pragma once

#include <memory>

#include "KvVector/KvVectorPenItem.h"

class IKvVectorPenItemSingleContour : public virtual IKvVectorPenItem {
public:
    virtual void SetContour(const KvInterfacePtr<IKvContour>& contour) = 0;
    // Gives the address of the item's own pointer, not a copy: it lives as long as the item, and
    // assigning through it replaces the item's contour.
    virtual KvInterfacePtr<IKvContour>* GetContour() = 0;

protected:
    ~IKvVectorPenItemSingleContour() = default;
};

class KvVectorPenItemSingleContour : public KvVectorPenItem, public virtual IKvVectorPenItemSingleContour {
public:
    // Four bytes of size, one of kind and 13 for the base fields; the size word counts itself.
    static constexpr DWORD kRecordSize = 18;

    bool QueryInterface(const GUID& iid, void** out) override;

    bool IsEqual(IKvVectorPenItem*) override { return false; }
    void Assign(IKvVectorPenItem* other) override;
    KvInterfacePtr<IKvVectorPenItem> Clone() override;
    void AddPoint(const float& x, const float& y, const float& angle) override;
    KvInterfacePtr<IKvUnknown> GetShape(DWORD index) override;
    void SetShape(DWORD index, const KvInterfacePtr<IKvUnknown>& shape) override;
    // There is no room for a second shape, so an insert is ignored, even into an empty item;
    // SetShape with index 0 fills it.
    void InsertShape(DWORD, const KvInterfacePtr<IKvUnknown>&) override {}
    void RemoveShape(DWORD index) override;
    void SetContour(const KvInterfacePtr<IKvContour>& contour) override { m_contour = contour; }
    // Plain & on this pointer type yields an out parameter for QueryInterface, so the member's
    // real address needs std::addressof.
    KvInterfacePtr<IKvContour>* GetContour() override { return std::addressof(m_contour); }
    void SetTarget(const KvInterfacePtr<IKvPolygon>& target) override { m_target = target; }
    BYTE GetKind() override { return KV_PEN_ITEM_SINGLE_CONTOUR; }
    DWORD GetStampPointCount() override { return m_contour ? m_contour->GetPointCount() : 0; }

    DWORD GetSize() override { return kRecordSize; }
    void Write(BYTE** cursor) override;
    // Starts behind the size and kind bytes, and leaves the contour as it was.
    bool Read(const BYTE** cursor, const BYTE* end) override { return ReadBase(cursor, end); }

private:
    KvInterfacePtr<IKvContour> m_contour;
    KvInterfacePtr<IKvPolygon> m_target;
};
