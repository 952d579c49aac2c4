/*
 * Passes help requests on to the system's help control, which is found at run time. Each entry
 * point holds a static loader built with its own export ordinal; Forward asks that loader's
 * Resolve for the address and calls it with the arguments unchanged. Resolve keeps the module and
 * then the function, so later calls skip the registry and the loading.
 */
#include "plugin/framework/KvHtmlHelp.h"

#include "platform/win32/KvWinKernel.h"
#include "platform/win32/KvWinRegistry.h"
#include "platform/win32/KvWinResource.h"

const char KvHtmlHelpLoader::kClassKey[] = "CLSID\\{ADB880A6-D8FF-11CF-9377-00AA003B7A11}\\InprocServer32";
const char KvHtmlHelpLoader::kControlName[] = "hhctrl.ocx";

namespace {

// The default value of the key, when there is one that fits; else empty.
void ReadRegisteredPath(HKEY root, const char* subKey, char (&path)[MAX_PATH + 1])
{
    path[0] = 0;
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, subKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return;
    DWORD type = 0;
    // One byte is held back because registry text may come without a terminator; path[size] then
    // always lies inside the array. A longer value fails the query and counts as no path.
    DWORD size = sizeof path - 1;
    if (RegQueryValueExA(key, nullptr, nullptr, &type, (LPBYTE)path, &size) == ERROR_SUCCESS)
        path[size] = 0;
    else
        path[0] = 0;
    RegCloseKey(key);
}

}  // namespace

void* KvHtmlHelpLoader::Resolve()
{
    if (m_failed)
        return nullptr;
    if (!m_module) {
        char path[MAX_PATH + 1];
        ReadRegisteredPath(HKEY_CLASSES_ROOT, kClassKey, path);
        if (path[0])
            m_module = LoadLibraryA(path);
        if (!m_module)
            m_module = LoadLibraryA(kControlName);
        if (!m_module) {
            m_failed = true;
            return nullptr;
        }
    }
    if (!m_function) {
        // The export is looked up by number, which the macro packs into the name argument.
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
    // Ordinal 14 belongs with char text and 15 with wchar_t: Forward takes the call's signature
    // from the type of the file argument.
    static KvHtmlHelpLoader loader(14);
    return Forward(loader, caller, file, command, data);
}

HWND HtmlHelpW(HWND caller, const wchar_t* file, UINT command, DWORD_PTR data)
{
    static KvHtmlHelpLoader loader(15);
    return Forward(loader, caller, file, command, data);
}
