// Glyph outlines as polygons: the conversion of the engine's points, the grow-and-retry
// protocol, agreement with FreeType's own outline, and upright letters on a surface.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cmath>
#include <vector>

#include "KvTextTestSupport.h"
#include "KvText/KvFontEngine.h"
#include "KvVector/KvContour.h"

namespace {

struct Pt {
    BYTE t;
    float x, y;
};

std::vector<std::vector<Pt>> Contours(IKvPolygon* p)
{
    std::vector<std::vector<Pt>> out;
    KvContourPosition pos = p->GetHeadPosition();
    while (pos) {
        KvInterfacePtr<IKvContour> c = p->GetNext(pos);
        const float *x, *y;
        const BYTE* t;
        DWORD n = 0;
        c->GetArrays(&x, &y, &t, &n);
        std::vector<Pt> pts;
        for (DWORD i = 0; i < n; ++i)
            pts.push_back({t[i], x[i], y[i]});
        out.push_back(pts);
    }
    return out;
}

KvInterfacePtr<IKvPolygon> Convert(const std::vector<Pt>& in, LONG ox = 0, LONG oy = 0)
{
    std::vector<double> x, y;
    std::vector<BYTE> t;
    for (const Pt& p : in)
        x.push_back(p.x), y.push_back(p.y), t.push_back(p.t);
    KvInterfacePtr<IKvPolygon> polygon;
    polygon.Attach(new KvPolygon);
    KvAppendEngineOutline(polygon, x.data(), y.data(), t.data(), (LONG)in.size(), ox, oy);
    return polygon;
}

void ExpectPoints(const std::vector<Pt>& got, const std::vector<Pt>& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].t, want[i].t) << i;
        EXPECT_FLOAT_EQ(got[i].x, want[i].x) << i;
        EXPECT_FLOAT_EQ(got[i].y, want[i].y) << i;
    }
}

}  // namespace

TEST(KvGlyphOutline, ConversionOfLinesQuadraticsCubicsAndContours)
{
    struct Case {
        const char* name;
        std::vector<Pt> in;
        std::vector<std::vector<Pt>> want;
    } cases[] = {
        {"square", {{0x10, 0, 0}, {0x14, 1, 0}, {0x14, 1, 1}, {0x14, 0, 1}, {0x14, 0, 0.5f}},
         {{{0x10, 0, 0}, {0x14, 1, 0}, {0x14, 1, 1}, {0x14, 0, 1}, {0x14, 0, 0.5f}}}},
        {"quadratic raised", {{0x10, 0, 0}, {0x19, 3, 3}, {0x14, 6, 0}},
         {{{0x10, 0, 0}, {0x18, 2, 2}, {0x18, 4, 2}, {0x14, 6, 0}}}},
        {"cubic kept", {{0x10, 0, 0}, {0x18, 1, 2}, {0x18, 3, 2}, {0x18, 4, 0}},
         {{{0x10, 0, 0}, {0x18, 1, 2}, {0x18, 3, 2}, {0x14, 4, 0}}}},
        {"two contours in order", {{0x10, 0, 0}, {0x14, 5, 0}, {0x10, 1, 1}, {0x14, 2, 2}},
         {{{0x10, 0, 0}, {0x14, 5, 0}}, {{0x10, 1, 1}, {0x14, 2, 2}}}},
        {"points before the first move dropped", {{0x14, 9, 9}, {0x10, 0, 0}, {0x14, 1, 0}},
         {{{0x10, 0, 0}, {0x14, 1, 0}}}},
        // Malformed sequences: the contour ends before the segment that runs out of points.
        {"cubic cut short", {{0x10, 0, 0}, {0x14, 1, 0}, {0x18, 2, 2}, {0x18, 3, 3}}, {{{0x10, 0, 0}, {0x14, 1, 0}}}},
        {"quadratic at the end", {{0x10, 0, 0}, {0x14, 1, 0}, {0x19, 2, 2}}, {{{0x10, 0, 0}, {0x14, 1, 0}}}},
        {"cubic running into the next contour", {{0x10, 0, 0}, {0x18, 1, 1}, {0x10, 5, 5}, {0x14, 6, 6}},
         {{{0x10, 0, 0}, {0x18, 1, 1}, {0x18, 5, 5}, {0x14, 6, 6}}}},
        {"unknown type byte", {{0x10, 0, 0}, {0x14, 1, 0}, {0x33, 7, 7}, {0x14, 2, 0}}, {{{0x10, 0, 0}, {0x14, 1, 0}}}},
        {"nothing", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KvInterfacePtr<IKvPolygon> p = Convert(c.in);
        auto got = Contours(p);
        ASSERT_EQ(got.size(), c.want.size());
        for (size_t k = 0; k < got.size(); ++k)
            ExpectPoints(got[k], c.want[k]);
    }
}

TEST(KvGlyphOutline, TheOriginMovesTheWholePolygonIncludingEarlierContours)
{
    KvInterfacePtr<IKvPolygon> p;
    p.Attach(new KvPolygon);
    p->AddRectangle(KvFloatRect(0, 0, 1, 1), true);
    const double x[2] = {5, 6}, y[2] = {20, 20};
    const BYTE t[2] = {0x10, 0x14};
    KvAppendEngineOutline(p, x, y, t, 2, 3, 10);
    auto got = Contours(p);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_FLOAT_EQ(got[1][0].x, 8);
    EXPECT_FLOAT_EQ(got[1][0].y, 10);
    KvFloatRect b;
    p->GetBounds(b);
    EXPECT_FLOAT_EQ(b.left, 3);
}

// FreeType's own outline of a glyph in design units, scaled, with y turned down.
static std::vector<std::pair<double, double>> FreeTypeOnPoints(const std::string& path, FT_ULong code, double s)
{
    std::vector<std::pair<double, double>> out;
    FT_Library lib;
    FT_Init_FreeType(&lib);
    FT_Face face;
    if (FT_New_Face(lib, path.c_str(), 0, &face) == 0) {
        FT_Load_Char(face, code, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING);
        FT_Outline& o = face->glyph->outline;
        for (int i = 0; i < o.n_points; ++i)
            if (FT_CURVE_TAG(o.tags[i]) == FT_CURVE_TAG_ON)
                out.push_back({o.points[i].x * s, -o.points[i].y * s});
        FT_Done_Face(face);
    }
    FT_Done_FreeType(lib);
    return out;
}

TEST(KvGlyphOutline, OutlinesMatchFreeTypesPointsForDejaVuAndLiberation)
{
    KV_REQUIRE_FONT(kDejaVuSans);
    KV_REQUIRE_FONT(kLiberationSerif);
    for (const std::string& path : {kDejaVuSans, kLiberationSerif}) {
        KvDrawHolder h;
        const double s = 96.0 / 2048, m[4] = {s, 0, 0, s};
        ASSERT_GE(KvSelectType(h.draw, path, m), 0);
        for (char16_t c : u"AgO&") {
            if (!c)
                continue;
            SCOPED_TRACE(path + " " + (char)c);
            KvInterfacePtr<IKvPolygon> p;
            p.Attach(new KvPolygon);
            h.draw->GetGlyphOutline((SHORT)c, p);
            // Every on-curve point of FreeType's outline is a 0x10 or 0x14 point of the polygon,
            // in the same order, and the polygon has as many contours.
            std::vector<std::pair<double, double>> on;
            for (auto& contour : Contours(p))
                for (const Pt& q : contour)
                    if (q.t == 0x10 || q.t == 0x14)
                        on.push_back({q.x, q.y});
            auto want = FreeTypeOnPoints(path, c, s);
            ASSERT_FALSE(want.empty());
            size_t k = 0;
            for (auto& w : want) {
                while (k < on.size() && (std::fabs(on[k].first - w.first) > 1e-3 || std::fabs(on[k].second - w.second) > 1e-3))
                    ++k;
                ASSERT_LT(k, on.size()) << "point " << w.first << "," << w.second << " missing";
            }
        }
        KvInterfacePtr<IKvPolygon> o;
        o.Attach(new KvPolygon);
        h.draw->GetGlyphOutline('o', o);
        EXPECT_EQ(o->GetContourCount(), 2u);
        KvInterfacePtr<IKvPolygon> space;
        space.Attach(new KvPolygon);
        h.draw->GetGlyphOutline(' ', space);
        EXPECT_EQ(space->GetContourCount(), 0u);
    }
}

// The on-curve point TrueType implies midway between two off-curve points lies where it lies, a
// half unit included: read in whole design units it would be cut to the unit below, a visible
// step on a small em at headline sizes (half a unit of halves.ttf's 20 is 15 px at 600 px).
TEST(KvGlyphOutline, ImpliedOnCurvePointsKeepTheirHalfUnits)
{
    const std::string path = std::string(KV_SOURCE_DIR) + "/KvLib2/KvText/tests/fonts/halves.ttf";
    KvDrawHolder h;
    const double s = 30, m[4] = {s, 0, 0, s};
    ASSERT_GE(KvSelectType(h.draw, path, m), 0);
    KvInterfacePtr<IKvPolygon> p;
    p.Attach(new KvPolygon);
    h.draw->GetGlyphOutline('O', p);
    std::vector<std::pair<double, double>> on;
    for (auto& contour : Contours(p))
        for (const Pt& q : contour)
            if (q.t == 0x10 || q.t == 0x14)
                on.push_back({q.x, q.y});
    // Design units, y up: the written points and the implied ones between them, in outline order.
    const double want[][2] = {{0, 5},   {2.5, 12.5},  {10, 15}, {17.5, 12.5},
                              {20, 5},  {17.5, -2.5}, {10, -5}, {2.5, -2.5}};
    ASSERT_GE(on.size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(on[i].first, want[i][0] * s, 1e-3);
        EXPECT_NEAR(on[i].second, -want[i][1] * s, 1e-3);
    }
}

// A composite glyph's component under a scale or a 2x2 matrix lies where the matrix puts it:
// transformed in whole design units, each product would be rounded on its own (up to a unit off
// in all, 0.84 px at 1200 px for FreeSans Bold Oblique's arrows of 1000 units an em). halves.ttf's
// "S" is "H", the rectangle (1, 1)-(7, 9), scaled by one half.
TEST(KvGlyphOutline, TransformedComponentsKeepTheirExactPoints)
{
    const std::string path = std::string(KV_SOURCE_DIR) + "/KvLib2/KvText/tests/fonts/halves.ttf";
    KvDrawHolder h;
    const double s = 30, m[4] = {s, 0, 0, s};
    SHORT font = -1;
    ASSERT_GE(KvSelectType(h.draw, path, m, &font), 0);
    KvInterfacePtr<IKvPolygon> p;
    p.Attach(new KvPolygon);
    h.draw->GetGlyphOutline('S', p);
    auto got = Contours(p);
    ASSERT_EQ(got.size(), 1u);
    const double want[][2] = {{0.5, 0.5}, {0.5, 4.5}, {3.5, 4.5}, {3.5, 0.5}};
    ASSERT_GE(got[0].size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(got[0][i].x, want[i][0] * s, 1e-3);
        EXPECT_NEAR(got[0][i].y, -want[i][1] * s, 1e-3);
    }
    // The metrics and the untransformed letter stay as they were read.
    KvDrawGlyphMetrics* metrics = nullptr;
    ASSERT_EQ(h.draw->GetCharMetrics(font, 'S', &metrics), 1);
    EXPECT_EQ(metrics->advance, 4);
    KvInterfacePtr<IKvPolygon> rect;
    rect.Attach(new KvPolygon);
    h.draw->GetGlyphOutline('H', rect);
    KvFloatRect b;
    rect->GetBounds(b);
    EXPECT_FLOAT_EQ(b.left, 1 * s);
    EXPECT_FLOAT_EQ(b.right, 7 * s);
    EXPECT_FLOAT_EQ(b.top, -9 * s);
    EXPECT_FLOAT_EQ(b.bottom, -1 * s);
}

TEST(KvGlyphOutline, ArraysGrowExactlyOnceForALargeGlyph)
{
    KV_REQUIRE_FONT(kDejaVuSans);
    KvDrawHolder h;
    const double m[4] = {1, 0, 0, 1};
    ASSERT_GE(KvSelectType(h.draw, kDejaVuSans, m), 0);
    // The glyph of the most outline points the font maps.
    FT_Library lib;
    FT_Init_FreeType(&lib);
    FT_Face face;
    ASSERT_EQ(FT_New_Face(lib, kDejaVuSans.c_str(), 0, &face), 0);
    FT_UInt index;
    FT_ULong best = 0;
    int bestPoints = 0;
    for (FT_ULong c = FT_Get_First_Char(face, &index); index; c = FT_Get_Next_Char(face, c, &index)) {
        if (c > 0xFFFF)
            break;
        if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE) == 0 && face->glyph->outline.n_points > bestPoints)
            bestPoints = face->glyph->outline.n_points, best = c;
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    ASSERT_GT(bestPoints, 500) << "no glyph needs more than the initial arrays";
    EXPECT_EQ(h.draw->GetOutlineCapacity(), 500);
    KvInterfacePtr<IKvPolygon> p;
    p.Attach(new KvPolygon);
    h.draw->GetGlyphOutline((SHORT)best, p);
    const LONG grown = h.draw->GetOutlineCapacity();
    EXPECT_GT(grown, 500);
    EXPECT_GT(p->GetContourCount(), 0u);
    KvInterfacePtr<IKvPolygon> again;
    again.Attach(new KvPolygon);
    h.draw->GetGlyphOutline('A', again);
    h.draw->GetGlyphOutline((SHORT)best, again);
    EXPECT_EQ(h.draw->GetOutlineCapacity(), grown);
}

TEST(KvGlyphOutline, AConvertedGlyphIsReusedOnlyWhileItsTypeLives)
{
    KV_REQUIRE_FONT(kDejaVuSans);
    KvDrawHolder h;
    const double s = 32.0 / 2048, m[4] = {s, 0, 0, s}, twice[4] = {2 * s, 0, 0, 2 * s};
    SHORT font = -1;
    SHORT type = KvSelectType(h.draw, kDejaVuSans, m, &font);
    ASSERT_GE(type, 0);
    auto bounds = [&] {
        KvInterfacePtr<IKvPolygon> p;
        p.Attach(new KvPolygon);
        h.draw->GetGlyphOutline('H', p);
        KvFloatRect b;
        p->GetBounds(b);
        return b;
    };
    const KvFloatRect first = bounds(), again = bounds();
    EXPECT_FLOAT_EQ(again.left, first.left);
    EXPECT_FLOAT_EQ(again.top, first.top);
    EXPECT_FLOAT_EQ(again.bottom, first.bottom);
    // The type goes; a new one under the same id has another matrix.
    h.draw->RemoveType(type);
    const SHORT value = 0;
    SHORT other = h.draw->SetTypeTransform(font, value, twice, true);
    EXPECT_EQ(other, type);
    h.draw->SelectType(other);
    const KvFloatRect big = bounds();
    EXPECT_FLOAT_EQ(big.top, 2 * first.top);
    EXPECT_FLOAT_EQ(big.right, 2 * first.right);
}

// An outline past a bound (more points and self-crossings together than a letter may have, or
// running more ems) is refused wherever the engine would load it, as a glyph the font lacks: no
// metrics, no outline held, no advance, no ink on the surface and no buffer; an orderly letter of
// as many points as the bound allows is drawn. bounds.ttf (KvOutlineBounds.h's bounds): "A" an O
// of kOutlineEventLimit points, "B" one more, "C" 202 points running 97.2 ems, "D" a star of 192
// points whose crossings pass the bound.
TEST(KvGlyphOutline, AnOutlinePastTheBoundsIsRefusedAsAMissingGlyph)
{
    const std::string path = std::string(KV_SOURCE_DIR) + "/KvLib2/KvText/tests/fonts/bounds.ttf";
    KvDrawHolder h;
    const double s = 64.0 / 2048, m[4] = {s, 0, 0, s};
    SHORT font = -1;
    ASSERT_GE(KvSelectType(h.draw, path, m, &font), 0);
    KvFontEngine& engine = *h.draw->GetEngine();
    {
        // The fixture's outlines are what the bounds say, as FreeType reads them.
        FT_Library lib;
        ASSERT_EQ(FT_Init_FreeType(&lib), 0);
        FT_Face face;
        ASSERT_EQ(FT_New_Face(lib, path.c_str(), 0, &face), 0);
        const FT_ULong codes[] = {'A', 'B', 'C', 'D'};
        int points[4] = {};
        for (int i = 0; i < 4; ++i) {
            ASSERT_EQ(FT_Load_Glyph(face, FT_Get_Char_Index(face, codes[i]), FT_LOAD_NO_SCALE), 0);
            points[i] = face->glyph->outline.n_points;
        }
        FT_Done_Face(face);
        FT_Done_FreeType(lib);
        EXPECT_EQ(points[0], kOutlineEventLimit);
        EXPECT_EQ(points[1], kOutlineEventLimit + 1);
        EXPECT_LT(points[2], kOutlineEventLimit);
        EXPECT_EQ(points[3], 192);
    }
    const KvFontEngine::OutlineSize b = engine.RefusedOutline(font, 'B'), c = engine.RefusedOutline(font, 'C'),
                                    d = engine.RefusedOutline(font, 'D');
    EXPECT_FALSE(engine.RefusedOutline(font, 'A').Refused());
    EXPECT_FALSE(engine.RefusedOutline(font, 'Z').Refused()) << "a character without a glyph is not refused";
    EXPECT_EQ(b.points, kOutlineEventLimit + 1);
    EXPECT_EQ(c.points, 202);
    EXPECT_GT(c.ems, kOutlineEmLimit);
    EXPECT_LT(c.ems, kOutlineEmLimit + 4);
    EXPECT_EQ(d.points, 192);
    EXPECT_EQ(d.points + d.crossings, kOutlineEventLimit + 1) << "the count stops past the bound";

    // The refused first, while the engine's outline arrays have their first size.
    struct Case {
        char code;
        bool drawn;
    } cases[] = {{'B', false}, {'C', false}, {'D', false}, {'Z', false}, {'A', true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.code);
        KvDrawGlyphMetrics* metrics = nullptr;
        h.draw->GetCharMetrics(font, (SHORT)k.code, &metrics);
        EXPECT_EQ(metrics != nullptr, k.drawn);
        // The outline is neither converted nor held: the engine's arrays keep their first size.
        const LONG capacity = h.draw->GetOutlineCapacity();
        KvInterfacePtr<IKvPolygon> p;
        p.Attach(new KvPolygon);
        h.draw->GetGlyphOutline((SHORT)k.code, p);
        EXPECT_EQ(p->GetContourCount() > 0, k.drawn);
        if (!k.drawn) {
            EXPECT_EQ(h.draw->GetOutlineCapacity(), capacity);
        }
        const char text[2] = {k.code, 0};
        KvRect box(0, 0, 0, 0);
        const double advance = h.draw->MeasureText(0, 0, (SHORT)-1, text, box);
        EXPECT_EQ(advance > 0, k.drawn);
        // Drawn on a surface, through the mask cache and without it, and into a buffer of its own.
        for (bool cached : {true, false}) {
            engine.SetMaskCache(cached);
            std::vector<BYTE> bits(160 * 80, 0);
            KvDrawSurfaceRecord surface{bits.data(), 160, 80, 160};
            const SHORT z = 0;
            h.draw->SetOutputSurface(&surface, z, z, z, z, z, z);
            h.draw->DrawText(4, 60, 0, text, (SHORT)-1);
            size_t inked = 0;
            for (BYTE v : bits)
                inked += v != 0;
            EXPECT_EQ(inked > 0, k.drawn) << "cached " << cached;
        }
        KvDrawBufferRecord record{};
        KvDrawTextBox glyphBox{};
        const bool rendered = h.draw->RenderToBuffer((SHORT)k.code, &glyphBox, 4, 60, &record, true) == 0 &&
                              record.buffer;
        EXPECT_EQ(rendered, k.drawn);
        if (record.buffer)
            h.draw->FreeBuffer(record.buffer);
    }
}
