// Rounded rectangles, arcs, flood fills, scrolling and pattern brushes.
#include <gtest/gtest.h>

#include <string>

#include "platform/gdi/KvGdi.h"
#include "platform/gdi/KvGdiDraw.h"
#include "platform/gdi/KvGdiPath.h"
#include "platform/gdi/KvGdiRegion.h"
#include "platform/gdi/KvGdiUser.h"
#include "platform/gdi/tests/KvGdiTestCanvas.h"

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0), kWhite = 0xFFFFFF, kGrey = 0x808080, kGreen = RGB(0, 255, 0);
const std::vector<std::pair<COLORREF, char>> kKey = {{0, '.'}, {kWhite, '#'}, {kGrey, 'g'}, {kRed, 'r'}, {kGreen, 'G'}};

// Paints a picture given as rows of the key's characters.
void Paint(const KvGdiTestCanvas& c, const std::vector<std::string>& rows)
{
    for (int y = 0; y < (int)rows.size(); ++y)
        for (int x = 0; x < (int)rows[(size_t)y].size(); ++x)
            for (const auto& [colour, ch] : kKey)
                if (rows[(size_t)y][(size_t)x] == ch)
                    SetPixel(c.dc, x, y, colour);
}

std::string Joined(const std::vector<std::string>& rows)
{
    std::string s;
    for (const std::string& r : rows)
        s += r + "\n";
    return s;
}

// The pixels a drawing call marks on a black canvas, with a white pen and the brush given.
std::string Drawn(int w, int h, HGDIOBJ brush, void (*draw)(HDC))
{
    KvGdiTestCanvas c(w, h);
    SelectObject(c.dc, GetStockObject(WHITE_PEN));
    SelectObject(c.dc, brush);
    draw(c.dc);
    SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
    return c.Picture(kKey);
}

}  // namespace

TEST(KvGdiFigures, RoundRectRoundsItsCornersByTheEllipseGiven)
{
    HBRUSH grey = CreateSolidBrush(kGrey);
    EXPECT_EQ(Drawn(13, 9, grey, [](HDC dc) { RoundRect(dc, 0, 0, 13, 9, 8, 6); }),
              Joined({"..#########..", ".#ggggggggg#.", "#ggggggggggg#", "#ggggggggggg#", "#ggggggggggg#",
                      "#ggggggggggg#", "#ggggggggggg#", ".#ggggggggg#.", "..#########.."}));
    // Square corners without a corner ellipse; an ellipse without straight sides when the corner
    // ellipse is larger than the rectangle.
    EXPECT_EQ(Drawn(13, 9, grey, [](HDC dc) { RoundRect(dc, 0, 0, 13, 9, 0, 6); }),
              Drawn(13, 9, grey, [](HDC dc) { Rectangle(dc, 0, 0, 13, 9); }));
    EXPECT_EQ(Drawn(13, 9, grey, [](HDC dc) { RoundRect(dc, 0, 0, 13, 9, 40, 40); }),
              Drawn(13, 9, grey, [](HDC dc) { Ellipse(dc, 0, 0, 13, 9); }));
    // Without a pen the fill is one pixel narrower and lower, as every figure's is.
    EXPECT_EQ(Drawn(13, 9, grey, [](HDC dc) {
                  SelectObject(dc, GetStockObject(NULL_PEN));
                  RoundRect(dc, 0, 0, 13, 9, 8, 6);
              }),
              Joined({"..gggggggg...", ".gggggggggg..", "gggggggggggg.", "gggggggggggg.", "gggggggggggg.",
                      "gggggggggggg.", ".gggggggggg..", "..gggggggg...", "............."}));
    DeleteObject(grey);
}

// An arc is the part of the ellipse's outline between the two radials, counter-clockwise by
// default: the top-right quarter from the right to the top, the other three clockwise; from one
// radial round to itself, the whole outline. It fills nothing and leaves the current position.
TEST(KvGdiFigures, ArcDrawsThePartOfTheOutlineBetweenItsRadials)
{
    const std::string outline = Drawn(21, 21, GetStockObject(NULL_BRUSH), [](HDC dc) { Ellipse(dc, 0, 0, 21, 21); });
    const std::string quarter = Drawn(21, 21, GetStockObject(WHITE_BRUSH), [](HDC dc) {
        MoveToEx(dc, 3, 4, nullptr);
        EXPECT_TRUE(Arc(dc, 0, 0, 21, 21, 30, 10, 10, -5));
        POINT at{};
        GetCurrentPositionEx(dc, &at);
        EXPECT_EQ(at.x, 3);
        EXPECT_EQ(at.y, 4);
    });
    const std::string rest = Drawn(21, 21, GetStockObject(NULL_BRUSH), [](HDC dc) {
        EXPECT_EQ(SetArcDirection(dc, AD_CLOCKWISE), AD_COUNTERCLOCKWISE);
        Arc(dc, 0, 0, 21, 21, 30, 10, 10, -5);
    });
    const std::string whole = Drawn(21, 21, GetStockObject(NULL_BRUSH), [](HDC dc) { Arc(dc, 0, 0, 21, 21, 0, 10, 3, 10); });
    EXPECT_EQ(whole, outline);
    int inQuarter = 0, outside = 0, both = 0;
    for (size_t i = 0; i < outline.size(); ++i) {
        if (outline[i] != '#') {
            EXPECT_TRUE(quarter[i] != '#' && rest[i] != '#') << "off the outline at " << i;
            continue;
        }
        const int x = (int)(i % 22), y = (int)(i / 22);
        EXPECT_TRUE(quarter[i] == '#' || rest[i] == '#') << x << "," << y;
        both += quarter[i] == '#' && rest[i] == '#';
        if (quarter[i] == '#')
            (x >= 10 && y <= 10 ? inQuarter : outside)++;
    }
    EXPECT_GT(inQuarter, 8);
    EXPECT_EQ(outside, 0);
    EXPECT_LE(both, 2);  // at most the pixels on the two radials
    EXPECT_EQ(quarter.find('g'), std::string::npos);
}

// A flood fill spreads four ways over what is not of the border colour (a diagonal border holds
// it), paints with the brush, and refuses a start on the border or outside the picture or clip.
// The colour is compared as the picture holds it: the unused byte of 32-bit pixels is no part
// of it.
TEST(KvGdiFigures, FloodFillsStopAtTheBorderColour)
{
    const std::vector<std::string> fixture = {"rrrrrrr.", "r....r..", "r...r...", "r..r....", "rrr....."};
    for (int depth : {24, 32}) {
        SCOPED_TRACE(depth);
        KvGdiTestCanvas c(8, 5, depth);
        Paint(c, fixture);
        if (depth == 32)
            for (int i = 0; i < 8 * 5; ++i)
                c.bits[4 * i + 3] = 0xFF;
        SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
        EXPECT_FALSE(FloodFill(c.dc, 0, 0, kRed));
        EXPECT_FALSE(FloodFill(c.dc, 8, 0, kRed));
        EXPECT_EQ(c.Picture(kKey), Joined(fixture));
        EXPECT_TRUE(FloodFill(c.dc, 1, 1, kRed));
        EXPECT_EQ(c.Picture(kKey), Joined({"rrrrrrr.", "r####r..", "r###r...", "r##r....", "rrr....."}));
        // The surface kind fills the pixels of the colour given, here the black outside.
        SelectObject(c.dc, GetStockObject(GRAY_BRUSH));
        EXPECT_FALSE(ExtFloodFill(c.dc, 1, 1, 0, FLOODFILLSURFACE));
        EXPECT_TRUE(ExtFloodFill(c.dc, 7, 0, 0, FLOODFILLSURFACE));
        EXPECT_EQ(c.Picture(kKey), Joined({"rrrrrrrg", "r####rgg", "r###rggg", "r##rgggg", "rrrggggg"}));
        SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
    }
    // The clip bounds the fill; a start outside it fills nothing.
    KvGdiTestCanvas c(8, 5);
    Paint(c, fixture);
    HRGN top = CreateRectRgn(0, 0, 8, 2);
    SelectClipRgn(c.dc, top);
    SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
    EXPECT_FALSE(FloodFill(c.dc, 1, 3, kRed));
    EXPECT_TRUE(FloodFill(c.dc, 1, 1, kRed));
    EXPECT_EQ(c.Picture(kKey), Joined({"rrrrrrr.", "r####r..", "r...r...", "r..r....", "rrr....."}));
    SelectClipRgn(c.dc, nullptr);
    DeleteObject(top);
}

namespace {

// A canvas whose pixels all differ: red is 10 x + 1, green 10 y + 1.
COLORREF Numbered(int x, int y)
{
    return RGB(10 * x + 1, 10 * y + 1, 0);
}

void Number(const KvGdiTestCanvas& c)
{
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            SetPixel(c.dc, x, y, Numbered(x, y));
}

// Where each pixel's colour came from: "xy" per pixel, rows separated by spaces.
std::string Origins(const KvGdiTestCanvas& c)
{
    std::string s;
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            const COLORREF p = GetPixel(c.dc, x, y);
            s += (char)('0' + (GetRValue(p) - 1) / 10);
            s += (char)('0' + (GetGValue(p) - 1) / 10);
        }
        s += ' ';
    }
    return s;
}

}  // namespace

TEST(KvGdiFigures, ScrollDCMovesThePixelsAndReportsWhatItUncovers)
{
    KvGdiTestCanvas c(4, 3);
    const std::string still = "00102030 01112131 02122232 ";
    HRGN update = CreateRectRgn(0, 0, 0, 0);
    RECT box{};
    const struct {
        const char* name;
        RECT scroll;
        bool clipped;
        RECT clip;
        int dx, dy;
        std::string after;
        RECT box;
    } cases[] = {
        {"right by two", {0, 0, 4, 3}, false, {}, 2, 0, "00100010 01110111 02120212 ", {0, 0, 2, 3}},
        // Without a clip rectangle the pixels may land outside the scroll rectangle.
        {"out of its rectangle", {0, 0, 2, 3}, false, {}, 1, 0, "00001030 01011131 02021232 ", {0, 0, 1, 3}},
        // Only pixels inside the clip are written, pixels from outside it among them.
        {"into the clip", {0, 0, 4, 3}, true, {2, 0, 4, 3}, 2, 0, "00100010 01110111 02120212 ", {0, 0, 0, 0}},
        {"down and right", {0, 0, 4, 3}, true, {0, 0, 4, 3}, 1, 1, "00102030 01001020 02011121 ", {0, 0, 4, 3}},
        {"up", {1, 1, 3, 3}, false, {}, 0, -1, "00112130 01122231 02122232 ", {1, 2, 3, 3}},
        {"away altogether", {0, 0, 4, 3}, false, {}, 9, 0, still, {0, 0, 4, 3}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Number(c);
        ASSERT_EQ(Origins(c), still);
        EXPECT_TRUE(ScrollDC(c.dc, k.dx, k.dy, &k.scroll, k.clipped ? &k.clip : nullptr, update, &box));
        EXPECT_EQ(Origins(c), k.after);
        EXPECT_EQ(box.left, k.box.left);
        EXPECT_EQ(box.top, k.box.top);
        EXPECT_EQ(box.right, k.box.right);
        EXPECT_EQ(box.bottom, k.box.bottom);
    }
    // A scroll along both axes uncovers an L, not its whole box.
    Number(c);
    const RECT all{0, 0, 4, 3};
    ScrollDC(c.dc, 1, 1, &all, &all, update, nullptr);
    EXPECT_TRUE(PtInRegion(update, 0, 2));
    EXPECT_TRUE(PtInRegion(update, 3, 0));
    EXPECT_FALSE(PtInRegion(update, 1, 1));
    EXPECT_FALSE(PtInRegion(update, 3, 2));
    DeleteObject(update);
}

// A pattern brush repeats its bitmap from the brush origin, which is in device coordinates; a
// monochrome bitmap paints its clear bits in the text colour and its set bits in the background
// colour; the brush keeps its own copy of the picture.
TEST(KvGdiFigures, PatternBrushesRepeatTheirBitmapFromTheBrushOrigin)
{
    const WORD checker[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
    HBITMAP mono = CreateBitmap(8, 8, 1, 1, checker);
    HBRUSH halftone = CreatePatternBrush(mono);
    ASSERT_NE(halftone, nullptr);
    DeleteObject(mono);
    KvGdiTestCanvas c(10, 3);
    SetTextColor(c.dc, kRed);
    SetBkColor(c.dc, kGreen);
    const RECT all{0, 0, 10, 3};
    FillRect(c.dc, &all, halftone);
    EXPECT_EQ(c.Picture(kKey), "rGrGrGrGrG\nGrGrGrGrGr\nrGrGrGrGrG\n");
    SetBrushOrgEx(c.dc, 1, 0, nullptr);
    FillRect(c.dc, &all, halftone);
    EXPECT_EQ(c.Row(0, kKey), "GrGrGrGrGr");
    // The viewport moves the drawing, not the pattern.
    SetViewportOrgEx(c.dc, 1, 0, nullptr);
    FillRect(c.dc, &all, halftone);
    SetViewportOrgEx(c.dc, 0, 0, nullptr);
    EXPECT_EQ(c.Row(0, kKey), "GrGrGrGrGr");
    SetBrushOrgEx(c.dc, 0, 0, nullptr);

    // A colour bitmap through CreateBrushIndirect, filling a rectangle's inside and a polygon.
    KvGdiTestCanvas tile(2, 2);
    Paint(tile, {"rG", "#g"});
    LOGBRUSH pattern{BS_PATTERN, 0, (ULONG_PTR)tile.bitmap};
    HBRUSH colours = CreateBrushIndirect(&pattern);
    ASSERT_NE(colours, nullptr);
    Paint(tile, {"..", ".."});
    KvGdiTestCanvas d(5, 4);
    SelectObject(d.dc, colours);
    SelectObject(d.dc, GetStockObject(NULL_PEN));
    Rectangle(d.dc, 0, 0, 6, 4);
    const POINT bottom[] = {{0, 3}, {5, 3}, {5, 4}, {0, 4}};
    Polygon(d.dc, bottom, 4);
    EXPECT_EQ(d.Picture(kKey), "rGrGr\n#g#g#\nrGrGr\n#g#g#\n");
    SelectObject(d.dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(colours);
    DeleteObject(halftone);
    EXPECT_EQ(CreatePatternBrush(nullptr), nullptr);
}
