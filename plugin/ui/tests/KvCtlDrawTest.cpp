// The drawing routines' pixels: frames, fills, arrows, ticks, the two bitmap transforms, the
// ellipsis and the offscreen device context's bitmap.
#include "plugin/ui/KvCtlDraw.h"
#include "plugin/ui/KvCtlResources.h"
#include "plugin/ui/KvCustomButton.h"
#include "plugin/ui/KvOffscreenDC.h"
#include "plugin/ui/tests/KvCtlTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Colour i of the table is RGB(16 + 20 * i, 200 - 15 * i, 40 + 7 * i), so index 5 is RGB(116, 125,
// 75). The colours are distinct, so a routine that takes the wrong index fails the pixel
// comparison.
const KvSysColourTable kColours = KvTestColourTable();
// Must equal the default fill of KvTestCanvas, because the tests read this colour as a pixel
// nobody drew on. No table colour matches it: their red starts at 16.
constexpr COLORREF kBack = RGB(1, 2, 3);

COLORREF C(int index)
{
    return kColours[index];
}

// A bitmap of the screen's format with the given pixels, rows top first.
void MakeBitmap(CBitmap& bitmap, int w, int h, const std::vector<COLORREF>& pixels)
{
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CDC screen;
    screen.Attach(::GetDC(nullptr));
    // The bitmap is made compatible with the screen and not with dc: a new memory device context
    // holds a one-pixel monochrome bitmap, and a bitmap compatible with that would lose its
    // colours.
    bitmap.CreateCompatibleBitmap(&screen, w, h);
    ::ReleaseDC(nullptr, screen.Detach());
    CBitmap* old = dc.SelectObject(&bitmap);
    // Needs w * h entries in pixels. Pixel (x, y) is entry y * w + x, so (3, 1) in a bitmap 5 wide
    // is entry 8.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            dc.SetPixel(x, y, pixels[size_t(y) * w + x]);
    // GDI lets a bitmap be selected into one device context at a time, so it is released here
    // before callers hand it on, for example to PixelOf.
    dc.SelectObject(old);
}

// Selects the bitmap into a device context of its own for the read, so the bitmap must not be
// selected elsewhere during the call.
COLORREF PixelOf(CBitmap& bitmap, int x, int y)
{
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap* old = dc.SelectObject(&bitmap);
    const COLORREF c = dc.GetPixel(x, y);
    dc.SelectObject(old);
    return c;
}

}  // namespace

TEST(CtlDrawTest, FrameKindsDrawTheirRingsAndShrinkTheRectangle)
{
    struct Case {
        int kind;
        // The ring columns are indexes into kColours, and each ring is one pixel wide. The top and
        // left edges share one colour, the bottom and right edges the other.
        int outerTopLeft, outerBottomRight, innerTopLeft, innerBottomRight;  // -1: no ring
        int shrink;
    } cases[] = {
        {KVFRAME_SUNKEN, 3, 1, 4, 2, 2},
        {KVFRAME_RAISED, 2, 4, 1, 3, 2},
        {KVFRAME_BUTTON, 1, 4, 2, 3, 2},
        {KVFRAME_FLAT, 5, 5, -1, -1, 1},
    };
    for (const Case& c : cases) {
        KvTestCanvas canvas(12, 10);
        // Right and bottom are exclusive, so the outer ring's last pixel is (10, 8) and the inner
        // ring's is (9, 7). The one-pixel margin keeps the frame off the canvas edge.
        CRect r(1, 1, 11, 9);
        KvDrawFrame3D(canvas.dc(), c.kind, r, &kColours);
        // The rectangle is an in-out argument that comes back as the space inside the frame: a
        // shrink of 2 turns (1, 1, 11, 9) into (3, 3, 9, 7).
        EXPECT_EQ(r, CRect(1 + c.shrink, 1 + c.shrink, 11 - c.shrink, 9 - c.shrink)) << c.kind;
        EXPECT_EQ(canvas.At(1, 1), C(c.outerTopLeft)) << c.kind;
        EXPECT_EQ(canvas.At(10, 8), C(c.outerBottomRight)) << c.kind;
        EXPECT_EQ(canvas.At(5, 1), C(c.outerTopLeft)) << c.kind;
        EXPECT_EQ(canvas.At(10, 4), C(c.outerBottomRight)) << c.kind;
        // The flat frame has one ring, and its -1 must not reach C(), where it would index before
        // the table's start.
        if (c.innerTopLeft >= 0) {
            EXPECT_EQ(canvas.At(2, 4), C(c.innerTopLeft)) << c.kind;
            EXPECT_EQ(canvas.At(9, 7), C(c.innerBottomRight)) << c.kind;
        }
        EXPECT_EQ(canvas.At(5, 4), kBack) << c.kind;  // the inside is left alone
    }
}

TEST(CtlDrawTest, FramesOnSmallRectanglesOrOfUnknownKindsDrawNothing)
{
    struct Case {
        int kind;
        // The first two cases are 3 pixels wide or high with a valid kind, so the size alone
        // rejects them. The last two are 10 x 10, so there the kind decides.
        CRect rect;
    } cases[] = {{KVFRAME_SUNKEN, CRect(0, 0, 3, 10)}, {KVFRAME_FLAT, CRect(0, 0, 10, 3)}, {0, CRect(0, 0, 10, 10)},
                 {5, CRect(0, 0, 10, 10)}};
    for (const Case& c : cases) {
        KvTestCanvas canvas(12, 12);
        CRect r = c.rect;
        KvDrawFrame3D(canvas.dc(), c.kind, r, &kColours);
        // A rejected frame must leave the rectangle unshrunk too, or a caller would lay out its
        // contents inside a border that isn't there.
        EXPECT_EQ(r, c.rect);
        EXPECT_EQ(canvas.At(0, 0), kBack);
    }
}

// The halftone fill checks the rectangle in 3D highlight and 3D face, pixel by pixel (highlight
// where x + y is even), and keeps the caller's colours.
TEST(CtlDrawTest, HalftoneTextLiesOnACheckerOfHighlightAndFace)
{
    KvTestCanvas canvas(10, 6);
    CDC* dc = canvas.dc();
    // Odd colours are set on the device context first, so the checks after the call can tell
    // whether the fill put back what it changed.
    dc->SetTextColor(RGB(7, 7, 7));
    const COLORREF back = dc->SetBkColor(RGB(8, 8, 8));
    KvDrawTextHalftone(dc, "", CRect(1, 1, 9, 5), DT_SINGLELINE, &kColours);
    const auto rows = canvas.Rows(CRect(0, 0, 10, 6), {{kBack, '.'}, {C(KvSysColourTable::Highlight), 'H'},
                                                      {C(KvSysColourTable::Face), 'f'}});
    const std::vector<std::string> expected = {"..........", ".HfHfHfHf.", ".fHfHfHfH.", ".HfHfHfHf.",
                                               ".fHfHfHfH.", ".........."};
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(dc->GetTextColor(), RGB(7, 7, 7));
    EXPECT_EQ(dc->GetBkColor(), RGB(8, 8, 8));
    dc->SetBkColor(back);
}

TEST(CtlDrawTest, FillFrameFillsOnlyTheBandBetweenTheRectangles)
{
    KvTestCanvas canvas(10, 10);
    // The band differs from side to side, 2 pixels at the left and bottom and 3 at the top and
    // right, so swapped edges would show in the rows.
    KvFillFrame(canvas.dc(), CRect(1, 1, 9, 9), CRect(3, 4, 6, 7), RGB(9, 9, 9));
    const auto rows = canvas.Rows(CRect(0, 0, 10, 10), {{kBack, '.'}, {RGB(9, 9, 9), '#'}});
    const std::vector<std::string> expected = {
        "..........", ".########.", ".########.", ".########.", ".##...###.",
        ".##...###.", ".##...###.", ".########.", ".########.", "..........",
    };
    EXPECT_EQ(rows, expected);
}

// Size is the number of rows or columns from base to tip, and the base is 2 * size - 1 pixels
// wide. The tip lies size / 2 from the point in the arrow's direction: size 4 at y 10 puts the tip
// at y 12 and the 7-pixel base at y 9.
TEST(CtlDrawTest, ArrowsPointWithTheirTipHalfTheSizeFromThePoint)
{
    const COLORREF ink = RGB(200, 0, 0);
    {
        KvTestCanvas canvas(20, 20);
        KvDrawArrow(canvas.dc(), KVARROW_DOWN, CPoint(10, 10), 4, ink);
        // Character 0 of each row is x 5 and the first row is y 8, so the point (10, 10) is
        // character 5 of the third row.
        const auto rows = canvas.Rows(CRect(5, 8, 15, 14), {{kBack, '.'}, {ink, '#'}});
        const std::vector<std::string> expected = {
            "..........",  // row 8
            "..#######.",  // row 9: x 7, width 7
            "...#####..",  // row 10: x 8, width 5
            "....###...",  // row 11: x 9, width 3
            ".....#....",  // row 12: the tip at x 10
            "..........",
        };
        EXPECT_EQ(rows, expected);
    }
    {
        KvTestCanvas canvas(5, 5);
        // With size 1 the integer half is 0 and the base is one pixel wide, so the arrow shrinks
        // to the point itself.
        KvDrawArrow(canvas.dc(), KVARROW_LEFT, CPoint(2, 2), 1, ink);
        const auto rows = canvas.Rows(CRect(0, 0, 5, 5), {{kBack, '.'}, {ink, '#'}});
        EXPECT_EQ(rows, (std::vector<std::string>{".....", ".....", "..#..", ".....", "....."}));
    }
    // Size 2 at (5, 5): the tips at x 4 (left, and any unknown direction), x 6 and y 4.
    struct Case {
        int direction;
        std::vector<std::string> rows;  // x 2..8, y 2..8
    } cases[] = {
        {KVARROW_LEFT, {".......", ".......", "...#...", "..##...", "...#...", ".......", "......."}},
        {KVARROW_RIGHT, {".......", ".......", "...#...", "...##..", "...#...", ".......", "......."}},
        {KVARROW_UP, {".......", ".......", "...#...", "..###..", ".......", ".......", "......."}},
        {7, {".......", ".......", "...#...", "..##...", "...#...", ".......", "......."}},
    };
    for (const Case& c : cases) {
        KvTestCanvas canvas(11, 11);
        KvDrawArrow(canvas.dc(), c.direction, CPoint(5, 5), 2, ink);
        EXPECT_EQ(canvas.Rows(CRect(2, 2, 9, 9), {{kBack, '.'}, {ink, '#'}}), c.rows) << c.direction;
    }
}

TEST(CtlDrawTest, DisabledArrowsAreEmbossed)
{
    KvTestCanvas canvas(10, 10);
    // Size 1 reduces each arrow to a single pixel, which leaves the two layers of the emboss
    // apart: shadow at the point and highlight one pixel to the right and below.
    KvDrawArrow3D(canvas.dc(), KVARROW_DOWN, CPoint(4, 4), 1, false, &kColours);
    EXPECT_EQ(canvas.At(4, 4), C(KvSysColourTable::Shadow));
    EXPECT_EQ(canvas.At(5, 5), C(KvSysColourTable::Highlight));
    // The enabled arrow goes to a fresh spot, so the background at (9, 9) proves that no highlight
    // was drawn for it.
    KvDrawArrow3D(canvas.dc(), KVARROW_DOWN, CPoint(8, 8), 1, true, &kColours);
    EXPECT_EQ(canvas.At(8, 8), C(KvSysColourTable::WindowText));
    EXPECT_EQ(canvas.At(9, 9), kBack);
}

TEST(CtlDrawTest, TheTickHasALongRightArmAndAShortLeftOne)
{
    // The check box's inner box is 9 x 9; the tick fills it less one pixel all round.
    KvTestCanvas canvas(11, 11);
    // The button is never created as a window: DrawTick gets the device context, rectangle and
    // colour it needs as arguments.
    KvCustomButton button;
    const COLORREF ink = RGB(0, 0, 0);
    button.DrawTick(canvas.dc(), CRect(1, 1, 10, 10), ink);
    // The tick is seven columns, each three pixels high. From x 8, rows 2 to 4, they step down one
    // row per column to x 4, rows 6 to 8, then back up to x 2, rows 4 to 6.
    const std::vector<std::string> expected = {
        "...........", "...........", "........#..", ".......##..", "..#...###..", "..##.###...",
        "..#####....", "...###.....", "....#......", "...........", "...........",
    };
    EXPECT_EQ(canvas.Rows(CRect(0, 0, 11, 11), {{kBack, '.'}, {ink, '#'}}), expected);
}

TEST(CtlDrawTest, DisabledBitmapsEmbossDarkShapesOnTheFace)
{
    const int w = 5, h = 4;
    std::vector<COLORREF> white(w * h, RGB(255, 255, 255));
    {
        CBitmap source, disabled;
        MakeBitmap(source, w, h, white);
        // The target is one pixel larger each way to make room for the shifted highlight. It
        // starts out black, so a pixel the routine fails to paint can't pass for the face colour.
        MakeBitmap(disabled, w + 1, h + 1, std::vector<COLORREF>((w + 1) * (h + 1), 0));
        KvMakeDisabledBitmap(&source, &disabled, &kColours);
        for (int y = 0; y <= h; ++y)
            for (int x = 0; x <= w; ++x)
                EXPECT_EQ(PixelOf(disabled, x, y), C(KvSysColourTable::Face)) << x << "," << y;
    }
    // One dark pixel at (2, 2): shadow there, highlight below right; a light grey (all channels
    // above 184) counts as light, one channel at 184 makes a pixel dark.
    std::vector<COLORREF> pixels = white;
    // Entries are y * w + x: the black pixel is at (2, 2), the light grey at (3, 1) and the pixel
    // with one channel at 184 at (4, 3).
    pixels[2 * w + 2] = RGB(0, 0, 0);
    pixels[1 * w + 3] = RGB(185, 185, 185);
    pixels[3 * w + 4] = RGB(255, 184, 255);
    CBitmap source, disabled;
    MakeBitmap(source, w, h, pixels);
    MakeBitmap(disabled, w + 1, h + 1, std::vector<COLORREF>((w + 1) * (h + 1), 0));
    KvMakeDisabledBitmap(&source, &disabled, &kColours);
    EXPECT_EQ(PixelOf(disabled, 2, 2), C(KvSysColourTable::Shadow));
    EXPECT_EQ(PixelOf(disabled, 3, 3), C(KvSysColourTable::Highlight));
    // Straight below the dark pixel stays face colour, which shows that the highlight is shifted
    // diagonally and not just downwards.
    EXPECT_EQ(PixelOf(disabled, 2, 3), C(KvSysColourTable::Face));
    EXPECT_EQ(PixelOf(disabled, 3, 1), C(KvSysColourTable::Face));
    EXPECT_EQ(PixelOf(disabled, 4, 3), C(KvSysColourTable::Shadow));
    // The extra row and column carry the highlight of the last row and column.
    EXPECT_EQ(PixelOf(disabled, 5, 4), C(KvSysColourTable::Highlight));
    // This pixel would take its highlight from source pixel (3, 3), which is white, so it stays
    // face colour.
    EXPECT_EQ(PixelOf(disabled, 4, 4), C(KvSysColourTable::Face));
}

// A pixel is replaced when every channel is within 7 of the same standard grey: 255, 192 or 128.
// So 248 still maps to the highlight and 247 does not, and (192, 200, 192) is kept because its
// green is 8 away.
TEST(CtlDrawTest, SystemColourMappingReplacesTheStandardGreysWithinSeven)
{
    struct Case {
        COLORREF in;
        COLORREF out;
    } cases[] = {
        {RGB(248, 248, 248), C(KvSysColourTable::Highlight)},
        {RGB(247, 247, 247), RGB(247, 247, 247)},
        {RGB(255, 255, 255), C(KvSysColourTable::Highlight)},
        {RGB(192, 198, 186), C(KvSysColourTable::Face)},
        {RGB(192, 200, 192), RGB(192, 200, 192)},
        {RGB(128, 128, 121), C(KvSysColourTable::Shadow)},
        {RGB(0, 0, 0), RGB(0, 0, 0)},
        {RGB(255, 0, 0), RGB(255, 0, 0)},
    };
    const int n = (int)(sizeof cases / sizeof cases[0]);
    std::vector<COLORREF> pixels;
    for (const Case& c : cases)
        pixels.push_back(c.in);
    CBitmap source, mapped;
    MakeBitmap(source, n, 1, pixels);
    // The target starts in a colour that no case expects, so a pixel the mapping skips is caught
    // even where the source colour should pass through unchanged.
    MakeBitmap(mapped, n, 1, std::vector<COLORREF>(n, RGB(7, 7, 7)));
    KvMapSysColoursBitmap(&source, &mapped, &kColours);
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(PixelOf(mapped, i, 0), cases[i].out) << i;
}

TEST(CtlDrawTest, EllipsisKeepsTheLongestHeadThatFits)
{
    KvTestCanvas canvas(10, 10);
    CDC* dc = canvas.dc();
    dc->SelectStockObject(DEFAULT_GUI_FONT);
    // The limits are measured with the same device context and font that the routine uses, so the
    // test doesn't depend on the font's actual widths.
    const int dots = dc->GetTextExtent("...", 3).cx;
    const CString full = "Lumvero Control Library";
    const int fullWidth = dc->GetTextExtent(full, full.GetLength()).cx;

    CString text = full;
    // A width equal to the text's own still counts as fitting, so the text comes back whole.
    KvEllipsisText(text, dc, fullWidth);
    EXPECT_EQ(CString(text), full);

    text = full;
    // With room for the dots alone, the head is empty and just the dots remain.
    KvEllipsisText(text, dc, dots);
    EXPECT_EQ(CString(text), CString("..."));

    text = full;
    KvEllipsisText(text, dc, fullWidth - 1);
    // Stops the test unless at least one character of the head was kept, which also keeps the
    // length passed to Left below from going negative.
    ASSERT_GT(text.GetLength(), 3);
    EXPECT_LE(dc->GetTextExtent(text, text.GetLength()).cx, fullWidth - 1);
    const CString head = CString(text).Left(text.GetLength() - 3);
    EXPECT_EQ(CString(full).Left(head.GetLength()), head);
    // One more character of the head would not fit.
    const CString longer = CString(full).Left(head.GetLength() + 1) + "...";
    EXPECT_GT(dc->GetTextExtent(longer, longer.GetLength()).cx, fullWidth - 1);
}

TEST(CtlDrawTest, ListItemColoursFollowSelectionFocusAndState)
{
    struct Case {
        bool selected, disabled, focused;
        // Both are indexes into kColours. Disabled wins over selection and focus (6 on 0), a
        // selected item is 7 on 8 with focus and 5 on 0 without, and focus alone changes nothing.
        int text, background;
    } cases[] = {
        {false, false, false, 5, 9}, {true, false, false, 5, 0}, {true, false, true, 7, 8},
        {false, false, true, 5, 9},  {true, true, true, 6, 0},   {false, true, false, 6, 0},
    };
    for (const Case& c : cases) {
        // Black is not in the table, so an output that the routine leaves unset fails the
        // comparison.
        COLORREF text = 0, background = 0;
        KvGetListItemColours(&kColours, c.selected, c.disabled, c.focused, text, background);
        EXPECT_EQ(text, C(c.text));
        EXPECT_EQ(background, C(c.background));
    }
}

TEST(CtlDrawTest, TheOffscreenBitmapFollowsTheClientSizeWithoutLeaking)
{
    // The parent comes first because its constructor opens the headless screen. Being declared
    // before the child and the painter, it is also destroyed after them.
    KvTestParent parent;
    CWnd child;
    ASSERT_TRUE(child.CreateEx(0, KvCtlWindowClass(0), "", WS_CHILD | WS_VISIBLE, 10, 10, 40, 30, parent.m_hWnd, nullptr));
    {
        KvOffscreenDC unbound(nullptr);
        EXPECT_EQ(unbound.GetDC()->GetSafeHdc(), (HDC) nullptr);  // no window: no device context
    }
    KvOffscreenDC painter(&child);
    CDC* dc = painter.GetDC();
    ASSERT_NE(dc->GetSafeHdc(), (HDC) nullptr);
    const HBITMAP first = painter.GetBitmap();
    ASSERT_NE(first, (HBITMAP) nullptr);
    EXPECT_EQ(painter.GetSize(), CSize(40, 30));
    EXPECT_EQ(painter.GetDC(), dc);
    EXPECT_EQ(painter.GetBitmap(), first);  // the same size reuses the bitmap
    // Resizing the window doesn't hand the painter a size; the GetDC call that follows picks up
    // the new client area and replaces the bitmap.
    child.MoveWindow(10, 10, 50, 20);
    painter.GetDC();
    EXPECT_EQ(painter.GetSize(), CSize(50, 20));
    // GetObjectType gives 0 for a handle that no longer names a GDI object.
    EXPECT_EQ(::GetObjectType(first), 0u);  // the old bitmap is gone
    // The picture reaches the window in one copy.
    painter.GetDC()->FillSolidRect(0, 0, 50, 20, RGB(10, 200, 30));
    painter.Blit();
    // The parent's origin is the screen's and the child sits at (10, 10), so this is the child's
    // client pixel (2, 2).
    EXPECT_EQ(KvTestScreenPixel(12, 12), RGB(10, 200, 30));
}

TEST(CtlDrawTest, GrabCopiesASourceIntoTheOffscreenPicture)
{
    KvTestParent parent;
    CWnd child;
    ASSERT_TRUE(child.CreateEx(0, KvCtlWindowClass(0), "", WS_CHILD | WS_VISIBLE, 10, 10, 20, 10, parent.m_hWnd, nullptr));
    KvOffscreenDC painter(&child);
    painter.GetDC()->FillSolidRect(0, 0, 20, 10, kBack);
    KvTestCanvas source(20, 10, RGB(200, 10, 10));
    // Right and bottom are exclusive: the last pixel copied is (5, 4), and (6, 4) keeps the
    // background.
    const CRect part(2, 3, 6, 5);
    painter.Grab(source.dc(), &part);
    EXPECT_EQ(painter.GetDC()->GetPixel(2, 3), RGB(200, 10, 10));
    EXPECT_EQ(painter.GetDC()->GetPixel(5, 4), RGB(200, 10, 10));
    EXPECT_EQ(painter.GetDC()->GetPixel(6, 4), kBack);  // only the rectangle
    // Without a rectangle the whole picture is copied, down to its last pixel (19, 9).
    painter.Grab(source.dc());
    EXPECT_EQ(painter.GetDC()->GetPixel(19, 9), RGB(200, 10, 10));
    KvOffscreenDC unbound(nullptr);
    unbound.Grab(source.dc());  // no picture yet: nothing to copy into
    EXPECT_EQ(unbound.GetBitmap(), (HBITMAP) nullptr);
}

TEST(CtlDrawTest, ImageListImageBecomesABitmapOfTheGivenSize)
{
    CBitmap strip;
    MakeBitmap(strip, 8, 4, std::vector<COLORREF>(32, RGB(0, 0, 0)));
    {
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        CBitmap* old = dc.SelectObject(&strip);
        dc.FillSolidRect(4, 0, 4, 4, RGB(30, 60, 90));  // the second image
        // The strip has to leave the device context before the image list reads it in Add.
        dc.SelectObject(old);
    }
    CImageList list;
    ASSERT_TRUE(list.Create(4, 4, ILC_COLOR24, 2, 0));
    // Add returns the index of the first new image. The 8-pixel strip splits into two images of 4,
    // so 0 here means that the coloured half is image 1.
    ASSERT_EQ(list.Add(&strip, (CBitmap*)nullptr), 0);
    CBitmap holder;
    MakeBitmap(holder, 1, 1, {RGB(9, 9, 9)});
    // The raw handle is kept because the holder refers to a different bitmap after the call.
    const HBITMAP before = (HBITMAP)holder.GetSafeHandle();
    KvImageListToBitmap(&list, 1, CSize(6, 5), &holder);
    ASSERT_NE(holder.GetSafeHandle(), nullptr);
    EXPECT_EQ(::GetObjectType(before), 0u);  // the old bitmap was deleted
    BITMAP info = {};
    holder.GetObject(sizeof info, &info);
    EXPECT_EQ(info.bmWidth, 6);
    EXPECT_EQ(info.bmHeight, 5);
    EXPECT_EQ(PixelOf(holder, 0, 0), RGB(30, 60, 90));
    EXPECT_EQ(PixelOf(holder, 3, 3), RGB(30, 60, 90));
}

// Only a bordered window gets a frame, drawn over its non-client edge; a one-pixel border is flat.
TEST(CtlDrawTest, WindowFrameOnlyForBorderedWindows)
{
    KvTestParent parent;
    CWnd plain, bordered;
    ASSERT_TRUE(plain.CreateEx(0, KvCtlWindowClass(0), "", WS_CHILD | WS_VISIBLE, 10, 10, 20, 20, parent.m_hWnd, nullptr));
    ASSERT_TRUE(bordered.CreateEx(0, KvCtlWindowClass(0), "", WS_CHILD | WS_VISIBLE | WS_BORDER, 40, 10, 20, 20,
                                  parent.m_hWnd, nullptr));
    CRect p, b;
    plain.GetWindowRect(&p);
    bordered.GetWindowRect(&b);
    // Read before any drawing, so that the plain window's corner can be shown to be unchanged.
    const COLORREF plainBefore = KvTestScreenPixel(p.left, p.top);
    KvDrawWindowFrame(&plain, &kColours);
    KvDrawWindowFrame(&bordered, &kColours);
    EXPECT_EQ(KvTestScreenPixel(p.left, p.top), plainBefore);
    CRect client;
    bordered.GetClientRect(&client);
    // Border width is half the difference between window and client height, here (20 - 18) / 2 =
    // 1. The colours checked next belong to the flat frame, which applies to a one-pixel border.
    ASSERT_EQ((b.Height() - client.Height()) / 2, 1);
    EXPECT_EQ(KvTestScreenPixel(b.left, b.top), C(5));
    EXPECT_EQ(KvTestScreenPixel(b.right - 1, b.bottom - 1), C(5));
}
