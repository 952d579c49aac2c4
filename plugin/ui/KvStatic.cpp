/*
 * A static control whose flag decides who paints behind its text: off, it fills its client area
 * with the menu colour; on, it skips the fill and answers the parent's reflected colour message
 * with a hollow brush.
 */
#include "plugin/ui/KvStatic.h"

LRESULT KvStatic::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_ERASEBKGND) {
        if (!m_transparent) {
            CRect client;
            GetClientRect(&client);
            ::FillRect((HDC)wParam, &client, GetSysColorBrush(COLOR_MENU));
        }
        // Claims the erase in both modes, so the base class never paints a background of its own.
        return TRUE;
    }
    return CStatic::WindowProc(message, wParam, lParam);
}

BOOL KvStatic::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC && m_transparent) {
        ::SetBkMode((HDC)wParam, TRANSPARENT);
        if (result)
            *result = (LRESULT)::GetStockObject(NULL_BRUSH);
        return TRUE;
    }
    return CStatic::OnChildNotify(message, wParam, lParam, result);
}
