// The glyph coverage writes the bytes FreeType's smooth rasteriser writes for the same outline
// and box: real glyphs (quadratic and cubic outlines) at many sizes and sub-pixel offsets, and
// outlines made to reach the edge cases of the line walk, the curves and the fill rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "KvTextTestSupport.h"
#include "KvText/KvGlyphCoverage.h"

namespace {

struct Box {
    long width, height;
};

// FreeType's own rendering of the outline into a cleared bitmap of the box.
std::vector<unsigned char> FreeTypeCoverage(FT_Library lib, FT_Outline& o, Box box)
{
    std::vector<unsigned char> bits((size_t)(box.width * box.height), 0);
    EXPECT_TRUE(KvFreeTypeCoverage(lib, o, bits.data(), box.width, box.height, box.width));
    return bits;
}

// Ours, into rows wider than the box filled with junk: every byte of the box is written and
// none past it.
::testing::AssertionResult SameAsFreeType(FT_Library lib, FT_Outline& o, Box box)
{
    const long pitch = box.width + 5;
    std::vector<unsigned char> ours((size_t)(pitch * box.height), 0xA5);
    if (!KvOutlineCoverage(o, ours.data(), box.width, box.height, pitch))
        return ::testing::AssertionFailure() << "refused a " << box.width << " x " << box.height << " box";
    const std::vector<unsigned char> want = FreeTypeCoverage(lib, o, box);
    for (long y = 0; y < box.height; ++y) {
        for (long x = 0; x < box.width; ++x)
            if (ours[(size_t)(y * pitch + x)] != want[(size_t)(y * box.width + x)])
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") of " << box.width << " x "
                                                     << box.height << ": " << (int)ours[(size_t)(y * pitch + x)]
                                                     << " against " << (int)want[(size_t)(y * box.width + x)];
        for (long x = box.width; x < pitch; ++x)
            if (ours[(size_t)(y * pitch + x)] != 0xA5)
                return ::testing::AssertionFailure() << "wrote past the box in row " << y;
    }
    return ::testing::AssertionSuccess();
}

// Moves the outline by (dx, dy) 26.6 units and then into its own box, whole pixels around it.
Box PlaceInBox(FT_Outline& o, FT_Pos dx, FT_Pos dy)
{
    FT_Outline_Translate(&o, dx, dy);
    FT_BBox c;
    FT_Outline_Get_CBox(&o, &c);
    const FT_Pos left = c.xMin >> 6, bottom = c.yMin >> 6;
    FT_Outline_Translate(&o, -left * 64, -bottom * 64);
    return Box{std::max<long>(1, ((c.xMax + 63) >> 6) - left), std::max<long>(1, ((c.yMax + 63) >> 6) - bottom)};
}

class Library {
public:
    Library() { FT_Init_FreeType(&lib); }
    ~Library() { FT_Done_FreeType(lib); }
    FT_Library lib = nullptr;
};

// A hand-made outline: contours of on-curve points, or with conic/cubic tags given per point.
struct Shape {
    std::vector<FT_Vector> points;
    std::vector<char> tags;
    std::vector<short> ends;
    int flags = 0;
    FT_Outline Outline()
    {
        FT_Outline o{};
        o.n_points = (short)points.size();
        o.n_contours = (short)ends.size();
        o.points = points.data();
        o.tags = tags.data();
        o.contours = ends.data();
        o.flags = flags;
        return o;
    }
    Shape& Contour(std::initializer_list<FT_Vector> p, char tag = FT_CURVE_TAG_ON)
    {
        for (const FT_Vector& v : p)
            points.push_back(v), tags.push_back(tag);
        ends.push_back((short)(points.size() - 1));
        return *this;
    }
    Shape& Rect(long x0, long y0, long x1, long y1) { return Contour({{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}}); }
    Shape& ReversedRect(long x0, long y0, long x1, long y1)
    {
        return Contour({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
    }
};

}  // namespace

TEST(KvGlyphCoverage, GlyphsOfQuadraticAndCubicFontsAtManySizesAndOffsets)
{
    if (!kKvOutlineCoverageFollowsFreeType)
        GTEST_SKIP() << "FreeType " << FREETYPE_MAJOR << "." << FREETYPE_MINOR << " renders every glyph itself";
    Library l;
    ASSERT_TRUE(l.lib);
    int compared = 0;
    for (const std::string& path : {kDejaVuSans, kLiberationSerif, kType1}) {
        if (!KvFileExists(path))
            continue;
        FT_Face face = nullptr;
        ASSERT_EQ(FT_New_Face(l.lib, path.c_str(), 0, &face), 0) << path;
        // 120 px glyphs are taller than the rows FreeType renders in one band.
        for (const double size : {6.5, 11.0, 16.0, 33.3, 120.0}) {
            FT_Set_Char_Size(face, 0, (FT_F26Dot6)std::lround(size * 64), 72, 72);
            const long glyphs = std::min<long>(face->num_glyphs, size > 100 ? 60 : 260);
            for (long g = 0; g < glyphs; ++g) {
                if (FT_Load_Glyph(face, (FT_UInt)g, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) != 0 ||
                    face->glyph->format != FT_GLYPH_FORMAT_OUTLINE || face->glyph->outline.n_points == 0)
                    continue;
                // Plain, emboldened, slanted, and with the even-odd rule.
                for (int variant = 0; variant < 4; ++variant) {
                    FT_Outline o{};
                    ASSERT_EQ(FT_Outline_New(l.lib, face->glyph->outline.n_points, face->glyph->outline.n_contours, &o), 0);
                    FT_Outline_Copy(&face->glyph->outline, &o);
                    if (variant == 1)
                        FT_Outline_Embolden(&o, (FT_Pos)(size * 3));
                    if (variant == 2) {
                        FT_Matrix slant{0x10000, 0x3800, 0, 0x10000};
                        FT_Outline_Transform(&o, &slant);
                    }
                    if (variant == 3)
                        o.flags |= FT_OUTLINE_EVEN_ODD_FILL;
                    const Box box = PlaceInBox(o, (g * 37 + variant * 11) % 64, (g * 53 + variant * 29) % 64);
                    EXPECT_TRUE(SameAsFreeType(l.lib, o, box)) << path << " size " << size << " glyph " << g << " variant " << variant;
                    FT_Outline_Done(l.lib, &o);
                    ++compared;
                }
            }
        }
        FT_Done_Face(face);
    }
    if (compared == 0)
        GTEST_SKIP() << "no fonts installed";
    EXPECT_GT(compared, 2000);
}

TEST(KvGlyphCoverage, OutlinesMadeForTheEdgeCases)
{
    if (!kKvOutlineCoverageFollowsFreeType)
        GTEST_SKIP() << "FreeType " << FREETYPE_MAJOR << "." << FREETYPE_MINOR << " renders every glyph itself";
    Library l;
    struct Case {
        const char* what;
        Box box;
        Shape shape;
    };
    const long P = 64;  // a pixel in 26.6
    std::vector<Case> cases;
    cases.push_back({"a rectangle on the box's four edges", {5, 4}, Shape().Rect(0, 0, 5 * P, 4 * P)});
    cases.push_back({"edges inside single pixels", {3, 3}, Shape().Rect(10, 7, 150, 170)});
    cases.push_back({"two overlapping rectangles, winding two", {8, 8}, Shape().Rect(3, 5, 6 * P, 7 * P).Rect(2 * P + 9, P + 3, 8 * P, 8 * P)});
    cases.push_back({"a reversed rectangle: negative coverage", {6, 6}, Shape().ReversedRect(20, 30, 5 * P + 11, 6 * P)});
    {
        Shape s = Shape().Rect(3, 5, 6 * P, 7 * P).Rect(2 * P + 9, P + 3, 8 * P, 8 * P).Rect(P, P, 7 * P, 7 * P);
        s.flags = FT_OUTLINE_EVEN_ODD_FILL;
        cases.push_back({"even-odd with three layers", {8, 8}, s});
    }
    cases.push_back({"a single point and a line there and back", {4, 4},
                     Shape().Contour({{100, 100}}).Contour({{10, 20}, {200, 190}})});
    cases.push_back({"a long thin sliver", {40, 7}, Shape().Contour({{0, 3}, {40 * P, 7 * P - 5}, {40 * P, 7 * P}})});
    cases.push_back({"steep and shallow slopes in every direction", {9, 9},
                     Shape().Contour({{1, 4 * P}, {4 * P + 3, 1}, {9 * P, 4 * P + 60}, {5 * P, 9 * P}, {4 * P + 1, 8 * P}})});
    cases.push_back({"vertical and horizontal edges on pixel lines", {6, 6},
                     Shape().Rect(P, P, 5 * P, 5 * P).ReversedRect(2 * P, 2 * P, 3 * P, 3 * P)});
    cases.push_back({"a rectangle taller than a band", {3, 300}, Shape().Rect(17, 5, 3 * P - 9, 300 * P - 2)});
    {
        Shape s;
        s.Contour({{0, 0}, {80 * P, 139 * P}, {160 * P, 0}}, FT_CURVE_TAG_ON);
        s.tags[1] = FT_CURVE_TAG_CONIC;
        cases.push_back({"a deep conic arc", {160, 139}, s});
    }
    {
        Shape s;
        s.Contour({{0, 0}, {0, 150 * P}, {150 * P, 150 * P}, {150 * P, 0}}, FT_CURVE_TAG_ON);
        s.tags[1] = s.tags[2] = FT_CURVE_TAG_CUBIC;
        cases.push_back({"a deep cubic arc", {150, 150}, s});
    }
    {
        Shape s;
        s.Contour({{P, P}, {9 * P, 2 * P}, {P, 9 * P}, {9 * P, 9 * P}}, FT_CURVE_TAG_ON);
        s.tags[1] = s.tags[2] = FT_CURVE_TAG_CUBIC;
        cases.push_back({"a cubic that crosses itself", {10, 10}, s});
    }
    {
        Shape s;
        s.Contour({{2 * P, 0}, {4 * P, 2 * P}, {2 * P, 4 * P}, {0, 2 * P}}, FT_CURVE_TAG_CONIC);
        cases.push_back({"a contour of conic points only", {4, 4}, s});
    }
    for (Case& c : cases) {
        FT_Outline o = c.shape.Outline();
        EXPECT_TRUE(SameAsFreeType(l.lib, o, c.box)) << c.what;
    }
}

// Small random outlines, a third of their points on pixel lines or the box's edges: edges that
// run along the top or right edge and leave it, start or end on a cell's side or corner.
TEST(KvGlyphCoverage, RandomOutlinesWithPointsOnPixelLines)
{
    if (!kKvOutlineCoverageFollowsFreeType)
        GTEST_SKIP() << "FreeType " << FREETYPE_MAJOR << "." << FREETYPE_MINOR << " renders every glyph itself";
    Library l;
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    for (int k = 0; k < 20000; ++k) {
        const Box box{1 + (long)next(5), 1 + (long)next(5)};
        Shape s;
        std::vector<FT_Vector> p(3 + next(4));
        for (FT_Vector& v : p) {
            v.x = (long)next((uint32_t)(box.width * 64 + 1));
            v.y = (long)next((uint32_t)(box.height * 64 + 1));
            if (next(3) == 0)
                v.x = v.x / 64 * 64;
            if (next(3) == 0)
                v.y = next(2) ? box.height * 64 : v.y / 64 * 64;
        }
        // Any point may be a conic control, the first and last too; a pair of cubic controls
        // may follow the first point. One contour or two.
        s.points = p;
        s.tags.resize(p.size());
        for (char& t : s.tags)
            t = next(5) < 2 ? FT_CURVE_TAG_CONIC : FT_CURVE_TAG_ON;
        if (next(4) == 0)
            s.tags[0] = FT_CURVE_TAG_ON, s.tags[1] = s.tags[2] = FT_CURVE_TAG_CUBIC;
        s.ends = {(short)(p.size() - 1)};
        if (p.size() >= 5 && s.tags[3] != FT_CURVE_TAG_CUBIC && next(3) == 0)
            s.ends = {2, (short)(p.size() - 1)};
        s.flags = next(4) == 0 ? FT_OUTLINE_EVEN_ODD_FILL : 0;
        FT_Outline o = s.Outline();
        ASSERT_TRUE(SameAsFreeType(l.lib, o, box)) << "outline " << k;
    }
}

TEST(KvGlyphCoverage, RefusesWhatItCannotTakeAndLeavesTheBuffer)
{
    if (!kKvOutlineCoverageFollowsFreeType)
        GTEST_SKIP() << "FreeType " << FREETYPE_MAJOR << "." << FREETYPE_MINOR << " renders every glyph itself";
    const long P = 64;
    struct Case {
        const char* what;
        Shape shape;
        long width, height, pitch;
    };
    Shape broken = Shape().Rect(0, 0, P, P);
    broken.ends.back() = 2;  // the last contour ends before the last point
    Shape cubicFirst = Shape().Rect(0, 0, P, P);
    cubicFirst.tags[0] = FT_CURVE_TAG_CUBIC;
    const Case cases[] = {
        {"a point left of the box", Shape().Rect(-1, 0, P, P), 2, 2, 2},
        {"a point above the box", Shape().Rect(0, 0, P, 2 * P + 1), 2, 2, 2},
        {"rows shorter than the box", Shape().Rect(0, 0, P, P), 2, 2, 1},
        {"a box past the cells' bound", Shape().Rect(0, 0, P, P), 200, 200, 200},
        {"contours that do not end on the last point", broken, 2, 2, 2},
        {"a contour that starts on a cubic control point", cubicFirst, 2, 2, 2},
    };
    for (const Case& c : cases) {
        Shape s = c.shape;
        FT_Outline o = s.Outline();
        std::vector<unsigned char> bits((size_t)(std::max(c.pitch, 1L) * c.height), 0x5A);
        EXPECT_FALSE(KvOutlineCoverage(o, bits.data(), c.width, c.height, c.pitch)) << c.what;
        EXPECT_TRUE(std::all_of(bits.begin(), bits.end(), [](unsigned char b) { return b == 0x5A; })) << c.what;
    }
    // An outline without points draws nothing, as FreeType's does.
    Shape none;
    FT_Outline empty = none.Outline();
    unsigned char byte = 7;
    EXPECT_TRUE(KvOutlineCoverage(empty, &byte, 1, 1, 1));
    EXPECT_EQ(byte, 7);
}

// Where the two part: FreeType keeps the cells of a band of rows in a fixed pool and halves the
// band while it overflows; a single row that touches more cells than the pool holds (some 680)
// makes it fail and leave the box blank. Such rows need boxes at least 681 pixels wide, which the
// walk still takes while they are few rows high, and it draws them: a comb of 700 half-pixel teeth
// whose coverage is known exactly, and a long shallow sliver whose coverage is FreeType's own
// for the same outline rendered in narrower pieces (its cells beyond a piece's left side carry
// their cover in, those beyond its right side are dropped, so each piece is the whole's).
TEST(KvGlyphCoverage, RowsOfMoreCellsThanFreeTypesBandTakesAreDrawn)
{
    if (!kKvOutlineCoverageFollowsFreeType)
        GTEST_SKIP() << "FreeType " << FREETYPE_MAJOR << "." << FREETYPE_MINOR << " renders every glyph itself";
    Library l;
    const long P = 64;
    const Box box{700, 2};
    // Teeth a quarter pixel in from each side, one and a half pixels high.
    Shape comb;
    for (long i = 0; i < box.width; ++i)
        comb.Rect(i * P + P / 4, 0, i * P + 3 * P / 4, 3 * P / 2);
    // A sliver whose lower edge rises across the box's first row, over a full second row.
    Shape sliver = Shape().Contour({{0, 9}, {0, 2 * P}, {box.width * P, 2 * P}, {box.width * P, 55}});

    FT_Outline o = comb.Outline();
    std::vector<unsigned char> blank((size_t)(box.width * box.height), 0);
    EXPECT_FALSE(KvFreeTypeCoverage(l.lib, o, blank.data(), box.width, box.height, box.width))
        << "FreeType takes a row of 700 cells now: say so where the walk's comment says they part";
    std::vector<unsigned char> ours((size_t)(box.width * box.height), 0xA5);
    ASSERT_TRUE(KvOutlineCoverage(o, ours.data(), box.width, box.height, box.width));
    for (long x = 0; x < box.width; ++x) {
        ASSERT_EQ(ours[(size_t)x], 64) << "top row, pixel " << x;  // a quarter covered
        ASSERT_EQ(ours[(size_t)(box.width + x)], 128) << "bottom row, pixel " << x;  // half covered
    }

    o = sliver.Outline();
    EXPECT_FALSE(KvFreeTypeCoverage(l.lib, o, blank.data(), box.width, box.height, box.width));
    ASSERT_TRUE(KvOutlineCoverage(o, ours.data(), box.width, box.height, box.width));
    const long piece = 100;
    for (long x0 = 0; x0 < box.width; x0 += piece) {
        Shape moved = sliver;
        for (FT_Vector& v : moved.points)
            v.x -= x0 * P;
        FT_Outline m = moved.Outline();
        std::vector<unsigned char> want((size_t)(piece * box.height), 0);
        ASSERT_TRUE(KvFreeTypeCoverage(l.lib, m, want.data(), piece, box.height, piece));
        for (long y = 0; y < box.height; ++y)
            for (long x = 0; x < piece; ++x)
                ASSERT_EQ(ours[(size_t)(y * box.width + x0 + x)], want[(size_t)(y * piece + x)])
                    << "pixel (" << x0 + x << ", " << y << ")";
    }
    // Its top row is wholly covered; below, less and less as the edge rises, never nothing.
    EXPECT_TRUE(std::all_of(ours.begin(), ours.begin() + box.width, [](unsigned char b) { return b == 255; }));
    EXPECT_TRUE(std::is_sorted(ours.rbegin(), ours.rbegin() + box.width));
    EXPECT_GT(ours.back(), 0);
}
