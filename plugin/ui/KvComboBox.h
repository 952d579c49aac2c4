// A combo box with its own text and background colours, a greyed-text state (a value shown that
// is not the current selection) and Enter reported to the parent.
#pragma once

#include "plugin/ui/KvAfx.h"

class KvComboBox : public CComboBox {
public:
    KvComboBox();
    ~KvComboBox() override;

    // The background brush keeps the colour it was made with.
    void SetColours(COLORREF text, COLORREF background, COLORREF greyText);
    void SetGreyed(bool greyed);
    bool IsGreyed() const { return m_greyed; }
    bool IsDropped() const { return m_dropped; }
    // force: select index and clear the greyed state. Otherwise a differing selection only greys
    // the text.
    void SelectItem(int index, bool force);
    void GetText(CString& out);
    void SelectString(const char* text, bool exact);
    bool HasFocus();
    virtual void OnColoursChanged() {}

    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void NotifyParentCode0();

    bool m_dropped = false;
    bool m_unused = false;
    bool m_greyed = false;
    COLORREF m_textColour;
    COLORREF m_backgroundColour;
    COLORREF m_greyTextColour;
    CBrush m_backgroundBrush;
};
