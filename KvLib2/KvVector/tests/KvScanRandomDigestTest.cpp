// Pins the exact delivery of the scan converter for many generated polygons, so that work on the
// sweep, the edge storage and the coverage loops cannot change a byte: self-crossing stars, curves,
// shapes on the quarter-row grid (horizontal edges, shared vertices, parallel edges), slivers,
// edges reaching far beyond the row buffer, stroke-like unions of many small overlapping
// contours, under both fill rules, with no clip, one clip rectangle or a banded region, with and
// without uncovered runs and a mask. One renderer serves every case, as a brush reuses it.
//
// The digests were recorded from the converter as it stood before its speed work. To record them
// again (only when the delivery is meant to change), run the test with
// KV_RECORD_SCAN_DIGESTS=<file> and put the file in place of KvScanRandomDigests.inc.
#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

#include "KvVector/KvPolygon.h"
#include "KvCoverageCapture.h"
#include "KvDeliveryDigest.h"
#include "KvTestRandom.h"
#include "KvVector/KvPolygonRenderer.h"

namespace {

struct Random : KvTestRandom {
    using KvTestRandom::KvTestRandom;
    int Int(int lo, int hi) { return lo + static_cast<int>(Next() % static_cast<uint32_t>(hi - lo + 1)); }
    // Multiples of 1/64 (or of 1/4 on the grid), exact in float.
    float Coord(int lo, int hi, bool grid) { return static_cast<float>(Int(lo * 64, hi * 64) & (grid ? ~15 : ~0)) / 64.0f; }
};

// Sine and cosine by their series, in plain arithmetic, so that no library version moves a point.
double Sine(double a)
{
    while (a > 3.14159265358979)
        a -= 6.28318530717959;
    double term = a, sum = a;
    for (int k = 1; k < 12; ++k) {
        term *= -a * a / ((2 * k) * (2 * k + 1));
        sum += term;
    }
    return sum;
}
float Sin(double a) { return static_cast<float>(Sine(a)); }
float Cos(double a) { return static_cast<float>(Sine(a + 1.5707963267949)); }

struct Contour {
    std::vector<float> x, y;
    std::vector<BYTE> types;
};

void AddTo(IKvPolygon* poly, const Contour& c)
{
    float *x, *y;
    BYTE* t;
    poly->AddContour(&x, &y, &t, static_cast<DWORD>(c.x.size()), true, false);
    for (size_t i = 0; i < c.x.size(); ++i) {
        x[i] = c.x[i];
        y[i] = c.y[i];
        t[i] = c.types[i];
    }
}

Contour RandomContour(Random& r, int size, bool grid, bool curves, int points)
{
    Contour c;
    for (int i = 0; i < points; ++i) {
        c.x.push_back(r.Coord(-size / 8, size + size / 8, grid));
        c.y.push_back(r.Coord(-size / 8, size + size / 8, grid));
        c.types.push_back(i == 0 ? KV_PT_MOVETO_CLOSED : KV_PT_LINETO);
    }
    if (curves)  // runs of two control points between the line-to points
        for (int i = 1; i + 2 < points; i += 3 + r.Int(0, 1))
            c.types[i] = c.types[i + 1] = KV_PT_CUBIC;
    return c;
}

// A star about a centre: every other point far out, so that its edges cross one another.
Contour Star(Random& r, int size)
{
    Contour c;
    const int n = r.Int(5, 23);
    const float cx = r.Coord(0, size, false), cy = r.Coord(0, size, false);
    for (int i = 0; i < n; ++i) {
        const int k = (i * (n / 2 + (n % 2 ? 0 : 1))) % n;  // step through the points to cross
        const float radius = static_cast<float>(size) * (0.2f + 0.3f * static_cast<float>(k % 3));
        const double a = 6.28318530717959 * k / n;
        c.x.push_back(cx + radius * Cos(a));
        c.y.push_back(cy + radius * Sin(a));
        c.types.push_back(i == 0 ? KV_PT_MOVETO_CLOSED : KV_PT_LINETO);
    }
    return c;
}

// What a pen makes of a polyline: one quadrilateral per segment and a small polygon per joint,
// all overlapping, with many short edges and near-parallel neighbours.
void StrokeLike(Random& r, IKvPolygon* poly, int size)
{
    const int n = r.Int(3, 25);
    const float w = static_cast<float>(r.Int(1, 24)) / 8.0f;
    float px = r.Coord(0, size, false), py = r.Coord(0, size, false);
    for (int i = 0; i < n; ++i) {
        const float qx = px + r.Coord(-size / 4, size / 4, false), qy = py + r.Coord(-size / 4, size / 4, false);
        const float dx = qx - px, dy = qy - py;
        const float len = __builtin_sqrtf(dx * dx + dy * dy);
        if (len > 0) {
            const float nx = -dy / len * w, ny = dx / len * w;
            Contour q;
            q.x = {px + nx, qx + nx, qx - nx, px - nx};
            q.y = {py + ny, qy + ny, qy - ny, py - ny};
            q.types = {KV_PT_MOVETO_CLOSED, KV_PT_LINETO, KV_PT_LINETO, KV_PT_LINETO};
            AddTo(poly, q);
        }
        Contour joint;
        const int m = r.Int(4, 12);
        for (int k = 0; k < m; ++k) {
            const double a = 6.28318530717959 * k / m;
            joint.x.push_back(qx + w * Cos(a));
            joint.y.push_back(qy + w * Sin(a));
            joint.types.push_back(k == 0 ? KV_PT_MOVETO_CLOSED : KV_PT_LINETO);
        }
        AddTo(poly, joint);
        px = qx, py = qy;
    }
}

// A banded region: bands from top to bottom, each with x-disjoint rectangles from left to right.
std::vector<KvRect> RandomRegion(Random& r, int size)
{
    std::vector<KvRect> rects;
    LONG top = r.Int(-size / 4, size / 2);
    const int bands = r.Int(1, 5);
    for (int b = 0; b < bands; ++b) {
        const LONG bottom = top + r.Int(1, size / 2 + 1);
        LONG left = r.Int(-size / 4, size / 2);
        const int count = r.Int(1, 4);
        for (int i = 0; i < count; ++i) {
            const LONG right = left + r.Int(1, size / 2 + 1);
            rects.push_back(KvRect(left, top, right, bottom));
            left = right + r.Int(1, size / 4 + 1);
        }
        top = bottom + r.Int(0, 3);
    }
    return rects;
}

struct Case {
    KvInterfacePtr<IKvPolygon> polygon;
    std::vector<KvRect> clip;
    BYTE nonZero = 0, uncovered = 0;
    bool masked = false;
    std::vector<BYTE> maskBits;
    KvPolygonCoverageMask mask{};
};

Case MakeCase(int index)
{
    Random r(static_cast<uint64_t>(index) + 1);
    Case c;
    c.polygon.Attach(new KvPolygon);
    const int shape = index % 8;
    const int size = (shape == 6) ? r.Int(2, 6) : r.Int(8, 220);
    switch (shape) {
    case 0:  // straight contours, points anywhere
    case 1:  // with curves
        for (int k = r.Int(1, 4); k > 0; --k)
            AddTo(c.polygon, RandomContour(r, size, false, shape == 1, r.Int(3, 40)));
        break;
    case 2:  // self-crossing stars, some overlapping
        for (int k = r.Int(1, 3); k > 0; --k)
            AddTo(c.polygon, Star(r, size));
        break;
    case 3:  // on the quarter-row grid: horizontal and vertical edges, shared points
    case 4:
        for (int k = r.Int(1, 4); k > 0; --k)
            AddTo(c.polygon, RandomContour(r, size, true, shape == 4, r.Int(3, 30)));
        break;
    case 5:  // stroke-like unions
        StrokeLike(r, c.polygon, size);
        break;
    case 6:  // slivers and sub-pixel shapes
        for (int k = r.Int(1, 3); k > 0; --k)
            AddTo(c.polygon, RandomContour(r, size, false, k == 2, r.Int(3, 8)));
        break;
    default: {  // edges reaching far beyond the bounds and the row buffer
        Contour far = RandomContour(r, size, false, false, r.Int(3, 9));
        for (size_t i = 0; i < far.x.size(); i += 2)
            far.x[i] += static_cast<float>(r.Int(-6000, 6000));
        AddTo(c.polygon, far);
        break;
    }
    }
    c.nonZero = static_cast<BYTE>(r.Int(0, 1));
    switch (r.Int(0, 3)) {
    case 0:
        break;  // the polygon's own covering rectangle
    case 1: {
        // One draw a statement, bottom first and left last as the pinned digests were made: the
        // order in which a call's arguments are evaluated is the compiler's choice.
        const LONG bottom = r.Int(size / 2, size + 10);
        const LONG right = r.Int(size / 2, size + 10);
        const LONG top = r.Int(-10, size / 2);
        const LONG left = r.Int(-10, size / 2);
        c.clip.push_back(KvRect(left, top, right, bottom));
        break;
    }
    default:
        c.clip = RandomRegion(r, size);
        break;
    }
    c.uncovered = static_cast<BYTE>(r.Int(0, 3) == 0);
    if (r.Int(0, 4) == 0) {
        c.masked = true;
        const LONG left = r.Int(-5, size / 2), top = r.Int(-5, size / 2);
        const LONG w = r.Int(1, size), h = r.Int(1, size);
        c.maskBits.resize(static_cast<size_t>(w * h));
        for (BYTE& b : c.maskBits)
            b = static_cast<BYTE>(r.Int(0, 3) == 0 ? 0 : r.Int(0, 255));
        c.mask = {c.maskBits.data(), w, KvRect(left, top, left + w, top + h)};
    }
    return c;
}

#include "KvScanRandomDigests.inc"

// A row delivered by a part of the drawing: its coverage and its runs as the whole drawing has them.
void ExpectRowOfTheWhole(const KvCoverageCapture& parts, LONG y, const KvCapturedRow& row)
{
    auto found = parts.rows.find(y);
    ASSERT_NE(found, parts.rows.end()) << "row " << y << " missing";
    EXPECT_EQ(found->second.pixels, row.pixels) << "row " << y;
    ASSERT_EQ(found->second.spans.size(), row.spans.size()) << "row " << y;
    for (size_t s = 0; s < row.spans.size(); ++s) {
        EXPECT_EQ(found->second.spans[s].x0, row.spans[s].x0) << "row " << y;
        EXPECT_EQ(found->second.spans[s].x1, row.spans[s].x1) << "row " << y;
        EXPECT_EQ(found->second.spans[s].kind, row.spans[s].kind) << "row " << y;
    }
}

}  // namespace

TEST(KvScanRandomDigest, GeneratedPolygonsDeliverTheRecordedRows)
{
    const char* record = std::getenv("KV_RECORD_SCAN_DIGESTS");
    FILE* out = record ? std::fopen(record, "w") : nullptr;
    constexpr int kCases = sizeof kDigests / sizeof kDigests[0];
    static_assert(kCases > 0);
    const int cases = out ? 1200 : kCases;
    if (out)
        std::fprintf(out, "const uint64_t kDigests[] = {\n");
    KvPolygonRenderer renderer;
    int mismatches = 0;
    for (int i = 0; i < cases; ++i) {
        Case c = MakeCase(i);
        KvDeliveryDigest d;
        d.withRunCount = true;
        renderer.RenderClipped({.polygon = c.polygon,
                                .clipRects = c.clip.empty() ? nullptr : c.clip.data(),
                                .clipCount = static_cast<DWORD>(c.clip.size()),
                                .nonZeroWinding = c.nonZero != 0,
                                .uncoveredRuns = c.uncovered != 0,
                                .mask = c.masked ? &c.mask : nullptr},
                               &KvDeliveryDigest::Callback, &d);
        if (out) {
            std::fprintf(out, "    0x%016llxull,\n", static_cast<unsigned long long>(d.h));
        } else if (d.h != kDigests[i] && ++mismatches <= 20) {
            ADD_FAILURE() << "case " << i << " (shape " << i % 8 << ")";
        }
    }
    if (out) {
        std::fprintf(out, "};\n");
        std::fclose(out);
    }
    EXPECT_EQ(mismatches, 0);
}

// A request that delivers only some rows sweeps the rest all the same: the rows it delivers are
// exactly the whole drawing's (a clip cut to those rows instead meets the edges above them at
// once and may differ in a row's last bits), and it delivers no other row. The generated
// polygons (crossings, near-horizontal edges, regions, masks, uncovered runs) over windows of
// rows at every height, cut inside and at the edges of the drawing.
TEST(KvScanRandomDigest, DeliveredRowsOfAWindowAreTheWholeDrawingsRows)
{
    KvPolygonRenderer renderer;
    int windows = 0;
    for (int i = 0; i < 240; ++i) {
        Case c = MakeCase(i);
        KvPolygonRenderRequest request{.polygon = c.polygon,
                                       .clipRects = c.clip.empty() ? nullptr : c.clip.data(),
                                       .clipCount = static_cast<DWORD>(c.clip.size()),
                                       .nonZeroWinding = c.nonZero != 0,
                                       .uncoveredRuns = c.uncovered != 0,
                                       .mask = c.masked ? &c.mask : nullptr};
        KvCoverageCapture whole;
        renderer.RenderClipped(request, &KvCoverageCapture::Callback, &whole);
        if (whole.rows.empty())
            continue;
        const LONG first = whole.rows.begin()->first, last = whole.rows.rbegin()->first;
        for (const auto& [top, bottom] : {std::pair<LONG, LONG>{first - 3, first + 1}, {first + 1, (first + last) / 2 + 1},
                                          {(first + last) / 2, last + 5}, {first + 2, first + 3}}) {
            if (top >= bottom)
                continue;
            SCOPED_TRACE(testing::Message() << "case " << i << ", rows " << top << " .. " << bottom);
            KvPolygonRenderRequest part = request;
            part.deliverTop = top;
            part.deliverBottom = bottom;
            KvCoverageCapture rows;
            renderer.RenderClipped(part, &KvCoverageCapture::Callback, &rows);
            ++windows;
            for (const auto& [y, row] : rows.rows)
                EXPECT_TRUE(y >= top && y < bottom) << "row " << y << " delivered";
            for (const auto& [y, row] : whole.rows) {
                if (y >= top && y < bottom)
                    ExpectRowOfTheWhole(rows, y, row);
            }
        }
    }
    EXPECT_GT(windows, 500);
}

// A drawing delivered band by band, as the host draws it, goes on from where the band above left
// the sweep: every row must come out as the whole drawing's. Bands one row high start at every
// row (vertices and horizontal runs on the band's top, crossings in a row's last thousandth,
// curves cut anywhere), taller ones skip rows; between the bands of one case the other cases are
// drawn in the same renderer, so a sweep kept for one polygon is never taken for another, and a
// band that starts above where the kept sweep stopped sweeps from the top again.
TEST(KvScanRandomDigest, BandsDrawnInTurnAreTheWholeDrawingsRows)
{
    KvPolygonRenderer renderer;
    struct Drawing {
        Case c;
        KvPolygonRenderRequest request;
        std::map<LONG, KvCapturedRow> whole;
        KvCoverageCapture parts;
        LONG next = 0, first = 0, last = 0;
    };
    const LONG heights[] = {1, 3, 1, 7, 2, 16};
    std::vector<std::unique_ptr<Drawing>> drawings;
    for (int i = 0; i < 240; i += 3) {
        auto d = std::make_unique<Drawing>();
        d->c = MakeCase(i);
        d->request = {.polygon = d->c.polygon,
                      .clipRects = d->c.clip.empty() ? nullptr : d->c.clip.data(),
                      .clipCount = static_cast<DWORD>(d->c.clip.size()),
                      .nonZeroWinding = d->c.nonZero != 0,
                      .uncoveredRuns = d->c.uncovered != 0,
                      .mask = d->c.masked ? &d->c.mask : nullptr};
        KvCoverageCapture whole;
        renderer.RenderClipped(d->request, &KvCoverageCapture::Callback, &whole);
        if (whole.rows.empty())
            continue;
        d->whole = std::move(whole.rows);
        d->first = d->whole.begin()->first - 1;
        d->last = d->whole.rbegin()->first + 2;
        d->next = d->first;
        drawings.push_back(std::move(d));
    }
    ASSERT_GT(drawings.size(), 40u);
    // Round after round every drawing gets its next band; now and then one draws a band again
    // from a row above where it stands.
    for (int round = 0; round < 4000; ++round) {
        bool any = false;
        for (size_t k = 0; k < drawings.size(); ++k) {
            Drawing& d = *drawings[k];
            if (d.next >= d.last)
                continue;
            any = true;
            const LONG top = d.next, bottom = std::min(d.last, top + heights[(round + k) % std::size(heights)]);
            KvPolygonRenderRequest part = d.request;
            part.deliverTop = top;
            // A drawing's last band delivers the rows to its end, as a layer's last band does.
            part.deliverBottom = bottom < d.last ? bottom : KvPolygonRenderRequest{}.deliverBottom;
            if ((round + k) % 11 == 5 && top > d.first + 4) {
                KvCoverageCapture again;  // rows above the kept sweep: swept from the top
                part.deliverTop = top - 4;
                renderer.RenderClipped(part, &KvCoverageCapture::Callback, &again);
                for (const auto& [y, row] : again.rows)
                    d.parts.rows[y] = row;
            } else {
                renderer.RenderClipped(part, &KvCoverageCapture::Callback, &d.parts);
            }
            d.next = bottom;
        }
        if (!any)
            break;
        // Early on, the drawings not yet done keep their sweeps.
        if (round == 2) {
            EXPECT_GT(renderer.KeptSweepBytes(), 0u);
        }
    }
    for (size_t k = 0; k < drawings.size(); ++k) {
        const Drawing& d = *drawings[k];
        SCOPED_TRACE(testing::Message() << "drawing " << k);
        ASSERT_EQ(d.parts.rows.size(), d.whole.size());
        for (const auto& [y, row] : d.whole)
            ExpectRowOfTheWhole(d.parts, y, row);
    }
    // Every drawing has had its last rows: nothing of their sweeps stays.
    EXPECT_EQ(renderer.KeptSweepBytes(), 0u);
}
