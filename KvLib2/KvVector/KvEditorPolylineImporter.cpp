/*
 * Unpacks one flag bit per point from the tail of a polygon record and stores it as that point's
 * extra. OnPointAdded notes which contour and point id each source point became, and
 * ReadRecordTail uses these notes to find the points again. BeginRecord has to clear them between
 * records, or flags would land on an earlier record's points.
 */
#include "KvVector/KvEditorPolylineImporter.h"

#include "KvVector/KvEditContour.h"

KV_DEFINE_GUID(CLSID_KvEditorPolylineImporter, 0xB285BED3, 0x4F2A, 0x46DB, 0x90, 0xA0, 0x9D, 0x65, 0x96, 0xA8, 0x09,
               0x74);

void KvEditorPolylineImporter::OnPointAdded(LONG index, LONG contourSerial, LONG pointId)
{
    m_remap.push_back({(DWORD)contourSerial, (DWORD)pointId, (DWORD)index});
}

DWORD KvEditorPolylineImporter::ReadFlagBits(BYTE* flags, const BYTE* cursor, DWORD count, size_t available)
{
    // Rounds up to whole bytes: 10 points need (10 + 7) / 8 = 2. The sum is done in size_t, which
    // on 64-bit builds keeps a count near the DWORD limit from wrapping.
    size_t bytes = ((size_t)count + 7) / 8;
    if (bytes > available)
        return 0;
    KvRecordBitReader reader(cursor, cursor + bytes);
    for (DWORD i = 0; i < count; ++i)
        flags[i] = (BYTE)reader.Read(1);
    return (DWORD)bytes;
}

namespace {

// Gives a null pointer for a null contour and for one without the editing interface.
KvInterfacePtr<IKvEditContour> AsEditable(const KvInterfacePtr<IKvContour>& contour)
{
    KvInterfacePtr<IKvEditContour> edit;
    if (contour.IsValid())
        contour->QueryInterface(IID_IKvEditContour, &edit);
    return edit;
}

}  // namespace

DWORD KvEditorPolylineImporter::ReadRecordTail(const BYTE* cursor, LONG pointCount, size_t available)
{
    if (pointCount <= 0)
        return 0;
    DWORD n = (DWORD)pointCount;
    std::vector<BYTE> flags(n);
    DWORD used = ReadFlagBits(flags.data(), cursor, n, available);
    // A record without its flag bits keeps the neutral extras.
    if (used == 0)
        return 0;
    KvInterfacePtr<IKvPolygon>& polygon = GetPolygonRef();
    // The bits count as used even when there is no polygon to store them in.
    if (!polygon.IsValid())
        return used;
    if (m_remap.empty()) {
        // No sub-paths: one contour, whose points are the record's points in order. Plain
        // contours of a caller's polygon carry no extras and are passed over.
        for (KvContourPosition pos = polygon->GetHeadPosition(); pos;) {
            KvInterfacePtr<IKvEditContour> edit = AsEditable(polygon->GetNext(pos));
            if (!edit.IsValid())
                continue;
            DWORD count = edit->GetPointCount() < n ? edit->GetPointCount() : n;
            for (DWORD i = 0; i < count; ++i)
                edit->SetExtra(i, flags[i]);
        }
        return used;
    }
    // Entries with the same serial that follow each other share one contour lookup. The inner loop
    // moves r on even for entries it skips, so the outer loop ends.
    for (size_t r = 0; r < m_remap.size();) {
        DWORD serial = m_remap[r].contourSerial;
        KvInterfacePtr<IKvEditContour> edit = AsEditable(polygon->FindContour(serial));
        for (; r < m_remap.size() && m_remap[r].contourSerial == serial; ++r) {
            if (!edit.IsValid() || m_remap[r].sourceIndex >= n)
                continue;
            DWORD index = edit->GetPointIndex(m_remap[r].pointId);
            if (index != KV_NO_POINT)
                edit->SetExtra(index, flags[m_remap[r].sourceIndex]);
        }
    }
    return used;
}
