/*
 * Decodes point sets, single polygon records and whole "POLD" blocks into polygons. Before
 * contours are read, BeginRecord runs and the target polygon becomes m_polygon, where the
 * inherited record reader works on it. LoadFile turns a shape file into a data set and passes it
 * to ReadPolylineData; the picture form of ReadBlock decodes through the bounded form, then gives
 * layout and entries to the installed builder. Results stay in members that later reads overwrite,
 * so a caller must collect them first.
 */
#include "KvVector/KvPolylineImporter.h"

#include <atomic>

#include "KvFile2/KvFileException.h"
#include "KvFile2/KvVectorFile.h"
#include "KvVector/KvVectorFoundation.h"

KV_DEFINE_GUID(IID_IKvPolylineImporter, 0xA60D0148, 0x6C3A, 0x4069, 0xBB, 0x97, 0x17, 0xF0, 0x7E, 0xBC, 0xB5, 0x53);
KV_DEFINE_GUID(CLSID_KvPolylineImporter, 0x8693416D, 0x8F07, 0x479E, 0xB6, 0xC3, 0xAA, 0x0B, 0xDA, 0xBD, 0x11, 0x1A);

namespace {

// Assembles the value byte by byte, so p needs no alignment; each byte is widened to DWORD first,
// so a high byte of 0x80 or more is not shifted into the sign of an int.
LONG I32(const BYTE* p)
{
    return (LONG)((DWORD)p[0] | ((DWORD)p[1] << 8) | ((DWORD)p[2] << 16) | ((DWORD)p[3] << 24));
}

// Held without ownership: whoever installs a builder must keep it alive until another, or null,
// replaces it.
std::atomic<KvPolylinePictureBuilder*> g_pictureBuilder{nullptr};

}  // namespace

void KvSetPolylinePictureBuilder(KvPolylinePictureBuilder* builder) { g_pictureBuilder.store(builder); }

KvPolylinePictureBuilder* KvGetPolylinePictureBuilder() { return g_pictureBuilder.load(); }

void KvPolylineDataSet::SetPoints(const BYTE* bytes, DWORD size)
{
    // Null or zero-length input leaves the bytes already stored as they are.
    if (bytes && size)
        m_points.assign(bytes, bytes + size);
}

void KvPolylineDataSet::SetRanges(const BYTE* bytes, DWORD size)
{
    if (bytes && size)
        m_ranges.assign(bytes, bytes + size);
}

bool KvPolylineDataSet::GetPoint(DWORD i, LONG xy[2], BYTE& code, BYTE& second) const
{
    // Both limits count: with a header claiming 5 points and 32 stored bytes, only entries 0 to 2
    // can be read, the last 2 bytes being no whole entry.
    if (i >= m_header->pointCount || i >= GetStoredPointCount())
        return false;
    const BYTE* e = m_points.data() + (size_t)i * kPointEntrySize;
    xy[0] = I32(e);
    xy[1] = I32(e + 4);
    code = e[8];
    second = e[9];
    return true;
}

bool KvPolylineDataSet::GetRange(DWORD i, LONG range[2]) const
{
    if (i >= m_header->rangeCount || i >= GetStoredRangeCount())
        return false;
    const BYTE* e = m_ranges.data() + (size_t)i * kRangeEntrySize;
    range[0] = I32(e);
    range[1] = I32(e + 4);
    return true;
}

bool KvPolylineImporter::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<IKvPolylineImporter>(this, iid, IID_IKvPolylineImporter, out))
        return true;
    return KvUnknown::QueryInterface(iid, out);
}

void KvPolylineImporter::ReadPolylineData(KvInterfacePtr<IKvPolygon>& polygon, KvPolylineDataSet* data)
{
    BeginRecord();
    // The caller's holder is not assigned here; a polygon made for an empty holder is reached
    // through GetPolygonRef.
    m_polygon = polygon.IsValid() ? polygon : NewPolygon();
    if (!data || !m_polygon.IsValid())
        return;
    const KvPolylineData& header = data->GetHeader();
    DWORD n = header.pointCount;
    // A header that claims more points than the set holds is refused before anything is sized.
    if (n > data->GetStoredPointCount())
        return;
    std::vector<float> xs(n), ys(n);
    std::vector<BYTE> codes(n);
    std::vector<KvSubPathRange> ranges;
    for (DWORD i = 0; i < n; ++i) {
        LONG xy[2];
        BYTE second;
        data->GetPoint(i, xy, codes[i], second);
        xs[i] = (float)xy[0] / 65536.0f;
        ys[i] = (float)xy[1] / 65536.0f;
        // Ranges are read alongside the points, so at most n are used: 4 points with 6 claimed
        // ranges read 4. A range claimed but not stored ends the read with the polygon untouched.
        if (i < header.rangeCount) {
            LONG r[2];
            if (!data->GetRange(i, r))
                return;
            ranges.push_back({(uint32_t)r[0], (uint32_t)r[1]});
        }
    }
    std::vector<KvContourPlanStep> steps;
    // The whole plan is worked out before RemoveAll, which is what keeps the old contours when the
    // data is malformed.
    if (!KvPlanContours(codes.data(), n, 0, n, ranges, steps))
        return;
    m_polygon->RemoveAll();
    RunPlan(m_polygon, xs.data(), ys.data(), steps);
}

void KvPolylineImporter::ReadPolygonRecord(KvInterfacePtr<IKvPolygon>& polygon, const BYTE* record,
                                           size_t available, const KvPolylinePens* pens,
                                           const KvPolylineFills* fills, DWORD)
{
    BeginRecord();
    m_polygon = polygon.IsValid() ? polygon : NewPolygon();
    // Cleared before the header check, so a refused record does not leave the previous record's
    // brush and pen current.
    m_brush.reset();
    m_pen.reset();
    KvPolygonRecordHeader h;
    if (!m_polygon.IsValid() || !KvReadPolygonRecordHeader(record, available, h))
        return;
    if (KvPolylinePictureBuilder* builder = KvGetPolylinePictureBuilder())
        builder->RecordBrushAndPen(fills, pens, h.fillIndex, h.penIndex, m_brush, m_pen);
    m_offset = KvFloatPoint((float)h.xOffset / 65536.0f, (float)h.yOffset / 65536.0f);
    DecodeRecordGeometry(m_polygon, record, available);
}

bool KvPolylineImporter::ReadFills(KvPolylineFills* fills, const BYTE* block, const KvPolylineBlockLayout& layout)
{
    // The layout used is m_wordLayout, not the version in `layout`; a caller that has not just run
    // ReadBlock must call SetWordLayout first.
    KvPolylinePictureBuilder* builder = KvGetPolylinePictureBuilder();
    return fills && block && builder && builder->ReadFills(block, layout, m_wordLayout, *fills);
}

bool KvPolylineImporter::ReadPens(KvPolylinePens* pens, const BYTE* block, const KvPolylineBlockLayout& layout)
{
    KvPolylinePictureBuilder* builder = KvGetPolylinePictureBuilder();
    return pens && block && builder && builder->ReadPens(block, layout, m_wordLayout, *pens);
}

bool KvPolylineImporter::ReadBlock(const void* block, size_t available)
{
    m_entries.clear();
    const BYTE* bytes = static_cast<const BYTE*>(block);
    if (!KvParsePolylineBlock(bytes, available, m_block)) {
        // A failed parse may have filled part of the layout, so it is emptied to match the cleared
        // entries.
        m_block = KvPolylineBlockLayout();
        return false;
    }
    SetWordLayout(m_block.wordLayout());
    const LONG pens = (LONG)m_block.pens.size(), fills = (LONG)m_block.fills.size();
    for (const KvPolylineRecordSpan& r : m_block.records) {
        // The entry is added before any check, so entry i always belongs to record i; a skipped
        // record keeps its indices with `present` false.
        m_entries.emplace_back();
        KvPolylineBlockEntry& e = m_entries.back();
        e.penIndex = r.penIndex;
        e.fillIndex = r.fillIndex;
        // Any negative index other than -1 names no entry either.
        auto names = [](SHORT index, LONG count) { return index == -1 || (index >= 0 && index < count); };
        if (!names(r.penIndex, pens) || !names(r.fillIndex, fills))
            continue;
        KvInterfacePtr<IKvPolygon> polygon = NewPolygon();
        if (!polygon.IsValid())
            continue;
        // The record's polygon is the current one while it is read, so that the reading hooks
        // of a derived importer find the contours they are given.
        BeginRecord();
        m_polygon = polygon;
        KvPolygonRecordHeader h;
        // The parse has already checked the record against its header, so only the geometry
        // decoding below decides whether the entry is present.
        KvReadPolygonRecordHeader(bytes + r.offset, r.length, h);
        m_offset = KvFloatPoint((float)h.xOffset / 65536.0f, (float)h.yOffset / 65536.0f);
        if (!DecodeRecordGeometry(polygon, bytes + r.offset, r.length))
            continue;
        e.present = true;
        e.polygon = polygon;
        e.offset = m_offset;
    }
    return true;
}

void KvPolylineImporter::ReadBlock(KvInterfacePtr<IKvTemplateVector>& picture, const void* block)
{
    KvPolylinePictureBuilder* builder = KvGetPolylinePictureBuilder();
    // Done before the block is looked at, so an empty holder receives an empty picture even when
    // the block is then refused.
    if (!picture.IsValid() && builder)
        builder->NewPicture(picture);
    // The block's own total size bounds it; the parse refuses a block shorter than its header.
    if (!block)
        return;
    const BYTE* b = static_cast<const BYTE*>(block);
    if (I32(b) != (LONG)kPolylineBlockMagic)
        return;
    // The DWORD cast keeps a size with its top bit set from being sign-extended when it widens to
    // size_t. ReadBlock comes first in the test, so layout and entries are kept for GetLastBlock
    // even when there is no builder.
    if (!ReadBlock(block, (DWORD)I32(b + 8)) || !builder || !picture.IsValid())
        return;
    builder->BuildPicture(b, m_block, m_entries, picture);
}

void KvPolylineImporter::LoadFile(KvInterfacePtr<IKvPolygon>& polygon, const char* path, DWORD)
{
    BeginRecord();
    KvVectorDataBlock block;
    bool read = false;
    try {
        KvInterfacePtr<KvVectorFile> file(new KvVectorFile);
        file->SetName(path ? path : "");
        if (path && file->Open(KV_FILE_READ)) {
            DWORD got = 0;
            read = file->Read(&block, 0, &got);
            file->Close();
        }
    } catch (const KvFileException&) {
        read = false;
    }
    // A null path, a failed open, a failed read and a file exception all end here.
    if (!read) {
        polygon.Release();
        return;
    }
    KvPolylineData header;
    const KvVectorBlockHeader& h = block.header;
    header.flag = h.flag;
    header.firstLength = h.firstLength;
    header.secondLength = h.secondLength;
    header.first = block.first;
    header.second = block.second;
    header.pointCount = h.pointCount;
    header.rangeCount = h.rangeCount;
    header.value = h.value;
    KvPolylineDataSet set;
    set.SetHeader(header);
    set.SetPoints(block.points.data(), static_cast<DWORD>(block.points.size()));
    set.SetRanges(block.ranges.data(), static_cast<DWORD>(block.ranges.size()));
    ReadPolylineData(polygon, &set);
    // Hands back the polygon ReadPolylineData made for an empty holder; for a malformed set that
    // is a new polygon without contours from this read.
    polygon = m_polygon;
}
