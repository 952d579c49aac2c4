// Scoped suppression of a window's redrawing (WM_SETREDRAW); nothing is invalidated at the end.
#pragma once

#include "plugin/ui/KvAfx.h"

class KvRedrawLock {
public:
    explicit KvRedrawLock(CWnd* window) : m_window(window && ::IsWindow(window->m_hWnd) ? window->m_hWnd : nullptr)
    {
        if (m_window)
            ::SendMessage(m_window, WM_SETREDRAW, FALSE, 0);
    }
    ~KvRedrawLock()
    {
        if (m_window)
            ::SendMessage(m_window, WM_SETREDRAW, TRUE, 0);
    }
    KvRedrawLock(const KvRedrawLock&) = delete;
    KvRedrawLock& operator=(const KvRedrawLock&) = delete;

private:
    HWND m_window;
};
