// The polygon file reader: reads one polygon record, as KvPolygonExporter writes it, back into a
// new polygon. Records without sub-paths give one editable contour, records with sub-paths plain
// contours. A malformed record gives an empty polygon.
#pragma once

#include "KvVector/KvPolygon.h"
#include "KvVector/KvPolygonRecordReader.h"

KV_DECLARE_GUID(IID_IKvPolygonImporter);
KV_DECLARE_GUID(CLSID_KvPolygonImporter);

class IKvPolygonImporter : public virtual IKvUnknown {
public:
    // Trusts the record's length field as the extent of its bytes.
    virtual KvInterfacePtr<IKvPolygon> ImportPolygon(const BYTE* record, KvFloatPoint* offset) = 0;
    // The same within `available` bytes, for callers that know where their buffer ends.
    virtual KvInterfacePtr<IKvPolygon> ImportPolygon(const BYTE* record, size_t available, KvFloatPoint* offset) = 0;

protected:
    ~IKvPolygonImporter() = default;
};

class KvPolygonImporter : public KvUnknown, public virtual IKvPolygonImporter, public KvPolygonRecordReader {
public:
    bool QueryInterface(const GUID& iid, void** out) override;

    KvInterfacePtr<IKvPolygon> ImportPolygon(const BYTE* record, KvFloatPoint* offset) override;
    KvInterfacePtr<IKvPolygon> ImportPolygon(const BYTE* record, size_t available, KvFloatPoint* offset) override;
};

