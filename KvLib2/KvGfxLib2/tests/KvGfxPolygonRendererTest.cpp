// The renderer's entries that take the surface library's records: clip regions, draw parameters
// and 8-bit planes, turned into the scan converter's rectangles and mask views; and its published
// positional form, which must say the same as the named request.
#include <gtest/gtest.h>

#include <algorithm>

#include "KvGfxLib2/KvDIBAlphaSurface.h"
#include "KvGfxLib2/KvGfxDrawParams.h"
#include "KvGfxLib2/KvGfxPolygonRenderer.h"
#include "KvGfxLib2/KvGfxSurfaceLock.h"
#include "KvVector/tests/KvCoverageCapture.h"

namespace {

// A 20 x 20 clip with a 6 x 6 hole in the middle and a 2-pixel notch on the right edge.
KvGfxRegion FrameRegion()
{
    KvGfxRegion r;
    r.UnionRect(KvRect(0, 0, 20, 20));
    r.SubtractRect(KvRect(7, 7, 13, 13));
    r.SubtractRect(KvRect(18, 2, 20, 4));
    return r;
}

bool InFrame(LONG x, LONG y)
{
    if (x < 0 || x >= 20 || y < 0 || y >= 20)
        return false;
    if (x >= 7 && x < 13 && y >= 7 && y < 13)
        return false;
    return !(x >= 18 && y >= 2 && y < 4);
}

// A slanted shape whose edges cross the hole, the notch and the outer border.
KvInterfacePtr<IKvPolygon> Slanted() { return KvMakePolygon({{{-2.3f, 1.5f}, {21.7f, -1.25f}, {19.4f, 22.1f}, {3.6f, 17.8f}}}); }

KvCoverageCapture Unclipped(IKvPolygon* poly, KvGfxDrawParams* params = nullptr)
{
    KvCoverageCapture cap;
    KvGfxPolygonRenderer r;
    r.RenderPolygon({.polygon = poly, .params = params}, &KvCoverageCapture::Callback, &cap);
    return cap;
}

// Whether pixel x of row y was handed over in a fully covered run.
bool FullAt(const KvCoverageCapture& cap, LONG x, LONG y)
{
    auto r = cap.rows.find(y);
    if (r == cap.rows.end())
        return false;
    for (const KvGfxSpan& s : r->second.spans)
        if (s.kind == KV_SPAN_FULL && x >= s.x0 && x < s.x1)
            return true;
    return false;
}

struct Plane {
    KvInterfacePtr<KvDIBAlphaSurface> p{new KvDIBAlphaSurface()};
    IKvAlphaSurface* Get() const { return p.Get(); }
    void Set(LONG x, LONG y, BYTE v)
    {
        KvGfxSurfaceLock lock(Get(), KvRect(x, y, x + 1, y + 1), KvGfxAccess::ReadWrite);
        *lock.Get()->GetPixelAddress(x, y) = v;
    }
};

}  // namespace

TEST(KvPolygonRendererRegions, ClipRegionWithHolesKeepsTheCoverageOutsideThem)
{
    auto poly = Slanted();
    const KvCoverageCapture ref = Unclipped(poly);
    KvGfxRegion clip = FrameRegion();
    KvGfxDrawParams params(&clip);
    KvCoverageCapture cap;
    KvGfxPolygonRenderer r;
    r.RenderPolygon({.polygon = poly, .params = &params}, &KvCoverageCapture::Callback, &cap);
    EXPECT_TRUE(cap.runsOrdered);
    int inside = 0;
    for (LONG y = -3; y < 24; ++y)
        for (LONG x = -3; x < 24; ++x) {
            // The clip's corners cut rows into other bands than the polygon alone, so the band
            // weights may round one step apart.
            if (InFrame(x, y))
                ASSERT_NEAR(cap.At(x, y), ref.At(x, y), 1) << x << "," << y;
            else
                ASSERT_EQ(cap.At(x, y), 0) << x << "," << y;
            inside += cap.At(x, y) == 255;
        }
    EXPECT_GT(inside, 200);
    // Rows wholly inside the hole's band still arrive, cut around it.
    ASSERT_TRUE(cap.rows.count(9));
    for (const KvGfxSpan& s : cap.rows[9].spans)
        EXPECT_TRUE(s.x1 <= 7 || s.x0 >= 13 || s.x0 == s.x1) << s.x0 << ".." << s.x1;
}

TEST(KvPolygonRendererRegions, EmptyInfiniteAndMissingClips)
{
    auto poly = Slanted();
    const KvCoverageCapture ref = Unclipped(poly);
    KvGfxPolygonRenderer r;
    KvGfxRegion empty;
    KvGfxDrawParams emptyParams(&empty);
    KvCoverageCapture none;
    r.RenderPolygon({.polygon = poly, .params = &emptyParams}, &KvCoverageCapture::Callback, &none);
    EXPECT_TRUE(none.rows.empty());

    KvGfxRegion all;
    all.SetInfinite();
    KvGfxDrawParams allParams(&all);
    KvGfxDrawParams unset;  // no clip set: treated as no clip rather than read through null
    for (KvGfxDrawParams* p : {&allParams, &unset}) {
        KvCoverageCapture cap;
        r.RenderPolygon({.polygon = poly, .params = p}, &KvCoverageCapture::Callback, &cap);
        ASSERT_EQ(cap.rows.size(), ref.rows.size());
        for (const auto& [y, row] : ref.rows)
            EXPECT_EQ(cap.rows[y].pixels, row.pixels) << y;
    }
}

TEST(KvPolygonRendererRegions, OpacityIsLeftToTheConsumer)
{
    // The brushes weight their colour by the parameters' opacity; coverage weighted here too would
    // apply it twice.
    auto poly = Slanted();
    KvGfxRegion clip = FrameRegion();
    KvGfxDrawParams opaque(&clip), faint(&clip);
    faint.opacity = 40;
    KvCoverageCapture a, b;
    KvGfxPolygonRenderer r;
    r.RenderPolygon({.polygon = poly, .params = &opaque}, &KvCoverageCapture::Callback, &a);
    r.RenderPolygon({.polygon = poly, .params = &faint}, &KvCoverageCapture::Callback, &b);
    ASSERT_EQ(a.rows.size(), b.rows.size());
    for (const auto& [y, row] : a.rows)
        EXPECT_EQ(b.rows[y].pixels, row.pixels) << y;
}

TEST(KvPolygonRendererRegions, MaskPlaneWeightsAndClipsAtItsOffset)
{
    // A 6 x 5 plane at (0, 0), moved by (4, 3): it covers x 4..9, y 3..7.
    Plane plane;
    ASSERT_TRUE(plane.Get()->Create(KvRect(0, 0, 6, 5), 0));
    plane.Set(1, 1, 255);  // (5, 4) masked out
    plane.Set(3, 2, 128);  // (7, 5) about halved
    KvPoint offset(4, 3);
    auto poly = Slanted();
    KvGfxRegion clip = FrameRegion();
    KvGfxDrawParams params(&clip);
    for (KvGfxDrawParams* p : {static_cast<KvGfxDrawParams*>(nullptr), &params}) {
        const KvCoverageCapture ref = Unclipped(poly, p);
        KvCoverageCapture cap;
        KvGfxPolygonRenderer r;
        r.RenderPolygon({.polygon = poly, .params = p, .mask = plane.Get(), .maskOffset = &offset},
                        &KvCoverageCapture::Callback, &cap);
        EXPECT_EQ(cap.order, (std::vector<LONG>{3, 4, 5, 6, 7}));
        for (LONG y = 0; y < 20; ++y)
            for (LONG x = 0; x < 20; ++x) {
                const bool inPlane = x >= 4 && x < 10 && y >= 3 && y < 8;
                const int c = inPlane ? ref.At(x, y) : 0;
                const int m = (x == 5 && y == 4) ? 255 : (x == 7 && y == 5) ? 128 : 0;
                // Full runs take 255 - mask; coverage bytes are scaled, so 255 becomes 254.
                const int want = !inPlane ? 0 : FullAt(ref, x, y) ? 255 - m : (c * (255 - m)) >> 8;
                ASSERT_EQ(cap.At(x, y), want) << x << "," << y;
            }
    }
    // A plane without pixels draws nothing.
    Plane bare;
    KvCoverageCapture cap;
    KvGfxPolygonRenderer r;
    r.RenderPolygon({.polygon = poly, .mask = bare.Get(), .maskOffset = &offset}, &KvCoverageCapture::Callback, &cap);
    EXPECT_TRUE(cap.rows.empty());
}

TEST(KvPolygonRendererRegions, MaskEndingInAClipHoleDeliversNothingInTheHole)
{
    // Rows 7..12 of the frame have a hole at x 7..12. A plane ending at x 10 ends the delivered row
    // inside the hole, after the last run that starts before it; the rows cut into bands (vertices
    // at y 9.5 and 10.25) have gathered the polygon's interior across the hole in their coverage,
    // and none of it may reach the consumer.
    auto poly = KvMakePolygon({{{-2.f, -1.f}, {22.f, -1.f}, {23.f, 9.5f}, {22.f, 21.f}, {-2.f, 21.f}, {-3.f, 10.25f}}});
    KvGfxRegion clip = FrameRegion();
    KvGfxDrawParams params(&clip);
    Plane plane;
    ASSERT_TRUE(plane.Get()->Create(KvRect(0, 0, 10, 20), 0));
    KvPoint origin(0, 0);
    KvCoverageCapture cap;
    KvGfxPolygonRenderer r;
    r.RenderPolygon({.polygon = poly, .params = &params, .mask = plane.Get(), .maskOffset = &origin},
                    &KvCoverageCapture::Callback, &cap);
    ASSERT_FALSE(cap.rows.empty());
    for (LONG y = 0; y < 20; ++y)
        for (LONG x = 0; x < 20; ++x) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            if (!InFrame(x, y) || x >= 10)
                EXPECT_EQ(cap.At(x, y), 0);
            else
                EXPECT_GT(cap.At(x, y), 0);
        }
}

TEST(KvPolygonRendererRegions, PositionalFormIsTheNamedRequest)
{
    // Two overlapping squares of one orientation (the fill rule decides their overlap) under the
    // frame (uncovered runs appear inside it), with and without a plane placed over part of them.
    auto poly = KvMakePolygon({{{1.5f, 1.25f}, {14.5f, 1.25f}, {14.5f, 14.75f}, {1.5f, 14.75f}},
                               {{6.25f, 5.5f}, {18.5f, 5.5f}, {18.5f, 18.5f}, {6.25f, 18.5f}}});
    KvGfxRegion clip = FrameRegion();
    KvGfxDrawParams params(&clip);
    Plane plane;
    ASSERT_TRUE(plane.Get()->Create(KvRect(0, 0, 12, 12), 0));
    plane.Set(3, 4, 200);
    KvPoint offset(2, 3);
    struct Case {
        BYTE nonZero, ignored, uncovered;
        bool masked;
    };
    for (const Case c : {Case{0, 0, 0, false}, Case{1, 0, 0, false}, Case{0, 1, 0, false}, Case{0, 0, 1, false},
                         Case{1, 1, 1, false}, Case{1, 0, 0, true}, Case{0, 1, 1, true}}) {
        SCOPED_TRACE(testing::Message() << int(c.nonZero) << int(c.ignored) << int(c.uncovered) << c.masked);
        KvGfxPolygonRenderer r;
        KvCoverageCapture positional, named;
        r.RenderAntiAliased(&KvCoverageCapture::Callback, &positional, poly, nullptr, &params, c.nonZero, c.ignored,
                            c.uncovered, c.masked ? plane.Get() : nullptr, c.masked ? &offset : nullptr);
        r.RenderPolygon({.polygon = poly,
                         .params = &params,
                         .nonZeroWinding = c.nonZero != 0,
                         .uncoveredRuns = c.uncovered != 0,
                         .mask = c.masked ? plane.Get() : nullptr,
                         .maskOffset = c.masked ? &offset : nullptr},
                        &KvCoverageCapture::Callback, &named);
        ASSERT_FALSE(named.rows.empty());
        ASSERT_EQ(positional.order, named.order);
        for (const auto& [y, row] : named.rows) {
            const KvCapturedRow& other = positional.rows[y];
            ASSERT_EQ(other.pixels, row.pixels) << y;
            ASSERT_EQ(other.spans.size(), row.spans.size()) << y;
            for (size_t i = 0; i < row.spans.size(); ++i) {
                EXPECT_EQ(other.spans[i].x0, row.spans[i].x0) << y;
                EXPECT_EQ(other.spans[i].x1, row.spans[i].x1) << y;
                EXPECT_EQ(other.spans[i].kind, row.spans[i].kind) << y;
            }
        }
        // The request's flags reach the converter: the overlap (13, 13) is covered by the
        // non-zero rule only, and uncovered runs appear only on request.
        if (!c.masked) {
            EXPECT_EQ(named.At(13, 13), c.nonZero ? 255 : 0);
        }
        bool uncoveredRun = false;
        for (const auto& [y, row] : named.rows)
            for (const KvGfxSpan& s : row.spans)
                uncoveredRun |= s.kind == KV_SPAN_UNCOVERED && s.x1 > s.x0;
        EXPECT_EQ(uncoveredRun, c.uncovered != 0 && !c.masked);
    }
}

TEST(KvPolygonRendererRegions, SectionsSendThePlaneOverTheRegion)
{
    Plane plane;
    ASSERT_TRUE(plane.Get()->Create(KvRect(0, 0, 16, 16), 0));
    for (LONG y = 0; y < 16; ++y)
        for (LONG x = 0; x < 16; ++x)
            plane.Set(x, y, static_cast<BYTE>(x * 16 + y));
    KvPoint offset(5, 5);  // the plane covers 5..20 on both axes
    KvGfxRegion clip = FrameRegion();
    KvGfxDrawParams params(&clip);
    for (BYTE invert : {0, 1}) {
        KvCoverageCapture cap;
        KvGfxPolygonRenderer r;
        r.RenderSections(&KvCoverageCapture::Callback, &cap, plane.Get(), &offset, &params, invert);
        EXPECT_TRUE(cap.runsOrdered);
        EXPECT_EQ(cap.rows.size(), 15u);
        for (LONG y = 0; y < 22; ++y)
            for (LONG x = 0; x < 22; ++x) {
                const bool in = InFrame(x, y) && x >= 5 && y >= 5;
                const int v = (x - 5) * 16 + (y - 5);
                ASSERT_EQ(cap.At(x, y), in ? (invert ? 255 - v : v) : 0) << x << "," << y;
            }
    }
    KvCoverageCapture cap;
    KvGfxPolygonRenderer r;
    r.RenderSections(&KvCoverageCapture::Callback, &cap, plane.Get(), &offset, nullptr, 0);
    EXPECT_TRUE(cap.rows.empty());
}

// The strips go into the region on top of what it held: a 100 x 40 rectangle in strips of 10
// gives rows 2 .. 32 (the first strip starts a quarter strip down), beside the rectangle there.
TEST(KvPolygonRendererRegions, StripsAreAddedToTheRegion)
{
    KvGfxPolygonRenderStrips strips;
    KvGfxRegion region;
    region.UnionRect(KvRect(200, 0, 210, 5));
    auto rect = KvMakePolygon({{{0, 0}, {100, 0}, {100, 40}, {0, 40}}});
    EXPECT_TRUE(strips.RenderStrips(rect, nullptr, &region, 5, 10, 0));
    int count = 0;
    KvRect* rects = region.GetRects(&count);
    ASSERT_NE(rects, nullptr);
    KvRect box{1000, 1000, -1000, -1000};
    LONG area = 0;
    for (int i = 0; i < count; ++i) {
        box.left = std::min(box.left, rects[i].left), box.top = std::min(box.top, rects[i].top);
        box.right = std::max(box.right, rects[i].right), box.bottom = std::max(box.bottom, rects[i].bottom);
        area += (rects[i].right - rects[i].left) * (rects[i].bottom - rects[i].top);
    }
    EXPECT_EQ(area, 100 * 30 + 10 * 5);
    EXPECT_EQ(box.top, 0);
    EXPECT_EQ(box.bottom, 32);

    // Nothing as wide as the minimum width, and no region: nothing added, the answer says whether
    // the region holds anything.
    KvGfxRegion empty;
    auto thin = KvMakePolygon({{{0, 0}, {3, 0}, {3, 40}, {0, 40}}});
    EXPECT_FALSE(strips.RenderStrips(thin, nullptr, &empty, 5, 10, 0));
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_FALSE(strips.RenderStrips(rect, nullptr, nullptr, 5, 10, 0));
}
