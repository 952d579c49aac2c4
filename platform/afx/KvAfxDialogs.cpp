/*
 * Wraps the platform's file and colour pickers in modal dialog objects. A constructor fills the
 * platform structure kept in the object, the caller may still adjust it, and DoModal adds the
 * owner window, runs the picker and leaves the result in that structure. For the file picker, Hook
 * ties the object to the child dialog at WM_INITDIALOG, notifications then reach the virtual
 * handlers through OnNotify, and DoModal unties the window at the end. The structures point into
 * the object or at shared storage, so the object must stay in place while its dialog runs.
 */
#include "platform/afx/KvAfxDialogs.h"

#include <cstring>

HWND CCommonDialog::OwnerHandle() const
{
    // An explicit parent wins over the main window; with neither, the dialog has no owner.
    if (m_parent)
        return m_parent->m_hWnd;
    CWnd* main = AfxGetMainWnd();
    return main ? main->m_hWnd : nullptr;
}

// ---- file dialog ----

CFileDialog::CFileDialog(BOOL openFileDialog, LPCSTR defaultExtension, LPCSTR fileName, DWORD flags,
                         LPCSTR filter, CWnd* parent, DWORD)
    : CCommonDialog(parent), m_bOpenFileDialog(openFileDialog)
{
    std::memset(&m_ofn, 0, sizeof m_ofn);
    std::memset(m_fileName, 0, sizeof m_fileName);
    std::memset(m_fileTitle, 0, sizeof m_fileTitle);
    m_ofn.lStructSize = sizeof m_ofn;
    m_ofn.lpstrFile = m_fileName;
    m_ofn.nMaxFile = sizeof m_fileName;
    m_ofn.lpstrFileTitle = m_fileTitle;
    m_ofn.nMaxFileTitle = sizeof m_fileTitle;
    // Both flags are added whatever the caller passes: without the hook the object would never be
    // tied to the dialog.
    m_ofn.Flags = flags | OFN_ENABLEHOOK | OFN_EXPLORER;
    m_ofn.lpfnHook = Hook;
    // Hook is static, so this is how it finds its object again.
    m_ofn.lCustData = (LPARAM)this;
    m_ofn.hInstance = AfxGetResourceHandle();
    if (defaultExtension) {
        m_defaultExtension = defaultExtension;
        m_ofn.lpstrDefExt = m_defaultExtension.c_str();
    }
    if (fileName) {
        // Copies at most one byte less than the buffer holds, so the last zero from the memset
        // above still ends a long name.
        std::strncpy(m_fileName, fileName, sizeof m_fileName - 1);
    }
    if (filter) {
        // "a|b|c|d||" becomes "a\0b\0c\0d\0\0".
        m_filter = filter;
        for (char& c : m_filter)
            if (c == '|')
                c = '\0';
        // Together with the terminator of c_str() this ends the list with two NULs even when the
        // closing bars are left out: "a|b" gives "a\0b\0\0".
        m_filter.push_back('\0');
        m_ofn.lpstrFilter = m_filter.c_str();
    }
}

UINT_PTR CFileDialog::Hook(HWND dialog, UINT message, WPARAM, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        auto* ofn = reinterpret_cast<OPENFILENAMEA*>(lParam);
        auto* self = reinterpret_cast<CFileDialog*>(ofn->lCustData);
        if (!self)
            return TRUE;
        // The object stands for the child dialog while the dialog runs, so its controls are
        // the child template's and its notifications reach OnNotify.
        self->SubclassWindow(dialog);
        return (UINT_PTR)self->OnInitDialog();
    }
    return 0;
}

HWND CFileDialog::FileDialogWindow() const
{
    return m_hWnd ? ::GetParent(m_hWnd) : nullptr;
}

BOOL CFileDialog::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    auto* n = reinterpret_cast<OFNOTIFYA*>(lParam);
    if (!n)
        return CCommonDialog::OnNotify(wParam, lParam, result);
    switch (n->hdr.code) {
    case CDN_INITDONE: OnInitDone(); return TRUE;
    case CDN_SELCHANGE: OnFileNameChange(); return TRUE;
    case CDN_FOLDERCHANGE: OnFolderChange(); return TRUE;
    case CDN_TYPECHANGE: OnTypeChange(); return TRUE;
    case CDN_FILEOK: {
        // A nonzero answer keeps the dialog open. It has to go into DWLP_MSGRESULT, because the
        // TRUE returned below only says that the message was handled.
        BOOL keep = OnFileNameOK();
        ::SetWindowLongPtr(m_hWnd, DWLP_MSGRESULT, keep);
        if (result)
            *result = keep;
        return TRUE;
    }
    default: return CCommonDialog::OnNotify(wParam, lParam, result);
    }
}

INT_PTR CFileDialog::DoModal()
{
    m_ofn.hwndOwner = OwnerHandle();
    // Lets GetPathName ask the live dialog when a handler calls it; once cleared, the answer comes
    // from m_fileName.
    m_running = true;
    BOOL ok = m_bOpenFileDialog ? GetOpenFileNameA(&m_ofn) : GetSaveFileNameA(&m_ofn);
    m_running = false;
    if (m_hWnd)
        UnsubclassWindow();
    return ok ? IDOK : IDCANCEL;
}

CString CFileDialog::GetPathName() const
{
    HWND d = FileDialogWindow();
    if (m_running && d) {
        char path[MAX_PATH * 4] = "";
        ::SendMessage(d, CDM_GETFILEPATH, sizeof path, (LPARAM)path);
        return CString(path);
    }
    return CString(m_fileName);
}

CString CFileDialog::GetFileName() const
{
    std::string p = (LPCSTR)GetPathName();
    // Either kind of slash ends the folder part: "C:\a/b.txt" gives "b.txt", and a path with no
    // slash comes back whole.
    size_t slash = p.find_last_of("/\\");
    return CString(slash == std::string::npos ? p.c_str() : p.c_str() + slash + 1);
}

// ---- colour dialog ----

COLORREF CColorDialog::clrSavedCustom[16] = {
    0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
    0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
};

COLORREF* CColorDialog::GetSavedCustomColors()
{
    return clrSavedCustom;
}

CColorDialog::CColorDialog(COLORREF initial, DWORD flags, CWnd* parent) : CCommonDialog(parent)
{
    std::memset(&m_cc, 0, sizeof m_cc);
    m_cc.lStructSize = sizeof m_cc;
    // The picker edits this shared array in place, so custom colours carry over to the next colour
    // dialog.
    m_cc.lpCustColors = GetSavedCustomColors();
    m_cc.Flags = flags;
    m_cc.rgbResult = initial;
    // Black needs no flag, as the picker starts on black without CC_RGBINIT.
    if (initial != 0)
        m_cc.Flags |= CC_RGBINIT;
}

INT_PTR CColorDialog::DoModal()
{
    m_cc.hwndOwner = OwnerHandle();
    return ChooseColorA(&m_cc) ? IDOK : IDCANCEL;
}
