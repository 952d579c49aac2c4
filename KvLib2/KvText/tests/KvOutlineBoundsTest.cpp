// What an outline costs against the font engine's bounds: its points, the ems its contours run
// and how often it crosses itself, counted on outlines made here.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <cmath>
#include <numeric>
#include <vector>
#include <gtest/gtest.h>

#include "KvText/KvOutlineBounds.h"

namespace {

struct Point {
    long x, y;
    bool on = true;
};

// An outline of the contours, on an em of 2048 units.
KvOutlineCost Measure(const std::vector<std::vector<Point>>& contours)
{
    std::vector<FT_Vector> points;
    std::vector<char> tags;
    std::vector<short> ends;
    for (const auto& c : contours) {
        for (const Point& p : c) {
            points.push_back({p.x, p.y});
            tags.push_back(p.on ? FT_CURVE_TAG_ON : FT_CURVE_TAG_CONIC);
        }
        ends.push_back((short)(points.size() - 1));
    }
    FT_Outline o{};
    o.n_contours = (short)ends.size();
    o.n_points = (short)points.size();
    o.points = points.data();
    o.tags = tags.data();
    o.contours = ends.data();
    return KvMeasureOutline(o, 2048);
}

std::vector<Point> Rect(long x0, long y0, long x1, long y1)
{
    return {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
}

// k points on a circle, each joined to the one s places on.
std::vector<Point> Star(int k, int s, double r)
{
    std::vector<Point> out;
    for (int i = 0; i < k; ++i) {
        const double a = 2 * M_PI * ((i * s) % k) / k;
        out.push_back({std::lround(1000 + r * std::cos(a)), std::lround(700 + r * std::sin(a))});
    }
    return out;
}

std::vector<Point> Circle(int n, double r)
{
    return Star(n, 1, r);
}

}  // namespace

// Crossings are where two pieces of the outline pass through each other, within one contour or
// between two; contours that touch, share an edge or lie inside one another do not cross.
TEST(KvOutlineBounds, CountsWhereTheOutlineCrossesItself)
{
    struct Case {
        const char* name;
        std::vector<std::vector<Point>> contours;
        long crossings;
    } cases[] = {
        {"a square", {Rect(100, 100, 900, 900)}, 0},
        {"two overlapping bars", {Rect(100, 400, 900, 600), Rect(400, 100, 600, 900)}, 4},
        {"a bar across an O", {Circle(64, 500), Circle(64, 300), Rect(0, 650, 2000, 750)}, 8},
        {"squares side by side", {Rect(100, 100, 500, 500), Rect(500, 100, 900, 500)}, 0},
        {"a square inside another", {Rect(100, 100, 900, 900), Rect(300, 300, 700, 700)}, 0},
        {"a star of 7 points, each joined to the third on", {Star(7, 3, 800)}, 14},
        {"a star of 101 points, each joined to the 50th on", {Star(101, 50, 800)}, 101 * 49},
        // Curves through off-curve points: two conic lenses across each other.
        {"two crossing lenses",
         {{{100, 500}, {500, 900, false}, {900, 500}, {500, 100, false}},
          {{500, 100}, {900, 500, false}, {500, 900}, {100, 500, false}}},
         4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const KvOutlineCost cost = Measure(c.contours);
        EXPECT_EQ(cost.crossings, c.crossings);
        EXPECT_FALSE(cost.Refused());
        long points = 0;
        for (const auto& k : c.contours)
            points += (long)k.size();
        EXPECT_EQ(cost.points, points);
    }
}

// A letter is refused by what drawing it costs: its points and crossings together past the
// bound, or its length past kOutlineEmLimit; many points alone in an orderly outline are not.
TEST(KvOutlineBounds, RefusesByPointsAndCrossingsTogetherOrByLength)
{
    // An O of as many points as the bound allows, and one with a point more.
    const int outer = (int)(kOutlineEventLimit * 8 / 13);
    const KvOutlineCost o = Measure({Circle(outer, 800), Circle((int)kOutlineEventLimit - outer, 500)});
    EXPECT_EQ(o.points, kOutlineEventLimit);
    EXPECT_EQ(o.crossings, 0);
    EXPECT_FALSE(o.Refused());
    EXPECT_TRUE(Measure({Circle(outer + 1, 800), Circle((int)kOutlineEventLimit - outer, 500)}).Refused());

    // A star of few points whose crossings pass the bound: counted until they do.
    int step = 3;
    while (192 * step <= kOutlineEventLimit || std::gcd(192, step) != 1)
        ++step;
    const KvOutlineCost star = Measure({Star(192, step, 400)});
    EXPECT_LT(star.ems, kOutlineEmLimit);
    EXPECT_EQ(star.points + star.crossings, kOutlineEventLimit + 1);
    EXPECT_TRUE(star.Refused());

    // A zigzag of 202 points running 97 ems: refused for its length, its crossings not counted.
    std::vector<Point> zigzag;
    for (int i = 0; i < 201; ++i)
        zigzag.push_back({100 + 10 * i, i % 2 ? 985 : 0});
    zigzag.push_back({100, -10});
    const KvOutlineCost longer = Measure({zigzag});
    EXPECT_GT(longer.ems, kOutlineEmLimit);
    EXPECT_TRUE(longer.Refused());
}
