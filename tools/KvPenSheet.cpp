// The pen sheet: every installed pen style (Styles/Pens.ini beside the programs), each join kind,
// the caps and dashed pens, stroked along a curve and along the outline of a glyph of a real font,
// through the vector drawing engine into one 24-bit surface written as a PNG:
//   KvPenSheet BIN_FOLDER/ FONT.ttf OUTPUT.png [FIRST_ROW ROW_COUNT]
// (the optional pair draws only those rows, for a closer look).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include "KvLib2/KvGfxLib2/tests/KvGfxFillTestApp.h"
#include "KvGfxLib2/KvDIBSurface.h"
#include "KvGfxLib2/KvGfxFillColour.h"
#include "KvGfxLib2/KvGfxRegion.h"
#include "KvGfxLib2/KvGfxSurfaceLock.h"
#include "KvGfxLib2/KvTemplateVector.h"
#include "KvVector/KvVectorPenItemPolygon.h"
#include "host/KvHostImageFile.h"
#include "plugin/styles/KvPSVectorPenStyleManager.h"
#include "tools/penstyles/KvPenStyleArt.h"

namespace {

// Pixels of the finished image. A row is kRow high, and the sheet's height is kRow times the rows
// drawn. The samples stand at fixed offsets from kLabel, so a wider label column moves them
// towards the right edge at kWidth.
constexpr LONG kWidth = 1180, kRow = 96, kLabel = 170;

KvInterfacePtr<IKvPolygon> NewPolygon()
{
    return KvInterfacePtr<IKvPolygon>(static_cast<IKvPolygon*>(new KvPolygon));
}

// Glyph outlines into contours: y flipped, scaled and moved; conic arcs raised to cubics.
struct OutlineSink {
    // One polygon gathers the contours of a whole string, glyph after glyph. The three vectors
    // below hold just the contour being built.
    KvInterfacePtr<IKvPolygon> polygon;
    std::vector<float> x, y;
    std::vector<BYTE> t;
    float scale, dx, dy;
    // The last point as FreeType gave it, before the scale, flip and move. ConicTo works from it,
    // because FreeType passes a curve's control and end points but not its start.
    float lastX = 0, lastY = 0;

    // Ends the contour being gathered and empties the buffers. A contour of fewer than two points
    // is dropped, so the call before the first contour, or a second call in a row, adds nothing to
    // the polygon.
    void Flush()
    {
        if (x.size() > 1) {
            float *px, *py;
            BYTE* pt;
            // AddContour makes room for the given number of points and hands back three arrays,
            // which the copies below fill completely.
            polygon->AddContour(&px, &py, &pt, (DWORD)x.size(), false, false);
            std::memcpy(px, x.data(), 4 * x.size());
            std::memcpy(py, y.data(), 4 * y.size());
            std::memcpy(pt, t.data(), t.size());
        }
        x.clear(), y.clear(), t.clear();
    }
    void Add(float fx, float fy, BYTE type)
    {
        // Font coordinates grow upwards and surface rows downwards, so y changes sign before it is
        // moved to the baseline.
        x.push_back(fx * scale + dx), y.push_back(-fy * scale + dy), t.push_back(type);
        lastX = fx, lastY = fy;
    }
};

int MoveTo(const FT_Vector* p, void* user)
{
    auto* s = static_cast<OutlineSink*>(user);
    // FreeType does not announce the end of a contour; the start of the next one is the sign to
    // store the last. After a glyph's final contour no such call follows, so Text flushes it
    // itself.
    s->Flush();
    s->Add((float)p->x, (float)p->y, KV_PT_MOVETO_CLOSED);
    return 0;
}

int LineTo(const FT_Vector* p, void* user)
{
    static_cast<OutlineSink*>(user)->Add((float)p->x, (float)p->y, KV_PT_LINETO);
    return 0;
}

int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* p, void* user)
{
    auto* s = static_cast<OutlineSink*>(user);
    s->Add((float)c1->x, (float)c1->y, KV_PT_CUBIC);
    s->Add((float)c2->x, (float)c2->y, KV_PT_CUBIC);
    // Only the two control points carry the cubic type. The end point of a curve is typed as a
    // line's end, and Curve below lays out its points the same way.
    s->Add((float)p->x, (float)p->y, KV_PT_LINETO);
    return 0;
}

// Raises a conic to the cubic of the same shape: each new control point lies two thirds of the way
// from an end point to the conic's control point. From (0, 0) with control (300, 600) to (600, 0)
// they are (200, 400) and (400, 400). Fractions are cut off on conversion to FT_Pos.
int ConicTo(const FT_Vector* c, const FT_Vector* p, void* user)
{
    auto* s = static_cast<OutlineSink*>(user);
    const float x0 = s->lastX, y0 = s->lastY;
    const FT_Vector c1{FT_Pos(x0 + (c->x - x0) * 2 / 3), FT_Pos(y0 + (c->y - y0) * 2 / 3)};
    const FT_Vector c2{FT_Pos(p->x + (c->x - p->x) * 2 / 3), FT_Pos(p->y + (c->y - p->y) * 2 / 3)};
    return CubicTo(&c1, &c2, p, user);
}

class GlyphSource {
public:
    bool Open(const char* path)
    {
        // FreeType functions return 0 on success, hence the negations. The chain stops at the
        // first failure, so a face is opened only with a working library.
        return !FT_Init_FreeType(&m_library) && !FT_New_Face(m_library, path, 0, &m_face) &&
               !FT_Set_Char_Size(m_face, 0, 64 * 64, 72, 72);
    }
    // The outlines of text with its baseline at (x, y), `height` pixels to the em.
    KvInterfacePtr<IKvPolygon> Text(const char* text, float x, float y, float height)
    {
        OutlineSink sink{NewPolygon(), {}, {}, {}, height / (64.0f * 64.0f), x, y};
        FT_Outline_Funcs funcs{MoveTo, LineTo, ConicTo, CubicTo, 0, 0};
        for (const char* c = text; *c; ++c) {
            // Each byte is taken as one character code; the cast keeps bytes above 127 from
            // turning negative where char is signed. A character that fails to load is left out
            // and takes up no width.
            if (FT_Load_Char(m_face, (FT_ULong)(unsigned char)*c, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP))
                continue;
            FT_Outline_Decompose(&m_face->glyph->outline, &funcs, &sink);
            sink.Flush();
            // Add applies dx at the moment a point arrives, so moving it here shifts the next
            // glyph and leaves the stored ones alone.
            sink.dx += m_face->glyph->advance.x * sink.scale;
        }
        return sink.polygon;
    }

private:
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
};

KvInterfacePtr<IKvGfxFill> Colour(COLORREF c)
{
    KvInterfacePtr<IKvGfxFill> fill(static_cast<IKvGfxFill*>(new KvGfxFillColour));
    KvInterfacePtr<IKvGfxFillColour> colour;
    fill->QueryInterface(IID_IKvGfxFillColour, &colour);
    colour->SetColour(c);
    return fill;
}

// An S-shaped curve of two cubics across the row, from x0 to x1, about the row's middle.
KvInterfacePtr<IKvPolygon> Curve(float x0, float x1, float mid)
{
    KvInterfacePtr<IKvPolygon> p = NewPolygon();
    float *x, *y;
    BYTE* t;
    p->AddContour(&x, &y, &t, 7, false, false);
    const float w = x1 - x0;
    // Seven points make two cubics that share the middle one. With x0 = 190 and x1 = 690 that
    // point is (440, mid), and its neighbours (340, mid - 30) and (540, mid + 30) lie on one
    // straight line through it, which keeps the curve smooth there.
    const float px[7] = {x0, x0 + w * 0.2f, x0 + w * 0.3f, x0 + w * 0.5f, x0 + w * 0.7f, x0 + w * 0.8f, x1};
    const float py[7] = {mid + 18, mid - 40, mid - 30, mid, mid + 30, mid + 40, mid - 18};
    const BYTE pt[7] = {KV_PT_MOVETO_OPEN, KV_PT_CUBIC, KV_PT_CUBIC, KV_PT_LINETO, KV_PT_CUBIC, KV_PT_CUBIC,
                        KV_PT_LINETO};
    for (int i = 0; i < 7; ++i)
        x[i] = px[i], y[i] = py[i], t[i] = pt[i];
    return p;
}

// A zigzag for joins and caps.
KvInterfacePtr<IKvPolygon> Zigzag(float x0, float mid)
{
    KvInterfacePtr<IKvPolygon> p = NewPolygon();
    float *x, *y;
    BYTE* t;
    p->AddContour(&x, &y, &t, 5, false, false);
    // Three sharp corners show the join and two free ends show the caps. The contour is open; a
    // closed one would have no ends.
    const float px[5] = {x0, x0 + 60, x0 + 110, x0 + 170, x0 + 230};
    const float py[5] = {mid + 25, mid - 25, mid + 25, mid - 28, mid + 20};
    for (int i = 0; i < 5; ++i)
        x[i] = px[i], y[i] = py[i], t[i] = i ? KV_PT_LINETO : KV_PT_MOVETO_OPEN;
    return p;
}

// The surface being drawn on and its clip. Both must be set before the first Draw.
struct Sheet {
    KvInterfacePtr<IKvGfxSurface> surface;
    // Borrowed: the region belongs to main and has to outlive the drawing.
    KvGfxRegion* clip = nullptr;
    KvRect area;

    // Fills or strokes one polygon, depending on what the caller leaves empty: labels come with a
    // brush and no pen, samples with a pen and an empty brush.
    void Draw(const KvInterfacePtr<IKvPolygon>& polygon, const KvInterfacePtr<IKvGfxFill>& brush,
              const std::shared_ptr<KvVectorPenProperties2>& pen)
    {
        // The engine is shared, so it is pointed at this surface for each polygon and given back
        // at the end. A new way out of this method must release it too.
        KvVectorDraw& draw = KvSharedVectorDraw();
        KvInterfacePtr<IKvGfxDrawTarget> target;
        surface->QueryInterface(IID_IKvGfxDrawTarget, &target);
        draw.SetTargetSurface(target);
        KvTemplateSubVector entry;
        entry.polygon = polygon;
        entry.brush = brush;
        entry.pen = pen;
        // Both offsets are zero and the matrix list is empty because the polygons are already in
        // surface pixels.
        KvDrawTemplateEntry(draw, entry, 0.0f, 0.0f, KvMatrixList(), KvGfxDrawParams(clip));
        KvReleaseVectorDraw(draw);
    }
};

std::shared_ptr<KvVectorPenProperties2> Pen(float width, LONG join, std::shared_ptr<KvVectorPenStyle> style,
                                            COLORREF colour)
{
    auto pen = std::make_shared<KvVectorPenProperties2>();
    pen->width = width;
    pen->joinKind = join;
    // Follows the width, so the joins of the thin glyph pen and the thick curve pen keep the same
    // proportions.
    pen->joinExtent = width;
    pen->style = style;
    pen->fill = Colour(colour);
    return pen;
}

}  // namespace

int main(int argc, char** argv)
{
    // Three arguments or five. FIRST_ROW without ROW_COUNT is refused with the usage text.
    if (argc != 4 && argc != 6) {
        fprintf(stderr, "usage: %s BIN_FOLDER/ FONT.ttf OUTPUT.png [FIRST_ROW ROW_COUNT]\n", argv[0]);
        return 1;
    }
    KvGfxFillTestApp registry;  // the graphics library and the polygon renderer
    KvStandaloneApp& app = registry.app;

    GlyphSource glyphs;
    if (!glyphs.Open(argv[2])) {
        fprintf(stderr, "%s: cannot be read as a font\n", argv[2]);
        return 1;
    }
    KvPSVectorPenStyleManager styles;
    styles.Load(argv[1]);

    struct Row {
        std::string label;
        // Two pens of one style. The glyph pen is the thinner, as letter outlines leave less room
        // than the curve or zigzag.
        std::shared_ptr<KvVectorPenProperties2> curvePen, glyphPen;
        bool zigzag = false;
    };
    std::vector<Row> rows;
    const COLORREF ink = RGB(20, 40, 110);
    // Installed styles come first, so their number decides the row numbers of the ten built-in
    // samples after them.
    for (LONG i = 0; i < styles.GetCount(); ++i) {
        auto style = styles.GetStyle(i);
        rows.push_back({styles.GetName(i), Pen(14, 2, style, ink), Pen(6, 2, style, ink)});
    }
    // The index is also the join kind passed to Pen, so the order of these labels must match those
    // values.
    const char* joins[4] = {"Join none", "Join bevel", "Join round", "Join miter"};
    for (LONG j = 0; j < 4; ++j) {
        auto plain = std::make_shared<KvVectorPenStyle>();
        plain->SetFlags(4);  // joins of every kind (a solid pen turns round joins into round ends)
        plain->SetPattern(nullptr, 0, 0, 0);
        rows.push_back({joins[j], Pen(18, j, plain, RGB(120, 20, 20)), Pen(9, j, plain, RGB(120, 20, 20)), true});
    }
    {
        auto round = std::make_shared<KvVectorPenStyle>();
        rows.push_back({"Caps round", Pen(18, 2, round, RGB(20, 100, 40)), Pen(9, 2, round, RGB(20, 100, 40)), true});
        auto butt = std::make_shared<KvVectorPenStyle>();
        butt->SetFlags(0);
        rows.push_back({"Caps butt", Pen(18, 1, butt, RGB(20, 100, 40)), Pen(9, 1, butt, RGB(20, 100, 40)), true});
        // An arrow-ended pen: the fletching at the start, the head at the end, both turned the
        // way the path goes there.
        auto caps = std::make_shared<KvVectorPenStyle>();
        {
            auto* capItem = new KvVectorPenItemPolygon;
            const KvInterfacePtr<IKvVectorPenItem> held(static_cast<IKvVectorPenItem*>(capItem));
            capItem->AddShape(KvArrowCapTail());
            capItem->AddShape(KvArrowCapHead());
            capItem->SetItemSize(4.0f);  // cap shapes reach well past the line's width
            caps->SetCapShapeItem(held);
            caps->SetCapFlags(KV_PEN_CAP_START | KV_PEN_CAP_END);
        }
        rows.push_back({"Caps shapes", Pen(10, 2, caps, RGB(20, 100, 40)), Pen(5, 2, caps, RGB(20, 100, 40)), true});
        auto dashed = std::make_shared<KvVectorPenStyle>();
        dashed->SetFlags(4);
        // Both dashed rows use this pattern and the same widths. They differ in their flags, where
        // 0x14 is 4 with 0x10 added, and in the join kind, 3 against 2.
        const float dash[2] = {3, -1.5f};
        dashed->SetPattern(dash, 2, 0, 1);
        rows.push_back({"Dashed", Pen(8, 3, dashed, RGB(100, 20, 120)), Pen(4, 3, dashed, RGB(100, 20, 120))});
        auto roundDashed = std::make_shared<KvVectorPenStyle>();
        roundDashed->SetFlags(0x14);
        roundDashed->SetPattern(dash, 2, 0, 1);
        rows.push_back({"Dashed round", Pen(8, 2, roundDashed, RGB(100, 20, 120)),
                        Pen(4, 2, roundDashed, RGB(100, 20, 120))});
        auto nib = std::make_shared<KvVectorPenStyle>();
        nib->SetFlags(0x80);
        nib->SetPatternOffset(0.7f);
        rows.push_back({"Calligraphic", Pen(14, 2, nib, RGB(100, 60, 10)), Pen(9, 2, nib, RGB(100, 60, 10))});
    }

    if (argc == 6) {
        // Rows count from zero, and both numbers are cut to what exists. Of 14 rows, "12 5" gives
        // first = 12 and count = 2. The start has to be limited first, or the subtraction on the
        // next line would wrap around. Text that is not a number reads as 0.
        const size_t first = std::min<size_t>(strtoul(argv[4], nullptr, 10), rows.size());
        const size_t count = std::min<size_t>(strtoul(argv[5], nullptr, 10), rows.size() - first);
        rows = std::vector<Row>(rows.begin() + first, rows.begin() + first + count);
    }
    // Taken after the selection, so the image is only as high as the rows picked.
    const LONG height = kRow * (LONG)rows.size();
    KvInterfacePtr<IKvDIBSurface> dib;
    Sheet sheet;
    sheet.area = KvRect(0, 0, kWidth, height);
    if (!app.CreateInstance(CLSID_KvDIBSurface, IID_IKvDIBSurface, &dib) || !dib->Create(sheet.area, 24) ||
        !dib->QueryInterface(IID_IKvGfxSurface, &sheet.surface))
        return 1;
    sheet.surface->FillRectSolid(sheet.area, RGB(250, 248, 240));
    KvGfxRegion clip(sheet.area);
    sheet.clip = &clip;
    for (size_t r = 0; r < rows.size(); ++r) {
        // r counts the rows picked, so the first of them stands at the top whatever its number in
        // the full list. For r = 2, top is 192 and mid is 240.
        const float top = (float)(r * kRow), mid = top + kRow / 2.0f;
        if (r % 2)
            sheet.surface->FillRectSolid(KvRect(0, (LONG)top, kWidth, (LONG)top + kRow), RGB(238, 236, 226));
        sheet.Draw(glyphs.Text(rows[r].label.c_str(), 10, mid + 6, 18), Colour(RGB(30, 30, 30)), nullptr);
        const Row& row = rows[r];
        if (row.zigzag)
            sheet.Draw(Zigzag(kLabel + 40, mid), KvInterfacePtr<IKvGfxFill>(), row.curvePen);
        else
            sheet.Draw(Curve(kLabel + 20, kLabel + 520, mid), KvInterfacePtr<IKvGfxFill>(), row.curvePen);
        sheet.Draw(glyphs.Text("Sg", kLabel + 580, top + kRow - 14, 100), KvInterfacePtr<IKvGfxFill>(),
                   row.glyphPen);
        sheet.Draw(glyphs.Text("&", kLabel + 800, top + kRow - 14, 90), KvInterfacePtr<IKvGfxFill>(),
                   row.glyphPen);
    }

    KvHostImage image;
    image.Allocate(kWidth, height, 3);
    // Taken once the drawing is done, and held while the loops read through pixel addresses.
    KvGfxSurfaceDibLock lock(sheet.surface, sheet.area, KvGfxAccess::ReadOnly);
    for (LONG y = 0; y < height; ++y)
        for (LONG x = 0; x < kWidth; ++x) {
            const BYTE* p = lock.Get()->GetPixelAddress(x, y);
            uint8_t* out = image.Row(y) + (size_t)x * 3;
            // The surface stores blue first and the image wants red first. The paper colour
            // RGB(250, 248, 240) is read as 240, 248, 250 and written as 250, 248, 240.
            out[0] = p[2], out[1] = p[1], out[2] = p[0];
        }
    std::string error;
    if (!KvWriteHostImage(argv[3], image, error)) {
        fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}
