// Styled one-pixel pens: the dashes of each style, their gaps by the background mode, the pattern
// running on along a polyline and around figures, and wider pens drawing solid.
#include <gtest/gtest.h>

#include <string>

#include "platform/gdi/KvGdi.h"
#include "platform/gdi/KvGdiDraw.h"
#include "platform/gdi/KvGdiPath.h"
#include "platform/gdi/tests/KvGdiTestCanvas.h"

namespace {

constexpr COLORREF kInk = 0xFFFFFF, kGap = 0x808080, kPaper = RGB(0, 0, 255), kFill = RGB(255, 0, 0);
const std::vector<std::pair<COLORREF, char>> kKey = {{kInk, '#'}, {kGap, '-'}, {kPaper, '.'}, {kFill, 'b'}};

std::string Repeat(const std::string& s, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += s;
    return out;
}

// A canvas of paper with a pen of the style selected and the gaps' colour as background.
struct StyledCanvas : KvGdiTestCanvas {
    HPEN pen;
    StyledCanvas(int w, int h, int style, int width, int bkMode) : KvGdiTestCanvas(w, h)
    {
        Clear(kPaper);
        pen = CreatePen(style, width, kInk);
        SelectObject(dc, pen);
        SelectObject(dc, GetStockObject(NULL_BRUSH));
        SetBkColor(dc, kGap);
        SetBkMode(dc, bkMode);
    }
    ~StyledCanvas()
    {
        SelectObject(dc, GetStockObject(BLACK_PEN));
        DeleteObject(pen);
    }
};

}  // namespace

TEST(KvGdiPenStyle, EachStyleDrawsItsDashesWithGapsByTheBackgroundMode)
{
    const struct {
        int style, width, bkMode;
        std::string row;  // a line of 30 pixels on a row of 32
    } cases[] = {
        {PS_SOLID, 1, OPAQUE, std::string(30, '#')},
        {PS_DASH, 1, OPAQUE, std::string(18, '#') + std::string(6, '-') + std::string(6, '#')},
        {PS_DOT, 1, OPAQUE, Repeat("#-", 15)},
        {PS_DASHDOT, 1, OPAQUE, "#########------###------######"},
        {PS_DASHDOTDOT, 1, OPAQUE, "#########---###---###---######"},
        {PS_DOT, 1, TRANSPARENT, Repeat("#.", 15)},
        {PS_DASH, 0, TRANSPARENT, std::string(18, '#') + std::string(6, '.') + std::string(6, '#')},
        {PS_DOT, 2, OPAQUE, std::string(30, '#')},
        {PS_DASHDOT, 2, TRANSPARENT, std::string(30, '#')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style << " width " << c.width << " mode " << c.bkMode);
        StyledCanvas canvas(32, 3, c.style, c.width, c.bkMode);
        MoveToEx(canvas.dc, 0, 1, nullptr);
        LineTo(canvas.dc, 30, 1);
        EXPECT_EQ(canvas.Row(1, kKey), c.row + "..");
        // Upright lines step one pixel of the pattern per row as well.
        StyledCanvas upright(3, 32, c.style, c.width, c.bkMode);
        MoveToEx(upright.dc, 1, 0, nullptr);
        LineTo(upright.dc, 1, 30);
        std::string column;
        for (int y = 0; y < 32; ++y)
            column += upright.Row(y, kKey)[1];
        EXPECT_EQ(column, c.row + "..");
    }
}

TEST(KvGdiPenStyle, ThePatternRunsOnAlongAPolylineAndStartsAgainAtEachLineTo)
{
    const POINT corner[] = {{0, 0}, {3, 0}, {3, 4}};
    StyledCanvas polyline(5, 5, PS_DOT, 1, OPAQUE);
    Polyline(polyline.dc, corner, 3);
    EXPECT_EQ(polyline.Picture(kKey), "#-#-.\n...#.\n...-.\n...#.\n.....\n");

    StyledCanvas lines(5, 5, PS_DOT, 1, OPAQUE);
    MoveToEx(lines.dc, 0, 0, nullptr);
    LineTo(lines.dc, 3, 0);
    LineTo(lines.dc, 3, 4);
    EXPECT_EQ(lines.Picture(kKey), "#-##.\n...-.\n...#.\n...-.\n.....\n");
}

// A rectangle's outline runs counter-clockwise from its top-right corner, one pattern around all
// four sides; the fill stays inside.
TEST(KvGdiPenStyle, TheRectanglesOutlineRunsAroundItsSides)
{
    StyledCanvas hollow(7, 5, PS_DASHDOTDOT, 1, TRANSPARENT);
    Rectangle(hollow.dc, 0, 0, 7, 5);
    EXPECT_EQ(hollow.Picture(kKey), "#######\n#.....#\n#.....#\n.......\n..###..\n");

    StyledCanvas filled(7, 5, PS_DASHDOTDOT, 1, OPAQUE);
    HBRUSH brush = CreateSolidBrush(kFill);
    SelectObject(filled.dc, brush);
    Rectangle(filled.dc, 0, 0, 7, 5);
    EXPECT_EQ(filled.Picture(kKey), "#######\n#bbbbb#\n#bbbbb#\n-bbbbb-\n--###--\n");
    SelectObject(filled.dc, GetStockObject(NULL_BRUSH));
    DeleteObject(brush);

    // A box one pixel wide paints each of its pixels once, in one run of the pattern.
    StyledCanvas thin(3, 8, PS_DOT, 1, OPAQUE);
    SetROP2(thin.dc, R2_XORPEN);
    Rectangle(thin.dc, 1, 0, 2, 8);
    SetROP2(thin.dc, R2_COPYPEN);
    std::string column;
    for (int y = 0; y < 8; ++y)
        column += GetPixel(thin.dc, 1, y) == (kPaper ^ kInk) ? '#' : GetPixel(thin.dc, 1, y) == (kPaper ^ kGap) ? '-' : '?';
    EXPECT_EQ(column, "#-#-#-#-");
}

// The rounded figures run their dashes along their outline: the ink and the gaps together are
// the solid pen's outline, and neither is missing.
TEST(KvGdiPenStyle, RoundedFiguresDashTheirOutline)
{
    for (bool ellipse : {true, false}) {
        SCOPED_TRACE(ellipse ? "ellipse" : "round rectangle");
        auto draw = [&](HDC dc) {
            if (ellipse)
                Ellipse(dc, 1, 1, 25, 19);
            else
                RoundRect(dc, 1, 1, 25, 19, 10, 8);
        };
        StyledCanvas solid(26, 20, PS_SOLID, 1, OPAQUE);
        draw(solid.dc);
        StyledCanvas dotted(26, 20, PS_DOT, 1, OPAQUE);
        draw(dotted.dc);
        std::string a = solid.Picture(kKey), b = dotted.Picture(kKey);
        int ink = 0, gap = 0;
        for (char& c : b) {
            ink += c == '#';
            gap += c == '-';
            if (c == '-')
                c = '#';
        }
        EXPECT_EQ(b, a);
        EXPECT_GT(ink, 0);
        EXPECT_GT(gap, 0);
        EXPECT_LE(std::abs(ink - gap), 6);
    }
}
