/*
 * Gathers the coordinate and type arrays of a polygon's contours, flattens them into one nested
 * point list, marks the points with non-zero edit values and encodes the whole as bytes.
 * ExportPolygon parks the encoded buffer in m_records and returns a raw pointer into it, which
 * dies when FreeBlocks empties the list. FreeBlocks acts only while the count kept by HoldBlocks
 * is zero.
 */
#include "KvVector/KvPolygonExporter.h"

#include "KvVector/KvEditContour.h"
#include "KvVector/KvPolygonRecord.h"
#include "KvVector/KvVectorFoundation.h"

KV_DEFINE_GUID(IID_IKvPolygonExporter, 0xB859964C, 0x35DD, 0x4509, 0xB2, 0x68, 0x9E, 0x49, 0xA3, 0x10, 0xE1, 0x30);
KV_DEFINE_GUID(CLSID_KvPolygonExporter, 0x87CE9A15, 0x29E1, 0x42A7, 0xAD, 0xB8, 0xDF, 0x59, 0x21, 0xD1, 0x50, 0x18);

bool KvPolygonExporter::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<IKvPolygonExporter>(this, iid, IID_IKvPolygonExporter, out))
        return true;
    return KvUnknown::QueryInterface(iid, out);
}

void KvPolygonExporter::FreeBlocks()
{
    // A call made during a hold is not remembered, so FreeBlocks has to be called again once the
    // hold is released.
    if (m_holdCount == 0)
        m_records.clear();
}

BYTE* KvPolygonExporter::ExportPolygon(KvInterfacePtr<IKvPolygon>& polygon, SHORT penIndex, SHORT fillIndex,
                                       const KvPoint& offset)
{
    if (!polygon.IsValid() || polygon->GetContourCount() == 0)
        return nullptr;

    std::vector<KvInterfacePtr<IKvContour>> contours;
    std::vector<KvRecordContourSource> sources;
    for (KvContourPosition pos = polygon->GetHeadPosition(); pos;) {
        contours.push_back(polygon->GetNext(pos));
        KvRecordContourSource s;
        if (contours.back().IsValid())
            contours.back()->GetArrays(&s.x, &s.y, &s.types, &s.count);
        // An invalid contour still gets an entry, with count 0 and null arrays, to keep sources
        // and contours in step for the flag loop.
        sources.push_back(s);
    }
    if (contours.empty())
        return nullptr;

    KvFlattenedPolygon shape;
    KvFlattenContours(sources, shape);
    size_t n = shape.x.size();

    // A record with ranges stores 1; one without takes the value from the first source's first
    // point type.
    uint8_t closed = 1;
    if (shape.ranges.empty())
        closed = (sources[0].count > 0 && sources[0].types[0] == kPointMoveClosed) ? 1 : 0;

    // Flag bits follow the contours' own points; plain contours carry none and take no room.
    std::vector<uint8_t> flags(n, 0);
    size_t k = 0;
    for (size_t c = 0; c < contours.size(); ++c) {
        if (!contours[c].IsValid())
            continue;
        KvInterfacePtr<IKvEditContour> edit;
        if (!contours[c]->QueryInterface(IID_IKvEditContour, &edit) || !edit.IsValid())
            continue;
        const DWORD* extras = edit->GetExtraArray();
        for (DWORD j = 0; extras && j < sources[c].count && k + j < n; ++j)
            if (extras[j] != 0)
                flags[k + j] = 1;
        k += sources[c].count;
    }

    std::vector<BYTE> record;
    if (!KvWritePolygonRecord(shape, penIndex, fillIndex, closed, offset.x, offset.y, flags, record))
        return nullptr;
    // Appended after the length field was filled in, so the stored length does not count it.
    record.push_back(0);  // the record buffer is one byte longer than the record
    m_records.push_front(std::move(record));
    return m_records.front().data();
}
