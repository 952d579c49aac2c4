// What the engine draws: glyphs rendered into a buffer of their own, the clip of an output
// target or surface, the horizontal scale, the raster mode, the render value, the glyph mode,
// the cache mode, and the effect values that embolden or outline a type.
#include <cmath>
#include <cstring>
#include <vector>

#include "KvTextTestSupport.h"
#include "KvText/KvFontEngine.h"

namespace {

struct Ink {
    int count = 0, left = 1 << 20, right = -1, partial = 0;
};

Ink Measure(const std::vector<BYTE>& bits, int width)
{
    Ink ink;
    for (size_t i = 0; i < bits.size(); ++i)
        if (bits[i]) {
            ++ink.count;
            ink.partial += bits[i] != 255;
            ink.left = std::min(ink.left, (int)(i % width));
            ink.right = std::max(ink.right, (int)(i % width));
        }
    return ink;
}

// Selects DejaVu Sans (loaded by the first call) at 32 pixels per em in a type of the given
// effect value; its font id.
SHORT SelectH(KvDrawHolder& h, SHORT value)
{
    const double s = 32.0 / 2048, m[4] = {s, 0, 0, s};
    const SHORT o = 0;
    const SHORT font = h.draw->GetEngine()->GetFontCount() ? 0 : h.draw->AddFont((SHORT)-3, kDejaVuSans.c_str(), o);
    h.draw->SelectType(h.draw->SetTypeTransform(font, value, m, true));
    return font;
}

// "H" drawn at (4, 40) of a 96 x 48 surface in a type of the given effect value.
std::vector<BYTE> DrawH(KvDrawHolder& h, SHORT value, const SHORT* clip = nullptr)
{
    SelectH(h, value);
    std::vector<BYTE> bits(96 * 48, 0);
    KvDrawSurfaceRecord surface{bits.data(), 96, 48, 96};
    const SHORT z = 0;
    if (clip)
        h.draw->SetOutputTarget(&surface, clip[0], clip[1], clip[2], clip[3]);
    else
        h.draw->SetOutputSurface(&surface, z, z, z, z, z, z);
    h.draw->DrawText(4, 40, 0, "H", (SHORT)-1);
    return bits;
}

// "Hg" drawn at (4, 34) of a 96 x 48 surface through SetOutputSurface with the clip, format and
// option given; an inked output (format 8, option 1) starts at 255 and is turned back into
// coverage, so that the two kinds compare.
std::vector<BYTE> DrawThrough(KvDrawHolder& h, const SHORT clip[4], SHORT format = 0, SHORT option = 0)
{
    SelectH(h, 0);
    const bool inked = format == 8 && option == 1;
    std::vector<BYTE> bits(96 * 48, inked ? 255 : 0);
    KvDrawSurfaceRecord surface{bits.data(), 96, 48, 96};
    h.draw->SetOutputSurface(&surface, clip[0], clip[1], clip[2], clip[3], format, option);
    h.draw->DrawText(4, 34, 0, "Hg", (SHORT)-1);
    if (inked)
        for (BYTE& b : bits)
            b = (BYTE)(255 - b);
    return bits;
}

long Sum(const std::vector<BYTE>& bits)
{
    long sum = 0;
    for (BYTE b : bits)
        sum += b;
    return sum;
}

// "H" drawn as one glyph with DrawGlyphEx at (x, y) and the glyph mode given.
std::vector<BYTE> DrawGlyphH(KvDrawHolder& h, float x, float y, BYTE mode)
{
    SelectH(h, 0);
    std::vector<BYTE> bits(96 * 48, 0);
    KvDrawSurfaceRecord surface{bits.data(), 96, 48, 96};
    const SHORT z = 0;
    h.draw->SetOutputSurface(&surface, z, z, z, z, z, z);
    h.draw->DrawGlyphEx(x, y, (SHORT)'H', mode);
    return bits;
}

}  // namespace

TEST(KvDrawRender, AGlyphRenderedIntoItsOwnBufferMatchesItsDrawing)
{
    KV_REQUIRE_FONT(kDejaVuSans);
    KvDrawHolder h;
    const std::vector<BYTE> drawn = DrawH(h, 0);
    KvDrawBufferRecord record{};
    KvDrawTextBox box{};
    const SHORT code = 'H';
    ASSERT_EQ(h.draw->RenderToBuffer(code, &box, 4, 40, &record, true), 0);
    ASSERT_TRUE(record.buffer);
    EXPECT_EQ(record.size, record.width * record.height);
    EXPECT_EQ(box.left, record.x);
    EXPECT_EQ(box.bottom, record.y + record.height);
    // Every pixel of the buffer is the pixel the drawing left at the same place.
    int differ = 0, inked = 0;
    for (LONG row = 0; row < record.height; ++row)
        for (LONG col = 0; col < record.width; ++col) {
            const LONG x = record.x + col, y = record.y + row;
            const BYTE want = x >= 0 && y >= 0 && x < 96 && y < 48 ? drawn[y * 96 + x] : 0;
            const BYTE got = record.buffer[row * record.width + col];
            differ += std::abs(want - got) > 1;
            inked += got != 0;
        }
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(inked, Measure(drawn, 96).count);
    EXPECT_EQ(h.draw->FreeBuffer(record.buffer), 0);
    // A character without ink gives no buffer.
    const SHORT space = ' ';
    EXPECT_EQ(h.draw->RenderToBuffer(space, nullptr, 4, 40, &record, true), 1);
    EXPECT_FALSE(record.buffer);
}

TEST(KvDrawRender, ScaleRasterModeClipAndEffectsChangeWhatIsDrawn)
{
    KV_REQUIRE_FONT(kDejaVuSans);
    KvDrawHolder h;
    const Ink plain = Measure(DrawH(h, 0), 96);
    ASSERT_GT(plain.count, 50);
    // Twice as wide about the pen position.
    ASSERT_EQ(h.draw->SetHorizontalScale(2.0), 0);
    const Ink wide = Measure(DrawH(h, 0), 96);
    EXPECT_NEAR(wide.right - 4, 2 * (plain.right - 4), 2);
    EXPECT_EQ(h.draw->SetHorizontalScale(0.0), 1);
    EXPECT_EQ(h.draw->SetHorizontalScale(std::nan("")), 1);
    ASSERT_EQ(h.draw->SetHorizontalScale(1.0), 0);
    // Without anti-aliasing every pixel is full or empty.
    const SHORT aliased = 0, smooth = 2;
    h.draw->SetRasterMode(aliased);
    EXPECT_EQ(Measure(DrawH(h, 0), 96).partial, 0);
    h.draw->SetRasterMode(smooth);
    EXPECT_GT(Measure(DrawH(h, 0), 96).partial, 0);
    // A target's clip keeps the ink inside it.
    const SHORT clip[4] = {0, 0, 12, 48};
    EXPECT_LE(Measure(DrawH(h, 0, clip), 96).right, 11);
    // Bold widens the stems; an outline leaves the inside of a stem empty.
    const Ink bold = Measure(DrawH(h, -200), 96);
    EXPECT_GT(bold.count, plain.count * 11 / 10);
    const std::vector<BYTE> hollow = DrawH(h, 60);
    const std::vector<BYTE> solid = DrawH(h, 0);
    int emptied = 0;
    for (size_t i = 0; i < solid.size(); ++i)
        emptied += solid[i] == 255 && hollow[i] == 0;
    EXPECT_GT(emptied, 10);
}

TEST(KvDrawRender, TheOutputSurfaceClipKeepsTheInkInsideIt)
{
    KV_REQUIRE_FONT(kDejaVuSans);
    KvDrawHolder h;
    const SHORT whole[4] = {0, 0, 0, 0};
    const std::vector<BYTE> all = DrawThrough(h, whole);
    ASSERT_GT(Measure(all, 96).count, 50);
    struct Case {
        SHORT clip[4];
        bool inked;
    } cases[] = {
        {{0, 0, 12, 48}, false}, {{10, 5, 30, 30}, false}, {{10, 5, 30, 30}, true}, {{0, 0, 96, 48}, true},
        {{-20, -20, 200, 200}, false}, {{30, 0, 20, 48}, false}, {{0, 40, 96, 40}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.clip[0] << "," << c.clip[1] << "," << c.clip[2] << "," << c.clip[3]
                                        << (c.inked ? " inked" : ""));
        const std::vector<BYTE> got = DrawThrough(h, c.clip, c.inked ? 8 : 0, c.inked ? 1 : 0);
        // Inside the clip the pixels of the unclipped drawing; outside it no ink (an empty clip,
        // x1 <= x0 or y1 <= y0, takes none at all).
        int wrong = 0, kept = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 96; ++x) {
                const bool inside = x >= c.clip[0] && x < c.clip[2] && y >= c.clip[1] && y < c.clip[3];
                const BYTE want = inside ? all[y * 96 + x] : 0;
                wrong += std::abs(got[y * 96 + x] - want) > 1;
                kept += inside && want != 0;
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(Measure(got, 96).count > 0, kept > 0);
    }
    // A clip set once does not stay for the next surface, and an output target's zero
    // rectangle is the whole surface too.
    EXPECT_EQ(DrawThrough(h, whole), all);
    const SHORT none[4] = {0, 0, 0, 0};
    EXPECT_EQ(Measure(DrawH(h, 0, none), 96).count, Measure(DrawH(h, 0), 96).count);
}

TEST(KvDrawRender, RenderToBufferWithoutItsFlagRendersWithoutAntiAliasing)
{
    KV_REQUIRE_FONT(kDejaVuSans);
    KvDrawHolder h;
    SelectH(h, 0);
    const SHORT code = 'H', smooth = 2;
    h.draw->SetRasterMode(smooth);
    for (bool flag : {true, false}) {
        SCOPED_TRACE(flag ? "flag" : "no flag");
        KvDrawBufferRecord record{};
        KvDrawTextBox box{};
        ASSERT_EQ(h.draw->RenderToBuffer(code, &box, 4, 40, &record, flag), 0);
        const std::vector<BYTE> bits(record.buffer, record.buffer + record.size);
        h.draw->FreeBuffer(record.buffer);
        const Ink ink = Measure(bits, record.width);
        EXPECT_GT(ink.count, 50);
        EXPECT_EQ(ink.partial > 0, flag);
        // The engine's own raster mode is what it was before the call.
        EXPECT_EQ(h.draw->GetEngine()->GetRasterMode(), smooth);
    }
}

TEST(KvDrawRender, TheRenderValueCurvesTheCoverageOfTheEdges)
{
    KV_REQUIRE_FONT(kDejaVuSans);
    KvDrawHolder h;
    const SHORT whole[4] = {0, 0, 0, 0};
    // Through the mask cache and without it, onto plain and inked outputs.
    for (BYTE cache : {(BYTE)4, (BYTE)0})
        for (bool inked : {false, true}) {
            SCOPED_TRACE(testing::Message() << "cache " << (int)cache << (inked ? " inked" : ""));
            h.draw->SetCacheMode(cache);
            const SHORT format = inked ? 8 : 0, option = inked ? 1 : 0;
            ASSERT_EQ(h.draw->SetRenderValue(1.0), 0);
            const std::vector<BYTE> plain = DrawThrough(h, whole, format, option);
            ASSERT_GT(Measure(plain, 96).partial, 10);
            ASSERT_EQ(h.draw->SetRenderValue(2.2), 0);
            const std::vector<BYTE> dark = DrawThrough(h, whole, format, option);
            ASSERT_EQ(h.draw->SetRenderValue(0.45), 0);
            const std::vector<BYTE> light = DrawThrough(h, whole, format, option);
            // Above 1 the edges take more ink, below 1 less; empty and full pixels stay so.
            int darker = 0, lighter = 0, moved = 0;
            for (size_t i = 0; i < plain.size(); ++i) {
                const BYTE p = plain[i];
                darker += dark[i] > p, lighter += light[i] < p;
                moved += (p == 0 || p == 255) && (dark[i] != p || light[i] != p);
                moved += dark[i] < p || light[i] > p;
            }
            EXPECT_GT(darker, 10);
            EXPECT_GT(lighter, 10);
            EXPECT_EQ(moved, 0);
            EXPECT_GT(Sum(dark), Sum(plain));
            EXPECT_LT(Sum(light), Sum(plain));
            // A value that is no positive number is refused and the last one stays.
            for (double bad : {0.0, -1.0, std::nan(""), (double)INFINITY})
                EXPECT_EQ(h.draw->SetRenderValue(bad), 1);
            EXPECT_EQ(DrawThrough(h, whole, format, option), light);
            ASSERT_EQ(h.draw->SetRenderValue(1.0), 0);
            EXPECT_EQ(DrawThrough(h, whole, format, option), plain);
        }
    // A glyph rendered into a buffer of its own takes the same curve.
    SelectH(h, 0);
    const SHORT code = 'H';
    auto buffered = [&] {
        KvDrawBufferRecord record{};
        KvDrawTextBox box{};
        EXPECT_EQ(h.draw->RenderToBuffer(code, &box, 4, 40, &record, true), 0);
        const long sum = Sum(std::vector<BYTE>(record.buffer, record.buffer + record.size));
        h.draw->FreeBuffer(record.buffer);
        return sum;
    };
    const long before = buffered();
    h.draw->SetRenderValue(2.2);
    EXPECT_GT(buffered(), before);
    EXPECT_EQ(h.draw->SetRenderValue(1.0), 0);
}

TEST(KvDrawRender, AGlyphModeWithoutItsFractionBitSnapsThePenToWholePixels)
{
    KV_REQUIRE_FONT(kDejaVuSans);
    KvDrawHolder h;
    const BYTE fractional = 4;
    const std::vector<BYTE> whole = DrawGlyphH(h, 10.0f, 40.0f, fractional);
    const std::vector<BYTE> between = DrawGlyphH(h, 10.4f, 39.7f, fractional);
    ASSERT_NE(between, whole);
    // Modes 0 and 1 snap (10.4, 39.7) to (10, 40); 5 and 12 keep the fraction as 4 does.
    for (BYTE mode : {(BYTE)0, (BYTE)1})
        EXPECT_EQ(DrawGlyphH(h, 10.4f, 39.7f, mode), whole) << (int)mode;
    for (BYTE mode : {(BYTE)5, (BYTE)12})
        EXPECT_EQ(DrawGlyphH(h, 10.4f, 39.7f, mode), between) << (int)mode;
    // Halves go up: 10.5 is drawn at 11.
    EXPECT_EQ(DrawGlyphH(h, 10.5f, 40.0f, 0), DrawGlyphH(h, 11.0f, 40.0f, fractional));
}

TEST(KvDrawRender, CacheModeZeroKeepsNoGlyphMasksAndDrawsTheSame)
{
    KV_REQUIRE_FONT(kDejaVuSans);
    KvDrawHolder h;
    const SHORT whole[4] = {0, 0, 0, 0};
    const SHORT font = SelectH(h, 0);
    KvFontEngine* engine = h.draw->GetEngine();
    h.draw->SetCacheMode(4);
    const std::vector<BYTE> cached = DrawThrough(h, whole);
    DrawThrough(h, whole);
    EXPECT_GT(engine->GetMaskCount(font), 0u);
    // Off, the masks kept are let go and no new ones are made.
    h.draw->SetCacheMode(0);
    EXPECT_EQ(engine->GetMaskCount(font), 0u);
    EXPECT_EQ(DrawThrough(h, whole), cached);
    DrawThrough(h, whole);
    EXPECT_EQ(engine->GetMaskCount(font), 0u);
    EXPECT_EQ(engine->GetMaskBytes(font), 0u);
    // Any other mode keeps them again.
    h.draw->SetCacheMode(1);
    EXPECT_EQ(DrawThrough(h, whole), cached);
    DrawThrough(h, whole);
    EXPECT_GT(engine->GetMaskCount(font), 0u);
}

TEST(KvDrawRender, ASurfaceWiderThanTheClipsSixteenBitsIsDrawnWhole)
{
    KV_REQUIRE_FONT(kDejaVuSans);
    KvDrawHolder h;
    SelectH(h, 0);
    // The rich-text runs and the font list hand their surface's own sides as the clip; a side
    // past 32767 pixels does not fit it and the whole surface is taken instead of no clip at all.
    const LONG width = 40000, rows = 48;
    std::vector<BYTE> bits((size_t)width * rows, 0);
    KvDrawSurfaceRecord surface{bits.data(), width, rows, width};
    SHORT right = 1, down = 1;
    KvWholeSurfaceClip(width, rows, right, down);
    const SHORT z = 0;
    h.draw->SetOutputSurface(&surface, z, z, right, down, z, z);
    h.draw->DrawText(33000, 34, 0, "H", (SHORT)-1);
    long far = 0;
    for (LONG y = 0; y < rows; ++y)
        for (LONG x = 32990; x < 33040; ++x)
            far += bits[(size_t)y * width + x];
    EXPECT_GT(far, 0);
    KvWholeSurfaceClip(96, 48, right, down);
    EXPECT_EQ(right, 96);
    EXPECT_EQ(down, 48);
}
