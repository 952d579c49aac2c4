// The one decoding of a polygon record's geometry into contours, shared by every class that reads
// polygon records (the polyline importers and the polygon file reader). Each reading class gives
// the five hooks its own behaviour; the decoding validates the whole record first, so a malformed
// record adds no contour at all.
#pragma once

#include <vector>

#include "KvVector/KvPolygon.h"
#include "KvVector/KvPolygonRecord.h"

class KvPolygonRecordReader {
public:
    virtual ~KvPolygonRecordReader() = default;

    // Hooks, in the readers' slot order.
    virtual void BeginRecord() {}
    virtual void OnPointAdded(LONG index, LONG contourSerial, LONG pointId)
    {
        (void)index, (void)contourSerial, (void)pointId;
    }
    // Called with the cursor just behind the codes and ranges; `available` is the number of the
    // record's bytes from the cursor on, which the tail must not read past. Returns bytes used.
    virtual DWORD ReadRecordTail(const BYTE* cursor, LONG pointCount, size_t available)
    {
        (void)cursor, (void)pointCount, (void)available;
        return 0;
    }
    virtual void AddContourArrays(KvInterfacePtr<IKvPolygon> polygon, float** xs, float** ys, BYTE** types,
                                  LONG count, bool flag);
    virtual KvInterfacePtr<IKvContour>* NewContour(KvInterfacePtr<IKvContour>* out, KvInterfacePtr<IKvPolygon> polygon);

    // Decodes the geometry of the record (within min(available, its length field)) into the
    // polygon and runs the tail hook. False, with the polygon untouched, for a malformed record.
    bool DecodeRecordGeometry(const KvInterfacePtr<IKvPolygon>& polygon, const BYTE* record, size_t available);

    // Builds the contours of decoded arrays over [start, end) (end 0 = n). False, adding nothing,
    // when the nesting is malformed.
    bool BuildContours(const KvInterfacePtr<IKvPolygon>& polygon, const float* xs, const float* ys,
                       const BYTE* codes, DWORD n, DWORD start, DWORD end,
                       const std::vector<KvSubPathRange>& ranges);

    // Writes a record without sub-paths into the arrays of its one contour of n points.
    static void FillSingleContour(const KvDecodedPolygonRecord& record, float* x, float* y, BYTE* types);

    // A new empty polygon, or an empty holder when it cannot be allocated.
    static KvInterfacePtr<IKvPolygon> NewPolygon();

protected:
    // Whether the hooks make editable contours (the editing reader) or plain ones.
    bool m_editableContours = false;

    // Runs a checked plan: one NewContour per contour, AddPoint per point.
    void RunPlan(const KvInterfacePtr<IKvPolygon>& polygon, const float* xs, const float* ys,
                 const std::vector<KvContourPlanStep>& steps);
};
