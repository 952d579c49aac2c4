// The polyline readers: "POLD" blocks, polyline data sets and the editing reader's flag bits,
// including blocks and sets that lie about their sizes.
#include <gtest/gtest.h>

#include "KvVector/KvEditContour.h"
#include "KvVector/KvEditorPolylineImporter.h"
#include "KvVector/KvPolygonRecord.h"
#include "KvVector/KvPolylineImporter.h"

namespace {

void Put32(std::vector<BYTE>& b, DWORD v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back((BYTE)(v >> (8 * i)));
}

// A record of the given contours (lists of x, y; first point 0x10, others 0x14 or 0x18 where
// the code is 1) with flag bits 1 on every second point.
std::vector<BYTE> Record(const std::vector<std::vector<float>>& contours, SHORT pen, SHORT fill, LONG xOffset,
                         const std::vector<std::vector<BYTE>>& types = {})
{
    std::vector<std::vector<BYTE>> t(contours.size());
    std::vector<KvRecordContourSource> sources;
    for (size_t c = 0; c < contours.size(); ++c) {
        size_t n = contours[c].size() / 2;
        t[c] = c < types.size() ? types[c] : std::vector<BYTE>(n, 0x14);
        t[c][0] = 0x10;
        static std::vector<std::vector<float>> xs, ys;
        xs.emplace_back();
        ys.emplace_back();
        for (size_t i = 0; i < n; ++i) {
            xs.back().push_back(contours[c][2 * i]);
            ys.back().push_back(contours[c][2 * i + 1]);
        }
        sources.push_back({xs.back().data(), ys.back().data(), t[c].data(), (uint32_t)n});
    }
    KvFlattenedPolygon f;
    KvFlattenContours(sources, f);
    std::vector<uint8_t> flags(f.x.size());
    for (size_t i = 1; i < flags.size(); i += 2)
        flags[i] = 1;
    std::vector<BYTE> out;
    KvWritePolygonRecord(f, pen, fill, 1, xOffset, 0, flags, out);
    return out;
}

const std::vector<float> kSquare = {0, 0, 10, 0, 10, 10, 0, 10};
const std::vector<float> kInner = {2, 2, 4, 2, 4, 4};

struct BlockSpec {
    DWORD version = 0x101;
    std::vector<std::vector<BYTE>> pens;   // 7 bytes each (6 used below 0x101)
    std::vector<std::vector<BYTE>> fills;  // 4 bytes each (3 used below 0x101)
    std::vector<std::vector<BYTE>> records;
    std::vector<BYTE> extended;
};

std::vector<BYTE> Block(const BlockSpec& s)
{
    std::vector<BYTE> b;
    Put32(b, kPolylineBlockMagic);
    Put32(b, s.version);
    Put32(b, 0);  // total size, filled in below
    b.push_back(7), b.push_back(0), b.push_back(0xF6), b.push_back(0xFF);  // origin (7, -10)
    Put32(b, 0);
    Put32(b, (DWORD)s.records.size());
    Put32(b, (DWORD)s.pens.size());
    Put32(b, (DWORD)s.fills.size());
    size_t penSize = s.version < 0x101 ? 6 : 7, fillSize = s.version < 0x101 ? 3 : 4;
    for (const auto& p : s.pens)
        b.insert(b.end(), p.begin(), p.begin() + penSize);
    for (const auto& f : s.fills)
        b.insert(b.end(), f.begin(), f.begin() + fillSize);
    for (const auto& r : s.records)
        b.insert(b.end(), r.begin(), r.end());
    b.insert(b.end(), s.extended.begin(), s.extended.end());
    DWORD total = (DWORD)b.size();
    for (int i = 0; i < 4; ++i)
        b[8 + i] = (BYTE)(total >> (8 * i));
    return b;
}

BlockSpec TypicalBlock()
{
    BlockSpec s;
    s.pens = {{3, 10, 20, 30, 9, 4, 128}, {1, 0, 0, 0, 1, 0, 255}};
    s.fills = {{1, 2, 3, 200}};
    s.records = {Record({kSquare}, 0, 0, 98304), Record({kSquare}, 2, 0, 0), Record({kSquare, kInner}, -1, -1, 0),
                 Record({kSquare}, 0, -2, 0)};
    return s;
}

TEST(PolylineBlock, ReadsTablesAndRecords)
{
    KvPolylineImporter importer;
    std::vector<BYTE> block = Block(TypicalBlock());
    ASSERT_TRUE(importer.ReadBlock(block.data(), block.size()));
    const KvPolylineBlockLayout& layout = importer.GetLastBlock();
    EXPECT_EQ(layout.originX, 7);
    EXPECT_EQ(layout.originY, -10);
    ASSERT_EQ(layout.pens.size(), 2u);
    EXPECT_EQ(layout.pens[0].width, 3);
    EXPECT_EQ(layout.pens[0].colour, RGB(10, 20, 30));
    EXPECT_EQ(layout.pens[0].joinKind, 2);  // 9 is taken as 2
    EXPECT_EQ(layout.pens[0].opacity, 128);
    EXPECT_EQ(layout.fills[0].colour, RGB(1, 2, 3));
    EXPECT_EQ(layout.fills[0].opacity, 200);
    EXPECT_FALSE(layout.hasExtendedFills);
    EXPECT_TRUE(importer.GetWordLayout());

    const auto& e = importer.GetLastBlockEntries();
    ASSERT_EQ(e.size(), 4u);
    EXPECT_TRUE(e[0].present);
    EXPECT_EQ(e[0].offset.x, 1.5f);
    EXPECT_EQ(e[0].polygon->GetContourCount(), 1u);
    EXPECT_FALSE(e[1].present);  // pen index equal to the pen count
    EXPECT_TRUE(e[2].present);   // no pen, no fill
    EXPECT_EQ(e[2].polygon->GetContourCount(), 2u);
    EXPECT_FALSE(e[3].present);  // fill index -2
}

TEST(PolylineBlock, VersionSelectsEntrySizesAndLayout)
{
    BlockSpec old = TypicalBlock();
    old.version = 0x100;
    std::vector<BYTE> block = Block(old);
    KvPolylineImporter importer;
    ASSERT_TRUE(importer.ReadBlock(block.data(), block.size()));
    EXPECT_FALSE(importer.GetLastBlock().pens[0].hasOpacity);
    EXPECT_EQ(importer.GetLastBlock().fills[0].opacity, 255);
    EXPECT_TRUE(importer.GetLastBlockEntries()[0].present);

    // From 0x102 the extended records are in the standard layout: a colour fill record of 9
    // bytes, then an empty pen record and a pen record of 6 bytes.
    BlockSpec ext = TypicalBlock();
    ext.version = 0x102;
    ext.extended = {9, 0, 0, 0, 1, 0xAA, 0xBB, 0xCC, 0xDD, 0, 0, 0, 0, 6, 0, 0, 0, 7, 1};
    block = Block(ext);
    ASSERT_TRUE(importer.ReadBlock(block.data(), block.size()));
    const KvPolylineBlockLayout& l = importer.GetLastBlock();
    EXPECT_FALSE(importer.GetWordLayout());
    ASSERT_TRUE(l.hasExtendedFills);
    ASSERT_EQ(l.extendedFills.size(), 1u);
    EXPECT_EQ(l.extendedFills[0].classCode, 1u);
    EXPECT_EQ(l.extendedFills[0].size, 9u);
    ASSERT_TRUE(l.hasExtendedPens);
    ASSERT_EQ(l.extendedPens.size(), 2u);
    EXPECT_EQ(l.extendedPens[0].size, 0u);
    EXPECT_EQ(l.extendedPens[1].size, 6u);
}

TEST(PolylineBlock, RefusesMalformedBlocks)
{
    std::vector<BYTE> good = Block(TypicalBlock());
    KvPolylineImporter importer;
    // Every truncation of the bytes at hand is refused (the total size no longer fits).
    for (size_t cut = 0; cut < good.size(); ++cut)
        EXPECT_FALSE(importer.ReadBlock(good.data(), cut)) << cut;

    auto patched = [&](size_t at, DWORD v) {
        std::vector<BYTE> b = good;
        for (int i = 0; i < 4; ++i)
            b.at(at + i) = (BYTE)(v >> (8 * i));
        return b;
    };
    size_t firstRecord = 32 + 2 * 7 + 4;
    const std::pair<const char*, std::vector<BYTE>> bad[] = {
        {"magic", patched(0, 0x444C4F51)},
        {"polygon count", patched(20, 0xFFFFFFFF)},
        {"pen count", patched(24, 0x40000000)},
        {"fill count", patched(28, 0xFFFFFFFF)},
        {"record length past the block", patched(firstRecord, 0x7FFFFFFF)},
        {"record length below its header", patched(firstRecord, 3)},
        {"total size past the bytes", patched(8, (DWORD)good.size() + 1)},
    };
    for (const auto& [what, b] : bad) {
        EXPECT_FALSE(importer.ReadBlock(b.data(), b.size())) << what;
        EXPECT_TRUE(importer.GetLastBlockEntries().empty()) << what;
    }

    // Extended records that claim more than the block holds.
    BlockSpec ext = TypicalBlock();
    ext.version = 0x102;
    ext.extended = {0xFF, 0, 0, 0, 1, 0, 0, 0, 0, 0};
    std::vector<BYTE> b = Block(ext);
    EXPECT_FALSE(importer.ReadBlock(b.data(), b.size()));
    ext.version = 0x101;
    ext.extended = {1, 0, 0, 0, 4, 0, 0, 0, 0, 0};  // word layout: size below its own 8 bytes
    b = Block(ext);
    EXPECT_FALSE(importer.ReadBlock(b.data(), b.size()));
}

TEST(PolylineBlock, MalformedRecordIsSkippedAndTheRestRead)
{
    BlockSpec s = TypicalBlock();
    // Make the third record's first range point back at itself: a nesting cycle.
    std::vector<BYTE>& r = s.records[2];
    size_t ranges = r.size() - 2 - 8;  // 9 points: two flag bytes behind the ranges
    r[ranges + 2] = r[ranges];
    r[ranges + 3] = r[ranges + 1];
    std::vector<BYTE> block = Block(s);
    KvPolylineImporter importer;
    ASSERT_TRUE(importer.ReadBlock(block.data(), block.size()));
    EXPECT_TRUE(importer.GetLastBlockEntries()[0].present);
    EXPECT_FALSE(importer.GetLastBlockEntries()[2].present);
}

std::vector<BYTE> Points(const std::vector<std::tuple<float, float, BYTE>>& pts)
{
    std::vector<BYTE> b;
    for (auto [x, y, code] : pts) {
        Put32(b, (DWORD)(LONG)(x * 65536));
        Put32(b, (DWORD)(LONG)(y * 65536));
        b.push_back(code);
        b.push_back(0);
    }
    return b;
}

void SetData(KvPolylineDataSet& set, DWORD points, DWORD ranges, const std::vector<BYTE>& p,
             const std::vector<BYTE>& r)
{
    KvPolylineData h;
    h.pointCount = points;
    h.rangeCount = ranges;
    set.SetHeader(h);
    set.SetPoints(p.data(), (DWORD)p.size());
    set.SetRanges(r.data(), (DWORD)r.size());
}

TEST(PolylineDataSet, BuildsContoursAndRefusesLies)
{
    KvPolylineImporter importer;
    KvInterfacePtr<IKvPolygon> none;
    KvPolylineDataSet empty;
    importer.ReadPolylineData(none, &empty);
    ASSERT_TRUE(importer.GetPolygonRef().IsValid());
    EXPECT_EQ(importer.GetPolygonRef()->GetContourCount(), 1u);  // one empty contour
    EXPECT_FALSE(none.IsValid());

    // 8 points, the code-2 point 2 opens the sub-path (2, 7); a second range lies beyond n.
    KvPolylineDataSet set;
    std::vector<BYTE> r;
    Put32(r, 2), Put32(r, 7), Put32(r, 50), Put32(r, 60);
    SetData(set, 8, 2,
            Points({{0, 0, 0}, {1, 0, 0}, {9, 9, 2}, {2, 2, 0}, {3, 2, 0}, {3, 3, 0}, {9, 9, 0}, {0, 1, 0}}), r);
    KvInterfacePtr<IKvPolygon> polygon = KvPolygonRecordReader::NewPolygon();
    polygon->AddRectangle(KvFloatRect(0, 0, 1, 1), false);
    importer.ReadPolylineData(polygon, &set);
    EXPECT_EQ(polygon->GetContourCount(), 2u);  // the rectangle was removed first
    EXPECT_EQ(polygon->GetPointCount(), 6u);
    EXPECT_EQ(importer.GetPolygonRef().Get(), polygon.Get());

    // A header claiming more points than stored, or a cycle, leaves the polygon as it was.
    KvPolylineDataSet liar;
    SetData(liar, 1000000, 0, Points({{0, 0, 0}}), {});
    importer.ReadPolylineData(polygon, &liar);
    EXPECT_EQ(polygon->GetPointCount(), 6u);
    KvPolylineDataSet cycle;
    std::vector<BYTE> back;
    Put32(back, 1), Put32(back, 1);
    SetData(cycle, 3, 1, Points({{0, 0, 0}, {1, 0, 2}, {1, 1, 0}}), back);
    importer.ReadPolylineData(polygon, &cycle);
    EXPECT_EQ(polygon->GetPointCount(), 6u);
    LONG xy[2];
    BYTE code, second;
    EXPECT_FALSE(liar.GetPoint(1, xy, code, second));
}

TEST(PolylineImporter, LoadFileOfAMissingFileGivesUpThePolygon)
{
    KvPolylineImporter importer;
    KvInterfacePtr<IKvPolygon> polygon = KvPolygonRecordReader::NewPolygon();
    importer.LoadFile(polygon, "Styles/Shapes/none.qzs", 0);
    EXPECT_FALSE(polygon.IsValid());
}

TEST(EditorPolylineImporter, FlagBitsBecomeExtras)
{
    KvEditorPolylineImporter editor;
    // Without sub-paths: five points, one tail byte, flags 0 1 0 1 0 by position.
    std::vector<BYTE> rec = Record({{0, 0, 1, 0, 2, 0, 2, 2, 0, 2}}, -1, -1, 0);
    ASSERT_EQ(rec.back(), 0x50);
    KvInterfacePtr<IKvPolygon> none;
    editor.ReadPolygonRecord(none, rec.data(), rec.size(), nullptr, nullptr, 0x102);
    KvInterfacePtr<IKvPolygon>& polygon = editor.GetPolygonRef();
    ASSERT_EQ(polygon->GetContourCount(), 1u);
    KvContourPosition pos = polygon->GetHeadPosition();
    KvInterfacePtr<IKvEditContour> edit;
    ASSERT_TRUE(polygon->GetNext(pos)->QueryInterface(IID_IKvEditContour, &edit));
    std::vector<DWORD> extras(edit->GetExtraArray(), edit->GetExtraArray() + 5);
    EXPECT_EQ(extras, (std::vector<DWORD>{0, 1, 0, 1, 0}));

    // With sub-paths each flag goes to the point that came from its source index; the control
    // point (source 2) gets no remap record and keeps 0.
    std::vector<BYTE> nested = Record({{0, 0, 5, 0, 6, 1, 5, 5}, kInner}, -1, -1, 0, {{0x10, 0x14, 0x18, 0x18}});
    KvInterfacePtr<IKvPolygon> fresh;
    editor.ReadPolygonRecord(fresh, nested.data(), nested.size(), nullptr, nullptr, 0x102);
    KvInterfacePtr<IKvPolygon>& p2 = editor.GetPolygonRef();
    ASSERT_EQ(p2->GetContourCount(), 2u);
    pos = p2->GetHeadPosition();
    ASSERT_TRUE(p2->GetNext(pos)->QueryInterface(IID_IKvEditContour, &edit));
    // Outer contour: sources 0 and 6 (flags 0), then the held-back control points 7 (flag 1,
    // not applied) and 8. Nested contour: sources 2, 3, 4 with flags 0, 1, 0.
    ASSERT_EQ(edit->GetPointCount(), 4u);
    EXPECT_EQ(std::vector<DWORD>(edit->GetExtraArray(), edit->GetExtraArray() + 4), (std::vector<DWORD>{0, 0, 0, 0}));
    ASSERT_TRUE(p2->GetNext(pos)->QueryInterface(IID_IKvEditContour, &edit));
    ASSERT_EQ(edit->GetPointCount(), 3u);
    EXPECT_EQ(std::vector<DWORD>(edit->GetExtraArray(), edit->GetExtraArray() + 3), (std::vector<DWORD>{0, 1, 0}));
    ASSERT_FALSE(editor.GetRemap().empty());

    // A record cut before its flag bits keeps the neutral extras rather than reading past it.
    KvInterfacePtr<IKvPolygon> third;
    editor.ReadPolygonRecord(third, rec.data(), rec.size(), nullptr, nullptr, 0x102);
    std::vector<BYTE> cut(rec.begin(), rec.end() - 1);
    cut[0] = (BYTE)cut.size();
    KvInterfacePtr<IKvPolygon> fourth;
    editor.ReadPolygonRecord(fourth, cut.data(), cut.size(), nullptr, nullptr, 0x102);
    pos = editor.GetPolygonRef()->GetHeadPosition();
    ASSERT_TRUE(editor.GetPolygonRef()->GetNext(pos)->QueryInterface(IID_IKvEditContour, &edit));
    EXPECT_EQ(edit->GetExtraArray()[1], 0u);
}

}  // namespace
