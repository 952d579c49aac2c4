// Edits, list boxes and combo boxes through scripted input: typing and selecting, owner-draw
// requests, the drop-down list found where the box says it is, and the CBN_ notifications.
#include "KvUiCtlFixture.h"
#include "platform/ui/KvUiListItems.h"
#include "platform/win32/KvWinCodePage.h"

#include <algorithm>

namespace {

std::string Text(HWND w)
{
    char buffer[256] = "";
    GetWindowText(w, buffer, sizeof buffer);
    return buffer;
}

class KvUiEdits : public KvCtlTest {};

TEST_F(KvUiEdits, TypingSelectionAndTheLimit)
{
    HWND e = Make(WC_EDITA, "", ES_AUTOHSCROLL, 10, 10, 200, 20, 801, WS_EX_CLIENTEDGE);
    SetFocus(e);
    Log().clear();
    KvUiType("hello");
    EXPECT_EQ(Text(e), "hello");
    EXPECT_EQ(Count(801, EN_CHANGE), 5);
    // Shift+Left twice selects "lo"; typing replaces it.
    KvUiKey(VK_LEFT, {VK_SHIFT});
    KvUiKey(VK_LEFT, {VK_SHIFT});
    DWORD a = 0, b = 0;
    SendMessage(e, EM_GETSEL, (WPARAM)&a, (LPARAM)&b);
    EXPECT_EQ(a, 3u);
    EXPECT_EQ(b, 5u);
    KvUiType("p!");
    EXPECT_EQ(Text(e), "help!");
    KvUiKey(VK_BACK);
    EXPECT_EQ(Text(e), "help");

    SendMessage(e, EM_LIMITTEXT, 6, 0);
    Log().clear();
    KvUiType("ful");
    EXPECT_EQ(Text(e), "helpfu");
    EXPECT_EQ(Count(801, EN_MAXTEXT), 1);
    EXPECT_EQ(Count(801, EN_CHANGE), 2);
    EXPECT_GE(KvUiBeepCount(), 1);

    // A click puts the caret between the characters it falls between.
    SendMessage(e, EM_SETSEL, 0, -1);
    DWORD p = (DWORD)SendMessage(e, EM_POSFROMCHAR, 2, 0);
    POINT at{(SHORT)LOWORD(p), (SHORT)HIWORD(p) + 2};
    ClientToScreen(e, &at);
    KvUiClick(at.x, at.y);
    SendMessage(e, EM_GETSEL, (WPARAM)&a, (LPARAM)&b);
    EXPECT_EQ(a, 2u);
    EXPECT_EQ(b, 2u);
}

TEST_F(KvUiEdits, WithoutAutoScrollTypingStopsAtTheFieldsEdge)
{
    HWND e = Make(WC_EDITA, "", 0, 10, 10, 40, 20, 802);
    SetFocus(e);
    KvUiType("WWWWWWWWWWWWWWWWWWWW");
    std::string t = Text(e);
    EXPECT_GT(t.size(), 0u);
    EXPECT_LT(t.size(), 20u);
    EXPECT_GE(Count(802, EN_MAXTEXT), 1);
    // Replacing by message is not typing: the edit holds any text it is given.
    SetWindowText(e, "WWWWWWWWWWWWWWWWWWWW");
    EXPECT_EQ(Text(e).size(), 20u);
}

// The edits copy to and paste from the display's clipboard, which holds UTF-8 (the desktop's, in
// the real window): what another program put there is pasted in the edit's code page, with a '?'
// for a character it lacks, and what is copied leaves as UTF-8.
TEST_F(KvUiEdits, CopyAndPasteGoThroughTheDisplaysClipboardAsUtf8)
{
    HWND e = Make(WC_EDITA, "", ES_AUTOHSCROLL, 10, 10, 300, 20, 803);
    SetFocus(e);
    KvUiCurrentDisplay().SetClipboardText("Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC" "5 \xE4\xB8\xAD");  // "Grüße €5 中"
    KvUiKey('V', {VK_CONTROL});
    EXPECT_EQ(Text(e), "Gr\xFC\xDF" "e \x80" "5 ?");
    SendMessage(e, EM_SETSEL, 0, 5);
    KvUiKey('C', {VK_CONTROL});
    EXPECT_EQ(KvUiCurrentDisplay().ClipboardText(), "Gr\xC3\xBC\xC3\x9F" "e");
    SendMessage(e, EM_SETSEL, 6, 8);
    SendMessage(e, WM_CUT, 0, 0);
    EXPECT_EQ(KvUiCurrentDisplay().ClipboardText(), "\xE2\x82\xAC" "5");
    EXPECT_EQ(Text(e), "Gr\xFC\xDF" "e  ?");
}

// A long paste into a field without automatic scrolling, such as a combo box's edit, is one edit:
// the text is cut where the field stops, between whole characters, measured once and converted
// through one conversion per code page and direction, whatever its length; the edit then takes
// the next key as before.
TEST_F(KvUiEdits, ALongPasteIsOneEditCutWhereTheFieldStops)
{
    struct Case {
        BYTE charset;
        const char* face;
        const char* character;  // UTF-8
        size_t bytes;           // in the code page
    };
    const Case cases[] = {
        {ANSI_CHARSET, "Liberation Sans", "a", 1},
        {GREEK_CHARSET, "GFS Porson", "\xCE\xB1", 1},
        {SHIFTJIS_CHARSET, "Dejima", "\xE6\x97\xA5", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        HWND e = Make(WC_EDITA, "", 0, 10, 10, 300, 20, 805);
        HFONT font = CreateFont(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, c.charset, 0, 0, 0, 0, c.face);
        SendMessage(e, WM_SETFONT, (WPARAM)font, TRUE);
        SendMessage(e, EM_LIMITTEXT, 999, 0);
        SetFocus(e);
        std::string pasted;
        for (int i = 0; i < 10000; ++i)
            pasted += c.character;
        KvUiCurrentDisplay().SetClipboardText(pasted);
        Log().clear();
        const unsigned long setUps = KvCodePageConverterSetUps();
        KvUiKey('V', {VK_CONTROL});
        EXPECT_LE(KvCodePageConverterSetUps() - setUps, 3u) << "conversions set up for one paste";
        EXPECT_EQ(Count(805, EN_CHANGE), 1);
        EXPECT_GE(Count(805, EN_MAXTEXT), 1);
        const std::string kept = Text(e);
        ASSERT_GT(kept.size(), 0u);
        EXPECT_EQ(kept.size() % c.bytes, 0u) << "a character cut in two";
        // As wide as the field allows: one more character would not fit.
        RECT area{};
        SendMessage(e, EM_GETRECT, 0, (LPARAM)&area);
        HDC dc = GetDC(e);
        HGDIOBJ old = SelectObject(dc, font);
        SIZE shown{}, more{};
        GetTextExtentPoint32(dc, kept.c_str(), (int)kept.size(), &shown);
        const std::string one = kept.substr(0, c.bytes);
        const std::string longer = kept + one;
        GetTextExtentPoint32(dc, longer.c_str(), (int)longer.size(), &more);
        SelectObject(dc, old);
        ReleaseDC(e, dc);
        EXPECT_LE(shown.cx, area.right - area.left);
        EXPECT_GT(more.cx, area.right - area.left);
        // The next key is taken: Backspace takes one character off.
        KvUiKey(VK_BACK);
        EXPECT_EQ(Text(e).size(), kept.size() - c.bytes);
        DestroyWindow(e);
        DeleteObject(font);
    }
}

class KvUiLists : public KvCtlTest {};

TEST_F(KvUiLists, OwnerDrawnVariableListMeasuresEachItemAndDrawsItsState)
{
    MeasureHeight() = 20;  // item i is 20 + i high
    HWND l = Make(WC_LISTBOXA, "", LBS_NOTIFY | LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT,
                  10, 10, 120, 100, 901);
    Log().clear();
    const char* names[] = {"one", "two", "three", "four", "five", "six"};
    for (const char* n : names)
        SendMessage(l, LB_ADDSTRING, 0, (LPARAM)n);
    // Each new item was measured with its own text in the request.
    std::vector<std::string> measured;
    for (const KvCtlEvent& e : Log())
        if (e.message == WM_MEASUREITEM && e.id == 901) {
            EXPECT_EQ(e.code, ODT_LISTBOX);
            measured.push_back((const char*)e.data);
        }
    EXPECT_EQ(measured, (std::vector<std::string>{"one", "two", "three", "four", "five", "six"}));
    EXPECT_EQ(SendMessage(l, LB_GETITEMHEIGHT, 2, 0), 22);
    SendMessage(l, LB_SETITEMDATA, 1, 77);

    // A click selects the item under it: 20 + 21 + 22 rows, so y = 50 is item 2.
    Log().clear();
    KvUiClick(40, 10 + 50);
    EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(Count(901, LBN_SELCHANGE), 1);
    KvUiPump();
    bool drewSelected = false;
    for (const KvCtlEvent& e : Log())
        if (e.message == WM_DRAWITEM && e.id == 901 && e.value == 2)
            drewSelected |= (e.state & (ODS_SELECTED | ODS_FOCUS)) == (ODS_SELECTED | ODS_FOCUS);
    EXPECT_TRUE(drewSelected);
    // Only the rows that show are drawn: four fit in 100 pixels.
    int highest = -1;
    for (const KvCtlEvent& e : Log())
        if (e.message == WM_DRAWITEM && e.id == 901 && e.value > highest)
            highest = e.value;
    EXPECT_LE(highest, 4);

    // Keys move the selection and report it; items are found without regard to case.
    Log().clear();
    KvUiKey(VK_DOWN);
    EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), 3);
    EXPECT_EQ(Count(901, LBN_SELCHANGE), 1);
    EXPECT_EQ(SendMessage(l, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)"FIVE"), 4);
    EXPECT_EQ(SendMessage(l, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)"fiv"), LB_ERR);
    EXPECT_EQ(SendMessage(l, LB_FINDSTRING, (WPARAM)-1, (LPARAM)"fiv"), 4);
    // Programmatic selection says nothing.
    SendMessage(l, LB_SETCURSEL, 0, 0);
    EXPECT_EQ(Count(901, LBN_SELCHANGE), 1);

    // Emptying the list tells the owner about items with data.
    Log().clear();
    SendMessage(l, LB_RESETCONTENT, 0, 0);
    EXPECT_EQ(Count(901, ODT_LISTBOX, WM_DELETEITEM), 1);
    EXPECT_EQ(SendMessage(l, LB_GETCOUNT, 0, 0), 0);
}

// Type-ahead: characters typed within the interval join one prefix, a pause starts a new one,
// a letter typed again steps through that letter's items, and a prefix nothing matches leaves
// the selection. The same in a list box, a closed drop-down list and an open one.
TEST_F(KvUiLists, TypedCharactersWithinTheIntervalJoinOneSearch)
{
    const char* names[] = {"Arial", "D050000L", "DejaVu Sans", "DejaVu Serif", "Dingbats", "Liberation Sans"};
    const DWORD pause = kvui::KvUiTypeAhead::kInterval + 1;
    struct Step {
        const char* typed;
        DWORD pauseBefore;  // milliseconds since the character before
        const char* selected;
    };
    const Step steps[] = {
        {"Dej", 0, "DejaVu Sans"},                           // one search, not "D" then "e" then "j"
        {"a", 0, "DejaVu Sans"},                             // "Deja" still matches the item shown
        {"vu Ser", 100, "DejaVu Serif"},                     // within the interval
        {"L", pause, "Liberation Sans"},  // after a pause: a new search
        {"Dx", pause, "D050000L"},     // "Dx" matches nothing: stays on "D"
        {"d", pause, "DejaVu Sans"},   // "d" again, after a pause: the next D
        {"dd", 10, "Dingbats"},                              // "dd": the next two Ds
    };
    enum Kind { ListBox, ClosedCombo, OpenCombo };
    for (Kind kind : {ListBox, ClosedCombo, OpenCombo}) {
        SCOPED_TRACE(kind == ListBox ? "list box" : kind == ClosedCombo ? "closed combo box" : "open combo box");
        const bool combo = kind != ListBox;
        HWND w = combo ? Make(WC_COMBOBOXA, "", CBS_DROPDOWNLIST | WS_VSCROLL, 10, 10, 150, 150, 911)
                       : Make(WC_LISTBOXA, "", LBS_NOTIFY | WS_VSCROLL, 10, 10, 150, 150, 911);
        for (const char* n : names)
            SendMessage(w, combo ? CB_ADDSTRING : LB_ADDSTRING, 0, (LPARAM)n);
        SendMessage(w, combo ? CB_SETCURSEL : LB_SETCURSEL, 5, 0);
        SetFocus(w);
        if (kind == OpenCombo)
            SendMessage(w, CB_SHOWDROPDOWN, TRUE, 0);
        for (const Step& step : steps) {
            KvUiAdvanceClock(step.pauseBefore);
            for (const char* c = step.typed; *c; ++c) {
                if (c != step.typed)
                    KvUiAdvanceClock(50);
                const char one[2] = {*c, 0};
                KvUiType(one);
            }
            const LRESULT i = SendMessage(w, combo ? CB_GETCURSEL : LB_GETCURSEL, 0, 0);
            ASSERT_GE(i, 0) << step.typed;
            EXPECT_STREQ(names[i], step.selected) << step.typed;
        }
        if (kind == OpenCombo) {
            EXPECT_TRUE(SendMessage(w, CB_GETDROPPEDSTATE, 0, 0)) << "typing leaves the list open";
        }
        DestroyWindow(w);
    }
}

class KvUiCombos : public KvCtlTest {
protected:
    HWND MakeList(DWORD extra = 0)
    {
        HWND c = Make(WC_COMBOBOXA, "", CBS_DROPDOWNLIST | WS_VSCROLL | extra, 10, 10, 120, 150, 1001);
        for (const char* n : {"Red", "Green", "Blue", "Cyan", "Magenta", "Yellow", "Black"})
            SendMessage(c, CB_ADDSTRING, 0, (LPARAM)n);
        return c;
    }
    HWND ListAtDroppedCentre(HWND combo)
    {
        RECT r{};
        SendMessage(combo, CB_GETDROPPEDCONTROLRECT, 0, (LPARAM)&r);
        return WindowFromPoint(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    }
};

TEST_F(KvUiCombos, DropDownListOpensWhereItSaysAndAClickChoosesAnItem)
{
    HWND c = MakeList(CBS_SORT);
    RECT box;
    GetWindowRect(c, &box);
    EXPECT_LT(box.bottom - box.top, 40);  // the box itself is only its selection field
    EXPECT_EQ(SendMessage(c, CB_GETITEMHEIGHT, (WPARAM)-1, 0) + 6, box.bottom - box.top);
    SendMessage(c, CB_SETCURSEL, 0, 0);  // "Black", sorted first
    SetFocus(c);
    EXPECT_EQ(Count(1001, CBN_SETFOCUS), 1);
    Log().clear();

    KvUiClick(box.left + 20, box.top + 5);
    EXPECT_TRUE(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(Codes(1001), (std::vector<int>{CBN_DROPDOWN}));
    HWND list = ListAtDroppedCentre(c);
    ASSERT_NE(list, nullptr);
    char cls[32] = "";
    GetClassName(list, cls, sizeof cls);
    EXPECT_STREQ(cls, "ComboLBox");
    EXPECT_EQ(SendMessage(c, CB_GETTOPINDEX, 0, 0), 0);

    // The third item of the list ("Cyan") under the pointer, then a click on it.
    int h = (int)SendMessage(c, CB_GETITEMHEIGHT, 0, 0);
    RECT lr;
    GetWindowRect(list, &lr);
    int y = lr.top + 1 + 2 * h + h / 2;
    KvUiMovePointer(lr.left + 10, y);
    KvUiClick(lr.left + 10, y);
    EXPECT_FALSE(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(Text(c), "Cyan");
    EXPECT_EQ(Codes(1001), (std::vector<int>{CBN_DROPDOWN, CBN_SELENDOK, CBN_CLOSEUP, CBN_SELCHANGE}));
    EXPECT_FALSE(IsWindowVisible(list));
}

TEST_F(KvUiCombos, KeysChangeTheSelectionAndEscapeLeavesItAsItWas)
{
    HWND c = MakeList();
    SetFocus(c);
    SendMessage(c, CB_SETCURSEL, 1, 0);
    Log().clear();
    KvUiKey(VK_DOWN);
    EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(Count(1001, CBN_SELCHANGE), 1);
    KvUiKey(VK_F4);
    EXPECT_TRUE(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0));
    KvUiKey(VK_ESCAPE);
    EXPECT_FALSE(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(Count(1001, CBN_SELENDCANCEL), 1);
    EXPECT_EQ(Count(1001, CBN_CLOSEUP), 1);
    // A click outside the open list closes it without a choice.
    SendMessage(c, CB_SHOWDROPDOWN, TRUE, 0);
    KvUiClick(350, 250);
    EXPECT_FALSE(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(SendMessage(c, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)"blue"), 2);
    EXPECT_EQ(SendMessage(c, CB_FINDSTRING, (WPARAM)-1, (LPARAM)"ma"), 4);
    SendMessage(c, CB_SETITEMDATA, 4, 1234);
    EXPECT_EQ(SendMessage(c, CB_GETITEMDATA, 4, 0), 1234);
}

TEST_F(KvUiCombos, SelectionFieldHeightResizesTheBox)
{
    HWND c = MakeList();
    SendMessage(c, CB_SETITEMHEIGHT, (WPARAM)-1, 18);
    RECT box;
    GetWindowRect(c, &box);
    EXPECT_EQ(SendMessage(c, CB_GETITEMHEIGHT, (WPARAM)-1, 0), 18);
    EXPECT_EQ(box.bottom - box.top, 24);
}

TEST_F(KvUiCombos, EditableBoxReportsTypingAndTypedTextIsNoListItem)
{
    HWND c = Make(WC_COMBOBOXA, "", CBS_DROPDOWN | CBS_AUTOHSCROLL, 10, 10, 150, 120, 1002);
    SendMessage(c, CB_ADDSTRING, 0, (LPARAM)"first");
    SendMessage(c, CB_ADDSTRING, 0, (LPARAM)"second");
    SendMessage(c, CB_SETCURSEL, 1, 0);
    EXPECT_EQ(Text(c), "second");
    SetFocus(c);
    HWND edit = GetFocus();
    EXPECT_EQ(GetParent(edit), c);  // the box hands the focus to its edit
    Log().clear();
    KvUiKey(VK_END);
    KvUiType("!");
    EXPECT_EQ(Text(c), "second!");
    EXPECT_EQ(Count(1002, CBN_EDITCHANGE), 1);
    EXPECT_EQ(Count(1002, CBN_EDITUPDATE), 1);
    EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), CB_ERR);
    // Setting the text is not typing.
    SetWindowText(c, "other");
    EXPECT_EQ(Count(1002, CBN_EDITCHANGE), 1);
    // Up and Down in the edit walk the list.
    KvUiKey(VK_DOWN);
    EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(Text(c), "first");
    EXPECT_EQ(Count(1002, CBN_SELCHANGE), 1);
}

TEST_F(KvUiCombos, OwnerDrawnFixedBoxDrawsItsFieldAndItems)
{
    MeasureHeight() = 16;
    HWND c = Make(WC_COMBOBOXA, "", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL, 10, 10, 120,
                  150, 1003);
    // Measured at creation: the field (-1) and the items (0).
    std::vector<int> items;
    for (const KvCtlEvent& e : Log())
        if (e.message == WM_MEASUREITEM && e.id == 1003)
            items.push_back(e.value);
    EXPECT_EQ(items, (std::vector<int>{-1, 0}));
    SendMessage(c, CB_ADDSTRING, 0, (LPARAM)"a");
    SendMessage(c, CB_ADDSTRING, 0, (LPARAM)"b");
    SendMessage(c, CB_SETCURSEL, 1, 0);
    SetFocus(c);
    Log().clear();
    KvUiPump();
    bool field = false;
    for (const KvCtlEvent& e : Log())
        if (e.message == WM_DRAWITEM && e.id == 1003 && (e.state & ODS_COMBOBOXEDIT))
            field = e.value == 1 && e.code == ODT_COMBOBOX;
    EXPECT_TRUE(field);
    Log().clear();
    SendMessage(c, CB_SHOWDROPDOWN, TRUE, 0);
    KvUiPump();
    std::vector<int> drawn;
    for (const KvCtlEvent& e : Log())
        if (e.message == WM_DRAWITEM && e.id == 1003 && !(e.state & ODS_COMBOBOXEDIT))
            drawn.push_back(e.value);
    EXPECT_EQ(drawn.size(), 2u);
    EXPECT_EQ(SendMessage(c, CB_GETITEMHEIGHT, 0, 0), 16);
}

// The inside (the client height) of a combo box's list, opened and closed again.
int OpenListHeight(HWND combo)
{
    SendMessage(combo, CB_SHOWDROPDOWN, TRUE, 0);
    KvUiPump();
    RECT r{};
    SendMessage(combo, CB_GETDROPPEDCONTROLRECT, 0, (LPARAM)&r);
    RECT client{};
    GetClientRect(WindowFromPoint(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}), &client);
    SendMessage(combo, CB_SHOWDROPDOWN, FALSE, 0);
    return client.bottom;
}

// An open list is as tall as its items (one row when it has none), up to thirty whole rows for a
// box of whole rows, up to the template's height for one without; the template's height of a
// box of whole rows does not cut the list short.
TEST_F(KvUiCombos, AnOpenListIsAsTallAsItsItemsUpToItsMost)
{
    struct Case {
        DWORD style;
        int height;  // the box with its list, as a template gives it
        int items;
        int rows;    // shown
    };
    const Case cases[] = {
        {CBS_DROPDOWNLIST, 70, 4, 4},   {CBS_DROPDOWNLIST, 70, 0, 1},  {CBS_DROPDOWN, 120, 1, 1},
        {CBS_DROPDOWN, 300, 3, 3},      {CBS_DROPDOWNLIST, 70, 45, 30}, {CBS_DROPDOWNLIST | CBS_NOINTEGRALHEIGHT, 200, 2, 2},
    };
    for (const Case& c : cases) {
        HWND box = Make(WC_COMBOBOXA, "", c.style | WS_VSCROLL, 10, 10, 120, c.height, 1010);
        for (int i = 0; i < c.items; ++i)
            SendMessage(box, CB_ADDSTRING, 0, (LPARAM)("item " + std::to_string(100 + i)).c_str());
        const int row = (int)SendMessage(box, CB_GETITEMHEIGHT, 0, 0);
        EXPECT_EQ(OpenListHeight(box), c.rows * row) << c.style << " " << c.height << " " << c.items;
        DestroyWindow(box);
    }
    // Without whole rows the template's height is the most: a partial last row.
    HWND box = Make(WC_COMBOBOXA, "", CBS_DROPDOWNLIST | CBS_NOINTEGRALHEIGHT | WS_VSCROLL, 10, 10, 120, 100, 1011);
    for (int i = 0; i < 20; ++i)
        SendMessage(box, CB_ADDSTRING, 0, (LPARAM)("item " + std::to_string(100 + i)).c_str());
    RECT field;
    GetWindowRect(box, &field);
    EXPECT_EQ(OpenListHeight(box), 100 - (field.bottom - field.top) - 2);
    // Fewer rows at most where the box asks for them; a list that does not fit below the box on
    // the screen opens above it, in whole rows.
    SendMessage(box, CB_SETMINVISIBLE, 5, 0);
    EXPECT_EQ(SendMessage(box, CB_GETMINVISIBLE, 0, 0), 5);
    DestroyWindow(box);
    box = Make(WC_COMBOBOXA, "", CBS_DROPDOWNLIST | WS_VSCROLL, 10, 400, 120, 70, 1012);
    for (int i = 0; i < 40; ++i)
        SendMessage(box, CB_ADDSTRING, 0, (LPARAM)("item " + std::to_string(100 + i)).c_str());
    const int row = (int)SendMessage(box, CB_GETITEMHEIGHT, 0, 0);
    SendMessage(box, CB_SHOWDROPDOWN, TRUE, 0);
    RECT list{};
    SendMessage(box, CB_GETDROPPEDCONTROLRECT, 0, (LPARAM)&list);
    GetWindowRect(box, &field);
    EXPECT_EQ(list.bottom, field.top);
    EXPECT_GE(list.top, 0);
    EXPECT_EQ((list.bottom - list.top - 2) % row, 0);
    SendMessage(box, CB_SHOWDROPDOWN, FALSE, 0);
}

// The edit of a drop-down box shows its selection only while it has the focus, as every edit
// that does not ask to keep it (ES_NOHIDESEL) does.
TEST_F(KvUiCombos, TheEditHidesItsSelectionWhileItHasNoFocus)
{
    HWND box = Make(WC_COMBOBOXA, "", CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL, 10, 10, 150, 120, 1013);
    HWND other = Make(WC_EDITA, "", ES_AUTOHSCROLL, 10, 60, 150, 20, 1014);
    HWND kept = Make(WC_EDITA, "kept", ES_AUTOHSCROLL | ES_NOHIDESEL, 10, 90, 150, 20, 1015);
    SetWindowText(box, "Headline");
    SetFocus(box);
    SendMessage(box, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
    SendMessage(kept, EM_SETSEL, 0, -1);
    const COLORREF hl = GetSysColor(COLOR_HIGHLIGHT);
    const uint32_t highlight = ((uint32_t)GetRValue(hl) << 16) | ((uint32_t)GetGValue(hl) << 8) | GetBValue(hl);
    auto highlighted = [&](HWND w) {
        int width = 0, height = 0;
        const std::vector<uint32_t> pixels = KvUiCapture(w, &width, &height);
        return (int)std::count(pixels.begin(), pixels.end(), highlight);
    };
    EXPECT_GT(highlighted(box), 0) << "focused: the selection shows";
    SetFocus(other);
    EXPECT_EQ(highlighted(box), 0) << "unfocused: no selection shows";
    EXPECT_GT(highlighted(kept), 0) << "ES_NOHIDESEL keeps it";
    SetFocus(box);
    EXPECT_GT(highlighted(box), 0);
}

// An edit's text is in the code page of its font's character set: typed characters arrive in it
// (one byte each, two for the double-byte pages), and one it cannot hold is refused where it is
// typed, with a beep and a note below the field, never kept as "?".
TEST_F(KvUiEdits, TypedTextIsInTheFontsCodePageAndWhatItCannotHoldIsRefused)
{
    struct Case {
        BYTE charset;
        const char* face;
        const char* typed;    // UTF-8
        const char* bytes;    // in the code page
        const char* foreign;  // a character the code page lacks
        UINT page;
    };
    const Case cases[] = {
        {ANSI_CHARSET, "MS Sans Serif", "Caf\xC3\xA9", "Caf\xE9", "\xD0\x96", 1252},
        {GREEK_CHARSET, "MS Sans Serif", "\xCE\x9A\xCE\xB1\xCE\xBB\xCE\xB7", "\xCA\xE1\xEB\xE7", "\xD0\x96", 1253},
        {RUSSIAN_CHARSET, "MS Sans Serif", "\xD0\x9F\xD1\x80\xD0\xB8", "\xCF\xF0\xE8", "\xCE\xA9", 1251},
        {SHIFTJIS_CHARSET, "Dejima", "\xE6\x97\xA5\xE6\x9C\xAC", "\x93\xFA\x96\x7B", "\xC3\xA9", 932},
    };
    for (const Case& c : cases) {
        HWND e = Make(WC_EDITA, "", ES_AUTOHSCROLL, 10, 10, 200, 20, 803);
        HFONT font = CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, c.charset, 0, 0, 0, 0, c.face);
        SendMessage(e, WM_SETFONT, (WPARAM)font, TRUE);
        SetFocus(e);
        KvUiType(c.typed);
        EXPECT_EQ(Text(e), c.bytes) << c.page;
        const int beeps = KvUiBeepCount();
        KvUiType(c.foreign);
        EXPECT_EQ(Text(e), c.bytes) << c.page << ": the foreign character is refused, not kept";
        EXPECT_EQ(KvUiBeepCount(), beeps + 1) << c.page;
        HWND note = FindWindow(TOOLTIPS_CLASS, nullptr);
        ASSERT_TRUE(note && IsWindowVisible(note)) << c.page << ": a note shows";
        char text[256] = "";
        TOOLINFOA tool{};
        tool.cbSize = sizeof tool;
        tool.hwnd = e;
        tool.uId = 1;
        tool.lpszText = text;
        SendMessage(note, TTM_GETTEXTA, 0, (LPARAM)&tool);
        EXPECT_NE(std::string(text).find("code page " + std::to_string(c.page)), std::string::npos) << text;
        RECT field, shown;
        GetWindowRect(e, &field);
        GetWindowRect(note, &shown);
        EXPECT_EQ(shown.top, field.bottom) << "below the field";
        // The next key takes the note away.
        KvUiKey(VK_END);
        EXPECT_FALSE(IsWindowVisible(note));
        DestroyWindow(e);
        DeleteObject(font);
    }
}

// In a double-byte code page the caret, Backspace, Delete, the mouse and the limit take a
// two-byte character whole.
TEST_F(KvUiEdits, DoubleByteCharactersStayWhole)
{
    HWND e = Make(WC_EDITA, "", ES_AUTOHSCROLL, 10, 10, 200, 20, 804);
    HFONT font = CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0, "Dejima");
    SendMessage(e, WM_SETFONT, (WPARAM)font, TRUE);
    SetFocus(e);
    KvUiType("a\xE6\x97\xA5\xE6\x9C\xAC");  // a, then two kanji of two bytes each
    ASSERT_EQ(Text(e), "a\x93\xFA\x96\x7B");
    DWORD a = 0, b = 0;
    KvUiKey(VK_LEFT);
    SendMessage(e, EM_GETSEL, (WPARAM)&a, (LPARAM)&b);
    EXPECT_EQ(a, 3u);
    KvUiKey(VK_LEFT, {VK_SHIFT});
    SendMessage(e, EM_GETSEL, (WPARAM)&a, (LPARAM)&b);
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(b, 3u);
    KvUiKey(VK_END);
    KvUiKey(VK_BACK);
    EXPECT_EQ(Text(e), "a\x93\xFA");
    KvUiKey(VK_HOME);
    KvUiKey(VK_RIGHT);
    KvUiKey(VK_DELETE);
    EXPECT_EQ(Text(e), "a");
    // A selection asked for inside a character starts at the character.
    SetWindowText(e, "\x93\xFA\x96\x7B");
    SendMessage(e, EM_SETSEL, 1, 3);
    SendMessage(e, EM_GETSEL, (WPARAM)&a, (LPARAM)&b);
    EXPECT_EQ(a, 0u);
    EXPECT_EQ(b, 2u);
    // The limit refuses a character it would split.
    SetWindowText(e, "");
    SendMessage(e, EM_LIMITTEXT, 3, 0);
    KvUiType("\xE6\x97\xA5\xE6\x9C\xAC");
    EXPECT_EQ(Text(e), "\x93\xFA");
    // Two WM_CHAR, lead byte first, are one character too.
    SendMessage(e, EM_LIMITTEXT, 0, 0);
    SendMessage(e, WM_CHAR, 0x96, 1);
    SendMessage(e, WM_CHAR, 0x7B, 1);
    EXPECT_EQ(Text(e), "\x93\xFA\x96\x7B");
    // A click between the two characters puts the caret there, never inside one.
    SendMessage(e, EM_SETSEL, 0, 0);
    const DWORD p = (DWORD)SendMessage(e, EM_POSFROMCHAR, 2, 0);
    POINT at{(SHORT)LOWORD(p) + 1, (SHORT)HIWORD(p) + 2};
    ClientToScreen(e, &at);
    KvUiClick(at.x, at.y);
    SendMessage(e, EM_GETSEL, (WPARAM)&a, (LPARAM)&b);
    EXPECT_EQ(a, 2u);
    DestroyWindow(e);
    DeleteObject(font);
}

}  // namespace
