/*
 * Holds a bitmap and its device context for drawing off screen. GetDC rebuilds both when the
 * client size has changed, so a painter calls it first, draws into the result and then calls Blit.
 * A rebuild drops the old picture. Blit and Grab do nothing until a device context exists.
 */
#include "plugin/ui/KvOffscreenDC.h"

// No client area has a width of -1, so the first GetDC with a live window builds the bitmap even
// when the area is empty.
KvOffscreenDC::KvOffscreenDC(CWnd* window) : m_window(window), m_size(-1, 0) {}

KvOffscreenDC::~KvOffscreenDC()
{
    if (m_previous && m_window && ::IsWindow(m_window->m_hWnd))
        m_memDC.SelectObject(CBitmap::FromHandle(m_previous));
    m_memDC.DeleteDC();
    m_bitmap.DeleteObject();
}

CDC* KvOffscreenDC::GetDC()
{
    if (!m_window || !m_window->m_hWnd)
        return &m_memDC;
    CRect client;
    m_window->GetClientRect(&client);
    if (client.Size() == m_size)
        return &m_memDC;
    m_size = client.Size();
    if (m_memDC.GetSafeHdc()) {
        // GDI does not delete a bitmap that is still selected into a device context, so the
        // original one goes back in before the context and our bitmap are deleted.
        if (m_previous)
            m_memDC.SelectObject(CBitmap::FromHandle(m_previous));
        m_previous = nullptr;
        m_memDC.DeleteDC();
    }
    m_bitmap.DeleteObject();
    CClientDC windowDC(m_window);
    m_bitmap.CreateCompatibleBitmap(&windowDC, m_size.cx, m_size.cy);
    m_memDC.CreateCompatibleDC(&windowDC);
    CBitmap* replaced = m_memDC.SelectObject(&m_bitmap);
    m_previous = replaced ? (HBITMAP)replaced->GetSafeHandle() : nullptr;
    return &m_memDC;
}

void KvOffscreenDC::Copy(CDC* to, CDC* from, const CRect* rect)
{
    const CRect r = rect ? *rect : CRect(CPoint(0, 0), m_size);
    to->BitBlt(r.left, r.top, r.Width(), r.Height(), from, r.left, r.top, SRCCOPY);
}

void KvOffscreenDC::Blit(CDC* target, const CRect* rect)
{
    if (!m_memDC.GetSafeHdc())
        return;
    if (target) {
        Copy(target, &m_memDC, rect);
    } else if (m_window && m_window->m_hWnd) {
        CClientDC windowDC(m_window);
        Copy(&windowDC, &m_memDC, rect);
    }
}

void KvOffscreenDC::Grab(CDC* source, const CRect* rect)
{
    if (!m_memDC.GetSafeHdc())
        return;
    if (source) {
        Copy(&m_memDC, source, rect);
    } else if (m_window && m_window->m_hWnd) {
        CClientDC windowDC(m_window);
        Copy(&m_memDC, &windowDC, rect);
    }
}
