// The polygon file writer: turns a polygon with any number of contours into one polygon record
// (the record layout of KvPolygonRecord.h followed by one flag bit per point, the points' edit
// values). The polygon pen item saves its shapes this way and reads them back with
// KvPolygonImporter.
#pragma once

#include <list>
#include <vector>

#include "KvVector/KvPolygon.h"

KV_DECLARE_GUID(IID_IKvPolygonExporter);
KV_DECLARE_GUID(CLSID_KvPolygonExporter);

class IKvPolygonExporter : public virtual IKvUnknown {
public:
    // The new record, owned by the exporter until FreeBlocks; null when the polygon has no
    // contour, or when its points or nestings exceed the record's 16-bit counts.
    virtual BYTE* ExportPolygon(KvInterfacePtr<IKvPolygon>& polygon, SHORT penIndex, SHORT fillIndex,
                                const KvPoint& offset) = 0;
    // Deletes every record written so far unless a hold is in force.
    virtual void FreeBlocks() = 0;
    virtual void HoldBlocks(bool hold) = 0;

protected:
    ~IKvPolygonExporter() = default;
};

class KvPolygonExporter : public KvUnknown, public virtual IKvPolygonExporter {
public:
    KvPolygonExporter() = default;
    ~KvPolygonExporter() override = default;

    bool QueryInterface(const GUID& iid, void** out) override;

    BYTE* ExportPolygon(KvInterfacePtr<IKvPolygon>& polygon, SHORT penIndex, SHORT fillIndex,
                        const KvPoint& offset) override;
    void FreeBlocks() override;
    void HoldBlocks(bool hold) override { m_holdCount += hold ? 1 : -1; }

    size_t GetRecordCount() const { return m_records.size(); }

private:
    LONG m_holdCount = 0;
    std::list<std::vector<BYTE>> m_records;  // newest first; node storage never moves
};

