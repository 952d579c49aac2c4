/*
 * Shows a palette popup and edits the value held in its target, keeping no selection of its own.
 * ShowAt creates the window on demand, runs Layout and then places it. The rectangles, pitch and
 * column count that Layout leaves behind serve both HoverAt's hit tests and the painting, so a
 * change of the target's colours, names or sizes needs another ShowAt. HoverAt and MoveSelection
 * write the colour or name straight into the target and invalidate; painting then finds the
 * highlighted entry by comparing with the target.
 */
#include "plugin/ui/KvColourSelectorPopup.h"

#include "plugin/ui/KvCtlResources.h"

// The target is held as a plain pointer that is not freed here, so it must be non-null and outlive
// the popup. The system colours are read once, at construction.
KvColourSelectorPopup::KvColourSelectorPopup(KvColourSelectorPopupTarget* target)
    : m_target(target), m_face(GetSysColor(COLOR_3DFACE)), m_text(GetSysColor(COLOR_WINDOWTEXT)),
      m_highlight(GetSysColor(COLOR_HIGHLIGHT)), m_highlightText(GetSysColor(COLOR_WINDOW)), m_pitch(0, 0)
{
}

KvColourSelectorPopup::~KvColourSelectorPopup()
{
    // Destroying the window at this point lets WM_DESTROY still reach this class's WindowProc; in
    // the base destructor the virtual call would no longer get here.
    if (m_hWnd)
        DestroyWindow();
}

bool KvColourSelectorPopup::Create()
{
    // The position and the 100 by 100 size are placeholders that ShowAt replaces through
    // MoveWindow.
    if (!CreateEx(0, KvCtlWindowClass(CS_HREDRAW | CS_VREDRAW), "KvColourSelectorPopup", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100,
                  m_target->GetOwnerWindow(), nullptr))
        return false;
    m_created = true;
    return true;
}

// With 18 pixel cells, margin 2 and gap 0 the pitch is 18 + 4 = 22, so 20 colours in 5 columns
// give 4 rows and a grid from (2, 2) to (112, 90). At a text height of 13 a named row is 17 high,
// and a single one ends at 107. The offset of 2 leaves room for the raised border that Paint
// draws.
void KvColourSelectorPopup::Layout()
{
    {
        CClientDC dc(this);
        // This must be the font Paint selects, or the row height would not fit the drawn text.
        CGdiObject* old = dc.SelectStockObject(DEFAULT_GUI_FONT);
        TEXTMETRIC tm = {};
        dc.GetTextMetrics(&tm);
        m_textHeight = tm.tmHeight;
        if (old)
            dc.SelectObject(old);
    }
    const KvColourSelectorPopupTarget& t = *m_target;
    m_pitch = CSize(t.m_cellSize.cx + 2 * t.m_margin + t.m_gap, t.m_cellSize.cy + 2 * t.m_margin + t.m_gap);
    m_columns = t.GetColumns();
    // Rounds up so that a short last row counts: 23 colours in 5 columns give 27 / 5 = 5 rows. The
    // column count must not be zero.
    const int rows = (t.GetColourCount() + m_columns - 1) / m_columns;
    m_gridRect = CRect(t.m_gap, t.m_gap, m_columns * m_pitch.cx + t.m_gap, rows * m_pitch.cy + t.m_gap);
    m_gridRect.OffsetRect(2, 2);
    m_namesRect = CRect(2, m_gridRect.bottom, m_gridRect.right, m_gridRect.bottom + t.GetNamedRowCount() * GetRowHeight());
}

void KvColourSelectorPopup::ShowAt(int x, int y)
{
    if (!m_created && !Create())
        return;
    Layout();
    // The width adds both borders, 110 + 4 in Layout's example. The bottom is measured from the
    // client's top and already contains the upper border, so only 2 more are added: 107 + 2.
    CRect window(x, y, x + m_namesRect.Width() + 4, y + m_namesRect.bottom + 2);
    MONITORINFO info = {};
    info.cbSize = sizeof info;
    HMONITOR monitor = MonitorFromWindow(m_target->GetOwnerWindow(), MONITOR_DEFAULTTONEAREST);
    if (monitor && GetMonitorInfo(monitor, &info)) {
        // Right and bottom are corrected before left and top, so a palette larger than the monitor
        // keeps its top-left corner visible and overflows on the far sides.
        const RECT& m = info.rcMonitor;
        if (window.right > m.right)
            window.OffsetRect(m.right - window.right, 0);
        if (window.bottom > m.bottom)
            window.OffsetRect(0, m.bottom - window.bottom);
        if (window.left < m.left)
            window.OffsetRect(m.left - window.left, 0);
        if (window.top < m.top)
            window.OffsetRect(0, m.top - window.top);
    }
    MoveWindow(&window, TRUE);
    // Shown without activation, so the selector keeps the focus while the palette is open.
    ShowWindow(SW_SHOWNOACTIVATE);
}

void KvColourSelectorPopup::Hide()
{
    if (m_created && m_hWnd)
        ShowWindow(SW_HIDE);
}

void KvColourSelectorPopup::HoverAt(CPoint point)
{
    ScreenToClient(&point);
    KvColourSelectorPopupTarget& t = *m_target;
    const BOOL wasColour = t.m_isColour;
    const COLORREF oldColour = t.m_colour;
    const CString oldName = t.m_name;
    if (m_namesRect.PtInRect(point)) {
        // With the custom entry present, the first row becomes -1 and stands for the custom label,
        // while the second becomes 0, the head of the name list.
        int r = (point.y - m_namesRect.top) / GetRowHeight();
        if (t.m_flags & KVCS_CUSTOM_ENTRY)
            --r;
        if (r == -1) {
            t.m_name = t.m_customLabel;
        } else {
            POSITION pos = t.m_names.FindIndex(r);
            if (pos)
                t.m_name = t.m_names.GetAt(pos);
        }
        t.m_isColour = FALSE;
        t.m_indeterminate = 0;
    } else if (m_gridRect.PtInRect(point)) {
        // With a pitch of 22 and 5 columns, client point (50, 30) is 48 / 22 = column 2 and 28 /
        // 22 = row 1, hence index 7. The blank end of a short last row gives an index past the
        // count and leaves the value alone.
        const int index = (point.x - m_gridRect.left) / m_pitch.cx + ((point.y - m_gridRect.top) / m_pitch.cy) * m_columns;
        if (index >= 0 && index < t.GetColourCount()) {
            t.m_isColour = TRUE;
            t.m_colour = t.GetPaletteColour(index);
            t.m_indeterminate = 0;
        }
    }
    // Only the half of the value in use is compared, so a stale colour behind a name, or the
    // reverse, causes no repaint.
    const bool changed = wasColour != t.m_isColour || (t.m_isColour && oldColour != t.m_colour) ||
                         (!t.m_isColour && oldName != t.m_name);
    if (changed && m_hWnd)
        Invalidate(FALSE);
}

void KvColourSelectorPopup::ApplyColourIndex(int index)
{
    m_target->m_isColour = TRUE;
    m_target->m_colour = m_target->GetPaletteColour(index);
}

// Returns false and writes nothing when there are no named rows, which lets MoveSelection leave
// the target untouched.
bool KvColourSelectorPopup::ApplyNamedIndex(int index)
{
    KvColourSelectorPopupTarget& t = *m_target;
    if (t.GetNamedRowCount() == 0)
        return false;
    t.m_isColour = FALSE;
    t.m_name = t.GetNamedRowText(index);
    return true;
}

void KvColourSelectorPopup::MoveSelection(UINT key)
{
    if (key != VK_LEFT && key != VK_UP && key != VK_RIGHT && key != VK_DOWN)
        return;
    KvColourSelectorPopupTarget& t = *m_target;
    const int colours = t.GetColourCount();
    const int rows = t.GetNamedRowCount();
    const int columns = t.GetColumns();
    int index = -1;
    if (t.m_isColour) {
        for (int i = 0; i < colours; ++i)
            if (t.GetPaletteColour(i) == t.m_colour)
                index = i;
    } else {
        for (int r = 0; r < rows; ++r)
            if (t.GetNamedRowText(r) == t.m_name)
                index = r;
    }
    bool onColours = t.m_isColour != FALSE;
    // A value that is not in the palette has no place to move from, so whichever arrow was pressed
    // selects the first colour, or the first named row if there are no colours.
    if (index < 0) {
        index = 0;
        onColours = colours > 0;
    } else if (onColours) {
        int row = index / columns, column = index % columns;
        if (key == VK_LEFT)
            --column;
        else if (key == VK_RIGHT)
            ++column;
        else if (key == VK_UP)
            --row;
        else
            ++row;
        if (row < 0 || column < 0 || column >= columns) {
            MessageBeep(0xFFFFFFFF);
            return;
        }
        index = row * columns + column;
        // Moving past the last colour enters the named rows: of 20 colours in 5 columns, Down from
        // 17 gives 4 * 5 + 2 = 22 and selects row 0. Right from the last cell of a short row leads
        // there too.
        if (index >= colours) {
            index = 0;
            onColours = false;
        }
    } else {
        if (key == VK_LEFT || key == VK_RIGHT) {
            MessageBeep(0xFFFFFFFF);
            return;
        }
        index += key == VK_UP ? -1 : 1;
        if (index >= rows) {
            MessageBeep(0xFFFFFFFF);
            return;
        }
        if (index < 0) {
            if (colours == 0) {
                MessageBeep(0xFFFFFFFF);
                return;
            }
            // Up from the first named row goes to the first cell of the last colour row: 19 - 19 %
            // 5 = 15 for 20 colours, 22 - 22 % 5 = 20 for 23.
            index = (colours - 1) - ((colours - 1) % columns);
            onColours = true;
        }
    }
    if (onColours)
        ApplyColourIndex(index);
    else if (!ApplyNamedIndex(index))
        return;
    t.m_indeterminate = 0;
    if (m_hWnd)
        Invalidate(FALSE);
}

void KvColourSelectorPopup::PaintNamedRows(CDC* dc)
{
    const KvColourSelectorPopupTarget& t = *m_target;
    const int rowHeight = GetRowHeight();
    for (int r = 0; r < t.GetNamedRowCount(); ++r) {
        const CString text = t.GetNamedRowText(r);
        CRect row(m_namesRect.left, m_namesRect.top + r * rowHeight, m_namesRect.right,
                  m_namesRect.top + (r + 1) * rowHeight);
        const bool selected = !t.m_isColour && t.m_name == text;
        dc->FillSolidRect(&row, selected ? m_highlight : m_face);
        dc->SetTextColor(selected ? m_highlightText : m_text);
        dc->SetBkMode(TRANSPARENT);
        // The indent of one row height keeps the text clear of the icon, a square of the text
        // height at the row's left.
        dc->TextOut(row.left + t.m_margin + rowHeight, row.top + t.m_margin, text, text.GetLength());
        // The icon is chosen by the row's text and not its position, so a name equal to
        // m_pickerLabel gets the picker icon wherever it stands in the list.
        UINT icon = 0;
        if (text == t.m_customLabel)
            icon = kKvCustomIconId;
        else if (text == t.m_pickerLabel)
            icon = kKvPickerIconId;
        if (!icon)
            continue;
        HICON picture = KvCtlLoadIcon(icon);
        if (!picture)
            continue;
        DrawIconEx(dc->GetSafeHdc(), row.left + t.m_margin, row.top + t.m_margin, picture, m_textHeight, m_textHeight,
                   0, nullptr, DI_NORMAL);
        DestroyIcon(picture);
    }
}

void KvColourSelectorPopup::PaintCells(CDC* dc)
{
    const KvColourSelectorPopupTarget& t = *m_target;
    const int count = t.GetColourCount();
    // PS_INSIDEFRAME keeps the thick pen within the cell's rectangle, so a highlight does not
    // spill onto its neighbours.
    CPen highlightPen(PS_INSIDEFRAME, t.m_margin, m_highlight);
    CPen facePen(PS_INSIDEFRAME, t.m_margin, m_face);
    CGdiObject* oldBrush = dc->SelectStockObject(HOLLOW_BRUSH);
    CPen* oldPen = dc->SelectObject(&facePen);
    for (int i = 0; i < count; ++i) {
        // From outside in, a 22 pixel cell has a frame of 2, a sunken edge of 2 and a colour field
        // of 22 - 4 - 4 = 14.
        CRect cell(CPoint(m_gridRect.left + m_pitch.cx * (i % m_columns), m_gridRect.top + m_pitch.cy * (i / m_columns)),
                   CSize(m_pitch.cx - t.m_gap, m_pitch.cy - t.m_gap));
        const COLORREF colour = t.GetPaletteColour(i);
        dc->FillSolidRect(&cell, m_face);
        dc->SelectObject(t.m_isColour && t.m_colour == colour ? &highlightPen : &facePen);
        dc->Rectangle(&cell);
        cell.DeflateRect(t.m_margin, t.m_margin);
        dc->DrawEdge(&cell, EDGE_SUNKEN, BF_RECT);
        cell.DeflateRect(2, 2);
        dc->FillSolidRect(&cell, colour);
    }
    // The local pens must be out of the DC before they are destroyed at the end of the method.
    dc->SelectObject(oldPen);
    if (oldBrush)
        dc->SelectObject(oldBrush);
    if (count % m_columns) {
        const int left = m_gridRect.left + m_pitch.cx * (count % m_columns);
        const int top = m_gridRect.top + m_pitch.cy * (count / m_columns);
        dc->FillSolidRect(left, top, m_gridRect.right - left, m_pitch.cy, m_face);
    }
}

void KvColourSelectorPopup::Paint(CDC* dc)
{
    CRect client;
    GetClientRect(&client);
    dc->DrawEdge(&client, EDGE_RAISED, BF_RECT);
    client.DeflateRect(2, 2);
    dc->FillSolidRect(&client, m_face);
    CGdiObject* oldFont = dc->SelectStockObject(DEFAULT_GUI_FONT);
    PaintNamedRows(dc);
    PaintCells(dc);
    if (oldFont)
        dc->SelectObject(oldFont);
}

LRESULT KvColourSelectorPopup::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        CPaintDC dc(this);
        Paint(&dc);
        return 0;
    }
    // Paint covers the whole client area, so erasing first would only add flicker.
    case WM_ERASEBKGND:
        return TRUE;
    // A click on the palette must not take the activation from the selector's window.
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    case WM_DESTROY:
        // Clearing the flag makes the next ShowAt create a new window.
        m_created = false;
        break;
    default:
        break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}
