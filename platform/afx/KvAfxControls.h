// The framework's classes over the standard controls, image lists and menus: thin members that
// send the controls' messages, and the owner-draw virtuals that the parent's reflected
// WM_DRAWITEM / WM_MEASUREITEM / WM_COMPAREITEM / WM_DELETEITEM reach.
#pragma once

#include "platform/afx/KvAfxWin.h"
#include "platform/afx/KvAfxWnd.h"
#include "platform/ui/KvUiContextHelp.h"
#include "platform/ui/KvUiControls.h"
#include "platform/ui/KvUiImageList.h"
#include "platform/ui/KvUiMenu.h"

// A label, bitmap or icon control. The setters for images return the handle shown before, which
// lets the caller free it once it is no longer in use.
class CStatic : public CWnd {
public:
    // The window's own Create stays callable beside the control's (not hidden by it).
    using CWnd::Create;
    // The default id is the conventional one for statics that nobody looks up, so several in one
    // parent may share it.
    BOOL Create(LPCSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0xFFFF)
    {
        return CWnd::Create(WC_STATICA, text, style, rect, parent, id);
    }
    HBITMAP SetBitmap(HBITMAP bitmap) { return (HBITMAP)SendMessage(STM_SETIMAGE, IMAGE_BITMAP, (LPARAM)bitmap); }
    HBITMAP GetBitmap() const { return (HBITMAP)::SendMessage(m_hWnd, STM_GETIMAGE, IMAGE_BITMAP, 0); }
    HICON SetIcon(HICON icon) { return (HICON)SendMessage(STM_SETICON, (WPARAM)icon, 0); }
    HICON GetIcon() const { return (HICON)::SendMessage(m_hWnd, STM_GETICON, 0, 0); }
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    // Reached through OnChildNotify when the parent reflects WM_DRAWITEM; only an owner-drawn
    // static gets that message.
    virtual void DrawItem(LPDRAWITEMSTRUCT) {}
};

// Push buttons, check boxes, radio buttons and group boxes, told apart only by the style given to
// Create.
class CButton : public CWnd {
public:
    using CWnd::Create;
    BOOL Create(LPCSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id)
    {
        return CWnd::Create(WC_BUTTONA, caption, style, rect, parent, id);
    }
    UINT GetState() const { return (UINT)::SendMessage(m_hWnd, BM_GETSTATE, 0, 0); }
    // Changes only the pressed look. The check mark is separate and goes through SetCheck.
    void SetState(BOOL highlight) { SendMessage(BM_SETSTATE, (WPARAM)highlight, 0); }
    int GetCheck() const { return (int)::SendMessage(m_hWnd, BM_GETCHECK, 0, 0); }
    // Takes 0 for unchecked, 1 for checked and 2 for the undetermined state of a three-state
    // button. The parent gets no click notification from this, unlike from Click.
    void SetCheck(int check) { SendMessage(BM_SETCHECK, (WPARAM)check, 0); }
    // The low word holds the button's own styles and the high word the general window styles, so
    // the mask drops the latter: 0x50010003 (a visible child with a tab stop) gives 3, an
    // automatic check box.
    UINT GetButtonStyle() const { return (UINT)GetWindowLong(m_hWnd, GWL_STYLE) & 0xFFFF; }
    void SetButtonStyle(UINT style, BOOL redraw = TRUE) { SendMessage(BM_SETSTYLE, style, (LPARAM)redraw); }
    HBITMAP SetBitmap(HBITMAP bitmap) { return (HBITMAP)SendMessage(BM_SETIMAGE, IMAGE_BITMAP, (LPARAM)bitmap); }
    HBITMAP GetBitmap() const { return (HBITMAP)::SendMessage(m_hWnd, BM_GETIMAGE, IMAGE_BITMAP, 0); }
    HICON SetIcon(HICON icon) { return (HICON)SendMessage(BM_SETIMAGE, IMAGE_ICON, (LPARAM)icon); }
    // Acts as a user's press and release, so the parent is notified and an automatic check box
    // changes its state.
    void Click() { SendMessage(BM_CLICK, 0, 0); }
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    virtual void DrawItem(LPDRAWITEMSTRUCT) {}
};

// A single-line or multiline text field. Positions are character indexes counted from 0 over the
// whole text, and a selection runs from its start up to, but not including, its end.
class CEdit : public CWnd {
public:
    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
    {
        return CWnd::Create(WC_EDITA, nullptr, style, rect, parent, id);
    }
    // A limit of 0 stands for the largest the control allows, not for no text at all. The limit
    // holds for typing and pasting; text set by the program may be longer, and text already there
    // is not cut.
    void LimitText(int chars = 0) { SendMessage(EM_LIMITTEXT, (WPARAM)chars, 0); }
    void SetLimitText(UINT chars) { SendMessage(EM_SETLIMITTEXT, chars, 0); }
    UINT GetLimitText() const { return (UINT)::SendMessage(m_hWnd, EM_GETLIMITTEXT, 0, 0); }
    // Start in the low word and end in the high word, so this form serves only texts whose
    // positions fit in 16 bits; the overload with two integers has no such bound.
    DWORD GetSel() const { return (DWORD)::SendMessage(m_hWnd, EM_GETSEL, 0, 0); }
    void GetSel(int& start, int& end) const
    {
        // The control writes full 32-bit positions through these pointers, so nothing is packed
        // into words.
        DWORD a = 0, b = 0;
        ::SendMessage(m_hWnd, EM_GETSEL, (WPARAM)&a, (LPARAM)&b);
        start = (int)a;
        end = (int)b;
    }
    // From 0 to -1 selects the whole text, and a start of -1 removes the selection.
    void SetSel(int start, int end, BOOL noScroll = FALSE)
    {
        SendMessage(EM_SETSEL, (WPARAM)start, (LPARAM)end);
        // Setting a selection does not scroll by itself, so the caret is brought into view
        // separately unless the caller declines.
        if (!noScroll)
            SendMessage(EM_SCROLLCARET, 0, 0);
    }
    void SetSel(DWORD selection, BOOL noScroll = FALSE)
    {
        // The casts through SHORT keep the sign, so that -1 survives the packing: 0xFFFF0000
        // becomes start 0 and end -1, which selects everything. Without them the end would be
        // 65535.
        SetSel((int)(SHORT)LOWORD(selection), (int)(SHORT)HIWORD(selection), noScroll);
    }
    // With nothing selected the text is inserted at the caret. Unless canUndo is set, the change
    // cannot be undone.
    void ReplaceSel(LPCSTR text, BOOL canUndo = FALSE) { SendMessage(EM_REPLACESEL, (WPARAM)canUndo, (LPARAM)text); }
    void Clear() { SendMessage(WM_CLEAR, 0, 0); }
    void Copy() { SendMessage(WM_COPY, 0, 0); }
    void Cut() { SendMessage(WM_CUT, 0, 0); }
    void Paste() { SendMessage(WM_PASTE, 0, 0); }
    // An undo can itself be undone, so a second call in a row brings the change back.
    BOOL Undo() { return (BOOL)SendMessage(EM_UNDO, 0, 0); }
    BOOL CanUndo() const { return (BOOL)::SendMessage(m_hWnd, EM_CANUNDO, 0, 0); }
    void EmptyUndoBuffer() { SendMessage(EM_EMPTYUNDOBUFFER, 0, 0); }
    BOOL GetModify() const { return (BOOL)::SendMessage(m_hWnd, EM_GETMODIFY, 0, 0); }
    void SetModify(BOOL modified = TRUE) { SendMessage(EM_SETMODIFY, (WPARAM)modified, 0); }
    BOOL SetReadOnly(BOOL readOnly = TRUE) { return (BOOL)SendMessage(EM_SETREADONLY, (WPARAM)readOnly, 0); }
    // The cast to BYTE stops a character above 127 from being sign-extended: 0xB7 is sent as 0xB7
    // and not as 0xFFFFFFB7. A character of 0 shows the text plainly again.
    void SetPasswordChar(char c) { SendMessage(EM_SETPASSWORDCHAR, (WPARAM)(BYTE)c, 0); }
    char GetPasswordChar() const { return (char)::SendMessage(m_hWnd, EM_GETPASSWORDCHAR, 0, 0); }
    int GetLineCount() const { return (int)::SendMessage(m_hWnd, EM_GETLINECOUNT, 0, 0); }
    // The argument is a character index, not a line number: the result is the length of the line
    // that holds that character. To measure line n, first get the index of its first character.
    // With -1 the result counts the unselected characters on the lines the selection touches.
    int LineLength(int line = -1) const { return (int)::SendMessage(m_hWnd, EM_LINELENGTH, (WPARAM)line, 0); }
    // The message reads the buffer's size from its first two bytes, so the buffer must hold at
    // least a WORD even for an empty line. The copied text has no terminator: for a string in 80
    // bytes, pass 79 and write the zero at the returned count.
    int GetLine(int line, LPSTR buffer, int max) const
    {
        *reinterpret_cast<WORD*>(buffer) = (WORD)max;
        return (int)::SendMessage(m_hWnd, EM_GETLINE, (WPARAM)line, (LPARAM)buffer);
    }
    void SetMargins(UINT left, UINT right)
    {
        // Both flags are given, so both margins are set in one message, left in the low word and
        // right in the high word, in pixels.
        SendMessage(EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, (LPARAM)MAKELONG((WORD)left, (WORD)right));
    }
    DWORD GetMargins() const { return (DWORD)::SendMessage(m_hWnd, EM_GETMARGINS, 0, 0); }
    CPoint PosFromChar(UINT index) const
    {
        DWORD p = (DWORD)::SendMessage(m_hWnd, EM_POSFROMCHAR, index, 0);
        // Read as signed words because a character scrolled out of view can lie at negative
        // coordinates; -5 would otherwise come back as 65531.
        return CPoint((SHORT)LOWORD(p), (SHORT)HIWORD(p));
    }
    int CharFromPos(CPoint point) const
    {
        return (int)::SendMessage(m_hWnd, EM_CHARFROMPOS, 0, (LPARAM)MAKELONG((WORD)point.x, (WORD)point.y));
    }
    // Gives the rectangle the text is laid out in, which can be smaller than the client area.
    void GetRect(LPRECT rect) const { ::SendMessage(m_hWnd, EM_GETRECT, 0, (LPARAM)rect); }
};

// A list of items, addressed by indexes from 0. Methods that return an int pass on the control's
// answer, where negative values report a failure such as an index out of range. An owner-drawn
// list overrides the virtuals at the end.
class CListBox : public CWnd {
public:
    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
    {
        return CWnd::Create(WC_LISTBOXA, nullptr, style, rect, parent, id);
    }
    int GetCount() const { return (int)Send(LB_GETCOUNT); }
    int GetTopIndex() const { return (int)Send(LB_GETTOPINDEX); }
    int SetTopIndex(int index) { return (int)Send(LB_SETTOPINDEX, (WPARAM)index); }
    // A failure comes back as -1 converted to unsigned, which cannot be told from a stored value
    // of -1.
    DWORD_PTR GetItemData(int index) const { return (DWORD_PTR)Send(LB_GETITEMDATA, (WPARAM)index); }
    int SetItemData(int index, DWORD_PTR data) { return (int)Send(LB_SETITEMDATA, (WPARAM)index, (LPARAM)data); }
    // A failed read gives the pointer value -1, not null, so a null test does not catch a bad
    // index.
    void* GetItemDataPtr(int index) const { return (void*)Send(LB_GETITEMDATA, (WPARAM)index); }
    int SetItemDataPtr(int index, void* data) { return SetItemData(index, (DWORD_PTR)data); }
    int GetItemRect(int index, LPRECT rect) const { return (int)Send(LB_GETITEMRECT, (WPARAM)index, (LPARAM)rect); }
    UINT ItemFromPoint(CPoint point, BOOL& outside) const
    {
        // The low word is the index of the nearest item and the high word is nonzero when the
        // point is outside the client area: 0x00010004 gives item 4 with outside set.
        DWORD r = (DWORD)Send(LB_ITEMFROMPOINT, 0, (LPARAM)MAKELONG((WORD)point.x, (WORD)point.y));
        outside = HIWORD(r) != 0;
        return LOWORD(r);
    }
    // In a list whose items share one height the index must be 0; it matters only with the
    // variable-height owner-draw style.
    int SetItemHeight(int index, UINT height) { return (int)Send(LB_SETITEMHEIGHT, (WPARAM)index, MAKELONG((WORD)height, 0)); }
    int GetItemHeight(int index) const { return (int)Send(LB_GETITEMHEIGHT, (WPARAM)index); }
    int GetSel(int index) const { return (int)Send(LB_GETSEL, (WPARAM)index); }
    // Nothing tells the control how large the buffer is, so it must hold GetTextLen(index) + 1
    // bytes. The CString overload sizes its own.
    int GetText(int index, LPSTR buffer) const { return (int)Send(LB_GETTEXT, (WPARAM)index, (LPARAM)buffer); }
    void GetText(int index, CString& out) const;
    int GetTextLen(int index) const { return (int)Send(LB_GETTEXTLEN, (WPARAM)index); }
    int GetCurSel() const { return (int)Send(LB_GETCURSEL); }
    // For single-selection lists. An index of -1 clears the selection, and the answer is then -1
    // although nothing failed.
    int SetCurSel(int index) { return (int)Send(LB_SETCURSEL, (WPARAM)index); }
    // Here the index travels in lParam and the flag in wParam, the reverse of the neighbouring
    // calls. It is for multiple-selection lists, where an index of -1 applies the flag to every
    // item.
    int SetSel(int index, BOOL select = TRUE) { return (int)Send(LB_SETSEL, (WPARAM)select, (LPARAM)index); }
    int GetCaretIndex() const { return (int)Send(LB_GETCARETINDEX); }
    int SetCaretIndex(int index, BOOL = TRUE) { return (int)Send(LB_SETCARETINDEX, (WPARAM)index); }
    int GetSelCount() const { return (int)Send(LB_GETSELCOUNT); }
    int GetSelItems(int max, LPINT items) const { return (int)Send(LB_GETSELITEMS, (WPARAM)max, (LPARAM)items); }
    // Returns the index the item got, which in a sorted list need not be the last; indexes kept
    // from before may then be out of date.
    int AddString(LPCSTR item) { return (int)Send(LB_ADDSTRING, 0, (LPARAM)item); }
    int DeleteString(UINT index) { return (int)Send(LB_DELETESTRING, index); }
    // Puts the item exactly where asked, even in a sorted list; an index of -1 appends it.
    int InsertString(int index, LPCSTR item) { return (int)Send(LB_INSERTSTRING, (WPARAM)index, (LPARAM)item); }
    void ResetContent() { Send(LB_RESETCONTENT); }
    // Matches by prefix, ignoring case. The search begins after start and wraps round to the top,
    // so -1 covers the whole list from its first item.
    int FindString(int start, LPCSTR item) const { return (int)Send(LB_FINDSTRING, (WPARAM)start, (LPARAM)item); }
    int FindStringExact(int start, LPCSTR item) const { return (int)Send(LB_FINDSTRINGEXACT, (WPARAM)start, (LPARAM)item); }
    int SelectString(int start, LPCSTR item) { return (int)Send(LB_SELECTSTRING, (WPARAM)start, (LPARAM)item); }

    virtual void DrawItem(LPDRAWITEMSTRUCT) {}
    virtual void MeasureItem(LPMEASUREITEMSTRUCT) {}
    // Called for a sorted owner-drawn list that keeps no strings. The base answer of 0 makes all
    // items equal, so such a list needs an override that returns a negative, zero or positive
    // order.
    virtual int CompareItem(LPCOMPAREITEMSTRUCT) { return 0; }
    virtual void DeleteItem(LPDELETEITEMSTRUCT) {}
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    LRESULT Send(UINT m, WPARAM w = 0, LPARAM l = 0) const { return ::SendMessage(m_hWnd, m, w, l); }
};

// An edit or static field joined to a drop-down list. The list part follows the same index and
// error rules as CListBox, while the selection in the edit field has its own calls.
class CComboBox : public CWnd {
public:
    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
    {
        return CWnd::Create(WC_COMBOBOXA, nullptr, style, rect, parent, id);
    }
    int GetCount() const { return (int)Send(CB_GETCOUNT); }
    int GetCurSel() const { return (int)Send(CB_GETCURSEL); }
    // An index of -1 clears both the selection and the text in the field.
    int SetCurSel(int index) { return (int)Send(CB_SETCURSEL, (WPARAM)index); }
    DWORD GetEditSel() const { return (DWORD)Send(CB_GETEDITSEL); }
    BOOL LimitText(int chars) { return (BOOL)Send(CB_LIMITTEXT, (WPARAM)chars); }
    // Both positions are cut to 16 bits, and an end of -1 becomes 0xFFFF, which the control reads
    // as the end of the text.
    BOOL SetEditSel(int start, int end) { return (BOOL)Send(CB_SETEDITSEL, 0, (LPARAM)MAKELONG((WORD)start, (WORD)end)); }
    DWORD_PTR GetItemData(int index) const { return (DWORD_PTR)Send(CB_GETITEMDATA, (WPARAM)index); }
    int SetItemData(int index, DWORD_PTR data) { return (int)Send(CB_SETITEMDATA, (WPARAM)index, (LPARAM)data); }
    void* GetItemDataPtr(int index) const { return (void*)Send(CB_GETITEMDATA, (WPARAM)index); }
    int SetItemDataPtr(int index, void* data) { return SetItemData(index, (DWORD_PTR)data); }
    // The buffer must hold GetLBTextLen(index) + 1 bytes, as the message carries no size.
    int GetLBText(int index, LPSTR buffer) const { return (int)Send(CB_GETLBTEXT, (WPARAM)index, (LPARAM)buffer); }
    void GetLBText(int index, CString& out) const;
    int GetLBTextLen(int index) const { return (int)Send(CB_GETLBTEXTLEN, (WPARAM)index); }
    // An index of -1 sets the height of the selection field instead of the list's items.
    int SetItemHeight(int index, UINT height) { return (int)Send(CB_SETITEMHEIGHT, (WPARAM)index, MAKELONG((WORD)height, 0)); }
    int GetItemHeight(int index) const { return (int)Send(CB_GETITEMHEIGHT, (WPARAM)index); }
    int FindStringExact(int start, LPCSTR item) const { return (int)Send(CB_FINDSTRINGEXACT, (WPARAM)start, (LPARAM)item); }
    int SetExtendedUI(BOOL extended = TRUE) { return (int)Send(CB_SETEXTENDEDUI, (WPARAM)extended); }
    BOOL GetExtendedUI() const { return (BOOL)Send(CB_GETEXTENDEDUI); }
    // The rectangle is in screen coordinates, so it needs converting before use inside the parent.
    void GetDroppedControlRect(LPRECT rect) const { Send(CB_GETDROPPEDCONTROLRECT, 0, (LPARAM)rect); }
    BOOL GetDroppedState() const { return (BOOL)Send(CB_GETDROPPEDSTATE); }
    void ShowDropDown(BOOL show = TRUE) { Send(CB_SHOWDROPDOWN, (WPARAM)show); }
    int AddString(LPCSTR item) { return (int)Send(CB_ADDSTRING, 0, (LPARAM)item); }
    int DeleteString(UINT index) { return (int)Send(CB_DELETESTRING, index); }
    int InsertString(int index, LPCSTR item) { return (int)Send(CB_INSERTSTRING, (WPARAM)index, (LPARAM)item); }
    void ResetContent() { Send(CB_RESETCONTENT); }
    int FindString(int start, LPCSTR item) const { return (int)Send(CB_FINDSTRING, (WPARAM)start, (LPARAM)item); }
    int SelectString(int start, LPCSTR item) { return (int)Send(CB_SELECTSTRING, (WPARAM)start, (LPARAM)item); }
    int GetTopIndex() const { return (int)Send(CB_GETTOPINDEX); }
    int SetTopIndex(int index) { return (int)Send(CB_SETTOPINDEX, (WPARAM)index); }
    int SetDroppedWidth(UINT width) { return (int)Send(CB_SETDROPPEDWIDTH, width); }
    int GetDroppedWidth() const { return (int)Send(CB_GETDROPPEDWIDTH); }
    void Clear() { Send(WM_CLEAR); }
    void Copy() { Send(WM_COPY); }
    void Cut() { Send(WM_CUT); }
    void Paste() { Send(WM_PASTE); }

    virtual void DrawItem(LPDRAWITEMSTRUCT) {}
    virtual void MeasureItem(LPMEASUREITEMSTRUCT) {}
    virtual int CompareItem(LPCOMPAREITEMSTRUCT) { return 0; }
    virtual void DeleteItem(LPDELETEITEMSTRUCT) {}
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    LRESULT Send(UINT m, WPARAM w = 0, LPARAM l = 0) const { return ::SendMessage(m_hWnd, m, w, l); }
};

// A progress bar. The methods that move the position return the one it had before the call.
class CProgressCtrl : public CWnd {
public:
    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
    {
        return CWnd::Create(PROGRESS_CLASSA, nullptr, style, rect, parent, id);
    }
    // Each limit is packed into 16 bits; a range up to 100000 needs SetRange32.
    void SetRange(short low, short high) { SendMessage(PBM_SETRANGE, 0, (LPARAM)MAKELONG((WORD)low, (WORD)high)); }
    void SetRange32(int low, int high) { SendMessage(PBM_SETRANGE32, (WPARAM)low, (LPARAM)high); }
    void GetRange(int& low, int& high) const
    {
        // The structure receives both limits in full, whereas the message's own return value could
        // carry only one of them.
        PBRANGE r{};
        ::SendMessage(m_hWnd, PBM_GETRANGE, 0, (LPARAM)&r);
        low = r.iLow;
        high = r.iHigh;
    }
    int GetPos() const { return (int)::SendMessage(m_hWnd, PBM_GETPOS, 0, 0); }
    int SetPos(int pos) { return (int)SendMessage(PBM_SETPOS, (WPARAM)pos, 0); }
    int OffsetPos(int delta) { return (int)SendMessage(PBM_DELTAPOS, (WPARAM)delta, 0); }
    int SetStep(int step) { return (int)SendMessage(PBM_SETSTEP, (WPARAM)step, 0); }
    // Advances by the amount given to SetStep. On passing the upper limit the bar starts again
    // from the low end, while OffsetPos stops at the limit.
    int StepIt() { return (int)SendMessage(PBM_STEPIT, 0, 0); }
    COLORREF SetBarColor(COLORREF c) { return (COLORREF)SendMessage(PBM_SETBARCOLOR, 0, (LPARAM)c); }
    COLORREF SetBkColor(COLORREF c) { return (COLORREF)SendMessage(PBM_SETBKCOLOR, 0, (LPARAM)c); }
};

// A trackbar. The line size is the step for an arrow key and the page size the step for Page Up,
// Page Down or a click in the channel.
class CSliderCtrl : public CWnd {
public:
    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
    {
        return CWnd::Create(TRACKBAR_CLASSA, nullptr, style, rect, parent, id);
    }
    int GetLineSize() const { return (int)Send(TBM_GETLINESIZE); }
    int SetLineSize(int size) { return (int)Send(TBM_SETLINESIZE, 0, (LPARAM)size); }
    int GetPageSize() const { return (int)Send(TBM_GETPAGESIZE); }
    int SetPageSize(int size) { return (int)Send(TBM_SETPAGESIZE, 0, (LPARAM)size); }
    int GetRangeMax() const { return (int)Send(TBM_GETRANGEMAX); }
    int GetRangeMin() const { return (int)Send(TBM_GETRANGEMIN); }
    void GetRange(int& low, int& high) const
    {
        low = GetRangeMin();
        high = GetRangeMax();
    }
    void SetRangeMin(int low, BOOL redraw = FALSE) { Send(TBM_SETRANGEMIN, (WPARAM)redraw, (LPARAM)low); }
    void SetRangeMax(int high, BOOL redraw = FALSE) { Send(TBM_SETRANGEMAX, (WPARAM)redraw, (LPARAM)high); }
    void SetRange(int low, int high, BOOL redraw = FALSE)
    {
        // The lower limit is sent without a redraw, so the slider is repainted at most once, after
        // both limits are in place.
        Send(TBM_SETRANGEMIN, FALSE, (LPARAM)low);
        Send(TBM_SETRANGEMAX, (WPARAM)redraw, (LPARAM)high);
    }
    int GetPos() const { return (int)Send(TBM_GETPOS); }
    void SetPos(int pos) { Send(TBM_SETPOS, TRUE, (LPARAM)pos); }
    // Takes effect only on a slider created with automatic ticks.
    void SetTicFreq(int freq) { Send(TBM_SETTICFREQ, (WPARAM)freq); }
    void GetThumbRect(LPRECT rect) const { Send(TBM_GETTHUMBRECT, 0, (LPARAM)rect); }
    void GetChannelRect(LPRECT rect) const { Send(TBM_GETCHANNELRECT, 0, (LPARAM)rect); }

private:
    LRESULT Send(UINT m, WPARAM w = 0, LPARAM l = 0) const { return ::SendMessage(m_hWnd, m, w, l); }
};

// One tooltip window that serves many tools. Each is identified by a window and an id, and later
// calls must repeat the pair given to AddTool.
class CToolTipCtrl : public CWnd {
public:
    using CWnd::Create;
    BOOL Create(CWnd* parent, DWORD style = 0);
    void Activate(BOOL activate) { SendMessage(TTM_ACTIVATE, (WPARAM)activate, 0); }
    // With the default text the control holds no string and asks for one by notification each time
    // the tip is about to show.
    BOOL AddTool(CWnd* window, LPCSTR text = LPSTR_TEXTCALLBACK, LPCRECT rect = nullptr, UINT_PTR id = 0);
    BOOL AddTool(CWnd* window, UINT textId, LPCRECT rect = nullptr, UINT_PTR id = 0);
    void UpdateTipText(LPCSTR text, CWnd* window, UINT_PTR id = 0);
    void UpdateTipText(UINT textId, CWnd* window, UINT_PTR id = 0);
    void GetText(CString& out, CWnd* window, UINT_PTR id = 0) const;
    void SetToolInfo(TOOLINFOA* info) { SendMessage(TTM_SETTOOLINFOA, 0, (LPARAM)info); }
    void FillInToolInfo(TOOLINFOA& info, CWnd* window, UINT_PTR id) const;
    // For tools added without subclassing, the tooltip sees mouse movement only through messages
    // relayed here, typically from the message loop.
    void RelayEvent(LPMSG msg) { SendMessage(TTM_RELAYEVENT, 0, (LPARAM)msg); }
    // Sets the three delays together, in proportion to the initial one: 500 ms gives 100 ms
    // between tools and 5000 ms on screen.
    void SetDelayTime(UINT delay) { SendMessage(TTM_SETDELAYTIME, TTDT_AUTOMATIC, (LPARAM)(INT)delay); }
    void SetDelayTime(DWORD which, int delay) { SendMessage(TTM_SETDELAYTIME, which, (LPARAM)MAKELONG((WORD)delay, 0)); }
    int GetDelayTime(DWORD which) const { return (int)::SendMessage(m_hWnd, TTM_GETDELAYTIME, which, 0); }
    int GetToolCount() const { return (int)::SendMessage(m_hWnd, TTM_GETTOOLCOUNT, 0, 0); }
    // Setting a width also allows tips of several lines; -1 goes back to a single line of any
    // width.
    int SetMaxTipWidth(int width) { return (int)SendMessage(TTM_SETMAXTIPWIDTH, 0, (LPARAM)width); }
    void Pop() { SendMessage(TTM_POP, 0, 0); }
};

// Owns one image list handle and destroys it with the object. Copying is disabled because two
// owners would destroy the same list twice; Detach is the way to hand the list on.
class CImageList {
public:
    CImageList() = default;
    ~CImageList() { DeleteImageList(); }
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;

    BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
    BOOL DeleteImageList();
    BOOL Attach(HIMAGELIST list);
    HIMAGELIST Detach();
    HIMAGELIST GetSafeHandle() const { return m_hImageList; }
    operator HIMAGELIST() const { return m_hImageList; }
    int GetImageCount() const { return ImageList_GetImageCount(m_hImageList); }
    int Add(CBitmap* image, CBitmap* mask);
    int Add(CBitmap* image, COLORREF mask);
    BOOL Remove(int index) { return ImageList_Remove(m_hImageList, index); }
    COLORREF SetBkColor(COLORREF colour) { return ImageList_SetBkColor(m_hImageList, colour); }
    COLORREF GetBkColor() const { return ImageList_GetBkColor(m_hImageList); }
    BOOL GetImageInfo(int index, IMAGEINFO* info) const { return ImageList_GetImageInfo(m_hImageList, index, info); }
    BOOL Draw(CDC* dc, int index, POINT at, UINT style);

    HIMAGELIST m_hImageList = nullptr;
};

// Wraps a menu handle and, unless it is a temporary object from FromHandle, destroys the menu with
// itself. A menu that a window or a parent menu has taken over is destroyed by that owner, so its
// CMenu must be detached first.
class CMenu {
public:
    CMenu() = default;
    virtual ~CMenu() { DestroyMenu(); }
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    // A menu object for a handle, kept for the process's life (the framework's temporary map).
    static CMenu* FromHandle(HMENU menu);
    // Replaces the held handle without destroying it, so detach or destroy the earlier menu first.
    // A null handle is refused, which is how a failed CreateMenu reports FALSE.
    BOOL Attach(HMENU menu);
    HMENU Detach();
    // The handle, or null when none is attached (a caller holding a possibly null CMenu* tests
    // the pointer itself: a member function is never called through a null one).
    HMENU GetSafeHmenu() const { return m_hMenu; }
    operator HMENU() const { return m_hMenu; }

    BOOL CreateMenu() { return Attach(::CreateMenu()); }
    BOOL CreatePopupMenu() { return Attach(::CreatePopupMenu()); }
    BOOL DestroyMenu();
    // With MF_POPUP the id is the submenu's handle, hence its pointer-sized type, and the submenu
    // then belongs to this menu.
    BOOL AppendMenu(UINT flags, UINT_PTR id = 0, LPCSTR text = nullptr) { return ::AppendMenuA(m_hMenu, flags, id, text); }
    BOOL InsertMenu(UINT position, UINT flags, UINT_PTR id = 0, LPCSTR text = nullptr)
    {
        return ::InsertMenuA(m_hMenu, position, flags, id, text);
    }
    BOOL ModifyMenu(UINT position, UINT flags, UINT_PTR id = 0, LPCSTR text = nullptr)
    {
        return ::ModifyMenuA(m_hMenu, position, flags, id, text);
    }
    // Destroys a submenu opened by the item as well; RemoveMenu takes the item out but leaves its
    // submenu alive for reuse.
    BOOL DeleteMenu(UINT position, UINT flags) { return ::DeleteMenu(m_hMenu, position, flags); }
    BOOL RemoveMenu(UINT position, UINT flags) { return ::RemoveMenu(m_hMenu, position, flags); }
    UINT GetMenuItemCount() const { return (UINT)::GetMenuItemCount(m_hMenu); }
    // An item that opens a submenu gives 0xFFFFFFFF, as does a position that does not exist.
    UINT GetMenuItemID(int position) const { return ::GetMenuItemID(m_hMenu, position); }
    UINT GetMenuState(UINT id, UINT flags) const { return ::GetMenuState(m_hMenu, id, flags); }
    int GetMenuString(UINT id, LPSTR buffer, int max, UINT flags) const
    {
        return ::GetMenuStringA(m_hMenu, id, buffer, max, flags);
    }
    int GetMenuString(UINT id, CString& out, UINT flags) const;
    // The object belongs to the map behind FromHandle, so callers must not delete it. An item
    // without a submenu gives null.
    CMenu* GetSubMenu(int position) const { return FromHandle(::GetSubMenu(m_hMenu, position)); }
    // The item is found by command id unless check includes MF_BYPOSITION. Returns the earlier
    // state, or 0xFFFFFFFF when there is no such item.
    UINT CheckMenuItem(UINT id, UINT check) { return (UINT)::CheckMenuItem(m_hMenu, id, check); }
    UINT EnableMenuItem(UINT id, UINT enable) { return (UINT)::EnableMenuItem(m_hMenu, id, enable); }
    BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* window, LPCRECT rect = nullptr)
    {
        // With TPM_RETURNCMD in the flags the result is the chosen command's id, or 0 when nothing
        // was chosen, so it should not be compared with TRUE.
        return ::TrackPopupMenu(m_hMenu, flags, x, y, 0, window ? window->m_hWnd : nullptr, rect);
    }

    HMENU m_hMenu = nullptr;

private:
    bool m_temporary = false;  // made by FromHandle: never owns its menu
};

// The window's system menu as a menu object (CWnd::GetSystemMenu).
CMenu* KvAfxGetSystemMenu(const CWnd* window, BOOL revert);
