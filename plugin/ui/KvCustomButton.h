// A button that paints itself completely (push buttons, check boxes) through an offscreen
// device context, while the standard button window procedure keeps its check and push state.
#pragma once

#include "plugin/ui/KvAfx.h"
#include "plugin/ui/KvOffscreenDC.h"
#include "plugin/ui/KvSysColourTable.h"

class KvCustomButton : public CButton {
public:
    KvCustomButton();
    ~KvCustomButton() override;

    // Null means the shared table.
    void SetColourTable(KvSysColourTable* colours);
    KvSysColourTable* GetColourTable() const { return m_colours; }
    // Draws into the painter and copies the picture to the window at once.
    void Redraw();
    void SetState(bool pushed);
    // BM_SETCHECK with 0, 1 or 2 (indeterminate).
    void SetCheck(int check);
    void DrawContent(CDC* dc, CRect rect, bool isPush, bool enabled, bool focused);
    void DrawTick(CDC* dc, CRect rect, COLORREF colour);

    // Own virtual operations, in slot order.
    virtual void Draw(CDC* dc);
    virtual void DrawPushButton(CDC* dc, CRect rect, UINT state, bool enabled, bool focused, bool isDefault);
    virtual void DrawCheckBox(CDC* dc, CRect rect, UINT state, bool enabled, bool focused);
    virtual void DrawRadioButton(CDC* dc, CRect rect, UINT state, bool enabled, bool focused);
    virtual void DrawGroupBox(CDC* dc, CRect rect, UINT state, bool enabled, bool focused);
    virtual void Invalidate();
    virtual void Click();
    virtual void OnPressed() {}
    virtual void OnReleased() {}
    virtual void OnCancelled() {}

    bool IsTracking() const { return m_tracking; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void Paint();

    KvSysColourTable* m_colours;
    KvOffscreenDC m_painter;
    bool m_tracking = false;

private:
    bool PointInClient(LPARAM lParam);
    LRESULT DefaultLocked(UINT message, WPARAM wParam, LPARAM lParam);
    void CheckRadioGroup();
};
