/*
 * Keeps a surface's pixels in one GDI bitmap and lends them either through a memory DC with the
 * bitmap selected or as a DIB-section copy of a rectangle. Opening the DC first writes a pending
 * lock copy back, and LockDib first closes the DC, so each side sees the other's pixels. Unlocking
 * writes nothing back: a changed copy waits in m_copy until FlushDib runs, as before a resize,
 * move or new bitmap. Copies still lent when the bitmap is replaced wait in m_setAside for their
 * last unlock. The window surface at the end draws straight on a window's DC and lends no pixels.
 */
#include "KvGfxLib2/KvGDISurface.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "KvGfxLib2/KvDIBAlphaSurface.h"
#include "KvGfxLib2/KvGfxDC.h"
#include "KvGfxLib2/KvGfxException.h"
#include "KvGfxLib2/KvGfxRegion.h"
#include "KvUtil2/KvTrace.h"
#include "platform/gdi/KvGdi.h"

namespace {
int g_warnings = 0;

// A memory DC compatible with another, with one object selected: put back and deleted when it goes.
class SelectedDC {
public:
    SelectedDC(HDC compatible, HGDIOBJ object)
        : m_dc(::CreateCompatibleDC(compatible)), m_previous(::SelectObject(m_dc, object))
    {
    }
    // The old object goes back in before the DC is deleted, which leaves the caller's object free
    // to be deleted or selected into another DC.
    ~SelectedDC()
    {
        ::SelectObject(m_dc, m_previous);
        ::DeleteDC(m_dc);
    }
    SelectedDC(const SelectedDC&) = delete;
    SelectedDC& operator=(const SelectedDC&) = delete;
    HDC Get() const { return m_dc; }

private:
    HDC m_dc;
    HGDIOBJ m_previous;
};
}  // namespace

int KvGDISurface::WarningCount() { return g_warnings; }

KvGDISurface::KvGDISurface(IKvUnknown* owner, IKvGfxSurfaceSession* session)
    : KvGfxSurface(owner, session), m_bitmap(nullptr), m_previousBitmap(nullptr), m_alphaDCFlag(0),
      m_drawNesting(0), m_memoryDC(nullptr)
{
}

KvGDISurface::~KvGDISurface()
{
    // A bitmap still selected in a DC cannot be deleted, so the DC closes first. Lock copies are
    // freed without a write-back because the bitmap goes too.
    CloseDC();
    FreeCopy(m_copy);
    for (LockCopy& c : m_setAside)
        FreeCopy(c);
    if (m_bitmap)
        ::DeleteObject(m_bitmap);
}

HDC KvGDISurface::ScreenDC()
{
    if (m_session)
        if (HDC dc = m_session->GetScreenDC())
            return dc;
    return ::GetDC(nullptr);
}

void KvGDISurface::ReleaseScreen(HDC dc)
{
    if (m_session)
        m_session->ReleaseScreenDC();
    else
        ::ReleaseDC(nullptr, dc);
}

void KvGDISurface::Create(const KvRect& rect)
{
    // Pending pixels go back while the old bitmap and m_rect still stand. CloseDC then deselects
    // the bitmap, which must happen before it is deleted.
    FlushDib(false);
    SetCopyAside();  // a copy still lent belongs to the old bitmap
    CloseDC();
    if (m_bitmap) {
        ::DeleteObject(m_bitmap);
        m_bitmap = nullptr;
    }
    if (m_alpha)
        m_alpha.Release();
    KvGfxPixelFormat format;
    if (m_session)
        m_session->GetPixelFormat(&format);
    else
        format.SetFromBitCount(32, false);
    if (m_bitCount == -1)
        m_bitCount = format.bitsPerPixel;
    KvRect r = rect;
    LONG w = r.right - r.left, h = r.bottom - r.top;
    // An empty or inverted rectangle grows to one pixel from its left or top edge, and each side
    // counts its own warning: (10,10,10,10) becomes (10,10,11,11) and adds two.
    if (w < 1) {
        w = 1;
        r.right = r.left + 1;
        ++g_warnings;
        KvTrace("%s(%d): ", "KvGDISurface", __LINE__);
        KvTrace("WARNING: Empty rect called to initialize surface \n");
    }
    if (h < 1) {
        h = 1;
        r.bottom = r.top + 1;
        ++g_warnings;
        KvTrace("%s(%d): ", "KvGDISurface", __LINE__);
        KvTrace("WARNING: Empty rect called to initialize surface \n");
    }
    m_pixelFormat = format;
    if (m_bitCount == format.bitsPerPixel) {
        HDC screen = ScreenDC();
        m_bitmap = ::CreateCompatibleBitmap(screen, w, h);
        ReleaseScreen(screen);
    } else {
        m_bitmap = ::CreateBitmap(w, h, 1, (UINT)m_bitCount, nullptr);
    }
    if (!m_bitmap)
        throw KvGfxSurfaceInitFailedException(static_cast<IKvGfxSurface*>(this));
    m_rect = r;
    m_allocatedWidth = w;
    m_allocatedHeight = h;
    if (m_alphaMode == 1) {
        KvDIBAlphaSurface* plane = new KvDIBAlphaSurface(static_cast<IKvGfxSurface*>(this), m_session);
        m_alpha = KvInterfacePtr<IKvAlphaSurface>(static_cast<IKvAlphaSurface*>(plane), false);
        if (!m_alpha->Create(m_rect, 255))
            throw KvGfxSurfaceInitFailedException(static_cast<IKvGfxSurface*>(this));
    }
}

bool KvGDISurface::Resize(const KvRect& rect, bool* recreated)
{
    // The copy's area and position were worked out from the current m_rect, so it goes back before
    // the rectangle changes.
    FlushDib(false);
    return KvGfxSurface::Resize(rect, recreated);
}

void KvGDISurface::Offset(const KvPoint& delta)
{
    FlushDib(false);
    KvGfxSurface::Offset(delta);
}

void KvGDISurface::DestroySurface()
{
    FlushDib(true);
    SetCopyAside();
    CloseDC();
    if (m_bitmap) {
        ::DeleteObject(m_bitmap);
        m_bitmap = nullptr;
    }
    KvInterfacePtr<IKvGfxSurfaceSession> session = m_session;  // kept for the next Create
    KvGfxSurface::DestroySurface();
    m_session = session;
}

void KvGDISurface::Clone(KvInterfacePtr<IKvGfxSurface>& out)
{
    KvGDISurface* copy = new KvGDISurface(nullptr, m_session.Get());
    KvInterfacePtr<IKvGfxSurface> holder(static_cast<IKvGfxSurface*>(copy), false);
    // The mode has to be set before Create, which makes an alpha plane only for mode 1.
    copy->SetAlphaMode(m_alphaMode);
    copy->Create(m_rect);
    KvGfxRegion clip(m_rect);
    KvInterfacePtr<IKvGfxDrawTarget> target = copy->GetColourTarget();
    BlitAt(target.Get(), &m_rect, KvPoint(0, 0), &clip, 255, 0);
    out = holder;
}

void KvGDISurface::GetPixelFormat(KvGfxPixelFormat* out)
{
    if (out)
        *out = m_pixelFormat;
}

void KvGDISurface::EndDraw()
{
    // The outermost EndDraw closes the DC even if some GetDC calls have not been matched by
    // ReleaseDC.
    if (--m_drawNesting == 0)
        CloseDC();
}

// ---- device context ----

IKvGfxDC* KvGDISurface::GetDC(bool withAlpha)
{
    if (m_alphaSuppression == 1)
        withAlpha = false;
    // One DC serves overlapping callers: withAlpha counts only for the call that opens it, and
    // later calls just raise the use count.
    if (!m_dc) {
        if (!m_bitmap)
            return nullptr;
        FlushDib(false);
        HWND window = m_session ? m_session->GetWindow() : nullptr;
        HDC windowDC = ::GetDC(window);
        m_memoryDC = ::CreateCompatibleDC(windowDC);
        m_previousBitmap = ::SelectObject(m_memoryDC, m_bitmap);
        KvGfxDC* dc = new KvGfxDC(m_memoryDC, nullptr);
        dc->SetOrigin(m_rect.TopLeft());
        if (m_alpha && withAlpha)
            dc->SetAlphaDC(GetAlphaDC());
        m_alphaDCFlag = withAlpha ? 1 : 0;
        m_dc = dc;
        ::ReleaseDC(window, windowDC);
    }
    ++m_dcUses;
    return m_dc;
}

void KvGDISurface::ReleaseDC(IKvGfxDC*)
{
    if (!m_dc)
        return;
    // Between BeginDraw and EndDraw the DC stays open at a count of zero, so a run of draws can
    // share it.
    if (--m_dcUses <= 0 && m_drawNesting == 0)
        CloseDC();
}

// Does nothing when no DC is open. The wrapper is released before the HDC it was built on, and the
// bitmap is deselected before that HDC is deleted.
void KvGDISurface::CloseDC()
{
    if (!m_dc)
        return;
    m_dc->Release();
    m_dc = nullptr;
    if (m_alpha && m_alphaDCFlag)
        ReleaseAlphaDC();
    ::SelectObject(m_memoryDC, m_previousBitmap);
    ::DeleteDC(m_memoryDC);
    m_memoryDC = nullptr;
    m_previousBitmap = nullptr;
    if (m_dcUses < 0)
        m_dcUses = 0;
}

// ---- pixel locks ----

bool KvGDISurface::MakeCopy(const KvRect& area, bool readOnly, LockCopy& out)
{
    HDC screen = ScreenDC();
    const LONG bits = m_bitCount;
    // Room after the header: a palette of 2^bits entries up to 8 bits, three colour masks at 16,
    // nothing otherwise. At 8 bits the block is 40 + 4 * 256 = 1064 bytes, at 16 bits 40 + 4 * 3 =
    // 52.
    int entries = 0;
    if (bits <= 8)
        entries = 1 << bits;
    else if (bits == 16)
        entries = 3;
    const size_t size = sizeof(BITMAPINFOHEADER) + 4 * (size_t)entries;
    BITMAPINFO* header = static_cast<BITMAPINFO*>(std::calloc(1, size));
    header->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    header->bmiHeader.biWidth = area.Width();
    header->bmiHeader.biHeight = -(area.Height() + 1);
    header->bmiHeader.biPlanes = 1;
    header->bmiHeader.biBitCount = (WORD)bits;
    header->bmiHeader.biCompression = BI_RGB;
    // BI_RGB at 16 bits means 5-5-5, so the 5-6-5 layout has to be spelled out by its masks.
    if (bits == 16 && m_pixelFormat.GetBitDepth() != 15) {
        header->bmiHeader.biCompression = BI_BITFIELDS;
        DWORD* masks = reinterpret_cast<DWORD*>(reinterpret_cast<BYTE*>(header) + sizeof(BITMAPINFOHEADER));
        masks[0] = 0xF800;
        masks[1] = 0x07E0;
        masks[2] = 0x001F;
    }
    void* pixels = nullptr;
    HBITMAP section = ::CreateDIBSection(screen, header, DIB_RGB_COLORS, &pixels, nullptr, 0);
    // The caller's LockCopy is filled only further down, so this failure leaves it as it was.
    if (!section) {
        std::free(header);
        ReleaseScreen(screen);
        throw new KvGfxException("KvGDISurface", __LINE__);
    }
    // Areas are in surface coordinates while the bitmap starts at 0,0: with m_rect.left 100, an
    // area at 130 is read from column 30.
    const KvPoint position(area.left - m_rect.left, area.top - m_rect.top);
    {
        // The surface's own DC when it has one open, else one made for the copy.
        std::optional<SelectedDC> temporary;
        // GDI lets a bitmap be selected into only one DC at a time, so an open m_memoryDC has to
        // be the source.
        const HDC source = m_memoryDC ? m_memoryDC : temporary.emplace(screen, m_bitmap).Get();
        SelectedDC target(screen, section);
        ::BitBlt(target.Get(), 0, 0, area.Width(), area.Height(), source, position.x, position.y, SRCCOPY);
    }
    ReleaseScreen(screen);
    out.header = header;
    out.bits = static_cast<BYTE*>(pixels);
    out.section = section;
    out.area = area;
    out.position = position;
    out.record = new KvGfxSurfaceDib(&header->bmiHeader, out.bits, area, readOnly ? 1 : 0);
    out.uses = 0;
    out.stale = false;
    return true;
}

void KvGDISurface::WriteBack(const LockCopy& copy)
{
    if (!copy.record || (copy.record->accessFlag & 1) || !m_bitmap)
        return;
    HDC screen = ScreenDC();
    {
        SelectedDC dib(screen, copy.section);
        std::optional<SelectedDC> temporary;
        const HDC target = m_memoryDC ? m_memoryDC : temporary.emplace(screen, m_bitmap).Get();
        ::BitBlt(target, copy.position.x, copy.position.y, copy.area.Width(), copy.area.Height(), dib.Get(), 0, 0,
                 SRCCOPY);
    }
    ReleaseScreen(screen);
}

void KvGDISurface::FreeCopy(LockCopy& copy)
{
    delete copy.record;
    std::free(copy.header);
    if (copy.section)
        ::DeleteObject(copy.section);
    copy = LockCopy();
}

void KvGDISurface::FlushDib(bool discard)
{
    if (!m_copy.record)
        return;
    // A stale copy was already written back or given up; writing it again could put old pixels
    // over newer ones.
    if (!discard && !m_copy.stale)
        WriteBack(m_copy);
    if (m_copy.uses > 0) {
        // Still lent: the holder keeps reading and writing it. It is the bitmap's copy no
        // longer; its last unlock frees it.
        m_copy.stale = true;
        if (!discard)
            m_copy.record->accessFlag = 1;  // written back once: nothing more goes back
        return;
    }
    FreeCopy(m_copy);
}

void KvGDISurface::SetCopyAside()
{
    if (m_copy.record && m_copy.uses > 0) {
        m_copy.stale = true;
        // The entry takes over everything the copy owns, so m_copy is reset below without being
        // freed.
        m_setAside.push_back(m_copy);
        m_copy = LockCopy();
    }
}

KvGfxSurfaceDib* KvGDISurface::LockDib(const KvRect& rect, bool readOnly)
{
    // With the DC closed, the next GetDC has to open one and so flushes this copy first; a DC left
    // open would skip that step.
    CloseDC();
    if (!m_bitmap)
        return nullptr;
    KvRect wanted = rect;
    if (!wanted.Intersect(m_rect))
        return nullptr;
    if (m_copy.record && m_copy.stale)
        SetCopyAside();  // the lent stale copy stays with its holder; this lock gets a fresh one
    if (m_copy.record) {
        KvRect inside = wanted;
        inside.Intersect(m_copy.area);
        if (!(inside == wanted)) {
            if (m_copy.uses == 0) {
                FlushDib(false);
            } else {
                // A lock reaching outside the lent copy: the copy grows to cover both, and the
                // record lent keeps its identity, now describing the larger copy.
                WriteBack(m_copy);
                KvRect both = m_copy.area;
                both.left = std::min(both.left, wanted.left);
                both.top = std::min(both.top, wanted.top);
                both.right = std::max(both.right, wanted.right);
                both.bottom = std::max(both.bottom, wanted.bottom);
                LockCopy grown;
                // The write-back above lets the larger copy pick up the holder's changes. It is
                // read-only only when the old copy and the new lock both are.
                MakeCopy(both, readOnly && (m_copy.record->accessFlag & 1), grown);
                *m_copy.record = *grown.record;
                delete grown.record;
                // The lent record now describes the new section, and it is taken out of the old
                // copy so that FreeCopy does not delete it. Pixel addresses taken before this
                // point die with the old section.
                grown.record = m_copy.record;
                grown.uses = m_copy.uses;
                m_copy.record = nullptr;
                FreeCopy(m_copy);
                m_copy = grown;
            }
        }
    }
    if (!m_copy.record) {
        // During a draw the whole surface is copied, so later locks fall inside the copy and it
        // need not grow.
        KvRect area = m_drawNesting != 0 ? m_rect : wanted;
        MakeCopy(area, readOnly, m_copy);
    } else if (!readOnly && (m_copy.record->accessFlag & 1)) {
        m_copy.record->accessFlag = 0;
    }
    ++m_copy.uses;
    return m_copy.record;
}

void KvGDISurface::UnlockDib()
{
    if (m_copy.record && m_copy.uses > 0) {
        // A copy that is not stale outlives its last unlock, to serve the next lock and because
        // its changes have not reached the bitmap yet.
        if (--m_copy.uses == 0 && m_copy.stale)
            FreeCopy(m_copy);
        return;
    }
    // An unlock names no copy: once the current one is not lent, it counts against the copy set
    // aside last.
    if (!m_setAside.empty()) {
        LockCopy& c = m_setAside.back();
        if (--c.uses <= 0) {
            FreeCopy(c);
            m_setAside.pop_back();
        }
    }
}

// ---- the window itself ----

KvGDIPrimaryWindowedSurface::~KvGDIPrimaryWindowedSurface()
{
    if (m_dc) {
        HDC hdc = m_dc->GetHDC();
        m_dc->Release();
        m_dc = nullptr;
        ::ReleaseDC(m_session ? m_session->GetWindow() : nullptr, hdc);
    }
}

void KvGDIPrimaryWindowedSurface::GetPixelFormat(KvGfxPixelFormat* out)
{
    if (m_session && out)
        m_session->GetPixelFormat(out);
}

IKvGfxDC* KvGDIPrimaryWindowedSurface::GetDC(bool)
{
    if (!m_dc) {
        HDC hdc = ::GetDC(m_session ? m_session->GetWindow() : nullptr);
        if (!hdc)
            return nullptr;
        KvGfxDC* dc = new KvGfxDC(hdc, nullptr);
        dc->SetOrigin(m_rect.TopLeft());
        m_dc = dc;
        m_dcUses = 0;
    }
    ++m_dcUses;
    return m_dc;
}

void KvGDIPrimaryWindowedSurface::ReleaseDC(IKvGfxDC*)
{
    // Only the release that brings the count to zero gives the DC back to the window.
    if (!m_dc || --m_dcUses > 0)
        return;
    m_dcUses = 0;
    // The HDC is read out first because the wrapper may be gone after Release.
    HDC hdc = m_dc->GetHDC();
    m_dc->Release();
    m_dc = nullptr;
    ::ReleaseDC(m_session ? m_session->GetWindow() : nullptr, hdc);
}
