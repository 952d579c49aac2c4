// Progress bars, trackbars, tooltips, image lists, the system menu and "What's This?" help.
#include "KvUiCtlFixture.h"

#include "platform/ui/KvUiContextHelp.h"
#include "platform/ui/KvUiImageList.h"
#include "platform/ui/KvUiMenu.h"

namespace {

class KvUiBars : public KvCtlTest {};

// The checks build on one another: the position held at 50 by PBM_SETPOS is where the step starts,
// and the position 20 left by the step is what the pixel checks rely on.
TEST_F(KvUiBars, ProgressRangePositionStepAndItsBlocks)
{
    HWND p = Make(PROGRESS_CLASSA, "", WS_BORDER, 10, 10, 200, 12, 1101);
    // PBM_SETRANGE answers the range it replaces, so this also pins the default of 0 to 100 on a
    // new bar.
    EXPECT_EQ(SendMessage(p, PBM_SETRANGE, 0, MAKELPARAM(0, 50)), (LRESULT)MAKELONG(0, 100));
    EXPECT_EQ(SendMessage(p, PBM_SETPOS, 70, 0), 0);  // answers the old position
    EXPECT_EQ(SendMessage(p, PBM_GETPOS, 0, 0), 50);  // held to the range
    SendMessage(p, PBM_SETSTEP, 20, 0);
    // 50 + 20 = 70 lies above 50. PBM_SETPOS would hold that at 50, but a step wraps, and the
    // expected position is 20.
    SendMessage(p, PBM_STEPIT, 0, 0);  // past the top: starts again from the bottom
    EXPECT_EQ(SendMessage(p, PBM_GETPOS, 0, 0), 20);
    PBRANGE r{};
    // With TRUE the answer is the low limit, here 0, while both limits are written to the
    // structure.
    EXPECT_EQ(SendMessage(p, PBM_GETRANGE, TRUE, (LPARAM)&r), 0);
    EXPECT_EQ(r.iHigh, 50);
    // 20 of 50: the first block is in the highlight colour, the far end still the face.
    RECT c;
    GetClientRect(p, &c);
    EXPECT_EQ(Pixel(p, 2, c.bottom / 2), GetSysColor(COLOR_HIGHLIGHT));
    // 20 of 50 fills two fifths of the bar, roughly 80 of its 200 pixels, so a point 3 pixels from
    // the right edge is well clear of the blocks.
    EXPECT_EQ(Pixel(p, c.right - 3, c.bottom / 2), GetSysColor(COLOR_3DFACE));
}

TEST_F(KvUiBars, TrackbarDragReportsTrackingThenPositionThenEnd)
{
    HWND t = Make(TRACKBAR_CLASSA, "", TBS_BOTH | TBS_NOTICKS, 10, 10, 210, 30, 1201);
    SendMessage(t, TBM_SETRANGE, TRUE, MAKELPARAM(0, 10));
    SendMessage(t, TBM_SETPOS, TRUE, 2);
    RECT thumb, channel;
    SendMessage(t, TBM_GETTHUMBRECT, 0, (LPARAM)&thumb);
    SendMessage(t, TBM_GETCHANNELRECT, 0, (LPARAM)&channel);
    // The thumb rectangle is in client coordinates. Its midpoint is converted to screen
    // coordinates for the drag, which has to start on the thumb to count as tracking and not as a
    // click in the channel.
    POINT from{(thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2};
    ClientToScreen(t, &from);
    // Cleared after the setup so that the codes read below come from the drag alone.
    Log().clear();
    KvUiDrag(from.x, from.y, from.x + 2000, from.y, 6);  // far past the end
    EXPECT_EQ(SendMessage(t, TBM_GETPOS, 0, 0), 10);
    std::vector<int> codes = Codes(1201, WM_HSCROLL);
    // An assertion, not an expectation: with fewer than two codes the index size() - 2 below would
    // wrap round and read outside the vector.
    ASSERT_GE(codes.size(), 3u);
    EXPECT_EQ(codes.front(), TB_THUMBTRACK);
    EXPECT_EQ(codes[codes.size() - 2], TB_THUMBPOSITION);
    EXPECT_EQ(codes.back(), TB_ENDTRACK);
    // -1 lies outside the range 0 to 10, so the check fails if no TB_THUMBPOSITION was logged.
    int lastPos = -1;
    for (const KvCtlEvent& e : Log())
        if (e.message == WM_HSCROLL && e.code == TB_THUMBPOSITION)
            lastPos = e.value;
    EXPECT_EQ(lastPos, 10);

    // Keys move by a line and page, each reported, and the key's release ends the track.
    Log().clear();
    // Neither key call names a window, so the trackbar must hold the keyboard focus by now.
    KvUiKey(VK_LEFT);
    KvUiKey(VK_PRIOR);
    // From 10 the line key leads to 9; a page is 10 / 5 = 2, which leaves 7.
    EXPECT_EQ(SendMessage(t, TBM_GETPOS, 0, 0), 10 - 1 - 2);  // page: a fifth of the range
    EXPECT_EQ(Codes(1201, WM_HSCROLL), (std::vector<int>{TB_LINEUP, TB_ENDTRACK, TB_PAGEUP, TB_ENDTRACK}));
}

class KvUiTips : public KvCtlTest {};

TEST_F(KvUiTips, TipShowsAfterTheDelayOnlyOverItsToolAndFollowsTheText)
{
    HWND target = Make(WC_STATICA, "", SS_NOTIFY, 100, 100, 80, 30, 1301);
    HWND tip = CreateWindowEx(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP, 0, 0, 0, 0, m_parent, nullptr,
                              nullptr, nullptr);
    ASSERT_NE(tip, nullptr);
    TOOLINFOA ti{};
    ti.cbSize = sizeof ti;
    // TTF_IDISHWND makes uId a window handle, so the whole target window is the tool. TTF_SUBCLASS
    // lets the tip watch that window's mouse messages itself, which is why nothing is relayed in
    // this test.
    ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    ti.hwnd = m_parent;
    ti.uId = (UINT_PTR)target;
    ti.lpszText = const_cast<LPSTR>("Hello tip");
    ASSERT_TRUE(SendMessage(tip, TTM_ADDTOOLA, 0, (LPARAM)&ti));
    EXPECT_EQ(SendMessage(tip, TTM_GETTOOLCOUNT, 0, 0), 1);

    KvUiMovePointer(120, 110);
    // Hidden after 400 ms and shown after 400 + 200 = 600 ms, so the delay must end between the
    // two. The test with the rectangle tool narrows this to 499 and 501 ms.
    KvUiAdvanceClock(400);
    EXPECT_FALSE(IsWindowVisible(tip));
    KvUiAdvanceClock(200);
    EXPECT_TRUE(IsWindowVisible(tip));
    RECT r;
    GetWindowRect(tip, &r);
    EXPECT_GE(r.top, 110);  // below the pointer
    int wide = r.right - r.left;
    // The notification may be logged under id 0 or under the target's handle cut to an int. Adding
    // both counts accepts either, but still requires a single TTN_SHOW.
    EXPECT_EQ(Count(0, TTN_SHOW, WM_NOTIFY) + Count((int)(UINT_PTR)target, TTN_SHOW, WM_NOTIFY), 1);

    // The tip is still visible here, so the new text must resize the window at once, without
    // another hide and show. The tool is found again by the unchanged hwnd and uId.
    ti.lpszText = const_cast<LPSTR>("A much longer text for the tip");
    SendMessage(tip, TTM_UPDATETIPTEXTA, 0, (LPARAM)&ti);
    GetWindowRect(tip, &r);
    EXPECT_GT(r.right - r.left, wide);
    char text[64] = "";
    // Here lpszText is the output buffer. The message is given no size, so the buffer must hold
    // the whole text: 30 characters and the terminator fit in 64.
    ti.lpszText = text;
    SendMessage(tip, TTM_GETTEXTA, 0, (LPARAM)&ti);
    EXPECT_STREQ(text, "A much longer text for the tip");

    KvUiMovePointer(300, 250);  // off the tool: gone at the next look
    KvUiAdvanceClock(60);
    EXPECT_FALSE(IsWindowVisible(tip));
    // Relayed messages work as well as the subclass does; a press hides the tip.
    KvUiMovePointer(130, 115);
    KvUiAdvanceClock(600);
    EXPECT_TRUE(IsWindowVisible(tip));
    KvUiButtonDown(130, 115);
    EXPECT_FALSE(IsWindowVisible(tip));
    KvUiButtonUp(130, 115);
    DestroyWindow(tip);
}

// The tool is a rectangle in the link's client area, identified by hwnd and uId together. With no
// flags set the tip sees no mouse messages of its own accord, so its delay starts at the relayed
// move and not when the pointer arrives.
TEST_F(KvUiTips, RectangleToolShowsFromRelayedMovesAlone)
{
    // As a hyperlink's tooltip works: tool 1 over the link's client area, moves relayed by the
    // link's message filter, no subclass.
    HWND link = Make(WC_STATICA, "link", SS_NOTIFY, 50, 50, 60, 20, 1302);
    HWND tip = CreateWindowEx(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP, 0, 0, 0, 0, link, nullptr, nullptr,
                              nullptr);
    TOOLINFOA ti{};
    ti.cbSize = sizeof ti;
    ti.hwnd = link;
    ti.uId = 1;
    GetClientRect(link, &ti.rect);
    ti.lpszText = const_cast<LPSTR>("Click to search");
    ASSERT_TRUE(SendMessage(tip, TTM_ADDTOOLA, 0, (LPARAM)&ti));
    KvUiMovePointer(60, 60);
    KvUiAdvanceClock(1000);
    EXPECT_FALSE(IsWindowVisible(tip));  // nothing relayed yet
    MSG m{};
    m.hwnd = link;
    m.message = WM_MOUSEMOVE;
    // Client coordinates: the pointer at (60, 60) over a link placed at (50, 50) is (10, 10),
    // inside the 60 x 20 rectangle.
    m.lParam = MAKELPARAM(10, 10);
    SendMessage(tip, TTM_RELAYEVENT, 0, (LPARAM)&m);
    KvUiAdvanceClock(499);
    EXPECT_FALSE(IsWindowVisible(tip));
    // 499 + 2 = 501 ms after the relayed move, so the two checks close in on a delay of 500 ms.
    KvUiAdvanceClock(2);
    EXPECT_TRUE(IsWindowVisible(tip));
    DestroyWindow(tip);
}

class KvUiImages : public KvCtlTest {};

// Makes a w x h 24-bit bitmap filled with c, except for the pixel at (0, 0), which takes the
// corner colour. The caller owns the bitmap and must delete it.
HBITMAP SolidBitmap(int w, int h, COLORREF c, COLORREF corner)
{
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP b = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, b);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            SetPixelV(dc, x, y, x == 0 && y == 0 ? corner : c);
    // A bitmap can be selected into one device context at a time, so it is released here before
    // the caller selects it into another or adds it to an image list.
    SelectObject(dc, old);
    DeleteDC(dc);
    return b;
}

// Four draws go side by side onto one 20 x 4 target at x = 0, 5, 10 and 15. Each image is 4 wide,
// which leaves a column between them, and all pixels are read after the last draw.
TEST_F(KvUiImages, NormalCopiesSelectedBlendsWithTheHighlightMaskedLeavesTheBackground)
{
    HBITMAP strip = SolidBitmap(8, 4, RGB(200, 100, 0), RGB(255, 0, 255));  // two 4 x 4 images
    HIMAGELIST plain = ImageList_Create(4, 4, ILC_COLOR24, 1, 1);
    // The answer is the index of the first image added, 0, although the 8-pixel strip yields two
    // images of 4. The odd corner pixel falls in image 0, the one drawn below.
    EXPECT_EQ(ImageList_AddMasked(plain, strip, CLR_NONE), 0);
    EXPECT_EQ(ImageList_GetImageCount(plain), 2);
    HIMAGELIST masked = ImageList_Create(4, 4, ILC_COLOR24 | ILC_MASK, 1, 1);
    EXPECT_EQ(ImageList_AddMasked(masked, strip, RGB(255, 0, 255)), 0);

    HBITMAP target = SolidBitmap(20, 4, RGB(10, 20, 30), RGB(10, 20, 30));
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, target);
    EXPECT_TRUE(ImageList_Draw(plain, 0, dc, 0, 0, ILD_NORMAL));
    EXPECT_TRUE(ImageList_Draw(plain, 0, dc, 5, 0, ILD_SELECTED));
    EXPECT_TRUE(ImageList_Draw(masked, 0, dc, 10, 0, ILD_TRANSPARENT));
    // Set between the two masked draws: the ILD_NORMAL draw that follows fills the masked-out
    // corner with this green, while the earlier ILD_TRANSPARENT draw left the target's own colour
    // there.
    ImageList_SetBkColor(masked, RGB(0, 255, 0));
    EXPECT_TRUE(ImageList_Draw(masked, 0, dc, 15, 0, ILD_NORMAL));
    COLORREF hl = GetSysColor(COLOR_HIGHLIGHT);
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(200, 100, 0));
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 255));  // no mask: the corner is an image pixel
    // Each channel is the average of image and highlight, with halves rounded up: 200 and a
    // highlight of 11 would give (200 + 11 + 1) / 2 = 106.
    EXPECT_EQ(GetPixel(dc, 6, 1), RGB((200 + GetRValue(hl) + 1) / 2, (100 + GetGValue(hl) + 1) / 2,
                                      (0 + GetBValue(hl) + 1) / 2));
    EXPECT_EQ(GetPixel(dc, 10, 0), RGB(10, 20, 30));  // transparent corner
    EXPECT_EQ(GetPixel(dc, 11, 1), RGB(200, 100, 0));
    EXPECT_EQ(GetPixel(dc, 15, 0), RGB(0, 255, 0));  // the list's background
    // The list holds images 0 and 1, so index 5 must be refused.
    EXPECT_FALSE(ImageList_Draw(plain, 5, dc, 0, 0, ILD_NORMAL));
    SelectObject(dc, old);
    DeleteDC(dc);
    ImageList_Destroy(plain);
    ImageList_Destroy(masked);
    DeleteObject(strip);
    DeleteObject(target);
}

class KvUiMenus : public KvCtlTest {};

TEST_F(KvUiMenus, SystemMenuWithAnAppendedCommandSendsItWhenChosen)
{
    HWND frame = CreateWindowEx(0, "KvCtlTestParent", "Frame", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 50, 50,
                                300, 200, nullptr, nullptr, nullptr, nullptr);
    // FALSE asks for the window's own menu, which can be changed; TRUE would reset it to the
    // default and drop appended items.
    HMENU sys = GetSystemMenu(frame, FALSE);
    ASSERT_NE(sys, nullptr);
    int before = GetMenuItemCount(sys);
    EXPECT_EQ(GetMenuItemID(sys, before - 1), (UINT)SC_CLOSE);
    EXPECT_TRUE(AppendMenu(sys, MF_SEPARATOR, 0, nullptr));
    // The id stays below 0xF000, where the system's own SC_ commands begin, so the two cannot be
    // confused.
    EXPECT_TRUE(AppendMenu(sys, MF_STRING, 0x0010, "About Lumvero..."));
    EXPECT_EQ(GetMenuItemCount(sys), before + 2);
    EXPECT_EQ(GetSystemMenu(frame, FALSE), sys);
    char text[64] = "";
    GetMenuString(sys, 0x0010, text, sizeof text, MF_BYCOMMAND);
    EXPECT_STREQ(text, "About Lumvero...");

    // Alt+Space opens the menu below the caption; clicking the last item sends its command.
    POINT itemAt{};
    // The steps are set up before the key press because they act while the menu is open. The first
    // finds the last item from the menu window's bottom edge and moves there; the second clicks
    // the same point, shared through itemAt.
    Script({[&] {
                HWND m = KvUiOpenMenuWindow();
                RECT r;
                GetWindowRect(m, &r);
                itemAt = POINT{r.left + 20, r.bottom - 8};
                KvUiMovePointer(itemAt.x, itemAt.y, false);
            },
            [&] { KvUiClick(itemAt.x, itemAt.y, 0, false); }});
    Log().clear();
    // Alt+Space goes to the focused window, so the frame needs the focus for its menu to open.
    SetFocus(frame);
    KvUiKey(VK_SPACE, {VK_MENU});
    EXPECT_EQ(KvUiOpenMenuWindow(), nullptr);
    // A system menu reports its choice as WM_SYSCOMMAND, not WM_COMMAND, even for an appended
    // item.
    EXPECT_EQ(Count(0, 0x0010, WM_SYSCOMMAND), 1);
    DestroyWindow(frame);
}

TEST_F(KvUiMenus, WhatsThisModeSendsHelpForTheControlClicked)
{
    HWND button = Make(WC_BUTTONA, "Help me", BS_PUSHBUTTON, 20, 20, 80, 24, 1401);
    (void)button;
    // As the caption's "?" button asks for it.
    Script({[] { KvUiClick(30, 30, 0, false); }});
    Log().clear();
    // The click must be scripted before this call, as the log is checked as soon as it returns.
    // The point (30, 30) lies inside the button, which covers 20 to 100 across and 20 to 44 down.
    SendMessage(m_parent, WM_SYSCOMMAND, SC_CONTEXTHELP, 0);
    // The button does not handle WM_HELP: its parent hears of it, with the button's id.
    EXPECT_EQ(Count(1401, 0, WM_HELP), 1);
    EXPECT_EQ(Count(1401, BN_CLICKED), 0);  // the click was the help request, not a click
    Script({[] { KvUiKey(VK_ESCAPE, {}, false); }});
    EXPECT_FALSE(KvUiContextHelpMode(m_parent));
}

}  // namespace
