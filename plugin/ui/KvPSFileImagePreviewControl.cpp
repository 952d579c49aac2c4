/*
 * Loads an image file, scales it once to the pane and paints that scaled copy on each WM_PAINT.
 * SetFile stores the path and calls LoadImage, which needs a window; a path set earlier is loaded
 * on WM_CREATE. When loading or scaling fails, m_image is left null and OnPaint draws just the
 * background and the frame. Painting goes through m_painter, and only the invalid part is copied
 * to the screen.
 */
#include "plugin/ui/KvPSFileImagePreviewControl.h"

#include "KvImage/KvImageFileLoader.h"
#include "plugin/ui/KvCtlDraw.h"

#include <cstdlib>

KvPSFileImagePreviewControl::KvPSFileImagePreviewControl()
    : m_colours(KvSysColourTable::Get()), m_painter(this)
{
}

KvPSFileImagePreviewControl::~KvPSFileImagePreviewControl() = default;

void KvPSFileImagePreviewControl::SetFile(const CString& path)
{
    // The path is compared, not the file's content, so neither a file changed on disk nor one that
    // failed to load is read again here; LoadImage does that.
    if (path == m_file)
        return;
    m_file = path;
    LoadImage();
}

void KvPSFileImagePreviewControl::SetColourTable(KvSysColourTable* colours)
{
    m_colours = colours ? colours : KvSysColourTable::Get();
    if (m_hWnd)
        Invalidate(FALSE);
}

KvRect KvPSFileImagePreviewControl::FitRect(LONG width, LONG height) const
{
    CRect client;
    GetClientRect(&client);
    // Two pixels on each side stay free for the sunken frame: a client area of 100 by 80 leaves 96
    // by 76.
    KvRect fit(client.left + 2, client.top + 2, client.right - 2, client.bottom - 2);
    // The height of a bottom-up image may be negative, and only its size matters for the aspect.
    fit.FitAspect(width, std::abs(height), true);
    return fit;
}

void KvPSFileImagePreviewControl::LoadImage()
{
    if (!m_hWnd)
        return;
    m_image.Reset(new KvImage2);
    if (!KvLoadImageFile(m_file, m_image.Get(), true)) {
        m_image.Reset(nullptr);
        Invalidate(FALSE);
        return;
    }
    KvImage2& image = *m_image;
    const KvRect fit = FitRect(image.GetWidth(), image.GetHeight());
    if (fit.Width() <= 0 || fit.Height() <= 0) {
        // A pane too small to show anything (or a picture without size): only the frame.
        m_image.Reset(nullptr);
        Invalidate(FALSE);
        return;
    }
    // A colour key of -1 means there is none. Otherwise the key is turned into alpha before the
    // HasAlpha test below, so that keyed images are flattened too; alpha needs 32 bits per pixel,
    // hence the conversion.
    if (image.GetColourKey() != (COLORREF)-1) {
        if (image.GetBitCount() != 32)
            image.Convert(32, nullptr, nullptr);
        image.SetAlpha(true);
        image.ApplyColourKeyAlpha(image.GetColourKey());
    }
    bool shown;
    if (image.HasAlpha()) {
        // Transparent parts take the dialog's face colour.
        const COLORREF face = (*m_colours)[KvSysColourTable::Face];
        // Both checkerboard colours are the face colour, so the pattern comes out as a plain
        // background.
        shown = image.Stretch(fit.Width(), fit.Height(), 32, nullptr, nullptr) &&
                image.FlattenOnCheckerboard(24, 10, face, face, nullptr, nullptr);
    } else {
        shown = image.Stretch(fit.Width(), fit.Height(), 24, nullptr, nullptr);
    }
    if (!shown)
        m_image.Reset(nullptr);
    Invalidate(FALSE);
}

void KvPSFileImagePreviewControl::PreSubclassWindow()
{
    CWnd::PreSubclassWindow();
    m_painter.SetWindow(this);
}

void KvPSFileImagePreviewControl::OnPaint()
{
    CPaintDC paint(this);
    CDC* dc = m_painter.GetDC();
    CRect invalid = paint.m_ps.rcPaint;
    const COLORREF face = (*m_colours)[KvSysColourTable::Face];
    dc->FillSolidRect(&invalid, face);
    CRect frame;
    GetClientRect(&frame);
    KvDrawFrame3D(dc, KVFRAME_SUNKEN, frame, m_colours);
    if (KvImage2* image = m_image.Get()) {
        // The scaled picture may be stored bottom-up (a negative height here).
        const LONG height = std::abs(image->GetHeight());
        KvRect fit(frame.left, frame.top, frame.right, frame.bottom);
        fit.FitAspect(image->GetWidth(), height, true);
        const KvRect whole(0, 0, image->GetWidth(), height);
        image->Draw(dc->GetSafeHdc(), fit, whole, image->GetColourKey(), face, 0);
    }
    m_painter.Blit(&paint, &invalid);
}

LRESULT KvPSFileImagePreviewControl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: {
        const LRESULT created = CWnd::WindowProc(message, wParam, lParam);
        // An answer of -1 means the window was refused. A window taken over by subclassing gets no
        // WM_CREATE here, so its image is loaded by the next SetFile with a different path.
        if (created != -1 && !m_file.IsEmpty())
            LoadImage();
        return created;
    }
    case WM_PAINT:
        OnPaint();
        return 0;
    case WM_ERASEBKGND:
        // OnPaint fills the background itself, so erasing first would only make the pane flicker.
        return TRUE;
    default:
        return CWnd::WindowProc(message, wParam, lParam);
    }
}
