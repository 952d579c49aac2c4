// Glyph outlines of a real font, filled by our scan converter and by FreeType's own anti-aliased
// rasteriser: the two must agree closely, pixel for pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "KvCoverageCapture.h"
#include "KvGlyphOutlines.h"

namespace {

// The polygon's contours as the scan converter sees them: cubic segments flattened with the
// library's one flattening, every y snapped to quarter rows.
std::vector<std::vector<FT_Vector>> FlattenedContours(IKvPolygon* poly)
{
    std::vector<std::vector<FT_Vector>> out;
    auto pt = [](float x, float y) {
        return FT_Vector{std::lround(x * 64.0), std::lround(std::nearbyint(y * 4.0f) * 16.0f)};
    };
    for (KvContourPosition pos = poly->GetHeadPosition(); pos;) {
        KvInterfacePtr<IKvContour> c = poly->GetNext(pos);
        const float *x, *y;
        const BYTE* t;
        DWORD n;
        c->GetArrays(&x, &y, &t, &n);
        std::vector<FT_Vector> line{pt(x[0], y[0])};
        for (DWORD i = 1; i < n; ++i) {
            if (t[i] == KV_PT_CUBIC && i + 1 < n) {
                const DWORD e = i + 2 < n ? i + 2 : 0;
                float cx[4] = {x[i - 1], x[i], x[i + 1], x[e]}, cy[4] = {y[i - 1], y[i], y[i + 1], y[e]};
                float step, fx[KV_BEZIER_MAX_POINTS], fy[KV_BEZIER_MAX_POINTS];
                int count;
                ComputeBezierSteps(step, count, cx, cy, nullptr, 0.01f, 0.3f);
                FlattenBezier(fx, fy, cx, cy, step, count);
                for (int k = 1; k < count; ++k)
                    line.push_back(pt(fx[k], fy[k]));
                i += 2;
            } else {
                line.push_back(pt(x[i], y[i]));
            }
        }
        out.push_back(line);
    }
    return out;
}

// FreeType's rendering of straight contours given in 26.6 units, y down within `height` rows.
std::vector<unsigned char> FreeTypeLines(FT_Library lib, const std::vector<std::vector<FT_Vector>>& contours,
                                         int width, int height)
{
    int points = 0;
    for (const auto& c : contours)
        points += static_cast<int>(c.size());
    FT_Outline o;
    FT_Outline_New(lib, points, static_cast<int>(contours.size()), &o);
    int p = 0;
    for (size_t c = 0; c < contours.size(); ++c) {
        for (const FT_Vector& v : contours[c]) {
            o.points[p] = FT_Vector{v.x, height * 64 - v.y};
            o.tags[p++] = FT_CURVE_TAG_ON;
        }
        o.contours[c] = static_cast<short>(p - 1);
    }
    o.flags &= ~FT_OUTLINE_EVEN_ODD_FILL;  // non-zero winding; keeps the ownership flag
    std::vector<unsigned char> gray = KvFreeTypeGray(lib, &o, width, height);
    FT_Outline_Done(lib, &o);
    return gray;
}

KvInterfacePtr<IKvPolygon> LinePolygon(const std::vector<std::vector<FT_Vector>>& contours)
{
    std::vector<std::vector<std::pair<float, float>>> lines;
    for (const auto& c : contours) {
        lines.emplace_back();
        for (const FT_Vector& v : c)
            lines.back().push_back({v.x / 64.0f, v.y / 64.0f});
    }
    return KvMakePolygon(lines);
}

struct Difference {
    int max = 0;
    double mean = 0;
    double meanOnEdges = 0;  // over pixels where either side is partly covered
};

Difference Compare(const KvTextOutlines& text, bool sameLines)
{
    std::vector<unsigned char> ft;
    KvInterfacePtr<IKvPolygon> poly = text.ToPolygon();
    if (sameLines) {
        auto lines = FlattenedContours(poly);
        ft = FreeTypeLines(text.Library(), lines, text.width, text.height);
        poly = LinePolygon(lines);
    } else {
        text.RenderFreeType(ft);
    }
    const std::vector<KvRect> clip = {KvRect(0, 0, text.width, text.height)};
    KvCoverageCapture ours = KvRender(poly, true, clip);
    Difference d;
    long total = 0, edges = 0;
    for (int y = 0; y < text.height; ++y)
        for (int x = 0; x < text.width; ++x) {
            const int a = ours.At(x, y), b = ft[static_cast<size_t>(y) * text.width + x];
            const int diff = std::abs(a - b);
            d.max = std::max(d.max, diff);
            total += diff;
            if ((a != 0 && a != 255) || (b != 0 && b != 255)) {
                d.meanOnEdges += diff;
                ++edges;
            }
        }
    d.mean = static_cast<double>(total) / (static_cast<double>(text.width) * text.height);
    d.meanOnEdges = edges ? d.meanOnEdges / edges : 0;
    return d;
}

}  // namespace

// The rasterisers compared on identical straight contours (the glyphs flattened and snapped the
// way the scan converter does it): the coverage must agree to a few levels. Each partial-pixel
// contribution is rounded from v - 0.5, so ours runs about 1.5 levels below on edge pixels.
TEST(KvGlyphCoverage, SameFlattenedOutlinesAgreeWithFreeType)
{
    const char* font = KvFindTestFont();
    if (!font)
        GTEST_SKIP() << "no TrueType font under /usr/share/fonts";
    for (int size : {12, 24, 96, 300}) {
        KvTextOutlines text(font, "Lumvero Ag&@ 0369 %$?", size, false);
        ASSERT_TRUE(text.ok);
        Difference d = Compare(text, true);
        std::printf("same lines, size %d: max %d, mean %.4f, mean on edge pixels %.3f\n", size, d.max, d.mean,
                    d.meanOnEdges);
        EXPECT_LE(d.max, 10) << size;
        EXPECT_LE(d.meanOnEdges, 2.5) << size;
    }
}

// The glyphs' curves themselves against FreeType's exact curve rendering. The library flattens a
// cubic to within about a quarter pixel (and up to half a pixel where the step count rounds down)
// and snaps y to quarter rows, so the edges differ by those amounts; the fills must still match.
TEST(KvGlyphCoverage, CurvedOutlinesAgreeWithFreeTypeWithinTheFlatteningError)
{
    const char* font = KvFindTestFont();
    if (!font)
        GTEST_SKIP() << "no TrueType font under /usr/share/fonts";
    struct Case {
        int size;
        bool hinted;
        int maxDiff;
        double meanOnEdges;
    } cases[] = {{12, true, 40, 8.0}, {24, true, 70, 10.0}, {24, false, 90, 12.0}, {96, false, 160, 20.0},
                 {300, false, 160, 22.0}};
    for (const Case& c : cases) {
        KvTextOutlines text(font, "Lumvero Ag&@ 0369 %$?", c.size, c.hinted);
        ASSERT_TRUE(text.ok);
        Difference d = Compare(text, false);
        std::printf("curves, size %d %s: max %d, mean %.4f, mean on edge pixels %.3f\n", c.size,
                    c.hinted ? "hinted" : "unhinted", d.max, d.mean, d.meanOnEdges);
        EXPECT_LE(d.max, c.maxDiff) << c.size;
        EXPECT_LE(d.meanOnEdges, c.meanOnEdges) << c.size;
    }
}
