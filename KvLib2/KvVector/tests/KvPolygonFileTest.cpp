// The polygon file writer and reader together: records as the writer lays them out, and what
// the reader makes of them, byte for byte on the way back.
#include <gtest/gtest.h>

#include "KvVector/KvEditContour.h"
#include "KvVector/KvPolygonExporter.h"
#include "KvVector/KvPolygonImporter.h"
#include "KvVector/KvPolygonRecordReader.h"
#include "KvVector/KvVectorFoundation.h"
#include "KvVectorTestPoints.h"

namespace {

// One point as a test spells it. The type goes to the contour unchanged; extra is passed on only
// through the edit interface, so it has no effect on a plain contour.
struct Pt {
    float x, y;
    BYTE type;
    DWORD extra;
};

// Builds one contour per inner list, in order; an empty list gives a contour without points. The
// edit interface is asked for only when editable is set. Otherwise edit stays invalid and the
// points go through the contour's own AddPoint, which takes no extra.
KvInterfacePtr<IKvPolygon> MakePolygon(const std::vector<std::vector<Pt>>& contours, bool editable)
{
    KvInterfacePtr<IKvPolygon> polygon = KvPolygonRecordReader::NewPolygon();
    for (const auto& c : contours) {
        KvInterfacePtr<IKvContour> contour = polygon->NewContourEx(editable);
        KvInterfacePtr<IKvEditContour> edit;
        if (editable)
            contour->QueryInterface(IID_IKvEditContour, &edit);
        for (const Pt& p : c) {
            if (edit.IsValid())
                edit->AddPoint(p.x, p.y, p.type, p.extra);
            else
                contour->AddPoint(p.x, p.y, p.type);
        }
    }
    return polygon;
}

std::vector<std::vector<KvTestPoint>> Contours(const KvInterfacePtr<IKvPolygon>& polygon)
{
    return KvTestContours(polygon);
}

// Copies a record out of the exporter's memory, so a test can change the bytes or compare them
// after a further export. The size is the record's own first four bytes, low byte first; the top
// one is cast to DWORD so that the shift by 24 cannot run into the sign bit of an int. The record
// must not be null.
std::vector<BYTE> Bytes(const BYTE* record)
{
    DWORD length = record[0] | (record[1] << 8) | (record[2] << 16) | ((DWORD)record[3] << 24);
    return std::vector<BYTE>(record, record + length);
}

// A closed square with sides of 10. Its extras 0, 5, 0, 1 become one flag bit per point, 0 1 0 1,
// which packed from the top bit down is 0x50.
const std::vector<Pt> kSquare = {{0, 0, 0x10, 0}, {10, 0, 0x14, 5}, {10, 10, 0x14, 0}, {0, 10, 0x14, 1}};

// gtest builds a new fixture for each test, so the hold setting and the record count start afresh.
// Exported records belong to the exporter, which lives as long as the test body.
class PolygonFileTest : public ::testing::Test {
protected:
    KvPolygonExporter exporter;
    KvPolygonImporter importer;
};

TEST_F(PolygonFileTest, SingleEditableContourRoundTripsByteForByte)
{
    KvInterfacePtr<IKvPolygon> polygon = MakePolygon({kSquare}, true);
    // The offset is 16.16 fixed point: 98304 / 65536 = 1.5 and -32768 / 65536 = -0.5. Both are
    // exact in a float, so the checks below can ask for equality.
    BYTE* record = exporter.ExportPolygon(polygon, 2, -1, KvPoint(98304, -32768));
    ASSERT_NE(record, nullptr);
    std::vector<BYTE> bytes = Bytes(record);
    // Steps of 2560 need 13 bits: 4 + (3 * 13 + 12) / 8 = 10 bytes per axis; codes 1; flags 1.
    ASSERT_EQ(bytes.size(), 24u + 10 + 10 + 1 + 1);
    EXPECT_EQ(bytes[8], 1);              // closed
    // Index 44 is the 24 header bytes plus the two axes of 10 bytes.
    EXPECT_EQ(bytes[44], 0x00);          // codes 0, 0, 0, 0
    EXPECT_EQ(bytes.back(), 0x50);       // flags 0 1 0 1 from the extras

    KvFloatPoint offset;
    KvInterfacePtr<IKvPolygon> back = importer.ImportPolygon(record, &offset);
    EXPECT_EQ(offset.x, 1.5f);
    EXPECT_EQ(offset.y, -0.5f);
    auto contours = Contours(back);
    ASSERT_EQ(contours.size(), 1u);
    ASSERT_EQ(contours[0].size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(contours[0][i].x, kSquare[i].x);
        EXPECT_EQ(contours[0][i].y, kSquare[i].y);
        EXPECT_EQ(contours[0][i].type, kSquare[i].type);
    }
    // Without sub-paths the reader makes an editable contour (its extras are not restored).
    KvContourPosition pos = back->GetHeadPosition();
    KvInterfacePtr<IKvEditContour> edit;
    EXPECT_TRUE(back->GetNext(pos)->QueryInterface(IID_IKvEditContour, &edit));

    // Re-exporting what was read gives the same bytes, but for the flags it could not keep.
    std::vector<BYTE> again = Bytes(exporter.ExportPolygon(back, 2, -1, KvPoint(98304, -32768)));
    bytes.back() = 0;
    EXPECT_EQ(again, bytes);
}

// The closed byte follows the type of the start point: 0x11 writes 0, where the 0x10 of kSquare
// writes 1, and the reader gives the start point its 0x11 back.
TEST_F(PolygonFileTest, OpenContourWritesClosedFlagZero)
{
    std::vector<Pt> open = kSquare;
    open[0].type = 0x11;
    KvInterfacePtr<IKvPolygon> polygon = MakePolygon({open}, false);
    BYTE* record = exporter.ExportPolygon(polygon, -1, -1, KvPoint(0, 0));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record[8], 0);
    KvFloatPoint offset;
    auto contours = Contours(importer.ImportPolygon(record, &offset));
    ASSERT_EQ(contours.size(), 1u);
    EXPECT_EQ(contours[0][0].type, 0x11);
}

// Two contours become one list of 4 + 3 points plus a repeated point for each, hence the count of
// 9 and the two ranges. A record with ranges is marked closed as a whole, so the open start 0x11
// of the first contour comes back as 0x10.
TEST_F(PolygonFileTest, NestedContoursRoundTripAsPlainContours)
{
    std::vector<Pt> a = {{0, 0, 0x11, 0}, {4, 0, 0x14, 0}, {4, 4, 0x19, 0}, {0, 4, 0x14, 0}};
    std::vector<Pt> b = {{1, 1, 0x10, 0}, {2, 1, 0x14, 0}, {2, 2, 0x14, 0}};
    KvInterfacePtr<IKvPolygon> polygon = MakePolygon({a, b}, false);
    BYTE* record = exporter.ExportPolygon(polygon, 0, 1, KvPoint(0, 0));
    ASSERT_NE(record, nullptr);
    std::vector<BYTE> bytes = Bytes(record);
    EXPECT_EQ(bytes[8], 1);  // closed: the record has sub-paths
    EXPECT_EQ(bytes[20] | (bytes[21] << 8), 9);
    EXPECT_EQ(bytes[22] | (bytes[23] << 8), 2);
    // The ranges (3, 8) and (7, 4) sit just before the two bytes of 9 flag bits.
    size_t r = bytes.size() - 2 - 8;
    std::vector<BYTE> ranges(bytes.begin() + r, bytes.begin() + r + 8);
    EXPECT_EQ(ranges, (std::vector<BYTE>{3, 0, 8, 0, 7, 0, 4, 0}));

    KvFloatPoint offset;
    KvInterfacePtr<IKvPolygon> back = importer.ImportPolygon(record, &offset);
    auto contours = Contours(back);
    ASSERT_EQ(contours.size(), 2u);
    // The enclosing contour continues behind the nested one at the copy of its last point.
    std::vector<BYTE> typesA, typesB;
    for (const KvTestPoint& p : contours[0])
        typesA.push_back(p.type);
    for (const KvTestPoint& p : contours[1])
        typesB.push_back(p.type);
    EXPECT_EQ(typesA, (std::vector<BYTE>{0x10, 0x14, 0x14, 0x14}));
    EXPECT_EQ(typesB, (std::vector<BYTE>{0x10, 0x14, 0x14}));
    // The third point is still (2, 2): the repeated first point that ends the nested stretch in
    // the record is not handed on as a point of the contour.
    EXPECT_EQ(contours[1][2].x, 2.0f);
    KvContourPosition pos = back->GetHeadPosition();
    KvInterfacePtr<IKvEditContour> edit;
    EXPECT_FALSE(back->GetNext(pos)->QueryInterface(IID_IKvEditContour, &edit));

    // The quadratic point came back as a line-to point, which it was written as: same bytes.
    EXPECT_EQ(Bytes(exporter.ExportPolygon(back, 0, 1, KvPoint(0, 0))), bytes);
}

// No contours and a contour without points are different cases. The first gives no record at all;
// the second gives a bare 24-byte header, whose offset is still read (65536 is 1.0) though no
// contour comes back.
TEST_F(PolygonFileTest, EmptyPolygonAndZeroPointRecords)
{
    KvInterfacePtr<IKvPolygon> none = MakePolygon({}, false);
    EXPECT_EQ(exporter.ExportPolygon(none, 0, 0, KvPoint(0, 0)), nullptr);

    KvInterfacePtr<IKvPolygon> emptyContour = MakePolygon({{}}, false);
    BYTE* record = exporter.ExportPolygon(emptyContour, 0, 0, KvPoint(65536, 0));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(Bytes(record).size(), 24u);
    KvFloatPoint offset;
    KvInterfacePtr<IKvPolygon> back = importer.ImportPolygon(record, &offset);
    EXPECT_EQ(back->GetContourCount(), 0u);
    EXPECT_EQ(offset.x, 1.0f);
}

// A refused record yields a valid polygon without contours, not a null pointer, so callers can use
// the result unchecked. The cuts go through the overload that is told how many bytes there are.
TEST_F(PolygonFileTest, MalformedRecordsGiveEmptyPolygons)
{
    KvInterfacePtr<IKvPolygon> polygon = MakePolygon({kSquare, kSquare}, false);
    std::vector<BYTE> bytes = Bytes(exporter.ExportPolygon(polygon, 0, 0, KvPoint(0, 0)));
    KvFloatPoint offset;
    for (size_t cut = 0; cut < bytes.size(); cut += 3) {
        KvInterfacePtr<IKvPolygon> back = importer.ImportPolygon(bytes.data(), cut, &offset);
        ASSERT_TRUE(back.IsValid());
        EXPECT_EQ(back->GetContourCount(), 0u) << cut;
    }
    // A range that leads back to its own point would never end.
    std::vector<BYTE> cyclic = bytes;
    // The tail is two ranges of 4 bytes and 2 bytes for 10 flag bits. The first range starts at
    // point 3; copying that low byte over its end turns (3, 9) into (3, 3).
    size_t r = cyclic.size() - 2 - 8;
    cyclic[r + 2] = cyclic[r];
    EXPECT_EQ(importer.ImportPolygon(cyclic.data(), cyclic.size(), &offset)->GetContourCount(), 0u);
}

// While blocks are held, FreeBlocks leaves both records readable, and the second export has not
// written over the first: byte 4, the low byte of the index passed, still reads 0 and 1. Once the
// hold is lifted, the same call drops the count to 0.
TEST_F(PolygonFileTest, HeldRecordsSurviveFreeBlocks)
{
    KvInterfacePtr<IKvPolygon> polygon = MakePolygon({kSquare}, false);
    exporter.HoldBlocks(true);
    BYTE* first = exporter.ExportPolygon(polygon, 0, 0, KvPoint(0, 0));
    BYTE* second = exporter.ExportPolygon(polygon, 1, 0, KvPoint(0, 0));
    exporter.FreeBlocks();
    EXPECT_EQ(exporter.GetRecordCount(), 2u);
    EXPECT_EQ(first[4], 0);
    EXPECT_EQ(second[4], 1);
    exporter.HoldBlocks(false);
    exporter.FreeBlocks();
    EXPECT_EQ(exporter.GetRecordCount(), 0u);
}

}  // namespace
