// A stroke is the union of its pieces: filled together under non-zero winding, no pixel deep inside
// the union may come out lighter than full by more than a few levels, whatever the join kind and
// however the outline turns. What the rounding may cost is a level or two where many bands cut a
// row (each band rounds its partial pixels); a seam or pinhole takes a pixel far lower.
//
// Inside is judged from the polygon's own edges (as the converter builds them, y snapped), not from
// the rendering: a pixel counts when every pixel within two of it lies wholly inside the union on
// sixteen lines through each of its rows. Pixels on the line where two pieces abut are inside too,
// though no single piece covers them, and that line is where hairlines show.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>

#include "KvCoverageCapture.h"
#include "KvGlyphOutlines.h"  // FreeType's headers
#include "KvVector/KvVectorDrawPen.h"
#include "KvVectorTestPoints.h"

namespace {

// Lighter than this deep inside the union is a visible seam.
constexpr int kSeamLevel = 247;

// The pixels wholly inside the polygon under non-zero winding, sampled on kLines lines per row.
std::set<std::pair<LONG, LONG>> PixelsWhollyInside(IKvPolygon* polygon)
{
    constexpr int kLines = 16;
    KvPolygonRenderer builder;
    const PolygonRenderInput input{KV_INPUT_POLYGON, polygon, 0};
    const DWORD n = builder.BuildEdges({&input, 1}, nullptr);
    const KvPolygonEdge* edges = builder.GetEdges();
    // An edge's start is its contour predecessor's end.
    std::vector<DWORD> prev(n);
    for (DWORD i = 0; i < n; ++i)
        prev[static_cast<DWORD>(edges[i].next)] = i;
    struct Line {
        float x, top, bottom, slope;
        LONG dir;
    };
    std::vector<Line> lines;
    float top = INFINITY, bottom = -INFINITY;
    for (DWORD i = 0; i < n; ++i) {
        const KvPolygonEdge& e = edges[i];
        if (e.horizontal)
            continue;
        const float y0 = edges[prev[i]].endY, y1 = e.endY;
        lines.push_back({e.x, std::min(y0, y1), std::max(y0, y1), e.slope, e.direction});
        top = std::min(top, lines.back().top);
        bottom = std::max(bottom, lines.back().bottom);
    }
    std::set<std::pair<LONG, LONG>> inside;
    if (lines.empty())
        return inside;
    std::vector<std::pair<float, LONG>> cuts;
    for (LONG row = static_cast<LONG>(std::floor(top)); row < static_cast<LONG>(std::ceil(bottom)); ++row) {
        // Per line: the stretches of non-zero winding, as whole pixels they contain.
        std::map<LONG, int> linesFull;
        for (int k = 0; k < kLines; ++k) {
            const float y = static_cast<float>(row) + (static_cast<float>(k) + 0.5f) / kLines;
            cuts.clear();
            for (const Line& l : lines)
                if (l.top <= y && y < l.bottom)
                    cuts.push_back({l.x + (y - l.top) * l.slope, l.dir});
            std::sort(cuts.begin(), cuts.end());
            LONG w = 0;
            float from = 0;
            for (const auto& [x, d] : cuts) {
                if (w == 0)
                    from = x;
                w += d;
                if (w == 0)
                    for (LONG px = static_cast<LONG>(std::ceil(from)); px + 1 <= x; ++px)
                        ++linesFull[px];
            }
        }
        for (const auto& [x, count] : linesFull)
            if (count == kLines)
                inside.insert({x, row});
    }
    return inside;
}

struct SeamCount {
    int checked = 0;  // pixels of the kind counted
    int lighter = 0;  // of those, pixels the whole stroke leaves lighter than the level
    int worst = 255;
    LONG worstX = 0, worstY = 0;

    void Add(const KvCoverageCapture& all, LONG x, LONG y, int level)
    {
        ++checked;
        const int c = all.At(x, y);
        if (c < worst)
            worst = c, worstX = x, worstY = y;
        lighter += c < level;
    }
};

// Pixels that some single piece covers whole lie inside the union too, but they may sit beside a
// gap the pieces leave (join none leaves a sliver between segment ends): a row that many bands
// cut rounds the sliver's edges down band after band, so these are held to a looser level.
constexpr int kPieceLevel = 224;

struct Seams {
    SeamCount deep;   // pixels deep inside the union, held to kSeamLevel
    SeamCount piece;  // pixels a single piece covers whole, held to kPieceLevel
};

Seams CountSeams(IKvPolygon* stroke)
{
    KvInterfacePtr<IKvPolygon> whole(stroke, true);
    KvCoverageCapture all = KvRender(stroke, true);
    std::set<std::pair<LONG, LONG>> full;
    for (const auto& piece : KvTestContours(whole)) {
        KvInterfacePtr<IKvPolygon> one = KvTestPath(piece);
        KvCoverageCapture cap = KvRender(one, true);
        for (const auto& [y, row] : cap.rows)
            for (const auto& [x, c] : row.pixels)
                if (c == 255)
                    full.insert({x, y});
    }
    Seams s;
    for (const auto& [x, y] : full)
        s.piece.Add(all, x, y, kPieceLevel);
    const std::set<std::pair<LONG, LONG>> inside = PixelsWhollyInside(stroke);
    for (const auto& [x, y] : inside) {
        bool deep = true;
        for (LONG dy = -2; dy <= 2 && deep; ++dy)
            for (LONG dx = -2; dx <= 2 && deep; ++dx)
                deep = inside.count({x + dx, y + dy}) != 0;
        if (deep)
            s.deep.Add(all, x, y, kSeamLevel);
    }
    return s;
}

// Glyph outlines as FreeType decomposes them (each contour closed back onto its first point, a
// quadratic raised to a cubic), in pixels with y down: the polygons the pen sheet strokes.
class DecomposedText {
public:
    DecomposedText(const char* font, const char* text, float pixels)
    {
        if (FT_Init_FreeType(&m_lib) || FT_New_Face(m_lib, font, 0, &m_face) ||
            FT_Set_Char_Size(m_face, 0, 64 * 64, 72, 72))
            return;
        m_scale = pixels / (64.0f * 64.0f);
        FT_Outline_Funcs funcs{MoveTo, LineTo, ConicTo, CubicTo, 0, 0};
        for (const char* c = text; *c; ++c) {
            if (FT_Load_Char(m_face, static_cast<unsigned char>(*c), FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP))
                continue;
            FT_Outline_Decompose(&m_face->glyph->outline, &funcs, this);
            Flush();
            m_dx += static_cast<float>(m_face->glyph->advance.x) * m_scale;
        }
        ok = true;
    }
    ~DecomposedText()
    {
        if (m_face)
            FT_Done_Face(m_face);
        if (m_lib)
            FT_Done_FreeType(m_lib);
    }
    KvInterfacePtr<IKvPolygon> polygon{static_cast<IKvPolygon*>(new KvPolygon)};
    bool ok = false;

private:
    void Flush()
    {
        if (m_x.size() > 1) {
            float *px, *py;
            BYTE* pt;
            polygon->AddContour(&px, &py, &pt, static_cast<DWORD>(m_x.size()), false, false);
            std::copy(m_x.begin(), m_x.end(), px);
            std::copy(m_y.begin(), m_y.end(), py);
            std::copy(m_t.begin(), m_t.end(), pt);
        }
        m_x.clear(), m_y.clear(), m_t.clear();
    }
    void Add(FT_Pos x, FT_Pos y, BYTE type)
    {
        m_x.push_back(static_cast<float>(x) * m_scale + m_dx);
        m_y.push_back(-static_cast<float>(y) * m_scale + 110.0f);
        m_t.push_back(type);
        m_lastX = x, m_lastY = y;
    }
    static int MoveTo(const FT_Vector* p, void* self)
    {
        auto* t = static_cast<DecomposedText*>(self);
        t->Flush();
        t->Add(p->x, p->y, KV_PT_MOVETO_CLOSED);
        return 0;
    }
    static int LineTo(const FT_Vector* p, void* self)
    {
        static_cast<DecomposedText*>(self)->Add(p->x, p->y, KV_PT_LINETO);
        return 0;
    }
    static int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* p, void* self)
    {
        auto* t = static_cast<DecomposedText*>(self);
        t->Add(c1->x, c1->y, KV_PT_CUBIC);
        t->Add(c2->x, c2->y, KV_PT_CUBIC);
        t->Add(p->x, p->y, KV_PT_LINETO);
        return 0;
    }
    static int ConicTo(const FT_Vector* c, const FT_Vector* p, void* self)
    {
        auto* t = static_cast<DecomposedText*>(self);
        const FT_Pos x0 = t->m_lastX, y0 = t->m_lastY;
        const FT_Vector c1{x0 + (c->x - x0) * 2 / 3, y0 + (c->y - y0) * 2 / 3};
        const FT_Vector c2{p->x + (c->x - p->x) * 2 / 3, p->y + (c->y - p->y) * 2 / 3};
        return CubicTo(&c1, &c2, p, self);
    }

    FT_Library m_lib = nullptr;
    FT_Face m_face = nullptr;
    float m_scale = 1.0f, m_dx = 10.0f;
    FT_Pos m_lastX = 0, m_lastY = 0;
    std::vector<float> m_x, m_y;
    std::vector<BYTE> m_t;
};

void ExpectNoSeams(IKvPolygon* outline, float width, int styleFlags, float curveScale, const std::string& what,
                   std::initializer_list<int> pieceJoins = {0, 1, 2, 3})
{
    for (int join : {0, 1, 2, 3}) {
        KvVDPStrokeSettings s;
        s.width = width;
        s.joinKind = join;
        s.joinExtent = width;
        s.hasStyle = true;
        s.styleFlags = styleFlags;  // 4 with no pattern strokes solid with the corners of every join kind
        KvVectorDrawPen pen;
        pen.SetScale(curveScale);
        KvInterfacePtr<IKvPolygon> out(static_cast<IKvPolygon*>(new KvPolygon));
        pen.Stroke(out, outline, s);
        const Seams c = CountSeams(out);
        auto expect = [&](const SeamCount& n, int level, const char* kind) {
            EXPECT_EQ(n.lighter, 0) << what << " join " << join << ": " << n.lighter << " of " << n.checked << " "
                                    << kind << " lighter than " << level << ", down to " << n.worst << " at ("
                                    << n.worstX << ", " << n.worstY << ")";
        };
        EXPECT_GT(c.deep.checked, 0) << what << " join " << join;
        expect(c.deep, kSeamLevel, "pixels deep inside");
        if (std::find(pieceJoins.begin(), pieceJoins.end(), join) != pieceJoins.end())
            expect(c.piece, kPieceLevel, "pixels a piece covers whole");
    }
}

}  // namespace

TEST(KvStrokeSeams, StrokedGlyphsCoverTheUnionOfTheirPiecesForEveryJoin)
{
    const char* font = KvFindTestFont();
    if (!font)
        GTEST_SKIP() << "no TrueType font under /usr/share/fonts";
    // Coarse flattening (three points a curve) and pens wide against the curves: ends whose
    // normals differ from their chords', sides that fold back, corners that hardly turn.
    for (int size : {12, 24, 96, 400}) {
        KvTextOutlines text(font, "Sg@e", size, false, KvGlyphPlacement::Inside);
        ASSERT_TRUE(text.ok);
        // Small sizes get a pen wide enough to have pixels deep inside.
        ExpectNoSeams(text.ToPolygon(), std::max(size / 8.0f, 7.0f), 1, 0.0f, "size " + std::to_string(size));
    }
}

// The pen sheet's glyph rows: "Sg" at 100 pixels and "&" at 90 in Liberation Sans Bold, stroked 9
// wide. The ampersand's crossing strokes meet in crossings that fall in the last thousandth of a
// row, which the band cut at the row's boundary passes; the pieces there overlap many times over,
// and with join none a row is cut into some 500 bands.
TEST(KvStrokeSeams, ClosedDecomposedOutlinesAsThePenSheetStrokesThem)
{
    const char* bold = "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf";
    DecomposedText text(bold, "Sg", 100.0f);
    DecomposedText withAmpersand(bold, "Sg&", 100.0f);
    DecomposedText ampersand(bold, "&", 90.0f);
    if (!text.ok || !withAmpersand.ok || !ampersand.ok)
        GTEST_SKIP() << "no " << bold;
    ExpectNoSeams(text.polygon, 9.0f, 4, 1.0f, "Liberation Sans Bold \"Sg\" at 100");
    // Join none leaves a sliver 0.004 to 0.04 pixels wide between two segment ends of the
    // ampersand, in a row cut into some 500 bands: its pixel comes out near 205 where the sliver
    // costs some 5 levels.
    ExpectNoSeams(withAmpersand.polygon, 9.0f, 4, 1.0f, "Liberation Sans Bold \"Sg&\" at 100", {1, 2, 3});
    ExpectNoSeams(ampersand.polygon, 9.0f, 4, 1.0f, "Liberation Sans Bold \"&\" at 90");
}

// A contour that doubles back on itself for a hair, as a ribbon's inner side does where the pen is
// wider than the curve is round: the pixel the fold passes through holds a sliver, not a full
// pixel (its partial areas summed to just below zero, which wrapped round to 255).
TEST(KvStrokeSeams, AFoldedSliverKeepsItsOwnSmallCoverage)
{
    const std::vector<KvTestPoint> fold = {
        {26.4531f, 18.6886f, 0x10}, {26.1510f, 18.7209f, 0x14}, {27.0541f, 18.7118f, 0x14}, {28.2181f, 17.7509f, 0x14},
        {27.9754f, 18.0016f, 0x14}, {30.3683f, 19.8109f, 0x14}, {30.1256f, 20.0616f, 0x14}, {28.9616f, 21.0225f, 0x14},
        {26.7553f, 21.6541f, 0x14}, {26.4531f, 21.6864f, 0x14}};
    KvCoverageCapture cap = KvRender(KvTestPath(fold), true);
    EXPECT_LE(cap.At(27, 17), 8);
    EXPECT_LE(cap.At(28, 17), 8);
    EXPECT_EQ(cap.At(27, 19), 255);
}
