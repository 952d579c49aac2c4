// Polygon records, "POLD" blocks and polyline data sets from arbitrary bytes: every reader must
// refuse what does not fit and never read past the bytes it is given, loop or crash.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "KvVector/KvEditorPolylineImporter.h"
#include "KvVector/KvPolygonExporter.h"
#include "KvVector/KvPolygonImporter.h"
#include "KvVector/KvPolylineImporter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Exact-size copies, so that any read past the input is caught by the sanitizer.
    std::vector<BYTE> bytes(data, data + size);

    KvPolygonImporter importer;
    KvFloatPoint offset;
    KvInterfacePtr<IKvPolygon> polygon = importer.ImportPolygon(bytes.data(), bytes.size(), &offset);
    if (polygon.IsValid() && polygon->GetContourCount() > 0) {
        // What was read must write and read back.
        KvPolygonExporter exporter;
        if (BYTE* record = exporter.ExportPolygon(polygon, 0, 0, KvPoint(0, 0))) {
            DWORD length = record[0] | (record[1] << 8) | (record[2] << 16) | ((DWORD)record[3] << 24);
            importer.ImportPolygon(record, length, &offset);
        }
    }

    KvEditorPolylineImporter editor;
    KvInterfacePtr<IKvPolygon> none;
    editor.ReadPolygonRecord(none, bytes.data(), bytes.size(), nullptr, nullptr, 0x102);
    editor.ReadBlock(bytes.data(), bytes.size());

    // The first bytes choose the header's counts of a polyline data set; the rest are its entries.
    if (size >= 8) {
        KvPolylineDataSet set;
        KvPolylineData header;
        header.pointCount = data[0] | (data[1] << 8) | (data[2] << 16);
        header.rangeCount = data[3] | (data[4] << 8);
        set.SetHeader(header);
        size_t split = 8 + (size - 8) * data[5] / 256;
        set.SetPoints(bytes.data() + 8, (DWORD)(split - 8));
        set.SetRanges(bytes.data() + split, (DWORD)(size - split));
        KvPolylineImporter reader;
        KvInterfacePtr<IKvPolygon> target;
        reader.ReadPolylineData(target, &set);
        editor.ReadPolylineData(target, &set);
    }
    return 0;
}
