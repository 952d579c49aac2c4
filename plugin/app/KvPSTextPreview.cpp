#include "plugin/app/KvPSTextPreview.h"

#include "KvApp/KvApp.h"
#include "KvGfxLib2/KvDIBSurface.h"
#include "KvGfxLib2/KvGfxRegion.h"
#include "plugin/app/KvPSTextPlugin.h"
#include "platform/ui/KvUiDisplay.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

KvInterfacePtr<IKvGfxSurface> NewDIBSurface(LONG alphaMode, const KvRect& rect, bool create)
{
    KvInterfacePtr<IKvDIBSurface> dib;
    KvApp* app = KvGetApp();
    if (!app || !app->CreateInstance(CLSID_KvDIBSurface, IID_IKvDIBSurface, &dib) || !dib)
        return KvInterfacePtr<IKvGfxSurface>();
    KvInterfacePtr<IKvGfxSurface> surface;
    if (!dib->QueryInterface(IID_IKvGfxSurface, &surface) || !surface)
        return KvInterfacePtr<IKvGfxSurface>();
    surface->SetAlphaMode(alphaMode);
    if (create && !dib->Create(rect, 24))
        return KvInterfacePtr<IKvGfxSurface>();
    return surface;
}

KvInterfacePtr<IKvDIBSurface> DIBOf(IKvGfxSurface* surface)
{
    KvInterfacePtr<IKvDIBSurface> dib;
    if (surface)
        surface->QueryInterface(IID_IKvDIBSurface, &dib);
    return dib;
}

void DestroySurface(KvInterfacePtr<IKvGfxSurface>& surface)
{
    if (surface) {
        surface->Destroy();
        surface.Release();
    }
}

// The smaller of the two axis ratios; the vertical one when they are equal.
float FitScale(float destWidth, float destHeight, float width, float height)
{
    const float sx = destWidth / width, sy = destHeight / height;
    return sx < sy ? sx : sy;
}

}  // namespace

KvGfxDCLock::KvGfxDCLock(IKvGfxDCOwner* dcOwner, bool withAlpha) : owner(dcOwner, true)
{
    if (owner)
        dc = owner->GetDC(withAlpha);
}

KvGfxDCLock::~KvGfxDCLock()
{
    if (owner)
        owner->ReleaseDC(dc);
}

BEGIN_MESSAGE_MAP(KvPSTextPreview, CWnd)
    ON_WM_PAINT()
END_MESSAGE_MAP()

KvPSTextPreview::KvPSTextPreview(KvPSTextPlugin* app) : application(app) {}

KvPSTextPreview::~KvPSTextPreview()
{
    DestroySurface(background);
    DestroySurface(offscreen);
    DestroySurface(source);
}

void KvPSTextPreview::ComputeFit(const KvRect& c)
{
    const KvFloatRect sel(application->GetSelectionBounds());
    selection = sel.GetOuterRect();
    // A selection without area (a host that gave none) is laid out over the whole pane.
    if (sel.Width() <= 0.0f || sel.Height() <= 0.0f) {
        application->SetTextRect(c);
        return;
    }
    const float s = FitScale((float)c.Width(), (float)c.Height(), sel.Width(), sel.Height());
    KvFloatRect fit(sel.left * s, sel.top * s, sel.right * s, sel.bottom * s);
    fit.Offset(-fit.left, -fit.top);
    fit.Offset(((float)c.Width() - fit.Width()) / 2.0f, ((float)c.Height() - fit.Height()) / 2.0f);
    application->SetTextRect(fit.GetOuterRect());
}

void KvPSTextPreview::CreateOffscreenSurface()
{
    created = true;
    CRect client;
    GetClientRect(&client);
    const KvRect c(0, 0, client.Width(), client.Height());
    ComputeFit(c);
    offscreen = NewDIBSurface(0, c, true);
    // The framework reads the part of the host image that the pane shows, the selection and the
    // image around it, at the step that fits it into the pane: the pane needs no more pixels
    // than it shows.
    // Outside a host's run (no host record) there is no image to read: the pane shows the
    // checkerboard, the frame and the headline.
    if (c.Width() <= 0 || c.Height() <= 0 || !application->GetFilterRecord())
        return;
    KvFloatRect shown;
    if (ShownArea(c, shown))
        application->SetViewSize(c.Width(), c.Height(), shown.GetOuterRect());
    else
        application->SetViewSize(c.Width(), c.Height());
    KvImage2* image = application->GetSourceImage();
    if (!image || image->GetWidth() <= 0 || image->GetHeight() <= 0)
        return;
    sourceFactor = std::max<int32>(application->GetZoomFactor(), 1);
    DestroySurface(source);
    KvInterfacePtr<IKvGfxSurface> temporary = NewDIBSurface(1, c, false);
    KvInterfacePtr<IKvDIBSurface> temporaryDib = DIBOf(temporary.Get());
    if (!temporaryDib || !temporaryDib->AttachDIBBuffer(image))
        return;
    const KvRect r = *temporary->GetRect();
    source = NewDIBSurface(1, r, true);
    if (source) {
        KvGfxPixelFormat format;
        temporary->GetPixelFormat(&format);
        if (format.bitsPerPixel == 32) {
            temporary->CopyTo24AndAlpha(source);
        } else {
            if (KvInterfacePtr<IKvAlphaSurface> alpha = temporary->GetAlphaSurface())
                alpha->FillRect(r, 255);
            KvGfxRegion clip(r);
            temporary->StretchBlit(source.Get(), &r, &r, &clip, 255, 0);
        }
        // The proxy covers the visible part of the image divided by the factor.
        const KvRect& visible = application->GetVisibleRect();
        source->Offset(KvPoint(visible.left / sourceFactor, visible.top / sourceFactor));
    }
    temporary->Destroy();
}

void KvPSTextPreview::DrawCheckerboard(IKvGfxSurface* target, const KvRect& r)
{
    // A square drawn with a pen and a brush of its colour covers what a fill of it covers: a
    // surface without an alpha plane takes the fill.
    if (!target->HasAlphaSurface()) {
        for (LONG i = 0; i <= r.Width() / kSquare; ++i)
            for (LONG j = 0; j <= r.Height() / kSquare; ++j)
                target->FillRectSolid(KvRect(kSquare * i, kSquare * j, kSquare * i + kSquare, kSquare * j + kSquare),
                                      (j % 2 + i) % 2 == 0 ? kSquareGrey : kSquareWhite);
        return;
    }
    KvGfxDCLock lock(target, true);
    IKvGfxDC* dc = lock.GetDC();
    if (!dc)
        return;
    for (LONG i = 0; i <= r.Width() / kSquare; ++i)
        for (LONG j = 0; j <= r.Height() / kSquare; ++j) {
            const COLORREF colour = (j % 2 + i) % 2 == 0 ? kSquareGrey : kSquareWhite;
            dc->SelectPenIndirect(1, colour, PS_SOLID);
            dc->SelectBrush(colour);
            dc->Rectangle(KvRect(kSquare * i, kSquare * j, kSquare * i + kSquare, kSquare * j + kSquare));
        }
}

KvRect KvPSTextPreview::FrameRect(const KvRect& r) const
{
    KvRect frame = r;
    frame.FitAspect(selection.Width(), selection.Height(), true);
    return frame;
}

// Image coordinates map onto the pane by the frame's own rectangle, so that the image's rows and
// columns at the selection's edges are the frame's. Products before quotients: whole numbers map
// onto whole numbers without rounding.
float KvPSTextPreview::ToPaneX(const KvRect& frame, float x) const
{
    return (float)frame.left + (x - (float)selection.left) * (float)frame.Width() / (float)selection.Width();
}

float KvPSTextPreview::ToPaneY(const KvRect& frame, float y) const
{
    return (float)frame.top + (y - (float)selection.top) * (float)frame.Height() / (float)selection.Height();
}

bool KvPSTextPreview::ShownArea(const KvRect& r, KvFloatRect& shown) const
{
    if (selection.Width() <= 0 || selection.Height() <= 0)
        return false;
    const KvRect frame = FrameRect(r);
    if (frame.Width() <= 0 || frame.Height() <= 0)
        return false;
    auto toImageX = [&](float x) {
        return (float)selection.left + (x - (float)frame.left) * (float)selection.Width() / (float)frame.Width();
    };
    auto toImageY = [&](float y) {
        return (float)selection.top + (y - (float)frame.top) * (float)selection.Height() / (float)frame.Height();
    };
    shown = KvFloatRect(toImageX((float)r.left), toImageY((float)r.top), toImageX((float)r.right),
                        toImageY((float)r.bottom));
    return true;
}

void KvPSTextPreview::DrawSource(IKvGfxSurface* target, const KvRect& r)
{
    KvFloatRect from;
    if (!source || !ShownArea(r, from))
        return;
    const KvRect frame = FrameRect(r);
    // The whole proxy pixels that cover the part of the image the pane shows, and their place in
    // the pane (nearest whole pixels; the clip cuts what reaches past the pane).
    const float f = (float)sourceFactor;
    KvRect sourceRect = KvFloatRect(from.left / f, from.top / f, from.right / f, from.bottom / f).GetOuterRect();
    if (!sourceRect.Intersect(*source->GetRect()))
        return;
    const KvRect destRect(std::lround(ToPaneX(frame, (float)sourceRect.left * f)),
                          std::lround(ToPaneY(frame, (float)sourceRect.top * f)),
                          std::lround(ToPaneX(frame, (float)sourceRect.right * f)),
                          std::lround(ToPaneY(frame, (float)sourceRect.bottom * f)));
    if (destRect.Width() <= 0 || destRect.Height() <= 0)
        return;
    KvGfxRegion clip(r);
    source->StretchBlit(target, &sourceRect, &destRect, &clip, 255, 0);
}

void KvPSTextPreview::DrawFrame(IKvGfxSurface* target, const KvRect& r)
{
    if (selection.Width() <= 0 || selection.Height() <= 0)
        return;
    KvGfxDCLock lock(target, true);
    IKvGfxDC* dc = lock.GetDC();
    if (!dc)
        return;
    dc->SelectPenIndirect(1, 0x000000, PS_DOT);
    dc->SelectStockBrush();
    dc->Rectangle(FrameRect(r));
}

namespace {

// The pixel bytes of a DIB surface and their count; null when it has none.
BYTE* PixelBytes(IKvGfxSurface* surface, size_t& count)
{
    KvInterfacePtr<IKvDIBSurface> dib = DIBOf(surface);
    const BITMAPINFO* info = dib ? dib->GetBitmapInfo() : nullptr;
    BYTE* bits = dib ? dib->GetBits() : nullptr;
    if (!info || !bits)
        return nullptr;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    const size_t rowBytes = (((size_t)h.biWidth * (size_t)h.biBitCount + 31) / 32) * 4;
    count = rowBytes * (size_t)(h.biHeight < 0 ? -(LONG)h.biHeight : h.biHeight);
    return bits;
}

// Copies the colour bytes of one surface over another of the same size and format; false when
// the two cannot be copied so (either has an alpha plane, which the copy would leave behind).
bool CopyPixels(IKvGfxSurface* from, IKvGfxSurface* to)
{
    if (from->HasAlphaSurface() || to->HasAlphaSurface() || !(*from->GetRect() == *to->GetRect()))
        return false;
    KvGfxPixelFormat a, b;
    from->GetPixelFormat(&a);
    to->GetPixelFormat(&b);
    size_t fromCount = 0, toCount = 0;
    const BYTE* source = PixelBytes(from, fromCount);
    BYTE* target = PixelBytes(to, toCount);
    if (a.bitsPerPixel != b.bitsPerPixel || !source || !target || fromCount != toCount)
        return false;
    memcpy(target, source, toCount);
    return true;
}

}  // namespace

void KvPSTextPreview::DrawBackground(const KvRect& r)
{
    if (!background && !backgroundFailed) {
        background = NewDIBSurface(0, r, true);
        if (background) {
            DrawCheckerboard(background.Get(), r);
            DrawSource(background.Get(), r);
            DrawFrame(background.Get(), r);
        }
        backgroundFailed = !background;
    }
    if (background && CopyPixels(background.Get(), offscreen.Get()))
        return;
    if (background) {
        DestroySurface(background);
        backgroundFailed = true;
    }
    DrawCheckerboard(offscreen.Get(), r);
    DrawSource(offscreen.Get(), r);
    DrawFrame(offscreen.Get(), r);
}

void KvPSTextPreview::DrawHeadline()
{
    KvInterfacePtr<IKvGfxSurface> layers = application->GetLayerMan().GetSurface();
    if (!layers || !layers->GetRect())
        return;
    const KvRect l = *layers->GetRect();
    KvGfxRegion clip(l);
    layers->BlitAt(offscreen.Get(), &l, KvPoint(0, 0), &clip, 255, 0);
}

void KvPSTextPreview::Render()
{
    if (unseen)
        return;
    if (!created)
        CreateOffscreenSurface();
    if (!offscreen || !offscreen->GetRect())
        return;
    const KvRect r = *offscreen->GetRect();
    DrawBackground(r);
    DrawHeadline();
    if (m_hWnd)
        Invalidate(FALSE);
}

void KvPSTextPreview::OnPaint()
{
    if (!created && !unseen)
        CreateOffscreenSurface();
    PAINTSTRUCT paint;
    CDC* dc = BeginPaint(&paint);
    if (!dc)
        return;
    dc->FillSolidRect(&paint.rcPaint, ::GetSysColor(COLOR_WINDOW));
    if (offscreen && offscreen->GetRect()) {
        const KvRect r = *offscreen->GetRect();
        KvGfxDCLock lock(offscreen.Get(), true);
        if (IKvGfxDC* surfaceDC = lock.GetDC()) {
            CRect client;
            GetClientRect(&client);
            ::BitBlt(dc->GetSafeHdc(), 0, 0, client.Width(), client.Height(), surfaceDC->GetHDC(), r.left, r.top,
                     SRCCOPY);
        }
    }
    if (!note.IsEmpty())
        PaintNote(dc->GetSafeHdc());
    EndPaint(&paint);
    KvUiTraceMark("preview");
    if (!note.IsEmpty())
        KvUiTraceMark("note");
}

void KvPSTextPreview::SetNote(const CString& title, const CString& text)
{
    if (title == noteTitle && text == note)
        return;
    noteTitle = title;
    note = text;
    if (m_hWnd)
        Invalidate(FALSE);
}

void KvPSTextPreview::PaintNote(HDC dc)
{
    constexpr int kMargin = 4, kPadding = 4;
    CRect client;
    GetClientRect(&client);
    // In the dialog's face, the title in its bold.
    HFONT face = GetParent() ? (HFONT)GetParent()->SendMessage(WM_GETFONT) : nullptr;
    LOGFONT bold{};
    HFONT titleFont = nullptr;
    if (face && ::GetObject(face, sizeof bold, &bold)) {
        bold.lfWeight = FW_BOLD;
        titleFont = ::CreateFontIndirect(&bold);
    }
    const UINT format = DT_LEFT | DT_WORDBREAK | DT_NOPREFIX;
    const int width = std::max(1, (int)client.Width() - 2 * (kMargin + kPadding));
    const HGDIOBJ old = ::SelectObject(dc, titleFont ? (HGDIOBJ)titleFont : (HGDIOBJ)face);
    RECT title{0, 0, width, 0};
    if (!noteTitle.IsEmpty())
        ::DrawText(dc, noteTitle, noteTitle.GetLength(), &title, format | DT_CALCRECT);
    else
        title.bottom = 0;
    ::SelectObject(dc, face);
    RECT text{0, 0, width, 0};
    ::DrawText(dc, note, note.GetLength(), &text, format | DT_CALCRECT);
    // The box keeps inside the pane: a text longer than the pane is cut at its foot.
    RECT box{client.left + kMargin, client.top + kMargin, client.right - kMargin,
             client.top + kMargin + 2 * kPadding + (title.bottom - title.top) + (text.bottom - text.top)};
    box.bottom = std::min(box.bottom, client.bottom - kMargin);
    HBRUSH fill = ::CreateSolidBrush(::GetSysColor(COLOR_INFOBK));
    HBRUSH edge = ::CreateSolidBrush(::GetSysColor(COLOR_INFOTEXT));
    ::FillRect(dc, &box, fill);
    ::FrameRect(dc, &box, edge);
    ::DeleteObject(fill);
    ::DeleteObject(edge);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ::GetSysColor(COLOR_INFOTEXT));
    RECT at{box.left + kPadding, box.top + kPadding, box.right - kPadding, box.bottom - kPadding};
    if (!noteTitle.IsEmpty()) {
        ::SelectObject(dc, titleFont ? (HGDIOBJ)titleFont : (HGDIOBJ)face);
        ::DrawText(dc, noteTitle, noteTitle.GetLength(), &at, format);
        at.top += title.bottom - title.top;
        ::SelectObject(dc, face);
    }
    if (at.top < at.bottom)
        ::DrawText(dc, note, note.GetLength(), &at, format);
    ::SelectObject(dc, old);
    if (titleFont)
        ::DeleteObject(titleFont);
}
