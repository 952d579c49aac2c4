// Text runs rendered into their 8-bit masks, checked against FreeType's own rendering of the
// same glyphs at the same pen positions.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cmath>
#include <vector>

#include "KvRichTextFixture.h"

namespace {

// Coverage image that FreeType's spans are collected into, 0 for blank and 255 for full ink, with
// row 0 at the top. It is the reference the run's mask is compared with, so its width is the
// mask's pitch and one row and column index serves both.
struct Gray {
    std::vector<int> pixels;
    int width, height;
};

// FreeType calls this for each scanline of a glyph, with y counted upwards from the bottom of the
// image. The row is therefore flipped: in an image 40 high, y 0 lands in row 39. Direct rendering
// has no target bitmap to clip against, so the bounds checks on row and column keep a glyph that
// sticks out from writing past the vector.
void Spans(int y, int count, const FT_Span* spans, void* user)
{
    Gray* g = static_cast<Gray*>(user);
    const int row = g->height - 1 - y;
    if (row < 0 || row >= g->height)
        return;
    for (int i = 0; i < count; ++i)
        for (int x = spans[i].x; x < spans[i].x + spans[i].len; ++x)
            if (x >= 0 && x < g->width)
                g->pixels[row * g->width + x] = std::max(g->pixels[row * g->width + x], (int)spans[i].coverage);
}

// FreeType scales and renders each glyph itself at the run's pen positions (mask pixels).
Gray FreeTypeRendering(const std::string& path, float pixelsPerEm, const std::u16string& text, const float* positions,
                       int width, int height)
{
    Gray g{std::vector<int>((size_t)width * height, 0), width, height};
    FT_Library lib;
    FT_Init_FreeType(&lib);
    FT_Face face;
    FT_New_Face(lib, path.c_str(), 0, &face);
    // Sizes are in 1/64 point, and at 72 dots per inch a point is a pixel, so 32 pixels an em are
    // passed as 2048. The zero width means the same as the height.
    FT_Set_Char_Size(face, 0, (FT_F26Dot6)std::lround(pixelsPerEm * 64), 72, 72);
    for (size_t i = 0; i < text.size(); ++i) {
        // A space adds no ink, but it still owns a pair in positions, which is why the index runs
        // over the whole text.
        if (text[i] == u' ')
            continue;
        // Hinting would move the outline's points to the pixel grid and change the shape; without
        // it the outline is only scaled. Each load also replaces the slot's outline, so the shift
        // below starts afresh for every glyph.
        FT_Load_Char(face, text[i], FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
        FT_Outline* o = &face->glyph->outline;
        // The positions are x, y pairs in pixels with y growing downwards, while outlines use 1/64
        // pixel with y growing upwards. An x of 3.5 becomes 224, and a baseline at 30 in an image
        // 40 high becomes (40 - 30) * 64 = 640.
        FT_Outline_Translate(o, (FT_Pos)std::lround(positions[2 * i] * 64),
                             (FT_Pos)std::lround((height - positions[2 * i + 1]) * 64));
        FT_Raster_Params params{};
        params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT;
        params.gray_spans = Spans;
        params.user = &g;
        FT_Outline_Render(lib, o, &params);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    return g;
}


}  // namespace

TEST(KvTextItem2Render, TheMaskHoldsTheGlyphsAsFreeTypeRendersThem)
{
    KV_REQUIRE_FONT(kDejaVuSans);
    KvTextRegistry r;
    SHORT option = 0;
    KvInterfacePtr<IKvTextFont> font(r.man->CreateFont(kDejaVuSans.c_str(), &option, false));
    ASSERT_TRUE(font);
    // The first text has a descender and a space in the middle, the second is a single wide glyph.
    for (const char16_t* text : {u"Ag y", u"W"}) {
        KvInterfacePtr<KvTextItem2> run(new KvTextItem2);
        run->SetFont(font);
        run->SetSize(24.0f);
        run->SetText(text);
        run->Measure();
        float x = 10.25f, y = 40.5f;
        run->Prepare(x, y, KvFloatRect(), 0);
        KvInterfacePtr<IKvAlphaSurface> mask(run->GetMask());
        ASSERT_TRUE(mask);
        const KvRect area = *mask->GetRect();
        KvGfxSurfaceDib* dib = mask->LockDib(&area, true, false);
        ASSERT_NE(dib, nullptr);
        const std::u16string s(text);
        // 24 points at 96 dots per inch are 32 pixels an em. The run's own glyph positions are
        // handed over, so the comparison is about the drawing of the glyphs, not about where the
        // run puts them.
        Gray ft = FreeTypeRendering(kDejaVuSans, 32.0f, s, run->GetGlyphPositions(), dib->pitch, area.bottom);
        long inkMask = 0, inkFreeType = 0;
        int worst = 0;
        for (int row = 0; row < area.bottom; ++row)
            for (int col = 0; col < dib->pitch; ++col) {
                // The mask stores ink inverted, 255 for blank and 0 for full ink, so a byte of 55
                // is a coverage of 200.
                const int coverage = 255 - dib->bits[row * dib->pitch + col];
                const int expected = ft.pixels[row * ft.width + col];
                inkMask += coverage;
                inkFreeType += expected;
                worst = std::max(worst, std::abs(coverage - expected));
            }
        mask->UnlockDib();
        // Two blank images would agree perfectly; this asks for the ink of more than 50 full
        // pixels before the agreement counts.
        EXPECT_GT(inkFreeType, 255 * 50) << "the glyphs fall inside the mask";
        EXPECT_LE(worst, 40) << "pixel for pixel, within FreeType's own scaling differences";
        EXPECT_NEAR((double)inkMask, (double)inkFreeType, inkFreeType * 0.01);
    }
}

TEST(KvTextItem2Render, APositionMovedByWholePixelsOnlyMovesTheMask)
{
    KvRichTextFixture f;
    auto run = f.Run(u"ab");
    run->SetGlyphPositionerForTesting(KvCountingPositioner);
    run->Measure();
    // The counter is a global shared between tests, and it is cleared after Measure so that only
    // calls made by Prepare are counted.
    g_kvPositionerCalls = 0;
    float x = 10.25f, y = 20.0f;
    const KvPoint first = run->Prepare(x, y, KvFloatRect(), 0);
    x = 11.25f;
    const KvPoint second = run->Prepare(x, y, KvFloatRect(), 0);
    // 10.25 and 11.25 share the fraction .25, so the glyphs would fall on the same parts of their
    // pixels and the drawing is kept. 11.5 below has another fraction and needs a second one.
    EXPECT_EQ(g_kvPositionerCalls, 1);
    EXPECT_EQ(second.x, first.x + 1);
    EXPECT_EQ(second.y, first.y);
    x = 11.5f;
    run->Prepare(x, y, KvFloatRect(), 0);
    EXPECT_EQ(g_kvPositionerCalls, 2);
    // A run measured anew renders again even at a position that matches the reset record.
    run->Invalidate();
    run->Measure();
    x = 0, y = 0;
    run->Prepare(x, y, KvFloatRect(), 0);
    x = 0, y = 0;
    run->Prepare(x, y, KvFloatRect(), 0);
    EXPECT_GE(g_kvPositionerCalls, 3);
}

TEST(KvTextItem2Render, GlyphsStandAtTheirAdvancesAndSpacesAreNotDrawn)
{
    KvRichTextFixture f;
    auto run = f.Run(u"a b");
    run->Measure();
    float x = 0, y = 0;
    run->Prepare(x, y, KvFloatRect(), 0);
    // Pairs of x and y, one per character with the space included: p[0] is the a, p[2] the space
    // and p[4] the b. The run is 16 pixels an em, so 500 units are 8 pixels and 750 are 12.
    const float* p = run->GetGlyphPositions();
    EXPECT_FLOAT_EQ(p[2 * 1] - p[0], 500 * kGridUnit);
    EXPECT_FLOAT_EQ(p[2 * 2] - p[0], 750 * kGridUnit);
    EXPECT_EQ(p[1], p[5]);
    // The grid letters are solid rectangles: the mask is inked inside a and b, not in the gap.
    KvInterfacePtr<IKvAlphaSurface> mask(run->GetMask());
    const KvRect area = *mask->GetRect();
    KvGfxSurfaceDib* dib = mask->LockDib(&area, true, false);
    // Truncates a position to the pixel that holds it. The probes lie a few pixels inside a letter
    // or the gap, so partly covered edge pixels don't matter.
    auto at = [&](float px, float py) { return dib->bits[(int)py * dib->pitch + (int)px]; };
    const float baseline = p[1];
    EXPECT_EQ(at(p[0] + 4, baseline - 4), 0);                     // inside a
    EXPECT_EQ(at(p[4] + 4, baseline - 4), 0);                     // inside b
    EXPECT_EQ(at(p[0] + 500 * kGridUnit + 2, baseline - 4), 255);  // the space
    EXPECT_EQ(at(1, 1), 255);                                      // the margin
    mask->UnlockDib();

    // Every processor member places the glyphs alike.
    const std::vector<float> expected(p, p + 6);
    // The expected positions were copied because each positioner writes the run's positions anew.
    // Only distances from the first glyph are compared: the b, 12 pixels along, must land at 15.5
    // when the run starts at 3.5.
    const float origin = expected[0];
    for (KvTextGlyphPositioner positioner : {KvTextGlyphPositionerX87, KvTextGlyphPositioner3DNow, KvTextGlyphPositionerSSE}) {
        positioner(*run, 3.5f, 7.25f, nullptr);
        for (int i = 0; i < 3; ++i) {
            EXPECT_FLOAT_EQ(run->GetGlyphPositions()[2 * i], expected[2 * i] - origin + 3.5f);
            EXPECT_FLOAT_EQ(run->GetGlyphPositions()[2 * i + 1], 7.25f);
        }
    }
}

TEST(KvTextItem2Render, ItalicRunsAreDrawnSlanted)
{
    KvRichTextFixture f;
    auto upright = f.Run(u"l"), italic = f.Run(u"l");
    italic->SetItalic(true);
    float x = 0, y = 0;
    upright->Prepare(x, y, KvFloatRect(), 0);
    x = 0, y = 0;
    italic->Prepare(x, y, KvFloatRect(), 0);
    EXPECT_NE(italic->GetTransform()->GetMatrix()[1], 0.0);
    // The grid letter is a rectangle: slanted, its top row starts right of its bottom row.
    KvInterfacePtr<IKvAlphaSurface> mask(italic->GetMask());
    const KvRect area = *mask->GetRect();
    KvGfxSurfaceDib* dib = mask->LockDib(&area, true, false);
    // The column of the first pixel at least about half inked, or -1 for a row without one;
    // fainter edge pixels are passed over.
    auto firstInk = [&](int row) {
        for (int col = 0; col < dib->pitch; ++col)
            if (dib->bits[row * dib->pitch + col] < 128)
                return col;
        return -1;
    };
    const float baseline = italic->GetGlyphPositions()[1];
    // Both rows lie one pixel inside the letter's top, 700 units above the baseline, and its
    // bottom, 100 units below it, so that neither probe falls on an edge row.
    const int top = firstInk((int)(baseline - 700 * kGridUnit + 1)), bottom = firstInk((int)(baseline + 100 * kGridUnit - 1));
    mask->UnlockDib();
    EXPECT_GT(top, bottom);
}

namespace {

// What a run drew: its mask's bytes and place, and the widths it measured.
struct Drawn {
    std::vector<BYTE> bytes;
    KvRect area;
    KvPoint position;
    float width, ascent;
};

Drawn DrawRun(KvRichTextFixture& f, float size, bool bold, bool outline = false)
{
    auto run = f.Run(u"Wavy kg", size);
    run->SetBold(bold);
    run->SetOutline(outline);
    run->Measure();
    float x = 3.375f, y = 30.0f;
    const KvPoint position = run->Prepare(x, y, KvFloatRect(), 0);
    Drawn d{{}, {}, position, run->GetTextWidth(), run->GetAscent()};
    KvInterfacePtr<IKvAlphaSurface> mask(run->GetMask());
    // Without a mask the bytes stay empty, which the caller checks for before it compares
    // anything.
    if (!mask)
        return d;
    d.area = *mask->GetRect();
    if (KvGfxSurfaceDib* dib = mask->LockDib(&d.area, true, false)) {
        // Only the mask's width is copied from each row. The pitch may be larger, and padding
        // bytes would make equal drawings differ.
        for (LONG row = 0; row < d.area.bottom; ++row)
            d.bytes.insert(d.bytes.end(), dib->bits + row * dib->pitch, dib->bits + row * dib->pitch + d.area.right);
        mask->UnlockDib();
    }
    return d;
}

}  // namespace

// A bold run's weight is worked out from its own size: drawn after runs of other sizes, bold or
// not, it draws and measures to the bit what it does drawn first. (The emboldening was taken from
// the size the shared transform had before the run set its own.)
TEST(KvTextItem2Render, ABoldRunDrawsAsItDoesFirstWhateverRanBefore)
{
    KV_REQUIRE_FONT(kDejaVuSans);
    struct Before {
        float size;
        bool bold;
    };
    // The runs before are smaller, larger, bold and regular, singly or in pairs, and the last case
    // checks an outlined run too.
    const struct {
        float size;
        bool outline;
        std::vector<Before> before;
    } cases[] = {
        {13.5f, false, {{11.0f, false}}},
        {11.0f, false, {{30.0f, true}}},
        {24.0f, false, {{9.25f, true}, {11.0f, false}}},
        {9.25f, false, {{24.0f, false}, {17.0f, true}}},
        {24.0f, true, {{11.0f, true}}},
    };
    // Each run is drawn in a registry of its own, DejaVu Sans the fixture's font.
    auto dejavu = [](KvRichTextFixture& f) {
        SHORT option = 0;
        f.font.Attach(f.r.man->CreateFont(kDejaVuSans.c_str(), &option, false));
        return f.font.IsValid();
    };
    for (const auto& c : cases) {
        // The reference comes from a fixture in which nothing else was drawn, so no earlier size
        // or weight can have left a trace in its font.
        KvRichTextFixture alone;
        ASSERT_TRUE(dejavu(alone));
        const Drawn expected = DrawRun(alone, c.size, true, c.outline);
        ASSERT_FALSE(expected.bytes.empty()) << c.size;
        KvRichTextFixture after;
        ASSERT_TRUE(dejavu(after));
        // The results are dropped; these runs matter only for what they leave behind in the font
        // objects shared with the run drawn next.
        for (const Before& b : c.before)
            DrawRun(after, b.size, b.bold);
        const Drawn drawn = DrawRun(after, c.size, true, c.outline);
        EXPECT_EQ(drawn.area, expected.area) << c.size;
        EXPECT_EQ(drawn.position, expected.position) << c.size;
        // Compared exactly and not within a tolerance: the same run must go through the same
        // arithmetic, so any difference means that state leaked from an earlier run.
        EXPECT_EQ(drawn.width, expected.width) << c.size;
        EXPECT_EQ(drawn.ascent, expected.ascent) << c.size;
        EXPECT_TRUE(drawn.bytes == expected.bytes) << c.size << (c.outline ? " outlined" : "");
    }
}
