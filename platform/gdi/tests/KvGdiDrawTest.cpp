#include <gtest/gtest.h>

#include <vector>

#include "platform/gdi/KvGdi.h"
#include "platform/gdi/KvGdiDraw.h"
#include "platform/gdi/KvGdiPath.h"
#include "platform/gdi/KvGdiRegion.h"
#include "platform/gdi/KvGdiUser.h"
#include "platform/gdi/tests/KvGdiTestCanvas.h"

namespace {

using Canvas = KvGdiTestCanvas;

TEST(KvGdiDraw, RectangleLeavesOutRightAndBottomEdges)
{
    Canvas c(6, 5);
    HBRUSH white = CreateSolidBrush(0xFFFFFF);
    HPEN pen = CreatePen(PS_SOLID, 1, 0x808080);
    SelectObject(c.dc, white);
    SelectObject(c.dc, pen);
    ASSERT_TRUE(Rectangle(c.dc, 1, 1, 5, 4));
    EXPECT_EQ(c.Picture(), "......\n.####.\n.####.\n.####.\n......\n");
    EXPECT_EQ(GetPixel(c.dc, 1, 1), 0x808080u);
    EXPECT_EQ(GetPixel(c.dc, 2, 2), 0xFFFFFFu);

    // A null pen makes the fill one pixel smaller in width and height.
    Canvas n(6, 5);
    SelectObject(n.dc, white);
    SelectObject(n.dc, GetStockObject(NULL_PEN));
    Rectangle(n.dc, 1, 1, 5, 4);
    EXPECT_EQ(n.Picture(), "......\n.###..\n.###..\n......\n......\n");
    SelectObject(c.dc, GetStockObject(BLACK_PEN));
    DeleteObject(pen);
    SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
    SelectObject(n.dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(white);
}

TEST(KvGdiDraw, LineToLeavesOutItsLastPoint)
{
    Canvas c(5, 3);
    SelectObject(c.dc, GetStockObject(WHITE_PEN));
    MoveToEx(c.dc, 0, 1, nullptr);
    LineTo(c.dc, 4, 1);
    EXPECT_EQ(c.Picture(), ".....\n####.\n.....\n");
}

TEST(KvGdiDraw, PolygonFillsPixelCentresInside)
{
    Canvas c(6, 6);
    SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
    SelectObject(c.dc, GetStockObject(NULL_PEN));
    const POINT square[] = {{1, 1}, {5, 1}, {5, 5}, {1, 5}};
    Polygon(c.dc, square, 4);
    EXPECT_EQ(c.Picture(), "......\n.####.\n.####.\n.####.\n.####.\n......\n");
}

TEST(KvGdiRegion, CombineAndClip)
{
    HRGN a = CreateRectRgn(0, 0, 10, 10);
    HRGN b = CreateRectRgn(5, 5, 15, 15);
    HRGN out = CreateRectRgn(0, 0, 0, 0);
    struct Case { int mode; int kind; RECT box; bool in55; bool in12; };
    const Case cases[] = {
        {RGN_AND, SIMPLEREGION, {5, 5, 10, 10}, true, false},
        {RGN_OR, COMPLEXREGION, {0, 0, 15, 15}, true, true},
        {RGN_DIFF, COMPLEXREGION, {0, 0, 10, 10}, false, false},
        {RGN_XOR, COMPLEXREGION, {0, 0, 15, 15}, false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CombineRgn(out, a, b, c.mode), c.kind) << c.mode;
        RECT box;
        GetRgnBox(out, &box);
        EXPECT_EQ(box.left, c.box.left);
        EXPECT_EQ(box.right, c.box.right);
        EXPECT_EQ(PtInRegion(out, 5, 5) != 0, c.in55) << c.mode;
        EXPECT_EQ(PtInRegion(out, 12, 12) != 0, c.in12) << c.mode;
    }
    EXPECT_EQ(CombineRgn(out, a, nullptr, RGN_OR), ERROR);

    // Drawing and block transfers stay inside the clip.
    Canvas c(8, 2);
    HRGN clip = CreateRectRgn(2, 0, 4, 2);
    SelectClipRgn(c.dc, clip);
    RECT all{0, 0, 8, 2};
    FillRect(c.dc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(c.Picture(), "..##....\n..##....\n");
    Canvas source(8, 2);
    FillRect(source.dc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
    SelectClipRgn(c.dc, nullptr);
    FillRect(c.dc, &all, (HBRUSH)GetStockObject(BLACK_BRUSH));
    HRGN second = CreateRectRgn(5, 1, 7, 2);
    SelectClipRgn(c.dc, second);
    BitBlt(c.dc, 0, 0, 8, 2, source.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(c.Picture(), "........\n.....##.\n");
    // A transfer that lies inside one rectangle of a clip of two is written whole; one across
    // both is cut between them.
    SelectClipRgn(c.dc, nullptr);
    FillRect(c.dc, &all, (HBRUSH)GetStockObject(BLACK_BRUSH));
    HRGN two = CreateRectRgn(0, 0, 3, 2);
    CombineRgn(two, two, second, RGN_OR);
    SelectClipRgn(c.dc, two);
    BitBlt(c.dc, 1, 0, 2, 2, source.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(c.Picture(), ".##.....\n.##.....\n");
    BitBlt(c.dc, 0, 1, 8, 1, source.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(c.Picture(), ".##.....\n###..##.\n");
    for (HRGN h : {a, b, out, clip, second, two})
        DeleteObject(h);
}

// Copy-pen fills of every whole-byte depth: cut to the picture, kept inside a clip of two
// overlapping rectangles, and the same pixels whatever the depth; other drawing modes still
// combine with what is there.
TEST(KvGdiDraw, CopyPenFillsStayInsideThePictureAndTheClip)
{
    for (int depth : {8, 24, 32}) {
        Canvas c(9, 4, depth);
        HRGN a = CreateRectRgn(1, 0, 5, 3);
        HRGN b = CreateRectRgn(3, 1, 8, 4);
        HRGN both = CreateRectRgn(0, 0, 0, 0);
        CombineRgn(both, a, b, RGN_OR);
        SelectClipRgn(c.dc, both);
        SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
        SelectObject(c.dc, GetStockObject(NULL_PEN));
        Rectangle(c.dc, -3, -2, 20, 20);
        EXPECT_EQ(c.Picture(), ".####....\n.#######.\n.#######.\n...#####.\n") << depth;
        EXPECT_EQ(GetPixel(c.dc, 4, 2), 0xFFFFFFu) << depth;
        SelectClipRgn(c.dc, nullptr);
        SetROP2(c.dc, R2_XORPEN);
        Rectangle(c.dc, 0, 0, 10, 3);
        EXPECT_EQ(c.Picture(), "#....####\n#.......#\n.#######.\n...#####.\n") << depth;
        SetROP2(c.dc, R2_COPYPEN);
        for (HRGN h : {a, b, both})
            DeleteObject(h);
    }
}

// A mix mode that reads the pixel paints each pixel of a figure once: inverting black gives
// the very shape that a white copy pen paints, however the pen's squares overlap along a wide
// line, at a polyline's corner or across a frame narrower than its two sides.
TEST(KvGdiDraw, WidePensInvertEachPixelOfTheirShapeOnce)
{
    struct Figure {
        const char* name;
        int width;
        void (*draw)(HDC);
    } const figures[] = {
        {"upright line", 2, [](HDC dc) {
             MoveToEx(dc, 5, 2, nullptr);
             LineTo(dc, 5, 12);
         }},
        {"slanted line", 3, [](HDC dc) {
             MoveToEx(dc, 2, 2, nullptr);
             LineTo(dc, 10, 7);
         }},
        {"polyline corner", 2, [](HDC dc) {
             const POINT p[] = {{2, 2}, {9, 2}, {9, 10}};
             Polyline(dc, p, 3);
         }},
        {"narrow frame", 2, [](HDC dc) {
             SelectObject(dc, GetStockObject(NULL_BRUSH));
             Rectangle(dc, 3, 3, 6, 11);
         }},
    };
    for (const Figure& f : figures) {
        SCOPED_TRACE(f.name);
        HPEN pen = CreatePen(PS_SOLID, f.width, 0xFFFFFF);
        Canvas copied(14, 14), inverted(14, 14);
        for (Canvas* c : {&copied, &inverted}) {
            SelectObject(c->dc, pen);
            if (c == &inverted)
                SetROP2(c->dc, R2_NOT);
            f.draw(c->dc);
            SelectObject(c->dc, GetStockObject(WHITE_PEN));
        }
        EXPECT_NE(copied.Picture().find('#'), std::string::npos);
        EXPECT_EQ(inverted.Picture(), copied.Picture());
        DeleteObject(pen);
    }
}

TEST(KvGdiDraw, PaletteIndexColoursOnEightBitPictures)
{
    Canvas c(2, 1, 8);
    RECT r{0, 0, 1, 1};
    HBRUSH brush = CreateSolidBrush(0x01000007); // palette index 7
    FillRect(c.dc, &r, brush);
    EXPECT_EQ(c.bits[0], 7);
    HBRUSH grey = CreateSolidBrush(0x404040); // nearest entry of the grey table
    RECT r2{1, 0, 2, 1};
    FillRect(c.dc, &r2, grey);
    EXPECT_EQ(c.bits[1], 0x40);
    DeleteObject(brush);
    DeleteObject(grey);
}

// A copied icon is a picture of its own: it draws the same after the original is gone.
TEST(KvGdiDraw, CopiedIconOutlivesTheOriginal)
{
    Canvas colour(2, 2), mask(2, 2), target(2, 2);
    SetPixel(colour.dc, 0, 0, RGB(255, 0, 0));
    SetPixel(mask.dc, 1, 1, RGB(255, 255, 255));  // a set mask bit keeps the screen
    ICONINFO info{TRUE, 0, 0, mask.bitmap, colour.bitmap};
    HICON original = CreateIconIndirect(&info);
    ASSERT_NE(original, nullptr);
    HICON copy = CopyIcon(original);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, original);
    EXPECT_TRUE(DestroyIcon(original));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            SetPixel(target.dc, x, y, RGB(0, 0, 255));
    ASSERT_TRUE(DrawIconEx(target.dc, 0, 0, copy, 2, 2, 0, nullptr, DI_NORMAL));
    EXPECT_EQ(GetPixel(target.dc, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(target.dc, 1, 0), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(target.dc, 1, 1), RGB(0, 0, 255));
    EXPECT_TRUE(DestroyIcon(copy));
    EXPECT_EQ(CopyIcon(original), nullptr);  // a destroyed icon has nothing to copy
}

} // namespace
