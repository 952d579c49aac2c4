// Map points and the per-line texture coordinates of the map geometry, against worked values.
#include <gtest/gtest.h>

#include <vector>

#include "KvGfxFillTestApp.h"
#include "KvGfxLib2/KvGfxBrushGraduated.h"
#include "KvGfxLib2/KvGfxDrawParams.h"
#include "KvGfxLib2/KvGfxFillGraduated.h"
#include "KvGfxLib2/KvGfxMapBase.h"
#include "KvGfxLib2/KvGfxTextureMapper2.h"
#include "KvUtil2/KvMatrixList.h"
#include "KvVector/KvPolygon.h"

namespace {

// One call of the scan line callback. The runs are copied, because the spans belong to the line
// passed in and need not outlive the call.
struct Call {
    LONG y, originX;
    float u, v, du, dv;
    std::vector<KvGfxSpan> runs;
};
// Shared by the tests, since the callback gets no place of its own to store results. Clear it
// before each drawing call, or the counts include earlier calls.
std::vector<Call> g_calls;

// Stands in for a real line painter and records its arguments. The steps arrive by pointer, so
// their values are taken at the time of the call.
LONG RecordCall(KvGfxMapRenderContext* ctx, KvGfxScanLine* line, float u, float v, float* du, float* dv)
{
    g_calls.push_back({line->y, ctx->originX, u, v, *du, *dv,
                       std::vector<KvGfxSpan>(line->spans, line->spans + line->spanCount)});
    return 0;
}

// Makes an edge with chosen values at the current line. The small triangle only serves the
// constructor, and the edge from point 0 to point 2 has height 1. The fields are then overwritten,
// and with q at 1 uq and vq equal u and v.
KvGfxMapEdge EdgeAt(float x, double uq, double vq, float q = 1.0f)
{
    KvFloatPoint tex[3] = {{0, 0}, {1, 0}, {0, 1}};
    KvVector3 pos[3] = {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}};
    KvGfxMapGradients g(tex, pos);
    KvGfxMapEdge e(g, pos, 0, 2);
    e.x = x;
    e.uq = uq;
    e.vq = vq;
    e.q = q;
    return e;
}

}  // namespace

TEST(KvGfxMapPointData, ClassifiesSortsAndCutsTheStrip)
{
    KvGfxMapPointData p;
    p.SetQuad(KvRect(0, 0, 64, 64), KvRect(10, 10, 74, 74));
    EXPECT_EQ(p.Classify(), KvGfxMapConstantW);  // weights 0 until set
    // Both rectangles are 64 by 64, so with equal weights of 1 only a shift remains. The next quad
    // doubles the size, which makes the map affine.
    p.SetUnitWeights();
    EXPECT_EQ(p.Classify(), KvGfxMapTranslate);
    EXPECT_EQ(p.bounds, KvRect(10, 10, 74, 74));
    p.SetQuad(KvRect(0, 0, 64, 64), KvRect(10, 10, 138, 138));
    p.SetUnitWeights();
    EXPECT_EQ(p.Classify(), KvGfxMapAffine);
    // One differing weight is enough to turn the map perspective.
    p.positions[2].z = 0.5f;
    EXPECT_EQ(p.Classify(), KvGfxMapPerspective);

    p.SetQuad(KvRect(0, 0, 10, 10), KvRect(0, 0, 10, 10));
    p.SortByY();
    // Sorting by y gives top right, top left, bottom right, bottom left. In that order any three
    // neighbouring points form a triangle, so the four points work as a strip.
    const float xs[4] = {10, 0, 10, 0}, ys[4] = {0, 0, 10, 10};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(p.positions[size_t(i)].x, xs[i]);
        EXPECT_EQ(p.positions[size_t(i)].y, ys[i]);
    }
    KvVector3 pos[3];
    KvFloatPoint tex[3];
    // The second corner is the third strip point, not the second. Exchanging corners in the first
    // triangle gives it the same winding as the next one.
    ASSERT_TRUE(p.GetTriangle(0, pos, tex));
    EXPECT_EQ(pos[0].x, 10);
    EXPECT_EQ(pos[1].y, 10);
    EXPECT_EQ(pos[1].x, 10);
    EXPECT_EQ(pos[2].x, 0);
    ASSERT_TRUE(p.GetTriangle(1, pos, tex));
    EXPECT_EQ(pos[0].x, 0);
    EXPECT_EQ(pos[0].y, 0);
    EXPECT_EQ(pos[1].x, 10);
    EXPECT_EQ(pos[2].y, 10);
    // Four strip points make two triangles, so index 2 must be refused.
    EXPECT_FALSE(p.GetTriangle(2, pos, tex));
}

TEST(KvGfxMapGeometry, AffineLinesStartAtThePixelCentre)
{
    KvGfxMapRenderContext ctx;
    ctx.mapKind = KvGfxMapAffine;
    KvGfxSpan run{0, 20, 1};
    KvGfxScanLine line{nullptr, 3, &run, 1};
    struct Case {
        float leftX;
        LONG originX;
        float centre;
    } cases[] = {{10.3f, 10, 10.5f}, {10.7f, 11, 11.5f}};
    for (const Case& c : cases) {
        // u equals the screen x along the line: u = x at both edges.
        KvGfxMapEdge left = EdgeAt(c.leftX, c.leftX, 0), right = EdgeAt(c.leftX + 8.0f, c.leftX + 8.0f, 0);
        g_calls.clear();
        KvGfxMapBase::DrawScanLine(&ctx, &line, nullptr, &left, &right, RecordCall);
        ASSERT_EQ(g_calls.size(), 1u);
        // A line starts at the first pixel whose centre is not left of the edge. For 10.3 that is
        // pixel 10 with centre 10.5. For 10.7 the centre 10.5 is already outside, so it is pixel
        // 11 and u is 11.5.
        EXPECT_EQ(g_calls[0].originX, c.originX);
        EXPECT_NEAR(g_calls[0].u, c.centre, 1e-5);
        EXPECT_NEAR(g_calls[0].du, 1.0f, 1e-6);
    }
    // Edges that meet give the stand-in width 0.001 rather than a division by zero.
    KvGfxMapEdge a = EdgeAt(5.0f, 1.0, 0), b = EdgeAt(5.0f, 2.0, 0);
    g_calls.clear();
    KvGfxMapBase::DrawScanLine(&ctx, &line, nullptr, &a, &b, RecordCall);
    ASSERT_EQ(g_calls.size(), 1u);
    // The difference in u is 2 - 1 = 1, and over a width of 0.001 that makes a step of 1000.
    EXPECT_NEAR(g_calls[0].du, 1000.0f, 0.1f);
}

TEST(KvGfxMapGeometry, PerspectiveLinesGoInSixteenPixelPieces)
{
    KvFloatPoint tex[3] = {{0, 0}, {100, 0}, {0, 100}};
    // The weight grows from 1 to 2 along x, so the step of u per pixel changes along the line and
    // a single step cannot serve all of it.
    KvVector3 pos[3] = {{0, 0, 1}, {100, 0, 2}, {0, 100, 1}};
    KvGfxMapGradients g(tex, pos);
    KvGfxMapEdge left = EdgeAt(0.0f, 0, 0), right = EdgeAt(60.0f, 0, 0);
    KvGfxMapRenderContext ctx;
    ctx.mapKind = KvGfxMapPerspective;
    KvGfxSpan runs[2] = {{0, 5, 2}, {20, 40, 1}};
    KvGfxScanLine line{nullptr, 0, runs, 2};
    g_calls.clear();
    KvGfxMapBase::DrawScanLine(&ctx, &line, &g, &left, &right, RecordCall);
    // The pieces start at 0, 16 and 32. The right edge is at 60, but the last run ends at 40, so
    // no fourth piece is sent.
    ASSERT_EQ(g_calls.size(), 3u);
    auto same = [](const KvGfxSpan& s, LONG x0, LONG x1, LONG kind) { return s.x0 == x0 && s.x1 == x1 && s.kind == kind; };
    ASSERT_EQ(g_calls[0].runs.size(), 1u);
    EXPECT_TRUE(same(g_calls[0].runs[0], 0, 5, 2));
    ASSERT_EQ(g_calls[1].runs.size(), 1u);
    // The run from 20 to 40 crosses the piece border at 32 and is split there, keeping its kind in
    // both parts.
    EXPECT_TRUE(same(g_calls[1].runs[0], 20, 32, 1));
    ASSERT_EQ(g_calls[2].runs.size(), 1u);
    EXPECT_TRUE(same(g_calls[2].runs[0], 32, 40, 1));
    // The origin is the start of the piece, not of the run: u belongs to pixel 16 although
    // painting begins at 20.
    EXPECT_EQ(g_calls[1].originX, 16);
    EXPECT_EQ(g_calls[2].originX, 32);
    // Each piece starts where the last one ended, with its own step.
    EXPECT_FLOAT_EQ(g_calls[1].u, g_calls[0].u + 16 * g_calls[0].du);
    EXPECT_NE(g_calls[0].du, g_calls[1].du);

    KvGfxSpan whole{0, 32, 1};
    KvGfxScanLine exact{nullptr, 0, &whole, 1};
    g_calls.clear();
    KvGfxMapBase::DrawScanLine(&ctx, &exact, &g, &left, &right, RecordCall);
    ASSERT_EQ(g_calls.size(), 3u);
    // A run that ends exactly on a piece border still causes a call for the next piece, with no
    // runs in it. A callback must therefore accept a span count of 0.
    EXPECT_TRUE(g_calls[2].runs.empty());
}

TEST(KvGfxMapGeometry, GradientBrushWalksTheStripLineByLine)
{
    KvGfxFillTestApp env;
    KvInterfacePtr<IKvGfxGradientMapper> grad;
    ASSERT_TRUE(env.app.GetSingleton(CLSID_KvGfxGradientMapper, IID_IKvGfxGradientMapper, &grad, 0, true));

    // A translated quad: texture (0, 0, 16, 8) placed at (4, 2); u = x - 4 + 0.5 at pixel centres.
    KvGfxMapPointData points;
    points.SetQuad(KvRect(0, 0, 16, 8), KvRect(4, 2, 20, 10));
    points.SetUnitWeights();
    KvInterfacePtr<IKvPolygon> polygon;
    polygon.Attach(new KvPolygon);
    polygon->AddRectangle(KvFloatRect(4.0f, 2.0f, 20.0f, 10.0f), false);
    KvGfxRegion clip(KvRect(0, 0, 32, 16));
    KvGfxDrawParams params(&clip);
    KvGfxMapRenderContext ctx;
    ctx.points = &points;
    ctx.sourceKind = KvGfxMapSourcePolygon;
    ctx.polygon = polygon;
    ctx.drawParams = &params;
    ctx.uMax = 16;
    ctx.vMax = 8;
    g_calls.clear();
    grad->Render(&ctx, RecordCall, false);
    EXPECT_EQ(ctx.mapKind, KvGfxMapTranslate);
    EXPECT_EQ(ctx.uMax, 15);  // the clamp maximum becomes inclusive
    ASSERT_EQ(g_calls.size(), 8u);
    for (size_t i = 0; i < g_calls.size(); ++i) {
        EXPECT_EQ(g_calls[i].y, LONG(2 + i));
        EXPECT_EQ(g_calls[i].originX, 4);
        // For a translation u is 4 - 4 = 0 at pixel 4, with no half pixel added. The affine map
        // further down does sample at the pixel centre.
        EXPECT_NEAR(g_calls[i].u, 0.0f, 1e-5);
        EXPECT_NEAR(g_calls[i].v, float(i), 1e-4);
        EXPECT_EQ(g_calls[i].du, 1.0f);
    }

    // Scaled by two: an affine map whose u advances half a texel per pixel.
    points.SetQuad(KvRect(0, 0, 16, 8), KvRect(4, 2, 36, 18));
    points.SetUnitWeights();
    polygon.Attach(new KvPolygon);
    polygon->AddRectangle(KvFloatRect(4.0f, 2.0f, 36.0f, 18.0f), false);
    // The context has to be given the new polygon, since it would otherwise go on with the
    // earlier, smaller one.
    ctx.polygon = polygon;
    // The draw parameters hold the address of this region, so changing it in place is enough. It
    // has to grow because the quad now reaches (36, 18).
    clip.SetRect(KvRect(0, 0, 40, 20));
    g_calls.clear();
    grad->Render(&ctx, RecordCall, false);
    EXPECT_EQ(ctx.mapKind, KvGfxMapAffine);
    ASSERT_EQ(g_calls.size(), 16u);
    for (const Call& c : g_calls) {
        EXPECT_NEAR(c.du, 0.5f, 1e-5);
        // Pixel 4 has its centre at 4.5, which is 0.5 right of the edge, and 0.5 * 0.5 = 0.25.
        EXPECT_NEAR(c.u, 0.25f, 1e-4);  // the centre of pixel 4
        // No half pixel enters v: the first line, y = 2, has v = 0.
        EXPECT_NEAR(c.v, (float(c.y) - 2.0f) * 0.5f, 1e-3);
    }
}

TEST(KvGfxMapBrushBase, PlacementByTranslationAndByOffset)
{
    KvGfxFillTestApp env;
    KvGfxBrushGraduated brush;
    brush.SetMapRect(KvRect(0, 0, 64, 64));
    KvMatrixList move;
    KvMatrix4x4 step;
    step.SetIdentity();
    step.Translate(2.7f, -1.2f, 0.0f);
    move.AppendStep(step);
    KvInterfacePtr<IKvPolygon> polygon;
    polygon.Attach(new KvPolygon);
    polygon->AddRectangle(KvFloatRect(0, 0, 10, 10), false);
    brush.PlaceForPolygon(polygon, &move);
    EXPECT_EQ(brush.mapMode, 0);
    // The shift drops its fraction towards zero, so 2.7 becomes 2 and -1.2 becomes -1, not -2.
    EXPECT_EQ(brush.destRect, KvRect(2, -1, 66, 63));
    EXPECT_EQ(brush.context.polygon, polygon.Get());  // a translation leaves the polygon

    brush.PlaceForPolygon(polygon, nullptr);
    // Without a matrix the rectangle is back at the map rectangle, so placements do not add up
    // from call to call.
    EXPECT_EQ(brush.destRect, KvRect(0, 0, 64, 64));

    const KvPoint offset(5, 3);
    brush.PlaceForLineData(nullptr, &offset);
    // The offset moves both corners: 64 + 5 = 69 and 64 + 3 = 67.
    EXPECT_EQ(brush.destRect, KvRect(5, 3, 69, 67));
    EXPECT_EQ(brush.context.uMax, 64);
    EXPECT_EQ(brush.context.sourceKind, KvGfxMapSourceCoverage);
}

// The setters the map brushes do not use yet: each keeps the corner order of SetQuad and
// recomputes the bounds where it moves positions.
TEST(KvGfxMapPointData, SettersBeyondTheQuadKeepCornerOrderAndBounds)
{
    KvGfxMapPointData p;
    // Only a negative coordinate shifts the set, and then both axes start at 0.
    const KvFloatPoint tex[3] = {{-2.0f, 5.0f}, {4.0f, 7.0f}, {1.0f, 9.0f}};
    const KvFloatPoint xy[3] = {{1.0f, 1.0f}, {9.0f, 2.0f}, {3.0f, 8.0f}};
    p.SetPointsFloat(3, tex, xy);
    // The smallest x is -2, so each x grows by 2 and 4 becomes 6. The smallest y is 5 and not
    // negative, yet y shifts as well, so 9 becomes 4.
    EXPECT_EQ(p.texCoords[0].x, 0.0f);
    EXPECT_EQ(p.texCoords[1].x, 6.0f);
    EXPECT_EQ(p.texCoords[0].y, 0.0f);
    EXPECT_EQ(p.texCoords[2].y, 4.0f);
    EXPECT_EQ(p.positions[1], KvVector3(9.0f, 2.0f, 0.0f));
    EXPECT_EQ(p.bounds, KvRect(1, 1, 9, 8));
    const KvFloatPoint plain[3] = {{2.0f, 5.0f}, {4.0f, 7.0f}, {1.0f, 9.0f}};
    p.SetPointsFloat(3, plain, xy);
    // With no negative coordinate the values stay as given, even though none of them starts at 0.
    EXPECT_EQ(p.texCoords[2].x, 1.0f);
    EXPECT_EQ(p.texCoords[0].y, 5.0f);

    const KvVector3 quad[4] = {{0, 0, 1}, {20, 0, 1}, {20, 10, 1}, {0, 10, 1}};
    p.SetPointsRect(4, KvRect(1, 2, 3, 4), quad);
    // The rectangle's corners are handed out as top left, top right, bottom right, bottom left,
    // matching the order of the positions above.
    const float us[4] = {1, 3, 3, 1}, vs[4] = {2, 2, 4, 4};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(p.texCoords[size_t(i)].x, us[i]) << i;
        EXPECT_EQ(p.texCoords[size_t(i)].y, vs[i]) << i;
    }
    EXPECT_EQ(p.bounds, KvRect(0, 0, 20, 10));

    const KvPoint ints[4] = {{7, 8}, {9, 10}, {11, 12}, {13, 14}};
    const KvRect before = p.bounds;
    // There is no count argument, so the array must have an entry for each point already set, four
    // here. Positions and bounds are not touched.
    p.SetTexCoords(ints);
    EXPECT_EQ(p.texCoords[3].x, 13.0f);
    EXPECT_EQ(p.texCoords[3].y, 14.0f);
    EXPECT_EQ(p.positions[2], KvVector3(20, 10, 1));
    EXPECT_EQ(p.bounds, before);

    // The z of a position is its weight. This one differs from the others so that the next two
    // calls can show whether they keep it.
    p.positions[1].z = 0.25f;
    EXPECT_TRUE(p.HasVaryingWeight());
    p.SetPositionRect(KvRect(5, 6, 15, 26));
    EXPECT_EQ(p.positions[1], KvVector3(15, 6, 0.25f));  // the weight stays
    EXPECT_EQ(p.positions[3], KvVector3(5, 26, 1));
    EXPECT_EQ(p.bounds, KvRect(5, 6, 15, 26));

    KvMatrixList list;
    KvMatrix4x4 step;
    step.SetIdentity();
    step.Translate(10.0f, -6.0f, 0.0f);
    list.AppendStep(step);
    p.Transform2D(list);
    EXPECT_EQ(p.positions[0], KvVector3(15, 0, 1));
    // Unlike SetPositionRect, Transform2D does not keep the differing weight: the 0.25 of point 1
    // is gone and the weights are equal again.
    EXPECT_FALSE(p.HasVaryingWeight());
    // The bounds follow the moved points: (5, 6, 15, 26) shifted by (10, -6) is (15, 0, 25, 20).
    EXPECT_EQ(p.bounds, KvRect(15, 0, 25, 20));
}

// Winding is read from the first two points around the centroid: corners in SetQuad order run
// clockwise on screen (y down), the reverse order counter-clockwise.
TEST(KvGfxMapPointData, WindingFromTheFirstTwoPointsAroundTheCentroid)
{
    KvGfxMapPointData p;
    p.SetQuad(KvRect(0, 0, 8, 8), KvRect(0, 0, 8, 8));
    // Seen from the centroid (4, 4), the first two points are (-4, -4) and (4, -4), with a cross
    // product of 32. In the reversed order they are (-4, -4) and (-4, 4), which gives -32.
    EXPECT_FALSE(p.IsCounterClockwise());
    const KvVector3 reversed[4] = {{0, 0, 1}, {0, 8, 1}, {8, 8, 1}, {8, 0, 1}};
    p.SetPositions(reversed);
    EXPECT_TRUE(p.IsCounterClockwise());
}
