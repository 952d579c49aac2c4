// The colour selector: a button-like window showing the current colour with a drop arrow, which
// opens the palette popup below itself. It keeps the mouse capture while the popup is open or
// while picking a colour from the screen, and handles every mouse and key event, also those over
// the popup. A committed change is reported to the parent.
#pragma once

#include "plugin/ui/KvColourSelectorPopup.h"
#include "plugin/ui/KvOffscreenDC.h"

// Takes the initial colour in and the chosen colour out; true when the user chose.
typedef bool (*KvColourChooser)(COLORREF& colour);
// Runs the colour dialog (CColorDialog, fully open) on the colour.
bool KvDefaultColourChooser(COLORREF& colour);

// The picking cursor.
constexpr UINT kKvPickerCursorId = 1012;

class KvColourSelector : public CWnd, public KvColourSelectorPopupTarget {
public:
    KvColourSelector(CWnd* pickSource, DWORD flags);
    explicit KvColourSelector(DWORD flags);
    KvColourSelector(bool initNow, DWORD flags);
    ~KvColourSelector() override;

    void Init();
    // Null installs KvDefaultColourChooser.
    static void SetColourChooser(KvColourChooser chooser);

    bool IsPopupOpen() const { return m_popupOpen; }
    bool IsPicking() const { return m_picking; }
    KvColourSelectorPopup* GetPopup() const { return m_popup; }
    void SetPickSource(CWnd* source) { m_pickSource = source; }

    void SetColour(COLORREF colour, bool first) override;
    void SetName(const CString& name, bool first) override;
    void SetIndeterminate(bool indeterminate) override;
    void SetNone(BOOL none) override;

    virtual void NotifyParent();
    BOOL PreTranslateMessage(MSG* msg) override;

    // The colour under a client point: the answer of a pick source's child to the colour query,
    // else the screen's pixel.
    COLORREF PickColourAt(CPoint clientPoint);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Construct(CWnd* pickSource, bool initNow);
    void OpenPopup(bool fromMouse, CPoint point);
    void ClosePopup();
    bool IsCustomValue() const;
    bool IsPickerValue() const;
    void RunChooser();
    void StartPicking();
    void EndPicking();
    void Repaint(bool erase);
    bool InsidePopup(CPoint screenPoint) const;

    void OnLButtonDown(CPoint point);
    void OnLButtonUp(CPoint point);
    void OnMouseMove(CPoint point);
    void OnRButtonDown();
    bool OnKeyDown(UINT key);
    void OnKillFocus(HWND newFocus);
    void Paint(CDC* dc);

    KvColourSelectorPopup* m_popup = nullptr;
    bool m_popupOpen = false;
    CPoint m_downPoint;
    bool m_picking = false;
    KvOffscreenDC m_painter;
    CWnd* m_pickSource = nullptr;
};
