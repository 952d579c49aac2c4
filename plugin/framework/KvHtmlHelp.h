// The HTML Help entry points, reached without linking the help control: it is loaded on the
// first call from the path registered for its class (else by its name) and the call forwarded
// to its export. Where no help control can be loaded, every call answers 0, and after the first
// failure no further attempt is made.
#pragma once

#include "platform/win32/KvWinTypes.h"

#define HH_DISPLAY_TOPIC 0x0000
#define HH_HELP_FINDER 0x0000
#define HH_DISPLAY_TOC 0x0001
#define HH_DISPLAY_INDEX 0x0002
#define HH_DISPLAY_SEARCH 0x0003
#define HH_HELP_CONTEXT 0x000F
#define HH_TP_HELP_CONTEXTMENU 0x0010
#define HH_TP_HELP_WM_HELP 0x0011
#define HH_CLOSE_ALL 0x0012

HWND HtmlHelpA(HWND caller, const char* file, UINT command, DWORD_PTR data);
HWND HtmlHelpW(HWND caller, const wchar_t* file, UINT command, DWORD_PTR data);

// One loader's state: the loaded control, its export and the sticky failure flag. The two entry
// points above each keep one for the module's life; tests make their own.
class KvHtmlHelpLoader {
public:
    // The registry key (under HKEY_CLASSES_ROOT) whose default value names the control's file,
    // and the name it is loaded by otherwise.
    static const char kClassKey[];
    static const char kControlName[];

    explicit KvHtmlHelpLoader(WORD ordinal) : m_ordinal(ordinal) {}
    // The control's export, loading the control on first use; null once it has failed.
    void* Resolve();
    HMODULE GetModule() const { return m_module; }
    bool HasFailed() const { return m_failed; }

private:
    WORD m_ordinal;
    HMODULE m_module = nullptr;
    void* m_function = nullptr;
    bool m_failed = false;
};
