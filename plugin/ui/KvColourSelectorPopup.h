// The colour selector's palette window: a grid of colour cells and a column of named rows. It
// paints, lays itself out and turns a point or an arrow key into a new value of its target; the
// selector, which keeps the mouse capture, gives it every input.
#pragma once

#include "plugin/ui/KvColourSelectorPopupTarget.h"

// Icon resources of the named rows.
constexpr UINT kKvCustomIconId = 1013;
constexpr UINT kKvPickerIconId = 1014;

class KvColourSelectorPopup : public CWnd {
public:
    explicit KvColourSelectorPopup(KvColourSelectorPopupTarget* target);
    ~KvColourSelectorPopup() override;

    bool Create();
    using CWnd::Create;  // the window's own form, beside the palette's
    // Lays the palette out and shows it with its top-left corner at the screen point, kept on the
    // owner's monitor.
    void ShowAt(int x, int y);
    void Hide();
    // The value under the screen point; repaints when it changed.
    void HoverAt(CPoint screenPoint);
    // Moves the value with an arrow key; beeps at the palette's edges.
    void MoveSelection(UINT key);

    bool IsCreated() const { return m_created; }
    const CRect& GetGridRect() const { return m_gridRect; }
    const CRect& GetNamesRect() const { return m_namesRect; }
    CSize GetPitch() const { return m_pitch; }
    int GetTextHeight() const { return m_textHeight; }
    int GetRowHeight() const { return m_textHeight + 2 * m_target->m_margin; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Layout();
    void Paint(CDC* dc);
    void PaintNamedRows(CDC* dc);
    void PaintCells(CDC* dc);
    void ApplyColourIndex(int index);
    bool ApplyNamedIndex(int index);

    KvColourSelectorPopupTarget* m_target;
    COLORREF m_face, m_text, m_highlight, m_highlightText;
    CRect m_namesRect;
    int m_textHeight = 0;
    CRect m_gridRect;
    CSize m_pitch;
    bool m_created = false;
    int m_columns = 1;
};
