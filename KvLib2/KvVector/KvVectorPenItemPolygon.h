// The pen item of polygon shapes: each stamp takes the next shape in turn, scales it to the pen
// width, turns it by the stamp's angle (plus the item's own rotation) and appends it, moved to the
// stamp's point, to the target polygon. Pen styles carry one as the item they stamp and one for
// their cap shapes; the record keeps the shapes as polygon records.
#pragma once

#include <vector>

#include "KvVector/KvPolygonExporter.h"
#include "KvVector/KvPolygonImporter.h"
#include "KvVector/KvVectorPenItem.h"

class IKvVectorPenItemPolygon : public virtual IKvVectorPenItem {
public:
    virtual void AddShape(const KvInterfacePtr<IKvPolygon>& shape) = 0;

protected:
    ~IKvVectorPenItemPolygon() = default;
};

class KvVectorPenItemPolygon : public KvVectorPenItem, public virtual IKvVectorPenItemPolygon {
public:
    // A record may hold no more shapes than this: each is a polygon stamped at every point.
    static constexpr DWORD kMaxShapes = 4096;

    KvVectorPenItemPolygon();

    bool QueryInterface(const GUID& iid, void** out) override;

    bool IsEqual(IKvVectorPenItem*) override { return false; }
    void Assign(IKvVectorPenItem* other) override;
    KvInterfacePtr<IKvVectorPenItem> Clone() override;
    void AddPoint(const float& x, const float& y, const float& angle) override;
    KvInterfacePtr<IKvUnknown> GetShape(DWORD index) override;
    void SetShape(DWORD index, const KvInterfacePtr<IKvUnknown>& shape) override;
    void InsertShape(DWORD index, const KvInterfacePtr<IKvUnknown>& shape) override;
    void RemoveShape(DWORD index) override;
    void AddShape(const KvInterfacePtr<IKvPolygon>& shape) override;
    void SetTarget(const KvInterfacePtr<IKvPolygon>& target) override { m_target = target; }
    BYTE GetKind() override { return KV_PEN_ITEM_POLYGON; }
    DWORD GetStampPointCount() override;

    DWORD GetSize() override;
    void Write(BYTE** cursor) override;
    bool Read(const BYTE** cursor, const BYTE* end) override;

    const KvInterfacePtr<IKvPolygon>& GetShapePolygon(DWORD index) const { return m_shapes[index]; }

private:
    std::vector<KvInterfacePtr<IKvPolygon>> m_shapes;
    std::vector<const BYTE*> m_blocks;  // written by the last GetSize, owned by the exporter
    KvInterfacePtr<KvPolygonExporter> m_exporter;
    KvInterfacePtr<KvPolygonImporter> m_importer;
    KvInterfacePtr<IKvPolygon> m_target;
    KvMatrixList m_placement;  // the last stamp's, kept so that a stamp allocates no matrices
    DWORD m_recordSize = 23;
};
