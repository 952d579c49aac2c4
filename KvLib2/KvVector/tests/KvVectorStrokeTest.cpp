// Stroke geometry against hand-worked points: primitives, joins, the contour walk and dashes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "KvVector/KvVectorDrawPen.h"
#include "KvVectorTestPoints.h"

namespace {

using Contours = std::vector<std::vector<KvTestPoint>>;

KvInterfacePtr<IKvPolygon> NewPolygon()
{
    KvInterfacePtr<IKvPolygon> p;
    p.Attach(new KvPolygon);
    return p;
}

void AddPath(const KvInterfacePtr<IKvPolygon>& p, std::vector<KvTestPoint> pts)
{
    float *x, *y;
    BYTE* t;
    p->AddContour(&x, &y, &t, static_cast<DWORD>(pts.size()), false, false);
    for (size_t i = 0; i < pts.size(); ++i)
        x[i] = pts[i].x, y[i] = pts[i].y, t[i] = pts[i].type;
}

void ExpectPoints(const std::vector<KvTestPoint>& got, std::vector<std::pair<float, float>> want, float tol = 1e-3f)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].first, tol) << "point " << i;
        EXPECT_NEAR(got[i].y, want[i].second, tol) << "point " << i;
    }
}

double SignedArea(const std::vector<KvTestPoint>& c)
{
    double a = 0;
    for (size_t i = 0; i < c.size(); ++i) {
        const KvTestPoint& p = c[i];
        const KvTestPoint& q = c[(i + 1) % c.size()];
        a += double(p.x) * q.y - double(q.x) * p.y;
    }
    return a / 2;
}

}  // namespace

TEST(KvStrokePrimitives, QuadCapsuleAndDiscPoints)
{
    KvInterfacePtr<IKvPolygon> out = NewPolygon();
    const float x0 = 0, y0 = 0, x1 = 10, y1 = 0, h = 2;
    AddSegmentQuad(out, &x0, &y0, &x1, &y1, &h);
    AddSegmentCapsule(out, &x0, &y0, &x1, &y1, &h);
    Contours c = KvTestContours(out);
    ASSERT_EQ(c.size(), 2u);
    // One Newton step leaves InvSqrt(100) at 0.0998449, so the offset is 1.9969, not 2.
    ExpectPoints(c[0], {{0, 1.9969f}, {0, -1.9969f}, {10, -1.9969f}, {10, 1.9969f}}, 1e-4f);
    EXPECT_EQ(c[0][0].type, KV_PT_MOVETO_CLOSED);
    EXPECT_GT(SignedArea(c[0]), 0);
    ASSERT_EQ(c[1].size(), 8u);
    EXPECT_NEAR(c[1][0].x, 0, 1e-5);
    EXPECT_NEAR(c[1][0].y, 2, 1e-5);
    EXPECT_NEAR(c[1][1].x, -2.666666f, 1e-5);
    EXPECT_NEAR(c[1][3].y, -2, 1e-5);
    EXPECT_NEAR(c[1][4].x, 10, 1e-5);
    EXPECT_NEAR(c[1][7].y, 2, 1e-5);
    const BYTE capsuleTypes[8] = {0x10, 0x18, 0x18, 0x14, 0x14, 0x18, 0x18, 0x14};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(c[1][i].type, capsuleTypes[i]);

    // Capsules skip zero length and anything beyond 2000; quadrilaterals draw either way.
    KvInterfacePtr<IKvPolygon> edge = NewPolygon();
    const float far1 = 2000.0f, far2 = 2000.5f;
    AddSegmentCapsule(edge, &x0, &y0, &far1, &y0, &h);
    AddSegmentCapsule(edge, &x0, &y0, &far2, &y0, &h);
    AddSegmentCapsule(edge, &x0, &y0, &x0, &y0, &h);
    EXPECT_EQ(edge->GetContourCount(), 1u);
    AddSegmentQuad(edge, &x0, &y0, &x0, &y0, &h);
    EXPECT_EQ(edge->GetContourCount(), 2u);

    struct Disc {
        float r;
        size_t points;  // 0: nothing added
    } discs[] = {{1.5f, 8}, {2.0f, 8}, {3.9f, 8}, {4.0f, 16}, {5.0f, 16}, {10.0f, 40}, {-3.0f, 8},
                 {std::numeric_limits<float>::quiet_NaN(), 0}, {1e30f, 8192}};
    for (const Disc& d : discs) {
        KvInterfacePtr<IKvPolygon> p = NewPolygon();
        const float cx = 3, cy = 4;
        AddDisc(p, &cx, &cy, &d.r);
        Contours dc = KvTestContours(p);
        ASSERT_EQ(dc.size(), d.points ? 1u : 0u) << d.r;
        if (!d.points)
            continue;
        EXPECT_EQ(dc[0].size(), d.points) << d.r;
        EXPECT_EQ(dc[0][0].x, cx + d.r);
        EXPECT_EQ(dc[0][0].y, cy);
    }
}

TEST(KvStrokePrimitives, DirectionAngleFromPlusYTowardsPlusX)
{
    const double pi = 3.14159265358979;
    struct Case {
        float dx, dy;
        double angle;
    } cases[] = {{0, 1, 0},         {1, 0, pi / 2},      {0, -1, pi},
                 {-1, 0, 3 * pi / 2}, {1, 1, pi / 4},    {-1, 1, 7 * pi / 4},
                 {1, -1, 3 * pi / 4}, {-1, -1, 5 * pi / 4}, {0, 0, 0},
                 {std::numeric_limits<float>::quiet_NaN(), 1, 0}};
    for (const Case& c : cases)
        EXPECT_NEAR(DirectionAngle(c.dx, c.dy), c.angle, 1e-6) << c.dx << "," << c.dy;
}

TEST(KvStrokeJoins, BevelAndMiterOnARightAngleCorner)
{
    const float x[3] = {0, 10, 10}, y[3] = {0, 0, 10};
    KvVDPJoinVertex v{x, y, 3, 1.0f, 1.0f, 1, 0};
    KvInterfacePtr<IKvPolygon> out = NewPolygon();
    JoinBevel(out, &v);
    JoinMiter(out, &v);
    v.joinExtent = 0.0f;
    JoinMiter(out, &v);
    Contours c = KvTestContours(out);
    ASSERT_EQ(c.size(), 3u);
    ExpectPoints(c[0], {{10, 0.9984f}, {9.0016f, 0}, {10, -0.9984f}, {10.9984f, 0}});
    EXPECT_GT(SignedArea(c[0]), 0);
    // The miter tip lies about 1.41 from the corner, inside half width + extent = 2.
    ASSERT_EQ(c[1].size(), 5u);
    EXPECT_NEAR(c[1][4].x, 11, 2e-3);
    EXPECT_NEAR(c[1][4].y, -1, 2e-3);
    // With no extent the tip is cut at distance 1 from the corner: two points on the cut line.
    ASSERT_EQ(c[2].size(), 6u);
    for (int i : {4, 5}) {
        const float dx = c[2][i].x - 10, dy = c[2][i].y;
        EXPECT_NEAR((dx - dy) / std::sqrt(2.0f), 1.0f, 2e-3) << i;  // on the line at distance 1
    }

    // No half width: the miter adds nothing, the bevel a degenerate piece at the corner.
    KvInterfacePtr<IKvPolygon> none = NewPolygon();
    v.halfWidth = 0;
    JoinMiter(none, &v);
    EXPECT_EQ(none->GetContourCount(), 0u);
    JoinBevel(none, &v);
    ASSERT_EQ(none->GetContourCount(), 1u);

    // Corners whose directions have x components of equal size are taken as straight.
    const float sx[3] = {0, 1, 2}, sy[3] = {0, -1, 0};
    KvVDPJoinVertex s{sx, sy, 3, 1.0f, 5.0f, 1, 0};
    KvInterfacePtr<IKvPolygon> straight = NewPolygon();
    JoinMiter(straight, &s);
    Contours sc = KvTestContours(straight);
    ASSERT_EQ(sc.size(), 1u);
    EXPECT_EQ(sc[0].size(), 4u);

    // Vertex 0 takes the last point as its previous one.
    KvVDPJoinVertex first{x, y, 3, 1.0f, 0.0f, 0, 0};
    KvInterfacePtr<IKvPolygon> round = NewPolygon();
    JoinRound(round, &first);
    Contours rc = KvTestContours(round);
    ASSERT_EQ(rc.size(), 1u);
    EXPECT_EQ(rc[0][0].x, 1.0f);
}

TEST(KvStrokeJoins, FloatDistance)
{
    EXPECT_EQ(FloatDistance(1.5f, 1.5f), 0);
    EXPECT_EQ(FloatDistance(0.7f, -0.7f), 0);
    EXPECT_EQ(FloatDistance(1.0f, std::nextafter(1.0f, 2.0f)), 1);
    EXPECT_EQ(FloatDistance(1.0f, 1000.0f), 0xfffff);
}

TEST(KvDrawPen, ContourWalkSegmentsJoinsAndCurves)
{
    KvVectorDrawPen pen;
    KvVDPStrokeSettings bevel;
    bevel.width = 2;
    bevel.joinKind = 1;
    bevel.hasStyle = true;
    bevel.styleFlags = 1;
    struct Case {
        const char* name;
        BYTE firstType;
        int joinKind;
        size_t contours;
        size_t capsules;
    } cases[] = {
        {"closed bevel", 0x10, 1, 6, 0},   // three segments, joins at vertices 0, 1 and 2
        {"open bevel", 0x11, 1, 3, 0},     // two segments, one join at vertex 1
        {"closed round", 0x10, 2, 3, 3},   // round corners come from capsules
        {"join kind 9", 0x10, 9, 3, 3},    // out of range: the default, round
        {"join kind -1", 0x11, -1, 2, 2},
    };
    for (const Case& c : cases) {
        KvInterfacePtr<IKvPolygon> in = NewPolygon(), out = NewPolygon();
        AddPath(in, {{0, 0, c.firstType}, {10, 0, 0x14}, {10, 10, 0x14}});
        // A miter stroke first, so a bad join kind cannot keep the previous routine.
        KvVDPStrokeSettings miter = bevel;
        miter.joinKind = 3;
        KvInterfacePtr<IKvPolygon> scratch = NewPolygon();
        pen.Stroke(scratch, in, miter);
        bevel.joinKind = c.joinKind;
        pen.Stroke(out, in, bevel);
        Contours cs = KvTestContours(out);
        EXPECT_EQ(cs.size(), c.contours) << c.name;
        size_t capsules = 0;
        for (const auto& piece : cs) {
            capsules += piece.size() == 8;
            EXPECT_GE(SignedArea(piece), -1e-3) << c.name;
        }
        EXPECT_EQ(capsules, c.capsules) << c.name;
    }

    // A closed contour that ends with two control points closes with a cubic, which with a curve
    // scale of 0 flattens to 3 points: a ribbon of 2 * 3 + 4 points with the exact end normals.
    KvInterfacePtr<IKvPolygon> in = NewPolygon(), out = NewPolygon();
    AddPath(in, {{0, 0, 0x10}, {10, 0, 0x14}, {10, 10, 0x18}, {0, 10, 0x18}});
    bevel.joinKind = 0;
    pen.Stroke(out, in, bevel);
    Contours cs = KvTestContours(out);
    ASSERT_EQ(cs.size(), 2u);
    EXPECT_EQ(cs[0].size(), 4u);
    ASSERT_EQ(cs[1].size(), 10u);
    EXPECT_NEAR(cs[1][0].x, 11, 2e-3);  // right of the start (10, 0), heading up
    EXPECT_NEAR(cs[1][0].y, 0, 2e-3);
    EXPECT_NEAR(cs[1][9].x, 9, 2e-3);

    // Without a style no ends are passed: a ribbon of 6 points. A quadratic point strokes too.
    KvVDPStrokeSettings plain;
    plain.width = 2;
    KvInterfacePtr<IKvPolygon> quadIn = NewPolygon(), quadOut = NewPolygon();
    AddPath(quadIn, {{0, 0, 0x11}, {5, 10, 0x19}, {10, 0, 0x14}, {20, 0, 0x14}});
    pen.Stroke(quadOut, quadIn, plain);
    Contours qc = KvTestContours(quadOut);
    ASSERT_EQ(qc.size(), 2u);
    EXPECT_EQ(qc[0].size(), 6u);
    EXPECT_NEAR(qc[0][1].y, 5, 1.01);  // the curve's middle rises to half the control height
}

TEST(KvDrawPen, IncompleteCurvesAndShortContoursStopCleanly)
{
    KvVectorDrawPen pen;
    KvVDPStrokeSettings s;
    s.hasStyle = true;
    s.styleFlags = 1;
    s.joinKind = 1;
    for (std::vector<KvTestPoint> path : std::vector<std::vector<KvTestPoint>>{
             {{0, 0, 0x11}, {5, 5, 0x18}},
             {{0, 0, 0x11}, {5, 0, 0x14}, {5, 5, 0x18}, {0, 5, 0x18}},
             {{0, 0, 0x11}, {5, 0, 0x19}},
             {{0, 0, 0x10}, {5, 0, 0x18}, {5, 5, 0x18}},
             {{1, 1, 0x10}}}) {
        KvInterfacePtr<IKvPolygon> in = NewPolygon(), out = NewPolygon();
        AddPath(in, path);
        pen.Stroke(out, in, s);
        EXPECT_TRUE(KvTestAllFinite(KvTestContours(out)));
    }
}

TEST(KvDashes, CursorStartAndPhase)
{
    const float lengths[2] = {4, -2};
    KvVDPDashCursor d{2, 0, 5.0f, lengths};
    EXPECT_FLOAT_EQ(d.DashStart(), -1.0f);
    d.phase = 3.0f;
    EXPECT_FLOAT_EQ(d.DashStart(), 1.0f);
    d.phase = 0.0f;
    EXPECT_FLOAT_EQ(d.DashStart(), 0.0f);
}

TEST(KvDashes, SegmentsCarryThePatternOn)
{
    const float lengths[2] = {10, -10};
    for (int flags : {4, 0x14}) {
        KvVDPLineInfo info;
        info.styleFlags = flags;
        info.dash = {2, 0, 0.0f, lengths};
        KvVDPLineState st;
        st.halfWidth = 1;
        KvInterfacePtr<IKvPolygon> out = NewPolygon();
        st.prevX = 0, st.prevY = 0, st.curX = 35, st.curY = 0;
        StrokeSegmentDashed(out, &info, &st);
        EXPECT_FLOAT_EQ(info.dash.phase, 15.0f);
        st.prevX = 35, st.curX = 60;
        StrokeSegmentDashed(out, &info, &st);
        EXPECT_FLOAT_EQ(info.dash.phase, 20.0f);
        Contours c = KvTestContours(out);
        ASSERT_EQ(c.size(), 3u) << flags;
        const float starts[3] = {0, 20, 40}, ends[3] = {10, 30, 50};
        for (int i = 0; i < 3; ++i) {
            float lo = 1e9f, hi = -1e9f;
            for (const KvTestPoint& p : c[i])
                lo = std::min(lo, p.x), hi = std::max(hi, p.x);
            const float cap = flags == 0x14 ? 1.333333f : 0.0f;  // the capsule ends' control points
            EXPECT_NEAR(lo, starts[i] - cap, 0.02f) << flags << " piece " << i;
            EXPECT_NEAR(hi, ends[i] + cap, 0.02f) << flags << " piece " << i;
        }
        // Beyond 2000 units nothing is drawn and the walk stands where it stood.
        st.prevX = 0, st.curX = 2500;
        StrokeSegmentDashed(out, &info, &st);
        EXPECT_EQ(out->GetContourCount(), 3u);
        EXPECT_FLOAT_EQ(info.dash.phase, 20.0f);
    }
}

TEST(KvDashes, CurvesUseTheExactNormalsAtTheirEnds)
{
    // A long curve with a pattern offset into a dash: the first piece starts at the curve's
    // start (its exact normals), the last runs to the curve's end.
    KvVectorDrawPen pen;
    pen.SetScale(1.0f);
    KvVDPStrokeSettings s;
    s.width = 2;
    s.hasStyle = true;
    s.styleFlags = 0x14;
    s.pattern = {6, -4};
    s.patternOffset = 1;
    KvInterfacePtr<IKvPolygon> in = NewPolygon(), out = NewPolygon();
    AddPath(in, {{0, 0, 0x11}, {0, 40, 0x18}, {40, 40, 0x18}, {40, 0, 0x14}});
    pen.Stroke(out, in, s);
    Contours c = KvTestContours(out);
    ASSERT_GT(c.size(), 6u);
    EXPECT_TRUE(KvTestAllFinite(c));
    // Round dashes on a curve: every ribbon comes with two discs.
    size_t ribbons = 0, discs = 0;
    for (const auto& piece : c)
        (piece.size() % 8 == 0 && piece[0].type == 0x10 && piece.size() >= 8 &&
         std::fabs(std::hypot(piece[0].x - piece[piece.size() / 2].x, piece[0].y - piece[piece.size() / 2].y) - 2) < 1e-3)
            ? ++discs
            : ++ribbons;
    EXPECT_EQ(discs, 2 * ribbons);
    // The first ribbon starts with the right-hand start normal (1, 0) of the tangent (0, 1).
    EXPECT_NEAR(c[0][0].x, 1, 2e-3);
    EXPECT_NEAR(c[0][0].y, 0, 2e-3);
}

// Found by fuzzing: a pen record with a pattern of very short round dashes and a very wide pen
// gave every dash of a curve two discs of 8192 points, hundreds of millions of points for one
// small path. The discs come out of the stroke's point budget; the dashes are all still drawn.
TEST(KvDashes, RoundDashEndsOfAWidePenStopAtTheStrokesBudget)
{
    KvVectorDrawPen pen;
    pen.SetScale(1.0f);
    KvVDPStrokeSettings s;
    s.width = 20000;
    s.hasStyle = true;
    s.styleFlags = 0x14;
    s.pattern = {0.02f, -0.02f};
    KvInterfacePtr<IKvPolygon> in = NewPolygon(), out = NewPolygon();
    AddPath(in, {{0, 0, 0x11}, {0, 40, 0x18}, {40, 40, 0x18}, {40, 0, 0x14}});
    pen.Stroke(out, in, s);
    size_t points = 0, discs = 0;
    for (const auto& piece : KvTestContours(out)) {
        points += piece.size();
        discs += piece.size() == 8192;
    }
    EXPECT_EQ(discs, size_t(KV_STROKE_MAX_STAMP_POINTS / 8192));
    EXPECT_LT(points, size_t(2 * KV_STROKE_MAX_STAMP_POINTS));
    EXPECT_GT(out->GetContourCount() - discs, 1000u);  // a ribbon for every dash
}

TEST(KvDashes, CurvesBeyondTheWalkLimitAreSkipped)
{
    // A dashed curve of huge extent would walk forever; like a long segment it draws nothing.
    KvVectorDrawPen pen;
    pen.SetScale(1.0f);
    KvVDPStrokeSettings s;
    s.hasStyle = true;
    s.styleFlags = 4;
    s.pattern = {3, -2};
    KvInterfacePtr<IKvPolygon> in = NewPolygon(), out = NewPolygon();
    AddPath(in, {{0, 0, 0x11}, {0, 1e30f, 0x18}, {1e30f, 1e30f, 0x18}, {1e30f, 0, 0x14}});
    pen.Stroke(out, in, s);
    EXPECT_EQ(out->GetContourCount(), 0u);
}

TEST(KvDashes, PatternsThatCannotAdvanceStrokeSolidAndOffsetsAreClamped)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<float> pattern;
        float offset;
        size_t contours;  // of a closed square, bevel joins
    } cases[] = {
        {"empty", {}, 0, 8},
        {"zeros", {0, 0, 0}, 0, 8},
        {"tiny", {1e-9f, -1e-9f}, 0, 8},
        {"tiny on average", {0.02f, -1e-9f, 1e-9f, -1e-9f}, 0, 8},
        {"nan entry", {4, nan}, 0, 8},
        {"nan offset", {10, -30}, nan, 4 + 4},  // the dash at every corner's start, joins there
        {"huge offset", {10, -30}, 4e9f, 4 + 4},
        {"negative offset", {10, -30}, -40e6f, 4 + 4},
    };
    for (const Case& c : cases) {
        KvVectorDrawPen pen;
        KvVDPStrokeSettings s;
        s.hasStyle = true;
        s.styleFlags = 4;
        s.joinKind = 1;
        s.pattern = c.pattern;
        s.patternOffset = c.offset;
        KvInterfacePtr<IKvPolygon> in = NewPolygon(), out = NewPolygon();
        AddPath(in, {{0, 0, 0x10}, {40, 0, 0x14}, {40, 40, 0x14}, {0, 40, 0x14}});
        pen.Stroke(out, in, s);
        Contours cs = KvTestContours(out);
        EXPECT_TRUE(KvTestAllFinite(cs)) << c.name;
        EXPECT_EQ(cs.size(), c.contours) << c.name;
    }
}
