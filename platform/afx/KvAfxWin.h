// The application framework's application object with its registry profile, and the module state of a regular
// dynamic library, switched for every call that enters the module from its host.
#pragma once

#include "platform/afx/KvAfxString.h"
#include "platform/win32/KvWinTypes.h"

#include "platform/afx/KvAfxWnd.h"

class CWinApp;

// What a module keeps of the framework: its application object and its instance handle.
struct AFX_MODULE_STATE {
    CWinApp* m_pCurrentWinApp = nullptr;
    HINSTANCE m_hCurrentInstanceHandle = nullptr;
    HINSTANCE m_hCurrentResourceHandle = nullptr;
    LPCSTR m_lpszCurrentAppName = nullptr;
};

// This module's own state (each module linking the framework has its own).
AFX_MODULE_STATE* AfxGetStaticModuleState();
// The state current on this thread: the one last made current, else this module's own.
AFX_MODULE_STATE* AfxGetModuleState();
// Makes a state current; returns the previous one.
AFX_MODULE_STATE* AfxSetModuleState(AFX_MODULE_STATE* state);

// Makes a module state current for a scope and puts the previous one back on every way out.
class AFX_MAINTAIN_STATE2 {
public:
    explicit AFX_MAINTAIN_STATE2(AFX_MODULE_STATE* state) : m_previous(AfxSetModuleState(state)) {}
    ~AFX_MAINTAIN_STATE2() { AfxSetModuleState(m_previous); }
    AFX_MAINTAIN_STATE2(const AFX_MAINTAIN_STATE2&) = delete;
    AFX_MAINTAIN_STATE2& operator=(const AFX_MAINTAIN_STATE2&) = delete;

private:
    AFX_MODULE_STATE* m_previous;
};
#define AFX_MANAGE_STATE(p) AFX_MAINTAIN_STATE2 _ctlState(p)

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();

class CWinApp : public CCmdTarget {
public:
    explicit CWinApp(LPCSTR appName = nullptr);
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    virtual BOOL InitInstance() { return TRUE; }
    virtual int ExitInstance() { return 0; }

    // Settings go to HKEY_CURRENT_USER\Software\<company>\<application>\<section>.
    void SetRegistryKey(LPCSTR company);

    UINT GetProfileInt(LPCSTR section, LPCSTR entry, int defaultValue);
    BOOL WriteProfileInt(LPCSTR section, LPCSTR entry, int value);
    CString GetProfileString(LPCSTR section, LPCSTR entry, LPCSTR defaultValue = nullptr);
    BOOL WriteProfileString(LPCSTR section, LPCSTR entry, LPCSTR value);
    // The caller frees *data with delete[].
    BOOL GetProfileBinary(LPCSTR section, LPCSTR entry, BYTE** data, UINT* bytes);
    BOOL WriteProfileBinary(LPCSTR section, LPCSTR entry, const BYTE* data, UINT bytes);

    // Opened keys that the caller closes; null when the registry key is not set.
    HKEY GetAppRegistryKey();
    HKEY GetSectionKey(LPCSTR section);

    LPCSTR m_pszAppName = nullptr;
    LPCSTR m_pszRegistryKey = nullptr;
    LPCSTR m_pszProfileName = nullptr;
    HINSTANCE m_hInstance = nullptr;
    CWnd* m_pMainWnd = nullptr;

private:
    CString m_appName, m_registryKey, m_profileName;
};

// Starts a module's application object as a library's load does (instance handle, application
// name from the module's file name, InitInstance) and ends it at unload (ExitInstance). Declare
// one at namespace scope after the application object.
class KvAfxModuleRun {
public:
    explicit KvAfxModuleRun(CWinApp& app);
    ~KvAfxModuleRun();
    KvAfxModuleRun(const KvAfxModuleRun&) = delete;
    KvAfxModuleRun& operator=(const KvAfxModuleRun&) = delete;
    bool Started() const { return m_started; }

private:
    CWinApp& m_app;
    bool m_started = false;
};
