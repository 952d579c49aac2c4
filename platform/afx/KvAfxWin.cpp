/*
 * Keeps a module's application object and handles in a static state, and tracks for each thread
 * which module state is current. The general accessors read the thread's current state and fall
 * back to the static one, while CWinApp registers itself in the static one directly.
 * KvAfxModuleRun makes that static state current around InitInstance and ExitInstance, so the
 * application object must be built before it and outlive it.
 */
#include "platform/afx/KvAfxWin.h"

#include "platform/win32/KvWinKernel.h"
#include "platform/win32/KvThreadSlot.h"

namespace {

AFX_MODULE_STATE& StaticState()
{
    static AFX_MODULE_STATE state;
    // The module is found from the address of a static object inside it; resources come from the
    // same module at first.
    if (!state.m_hCurrentInstanceHandle) {
        state.m_hCurrentInstanceHandle = KvModuleFromAddress(&state);
        state.m_hCurrentResourceHandle = state.m_hCurrentInstanceHandle;
    }
    return state;
}

constinit KvThreadValue<AFX_MODULE_STATE*> t_currentState;

}  // namespace

AFX_MODULE_STATE* AfxGetStaticModuleState()
{
    return &StaticState();
}

AFX_MODULE_STATE* AfxGetModuleState()
{
    AFX_MODULE_STATE* current = t_currentState.Get();
    return current ? current : &StaticState();
}

AFX_MODULE_STATE* AfxSetModuleState(AFX_MODULE_STATE* state)
{
    // The result is null when no state was set, and setting null again brings back the fallback to
    // the static state.
    AFX_MODULE_STATE* previous = t_currentState.Get();
    t_currentState.Keep(state);
    return previous;
}

CWinApp* AfxGetApp()
{
    return AfxGetModuleState()->m_pCurrentWinApp;
}

CWnd* AfxGetMainWnd()
{
    CWinApp* app = AfxGetApp();
    return app ? app->m_pMainWnd : nullptr;
}

HINSTANCE AfxGetInstanceHandle()
{
    return AfxGetModuleState()->m_hCurrentInstanceHandle;
}

HINSTANCE AfxGetResourceHandle()
{
    return AfxGetModuleState()->m_hCurrentResourceHandle;
}

CWinApp::CWinApp(LPCSTR appName)
{
    if (appName) {
        m_appName = appName;
        m_pszAppName = m_appName;
    }
    AFX_MODULE_STATE* state = AfxGetStaticModuleState();
    state->m_pCurrentWinApp = this;
    m_hInstance = state->m_hCurrentInstanceHandle;
}

CWinApp::~CWinApp()
{
    AFX_MODULE_STATE* state = AfxGetStaticModuleState();
    // Only the registered object clears the entry, so destroying another one leaves it alone.
    if (state->m_pCurrentWinApp == this)
        state->m_pCurrentWinApp = nullptr;
}

void CWinApp::SetRegistryKey(LPCSTR company)
{
    m_registryKey = company;
    m_pszRegistryKey = m_registryKey;
    // The profile name copies the application name as it stands now, so a later change of name
    // does not reach it.
    m_profileName = m_pszAppName;
    m_pszProfileName = m_profileName;
}

KvAfxModuleRun::KvAfxModuleRun(CWinApp& app) : m_app(app)
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    AFX_MODULE_STATE* state = AfxGetStaticModuleState();
    app.m_hInstance = state->m_hCurrentInstanceHandle;
    if (!app.m_pszAppName) {
        // Without a name of its own the application is named after its module's file.
        char path[MAX_PATH];
        char name[_MAX_FNAME];
        if (GetModuleFileNameA(app.m_hInstance, path, sizeof path)) {
            _splitpath(path, nullptr, nullptr, name, nullptr);
            // Static, because m_pszAppName points into this string after the constructor returns.
            static CString moduleName;
            moduleName = name;
            app.m_pszAppName = moduleName;
        }
    }
    state->m_lpszCurrentAppName = app.m_pszAppName;
    m_started = app.InitInstance() != FALSE;
}

KvAfxModuleRun::~KvAfxModuleRun()
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    m_app.ExitInstance();
}
