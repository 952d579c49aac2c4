/*
 * Decodes a polygon record into arrays and builds a new polygon from them with helpers inherited
 * from KvPolygonRecordReader. The overload without a size reads the record's own length field and
 * passes it on as the limit. The other does the work, and the range count decides between one
 * contour filled in place and a set of nested ones.
 */
#include "KvVector/KvPolygonImporter.h"

#include "KvVector/KvVectorFoundation.h"

KV_DEFINE_GUID(IID_IKvPolygonImporter, 0x3B79C566, 0x226D, 0x4B3A, 0x84, 0xC0, 0x3F, 0x43, 0xBF, 0x96, 0x56, 0x7B);
KV_DEFINE_GUID(CLSID_KvPolygonImporter, 0x7BEC02D5, 0x0EA7, 0x44E6, 0xB1, 0x5D, 0x50, 0x26, 0xCD, 0x13, 0x12, 0x34);

bool KvPolygonImporter::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<IKvPolygonImporter>(this, iid, IID_IKvPolygonImporter, out))
        return true;
    return KvUnknown::QueryInterface(iid, out);
}

KvInterfacePtr<IKvPolygon> KvPolygonImporter::ImportPolygon(const BYTE* record, KvFloatPoint* offset)
{
    if (!record)
        return KvInterfacePtr<IKvPolygon>();
    // Four bytes must be readable here, before anything about the length has been checked.
    DWORD length = (DWORD)record[0] | ((DWORD)record[1] << 8) | ((DWORD)record[2] << 16) | ((DWORD)record[3] << 24);
    return ImportPolygon(record, length, offset);
}

KvInterfacePtr<IKvPolygon> KvPolygonImporter::ImportPolygon(const BYTE* record, size_t available, KvFloatPoint* offset)
{
    KvInterfacePtr<IKvPolygon> polygon = NewPolygon();
    KvDecodedPolygonRecord d;
    if (!polygon.IsValid() || !KvDecodePolygonRecord(record, available, d))
        return polygon;
    // A failed decode leaves the caller's offset untouched, while a record without points still
    // sets it. In 16.16, a stored 98304 becomes 1.5.
    if (offset)
        *offset = KvFloatPoint((float)d.header.xOffset / 65536.0f, (float)d.header.yOffset / 65536.0f);
    DWORD n = d.header.pointCount;
    if (n == 0)
        return polygon;
    if (d.header.rangeCount == 0) {
        float* x = nullptr;
        float* y = nullptr;
        BYTE* types = nullptr;
        polygon->AddContour(&x, &y, &types, n, true, true);
        if (x && y && types)
            FillSingleContour(d, x, y, types);
    } else {
        BuildContours(polygon, d.xs.data(), d.ys.data(), d.codes.data(), n, 0, n, d.ranges);
    }
    return polygon;
}
