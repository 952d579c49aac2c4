// The framework's common dialog classes: CFileDialog (Explorer style, with the caller's child
// template and its notifications) and CColorDialog (with the module's saved custom colours).
#pragma once

#include "platform/afx/KvAfxWin.h"
#include "platform/afx/KvAfxWnd.h"
#include "platform/ui/KvUiCommonDialogs.h"

class CCommonDialog : public CDialog {
public:
    explicit CCommonDialog(CWnd* parent) : m_parent(parent) {}

protected:
    HWND OwnerHandle() const;
    CWnd* m_parent;
};

class CFileDialog : public CCommonDialog {
public:
    // The filter is "label|patterns|label|patterns||".
    explicit CFileDialog(BOOL openFileDialog, LPCSTR defaultExtension = nullptr, LPCSTR fileName = nullptr,
                         DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCSTR filter = nullptr,
                         CWnd* parent = nullptr, DWORD size = 0);

    INT_PTR DoModal() override;

    // While the dialog runs: what it shows now; afterwards: what the user chose.
    CString GetPathName() const;
    CString GetFileName() const;
    BOOL GetReadOnlyPref() const { return (m_ofn.Flags & OFN_READONLY) ? TRUE : FALSE; }

    OPENFILENAMEA m_ofn;
    BOOL m_bOpenFileDialog;

protected:
    virtual void OnInitDone() {}
    virtual void OnFileNameChange() {}
    virtual void OnFolderChange() {}
    virtual void OnTypeChange() {}
    virtual BOOL OnFileNameOK() { return FALSE; }
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    static UINT_PTR Hook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    // The Explorer dialog itself (this object's window is its child dialog).
    HWND FileDialogWindow() const;

    char m_fileName[MAX_PATH * 4];
    char m_fileTitle[MAX_PATH];
    std::string m_filter;
    std::string m_defaultExtension;
    bool m_running = false;
};

class CColorDialog : public CCommonDialog {
public:
    explicit CColorDialog(COLORREF initial = 0, DWORD flags = 0, CWnd* parent = nullptr);

    INT_PTR DoModal() override;
    COLORREF GetColor() const { return m_cc.rgbResult; }
    void SetCurrentColor(COLORREF colour) { m_cc.rgbResult = colour; }

    // The 16 custom colours shared by every colour dialog of the module (white at first).
    static COLORREF* GetSavedCustomColors();
    static COLORREF clrSavedCustom[16];

    CHOOSECOLORA m_cc;

protected:
    virtual BOOL OnColorOK() { return FALSE; }
};
