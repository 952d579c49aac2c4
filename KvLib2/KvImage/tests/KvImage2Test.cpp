/*
 * Tests an image class and the blur routines that go with it, from storage and format conversion
 * through stretching, flattening and drawing to relief maps and mask blurs. The image tests write
 * pixels with Put or GetPixelAddress, run an operation and read back colours, raw bytes or what
 * GDI reports from a section or the screen. The larger blur tests recompute the expected bytes
 * with a slow loop over the kernel's cells and hold the plain, packed and masked routines to them.
 * Settings that outlast a call, such as the screen depth and the blur piece count, are set back at
 * the end of the test that changes them.
 */
#include "KvImage/KvBlurKernel.h"
#include "KvImage/KvDIBSection.h"
#include "KvImage/KvImage2.h"
#include "KvUtil2/KvCpu.h"
#include "platform/gdi/KvGdi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr COLORREF kMagenta = RGB(255, 0, 255);

// Writes one pixel straight into memory as blue, green, red, so the image must have 24 or 32 bits.
// The address is used unchecked: x and y must lie inside the image. Alpha is written for 32 bits
// only and is 0 unless given.
void Put(KvImage2& img, LONG x, LONG y, COLORREF c, BYTE alpha = 0)
{
    BYTE* p = img.GetPixelAddress(x, y);
    int step = img.GetBitCount() / 8;
    p[0] = GetBValue(c);
    p[1] = GetGValue(c);
    p[2] = GetRValue(c);
    if (step == 4)
        p[3] = alpha;
}

TEST(KvImage2Storage, CreateIsTopDownAndAccessorsFollow)
{
    KvImage2 empty;
    EXPECT_EQ(empty.GetRowStride(), -1);
    EXPECT_EQ(empty.GetWidth(), -1);
    EXPECT_EQ(empty.GetHeight(), -1);
    KvImage2 img;
    img.Create(3, 2, 24, nullptr);
    EXPECT_EQ(img.GetHeight(), 2);
    // The base class keeps the sign that marks top-down rows, while the image's own GetHeight()
    // hides it.
    EXPECT_LT(img.KvDIBBuffer::GetHeight(), 0);
    // 3 pixels take 9 bytes, padded to 12; as rows run top-down, row 1 starts 12 bytes in.
    EXPECT_EQ(img.GetRowStride(), 12);
    EXPECT_EQ(img.GetPixelAddress(0, 1), img.GetBits() + 12);
    img.SetColourKey(5);
    img.SetAlpha(true);
    img.Reset();
    EXPECT_EQ(img.GetWidth(), -1);
    EXPECT_EQ(img.GetColourKey(), 5u) << "key and alpha survive Reset";
    EXPECT_TRUE(img.HasAlpha());
}

TEST(KvImage2Storage, SectionsAndDetach)
{
    KvImage2 img;
    ASSERT_TRUE(img.CreateSection(4, 3, 8, nullptr, true));
    ASSERT_NE(img.GetSectionBitmap(), nullptr);
    ASSERT_NE(img.GetSectionDC(), nullptr);
    EXPECT_EQ(img.GetPaletteColour(9), RGB(164, 200, 240)) << "the default table";
    *img.GetPixelAddress(1, 0) = 249;  // red in the default table
    // Written through the pixel address and read through the device context, so both must reach
    // the same memory.
    EXPECT_EQ(GetPixel(img.GetSectionDC(), 1, 0), RGB(255, 0, 0)) << "pixels are the section's";
    img.Reset();
    EXPECT_EQ(img.GetSectionBitmap(), nullptr);
    KvImage2 packed;
    packed.Create(2, 2, 24, nullptr);
    // Detach leaves the image empty and hands the block to the caller. Adopting it below passes on
    // the duty to free it; without that the block would leak.
    BITMAPINFO* block = packed.Detach();
    EXPECT_EQ(packed.GetWidth(), -1);
    KvImage2 other;
    other.AdoptPacked(block);
    EXPECT_TRUE(other.IsAdopted());
    EXPECT_EQ(other.GetWidth(), 2);
}

TEST(KvImage2Convert, KeysBecomeMagenta)
{
    KvImage2 img;
    KvPalette pal;
    pal.SetGreyScale();
    img.Create(2, 1, 8, &pal);
    *img.GetPixelAddress(0, 0) = 7;
    *img.GetPixelAddress(1, 0) = 200;
    // The key is given as a table index here. After conversion there is no table to look in, so it
    // has to turn into a real colour.
    img.SetColourKey(PALETTEINDEX(7));
    // A null source makes the image convert itself.
    ASSERT_TRUE(img.Convert(32, nullptr, nullptr));
    EXPECT_EQ(img.GetColourKey(), kMagenta);
    EXPECT_EQ(img.GetPixel(0, 0), kMagenta) << "the old key pixels carry the new key";
    EXPECT_EQ(img.GetPixel(1, 0), RGB(200, 200, 200));
    EXPECT_TRUE(img.HasColourKeyPixels());
    KvImage2 plain;
    plain.Create(1, 1, 24, nullptr);
    plain.Convert(32, nullptr, nullptr);
    // An image without a key must not gain one by converting.
    EXPECT_FALSE(plain.HasColourKey());
}

TEST(KvImage2Convert, EightBitOutputDiffusesAndKeepsTheKeyIndex)
{
    KvImage2::KvPalettePlus& def = KvImage2::GetDefaultPalette();
    int keyIndex = def.FindExact(kMagenta);
    ASSERT_GE(keyIndex, 0);
    // The table has 32768 = 2^15 places, 5 bits for each channel. If one of them led to the key's
    // index, an ordinary pixel would turn transparent by dithering.
    for (int v = 0; v < 32768; ++v)
        ASSERT_NE(def.GetLookupTable()[v], keyIndex) << "the lookup never picks the key";
    KvImage2 src;
    src.Create(3, 1, 24, nullptr);
    Put(src, 0, 0, RGB(255, 0, 0));
    Put(src, 1, 0, kMagenta);
    Put(src, 2, 0, RGB(255, 255, 255));
    src.SetColourKey(kMagenta);
    KvImage2 out;
    // Red and white are in the palette exactly, so they come out unchanged on either side of the
    // key pixel.
    ASSERT_TRUE(out.Convert(8, &src, &def));
    EXPECT_EQ(out.GetPixel(0, 0), RGB(255, 0, 0));
    EXPECT_EQ(*out.GetPixelAddress(1, 0), keyIndex);
    EXPECT_EQ(out.GetPixel(2, 0), RGB(255, 255, 255));
    EXPECT_EQ(out.GetHeight(), 1);
    EXPECT_EQ(out.KvDIBBuffer::GetHeight(), src.KvDIBBuffer::GetHeight()) << "order kept";
    // Channel error carries along the row: (4, 4, 4) alone maps to black, but enough of it
    // in a row reaches the next grey.
    KvImage2 dark;
    dark.Create(8, 1, 24, nullptr);
    for (int x = 0; x < 8; ++x)
        Put(dark, x, 0, RGB(6, 6, 6));
    KvImage2 d8;
    d8.Convert(8, &dark, &def);
    int nonBlack = 0;
    for (int x = 0; x < 8; ++x)
        nonBlack += d8.GetPixel(x, 0) != 0;
    // At least one pixel above black shows that the error is carried on; fewer than 8 shows that
    // the pixels are not simply all rounded up.
    EXPECT_GT(nonBlack, 0);
    EXPECT_LT(nonBlack, 8);
}

TEST(KvImage2Stretch, NearestNeighbourRowsAndColumns)
{
    KvImage2 src;
    src.Create(10, 1, 24, nullptr);
    for (int x = 0; x < 10; ++x)
        Put(src, x, 0, RGB(x, 0, 0));
    KvImage2 out;
    // Column x reads source column x * 10 / 3 cut down: 0, 3 and 6. Rounding to the nearest would
    // read 7 for the last.
    out.Stretch(3, 1, 24, &src, nullptr);
    EXPECT_EQ(out.GetPixel(0, 0), RGB(0, 0, 0));
    EXPECT_EQ(out.GetPixel(1, 0), RGB(3, 0, 0));
    EXPECT_EQ(out.GetPixel(2, 0), RGB(6, 0, 0));
    KvImage2 small;
    small.Create(2, 2, 24, nullptr);
    Put(small, 0, 0, RGB(1, 0, 0));
    Put(small, 1, 0, RGB(2, 0, 0));
    Put(small, 0, 1, RGB(3, 0, 0));
    Put(small, 1, 1, RGB(4, 0, 0));
    KvImage2 big;
    // Each source pixel fills a 2 x 2 block; the negative height asks for top-down rows.
    big.Stretch(4, -4, 24, &small, nullptr);
    const int want[4][4] = {{1, 1, 2, 2}, {1, 1, 2, 2}, {3, 3, 4, 4}, {3, 3, 4, 4}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(big.GetPixel(x, y), RGB(want[y][x], 0, 0)) << x << "," << y;
    KvImage2 bottomUp;
    bottomUp.Stretch(2, 2, 24, &small, nullptr);
    EXPECT_GT(bottomUp.KvDIBBuffer::GetHeight(), 0) << "a positive height is bottom-up";
    // Whichever way the rows are stored, image row 0 still shows the top of the picture.
    EXPECT_EQ(bottomUp.GetPixel(0, 0), RGB(1, 0, 0));
}

TEST(KvImage2Flatten, AlphaOverCheckerboard)
{
    KvImage2 img;
    img.SetAlpha(true);
    img.Create(20, 20, 32, nullptr);
    // Half-covering red over a white cell: red stays 255, and green and blue keep 255 * 127 / 255
    // = 127 of the white. Pixels not written keep alpha 0 and show the board alone.
    Put(img, 0, 0, RGB(255, 0, 0), 128);
    Put(img, 1, 0, RGB(1, 2, 3), 255);
    ASSERT_TRUE(img.FlattenOnCheckerboard(24, 10, RGB(255, 255, 255), RGB(0, 0, 0), nullptr, nullptr));
    EXPECT_EQ(img.GetBitCount(), 24);
    EXPECT_FALSE(img.HasAlpha());
    EXPECT_EQ(img.GetPixel(0, 0), RGB(255, 127, 127));
    EXPECT_EQ(img.GetPixel(1, 0), RGB(1, 2, 3));
    EXPECT_EQ(img.GetPixel(9, 9), RGB(255, 255, 255));
    // The cell colour follows from whether x / 10 + y / 10 is even or odd: (10, 0) gives 1, the
    // second colour, and (10, 10) gives 2, the first again.
    EXPECT_EQ(img.GetPixel(10, 0), RGB(0, 0, 0));
    EXPECT_EQ(img.GetPixel(0, 10), RGB(0, 0, 0)) << "row 10 starts with the second colour";
    EXPECT_EQ(img.GetPixel(10, 10), RGB(255, 255, 255));
}

TEST(KvImage2Convert, RefusedConversionsAnswerFalseAndLeaveTheImage)
{
    using Conversion = std::function<bool(KvImage2&, KvImage2*, int)>;
    // The lambdas bring four calls to one shape, target, source or null for itself, and bits, so
    // that each refusal below is tried on each of them.
    const std::pair<const char*, Conversion> conversions[] = {
        {"Convert", [](KvImage2& i, KvImage2* s, int bits) { return i.Convert(bits, s, nullptr); }},
        {"Stretch", [](KvImage2& i, KvImage2* s, int bits) { return i.Stretch(4, -2, bits, s, nullptr); }},
        {"ResizeCanvas",
         [](KvImage2& i, KvImage2* s, int bits) { return i.ResizeCanvas(4, 2, bits, 0, s, nullptr); }},
        {"FlattenOnCheckerboard",
         [](KvImage2& i, KvImage2* s, int bits) { return i.FlattenOnCheckerboard(bits, 2, 0, 0, s, nullptr); }},
    };
    KvImage2 colour;  // 24 bits: no colour table to make an 8-bit palette from
    colour.Create(2, 1, 24, nullptr);
    Put(colour, 1, 0, RGB(9, 8, 7));
    KvImage2 empty;
    const struct {
        const char* why;
        bool fromEmpty;
        // 16 bits is refused although the source is sound, so the depth alone is the reason.
        int bits;
    } refusals[] = {{"8 bits without a palette", false, 8}, {"an empty source", true, 32}, {"16 bits", false, 16}};

    for (const auto& [name, convert] : conversions)
        for (const auto& r : refusals) {
            KvImage2 target;
            target.Create(3, 2, 32, nullptr);
            // A marker in the last pixel. A conversion that replaced the target's memory before
            // finding out that it must refuse would lose it.
            Put(target, 2, 1, RGB(1, 2, 3), 4);
            EXPECT_FALSE(convert(target, r.fromEmpty ? &empty : &colour, r.bits)) << name << ", " << r.why;
            EXPECT_EQ(target.GetWidth(), 3) << name << ", " << r.why;
            EXPECT_EQ(target.GetBitCount(), 32) << name << ", " << r.why;
            EXPECT_EQ(target.GetPixel(2, 1), RGB(1, 2, 3)) << name << ", " << r.why;
            // The self-conversion below needs an image with pixels; an empty image converting
            // itself is checked after the loops.
            if (r.fromEmpty)
                continue;
            // An image converting itself is refused alike and keeps its pixels.
            KvImage2 self;
            self.Create(2, 1, 24, nullptr);
            Put(self, 1, 0, RGB(9, 8, 7));
            EXPECT_FALSE(convert(self, nullptr, r.bits)) << name << ", itself, " << r.why;
            EXPECT_EQ(self.GetBitCount(), 24) << name << ", itself, " << r.why;
            EXPECT_EQ(self.GetPixel(1, 0), RGB(9, 8, 7)) << name << ", itself, " << r.why;
        }
    // With a null source the empty image is its own source and is refused as well.
    EXPECT_FALSE(empty.Convert(24, nullptr, nullptr));
}

TEST(KvImage2Pixels, AlphaFillAndPaletteQueries)
{
    KvImage2 img;
    img.SetAlpha(true);
    img.Create(3, 2, 32, nullptr);
    // The rectangle runs to column 9 of an image 3 wide and is cut to columns 1 and 2. The top
    // byte of the colour, 0x80, goes into alpha.
    img.FillRect(KvRect(1, 0, 9, 1), 0x80112233);
    EXPECT_EQ(img.GetPixel(0, 0), 0u);
    EXPECT_EQ(img.GetPixel(2, 0), 0x112233u);
    EXPECT_EQ(img.GetPixelAddress(2, 0)[3], 0x80);
    img.ScaleAlpha(510);
    EXPECT_EQ(img.GetPixelAddress(2, 0)[3], 255);
    // Key pixels get alpha 0 and others 255: pixel (0, 0) had alpha 0 until here, so its 255 below
    // comes from this call.
    img.ApplyColourKeyAlpha(0x112233);
    EXPECT_EQ(img.GetPixelAddress(1, 0)[3], 0);
    EXPECT_EQ(img.GetPixelAddress(0, 0)[3], 255);
    img.FillAlpha(9);
    EXPECT_EQ(img.GetPixelAddress(0, 1)[3], 9);
    EXPECT_TRUE(img.ContainsColour(0x112233));
    EXPECT_FALSE(img.ContainsColour(0x445566));
    KvPalette grey;
    grey.SetGreyScale();
    KvImage2 eight;
    eight.Create(1, 1, 8, &grey);
    EXPECT_EQ(eight.FindPaletteIndex(RGB(9, 9, 9)), 9);
    // Only an exact match counts: one step off in blue finds nothing, though near greys exist.
    EXPECT_EQ(eight.FindPaletteIndex(RGB(9, 9, 8)), -1);
    EXPECT_EQ(eight.GetPaletteColour(256), 0xFFFFFFFFu);
    // The table holds greys only, so no pixel can have this colour; the single pixel has index 0,
    // which is black.
    EXPECT_FALSE(eight.ContainsColour(RGB(1, 2, 3)));
    EXPECT_TRUE(eight.ContainsColour(RGB(0, 0, 0)));
    EXPECT_FALSE(eight.HasColourKeyPixels());
}

TEST(KvImage2Pixels, Scrolls)
{
    KvImage2 img;
    img.Create(3, 4, 8, nullptr);
    // Tens give the row and units the column, so a misplaced value tells where it came from.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 3; ++x)
            *img.GetPixelAddress(x, y) = (BYTE)(10 * y + x);
    // Reads by pixel address and so skips the padding byte of each row; as ints the values print
    // readably when a comparison fails.
    auto snapshot = [&] {
        std::vector<int> v;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 3; ++x)
                v.push_back(*img.GetPixelAddress(x, y));
        return v;
    };
    auto before = snapshot();
    // Distances of 0 and of the full height either way must leave each pixel as it is.
    img.ScrollVertical(0);
    img.ScrollVertical(4);
    img.ScrollVertical(-4);
    EXPECT_EQ(snapshot(), before);
    img.ScrollVertical(1);
    // Rows move down by one and the last is lost. Nothing is cleared: the uncovered top row keeps
    // its old content, so 0, 1, 2 appears twice.
    EXPECT_EQ(snapshot(), (std::vector<int>{0, 1, 2, 0, 1, 2, 10, 11, 12, 20, 21, 22}));
    img.ScrollHorizontal(-1);
    // Moving left by one leaves the last column as it was, so the first row goes from 0, 1, 2 to
    // 1, 2, 2.
    EXPECT_EQ(snapshot(), (std::vector<int>{1, 2, 2, 1, 2, 2, 11, 12, 12, 21, 22, 22}));
}

TEST(KvImage2Pixels, KernelAtTheCornersDividesByTheFullSum)
{
    KvImage2 img, out;
    KvPalette grey;
    grey.SetGreyScale();
    img.Create(5, 5, 8, &grey);
    out.Create(5, 5, 8, &grey);
    std::memset(img.GetBits(), 255, img.GetImageSize());
    img.ApplyKernel(out, KvRect(0, 0, 5, 5), KvImage2::GetBlurKernel(0));
    EXPECT_EQ(*out.GetPixelAddress(2, 2), 255);
    // At a corner the cells inside the picture weigh 16 of 22. Dividing by the full 22 darkens 255
    // to 185; dividing by 16 would have kept it at 255.
    EXPECT_EQ(*out.GetPixelAddress(0, 0), 255 * 16 / 22);
    EXPECT_EQ(*out.GetPixelAddress(2, 0), 255 * 19 / 22);
    EXPECT_EQ(KvImage2::GetBlurKernel(4).GetSum(), 1311);
}

// A 2 x 2 kernel whose weights' table is followed by large values, which a sum reaching past
// its last row or column would pick up, and what it gives at (x, y) of a 6 x 6 picture: the sum
// of its own cells, the pixel and those left of and above it (none past the picture's start).
const BYTE kEvenWeights[] = {1, 2, 3, 4, 200, 200, 200, 200, 200, 200, 200, 200};

// Works on any callable that gives the pixel at (x, y), so the image test and the mask test below
// share one expected result.
template <class At>
int EvenKernelAverage(const At& at, LONG x, LONG y)
{
    int sum = 0;
    for (int ky = 0; ky < 2; ++ky)
        for (int kx = 0; kx < 2; ++kx)
            if (x - 1 + kx >= 0 && y - 1 + ky >= 0)
                sum += at(x - 1 + kx, y - 1 + ky) * kEvenWeights[ky * 2 + kx];
    // 10 is 1 + 2 + 3 + 4, also at the edges where cells are left out. With pixels 10 * x + y, (1,
    // 1) sums 0 * 1 + 10 * 2 + 1 * 3 + 11 * 4 = 67 and gives 6.
    return sum / 10;
}

// An even-sized kernel weighs its own cells only: the pixel, those before it and, for 2 x 2, none
// after. Summing one more column and row on each side read weights past the kernel's end.
TEST(KvImage2Pixels, EvenSizedKernelsWeighOnlyTheirOwnCells)
{
    const KvBlurKernel k(KvBlurKernelTable{2, 2, kEvenWeights});
    KvImage2 img, out;
    KvPalette grey;
    grey.SetGreyScale();
    img.Create(6, 6, 8, &grey);
    out.Create(6, 6, 8, &grey);
    // Each pixel gets its own value, at most 55, so reading a neighbour or swapping x and y
    // changes the result.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            *img.GetPixelAddress(x, y) = (BYTE)(10 * x + y);
    img.ApplyKernel(out, KvRect(0, 0, 6, 6), k);
    const auto at = [&](LONG x, LONG y) { return *img.GetPixelAddress(x, y); };
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            ASSERT_EQ(*out.GetPixelAddress(x, y), EvenKernelAverage(at, x, y)) << x << "," << y;
}

// ---- drawing ----

struct Target {
    KvDIBSection section;
    // The negative height makes the section top-down, and 24 bits let colours come back from GDI
    // exactly as drawn.
    Target(int w, int h) { section.Create(w, -h, 24, nullptr); }
    COLORREF At(int x, int y) { return GetPixel(section.GetDC(), x, y); }
};

// One pixel for each case Draw tells apart: a plain colour, the key itself, a near miss of the
// key, and the blue that a later block uses as the replacement colour.
void KeyedPicture(KvImage2& img)
{
    img.Create(2, 2, 24, nullptr);
    Put(img, 0, 0, RGB(10, 20, 30));
    Put(img, 1, 0, kMagenta);
    Put(img, 0, 1, RGB(250, 0, 250));  // within tolerance 10 of the key
    Put(img, 1, 1, RGB(0, 0, 200));
}

TEST(KvImage2Draw, KeyShownInTheReplacementColour)
{
    KvImage2 img;
        KeyedPicture(img);
    KvRect all(0, 0, 2, 2);
    {
        Target t(2, 2);
        // The arguments after the device context are the target and source rectangles, the key,
        // its replacement and the tolerance.
        img.Draw(t.section.GetDC(), all, all, kMagenta, kMagenta, 0);
        EXPECT_EQ(t.At(1, 0), kMagenta) << "key and replacement equal: unchanged";
        EXPECT_EQ(t.At(0, 1), RGB(250, 0, 250));
    }
    {
        Target t(2, 2);
        img.Draw(t.section.GetDC(), all, all, kMagenta, 0xFFFFFFFF, 0);
        EXPECT_EQ(t.At(1, 0), RGB(255, 255, 255)) << "no replacement: white";
        EXPECT_EQ(t.At(0, 0), RGB(10, 20, 30));
    }
    {
        Target t(2, 2);
        // (250, 0, 250) is 5 away from the key in two channels, within 10, so it counts as key and
        // is replaced too. The true blue pixel steps to 199 and so stays distinct from replaced
        // ones.
        img.Draw(t.section.GetDC(), all, all, kMagenta, RGB(0, 0, 200), 10);
        EXPECT_EQ(t.At(1, 0), RGB(0, 0, 200));
        EXPECT_EQ(t.At(0, 1), RGB(0, 0, 200)) << "snapped to the key within the tolerance";
        EXPECT_EQ(t.At(1, 1), RGB(0, 0, 199)) << "pixels of the replacement colour step off it";
    }
    {
        // A sub-rectangle of a top-down image: its bottom row only, scaled up.
        Target t(4, 2);
        // Two source pixels fill 4 x 2, so each covers 2 x 2. With neither key nor tolerance the
        // near-magenta pixel keeps its colour.
        img.Draw(t.section.GetDC(), KvRect(0, 0, 4, 2), KvRect(0, 1, 2, 2), 0xFFFFFFFF,
                 0xFFFFFFFF, 0);
        EXPECT_EQ(t.At(0, 0), RGB(250, 0, 250));
        EXPECT_EQ(t.At(3, 1), RGB(0, 0, 200));
    }
}

TEST(KvImage2Draw, PaletteDevicesGetTheDitheredPicture)
{
    // Makes the shared screen an 8-bit one. The inner block ends before the screen is set back
    // below, so the image is gone and the device context released by then.
    KvGdiSetScreen(64, 64, 8);
    {
        KvImage2 img;
        KeyedPicture(img);
        HDC screen = GetDC(nullptr);
        img.Draw(screen, KvRect(4, 4, 6, 6), KvRect(0, 0, 2, 2), kMagenta, RGB(0, 255, 0), 0);
        // The target starts at (4, 4), so screen pixel (5, 4) shows the picture's key pixel (1,
        // 0), and (5, 5) its blue pixel (1, 1).
        EXPECT_EQ(GetPixel(screen, 5, 4), RGB(0, 255, 0)) << "key pixel shows the replacement";
        EXPECT_EQ(GetPixel(screen, 5, 5), RGB(0, 0, 192)) << "nearest of the default palette";
        ReleaseDC(nullptr, screen);
    }
    KvGdiSetScreen(1024, 768, 32);
}

// ---- relief map and mask blur ----

TEST(KvReliefMap, HeightFromColourAndAlpha)
{
    KvImage2 img;
    img.Create(3, 1, 32, nullptr);
    Put(img, 0, 0, RGB(128, 128, 128), 255);
    Put(img, 1, 0, RGB(255, 255, 255), 128);
    Put(img, 2, 0, RGB(0, 0, 0), 0);
    KvMakeReliefMap(img);
    ASSERT_EQ(img.GetBitCount(), 8);
    // Alpha draws the height towards the neutral 128: full alpha keeps the grey, alpha 128 moves
    // white to 128 + 127 / 2 = 191, and alpha 0 gives 128 whatever the colour.
    EXPECT_EQ(*img.GetPixelAddress(0, 0), 128);
    EXPECT_EQ(*img.GetPixelAddress(1, 0), 191);
    EXPECT_EQ(*img.GetPixelAddress(2, 0), 128);
    EXPECT_EQ(img.GetPaletteColour(191), RGB(191, 191, 191));
}

// A plane of bytes without row padding: pixel (x, y) is at y * w + x, unlike the images above,
// whose rows are padded to 4 bytes.
struct Plane {
    LONG w, h;
    std::vector<BYTE> px;
    Plane(LONG width, LONG height, BYTE fill) : w(width), h(height), px((size_t)width * height, fill) {}
    // The view points into px, so the plane must outlive the call that uses it and px must not be
    // resized meanwhile.
    KvBlurPlane View() { return KvBlurPlane{px.data(), 0, 0, w}; }
    BYTE At(LONG x, LONG y) const { return px[(size_t)y * w + x]; }
};

TEST(KvBlurKernels, TablesAndRescaledWeights)
{
    const KvBlurKernel* k = KvBlurKernels();
    const int sums[5] = {22, 21, 67, 105, 630};
    // Rescaled weights total a little under 256, so that a shift by 8 can stand in for the
    // division. The largest sum, 255 * 252 = 64260, still fits 16 bits.
    const int mmxSums[5] = {252, 252, 245, 249, 252};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(k[i].GetSum(), sums[i]);
        int s = 0;
        for (int c = 0; c < k[i].GetWidth() * k[i].GetHeight(); ++c) {
            // Each weight is stored four times, one copy per lane, so the weight of cell c starts
            // at 4 * c.
            s += k[i].GetMMXWeights()[4 * c];
            ASSERT_EQ(k[i].GetMMXWeights()[4 * c], k[i].GetMMXWeights()[4 * c + 3]);
        }
        EXPECT_EQ(s, mmxSums[i]) << "kernel " << i + 1;
    }
    EXPECT_EQ(k[0].GetMMXWeights()[4 * 4], 116);
    EXPECT_EQ(k[2].GetMMXWeights()[4 * 12], 57);
}

TEST(KvBlurMask, EdgesFadeAndSinglePixelsSpread)
{
    const KvBlurKernel* k = KvBlurKernels();
    Plane src(8, 8, 255), dst(8, 8, 0);
    KvRect all(0, 0, 8, 8);
    KvBlurMask(src.View(), dst.View(), all, all, k[0]);
    EXPECT_EQ(dst.At(4, 4), 255);
    // Only part of the kernel lies inside at a corner, yet the division is by the whole 22, so a
    // full mask fades to 185 there.
    EXPECT_EQ(dst.At(0, 0), 185);
    EXPECT_EQ(dst.At(7, 7), 185);
    Plane dot(9, 9, 0), out(9, 9, 0);
    dot.px[4 * 9 + 4] = 255;
    KvRect r(0, 0, 9, 9);
    KvBlurMask(dot.View(), out.View(), r, r, k[4]);
    // The one set pixel meets only the middle weight here: 255 * 30 / 630 = 12.
    EXPECT_EQ(out.At(4, 4), 255 * 30 / 630);
    EXPECT_EQ(out.At(1, 1), 0);
}

// The plain blur of every kernel near every side of a source rectangle that lies inside the
// plane: each pixel is the weighted sum of the cells inside the rectangle over the whole
// kernel's total, held to 255; cells outside it count for nothing.
TEST(KvBlurMask, PlainBlurCountsOnlyTheCellsInsideTheRectangle)
{
    const LONG w = 23, h = 17;
    Plane src(w, h, 0);
    // A fixed seed gives the same pixels on each run, so a failure repeats. The byte is taken from
    // higher bits, since the low bits of such a generator repeat quickly.
    uint32_t seed = 99;
    for (BYTE& p : src.px) {
        seed = seed * 1103515245u + 12345u;
        p = (BYTE)(seed >> 20);
    }
    // Lies inside the plane with pixels on all sides, so a blur that reads past the rectangle
    // finds real values and gives a different sum.
    const KvRect inside(2, 3, 20, 15);
    for (const KvBlurKernel* set : {KvBlurKernels(), KvImageBlurKernels()})
        for (int i = 0; i < 5; ++i) {
            const KvBlurKernel& k = set[i];
            Plane out(w, h, 0);
            KvBlurMask(src.View(), out.View(), inside, inside, k);
            const int hw = k.GetWidth() / 2, hh = k.GetHeight() / 2;
            for (LONG y = inside.top; y < inside.bottom; ++y)
                for (LONG x = inside.left; x < inside.right; ++x) {
                    int sum = 0;
                    for (int ky = 0; ky < k.GetHeight(); ++ky)
                        for (int kx = 0; kx < k.GetWidth(); ++kx) {
                            const LONG cx = x - hw + kx, cy = y - hh + ky;
                            if (cx >= inside.left && cx < inside.right && cy >= inside.top && cy < inside.bottom)
                                sum += src.At(cx, cy) * k.GetWeights()[ky * k.GetWidth() + kx];
                        }
                    // The divisor stays the whole kernel's total even where cells were left out,
                    // which is what darkens the edges.
                    ASSERT_EQ(out.At(x, y), std::min(sum / k.GetSum(), 255)) << "kernel " << i + 1 << " at " << x << "," << y;
                }
        }
}

// A kernel of even size covers its own cells alone: one more to the left and above the pixel
// than to the right and below.
TEST(KvBlurMask, EvenSizedKernelsReadOnlyTheirOwnCells)
{
    const KvBlurKernel k(KvBlurKernelTable{2, 2, kEvenWeights});
    Plane src(6, 6, 0), out(6, 6, 0);
    for (LONG y = 0; y < 6; ++y)
        for (LONG x = 0; x < 6; ++x)
            src.px[(size_t)y * 6 + x] = (BYTE)(10 * x + y);
    // The same kernel and pixels as in the ApplyKernel test, so both routines must agree on where
    // an even kernel lies.
    const KvRect all(0, 0, 6, 6);
    KvBlurMask(src.View(), out.View(), all, all, k);
    const auto at = [&](LONG x, LONG y) { return src.At(x, y); };
    for (LONG y = 0; y < 6; ++y)
        for (LONG x = 0; x < 6; ++x)
            ASSERT_EQ(out.At(x, y), EvenKernelAverage(at, x, y)) << x << "," << y;
}

// The plain blur's row sums, wide where the processor has AVX2 and portable as on one without,
// give the pixel-by-pixel bytes: the table kernels and others of odd and even sizes, weights at
// the wide sums' limits (pairs of 128, single cells of 127) and past them (128, 255, which take
// the portable sums), sums near and past the float division's limit, areas whose runs are and
// are not multiples of the vector width, rows and columns at every edge of a source rectangle
// inside a plane of junk, and the masked blur beside it.
TEST(KvBlurMask, RowSumsGiveThePixelByPixelBytes)
{
    struct Shape {
        int w, h;
        int fill;  // every weight this, or below 0 varied weights up to -fill
        bool lastRowOnly = false;  // rows near the source's bottom then sum no weight at all
    };
    const Shape shapes[] = {{1, 1, 9},    {1, 7, -127}, {7, 1, -127}, {9, 9, -127}, {11, 3, 127}, {5, 5, 64},
                            {3, 3, -255}, {4, 6, -100}, {2, 2, 128},  {15, 15, 255}, {17, 17, 255}, {5, 5, 50, true}};
    // Growing the outer vector moves the inner ones without moving their bytes, so the data
    // pointer handed to a kernel stays good.
    std::vector<std::vector<BYTE>> weights;
    // Held by pointer so that the addresses collected in `kernels` don't change while this list
    // grows.
    std::vector<std::unique_ptr<KvBlurKernel>> built;
    std::vector<const KvBlurKernel*> kernels;
    uint32_t seed = 11;
    const auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 12;
    };
    for (const Shape& s : shapes) {
        std::vector<BYTE>& w = weights.emplace_back((size_t)(s.w * s.h));
        // About a quarter of the varied weights are 0 and the rest run from 0 to -fill.
        for (BYTE& c : w)
            c = s.fill >= 0 ? (BYTE)s.fill : next() % 4 == 0 ? 0 : (BYTE)(next() % (-s.fill + 1));
        // Random weights may miss the limit, so the middle one is set to it. That also keeps the
        // total from being 0, which would break the division.
        if (s.fill < 0)
            w[w.size() / 2] = (BYTE)-s.fill;
        if (s.lastRowOnly)
            std::fill(w.begin(), w.end() - s.w, BYTE(0));
        built.push_back(std::make_unique<KvBlurKernel>(KvBlurKernelTable{s.w, s.h, w.data()}));
        kernels.push_back(built.back().get());
    }
    for (const KvBlurKernel* set : {KvBlurKernels(), KvImageBlurKernels()})
        for (int i = 0; i < 5; ++i)
            kernels.push_back(&set[i]);
    // Indices 9 and 10 are the 15 x 15 and 17 x 17 shapes, so a shape inserted before them shifts
    // these checks. 225 * 255 * 255 is 14630625, past 2^23; 289 * 255 * 255 is 18792225, past
    // 2^24, up to which a float holds each whole number exactly.
    ASSERT_GT(kernels[9]->GetSum() * 255, 1 << 23);
    ASSERT_GT(kernels[10]->GetSum() * 255, 1 << 24);

    const LONG w = 150, h = 26;
    Plane src(w, h, 0), mask(w, h, 0);
    for (size_t i = 0; i < src.px.size(); ++i) {
        // At least a third of the pixels are 255, which pushes sums towards their largest values.
        src.px[i] = next() % 3 == 0 ? 255 : (BYTE)next();
        mask.px[i] = next() % 5 == 0 ? 255 : 0;
    }
    const KvRect inside(3, 2, 141, 24);
    for (const KvBlurKernel* k : kernels) {
        const int hw = k->GetWidth() / 2, hh = k->GetHeight() / 2;
        // Reads src, so it may only be called once the pixels are filled. Cells outside `inside`
        // add nothing, while the divisor stays whole.
        const auto expected = [&](LONG x, LONG y) {
            int sum = 0;
            for (int ky = 0; ky < k->GetHeight(); ++ky)
                for (int kx = 0; kx < k->GetWidth(); ++kx) {
                    const LONG cx = x - hw + kx, cy = y - hh + ky;
                    if (cx >= inside.left && cx < inside.right && cy >= inside.top && cy < inside.bottom)
                        sum += src.At(cx, cy) * k->GetWeights()[ky * k->GetWidth() + kx];
                }
            return (BYTE)std::min(sum / k->GetSum(), 255);
        };
        // Runs of the area's width less the kernel's: below, at and past one and two steps of 32.
        std::vector<KvRect> areas = {inside, KvRect(0, 0, w, h), KvRect(inside.left + 5, inside.top, inside.left + 12, inside.bottom)};
        // A kernel of width n reaches n - 1 columns beyond a single pixel in all, so an area of
        // run + n - 1 leaves exactly `run` pixels whose cells lie within its sides.
        for (LONG run : {31, 32, 33, 64, 70})
            areas.emplace_back(inside.left + 1, inside.top + 3, inside.left + 1 + run + k->GetWidth() - 1, inside.top + 6);
        for (const KvCpuWide level : kCpuWideLevels)
            for (const KvRect& area : areas) {
                SCOPED_TRACE(testing::Message() << "kernel " << k->GetWidth() << "x" << k->GetHeight() << " of " << k->GetSum()
                                                << ", steps " << KvCpuWideName(level) << ", area " << area.left << ","
                                                << area.top << " - " << area.right << "," << area.bottom);
                // Prefilled with 0x5A so that a write outside the area, or a pixel left out inside
                // it, shows.
                Plane plain(w, h, 0x5A), masked(w, h, 0x5A);
                {
                    // The step width holds for this block only; the comparisons come after it has
                    // ended.
                    const KvCpuWideScope wide(level);
                    KvBlurMask(src.View(), plain.View(), inside, area, *k);
                    KvBlurMaskMasked(src.View(), mask.View(), masked.View(), inside, area, *k, KvPoint(1, 0));
                }
                for (LONG y = 0; y < h; ++y)
                    for (LONG x = 0; x < w; ++x) {
                        const bool in = x >= area.left && x < area.right && y >= area.top && y < area.bottom;
                        const BYTE value = in ? expected(x, y) : 0x5A;
                        ASSERT_EQ(plain.At(x, y), value) << x << "," << y;
                        // The mask is read one column to the right of the pixel, as the offset
                        // says, and only inside the source rectangle. Beyond it the blurred value
                        // is written even if the mask byte there is 255.
                        const bool kept = x + 1 >= inside.left && x + 1 < inside.right && y >= inside.top &&
                                          y < inside.bottom && mask.At(x + 1, y) == 255;
                        ASSERT_EQ(masked.At(x, y), kept ? 0x5A : value) << x << "," << y;
                    }
            }
    }
}

TEST(KvBlurMask, PackedPathRescalesInteriorRunsOnly)
{
    const KvBlurKernel* k = KvBlurKernels();
    Plane src(16, 16, 255), plain(16, 16, 0), packed(16, 16, 0);
    KvRect all(0, 0, 16, 16);
    KvBlurMask(src.View(), plain.View(), all, all, k[2]);
    KvBlurMaskMMX(src.View(), packed.View(), all, all, k[2]);
    EXPECT_EQ(plain.At(8, 8), 255);
    // The packed path doesn't divide: 255 * 245 = 62475, shifted by 8, gives 244 where the plain
    // blur gives 255.
    EXPECT_EQ(packed.At(8, 8), (255 * 245) >> 8);
    EXPECT_EQ(packed.At(0, 8), plain.At(0, 8)) << "border pixels take the plain path";
    EXPECT_EQ(packed.At(8, 0), plain.At(8, 0));
    Plane narrowOut(16, 16, 0), narrowPlain(16, 16, 0);
    KvRect narrow(6, 0, 10, 16);
    KvBlurMaskMMX(src.View(), narrowOut.View(), all, narrow, k[2]);
    KvBlurMask(src.View(), narrowPlain.View(), all, narrow, k[2]);
    EXPECT_EQ(narrowOut.px, narrowPlain.px) << "areas 4 wide never take the packed path";
}

// Interior runs of the packed path are, lane by lane, the saturating sum of pixel times rescaled
// weight, high byte kept; the rest is the plain path. Varied pixels, every kernel of both sets,
// areas whose packed runs end on and off a group of four, at every width of step.
TEST(KvBlurMask, PackedPathIsTheLaneSumOfEveryInteriorPixel)
{
    const LONG w = 53, h = 19;
    Plane src(w, h, 0);
    uint32_t seed = 7;
    for (BYTE& p : src.px) {
        seed = seed * 1103515245u + 12345u;
        p = (seed >> 16) % 3 == 0 ? 255 : (BYTE)(seed >> 20);
    }
    const KvRect all(0, 0, w, h);
    for (const KvBlurKernel* set : {KvBlurKernels(), KvImageBlurKernels()})
        for (int i = 0; i < 5; ++i) {
            const KvBlurKernel& k = set[i];
            // One half serves for rows and columns alike, so this test relies on square kernels.
            const int half = k.GetWidth() / 2;
            for (const KvCpuWide level : kCpuWideLevels)
            for (const KvRect& area : {all, KvRect(2, 1, 50, 18), KvRect(0, 0, 30, h)}) {
                Plane packed(w, h, 0), plain(w, h, 0);
                {
                    const KvCpuWideScope wide(level);
                    KvBlurMaskMMX(src.View(), packed.View(), all, area, k);
                }
                KvBlurMask(src.View(), plain.View(), all, area, k);
                // The packed run covers whole groups of four. In the area from 0 to 53 with half
                // 1, 51 pixels are interior, 48 are packed, and x from 49 to 51 falls back to the
                // plain value.
                const LONG end = area.left + half + (area.right - half - (area.left + half)) / 4 * 4;
                for (LONG y = area.top; y < area.bottom; ++y)
                    for (LONG x = area.left; x < area.right; ++x) {
                        // Rows are interior when the kernel fits the source's height, but columns
                        // are counted from the area's own left and right sides.
                        const bool interior = y - half >= 0 && y + half < h && x >= area.left + half && x < end;
                        unsigned lane = 0;
                        for (int ky = 0; ky < k.GetHeight(); ++ky)
                            for (int kx = 0; kx < k.GetWidth(); ++kx)
                                if (interior)
                                    lane = std::min(lane + (unsigned)src.At(x - half + kx, y - half + ky) *
                                                               k.GetMMXWeights()[4 * (ky * k.GetWidth() + kx)],
                                                    65535u);
                        const BYTE expected = interior ? (BYTE)std::min(lane >> 8, 255u) : plain.At(x, y);
                        ASSERT_EQ(packed.At(x, y), expected) << "kernel " << i + 1 << " at " << x << "," << y << " steps "
                                                             << KvCpuWideName(level);
                    }
            }
        }
}

// The masked blurs write the unmasked blur's value except where the mask position (pixel plus
// offset) lies inside the source rectangle on an opaque mask byte; outside it the mask is not
// consulted. Offsets move the mask position off every side.
TEST(KvBlurMask, MaskedBlurKeepsPixelsUnderAnOpaqueMask)
{
    const LONG w = 23, h = 13;
    Plane src(w, h, 0), mask(w, h, 0);
    // 254 is there to show that only 255 counts as opaque. With 255 listed twice, about half the
    // mask keeps its pixels.
    const BYTE maskValues[4] = {0, 254, 255, 255};
    uint32_t seed = 3;
    for (size_t i = 0; i < src.px.size(); ++i) {
        seed = seed * 1103515245u + 12345u;
        src.px[i] = (BYTE)(seed >> 20);
        mask.px[i] = maskValues[(seed >> 12) & 3];
    }
    const KvRect all(0, 0, w, h);
    const KvBlurKernel& k = KvBlurKernels()[2];
    // With (-3, 2), pixel (0, 0) looks up mask position (-3, 2), which is outside, so its blurred
    // value is written.
    for (const KvPoint& offset : {KvPoint(0, 0), KvPoint(-3, 2), KvPoint(4, -5)}) {
        for (bool packed : {false, true}) {
            // 0x77 stands for the old content that kept pixels must still hold; the blurred plane
            // supplies the value for all others.
            Plane blurred(w, h, 0), masked(w, h, 0x77);
            if (packed) {
                KvBlurMaskMMX(src.View(), blurred.View(), all, all, k);
                KvBlurMaskMaskedMMX(src.View(), mask.View(), masked.View(), all, all, k, offset);
            } else {
                KvBlurMask(src.View(), blurred.View(), all, all, k);
                KvBlurMaskMasked(src.View(), mask.View(), masked.View(), all, all, k, offset);
            }
            int kept = 0;
            for (LONG y = 0; y < h; ++y)
                for (LONG x = 0; x < w; ++x) {
                    const LONG mx = x + offset.x, my = y + offset.y;
                    const bool inside = mx >= 0 && mx < w && my >= 0 && my < h;
                    const bool keep = inside && mask.At(mx, my) == 255;
                    kept += keep;
                    ASSERT_EQ(masked.At(x, y), keep ? 0x77 : blurred.At(x, y))
                        << (packed ? "packed " : "plain ") << x << "," << y << " offset " << offset.x << "," << offset.y;
                }
            // Guards the test itself: with hardly any kept pixels the comparisons would pass
            // without trying the mask.
            EXPECT_GT(kept, 20);
        }
    }
}

// Sparse sources, whose empty rows and columns the blurs clear without summing: every pixel of
// the area is still written (the destination starts as junk), with the plain or the packed value
// it would have had, a masked pixel still keeps its own, and the bytes are the same however the
// rows are cut into pieces.
TEST(KvBlurMask, SparseSourcesGiveTheSameBytesForEveryCut)
{
    const LONG w = 70, h = 40;
    Plane src(w, h, 0), mask(w, h, 0);
    src.px[12 * w + 5] = 255;                      // a dot after ten empty rows
    for (LONG y = 15; y < 19; ++y)
        for (LONG x = 40; x < 45; ++x)
            src.px[(size_t)y * w + x] = (BYTE)(60 + 7 * x + y);  // a block mid-row
    src.px[25 * w + 69] = 200;                     // the right edge
    src.px[35 * w + 0] = 90;                       // the left edge, below more empty rows
    // Opaque runs of three bytes, then nine clear ones. The row width of 70 is no multiple of 12,
    // so the pattern shifts from row to row.
    for (size_t i = 0; i < mask.px.size(); ++i)
        mask.px[i] = (i / 3) % 4 == 0 ? 255 : 0;
    const KvRect all(0, 0, w, h);
    const auto plainAt = [&](const KvBlurKernel& k, const KvRect& s, LONG x, LONG y) {
        const int hw = k.GetWidth() / 2, hh = k.GetHeight() / 2;
        int sum = 0;
        for (int ky = 0; ky < k.GetHeight(); ++ky)
            for (int kx = 0; kx < k.GetWidth(); ++kx) {
                const LONG cx = x - hw + kx, cy = y - hh + ky;
                if (cx >= s.left && cx < s.right && cy >= s.top && cy < s.bottom)
                    sum += src.At(cx, cy) * k.GetWeights()[ky * k.GetWidth() + kx];
            }
        return (BYTE)std::min(sum / k.GetSum(), 255);
    };
    // Repeats the choice between the two paths: areas at most 4 wide, rows where the kernel passes
    // the top or bottom, and columns outside the groups of four take the plain value.
    const auto packedAt = [&](const KvBlurKernel& k, const KvRect& area, LONG x, LONG y) {
        const int half = k.GetWidth() / 2;
        const LONG end = area.left + half + (area.right - half - (area.left + half)) / 4 * 4;
        if (area.Width() <= 4 || y - half < 0 || y + half >= h || x < area.left + half || x >= end)
            return plainAt(k, all, x, y);
        unsigned lane = 0;
        for (int ky = 0; ky < k.GetHeight(); ++ky)
            for (int kx = 0; kx < k.GetWidth(); ++kx)
                lane = std::min(lane + (unsigned)src.At(x - half + kx, y - half + ky) *
                                           k.GetMMXWeights()[4 * (ky * k.GetWidth() + kx)],
                                65535u);
        return (BYTE)std::min(lane >> 8, 255u);
    };
    for (const KvBlurKernel* set : {KvBlurKernels(), KvImageBlurKernels()})
        for (int i : {0, 2, 4})
            for (const KvRect& area : {all, KvRect(3, 2, 66, 38)})
                for (long pieces : {1L, 2L, 5L, 24L, 100000L}) {
                    SCOPED_TRACE(testing::Message() << "kernel " << i + 1 << ", area " << area.left << "," << area.top
                                                    << ", " << pieces << " pieces");
                    // The count is kept outside the blur calls and applies to the three that
                    // follow.
                    KvSetBlurPiecesForTesting(pieces);
                    const KvBlurKernel& k = set[i];
                    Plane plain(w, h, 0x5A), packed(w, h, 0x5A), masked(w, h, 0x5A);
                    KvBlurMask(src.View(), plain.View(), all, area, k);
                    KvBlurMaskMMX(src.View(), packed.View(), all, area, k);
                    KvBlurMaskMaskedMMX(src.View(), mask.View(), masked.View(), all, area, k, KvPoint(0, 0));
                    for (LONG y = 0; y < h; ++y)
                        for (LONG x = 0; x < w; ++x) {
                            const bool in = x >= area.left && x < area.right && y >= area.top && y < area.bottom;
                            // Pixels whose surroundings are empty must come out as 0, not as the
                            // 0x5A they started with, so skipping the sums may not skip the
                            // writes.
                            ASSERT_EQ(plain.At(x, y), in ? plainAt(k, all, x, y) : 0x5A) << x << "," << y;
                            const BYTE p = in ? packedAt(k, area, x, y) : 0x5A;
                            ASSERT_EQ(packed.At(x, y), p) << x << "," << y;
                            // The offset is 0 and the source is the whole plane, so the mask byte
                            // at the pixel itself decides.
                            ASSERT_EQ(masked.At(x, y), mask.At(x, y) == 255 ? 0x5A : p) << x << "," << y;
                        }
                }
    // Sets the count back to 0 so that the last forced cut doesn't carry over into later blurs.
    KvSetBlurPiecesForTesting(0);
}

}  // namespace
