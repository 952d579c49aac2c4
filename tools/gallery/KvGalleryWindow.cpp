/*
 * Builds a window that shows the plug-in's controls side by side in fixed states, so that one
 * screen capture holds them together. Build creates the frame, then fills it with children at
 * fixed pixel positions and sets states such as pressed or checked by call once the child exists.
 * Focus, hover, the open colour popup and the dropped font list are left to the code that runs the
 * gallery after Build. A panel near the bottom calls the drawing routines directly whenever it is
 * painted.
 */
#include "tools/gallery/KvGalleryWindow.h"

#include "plugin/ui/KvCtlDraw.h"
#include "plugin/ui/KvCtlResources.h"

namespace {

constexpr int kSwapBitmapId = 1347;

}  // namespace

KvGalleryWindow::KvGalleryWindow(IKvTextFontMan* fonts) : m_fontCombo(fonts) {}

KvGalleryWindow::~KvGalleryWindow() = default;

void KvGalleryWindow::Label(const char* text, int x, int y, int width)
{
    auto label = std::make_unique<CStatic>();
    label->Create(text, WS_CHILD | WS_VISIBLE | SS_LEFT, CRect(x, y, x + width, y + 14), this, 0xFFFF);
    label->SetFont(CFont::FromHandle((HFONT)::GetStockObject(DEFAULT_GUI_FONT)));
    // The list owns the label: a CStatic destroyed at the end of this call would take its window
    // with it. Only the pointer moves, so the object keeps its address.
    m_labels.push_back(std::move(label));
}

// Serves the controls whose Create takes the text first; the combo boxes and colour selectors are
// created by other calls, so Build makes those itself.
template <class T>
bool KvGalleryWindow::Place(T& control, const char* text, DWORD style, const CRect& rect, int id)
{
    return control.Create(text, WS_CHILD | WS_VISIBLE | style, rect, this, (UINT)id) != FALSE;
}

bool KvGalleryWindow::Build(int x, int y)
{
    const LPCSTR windowClass =
        KvCtlWindowClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW), ::GetSysColorBrush(COLOR_3DFACE));
    // The one step that makes Build answer false. It has to come first, since the children are
    // created with this window as their parent.
    if (!CreateEx(0, windowClass, "Lumvero control gallery", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, x, y,
                  kWidth, kHeight, nullptr, nullptr))
        return false;
    CFont* gui = CFont::FromHandle((HFONT)::GetStockObject(DEFAULT_GUI_FONT));
    // Ids count up in order of creation: push buttons 100 to 104, check boxes 105 to 110, and so
    // on to the font combo box at 131. A control added in between shifts the later ones.
    int id = 100;

    // Push buttons: normal, default, pressed, focused, disabled.
    Label("Push buttons: normal, default, pressed, focused, disabled", 12, 8);
    const char* pushNames[5] = {"Normal", "Default", "Pressed", "Focused", "Disabled"};
    for (int i = 0; i < 5; ++i) {
        const DWORD style = (i == 1 ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | WS_TABSTOP | (i == 4 ? WS_DISABLED : 0);
        Place(m_push[i], pushNames[i], style, CRect(12 + 88 * i, 26, 12 + 88 * i + 80, 26 + 24), id++);
        m_push[i].SetFont(gui);
    }
    // Shows the pressed look without a click. The focused look is not set here: KvGalleryRun gives
    // the focus through FocusedButton after Build.
    m_push[2].SetState(true);

    // Check boxes: unchecked, checked, indeterminate, pressed, disabled, and a push-like toggle.
    Label("Check boxes: unchecked, checked, indeterminate, pressed, disabled; a push-like toggle", 12, 60, 520);
    const char* checkNames[6] = {"Unchecked", "Checked", "Indeterminate", "Pressed", "Disabled", "Toggle"};
    for (int i = 0; i < 6; ++i) {
        // The third box needs a three-state style, because a two-state one has no indeterminate
        // state for SetCheck to set below.
        DWORD style = i == 2 ? BS_AUTO3STATE : BS_AUTOCHECKBOX;
        if (i == 4)
            style |= WS_DISABLED;
        if (i == 5)
            style |= BS_PUSHLIKE;
        const CRect r = i < 5 ? CRect(12 + 100 * i, 78, 12 + 100 * i + 96, 78 + 18) : CRect(512, 76, 592, 100);
        Place(m_checks[i], checkNames[i], style, r, id++);
        m_checks[i].SetFont(gui);
    }
    m_checks[1].SetCheck(BST_CHECKED);
    m_checks[2].SetCheck(BST_INDETERMINATE);
    // SetState sets only the pressed look, so this box stays unchecked, unlike those given
    // SetCheck.
    m_checks[3].SetState(true);
    m_checks[4].SetCheck(BST_CHECKED);
    m_checks[5].SetCheck(BST_CHECKED);

    // Bitmap buttons: framed normal, pressed, disabled; flat normal, pressed, disabled.
    Label("Bitmap buttons: normal, pressed, disabled; flat: normal, pressed, disabled", 12, 110, 520);
    for (int i = 0; i < 6; ++i) {
        // The half of the row picks framed or flat, the remainder by 3 the state: button 4 is flat
        // and pressed, button 5 flat and disabled.
        const DWORD style = BS_PUSHBUTTON | (i >= 3 ? BS_FLAT : 0) | (i % 3 == 2 ? WS_DISABLED : 0);
        Place(m_swaps[i], "", style, CRect(12 + 34 * i, 128, 12 + 34 * i + 23, 128 + 23), id++);
        m_swaps[i].SetBitmap((UINT)kSwapBitmapId);
        if (i % 3 == 1)
            m_swaps[i].SetState(true);
    }

    // Combo boxes: normal, greyed (a value that is not the selection), disabled.
    Label("Combo boxes: normal, greyed, disabled", 12, 162);
    for (int i = 0; i < 3; ++i) {
        m_combos[i].Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST | (i == 2 ? WS_DISABLED : 0),
                           CRect(12 + 160 * i, 180, 12 + 160 * i + 150, 300), this, (UINT)id++);
        m_combos[i].SetFont(gui);
        for (const char* s : {"Plain Text", "Outlined", "Bevelled", "Chrome"})
            m_combos[i].AddString(s);
        m_combos[i].SelectItem(0, true);
    }
    // The loop has already selected item 0 here; naming item 2, "Bevelled", with false gives the
    // greyed value that differs from the selection.
    m_combos[1].SelectItem(2, false);

    // Statics and links: opaque and transparent statics; a link, a hovered link, a visited link.
    Label("Statics and links: opaque, transparent; link, hovered, visited", 12, 214);
    Place(m_statics[0], "Opaque static", SS_LEFT, CRect(12, 232, 112, 248), id++);
    Place(m_statics[1], "Transparent static", SS_LEFT, CRect(120, 232, 240, 248), id++);
    m_statics[1].SetTransparent(true);
    for (KvStatic& s : m_statics)
        s.SetFont(gui);
    const char* linkTexts[3] = {"https://lumvero.example/", "Hovered link", "Visited link"};
    for (int i = 0; i < 3; ++i) {
        // A plain static of the dialog's kind, subclassed as DDX_Control does.
        const HWND w = ::CreateWindowExA(0, "Static", linkTexts[i], WS_CHILD | WS_VISIBLE | SS_LEFT, 250 + 160 * i, 232,
                                         150, 16, m_hWnd, (HMENU)(UINT_PTR)id++, nullptr, nullptr);
        ::SendMessageA(w, WM_SETFONT, (WPARAM)gui->GetSafeHandle(), FALSE);
        // Attaches the link object to a window that already exists, so the window must be made
        // before this and the URL set after it.
        m_links[i].SubclassWindow(w);
        m_links[i].SetURL("https://lumvero.example/");
    }
    // Set by call, as no link has been followed. The hovered look comes later, when RunHeadless
    // moves the pointer onto HoveredLink.
    m_links[2].SetVisited(true);

    // Colour selectors: a colour, disabled, indeterminate, none, a named entry; and the one whose
    // popup the gallery opens (focused).
    Label("Colour selectors: open (focused); colour, disabled, indeterminate, none, named", 12, 264, 520);
    const LPCSTR selectorClass = KvCtlWindowClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW));
    const DWORD flags = KVCS_STANDARD_COLOURS | KVCS_RELOAD_CUSTOM | KVCS_CUSTOM_ENTRY | KVCS_PICKER_ENTRY;
    for (int i = 0; i < 6; ++i) {
        auto selector = std::make_unique<KvColourSelector>(this, flags);
        // The open one first, so that its palette has room below it.
        const int slot = (i + 1) % 6;
        // Selector 5 lands in slot 0 at x 12 and selector 0 in slot 1 at x 102, so an index into
        // m_selectors is not a place in the row.
        const CRect r(12 + 90 * slot, 282, 12 + 90 * slot + 84, 282 + 22);
        selector->CreateEx(0, selectorClass, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == 1 ? WS_DISABLED : 0), r.left,
                           r.top, r.Width(), r.Height(), m_hWnd, (HMENU)(UINT_PTR)id++);
        m_selectors.push_back(std::move(selector));
    }
    m_selectors[0]->SetColour(RGB(192, 32, 32), true);
    m_selectors[1]->SetColour(RGB(32, 64, 192), true);
    m_selectors[2]->SetColour(RGB(255, 255, 0), true);
    // The second call, with false, turns the yellow just set into the indeterminate case, so the
    // order of the two matters.
    m_selectors[2]->SetColour(RGB(0, 128, 0), false);
    m_selectors[3]->SetNone(TRUE);
    m_selectors[4]->SetName(m_selectors[4]->GetPickerLabel(), true);
    m_selectors[5]->SetColour(KvStandardColours[13], true);
    // A borrowed pointer: m_selectors keeps the ownership, and the selector stays where it is even
    // if the vector grows.
    m_openSelector = m_selectors[5].get();

    // The font combo box, its list dropped open.
    Label("Font combo box, its list open", 560, 264, 270);
    m_fontCombo.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_SORT | CBS_OWNERDRAWVARIABLE |
                           CBS_HASSTRINGS,
                       CRect(560, 282, 800, 560), this, (UINT)id++);
    m_fontCombo.SetFont(gui);
    m_fontCombo.Init();
    // If the font is not in the list, the search answers -1, and SetCurSel(-1) leaves nothing
    // selected.
    m_fontCombo.SetCurSel(m_fontCombo.FindStringExact(-1, "Liberation Sans"));

    // The drawing routines.
    Label("Drawing routines: frames, arrows, list items, texts, the swap bitmap's derived faces", 12, 444, 540);
    const LPCSTR panelClass = KvCtlWindowClass(0, ::LoadCursor(nullptr, IDC_ARROW));
    m_routines.CreateEx(0, panelClass, "", WS_CHILD | WS_VISIBLE, 12, 462, 540, 140, m_hWnd, nullptr);
    return true;
}

LRESULT KvGalleryWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Ends the message loop and keeps the message from the base class, whose default handling
    // would destroy the window; KvGalleryRun does that once the loop is over.
    if (message == WM_CLOSE) {
        ::PostQuitMessage(0);
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

LRESULT KvRoutinesPanel::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        CPaintDC dc(this);
        Paint(&dc);
        return 0;
    }
    // Claims the erasing as done, because Paint starts by filling the whole client area itself.
    if (message == WM_ERASEBKGND)
        return TRUE;
    return CWnd::WindowProc(message, wParam, lParam);
}

void KvRoutinesPanel::Paint(CDC* dc)
{
    const KvSysColourTable* colours = KvSysColourTable::Get();
    CRect client;
    GetClientRect(&client);
    dc->FillSolidRect(&client, (*colours)[KvSysColourTable::Face]);
    // Frames of the four kinds, each around a window-coloured well.
    for (int kind = KVFRAME_SUNKEN; kind <= KVFRAME_FLAT; ++kind) {
        // Kind 1 starts at x 8 and kind 2 at x 60: frames 44 wide with gaps of 8.
        CRect r(8 + 52 * (kind - 1), 8, 8 + 52 * (kind - 1) + 44, 36);
        KvDrawFrame3D(dc, kind, r, colours);
        dc->FillSolidRect(&r, (*colours)[KvSysColourTable::Window]);
    }
    // Arrows, enabled and disabled, in the four directions.
    for (int d = 0; d < 4; ++d) {
        // Each direction is a column 22 pixels from the last, at x 228, 250, 272 and 294, with the
        // enabled arrow at y 16 above the disabled one at y 32.
        KvDrawArrow3D(dc, d == 0 ? KVARROW_LEFT : d == 1 ? KVARROW_RIGHT : d == 2 ? KVARROW_UP : KVARROW_DOWN,
                      CPoint(228 + 22 * d, 16), 5, true, colours);
        KvDrawArrow3D(dc, d == 0 ? KVARROW_LEFT : d == 1 ? KVARROW_RIGHT : d == 2 ? KVARROW_UP : KVARROW_DOWN,
                      CPoint(228 + 22 * d, 32), 5, false, colours);
    }
    // List items: plain, selected without and with focus, disabled.
    const char* items[4] = {"List item", "Selected", "Selected, focused", "Disabled"};
    for (int i = 0; i < 4; ++i) {
        const CRect r(8 + 140 * i, 48, 8 + 140 * i + 132, 66);
        // The flags are selected, disabled and focused in that order, so item 2 alone has two of
        // them set.
        KvDrawListItemText(dc, items[i], r, i == 1 || i == 2, i == 3, i == 2, colours);
    }
    // Texts: normal, disabled, halftone, and one cut with an ellipsis.
    KvDrawText(dc, "Normal text", CRect(8, 76, 140, 94), DT_LEFT | DT_VCENTER | DT_SINGLELINE, colours);
    KvDrawTextDisabled(dc, "Disabled text", CRect(148, 76, 280, 94), DT_LEFT | DT_VCENTER | DT_SINGLELINE, colours);
    KvDrawTextHalftone(dc, "Halftone text", CRect(288, 76, 420, 94), DT_CENTER | DT_VCENTER | DT_SINGLELINE, colours);
    CGdiObject* old = dc->SelectStockObject(DEFAULT_GUI_FONT);
    CString cut = "A text too long for its place is cut with an ellipsis";
    // The GUI font is selected just for this call, which gets the dc to measure with. The 104
    // pixels leave 4 to spare in the 108-pixel rectangle drawn into below.
    KvEllipsisText(cut, dc, 104);
    dc->SelectObject(old);
    KvDrawText(dc, cut, CRect(428, 76, 536, 94), DT_LEFT | DT_VCENTER | DT_SINGLELINE, colours);
    // The swap bitmap, its system-coloured face and its embossed face.
    CBitmap source;
    // Attach fails on a null handle, so without the bitmap this block is skipped and the frame
    // below is still drawn.
    if (source.Attach(KvCtlLoadBitmap(kSwapBitmapId))) {
        BITMAP bm = {};
        source.GetBitmap(&bm);
        CBitmap mapped, disabled;
        mapped.CreateCompatibleBitmap(dc, bm.bmWidth, bm.bmHeight);
        // One pixel wider and higher than the source, and the last BitBlt copies that extra row
        // and column too.
        disabled.CreateCompatibleBitmap(dc, bm.bmWidth + 1, bm.bmHeight + 1);
        // Both faces are made before source is selected into memory, as a bitmap can be selected
        // into only one device context at a time.
        KvMapSysColoursBitmap(&source, &mapped, colours);
        KvMakeDisabledBitmap(&source, &disabled, colours);
        CDC memory;
        memory.CreateCompatibleDC(dc);
        CBitmap* previous = memory.SelectObject(&source);
        dc->BitBlt(8, 104, bm.bmWidth, bm.bmHeight, &memory, 0, 0, SRCCOPY);
        memory.SelectObject(&mapped);
        dc->BitBlt(40, 104, bm.bmWidth, bm.bmHeight, &memory, 0, 0, SRCCOPY);
        memory.SelectObject(&disabled);
        dc->BitBlt(72, 104, bm.bmWidth + 1, bm.bmHeight + 1, &memory, 0, 0, SRCCOPY);
        // Puts the context's first bitmap back, so that none of the three is still selected when
        // they are deleted.
        memory.SelectObject(previous);
    }
    CRect outer(110, 100, 190, 130), inner(120, 108, 180, 122);
    // The band between the rectangles is 10 pixels wide at the sides and 8 above and below.
    KvFillFrame(dc, outer, inner, (*colours)[KvSysColourTable::Selection]);
}
