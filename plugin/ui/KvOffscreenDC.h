// The memory device context every in-house control paints into: one bitmap of the control's
// client size, made again only when that size changes, and copied to the screen in one block.
#pragma once

#include "plugin/ui/KvAfx.h"

class KvOffscreenDC {
public:
    explicit KvOffscreenDC(CWnd* window = nullptr);
    ~KvOffscreenDC();
    KvOffscreenDC(const KvOffscreenDC&) = delete;
    KvOffscreenDC& operator=(const KvOffscreenDC&) = delete;

    void SetWindow(CWnd* window) { m_window = window; }
    // The memory device context, sized to the window's client area. Unchanged (possibly without
    // a device context) while the window has no handle.
    CDC* GetDC();
    // Copies rect (default: the whole picture) to the same place of target (default: a client
    // device context of the window).
    void Blit(CDC* target = nullptr, const CRect* rect = nullptr);
    // The reverse copy, from source (default: the window's client area) into the picture.
    void Grab(CDC* source = nullptr, const CRect* rect = nullptr);

    CSize GetSize() const { return m_size; }
    HBITMAP GetBitmap() const { return (HBITMAP)m_bitmap.GetSafeHandle(); }

private:
    void Copy(CDC* to, CDC* from, const CRect* rect);

    CWnd* m_window;
    CSize m_size;
    CBitmap m_bitmap;
    CDC m_memDC;
    HBITMAP m_previous = nullptr;
};
