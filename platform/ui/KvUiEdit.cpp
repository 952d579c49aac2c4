// The edit class, single line: typing, the caret and the selection by keys and mouse, the
// limit and the field's width, the display's clipboard, one level of undo, and the
// EN_ notifications. Multiline edits show their text wrapped and edit it as one run. The text is
// in the code page of the edit's font (double-byte characters kept whole); a typed character that
// code page cannot hold is refused with a beep and a note below the field.
#include "platform/ui/KvUiCtlCommon.h"
#include "platform/ui/KvUiDisplay.h"
#include "platform/ui/KvUiEditText.h"
#include "platform/gdi/KvGdiText.h"
#include "platform/win32/KvWinCodePage.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

namespace kvui {

namespace {

// The state of one edit window. The model's text is the one that counts; the window text is a copy
// that SyncWindowText refreshes. Caret, selection and undo positions are byte offsets into the
// text, not character counts.
struct EditState {
    KvUiEditText model;
    HFONT font = nullptr;
    // Stays 0 without ES_AUTOHSCROLL: ScrollToCaret resets it.
    int scroll = 0;  // pixels of text scrolled out at the left
    int leftMargin = 1, rightMargin = 1;
    bool modified = false;
    bool focused = false;
    bool tracking = false;
    // 0 means none set; an ES_PASSWORD edit then shows '*'.
    char passwordChar = 0;
    // The text and selection that EM_UNDO puts back. They count only while canUndo is true.
    std::string undoText;
    int undoStart = 0, undoEnd = 0;
    bool canUndo = false;
    char pendingLead = 0;  // the lead byte of a two-byte character typed as two WM_CHAR
    // Made at the first note and used again for later ones; destroyed with the edit.
    HWND note = nullptr;   // the tooltip that shows EM_SHOWBALLOONTIP's note
    bool noteShown = false;
};

// The timer's id on the edit window. WM_TIMER compares against it and leaves other timers to the
// default procedure.
constexpr UINT_PTR kNoteTimer = 0x4E4F;
// In milliseconds: a note goes by itself after ten seconds.
constexpr UINT kNoteTime = 10000;

KvUiStates<EditState> g_edits;

// Text from one code page to another through UTF-16; characters the second lacks become '?'.
std::string Recode(const std::string& text, UINT from, UINT to)
{
    // A zero length is an error for MultiByteToWideChar, so empty text is answered before it.
    if (text.empty())
        return text;
    // Each conversion runs twice, first to measure and then to fill. Lengths are given explicitly,
    // so no terminating zero is counted or written, and a conversion that yields nothing gives an
    // empty string.
    const int units = MultiByteToWideChar(from, 0, text.data(), (int)text.size(), nullptr, 0);
    if (units <= 0)
        return std::string();
    std::vector<WCHAR> wide((size_t)units);
    MultiByteToWideChar(from, 0, text.data(), (int)text.size(), wide.data(), units);
    const int bytes = WideCharToMultiByte(to, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return std::string();
    std::string out((size_t)bytes, '\0');
    WideCharToMultiByte(to, 0, wide.data(), units, out.data(), bytes, nullptr, nullptr);
    return out;
}

// The display's clipboard holds UTF-8 (the desktop's, in the real window); the edit's text is
// in its code page, as typed text is.
std::string ClipboardText(const EditState& s)
{
    return Recode(KvUiCurrentDisplay().ClipboardText(), CP_UTF8, s.model.CodePage());
}

void SetClipboardText(const EditState& s, const std::string& text)
{
    KvUiCurrentDisplay().SetClipboardText(Recode(text, s.model.CodePage(), CP_UTF8));
}

std::string Shown(HWND w, const EditState& s)
{
    // One mask character for each byte, not for each character, so that a byte offset in the model
    // is also an index into the shown text and into Offsets.
    if ((StyleOf(w) & ES_PASSWORD) || s.passwordChar)
        return std::string(s.model.Text().size(), s.passwordChar ? s.passwordChar : '*');
    return s.model.Text();
}

// Pixel offsets of every byte position of the shown text (size + 1 values), in one measurement:
// the second byte of a double-byte character stands where the character ends.
std::vector<int> Offsets(HWND w, const EditState& s, const std::string& text)
{
    // All offsets start at 0, and stay so when the text is empty or the measurement fails; callers
    // can index up to text.size() either way.
    std::vector<int> x(text.size() + 1, 0);
    if (text.empty() || text.size() > 0x7FFFFFFF)
        return x;
    HDC dc = GetDC(w);
    HGDIOBJ old = SelectObject(dc, ControlFont(s.font));
    std::vector<INT> ends(text.size(), 0);
    SIZE ext{};
    // The ends are the right edges of the bytes, so they go in one place further on, after the
    // leading 0. Three characters 6 pixels wide give ends 6, 12, 18 and offsets 0, 6, 12, 18.
    if (GetTextExtentExPoint(dc, text.c_str(), (int)text.size(), -1, nullptr, ends.data(), &ext))
        std::copy(ends.begin(), ends.end(), x.begin() + 1);
    SelectObject(dc, old);
    ReleaseDC(w, dc);
    return x;
}

int LineHeight(HWND w, const EditState& s)
{
    HDC dc = GetDC(w);
    HGDIOBJ old = SelectObject(dc, ControlFont(s.font));
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(w, dc);
    return tm.tmHeight;
}

// The client area less the margins. A single line is also centred vertically: 20 pixels of height
// and a 13 pixel font give top 3 and bottom 16. A font taller than the field starts at the top
// edge, so its lower part is what gets cut.
RECT TextArea(HWND w, const EditState& s)
{
    RECT r;
    GetClientRect(w, &r);
    r.left += s.leftMargin;
    r.right -= s.rightMargin;
    if (!(StyleOf(w) & ES_MULTILINE)) {
        int h = LineHeight(w, s);
        int top = r.top + (Height(r) - h) / 2;
        if (top < r.top)
            top = r.top;
        r.top = top;
        r.bottom = top + h;
    }
    return r;
}

// Where the shown text starts inside the text area, alignment and scrolling applied.
int TextOrigin(HWND w, const EditState& s, const RECT& area, int textWidth)
{
    DWORD style = StyleOf(w);
    int room = Width(area);
    // Without automatic scrolling, text that fits is aligned by style. With 100 pixels of room and
    // 40 of text, centred text starts at 30 and right-aligned text at 60. Text that does not fit
    // starts at the left.
    if (textWidth < room && !(style & ES_AUTOHSCROLL)) {
        if (style & ES_CENTER)
            return area.left + (room - textWidth) / 2;
        if (style & ES_RIGHT)
            return area.left + room - textWidth;
    }
    // A scrolling edit is aligned only while nothing is scrolled out; otherwise the origin has to
    // follow the scroll position.
    if (textWidth < room && (style & (ES_CENTER | ES_RIGHT)) && s.scroll == 0) {
        if (style & ES_CENTER)
            return area.left + (room - textWidth) / 2;
        return area.left + room - textWidth;
    }
    return area.left - s.scroll;
}

// Brings the caret into view by changing the scroll position as little as needed. It must run
// after each change of text or caret; Changed and Moved see to that before they repaint.
void ScrollToCaret(HWND w, EditState& s)
{
    if (!(StyleOf(w) & ES_AUTOHSCROLL)) {
        s.scroll = 0;
        return;
    }
    std::vector<int> x = Offsets(w, s, Shown(w, s));
    RECT area = TextArea(w, s);
    int room = Width(area);
    int cx = x[(size_t)s.model.Caret()];
    // A caret off the left edge comes back a quarter of the room inside, so that some text before
    // it shows. With room 100, scroll 51 and the caret at 40, scroll becomes 15.
    if (cx - s.scroll < 0)
        s.scroll = cx - room / 4 > 0 ? cx - room / 4 : 0;
    else if (cx - s.scroll > room - 1)
        s.scroll = cx - room + 1;
    int total = x.back();
    // After a deletion the text may end short of the right edge while some is still scrolled out
    // at the left. Scroll is then reduced to fill the room: text of 120 pixels in 100 at scroll 51
    // goes to 21.
    if (s.scroll > 0 && total - s.scroll < room - 1)
        s.scroll = total - room + 1 > 0 ? total - room + 1 : 0;
}

// Answers the byte offset of the character boundary nearest to a client x. It steps by
// NextBoundary, so the answer does not fall between the two bytes of one character. Points left of
// the text give 0, points right of it the text's size.
int CharFromX(HWND w, EditState& s, int clientX)
{
    std::string shown = Shown(w, s);
    std::vector<int> x = Offsets(w, s, shown);
    RECT area = TextArea(w, s);
    int origin = TextOrigin(w, s, area, x.back());
    int px = clientX - origin;
    for (int i = 0; i < (int)shown.size();) {
        const int next = s.model.NextBoundary(i);
        // The middle of the character decides the side. One that spans 10 to 17 splits at 14: x 13
        // puts the caret before it, x 14 after it.
        if (px < (x[(size_t)i] + x[(size_t)next] + 1) / 2)
            return i;
        i = next;
    }
    return (int)shown.size();
}

void SyncWindowText(HWND w, const EditState& s)
{
    // Goes to the default procedure directly. SetWindowText would send WM_SETTEXT back to
    // EditProc, which resets the model and calls Changed again.
    DefWindowProc(w, WM_SETTEXT, 0, (LPARAM)s.model.Text().c_str());
}

// Each change of the text ends here. The window text is stored and the scroll position settled
// before the parent is told, so a handler that reads the edit finds the new state. EN_UPDATE comes
// before the repaint is asked for, EN_CHANGE after it. Text set by WM_SETTEXT notifies as well,
// but does not mark the edit modified.
void Changed(HWND w, EditState& s, bool byUser)
{
    SyncWindowText(w, s);
    if (byUser)
        s.modified = true;
    ScrollToCaret(w, s);
    NotifyParent(w, EN_UPDATE);
    InvalidateRect(w, nullptr, TRUE);
    NotifyParent(w, EN_CHANGE);
}

void Moved(HWND w, EditState& s)
{
    ScrollToCaret(w, s);
    InvalidateRect(w, nullptr, TRUE);
}

// Must be called before the model changes, as it records the text and selection to go back to. It
// replaces the earlier record: there is one level only.
void RememberUndo(EditState& s)
{
    s.undoText = s.model.Text();
    s.undoStart = s.model.SelStart();
    s.undoEnd = s.model.SelEnd();
    s.canUndo = true;
}

// The field an edit without automatic scrolling holds its text to.
KvUiEditText::Field FieldOf(HWND w, EditState& s)
{
    KvUiEditText::Field field;
    // Scrolling and multiline edits get a default Field, with neither measurement nor room set.
    if (StyleOf(w) & (ES_AUTOHSCROLL | ES_MULTILINE))
        return field;
    // Measures a candidate text as it would be shown, masked where the edit is masked, since the
    // mask character's width is what fills the field. The function refers to the state by
    // reference, so the Field must not outlive it; Insert uses it within one call.
    field.offsets = [w, &s](const std::string& text) {
        std::string shown = (StyleOf(w) & ES_PASSWORD) || s.passwordChar
                                ? std::string(text.size(), s.passwordChar ? s.passwordChar : '*')
                                : text;
        return Offsets(w, s, shown);
    };
    field.room = Width(TextArea(w, s));
    return field;
}

// Typed or pasted text in place of the selection; answers whether anything changed.
bool Insert(HWND w, EditState& s, const std::string& text, bool whole)
{
    // Covers typing and pasting alike. EM_REPLACESEL does not come through here, so a program can
    // still change a read-only edit.
    if (StyleOf(w) & ES_READONLY) {
        MessageBeep(0);
        return false;
    }
    std::string before = s.model.Text();
    int a = s.model.SelStart(), b = s.model.SelEnd();
    KvUiEditText saved = s.model;
    const KvUiEditText::Field field = FieldOf(w, s);
    bool all = s.model.ReplaceSel(text, whole, &field);
    // A selection that was replaced counts as a change even when the new text equals the old,
    // because the caret has moved.
    bool changed = s.model.Text() != before || a != b;
    // The text did not all go in. The parent hears EN_MAXTEXT in either case; the beep is for when
    // nothing changed at all. A paste cut short still goes on to be recorded and shown.
    if (!all) {
        NotifyParent(w, EN_MAXTEXT);
        if (!changed) {
            MessageBeep(0);
            return false;
        }
    }
    if (!changed)
        return false;
    // Recorded only now, from the copies taken before the replacement, so a refused insertion
    // leaves the earlier undo record alone.
    s.undoText = before;
    s.undoStart = a;
    s.undoEnd = b;
    s.canUndo = true;
    (void)saved;
    Changed(w, s, true);
    return true;
}

void Copy(HWND w, const EditState& s)
{
    // Text of a password edit must not reach the clipboard. Without a selection the clipboard
    // keeps what it had.
    if (StyleOf(w) & ES_PASSWORD)
        return;
    if (s.model.HasSelection())
        SetClipboardText(s, s.model.Text().substr((size_t)s.model.SelStart(),
                                                  (size_t)(s.model.SelEnd() - s.model.SelStart())));
}

void DeleteSelection(HWND w, EditState& s)
{
    if (!s.model.HasSelection() || (StyleOf(w) & ES_READONLY))
        return;
    // Before the replacement, which destroys what undo needs.
    RememberUndo(s);
    s.model.ReplaceSel(std::string(), false);
    Changed(w, s, true);
}

// ---- the note below the field ----

void HideNote(HWND w, EditState& s)
{
    if (!s.noteShown)
        return;
    s.noteShown = false;
    KillTimer(w, kNoteTimer);
    TOOLINFOA tool{};
    tool.cbSize = sizeof tool;
    // The window and id 1 together name the tool; they must match what ShowNote registered.
    tool.hwnd = w;
    tool.uId = 1;
    SendMessage(s.note, TTM_TRACKACTIVATE, FALSE, (LPARAM)&tool);
}

void ShowNote(HWND w, EditState& s, const EDITBALLOONTIP& tip)
{
    // Ends a note still showing, together with its timer, so that the new one gets its full time.
    HideNote(w, s);
    // The tooltip may have been destroyed since the last note, so the handle is checked and not
    // just its presence.
    if (!s.note || !IsWindow(s.note))
        s.note = CreateWindowEx(WS_EX_TOPMOST, TOOLTIPS_CLASS, "", WS_POPUP | TTS_NOPREFIX | TTS_BALLOON, 0, 0, 10,
                                10, w, nullptr, nullptr, nullptr);
    if (!s.note)
        return;
    TOOLINFOA tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_TRACK | TTF_ABSOLUTE;
    tool.hwnd = w;
    tool.uId = 1;
    tool.lpszText = const_cast<LPSTR>(tip.pszText ? tip.pszText : "");
    // The tool is removed and added again so that the tooltip holds one tool with the new text. At
    // the first note there is nothing to remove.
    SendMessage(s.note, TTM_DELTOOLA, 0, (LPARAM)&tool);
    SendMessage(s.note, TTM_ADDTOOLA, 0, (LPARAM)&tool);
    SendMessage(s.note, TTM_SETTITLEA, (WPARAM)tip.ttiIcon, (LPARAM)(tip.pszTitle ? tip.pszTitle : ""));
    // Below the field, where the caret is.
    RECT client;
    GetClientRect(w, &client);
    // The same message a program would use, so alignment, scrolling and masking are taken into
    // account. The low word is read as signed because a scrolled-out caret has a negative x; the
    // note is then held at the field's left edge.
    const LRESULT at = SendMessage(w, EM_POSFROMCHAR, (WPARAM)s.model.Caret(), 0);
    POINT p{std::max<LONG>(0, (SHORT)LOWORD((DWORD)at)), client.bottom};
    ClientToScreen(w, &p);
    SendMessage(s.note, TTM_TRACKPOSITION, 0, MAKELPARAM((WORD)p.x, (WORD)p.y));
    SendMessage(s.note, TTM_TRACKACTIVATE, TRUE, (LPARAM)&tool);
    s.noteShown = true;
    SetTimer(w, kNoteTimer, kNoteTime, nullptr);
}

// The names of the code pages a note gives.
const char* CodePageName(UINT page)
{
    switch (page) {
    case 874: return "Thai";
    case 932: return "Japanese";
    case 936: return "Simplified Chinese";
    case 949: return "Korean";
    case 950: return "Traditional Chinese";
    case 1250: return "Central European";
    case 1251: return "Cyrillic";
    case 1252: return "Western";
    case 1253: return "Greek";
    case 1254: return "Turkish";
    case 1255: return "Hebrew";
    case 1256: return "Arabic";
    case 1257: return "Baltic";
    case 1258: return "Vietnamese";
    case 1361: return "Korean (Johab)";
    // With no name, RefuseCharacter gives the number without brackets.
    default: return nullptr;
    }
}

// A typed character the field's code page cannot hold: a beep, and a note that says why.
void RefuseCharacter(HWND w, EditState& s, DWORD code)
{
    MessageBeep(0);
    const UINT page = s.model.CodePage();
    const char* name = CodePageName(page);
    char text[200];
    // For U+3042 in code page 1252 this reads "U+3042 cannot be typed here: this field holds text
    // in code page 1252 (Western)."
    snprintf(text, sizeof text, "U+%04X cannot be typed here: this field holds text in code page %u%s%s%s.",
             (unsigned)code, page, name ? " (" : "", name ? name : "", name ? ")" : "");
    const EDITBALLOONTIP tip{sizeof(EDITBALLOONTIP), "Unacceptable character", text, TTI_ERROR};
    ShowNote(w, s, tip);
}

// ---- typing ----

void Char(HWND w, EditState& s, char c);

// Two bytes typed as one character of a double-byte code page.
void DoubleByteChar(HWND w, EditState& s, char lead, char trail)
{
    // ES_NUMBER takes the digits of Char's test, which are single bytes, so a pair is refused.
    if (StyleOf(w) & ES_NUMBER) {
        MessageBeep(0);
        return;
    }
    Insert(w, s, std::string{lead, trail}, true);
}

// A typed character by its code point: in the field's code page when that holds it.
void CodePointChar(HWND w, EditState& s, DWORD code)
{
    WCHAR units[2];
    int count = 1;
    if (code >= 0x10000) {
        // Above U+FFFF the code point becomes a surrogate pair. U+1F600 less 0x10000 is 0xF600;
        // its upper bits give 0xD83D and its lower ten bits 0xDE00.
        units[0] = (WCHAR)(0xD800 + ((code - 0x10000) >> 10));
        units[1] = (WCHAR)(0xDC00 + ((code - 0x10000) & 0x3FF));
        count = 2;
    } else {
        units[0] = (WCHAR)code;
    }
    char bytes[4];
    // Values past the last Unicode code point count as not held and are refused. One byte goes on
    // as a typed character, so control codes, ES_NUMBER and the case styles apply to it too.
    const int n = code <= 0x10FFFF ? KvCharacterBytes(s.model.CodePage(), units, count, bytes) : 0;
    if (n == 1)
        Char(w, s, bytes[0]);
    else if (n == 2)
        DoubleByteChar(w, s, bytes[0], bytes[1]);
    else
        RefuseCharacter(w, s, code);
}

// Takes one byte of typed input: the second half of a waiting pair, a lead byte, a control code or
// an ordinary character, tested in that order.
void Char(HWND w, EditState& s, char c)
{
    DWORD style = StyleOf(w);
    // A lead byte waits for its trail byte.
    if (s.pendingLead) {
        const char lead = s.pendingLead;
        // Cleared first, so a lead byte is used once. If a control code follows instead of a trail
        // byte, the lead is dropped and the control code handled as usual.
        s.pendingLead = 0;
        if ((unsigned char)c >= 32) {
            DoubleByteChar(w, s, lead, c);
            return;
        }
    }
    if (IsDBCSLeadByteEx(s.model.CodePage(), (BYTE)c)) {
        s.pendingLead = c;
        return;
    }
    switch (c) {
    case 8:  // Backspace
        if (style & ES_READONLY) {
            MessageBeep(0);
            return;
        }
        // Taken before the deletion, since DeleteBack tells only afterwards whether it removed
        // anything.
        RememberUndo(s);
        if (s.model.DeleteBack())
            Changed(w, s, true);
        return;
    // Control with a letter arrives as the letter's place in the alphabet: 3 is Ctrl+C, 24 Ctrl+X,
    // 22 Ctrl+V and 26 Ctrl+Z.
    case 3: Copy(w, s); return;
    case 24:
        Copy(w, s);
        DeleteSelection(w, s);
        return;
    case 22: Insert(w, s, ClipboardText(s), false); return;
    case 26: SendMessage(w, EM_UNDO, 0, 0); return;
    case '\r':
    case '\n':
        // A break goes in as the pair CR LF, and only with both styles; otherwise Enter is
        // swallowed without a beep.
        if ((style & ES_MULTILINE) && (style & ES_WANTRETURN))
            Insert(w, s, "\r\n", true);
        return;
    default: break;
    }
    if ((unsigned char)c < 32)
        return;
    if ((style & ES_NUMBER) && !std::isdigit((unsigned char)c)) {
        MessageBeep(0);
        return;
    }
    if (style & ES_UPPERCASE)
        c = (char)std::toupper((unsigned char)c);
    else if (style & ES_LOWERCASE)
        c = (char)std::tolower((unsigned char)c);
    Insert(w, s, std::string(1, c), true);
}

// Answers true when the key is used up; other keys go to the default procedure. Characters, and
// Backspace with them, come as WM_CHAR instead.
bool KeyDown(HWND w, EditState& s, WPARAM key)
{
    bool shift = GetKeyState(VK_SHIFT) < 0, control = GetKeyState(VK_CONTROL) < 0;
    int caret = s.model.Caret(), n = (int)s.model.Text().size();
    switch (key) {
    case VK_LEFT:
        // An arrow without Shift or Control collapses a selection to the side it points to and
        // does not step further. Shift extends the selection; Control moves by words.
        if (!shift && s.model.HasSelection() && !control)
            s.model.MoveTo(s.model.SelStart(), false);
        else
            s.model.MoveTo(control ? s.model.WordLeft(caret) : s.model.PreviousBoundary(caret), shift);
        Moved(w, s);
        return true;
    case VK_RIGHT:
        if (!shift && s.model.HasSelection() && !control)
            s.model.MoveTo(s.model.SelEnd(), false);
        else
            s.model.MoveTo(control ? s.model.WordRight(caret) : s.model.NextBoundary(caret), shift);
        Moved(w, s);
        return true;
    case VK_HOME:
        s.model.MoveTo(0, shift);
        Moved(w, s);
        return true;
    case VK_END:
        s.model.MoveTo(n, shift);
        Moved(w, s);
        return true;
    case VK_DELETE:
        if (StyleOf(w) & ES_READONLY) {
            MessageBeep(0);
            return true;
        }
        // Shift+Delete cuts. Copying comes first, as the deletion takes the text away.
        if (shift) {
            Copy(w, s);
            DeleteSelection(w, s);
            return true;
        }
        RememberUndo(s);
        if (s.model.DeleteForward())
            Changed(w, s, true);
        return true;
    case VK_INSERT:
        if (control)
            Copy(w, s);
        else if (shift)
            Insert(w, s, ClipboardText(s), false);
        return true;
    default: return false;
    }
}

// Paints background, text, selection and caret in that order, each over the one before, and the
// margins last. Multiline text is drawn wrapped and returns before selection and caret, because
// Offsets measures a single line.
void Paint(HWND w, HDC dc, EditState& s)
{
    RECT client;
    GetClientRect(w, &client);
    DWORD style = StyleOf(w);
    bool enabled = IsWindowEnabled(w) != FALSE;
    HGDIOBJ oldFont = SelectObject(dc, ControlFont(s.font));
    // Disabled and read-only edits ask for their colours as static text does, so a parent can
    // colour them apart from editable ones.
    UINT colourMessage = (!enabled || (style & ES_READONLY)) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT;
    HBRUSH brush = ControlColours(w, dc, colourMessage);
    FillRect(dc, &client, brush);
    // Read after ControlColours, which may have set the text colour on the DC. A disabled edit
    // ignores that colour and is grey.
    COLORREF text = enabled ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT);
    std::string shown = Shown(w, s);
    RECT area = TextArea(w, s);
    SetBkMode(dc, TRANSPARENT);
    if (style & ES_MULTILINE) {
        SetTextColor(dc, text);
        DrawText(dc, shown.c_str(), (int)shown.size(), &area, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
        SelectObject(dc, oldFont);
        return;
    }
    std::vector<int> x = Offsets(w, s, shown);
    int origin = TextOrigin(w, s, area, x.back());
    SetTextColor(dc, text);
    TextOut(dc, origin, area.top, shown.c_str(), (int)shown.size());
    bool showSelection = s.model.HasSelection() && (s.focused || (style & ES_NOHIDESEL));
    if (showSelection) {
        // The selected bytes are drawn a second time over the highlight, from the same offsets as
        // the whole line, so the glyphs fall in the same place.
        int a = s.model.SelStart(), b = s.model.SelEnd();
        RECT sel{origin + x[(size_t)a], area.top, origin + x[(size_t)b], area.bottom};
        FillColour(dc, sel, GetSysColor(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        TextOut(dc, origin + x[(size_t)a], area.top, shown.c_str() + a, b - a);
    }
    if (s.focused) {
        int cx = origin + x[(size_t)s.model.Caret()];
        // Text that just fills the field would put the caret in the right margin, which is painted
        // over below; it is held on the last visible pixel.
        if (cx >= area.right)
            cx = area.right - 1;
        FillColour(dc, RECT{cx, area.top, cx + 1, area.bottom}, GetSysColor(COLOR_WINDOWTEXT));
    }
    // Scrolled-out text is painted over by the margins again (the DC's clip region stays the
    // window layer's).
    RECT left{client.left, client.top, area.left, client.bottom};
    RECT right{area.right, client.top, client.right, client.bottom};
    FillRect(dc, &left, brush);
    FillRect(dc, &right, brush);
    SelectObject(dc, oldFont);
}

LRESULT CALLBACK EditProc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    // Handled before the state is fetched. The note's handle lives in the state, so the tooltip is
    // destroyed first and the state dropped after it.
    if (msg == WM_NCDESTROY) {
        if (EditState* s = g_edits.Find(w))
            if (s->note && IsWindow(s->note))
                DestroyWindow(s->note);
        g_edits.Drop(w);
        return DefWindowProc(w, msg, wp, lp);
    }
    EditState& s = g_edits.Get(w);
    // The note goes with the next key.
    if (s.noteShown && (msg == WM_KEYDOWN || msg == WM_CHAR || msg == WM_IME_CHAR))
        HideNote(w, s);
    LRESULT painted;
    if (PaintMessage(w, msg, wp, [&](HDC dc) { Paint(w, dc, s); }, painted))
        return painted;
    switch (msg) {
    case WM_CREATE: {
        const CREATESTRUCT* cs = reinterpret_cast<const CREATESTRUCT*>(lp);
        // The name can be a resource number in place of a pointer; the edit then starts empty.
        // Changed is not called, so creation sends no notifications.
        s.model.SetText(cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName) ? cs->lpszName : "");
        return 0;
    }
    case WM_GETDLGCODE: {
        // Without these flags a dialog would keep the arrow keys for moving between controls.
        // Multiline edits ask for all keys, Enter and Tab included.
        LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        if (StyleOf(w) & ES_MULTILINE)
            code |= DLGC_WANTALLKEYS;
        return code;
    }
    case WM_SETTEXT:
        s.model.SetText((LPCSTR)lp);
        s.modified = false;
        s.canUndo = false;
        s.scroll = 0;
        Changed(w, s, false);
        return TRUE;
    case WM_SETFONT:
        s.font = (HFONT)wp;
        // The font decides the code page of the text. A waiting lead byte belongs to the old one
        // and is dropped.
        s.model.SetCodePage(kvgdi::FontCodePage(s.font));
        s.pendingLead = 0;
        if (lp)
            InvalidateRect(w, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return (LRESULT)s.font;
    case EM_GETSEL: {
        DWORD a = (DWORD)s.model.SelStart(), b = (DWORD)s.model.SelEnd();
        if (wp)
            *reinterpret_cast<DWORD*>(wp) = a;
        if (lp)
            *reinterpret_cast<DWORD*>(lp) = b;
        // The answer has 16 bits for each end, so larger offsets are capped: 70000 is answered as
        // 65535. The pointers receive the full values.
        return (LRESULT)MAKELONG((WORD)(a > 0xFFFF ? 0xFFFF : a), (WORD)(b > 0xFFFF ? 0xFFFF : b));
    }
    case EM_SETSEL:
        // Read as signed, so that the usual -1 reaches the model as -1.
        s.model.SetSel((int)(INT)wp, (int)(INT)lp);
        Moved(w, s);
        return 0;
    case EM_REPLACESEL: {
        std::string text = lp ? (LPCSTR)lp : "";
        std::string before = s.model.Text();
        int a = s.model.SelStart(), b = s.model.SelEnd();
        s.model.ReplaceSel(text, false);
        // The sender chooses whether the replacement can be undone.
        if (wp) {
            s.undoText = before;
            s.undoStart = a;
            s.undoEnd = b;
            s.canUndo = true;
        }
        Changed(w, s, true);
        return 0;
    }
    case EM_LIMITTEXT:
        s.model.SetLimit((UINT)wp);
        return 0;
    case EM_GETLIMITTEXT:
        return (LRESULT)s.model.Limit();
    case EM_GETMODIFY:
        return s.modified ? TRUE : FALSE;
    case EM_SETMODIFY:
        s.modified = wp != 0;
        return 0;
    case EM_SETREADONLY: {
        DWORD style = StyleOf(w);
        // The style bit is the only record of the read-only state. Each editing path reads it
        // afresh, so the change takes effect at once.
        SetWindowLong(w, GWL_STYLE, (LONG)(wp ? (style | ES_READONLY) : (style & ~(DWORD)ES_READONLY)));
        InvalidateRect(w, nullptr, TRUE);
        return TRUE;
    }
    case EM_SETPASSWORDCHAR:
        s.passwordChar = (char)wp;
        InvalidateRect(w, nullptr, TRUE);
        return 0;
    case EM_GETPASSWORDCHAR:
        return (LRESULT)(BYTE)s.passwordChar;
    case EM_GETLINECOUNT:
        // Even a multiline edit counts as one line here, and the length and line messages below
        // speak of the whole text.
        return 1;
    case EM_LINELENGTH:
        return (LRESULT)s.model.Text().size();
    case EM_GETLINE: {
        char* buffer = (char*)lp;
        if (!buffer)
            return 0;
        // The sender puts the buffer's size in its first word, which has to be read before the
        // copy overwrites it. No terminating zero is added; the answer is the number of bytes
        // copied.
        WORD room = *reinterpret_cast<WORD*>(buffer);
        size_t n = s.model.Text().size() < room ? s.model.Text().size() : room;
        std::memcpy(buffer, s.model.Text().data(), n);
        return (LRESULT)n;
    }
    case EM_CANUNDO:
        return s.canUndo ? TRUE : FALSE;
    case EM_EMPTYUNDOBUFFER:
        s.canUndo = false;
        return 0;
    case EM_UNDO:
    case WM_UNDO: {
        if (!s.canUndo)
            return FALSE;
        std::string current = s.model.Text();
        int a = s.model.SelStart(), b = s.model.SelEnd();
        s.model.SetText(s.undoText.c_str());
        s.model.SetSel(s.undoStart, s.undoEnd);
        // What was undone becomes the new undo record, so a second undo brings it back. After
        // typing c behind "ab", undo gives "ab" and the next undo "abc".
        s.undoText = current;
        s.undoStart = a;
        s.undoEnd = b;
        Changed(w, s, true);
        return TRUE;
    }
    case EM_SETMARGINS:
        if (wp & EC_LEFTMARGIN)
            s.leftMargin = LOWORD((DWORD)lp);
        if (wp & EC_RIGHTMARGIN)
            s.rightMargin = HIWORD((DWORD)lp);
        InvalidateRect(w, nullptr, TRUE);
        return 0;
    case EM_GETMARGINS:
        return (LRESULT)MAKELONG((WORD)s.leftMargin, (WORD)s.rightMargin);
    case EM_GETRECT:
        if (lp)
            *reinterpret_cast<RECT*>(lp) = TextArea(w, s);
        return 0;
    case EM_POSFROMCHAR: {
        std::string shown = Shown(w, s);
        // The offset just past the last byte is allowed, since the caret can stand there; anything
        // beyond answers -1.
        if (wp > shown.size())
            return -1;
        std::vector<int> x = Offsets(w, s, shown);
        RECT area = TextArea(w, s);
        int px = TextOrigin(w, s, area, x.back()) + x[wp];
        return (LRESULT)MAKELONG((WORD)(SHORT)px, (WORD)(SHORT)area.top);
    }
    case EM_CHARFROMPOS:
        return (LRESULT)MAKELONG((WORD)CharFromX(w, s, XOf(lp)), 0);
    case EM_SCROLLCARET:
        Moved(w, s);
        return TRUE;
    case WM_CUT:
        Copy(w, s);
        DeleteSelection(w, s);
        return 0;
    case WM_COPY:
        Copy(w, s);
        return 0;
    case WM_PASTE:
        Insert(w, s, ClipboardText(s), false);
        return 0;
    case WM_CLEAR:
        DeleteSelection(w, s);
        return 0;
    case WM_CHAR:
        Char(w, s, (char)wp);
        return 0;
    case WM_IME_CHAR:
        // A double-byte character comes in one message with its lead byte high: 0x82A0 is lead
        // 0x82 and trail 0xA0.
        if (wp >> 8 & 0xFF)
            DoubleByteChar(w, s, (char)(wp >> 8), (char)wp);
        else
            Char(w, s, (char)wp);
        return 0;
    case WM_UNICHAR:
        // UNICODE_NOCHAR is a question whether the window takes this message; TRUE says yes and
        // nothing is typed.
        if (wp != UNICODE_NOCHAR)
            CodePointChar(w, s, (DWORD)wp);
        return TRUE;
    case EM_SHOWBALLOONTIP:
        if (!lp)
            return FALSE;
        ShowNote(w, s, *reinterpret_cast<const EDITBALLOONTIP*>(lp));
        // FALSE when no tooltip window could be made.
        return s.noteShown ? TRUE : FALSE;
    case EM_HIDEBALLOONTIP:
        HideNote(w, s);
        return TRUE;
    case WM_TIMER:
        if (wp == kNoteTimer) {
            HideNote(w, s);
            return 0;
        }
        break;
    case WM_KEYDOWN:
        if (KeyDown(w, s, wp))
            return 0;
        break;
    case WM_LBUTTONDOWN:
        if (GetFocus() != w)
            SetFocus(w);
        s.model.MoveTo(CharFromX(w, s, XOf(lp)), (wp & MK_SHIFT) != 0);
        s.tracking = true;
        // With the capture, moves and the release arrive even when the pointer leaves the field,
        // so a drag can go on past its edges.
        SetCapture(w);
        Moved(w, s);
        return 0;
    case WM_MOUSEMOVE:
        if (s.tracking && GetCapture() == w) {
            s.model.MoveTo(CharFromX(w, s, XOf(lp)), true);
            Moved(w, s);
        }
        return 0;
    case WM_LBUTTONUP:
        if (s.tracking) {
            // Cleared before the release, which itself sends WM_CAPTURECHANGED to this window.
            s.tracking = false;
            if (GetCapture() == w)
                ReleaseCapture();
        }
        return 0;
    case WM_CAPTURECHANGED:
        // Another window may take the capture in the middle of a drag; the selection then stays as
        // it is.
        s.tracking = false;
        return 0;
    case WM_LBUTTONDBLCLK: {
        int at = CharFromX(w, s, XOf(lp));
        int a = s.model.WordLeft(at), b = at;
        const std::string& t = s.model.Text();
        // The end runs from the click to the next white space or the end of the text: a click at
        // offset 1 of "one two" stops at 3.
        while (b < (int)t.size() && !std::isspace((unsigned char)t[(size_t)b]))
            ++b;
        s.model.SetSel(a, b);
        Moved(w, s);
        return 0;
    }
    case WM_SETFOCUS:
        s.focused = true;
        InvalidateRect(w, nullptr, TRUE);
        NotifyParent(w, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        s.focused = false;
        // Half a character must not wait for a byte typed after the focus returns.
        s.pendingLead = 0;
        HideNote(w, s);
        InvalidateRect(w, nullptr, TRUE);
        NotifyParent(w, EN_KILLFOCUS);
        return 0;
    case WM_ENABLE:
    case WM_SIZE:
        InvalidateRect(w, nullptr, TRUE);
        // Repainting is all that is added here; the default procedure still gets both messages.
        break;
    default:
        break;
    }
    return DefWindowProc(w, msg, wp, lp);
}

}  // namespace

WNDPROC KvUiEditProc()
{
    return EditProc;
}

}  // namespace kvui
