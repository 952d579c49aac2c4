// Test and benchmark helper: glyph outlines of a TrueType font (FreeType) as one KvPolygon, the way
// the font adapter builds them (quadratic control points raised to two cubic ones, y pointing
// down), and FreeType's own anti-aliased rendering of the same outlines for comparison.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <string>
#include <vector>

#include "KvVector/KvPolygon.h"

inline const char* KvFindTestFont()
{
    static const char* candidates[] = {
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
        "/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf",
    };
    for (const char* c : candidates)
        if (FILE* f = std::fopen(c, "rb")) {
            std::fclose(f);
            return c;
        }
    return nullptr;
}

// FreeType's anti-aliased rendering of an outline into a cleared 8-bit buffer (top row first).
inline std::vector<unsigned char> KvFreeTypeGray(FT_Library lib, FT_Outline* outline, int width, int height)
{
    std::vector<unsigned char> gray(static_cast<size_t>(width) * height, 0);
    FT_Bitmap bm{};
    bm.rows = static_cast<unsigned>(height);
    bm.width = static_cast<unsigned>(width);
    bm.pitch = width;
    bm.buffer = gray.data();
    bm.num_grays = 256;
    bm.pixel_mode = FT_PIXEL_MODE_GRAY;
    FT_Outline_Get_Bitmap(lib, outline, &bm);
    return gray;
}

// How a line of glyphs sits in its bitmap. The recorded test digests were taken with the line a
// third of the size too low (its lower part cut away), so that placement stays for them; the
// benchmarks place every glyph wholly inside.
enum class KvGlyphPlacement { Recorded, Inside };

// A line of text laid out with FreeType: every glyph outline moved to its pen position, in one
// FT_Outline set (owned here), inside a bitmap of width x height pixels with a margin.
class KvTextOutlines {
public:
    KvTextOutlines(const char* fontPath, const std::string& text, int pixelSize, bool hinted,
                   KvGlyphPlacement placement = KvGlyphPlacement::Recorded)
    {
        if (FT_Init_FreeType(&m_lib) || FT_New_Face(m_lib, fontPath, 0, &m_face) ||
            FT_Set_Pixel_Sizes(m_face, 0, pixelSize))
            return;
        const int margin = 4;
        long penX = margin * 64;
        const long baseline = (margin + pixelSize) * 64;
        for (unsigned char ch : text) {
            if (FT_Load_Char(m_face, ch, hinted ? FT_LOAD_DEFAULT : FT_LOAD_NO_HINTING))
                continue;
            FT_Outline copy;
            const FT_Outline& src = m_face->glyph->outline;
            if (FT_Outline_New(m_lib, src.n_points, src.n_contours, &copy))
                continue;
            FT_Outline_Copy(&src, &copy);
            const long shiftY =
                placement == KvGlyphPlacement::Recorded ? baseline - (margin + pixelSize + pixelSize / 3) * 64 : 0;
            FT_Outline_Translate(&copy, penX, shiftY);
            m_outlines.push_back(copy);
            penX += m_face->glyph->advance.x;
        }
        width = static_cast<int>(penX / 64) + margin;
        height = pixelSize * 3 / 2 + 2 * margin;
        if (placement == KvGlyphPlacement::Inside)
            PlaceInside(margin);
        // One outline of all glyphs, so that FreeType fills them together as one shape.
        int points = 0, contours = 0;
        for (const FT_Outline& o : m_outlines)
            points += o.n_points, contours += o.n_contours;
        if (FT_Outline_New(m_lib, points, contours, &m_combined))
            return;
        m_haveCombined = true;
        int p = 0, c = 0;
        for (const FT_Outline& o : m_outlines) {
            for (int i = 0; i < o.n_points; ++i) {
                m_combined.points[p + i] = o.points[i];
                m_combined.tags[p + i] = o.tags[i];
            }
            for (int i = 0; i < o.n_contours; ++i)
                m_combined.contours[c + i] = static_cast<short>(o.contours[i] + p);
            p += o.n_points;
            c += o.n_contours;
        }
        m_combined.flags &= ~FT_OUTLINE_EVEN_ODD_FILL;  // non-zero winding, as TrueType glyphs are filled
        ok = true;
    }
    ~KvTextOutlines()
    {
        for (FT_Outline& o : m_outlines)
            FT_Outline_Done(m_lib, &o);
        if (m_haveCombined)
            FT_Outline_Done(m_lib, &m_combined);
        if (m_face)
            FT_Done_Face(m_face);
        if (m_lib)
            FT_Done_FreeType(m_lib);
    }
    KvTextOutlines(const KvTextOutlines&) = delete;
    KvTextOutlines& operator=(const KvTextOutlines&) = delete;

    // The outlines as contours in pixel units with y down: bitmap row r covers y in [r, r + 1].
    KvInterfacePtr<IKvPolygon> ToPolygon() const { return ToPolygon(0, m_outlines.size()); }
    // Glyphs first .. end - 1 alone.
    KvInterfacePtr<IKvPolygon> ToPolygon(size_t first, size_t end) const
    {
        KvInterfacePtr<IKvPolygon> poly(static_cast<IKvPolygon*>(new KvPolygon()));
        struct Builder {
            std::vector<float> x, y;
            std::vector<BYTE> t;
            float h;
            IKvPolygon* poly;
            float lastX = 0, lastY = 0;
            void Flush()
            {
                if (!x.empty()) {
                    float *px, *py;
                    BYTE* pt;
                    poly->AddContour(&px, &py, &pt, static_cast<DWORD>(x.size()), false, false);
                    std::copy(x.begin(), x.end(), px);
                    std::copy(y.begin(), y.end(), py);
                    std::copy(t.begin(), t.end(), pt);
                }
                x.clear(), y.clear(), t.clear();
            }
            void Add(const FT_Vector* v, BYTE type)
            {
                lastX = v->x / 64.0f;
                lastY = h - v->y / 64.0f;
                x.push_back(lastX);
                y.push_back(lastY);
                t.push_back(type);
            }
        } b{{}, {}, {}, static_cast<float>(height), poly.Get()};
        FT_Outline_Funcs funcs{};
        funcs.move_to = [](const FT_Vector* to, void* u) {
            auto* s = static_cast<Builder*>(u);
            s->Flush();
            s->Add(to, KV_PT_MOVETO_CLOSED);
            return 0;
        };
        funcs.line_to = [](const FT_Vector* to, void* u) {
            static_cast<Builder*>(u)->Add(to, KV_PT_LINETO);
            return 0;
        };
        funcs.conic_to = [](const FT_Vector* c, const FT_Vector* to, void* u) {
            auto* s = static_cast<Builder*>(u);
            // One quadratic segment as a cubic: controls two thirds of the way to the off point.
            const float x0 = s->lastX, y0 = s->lastY;
            const float cx = c->x / 64.0f, cy = s->h - c->y / 64.0f;
            const float x3 = to->x / 64.0f, y3 = s->h - to->y / 64.0f;
            s->x.push_back(x0 + 2.0f / 3.0f * (cx - x0));
            s->y.push_back(y0 + 2.0f / 3.0f * (cy - y0));
            s->t.push_back(KV_PT_CUBIC);
            s->x.push_back(x3 + 2.0f / 3.0f * (cx - x3));
            s->y.push_back(y3 + 2.0f / 3.0f * (cy - y3));
            s->t.push_back(KV_PT_CUBIC);
            s->Add(to, KV_PT_LINETO);
            return 0;
        };
        funcs.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* u) {
            auto* s = static_cast<Builder*>(u);
            s->Add(c1, KV_PT_CUBIC);
            s->Add(c2, KV_PT_CUBIC);
            s->Add(to, KV_PT_LINETO);
            return 0;
        };
        for (size_t i = first; i < end && i < m_outlines.size(); ++i)
            FT_Outline_Decompose(const_cast<FT_Outline*>(&m_outlines[i]), &funcs, &b);
        b.Flush();
        return poly;
    }

    // FreeType's anti-aliased rendering of the same outlines into an 8-bit buffer (top row first).
    void RenderFreeType(std::vector<unsigned char>& gray) const
    {
        gray = KvFreeTypeGray(m_lib, const_cast<FT_Outline*>(&m_combined), width, height);
    }

    FT_Library Library() const { return m_lib; }
    size_t GlyphCount() const { return m_outlines.size(); }
    const FT_Outline& Glyph(size_t i) const { return m_outlines[i]; }
    // The pixels glyph i touches in the bitmap, y down (top row first).
    KvRect GlyphBox(size_t i) const
    {
        FT_BBox box;
        FT_Outline_Get_CBox(const_cast<FT_Outline*>(&m_outlines[i]), &box);
        return KvRect(static_cast<LONG>(box.xMin >> 6), static_cast<LONG>(height - ((box.yMax + 63) >> 6)),
                      static_cast<LONG>((box.xMax + 63) >> 6), static_cast<LONG>(height - (box.yMin >> 6)));
    }
    const FT_Outline& Combined() const { return m_combined; }

    bool ok = false;
    int width = 0, height = 0;

private:
    // Moves the line up so that its lowest point lies `margin` pixels above the bitmap's bottom,
    // and makes the bitmap tall enough for its highest point and the same margin above.
    void PlaceInside(int margin)
    {
        FT_Pos low = 0, high = 0;
        bool any = false;
        for (FT_Outline& o : m_outlines) {
            if (o.n_points == 0)
                continue;
            FT_BBox box;
            FT_Outline_Get_CBox(&o, &box);
            low = any ? std::min(low, box.yMin) : box.yMin;
            high = any ? std::max(high, box.yMax) : box.yMax;
            any = true;
        }
        const FT_Pos shift = margin * 64 - (low & ~63);
        for (FT_Outline& o : m_outlines)
            FT_Outline_Translate(&o, 0, shift);
        height = static_cast<int>((high + shift + 63) >> 6) + margin;
    }

    FT_Library m_lib = nullptr;
    FT_Face m_face = nullptr;
    std::vector<FT_Outline> m_outlines;
    FT_Outline m_combined{};
    bool m_haveCombined = false;
};
