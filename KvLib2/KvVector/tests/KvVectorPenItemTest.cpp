// Pen items and the pens that stamp them: item records, shapes turned with the path, stamps at
// the pattern's boundaries, the round nib, spray and the calligraphic nib, and the patterns and
// nib values that must not hang a stroke or reach pixels as NaN.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "KvVector/KvPolygonBuffered.h"
#include "KvVector/KvVectorDrawPen.h"
#include "KvVector/KvVectorPenItemPolygon.h"
#include "KvVector/KvVectorPenItemSingleContour.h"
#include "KvVector/KvVectorPenStyle.h"
#include "KvVectorTestPoints.h"

namespace {

using Contours = std::vector<std::vector<KvTestPoint>>;

// Checks pen items on two levels: some tests stamp straight into an item with AddPoint, others let
// KvVectorDrawPen::Stroke or StrokeSegmentStamped decide where the stamps fall. An item driven by
// hand gets its shapes first, then a target, a width and Reset, and only then its points. The
// results are mostly read back from the target polygon as contours, so the number of contours
// tells how many stamps landed, and their points tell where and how large. Record tests write an
// item to bytes and read it again, including bytes that are cut short or carry a false count.
KvInterfacePtr<IKvPolygon> NewPolygon()
{
    return KvInterfacePtr<IKvPolygon>(static_cast<IKvPolygon*>(new KvPolygon));
}

// An item that records its stamps instead of drawing them.
struct StampLog : KvVectorPenItem {
    struct Stamp {
        float x, y, angle;
    };
    std::vector<Stamp> stamps;
    bool IsEqual(IKvVectorPenItem*) override { return false; }
    KvInterfacePtr<IKvVectorPenItem> Clone() override { return KvInterfacePtr<IKvVectorPenItem>(); }
    void AddPoint(const float& x, const float& y, const float& a) override { stamps.push_back({x, y, a}); }
    KvInterfacePtr<IKvUnknown> GetShape(DWORD) override { return KvInterfacePtr<IKvUnknown>(); }
    void SetShape(DWORD, const KvInterfacePtr<IKvUnknown>&) override {}
    void InsertShape(DWORD, const KvInterfacePtr<IKvUnknown>&) override {}
    void RemoveShape(DWORD) override {}
    DWORD GetSize() override { return 0; }
    // A nonzero cost per stamp, although the log adds no point to a polygon.
    DWORD GetStampPointCount() override { return 1; }
    void Write(BYTE**) override {}
    bool Read(const BYTE**, const BYTE*) override { return true; }
    BYTE GetKind() override { return 0; }
    void SetTarget(const KvInterfacePtr<IKvPolygon>&) override {}
};

// GetSize sets the buffer and Write moves the cursor, so the check at the end fails as soon as the
// two disagree about the record's length, in either direction.
std::vector<BYTE> Record(IKvVectorPenItem* item)
{
    std::vector<BYTE> bytes(item->GetSize());
    BYTE* cursor = bytes.data();
    item->Write(&cursor);
    EXPECT_EQ(cursor, bytes.data() + bytes.size());
    return bytes;
}

// Only the width, the flags and the pattern are set here. Tests that need an item, an offset or a
// random key assign it to the returned settings, and everything else keeps its default.
KvVDPStrokeSettings Style(int flags, std::vector<float> pattern, float width = 2.0f)
{
    KvVDPStrokeSettings s;
    s.width = width;
    s.hasStyle = true;
    s.styleFlags = flags;
    s.pattern = pattern;
    return s;
}

}  // namespace

TEST(KvPenItems, BaseRecordsAndTheSingleContourRecord)
{
    KvInterfacePtr<IKvVectorPenItem> nib = KvNewPenItem(KV_PEN_ITEM_SINGLE_CONTOUR);
    nib->SetAngles(0.5f, 0.25f);
    const std::vector<BYTE> bytes = Record(nib);
    // Six bytes of header and three floats of 4 bytes: 6 + 12 = 18.
    ASSERT_EQ(bytes.size(), 18u);
    const float half = 0.5f, quarter = 0.25f, one = 1.0f;
    // The length 18 as four bytes, low byte first, then the kind in byte 4 and the rotation flag
    // in byte 5, which is 1 because the angle increment is not zero.
    std::vector<BYTE> want = {18, 0, 0, 0, 2, 1};
    const float floats[3] = {half, quarter, one};
    want.resize(want.size() + sizeof floats);
    // The floats start at offset 6, which is not a multiple of 4, so they are copied as bytes and
    // not stored through a float pointer.
    memcpy(want.data() + 6, floats, sizeof floats);
    EXPECT_EQ(bytes, want);

    // Read back behind the kind byte: the angles and the rotation, but no contour.
    KvInterfacePtr<IKvVectorPenItem> back = KvNewPenItem(KV_PEN_ITEM_SINGLE_CONTOUR);
    // Read expects the cursor behind the four length bytes and the kind byte, as the kind must be
    // known before an item can be made.
    const BYTE* cursor = bytes.data() + 5;
    ASSERT_TRUE(back->Read(&cursor, bytes.data() + bytes.size()));
    auto* b = dynamic_cast<KvVectorPenItem*>(back.Get());
    EXPECT_TRUE(b->GetRotate());
    EXPECT_EQ(b->GetStartAngle(), 0.5f);
    EXPECT_FALSE(back->GetShape(0).IsValid());

    // A zero increment clears the rotation and keeps the start angle.
    b->SetAngles(0.1f, 0.0f);
    EXPECT_FALSE(b->GetRotate());
    EXPECT_EQ(b->GetStartAngle(), 0.5f);
}

TEST(KvPenItems, PolygonShapesGrowTheExtentAndStampInTurnAlongThePath)
{
    // The raw pointer reaches the methods of the concrete class, such as AddShape and GetExtent;
    // the smart pointer beside it holds the item for the length of the scope.
    auto* item = new KvVectorPenItemPolygon;
    KvInterfacePtr<IKvVectorPenItem> holder(static_cast<IKvVectorPenItem*>(item));
    item->AddShape(KvTestBox(-3, -4, 3, 4));
    // For this box of 6 by 8 the extent equals the diagonal, sqrt(36 + 64) = 10.
    EXPECT_FLOAT_EQ(item->GetExtent(), 10.0f);
    item->AddShape(KvTestBox(-1, -1, 1, 1));
    item->AddShape(KvTestBox(-0.1f, -0.1f, 0.1f, 0.1f));
    // The extent follows the largest shape, so smaller ones added later leave it at 10.
    EXPECT_FLOAT_EQ(item->GetExtent(), 10.0f);
    item->SetWidth(5.0f);
    // The scale is the width over the extent, 5 / 10. It is common to all shapes of the item, so
    // small shapes stay small beside the large one.
    EXPECT_FLOAT_EQ(item->GetScaleX(), 0.5f);

    // Six stamps use the shapes 0, 1, 2, 0, 1, 2.
    KvInterfacePtr<IKvPolygon> target = NewPolygon();
    item->SetTarget(target);
    item->Reset();
    // Stamps lie 100 apart, far more than the largest scaled shape, so subtracting 100 * i below
    // gives coordinates relative to the stamp's own centre.
    for (int i = 0; i < 6; ++i)
        item->AddPoint(100.0f * i, 0.0f, 0.0f);
    const Contours cs = KvTestContours(target);
    ASSERT_EQ(cs.size(), 6u);
    // Half of the boxes' widths 6, 2 and 0.2 at scale 0.5: 3 * 0.5, 1 * 0.5 and 0.1 * 0.5.
    const float halfSides[3] = {1.5f, 0.5f, 0.05f};
    for (int i = 0; i < 6; ++i) {
        // The boxes are symmetric about the origin, so the half turn that a stamp at angle 0 gets
        // does not change its right edge.
        float right = -1e9f;
        for (const KvTestPoint& p : cs[i])
            right = std::max(right, p.x - 100.0f * i);
        EXPECT_NEAR(right, halfSides[i % 3], 1e-3) << i;
    }

    // A shape's -y side leads along the path: heading along +x (angle pi/2) it points to +x.
    KvInterfacePtr<IKvPolygon> arrow = KvTestPath({{-1, 0, 0x10}, {0, -4, 0x14}, {1, 0, 0x14}});
    auto* pointer = new KvVectorPenItemPolygon;
    KvInterfacePtr<IKvVectorPenItem> pointerHolder(static_cast<IKvVectorPenItem*>(pointer));
    pointer->AddShape(arrow);
    KvInterfacePtr<IKvPolygon> t2 = NewPolygon();
    pointer->SetTarget(t2);
    pointer->SetWidth(pointer->GetExtent());  // scale 1
    pointer->Reset();
    // The angle pi/2 plus the stamp's half turn carries the arrow's tip from (0, -4) to (4, 0),
    // which is the second point of the contour.
    pointer->AddPoint(0.0f, 0.0f, DirectionAngle(1.0f, 0.0f));
    const Contours tip = KvTestContours(t2);
    ASSERT_EQ(tip.size(), 1u);
    EXPECT_NEAR(tip[0][1].x, 4.0f, 1e-2);
    EXPECT_NEAR(tip[0][1].y, 0.0f, 1e-2);
}

// A stamp is the shape placed as a copy would be: scaled, turned by the stamp's angle + pi (and
// the item's own rotation), moved; bit for bit, into a fresh target and into one whose
// contours are reused from an earlier, larger fill.
TEST(KvPenItems, PolygonStampsEqualPlacedCopiesBitForBit)
{
    // The outline has no symmetry and includes two curve control points (0x18), so a mirrored,
    // wrongly turned or wrongly typed stamp cannot pass by chance. The box added next makes the
    // shape two contours, which a stamp must both place.
    KvInterfacePtr<IKvPolygon> shape = KvTestPath({{-2, 3, 0x10}, {-1, -4, 0x18}, {1, -4.5f, 0x18},
                                                   {2, 3, 0x14}, {0, 5, 0x14}});
    shape->AppendPolygon(KvTestBox(-0.7f, -0.3f, 0.9f, 1.1f), false);
    const float start = 0.3f, increment = 0.77f, width = 13.0f;
    const float angles[4] = {0.0f, 1.2345f, 3.0f, 5.9f};
    const float xs[4] = {10.5f, 200.25f, -3.0f, 7.0f}, ys[4] = {1.0f, 50.5f, 99.9f, -20.0f};

    // Four runs: with and without the item's own rotation, into a plain and into a buffered
    // target.
    for (bool rotate : {false, true})
        for (bool buffered : {false, true}) {
            auto* item = new KvVectorPenItemPolygon;
            KvInterfacePtr<IKvVectorPenItem> holder(static_cast<IKvVectorPenItem*>(item));
            item->AddShape(shape);
            if (rotate)
                item->SetAngles(start, increment);
            item->SetWidth(width);
            KvInterfacePtr<IKvPolygon> target(buffered ? static_cast<IKvPolygon*>(new KvPolygonBuffered)
                                                       : static_cast<IKvPolygon*>(new KvPolygon));
            // Three contours of seven points are filled in and removed before stamping. The stamps
            // need eight contours of five or four points, so the first ones meet longer old
            // contours and the rest go beyond them; an old point that survived would change a
            // point count below.
            if (buffered) {
                for (int i = 0; i < 3; ++i)
                    target->AppendPolygon(KvTestPath({{0, 0, 0x10}, {9, 0, 0x14}, {9, 9, 0x14}, {0, 9, 0x14},
                                                      {4, 4, 0x14}, {1, 2, 0x14}, {2, 3, 0x14}}),
                                          false);
                target->RemoveAll();
            }
            item->SetTarget(target);
            item->Reset();
            KvInterfacePtr<IKvPolygon> reference = NewPolygon();
            // The reference keeps its own running angle. It adds the increment before using it, so
            // the first stamp is turned by 0.3 + 0.77 = 1.07 and the second by 1.84, on top of the
            // path's angle.
            float accumulated = start;
            for (int i = 0; i < 4; ++i) {
                item->AddPoint(xs[i], ys[i], angles[i]);
                float a = angles[i];
                if (rotate) {
                    // The increment is added up step by step in float. Computing start + i *
                    // increment instead could round differently and break the comparison of bits.
                    accumulated += increment;
                    a += accumulated;
                }
                KvTransform t;
                // The scale is taken from the item and pi is spelled as the float value, so that
                // both sides start from identical numbers.
                const float scale = item->GetScaleX(), one = 1.0f, zero = 0.0f, turn = a + 3.14159274f;
                // Scaling and turning come before the move, because both work about the origin;
                // moving first would swing the shape away from its stamp point.
                t.Scale(scale, scale, one);
                t.Rotate(zero, zero, turn);
                t.Translate(xs[i], ys[i], zero);
                // The transform changes the polygon it is applied to, so it gets a copy and the
                // shape stays unplaced for the next stamps.
                KvInterfacePtr<IKvPolygon> copy = shape->Clone(true);
                copy->Transform(t.GetMatrixList());
                reference->AppendPolygon(copy, true);
            }
            const Contours expected = KvTestContours(reference);
            const Contours got = KvTestContours(target);
            ASSERT_EQ(got.size(), expected.size());
            for (size_t c = 0; c < got.size(); ++c) {
                ASSERT_EQ(got[c].size(), expected[c].size());
                for (size_t k = 0; k < got[c].size(); ++k) {
                    // Comparing the bytes is stricter than comparing the floats: it also tells 0.0
                    // from -0.0.
                    EXPECT_EQ(0, std::memcmp(&got[c][k].x, &expected[c][k].x, sizeof(float))) << rotate << buffered;
                    EXPECT_EQ(0, std::memcmp(&got[c][k].y, &expected[c][k].y, sizeof(float))) << rotate << buffered;
                    EXPECT_EQ(got[c][k].type, expected[c][k].type);
                }
            }
            // The bounds have to match too, since bounds kept from the earlier 9 by 9 fill would
            // differ from those of the stamps.
            KvFloatRect b, r;
            target->GetBounds(b);
            reference->GetBounds(r);
            EXPECT_EQ(0, std::memcmp(&b, &r, sizeof b));
        }
}

TEST(KvPenItems, PolygonRecordsRoundTripAndLiesStopAtTheirEnd)
{
    auto* empty = new KvVectorPenItemPolygon;
    KvInterfacePtr<IKvVectorPenItem> emptyHolder(static_cast<IKvVectorPenItem*>(empty));
    // The fixed part of a polygon record: 23 bytes that end with the four-byte block count at
    // offset 19.
    EXPECT_EQ(Record(empty).size(), 23u);
    empty->AddShape(NewPolygon());  // no contour: no block
    EXPECT_EQ(Record(empty).size(), 23u);

    auto* item = new KvVectorPenItemPolygon;
    KvInterfacePtr<IKvVectorPenItem> holder(static_cast<IKvVectorPenItem*>(item));
    item->AddShape(KvTestBox(-3, -4, 3, 4));
    item->AddShape(KvTestBox(0, 0, 2, 1));
    item->SetAngles(0.0f, 0.5f);
    const std::vector<BYTE> bytes = Record(item);
    auto* back = new KvVectorPenItemPolygon;
    KvInterfacePtr<IKvVectorPenItem> backHolder(static_cast<IKvVectorPenItem*>(back));
    const BYTE* cursor = bytes.data() + 5;
    ASSERT_TRUE(back->Read(&cursor, bytes.data() + bytes.size()));
    // The cursor must end exactly behind the record, because that is where a caller reading a
    // longer stream would go on.
    EXPECT_EQ(cursor, bytes.data() + bytes.size());
    EXPECT_EQ(back->GetShapeCount(), 2);
    EXPECT_TRUE(back->GetRotate());
    EXPECT_FLOAT_EQ(back->GetExtent(), 10.0f);
    // Writing the item that was read gives the same bytes, which covers the shapes and angles
    // without comparing them one by one.
    EXPECT_EQ(Record(back), bytes);

    // Every cut, and a block count or length that lies, fails inside the bytes.
    for (size_t cut = 5; cut < bytes.size(); ++cut) {
        std::vector<BYTE> part(bytes.begin(), bytes.begin() + cut);
        const BYTE* c = part.data() + 5;
        EXPECT_FALSE(back->Read(&c, part.data() + part.size())) << cut;
        EXPECT_LE(c, part.data() + part.size());
    }
    std::vector<BYTE> lying = bytes;
    // A count of 2147483647 blocks in a record that holds the data of two boxes. Read must fail on
    // the missing data and not believe the count.
    const DWORD many = 0x7FFFFFFF;
    std::memcpy(lying.data() + 19, &many, 4);
    const BYTE* c = lying.data() + 5;
    EXPECT_FALSE(back->Read(&c, lying.data() + lying.size()));
}

TEST(KvPenItems, SingleContourStampsCopiesAndClonesOwnTheirContour)
{
    KvInterfacePtr<IKvVectorPenItem> item = KvNewPenItem(KV_PEN_ITEM_SINGLE_CONTOUR);
    KvInterfacePtr<IKvVectorPenItemSingleContour> nib;
    ASSERT_TRUE(item->QueryInterface(IID_IKvVectorPenItemSingleContour, &nib));
    KvInterfacePtr<IKvPolygon> square = KvTestBox(0, 0, 1, 1);
    KvContourPosition pos = square->GetHeadPosition();
    nib->SetContour(square->GetNext(pos));
    KvInterfacePtr<IKvPolygon> target = NewPolygon();
    item->SetTarget(target);
    item->SetWidth(50.0f);
    // The item has a width of 50 and the stamp an angle of 1.5, yet the square is expected with
    // its size and direction unchanged: its corner (0, 0) goes to (10, 20) and its third point to
    // y = 20 + 1. This nib is only moved, not scaled or turned.
    item->AddPoint(10.0f, 20.0f, 1.5f);
    const Contours cs = KvTestContours(target);
    ASSERT_EQ(cs.size(), 1u);
    EXPECT_EQ(cs[0][0].x, 10.0f);
    EXPECT_EQ(cs[0][2].y, 21.0f);

    // Moving the copy's contour by 5 would also show in the original, as x = 5, if the two shared
    // it.
    KvInterfacePtr<IKvVectorPenItem> copy = item->Clone();
    KvInterfacePtr<IKvVectorPenItemSingleContour> copyNib;
    ASSERT_TRUE(copy->QueryInterface(IID_IKvVectorPenItemSingleContour, &copyNib));
    (*copyNib->GetContour())->Offset(5.0f, 5.0f);
    float x, y;
    BYTE type;
    (*nib->GetContour())->GetFirstPoint(&x, &y, &type);
    EXPECT_EQ(x, 0.0f);
}

TEST(KvStamping, StampsFallAtThePatternBoundariesAcrossSegments)
{
    // info.item takes a plain pointer, so the log has to outlive the calls below.
    KvInterfacePtr<StampLog> log(new StampLog);
    KvVDPLineInfo info;
    const float pattern[2] = {5, -5};
    info.dash.lengths = pattern;
    info.dash.count = 2;
    info.item = log.Get();
    // The segment routine is called directly here, so the test supplies the stamp budget itself.
    info.stampBudget = KV_STROKE_MAX_STAMP_POINTS;
    KvVDPLineState s;
    s.halfWidth = 1;
    s.prevX = 0, s.prevY = 0, s.curX = 12, s.curY = 0;
    // The pattern repeats every 10 units. Over 12 units its boundaries lie at 0, 5 and 10, and the
    // phase ends at 12 - 10 = 2. The polygon can be null because the item takes the stamps.
    StrokeSegmentStamped(nullptr, &info, &s);
    EXPECT_FLOAT_EQ(info.dash.phase, 2.0f);
    // The second segment goes on from phase 2, so the next boundaries come after 3 and 8 units,
    // and the phase ends at 2 + 9 - 10 = 1. The corner itself gets no stamp.
    s.prevX = 12, s.prevY = 0, s.curX = 12, s.curY = 9;
    StrokeSegmentStamped(nullptr, &info, &s);
    const float want[5][3] = {{0, 0, 1.5707964f}, {5, 0, 1.5707964f}, {10, 0, 1.5707964f}, {12, 3, 0}, {12, 8, 0}};
    ASSERT_EQ(log->stamps.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(log->stamps[i].x, want[i][0], 1e-4) << i;
        EXPECT_NEAR(log->stamps[i].y, want[i][1], 1e-4) << i;
        EXPECT_FLOAT_EQ(log->stamps[i].angle, want[i][2]) << i;
    }
    EXPECT_FLOAT_EQ(info.dash.phase, 1.0f);

    // A segment beyond the walk limit stamps nothing and keeps the phase; no item, no stamps.
    s.prevX = 0, s.prevY = 0, s.curX = 2500, s.curY = 0;
    StrokeSegmentStamped(nullptr, &info, &s);
    EXPECT_EQ(log->stamps.size(), 5u);
    EXPECT_FLOAT_EQ(info.dash.phase, 1.0f);
}

TEST(KvStamping, TheRoundNibIsBuiltOnceForAWidthAndScatterStaysNearThePath)
{
    // One pen serves all the cases, so a nib kept from the previous width would show as a wrong
    // number of points. The repeated width of 12 must give the same nib again.
    KvVectorDrawPen pen;
    KvInterfacePtr<IKvPolygon> in = KvTestPath({{0, 0, 0x11}, {12, 0, 0x14}});
    struct Case {
        float width;
        size_t points;
    } cases[] = {{10.0f, 16}, {7.8f, 8}, {12.0f, 24}, {12.0f, 24}};
    for (const Case& c : cases) {
        KvInterfacePtr<IKvPolygon> out = NewPolygon();
        pen.Stroke(out, in, Style(2, {5, -5}, c.width));
        const Contours cs = KvTestContours(out);
        ASSERT_EQ(cs.size(), 3u) << c.width;  // at x = 0, 5 and 10
        EXPECT_EQ(cs[1].size(), c.points);
        // The nib's first point lies one radius to the right of its centre; for a width of 10 that
        // is 5 + 5.
        EXPECT_NEAR(cs[1][0].x, 5.0f + c.width / 2, 1e-4);
    }

    // Scattered stamps of a half width of 4 lie within 2 of the plain ones.
    auto* item = new KvVectorPenItemPolygon;
    KvInterfacePtr<IKvVectorPenItem> holder(static_cast<IKvVectorPenItem*>(item));
    item->AddShape(KvTestBox(-0.01f, -0.01f, 0.01f, 0.01f));
    KvVDPStrokeSettings scatter = Style(0x40, {5, -5}, 8.0f);
    scatter.item = item;
    KvInterfacePtr<IKvPolygon> out = NewPolygon();
    pen.Stroke(out, KvTestPath({{0, 0, 0x11}, {40, 0, 0x14}}), scatter);
    const Contours cs = KvTestContours(out);
    // Boundaries every 5 units from 0 to 35. The one at 40 falls on the end of the path and gets
    // no stamp.
    ASSERT_EQ(cs.size(), 8u);
    for (size_t i = 0; i < cs.size(); ++i) {
        // The tolerance is the scatter of 2 plus half the box's side, 0.08, rounded up.
        EXPECT_NEAR(cs[i][0].x, 5.0f * i, 2.1f) << i;  // the corner of a box of 0.16
        EXPECT_NEAR(cs[i][0].y, 0.0f, 2.1f) << i;
    }
}

TEST(KvStamping, SprayAndCalligraphicNib)
{
    KvVectorDrawPen pen;
    KvInterfacePtr<IKvPolygon> out = NewPolygon();
    // Without a pattern the spray steps by 5 units, and it starts again at each segment: the last
    // 4 units get a stamp at (12, 0), where a walk carried over the corner would place it at (12,
    // 3).
    pen.Stroke(out, KvTestPath({{0, 0, 0x11}, {12, 0, 0x14}, {12, 4, 0x14}}), Style(0x20, {}, 8.0f));
    const Contours spray = KvTestContours(out);
    ASSERT_EQ(spray.size(), 4u);  // x = 0, 5, 10, then the second segment's start
    const float at[4][2] = {{0, 0}, {5, 0}, {10, 0}, {12, 0}};
    for (size_t i = 0; i < spray.size(); ++i) {
        // The mean of a stamp's points serves as its centre. It may lie up to 2 from the path
        // point, half of the half width 4, and the first point's distance from it has to stay
        // below the half width.
        float cx = 0, cy = 0, r = 0;
        for (const KvTestPoint& p : spray[i])
            cx += p.x / spray[i].size(), cy += p.y / spray[i].size();
        r = std::hypot(spray[i][0].x - cx, spray[i][0].y - cy);
        EXPECT_NEAR(cx, at[i][0], 2.01f) << i;
        EXPECT_NEAR(cy, at[i][1], 2.01f) << i;
        EXPECT_LT(r, 4.0f) << i;
    }

    // Nib cosine 0 (vertical), h = 2: across a horizontal segment the full width, along a
    // vertical one no area.
    KvVDPStrokeSettings nib = Style(0x80, {}, 4.0f);
    struct Case {
        KvTestPoint end;
        std::vector<std::pair<float, float>> want;
    } cases[] = {{{10, 0, 0x14}, {{0, -2}, {0, 2}, {10, 2}, {10, -2}}},
                 {{0, 10, 0x14}, {{0, 2}, {0, -2}, {0, 8}, {0, 12}}}};
    for (const Case& c : cases) {
        KvInterfacePtr<IKvPolygon> o = NewPolygon();
        pen.Stroke(o, KvTestPath({{0, 0, 0x11}, c.end}), nib);
        const Contours cs = KvTestContours(o);
        ASSERT_EQ(cs.size(), 1u);
        // The corners are compared in order, so a change in where the outline starts or which way
        // it runs fails here as well.
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_NEAR(cs[0][i].x, c.want[i].first, 1e-4);
            EXPECT_NEAR(cs[0][i].y, c.want[i].second, 1e-4);
        }
    }
}

TEST(KvStamping, PatternsAndNibValuesFromFilesNeverHangOrReachPixelsAsNaN)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto* item = new KvVectorPenItemPolygon;
    KvInterfacePtr<IKvVectorPenItem> holder(static_cast<IKvVectorPenItem*>(item));
    item->AddShape(KvTestBox(-1, -1, 1, 1));
    struct Case {
        const char* name;
        int flags;
        std::vector<float> pattern;
        float offset;
        // The count tells the two outcomes apart: a solid stroke of this one segment is a single
        // contour, while a pattern of 5 over 20 units gives four stamps, at 0, 5, 10 and 15.
        size_t contours;  // along (0, 0) - (20, 0), width 2
    } cases[] = {
        {"stamps without a pattern stroke solid", 8, {}, 0, 1},
        {"stamps of zeros stroke solid", 0x40, {0, 0}, 0, 1},
        {"the nib without a pattern strokes solid", 2, {}, 0, 1},
        {"a negative random key", 0x40, {5}, -3.7f, 4},
        {"a nib cosine above 1", 0x80, {}, 7.0f, 1},
        {"a nib cosine that is no number", 0x80, {}, nan, 1},
    };
    for (const Case& c : cases) {
        // A new pen for each case, so that no state reaches the next one; the two passes share it
        // on purpose.
        KvVectorDrawPen pen;
        KvVDPStrokeSettings s = Style(c.flags, c.pattern);
        s.rawPatternOffset = c.offset;
        s.patternOffset = c.offset;
        s.item = item;
        // Twice: the second stroke takes its random key from the first one's nib value.
        for (int pass = 0; pass < 2; ++pass) {
            KvInterfacePtr<IKvPolygon> out = NewPolygon();
            pen.Stroke(out, KvTestPath({{0, 0, 0x11}, {20, 0, 0x14}}), s);
            const Contours cs = KvTestContours(out);
            EXPECT_TRUE(KvTestAllFinite(cs)) << c.name;
            EXPECT_EQ(cs.size(), c.contours) << c.name;
        }
    }

    // Stamps so close and so detailed that one stroke would cost millions of points stop at the
    // stroke's budget.
    auto* detailed = new KvVectorPenItemPolygon;
    KvInterfacePtr<IKvVectorPenItem> detailedHolder(static_cast<IKvVectorPenItem*>(detailed));
    std::vector<KvTestPoint> ring;
    // The number of points is what counts here: each stamp costs 64.
    for (int i = 0; i < 64; ++i)
        ring.push_back({std::cos(i / 10.0f), std::sin(i / 10.0f), BYTE(i ? 0x14 : 0x10)});
    detailed->AddShape(KvTestPath(ring));
    KvVectorDrawPen pen;
    // A stamp every 0.02 units over 2000 units would be about 100,000 stamps, or 6.4 million
    // points.
    KvVDPStrokeSettings s = Style(8, {0.02f});
    s.item = detailed;
    KvInterfacePtr<IKvPolygon> out = NewPolygon();
    pen.Stroke(out, KvTestPath({{0, 0, 0x11}, {2000, 0, 0x14}}), s);
    // One contour is one whole stamp, so the budget divided by 64 is the number of stamps that fit
    // into it.
    EXPECT_EQ(out->GetContourCount(), DWORD(KV_STROKE_MAX_STAMP_POINTS / 64));
}
