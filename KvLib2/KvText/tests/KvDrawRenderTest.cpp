// What the engine draws: glyphs rendered into a buffer of their own, the clip of an output
// target, the horizontal scale, the raster mode, and the effect values that embolden or
// outline a type.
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

// "H" drawn at (4, 40) of a 96 x 48 surface in a type of the given effect value.
std::vector<BYTE> DrawH(KvDrawHolder& h, SHORT value, const SHORT* clip = nullptr)
{
    const double s = 32.0 / 2048, m[4] = {s, 0, 0, s};
    const SHORT o = 0;
    SHORT font = h.draw->AddFont((SHORT)-3, kDejaVuSans.c_str(), o);
    h.draw->SelectType(h.draw->SetTypeTransform(font, value, m, true));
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
