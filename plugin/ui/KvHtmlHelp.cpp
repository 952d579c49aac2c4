/*
 * Loads the HTML Help control at the first call and forwards to its exports. Resolve finds the
 * module, then the function, and keeps both for later calls. The narrow and wide entry points each
 * have a static loader of their own, since a loader holds a single function, looked up by ordinal.
 */
#include "plugin/ui/KvHtmlHelp.h"

#include "platform/win32/KvWinKernel.h"
#include "platform/win32/KvWinRegistry.h"
#include "plugin/ui/KvHyperLink.h"

const char KvHtmlHelpLoader::kClassKey[] = "CLSID\\{ADB880A6-D8FF-11CF-9377-00AA003B7A11}\\InprocServer32";
const char KvHtmlHelpLoader::kControlName[] = "hhctrl.ocx";

void* KvHtmlHelpLoader::Resolve()
{
    if (m_failed)
        return nullptr;
    if (!m_module) {
        char path[MAX_PATH + 1] = "";
        // The registered path comes first. The bare file name is the fallback, both for a missing
        // registration and for a path that does not load.
        if (KvHyperLink::GetRegKey(HKEY_CLASSES_ROOT, kClassKey, path) == ERROR_SUCCESS && path[0])
            m_module = LoadLibraryA(path);
        if (!m_module)
            m_module = LoadLibraryA(kControlName);
        if (!m_module) {
            // A failure sticks: later calls return null at once and do not search again.
            m_failed = true;
            return nullptr;
        }
    }
    if (!m_function) {
        m_function = GetProcAddress(m_module, MAKEINTRESOURCEA(m_ordinal));
        if (!m_function) {
            m_failed = true;
            return nullptr;
        }
    }
    // The control stays loaded until the process ends.
    return m_function;
}

namespace {

// Forwards to the control's export, or answers 0 when there is none.
template <class Char>
HWND Forward(KvHtmlHelpLoader& loader, HWND caller, const Char* file, UINT command, DWORD_PTR data)
{
    typedef HWND (*Entry)(HWND, const Char*, UINT, DWORD_PTR);
    if (void* f = loader.Resolve())
        return reinterpret_cast<Entry>(f)(caller, file, command, data);
    return nullptr;
}

}  // namespace

HWND HtmlHelpA(HWND caller, const char* file, UINT command, DWORD_PTR data)
{
    static KvHtmlHelpLoader loader(14);
    return Forward(loader, caller, file, command, data);
}

HWND HtmlHelpW(HWND caller, const wchar_t* file, UINT command, DWORD_PTR data)
{
    static KvHtmlHelpLoader loader(15);
    return Forward(loader, caller, file, command, data);
}
