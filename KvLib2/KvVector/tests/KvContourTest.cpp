/*
 * Checks curve flattening, plain and editable contours, and plain and buffered polygons, mostly
 * through their interfaces. Small contours are built point by point from x, y and a type byte,
 * changed by one operation, and their arrays copied out and compared whole, so a point that loses
 * its id or extra value shows up at once. In the type bytes used here, 0x10 starts a closed
 * contour, 0x11 an open one, and 0x18 marks a control point. Several tests go on using the same
 * object, so their steps depend on the order they stand in.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "KvVector/KvEditContour.h"
#include "KvVector/KvPolygon.h"
#include "KvVector/KvPolygonBuffered.h"

namespace {

KvInterfacePtr<IKvContour> MakeContour(std::initializer_list<std::tuple<float, float, BYTE>> pts, bool editable = false)
{
    // Both branches must have one pointer type, and the editable object is converted by way of
    // IKvEditContour, so the result is the IKvContour belonging to that interface.
    KvInterfacePtr<IKvContour> c(editable ? static_cast<IKvContour*>(static_cast<IKvEditContour*>(new KvEditContour()))
                                          : static_cast<IKvContour*>(new KvContour()));
    for (auto [x, y, t] : pts)
        c->AddPoint(x, y, t);
    return c;
}

// These helpers return copies, so a list taken before an operation can still be compared after it.
// The range is empty for a contour without points.
std::vector<float> Xs(IKvContour* c) { return {c->GetXArray(), c->GetXArray() + c->GetPointCount()}; }
std::vector<DWORD> Ids(IKvContour* c) { return {c->GetIdArray(), c->GetIdArray() + c->GetPointCount()}; }
std::vector<DWORD> Extras(IKvEditContour* c) { return {c->GetExtraArray(), c->GetExtraArray() + c->GetPointCount()}; }

KvInterfacePtr<IKvEditContour> AsEdit(const KvInterfacePtr<IKvContour>& c)
{
    KvInterfacePtr<IKvEditContour> e;
    // The result is not checked here: a plain contour refuses the interface and leaves e empty,
    // which callers detect with IsValid.
    c->QueryInterface(IID_IKvEditContour, &e);
    return e;
}

}  // namespace

TEST(KvBezier, StepCountsFollowTheSecondDifferences)
{
    // Both second differences of these control points have the size x3, which is why one number
    // sets d. A count is the chords plus one: a step of 0.1731 goes 5.8 times into the curve,
    // which takes six chords and seven points.
    struct Case {
        float x3;  // control points (0,0), (0,0), (x3,0), (x3,0): d = x3^2
        int count;
        float step;
    } cases[] = {
        {10.0f, 7, 0.1731f},   // d = 100
        {0.63f, 3, 0.5f},      // d = 0.397: below two chords, the least count
        {0.64f, 3, 0.5f},      // d = 0.41: still below two
        {0.7f, 3, 0.6546f},    // d = 0.49: two chords of their own step, not the least count's
        {10000.0f, 100, 0.01f},  // clamped to the minimum step: n = 99
        {2990.0f, 101, 0.0f},   // d about 8.94e6: n rounds to 100 while the step stays above 0.01
    };
    for (const Case& c : cases) {
        float x[4] = {0, 0, c.x3, c.x3}, y[4] = {0, 0, 0, 0};
        float step;
        int count;
        ComputeBezierSteps(step, count, x, y, nullptr, 0.01f, 0.3f);
        EXPECT_EQ(count, c.count) << c.x3;
        // A step of 0 in the table means that no exact value is expected, only one not below the
        // minimum.
        if (c.step > 0)
            EXPECT_NEAR(step, c.step, 1e-4) << c.x3;
        else
            EXPECT_GE(step, 0.01f);
    }
    // Collinear, equally spaced: d = 0 gives the least, 3 points at step 0.5, ending exactly on P3.
    float x[4] = {0, 1, 2, 3}, y[4] = {0, 1, 2, 3}, fx[3], fy[3];
    float step;
    int count;
    ComputeBezierSteps(step, count, x, y, nullptr, 0.01f, 0.3f);
    // This must stop the test on failure, because fx and fy have room for just three points.
    ASSERT_EQ(count, 3);
    EXPECT_EQ(step, 0.5f);
    FlattenBezier(fx, fy, x, y, step, count);
    EXPECT_FLOAT_EQ(fx[1], 1.5f);
    // Compared exactly, unlike the midpoint: the last point has to be P3 itself, or the next piece
    // would not join on.
    EXPECT_EQ(fx[2], 3.0f);
    EXPECT_EQ(fy[2], 3.0f);
}

TEST(KvContour, BoundsCoverFlattenedCurvesIncludingTheClosingOne)
{
    KvFloatRect box;
    MakeContour({{0, 0, 0x10}, {0, 0, 0x18}, {10, 0, 0x18}, {10, 10, 0x14}})->GetBounds(box);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.top, 0);
    EXPECT_EQ(box.right, 10);
    EXPECT_EQ(box.bottom, 10);
    // The last two points are controls: the curve back to point 0 bulges to y = -7.5.
    MakeContour({{0, 0, 0x10}, {10, 0, 0x14}, {10, -10, 0x18}, {0, -10, 0x18}})->GetBounds(box);
    // At the middle of the curve y is 2 * 3/8 * -10 = -7.5. Bounds taken from the control points
    // would give -10, and bounds that left out the closing curve would give 0.
    EXPECT_LT(box.top, -7.0f);
    EXPECT_GT(box.top, -7.6f);
    // A lone control point at the end counts as a point rather than reading past the contour.
    MakeContour({{0, 0, 0x10}, {4, 0, 0x14}, {4, 9, 0x18}})->GetBounds(box);
    EXPECT_EQ(box.bottom, 9);
}

// A control point that is not a number (read from a damaged record) made the step NaN, which
// skipped the minimum-step rule and asked for a billion points into a 101-point scratch array.
TEST(KvContour, CurvesWithNonNumberPointsStayWithinTheFlatteningLimit)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (float bad : {nan, inf, -inf}) {
        float x[4] = {0, bad, 10, 10}, y[4] = {0, 0, 10, 0};
        float step;
        int count;
        ComputeBezierSteps(step, count, x, y, nullptr, 0.01f, 0.3f);
        // The upper limit protects the fixed scratch array; the lower one is the least count that
        // an ordinary curve gets.
        EXPECT_LE(count, KV_BEZIER_MAX_POINTS) << bad;
        EXPECT_GE(count, 3) << bad;
        KvFloatRect box;
        // Only has to finish within its storage; the box it gives for such points is not checked.
        MakeContour({{0, 0, 0x10}, {bad, 0, 0x18}, {10, 10, 0x18}, {10, 0, 0x14}})->GetBounds(box);
    }
}

TEST(KvContour, ReverseKeepsTheStartOfClosedContoursAndTheStartTypeOfOpenOnes)
{
    auto open = MakeContour({{1, 0, 0x11}, {2, 0, 0x14}, {3, 0, 0x14}});
    // Taken before the reversal, to show that ids travel with their points while the start type
    // stays in slot 0.
    std::vector<DWORD> ids = Ids(open);
    open->Reverse();
    EXPECT_EQ(Xs(open), (std::vector<float>{3, 2, 1}));
    EXPECT_EQ(open->GetTypeArray()[0], 0x11);
    EXPECT_EQ(open->GetTypeArray()[2], 0x14);
    EXPECT_EQ(Ids(open), (std::vector<DWORD>{ids[2], ids[1], ids[0]}));

    auto closed = MakeContour({{1, 0, 0x10}, {2, 0, 0x14}, {3, 0, 0x14}, {4, 0, 0x14}});
    // Point 0 stays in place and the others change order behind it, so a closed contour still
    // starts where it did.
    closed->Reverse();
    EXPECT_EQ(Xs(closed), (std::vector<float>{1, 4, 3, 2}));

    auto two = MakeContour({{1, 0, 0x10}, {2, 0, 0x14}});
    // Opening has no effect on this contour of two points, which goes on reporting itself closed.
    two->SetClosed(false);
    EXPECT_TRUE(two->IsClosed());
}

TEST(KvContour, IdsSerialsAndCopies)
{
    KvContour made(3, true);
    std::vector<DWORD> ids = Ids(&made);
    // A contour created with its points numbers them downwards, and renewal numbers them upwards
    // from the next id: 9, 8, 7 become 10, 11, 12.
    EXPECT_EQ(ids[0], ids[2] + 2);
    EXPECT_EQ(ids[1], ids[2] + 1);
    made.RenewPointIds();
    EXPECT_EQ(made.GetIdArray()[0], ids[0] + 1);
    EXPECT_EQ(made.GetIdArray()[2], ids[0] + 3);

    auto c = MakeContour({{0, 0, 0x10}, {10, 0, 0x14}, {10, 10, 0x14}});
    KvFloatRect box;
    // Asked for before the move on purpose: if bounds worked out here were kept through Offset and
    // Clone, the copy would report 0 to 10 instead of 5 to 15.
    c->GetBounds(box);
    c->Offset(5, 0);
    KvInterfacePtr<IKvContour> copy = c->Clone();
    EXPECT_EQ(copy->GetSerial(), c->GetSerial());
    copy->GetBounds(box);
    EXPECT_EQ(box.left, 5);
    EXPECT_EQ(box.right, 15);

    // Look-ups that miss change nothing.
    EXPECT_EQ(c->GetPointIndex(0xFFFFFFF0u), KV_NO_POINT);
    // The null arrays are harmless only because the unknown id is found out before any of them is
    // read.
    EXPECT_EQ(c->InsertPoints(0xFFFFFFF0u, nullptr, nullptr, nullptr, 2), KV_NO_POINT);
    // With three points, index 3 is the first one past the end.
    EXPECT_FALSE(c->RemovePoint(3));
    EXPECT_FALSE(c->RemovePoints(0, 0));
    // Stepping by id does not wrap round, although this contour is closed: the last point has no
    // next and the first no previous.
    EXPECT_EQ(c->GetNextPointId(c->GetPointId(2)), KV_NO_POINT);
    EXPECT_EQ(c->GetPreviousPointId(c->GetPointId(0)), KV_NO_POINT);
    EXPECT_EQ(c->GetPointCount(), 3u);

    KvContour empty;
    // All the output pointers may be null.
    EXPECT_EQ(empty.GetFirstPoint(nullptr, nullptr, nullptr), KV_NO_POINT);
    EXPECT_FALSE(empty.IsClosed());
}

TEST(KvContour, BlockInsertsByIndexAndTheCountNeverPassesTheStorage)
{
    const float sx[2] = {7, 8}, sy[2] = {0, 0};
    const BYTE st[2] = {0x14, 0x14};
    auto forward = MakeContour({{1, 0, 0x10}, {2, 0, 0x14}});
    // The block goes in before the point that held index 1, and that point moves up behind it.
    forward->InsertPointsAt(1, sx, sy, st, 2);
    EXPECT_EQ(Xs(forward), (std::vector<float>{1, 7, 8, 2}));
    auto reversed = MakeContour({{1, 0, 0x10}, {2, 0, 0x14}});
    reversed->InsertPointsReversed(1, sx, sy, st, 2);
    EXPECT_EQ(Xs(reversed), (std::vector<float>{1, 8, 7, 2}));

    KvContour c;
    // Raises the count without supplying any points. The result is the count really reached, which
    // the caller has to respect when writing.
    EXPECT_GE(c.SetCountRaw(50), 50u);
    EXPECT_NE(c.GetXArray(), nullptr);
    float* x;
    // Arrays that are not wanted are passed as null.
    c.GetArraysForWrite(&x, nullptr, nullptr, nullptr, true);
    x[49] = 1.0f;  // within the storage
}

TEST(KvEditContour, ExtrasStayWithTheirPoints)
{
    auto c = MakeContour({}, true);
    // c and e are two interfaces of one object, so what is changed through either is seen through
    // the other.
    auto e = AsEdit(c);
    ASSERT_TRUE(e.IsValid());
    e->AddPoint(0.0f, 0.0f, 0x11, 5);
    c->AddPoint(1.0f, 0.0f, 0x14);
    // A point added through the plain interface gets an extra of 0.
    EXPECT_EQ(Extras(e), (std::vector<DWORD>{5, 0}));
    c->RemovePoint(0);
    EXPECT_EQ(Extras(e), (std::vector<DWORD>{0}));

    // Closing resets the joins at the start: point 0, a control at 1, a control at the end.
    auto s = MakeContour({{0, 0, 0x11}, {1, 0, 0x18}, {2, 0, 0x18}, {3, 0, 0x14}, {4, 0, 0x18}}, true);
    auto se = AsEdit(s);
    // Distinct values from 1 to 5 make it visible which slots closing clears: 0, 1 and 4 do, while
    // 2 and 3 keep 3 and 4.
    for (DWORD i = 0; i < 5; ++i)
        se->SetExtra(i, i + 1);
    s->SetClosed(true);
    EXPECT_EQ(s->GetTypeArray()[0], 0x10);
    EXPECT_EQ(Extras(se), (std::vector<DWORD>{0, 0, 3, 4, 0}));

    auto r = MakeContour({{0, 0, 0x10}, {1, 0, 0x14}, {2, 0, 0x14}, {3, 0, 0x14}}, true);
    auto re = AsEdit(r);
    for (DWORD i = 0; i < 4; ++i)
        re->SetExtra(i, i + 1);
    r->Reverse();
    // The extras follow the same order as the points of a reversed closed contour: the first stays
    // and the rest turn round.
    EXPECT_EQ(Extras(re), (std::vector<DWORD>{1, 4, 3, 2}));

    const float x[2] = {7, 8}, y[2] = {0, 0};
    const BYTE t[2] = {0x14, 0x14};
    const DWORD ex[2] = {7, 8};
    for (bool reverse : {false, true}) {
        auto i = MakeContour({{0, 0, 0x10}, {1, 0, 0x14}}, true);
        auto ie = AsEdit(i);
        ie->SetExtra(0, 1);
        ie->SetExtra(1, 2);
        if (reverse)
            ie->InsertPointsReversed(1, x, y, t, ex, 2);
        else
            ie->InsertPointsAt(1, x, y, t, ex, 2);
        EXPECT_EQ(Extras(ie), reverse ? (std::vector<DWORD>{1, 8, 7, 2}) : (std::vector<DWORD>{1, 7, 8, 2}));
    }

    // Copies: from a plain contour all zero, from an editable one the extras; clones are plain.
    auto plain = MakeContour({{0, 0, 0x10}, {1, 0, 0x14}});
    // c had one point with an extra and now takes two from a contour that has none, so the extras
    // array has to be refilled to the new length.
    c->CopyFrom(plain);
    EXPECT_EQ(Extras(e), (std::vector<DWORD>{0, 0}));
    c->CopyFrom(r);
    EXPECT_EQ(Extras(e), (std::vector<DWORD>{1, 4, 3, 2}));
    // r itself is editable, yet its clone does not offer the editing interface.
    EXPECT_FALSE(AsEdit(r->Clone()).IsValid());
}

TEST(KvPolygon, BuildingBoundsAndSerials)
{
    KvInterfacePtr<IKvPolygon> p(static_cast<IKvPolygon*>(new KvPolygon()));
    p->AddRectangle(KvFloatRect(10, 20, 30, 40), false);
    KvContourPosition pos = p->GetHeadPosition();
    // Keeps its own reference to the contour, whose serial is used below to look up the
    // counterpart in the clone.
    KvInterfacePtr<IKvContour> rect = p->GetNext(pos);
    EXPECT_EQ(Xs(rect), (std::vector<float>{10, 30, 30, 10}));
    EXPECT_EQ(rect->GetTypeArray()[0], 0x10);
    KvFloatRect box;
    p->GetBounds(box);
    EXPECT_EQ(box.right, 30);
    EXPECT_EQ(box.bottom, 40);

    // An empty contour pulls the bounds to the origin.
    p->NewContourEx(false);
    p->GetBounds(box);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.top, 0);

    KvInterfacePtr<IKvPolygon> clone = p->Clone(true);
    EXPECT_EQ(clone->GetContourCount(), 2u);
    // Found by the original's serial, so cloning keeps serials. Removing the clone's contour must
    // then leave both contours of p in place.
    EXPECT_TRUE(clone->FindContour(rect->GetSerial()).IsValid());
    EXPECT_FALSE(clone->RemoveContour(0xFFFFFFF0u).IsValid());
    EXPECT_TRUE(clone->RemoveContour(rect->GetSerial()).IsValid());
    EXPECT_EQ(clone->GetContourCount(), 1u);
    EXPECT_EQ(p->GetContourCount(), 2u);

    float *x, *y;
    BYTE* t;
    // The last argument asks for an editable contour, which the query below confirms. It is the
    // third contour in p.
    IKvContour* edit = p->AddContour(&x, &y, &t, 3, false, true);
    KvInterfacePtr<IKvEditContour> e;
    EXPECT_TRUE(edit->QueryInterface(IID_IKvEditContour, &e));
    EXPECT_NE(edit->GetIdArray(), nullptr);

    BYTE option = 0;
    EXPECT_FALSE(p->GetOption(option));
    p->SetOption(7);
    EXPECT_TRUE(p->GetOption(option));
    EXPECT_EQ(option, 7);

    // Appending a polygon to itself copies what it had, once.
    p->AppendPolygon(p, false);
    // Three contours become six. A loop that ran on into the contours it had just appended would
    // not end there.
    EXPECT_EQ(p->GetContourCount(), 6u);
}

TEST(KvPolygon, CentreOnOriginAndCells)
{
    KvInterfacePtr<IKvPolygon> p(static_cast<IKvPolygon*>(new KvPolygon()));
    p->AddRectangle(KvFloatRect(10, 20, 30, 40), false);
    KvFloatPoint centre;
    p->CentreOnOrigin(centre);
    // The centre handed back is the one before the move, (10 + 30) / 2 = 20 and (20 + 40) / 2 =
    // 30; the left side then lands on 10 - 20 = -10.
    EXPECT_EQ(centre.x, 20);
    EXPECT_EQ(centre.y, 30);
    KvFloatRect box;
    p->GetBounds(box);
    EXPECT_EQ(box.left, -10);
    EXPECT_EQ(box.bottom, 10);

    KvInterfacePtr<IKvPolygon> q(static_cast<IKvPolygon*>(new KvPolygon()));
    q->AddRectangle(KvFloatRect(0, 0, 25, 19.5f), false);
    // Only whole cells count: two fit across 25 and one down 19.5. Rounding up would give 3 * 2 =
    // 6.
    EXPECT_EQ(q->CountCells(10), 2);
    // A cell size of 0 gives no cells instead of a division by 0.
    EXPECT_EQ(q->CountCells(0), 0);
}

TEST(KvPolygonBuffered, RefillsSparesInListOrder)
{
    KvInterfacePtr<IKvPolygon> b(static_cast<IKvPolygon*>(new KvPolygonBuffered()));
    // The spare count is read through the class itself. This pointer holds no reference and is
    // good only as long as b is.
    auto* buffered = dynamic_cast<KvPolygonBuffered*>(b.Get());
    float *x, *y;
    BYTE* t;
    for (int i = 0; i < 3; ++i)
        b->AddContour(&x, &y, &t, 4, true, false);
    // The three contours leave the list but are kept as spares for later calls to fill again.
    b->RemoveAll();
    EXPECT_EQ(b->GetHeadPosition(), nullptr);
    KvFloatRect box(1, 2, 3, 4);
    // With no current contour the box is left as the caller set it.
    b->GetBounds(box);
    EXPECT_EQ(box.left, 1);

    IKvContour* c = b->AddContour(&x, &y, &t, 5, true, true);
    KvInterfacePtr<IKvEditContour> e;
    // An editable contour was asked for, but the refilled spare is the plain object made earlier.
    EXPECT_FALSE(c->QueryInterface(IID_IKvEditContour, &e));
    EXPECT_EQ(b->GetContourCount(), 1u);
    EXPECT_EQ(b->GetPointCount(), 5u);
    EXPECT_EQ(buffered->GetSpareCount(), 2u);

    // A contour object appended as it is stays current, ahead of the spares.
    b->AddRectangle(KvFloatRect(0, 0, 1, 1), false);
    EXPECT_EQ(b->GetContourCount(), 2u);
    // 5 points and the rectangle's 4; the old points still lying in the spares are not counted.
    EXPECT_EQ(b->GetPointCount(), 9u);

    KvInterfacePtr<IKvPolygon> src(static_cast<IKvPolygon*>(new KvPolygon()));
    src->AddRectangle(KvFloatRect(0, 0, 5, 5), false);
    src->AddRectangle(KvFloatRect(0, 0, 6, 6), false);
    b->RemoveAll();
    b->AppendPolygon(src, false);
    EXPECT_EQ(b->GetContourCount(), 2u);
    // The polygon now owns four contour objects, the three first made and the rectangle's; two are
    // refilled from src, which leaves two spare.
    EXPECT_EQ(buffered->GetSpareCount(), 2u);
    KvContourPosition sp = src->GetHeadPosition(), bp = b->GetHeadPosition();
    while (sp && bp)
        EXPECT_EQ(src->GetNext(sp)->GetSerial(), b->GetNext(bp)->GetSerial());
    // The walk has to end with the source's last contour, not run on into the spares behind it.
    EXPECT_EQ(bp, nullptr);
}
