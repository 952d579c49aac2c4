// The colour selector's value and palette description: labels, cell layout, flags, the custom
// colours and the named entries. The popup reads and writes it; the application talks to the
// selector through it.
#pragma once

#include "plugin/ui/KvAfx.h"

// Selector flags.
enum : DWORD {
    KVCS_STANDARD_COLOURS = 1,  // the grid starts with the 20 standard colours
    KVCS_RELOAD_CUSTOM = 2,     // the custom colours are reloaded each time the popup opens
    KVCS_CUSTOM_ENTRY = 4,      // the first named row is "Custom" (opens the colour chooser)
    KVCS_NOTIFY_COMMAND = 8,    // changes are reported with WM_COMMAND instead of WM_NOTIFY
    KVCS_PICKER_ENTRY = 16,     // the "Colour Picker" entry is added to the named entries
};

// The colour query sent to windows under the cursor while picking (WM_USER + 10): wParam the
// screen point (x low, y high 16 bits), lParam the address of a colour preset to 0xFFFFFFFF.
#define KVCS_WM_QUERYCOLOUR (WM_USER + 10)

constexpr int kKvStandardColourCount = 20;
extern const COLORREF KvStandardColours[kKvStandardColourCount];

// String resources of the two labels.
constexpr UINT kKvCustomLabelId = 1;
constexpr UINT kKvPickerLabelId = 2;

class KvColourSelectorPopupTarget {
public:
    explicit KvColourSelectorPopupTarget(DWORD flags);
    virtual ~KvColourSelectorPopupTarget();
    KvColourSelectorPopupTarget(const KvColourSelectorPopupTarget&) = delete;
    KvColourSelectorPopupTarget& operator=(const KvColourSelectorPopupTarget&) = delete;

    void Init();

    // first clears the indeterminate state; a later call with another value sets it, and then
    // the earlier value stays.
    virtual void SetColour(COLORREF colour, bool first);
    virtual void SetName(const CString& name, bool first);
    virtual void SetIndeterminate(bool indeterminate);
    virtual void SetNone(BOOL none);

    bool IsColour() const { return m_isColour; }
    bool IsName() const { return !m_isColour; }
    bool IsIndeterminate() const { return m_indeterminate != 0; }
    bool IsNone() const { return m_none != FALSE; }
    bool GetColour(COLORREF& out) const;
    // The colour, or 0xFFFFFFFF when the value is a named entry.
    COLORREF GetColourValue() const { return m_isColour ? m_colour : 0xFFFFFFFFu; }
    bool GetName(CString& out) const;
    CString GetValueText() const { return m_isColour ? CString() : m_name; }

    // Adds a named entry at the head unless it is there already.
    bool AddName(const CString& text);
    bool AddNameFromResource(HINSTANCE module, UINT stringId);
    void SetCustomLabel(const CString& label) { m_customLabel = label; }
    const CString& GetCustomLabel() const { return m_customLabel; }
    const CString& GetPickerLabel() const { return m_pickerLabel; }

    void SaveState();
    void RestoreState();
    // The colour dialog's 16 saved custom colours without standard colours (when the grid has
    // them) and repeats, first occurrences kept in order.
    void LoadCustomColours();
    void SetCustomColours(const COLORREF* colours, int count);
    void SetOwnerWindow(HWND owner) { m_owner = owner; }
    HWND GetOwnerWindow() const { return m_owner; }

    // The palette as the popup shows it.
    int GetColourCount() const;
    COLORREF GetPaletteColour(int index) const;
    int GetCustomColourCount() const { return m_customCount; }
    int GetNamedRowCount() const;
    CString GetNamedRowText(int row) const;
    int GetColumns() const { return m_columns < 1 ? 1 : m_columns; }
    DWORD GetFlags() const { return m_flags; }
    CSize GetCellSize() const { return m_cellSize; }
    int GetMargin() const { return m_margin; }
    int GetGap() const { return m_gap; }
    COLORREF GetChooserColour() const { return m_chooserColour; }
    void SetChooserColour(COLORREF colour) { m_chooserColour = colour; }
    void SetColumns(int columns) { m_columns = columns; }

protected:
    HWND m_owner = nullptr;
    CString m_customLabel;
    CString m_pickerLabel;
    CSize m_cellSize;
    int m_margin = 2;
    int m_gap = 0;
    int m_columns = 5;
    DWORD m_flags;
    COLORREF* m_custom = nullptr;
    int m_customCount = 0;
    CStringList m_names;  // new names at the head
    BOOL m_isColour = TRUE;
    CString m_name;
    COLORREF m_colour = 0;
    COLORREF m_chooserColour = 0;
    BYTE m_indeterminate = 0;
    BOOL m_none = FALSE;

    struct Saved {
        BOOL isColour = TRUE;
        CString name;
        COLORREF colour = 0;
        BYTE indeterminate = 0;
    } m_saved;

    friend class KvColourSelectorPopup;
};
