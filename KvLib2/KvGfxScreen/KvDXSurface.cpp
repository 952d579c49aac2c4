/*
 * Implements a surface whose pixels live in a DirectDraw surface, with a clipper, an optional
 * source colour key and an optional alpha plane around it. Creation runs from a rectangle and
 * pixel format through a surface description to CreateFromDesc, where the DirectDraw object of the
 * session makes the surface. Copies and fills use the blitter, while pixel access goes through one
 * shared lock record and drawing through one shared device context, both counted. A lock can stay
 * pending after its last user is done, so blits and device contexts end it first. Losing the
 * surface is reported by exception, and re-creating it is left to the caller.
 */
#include "KvGfxScreen/KvDXSurface.h"

#include <cstring>

#include "KvGfxLib2/KvDIBAlphaSurface.h"
#include "KvGfxScreen/KvDXScreenSurfaces.h"
#include "KvGfxLib2/KvGfxDC.h"
#include "KvGfxLib2/KvGfxException.h"
#include "KvGfxLib2/KvGfxRegion.h"
#include "KvGfxLib2/KvGfxSurfaceLock.h"
#include "KvUtil2/KvTrace.h"

// A FourCC format has no channel masks, so it is set as 16 bits with zero masks. An RGB format
// passes its bit count and masks on with FourCC 0.
void KvSetPixelFormatFromDD(KvGfxPixelFormat& out, const DDPIXELFORMAT& f)
{
    if (f.dwFlags & DDPF_FOURCC)
        out.SetFromMasks(f.dwFourCC, 16, 0, 0, 0);
    else
        out.SetFromMasks(0, (LONG)f.dwRGBBitCount, f.dwRBitMask, f.dwGBitMask, f.dwBBitMask);
}

// The kinds are those of KvDDCaps. A pair not listed, such as 2 to 0, gives 0, which
// CanColourKeyBlt reads as not supported.
DWORD KvDDCaps::GetBltCaps(const DDCAPS& c, LONG source, LONG dest)
{
    if (source == 1 && dest == 1)
        return c.dwCaps;
    if (source == 0 && dest == 1)
        return c.dwSVBCaps;
    if (source == 0 && dest == 0)
        return c.dwSSBCaps;
    if (source == 1 && dest == 0)
        return c.dwVSBCaps;
    if (source == 2 && dest == 1)
        return c.dwNLVBCaps;
    return 0;
}

// Must choose by the same pairs as GetBltCaps, because CanColourKeyBlt combines both answers for
// one source and destination.
DWORD KvDDCaps::GetColourKeyCaps(const DDCAPS& c, LONG source, LONG dest)
{
    if (source == 1 && dest == 1)
        return c.dwCKeyCaps;
    if (source == 0 && dest == 1)
        return c.dwSVBCKeyCaps;
    if (source == 0 && dest == 0)
        return c.dwSSBCKeyCaps;
    if (source == 1 && dest == 0)
        return c.dwVSBCKeyCaps;
    if (source == 2 && dest == 1)
        return c.dwNLVBCKeyCaps;
    return 0;
}

namespace {

// red | green << 8 | blue << 16, each channel as the format gives it back.
COLORREF PixelToColour(const KvGfxPixelFormat& f, DWORD pixel)
{
    // Cutting each channel to 8 bits leaves the top byte zero, so a key read back from a pixel can
    // never equal 0xFFFFFFFF, the mark for no key.
    return (f.PixelToRed(pixel) & 0xFF) | ((f.PixelToGreen(pixel) & 0xFF) << 8) | ((f.PixelToBlue(pixel) & 0xFF) << 16);
}

}  // namespace

// The session is kept twice: the base holds the reference, and m_screenSession is a plain pointer
// with the screen path's type. Session() hands it out only while the base still has its session.
KvDXSurface::KvDXSurface(IKvUnknown* owner, IKvGfxSession* session)
    : KvGfxSurface(owner, session), m_lockAddress(nullptr), m_dcHasAlpha(false), m_colourKey(0xFFFFFFFFu),
      m_memoryKind(0), m_record(nullptr), m_recordUses(0), m_ddDC(nullptr), m_screenSession(session)
{
}

KvDXSurface::~KvDXSurface()
{
    // A lock still lent moves to m_setAside here, and the loop below then ends it with the others.
    // No record may be used after the destructor.
    EndLock(true);
    for (SetAside& s : m_setAside) {
        if (s.surface)
            s.surface->Unlock(s.address);
        delete s.record;
    }
    m_setAside.clear();
    // The device context goes back before m_surface is reset, since ReleaseDC needs the surface it
    // came from.
    if (m_dc) {
        m_dc->Release();
        m_dc = nullptr;
        if (m_surface && m_ddDC)
            m_surface->ReleaseDC(m_ddDC);
    }
    m_clipper.Reset();
    m_surface.Reset();
}

bool KvDXSurface::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<IKvDXSurface>(this, iid, IID_IKvDXSurface, out))
        return true;
    return KvGfxSurface::QueryInterface(iid, out);
}

KvComPtr<IDirectDraw2> KvDXSurface::DirectDraw()
{
    // Stays empty without a session; CreateFromDesc turns that into the init-failed exception.
    KvComPtr<IDirectDraw2> dd;
    if (m_session)
        Session()->GetDirectDraw(dd);
    return dd;
}

// ---- creation ----

void KvDXSurface::Create(const KvRect& rect)
{
    DDPIXELFORMAT format;
    std::memset(&format, 0, sizeof(format));
    format.dwSize = sizeof(DDPIXELFORMAT);
    if (m_session)
        Session()->GetScreenPixelFormat(&format);
    // A virtual call, so a derived class that overrides the two-argument Create receives the
    // screen's format here.
    Create(rect, format);
}

void KvDXSurface::Create(const KvRect& rect, const DDPIXELFORMAT& format)
{
    // Only the rectangle is compared. A new format or memory kind takes effect once the rectangle
    // differs or the surface has been destroyed.
    if (rect == m_rect && m_surface)
        return;
    // Must come before m_surface is reset: a lock still lent takes its own reference to the old
    // surface, so its holder's pixels stay valid.
    EndLock(true);
    m_clipper.Reset();
    m_surface.Reset();
    m_rect = rect;
    m_allocatedWidth = rect.Width();
    m_allocatedHeight = rect.Height();
    DDSURFACEDESC desc = KvEmptySurfaceDesc();
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
    // An empty rectangle still gets a DirectDraw surface of at least 1 by 1, while m_rect keeps
    // the real size. A width of 0 asks for 1, and LockDib still sees 0 and lends nothing.
    desc.dwWidth = (DWORD)(rect.Width() < 1 ? 1 : rect.Width());
    desc.dwHeight = (DWORD)(rect.Height() < 1 ? 1 : rect.Height());
    desc.ddpfPixelFormat = format;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    // A kind other than 0 or 1 names no memory and leaves the placement to DirectDraw.
    if (m_memoryKind == 0)
        desc.ddsCaps.dwCaps |= DDSCAPS_SYSTEMMEMORY;
    else if (m_memoryKind == 1)
        desc.ddsCaps.dwCaps |= DDSCAPS_VIDEOMEMORY;
    CreateFromDesc(desc);
}

// Expects m_rect, m_alphaMode and m_colourKey to be set already. Failing to get the surface
// throws; failing to get or attach the clipper returns quietly, before the alpha plane, the key
// and the clearing.
void KvDXSurface::CreateFromDesc(DDSURFACEDESC& desc)
{
    KvComPtr<IDirectDraw2> dd = DirectDraw();
    // A session without DirectDraw cannot make the surface: the same refusal as DirectDraw's.
    if (!dd)
        ThrowInitFailed();
    IDirectDrawSurface* first = nullptr;
    if (dd->CreateSurface(&desc, &first, nullptr) != DD_OK || !first)
        ThrowInitFailed();
    // CreateSurface returns the older interface. The newer one holds its own reference, so the
    // first is released whether or not the query succeeded.
    HRESULT hr = first->QueryInterface(IID_IDirectDrawSurface2, reinterpret_cast<void**>(&m_surface));
    first->Release();
    if (hr != S_OK || !m_surface)
        ThrowInitFailed();
    if (dd->CreateClipper(0, &m_clipper, nullptr) != DD_OK || !m_clipper)
        return;
    if (m_surface->SetClipper(m_clipper) != DD_OK)
        return;
    if (m_alphaMode == 1) {
        if (!m_alpha) {
            KvDIBAlphaSurface* plane = new KvDIBAlphaSurface(Self(), m_session);
            m_alpha = KvInterfacePtr<IKvAlphaSurface>(static_cast<IKvAlphaSurface*>(plane), false);
        }
        if (m_alpha->Create(m_rect, 255) && HasColorKey())
            SetColorKey(m_colourKey);
    } else if (HasColorKey()) {
        // A new DirectDraw surface carries no key, so the stored one is applied again and rounded
        // to the new format.
        SetColorKey(m_colourKey);
    }
    // DirectDraw does not clear new surface memory. The fill comes last because it needs the
    // surface and works through the clipper.
    FillRect(m_rect, 0);
}

void KvDXSurface::DestroySurface()
{
    // Locks and the device context are ended while m_surface still exists, as both are given back
    // to it. A lock still lent outlives this call in m_setAside.
    EndLock(true);
    if (m_dc) {
        m_dc->Release();
        m_dc = nullptr;
        m_dcUses = 0;
        if (m_surface && m_ddDC)
            m_surface->ReleaseDC(m_ddDC);
        m_ddDC = nullptr;
    }
    m_clipper.Reset();
    m_surface.Reset();
    // The base lets go of the session too; a destroyed DirectDraw surface is made again on the
    // same session (a flipping chain re-creates itself at its next update).
    KvInterfacePtr<IKvGfxSurfaceSession> session = m_session;
    KvGfxSurface::DestroySurface();
    m_session = session;
}

// The copy begins with the constructor's defaults, so it lies in system memory without a colour
// key and takes the screen's pixel format, whatever this surface uses. out is assigned last and
// stays unchanged if a step throws.
void KvDXSurface::Clone(KvInterfacePtr<IKvGfxSurface>& out)
{
    KvDXSurface* copy = new KvDXSurface(nullptr, Session());
    KvInterfacePtr<IKvGfxSurface> holder(copy->Self(), false);
    copy->SetAlphaMode(m_alphaMode);
    copy->Self()->Create(m_rect);
    KvGfxRegion clip(m_rect);
    KvInterfacePtr<IKvGfxDrawTarget> target = copy->GetColourTarget();
    BlitAt(target.Get(), &m_rect, KvPoint(0, 0), &clip, 255, 0);
    out = holder;
}

// ---- blits ----

// Between two DirectDraw surfaces the blitter copies the pixels; where it refuses, or the target
// is of another kind, the copy goes through the device contexts as for any surface.
void KvDXSurface::BlitOpaque(IKvGfxDrawTarget* dest, const KvRect& source, const KvRect& placement,
                             const KvRect& clip, LONG flags)
{
    // The kind of target decides the path: one without IKvDXSurface is left wholly to the base
    // class.
    IKvDXSurface* ddDest = dynamic_cast<IKvDXSurface*>(dest);
    if (!ddDest) {
        KvGfxSurface::BlitOpaque(dest, source, placement, clip, flags);
        return;
    }
    KvRect area = clip;
    if (!area.Intersect(placement))
        return;
    if (!BlitDirectDraw(ddDest, source, placement, area))
        BlitOpaqueColour(dest, source, placement, clip);
    MarkOpaque(dest, placement, flags);
}

// The DirectDraw copy between two DirectDraw surfaces: the blitter moves the pixels, clipped to
// the area, keyed when the source has a colour key. False when the blitter refused.
bool KvDXSurface::BlitDirectDraw(IKvDXSurface* dest, const KvRect& sourceRect, const KvRect& placement,
                                 const KvRect& area)
{
    // A lost surface has to leave as an exception. Returning false would send BlitOpaque on to the
    // device context copy instead.
    CheckLost();
    dest->CheckLost();
    KvInterfacePtr<IKvGfxSurface> destSurface;
    dest->QueryInterface(IID_IKvGfxSurface, &destSurface);
    if (!destSurface)
        return false;
    const KvRect destBounds = *destSurface->GetRect();
    KvRect target = placement;
    KvPoint origin(0, 0);
    KvInterfacePtr<IKvGfxPrimarySurface> primary;
    // A primary surface is the screen itself, so the client area's origin has to be added to the
    // destination.
    if (dest->QueryInterface(IID_IKvGfxPrimarySurface, &primary) && primary)
        origin = primary->GetOrigin();
    // GetDDSurface also ends an idle pending lock on each side; DirectDraw refuses to blit a
    // locked surface.
    IDirectDrawSurface2* from = GetDDSurface();
    IDirectDrawSurface2* to = dest->GetDDSurface();
    if (!from || !to)
        return false;
    // The destination's clipper limits the blit to the area, so the rectangles below stay
    // unclipped and any scaling stays right. The old clip returns at scope end, also when
    // CheckLost throws.
    KvDXSurfaceLock clip(dest, area);
    // Rectangles arrive in the surfaces' own coordinates and DirectDraw counts from 0. With
    // m_rect.left 100, source left 120 becomes 20; with destination left 10 and origin 300,
    // placement left 50 becomes 340.
    RECT s{sourceRect.left - m_rect.left, sourceRect.top - m_rect.top, sourceRect.right - m_rect.left,
           sourceRect.bottom - m_rect.top};
    RECT d{target.left - destBounds.left + origin.x, target.top - destBounds.top + origin.y,
           target.right - destBounds.left + origin.x, target.bottom - destBounds.top + origin.y};
    HRESULT hr = to->Blt(&d, from, &s, HasColorKey() ? DDBLT_KEYSRC : 0, nullptr);
    if (hr == DDERR_SURFACELOST) {
        // One side went while the blitter was busy: report the one that is lost.
        CheckLost();
        dest->CheckLost();
    }
    if (hr != DD_OK) {
        KvTrace("KvDXBlitter failed! = %08x\n", (unsigned)hr);
        return false;
    }
    return true;
}

// ---- queries ----

IDirectDrawSurface2* KvDXSurface::GetDDSurface()
{
    // Not forced: a lock that someone still holds stays, and the surface is returned locked.
    EndLock();
    return m_surface.Get();
}

void KvDXSurface::CheckLost()
{
    if (!m_surface)
        throw KvDXSurfaceRestoreFailedException(-1);
    if (m_surface->IsLost() == DDERR_SURFACELOST)
        ThrowLost();
}

// Asks DirectDraw where the surface really lies; m_memoryKind is only what the next Create will
// request.
bool KvDXSurface::IsInVideoMemory()
{
    if (!m_surface)
        return false;
    DDSURFACEDESC d = KvEmptySurfaceDesc();
    if (m_surface->GetSurfaceDesc(&d) != DD_OK)
        return false;
    return (d.ddsCaps.dwCaps & DDSCAPS_VIDEOMEMORY) != 0;
}

// Leaves out untouched without a surface or when the query fails, so callers should set it
// beforehand. GetPixelFormat does the same.
void KvDXSurface::GetDDPixelFormat(DDPIXELFORMAT& out)
{
    if (!m_surface)
        return;
    DDSURFACEDESC d = KvEmptySurfaceDesc();
    if (m_surface->GetSurfaceDesc(&d) == DD_OK)
        out = d.ddpfPixelFormat;
}

void KvDXSurface::GetPixelFormat(KvGfxPixelFormat* out)
{
    if (!m_surface || !out)
        return;
    DDSURFACEDESC d = KvEmptySurfaceDesc();
    if (m_surface->GetSurfaceDesc(&d) == DD_OK)
        KvSetPixelFormatFromDD(*out, d.ddpfPixelFormat);
}

// ---- clip list ----

namespace {
// Has the layout of RGNDATA with one rectangle: 32 bytes of header and 16 of RECT. The clipper
// reads the buffer as RGNDATA, so the fields must stay in this order without gaps.
struct OneRectRegion {
    RGNDATAHEADER header;
    RECT rect;
};
static_assert(sizeof(OneRectRegion) == 48, "header and one rectangle");
}  // namespace

void KvDXSurface::SetClipRect(const KvRect& rect)
{
    if (!m_clipper)
        return;
    // 52 bytes, as the platform's callers size it: the header, one rectangle and a spare word.
    alignas(8) BYTE buffer[52] = {};
    OneRectRegion* data = reinterpret_cast<OneRectRegion*>(buffer);
    RECT r{rect.left - m_rect.left, rect.top - m_rect.top, rect.right - m_rect.left, rect.bottom - m_rect.top};
    data->header.dwSize = sizeof(RGNDATAHEADER);
    data->header.iType = RDH_RECTANGLES;
    data->header.nCount = 1;
    data->header.nRgnSize = sizeof(RECT);
    // GetClipRect reads the bound, not the rectangle, so both must hold the same value.
    data->header.rcBound = r;
    data->rect = r;
    m_clipper->SetClipList(reinterpret_cast<RGNDATA*>(buffer), 0);
}

void KvDXSurface::GetClipRect(KvRect& out)
{
    if (!m_clipper) {
        out = m_rect;
        return;
    }
    alignas(8) BYTE buffer[52] = {};
    OneRectRegion* data = reinterpret_cast<OneRectRegion*>(buffer);
    data->header.dwSize = sizeof(RGNDATAHEADER);
    data->header.iType = RDH_RECTANGLES;
    data->header.nCount = 1;
    DWORD size = sizeof(buffer);
    if (m_clipper->GetClipList(nullptr, reinterpret_cast<RGNDATA*>(buffer), &size) != DD_OK)
        return;
    const RECT& b = data->header.rcBound;
    out = KvRect(b.left + m_rect.left, b.top + m_rect.top, b.right + m_rect.left, b.bottom + m_rect.top);
}

// ---- colour key and fills ----

void KvDXSurface::SetColorKey(COLORREF& key)
{
    // Without a surface the key is only stored, and CreateFromDesc applies it later.
    m_colourKey = key;
    if (key == 0xFFFFFFFFu || !m_surface) {
        if (key == 0xFFFFFFFFu && m_surface)
            m_surface->SetColorKey(DDCKEY_SRCBLT, nullptr);
        return;
    }
    DDSURFACEDESC d = KvEmptySurfaceDesc();
    if (m_surface->GetSurfaceDesc(&d) != DD_OK)
        return;
    KvGfxPixelFormat format;
    KvSetPixelFormatFromDD(format, d.ddpfPixelFormat);
    // The format may hold fewer bits per channel than the key, so the colour goes to a pixel and
    // back. The caller and m_colourKey then both have the colour that is really compared.
    const DWORD pixel = format.ColourToPixel(key);
    m_colourKey = PixelToColour(format, pixel);
    key = m_colourKey;
    // Equal low and high values make exactly one pixel value transparent.
    DDCOLORKEY ck{pixel, pixel};
    HRESULT hr = m_surface->SetColorKey(DDCKEY_SRCBLT, &ck);
    if (hr != DD_OK)
        KvTrace("KvDXSurface::SetColorKey failed: %x\n", (unsigned)hr);
}

void KvDXSurface::FillRegion(const KvGfxRegion& region, COLORREF colour)
{
    int n = 0;
    const KvRect* rects = region.GetRects(&n);
    // Copied so that the loop does not depend on the region's own storage while FillRect runs.
    std::vector<KvRect> copy(rects, rects + n);
    for (const KvRect& r : copy)
        FillRect(r, colour);
}

void KvDXSurface::FillRect(const KvRect& rect, COLORREF colour)
{
    EndLock();
    if (!m_surface)
        return;
    DDSURFACEDESC d = KvEmptySurfaceDesc();
    if (m_surface->GetSurfaceDesc(&d) != DD_OK)
        return;
    // ColourToPixel needs channel masks, which a FourCC format lacks.
    if (d.ddpfPixelFormat.dwFourCC != 0) {
        FillFourCC(rect, colour, d.ddpfPixelFormat.dwFourCC);
        return;
    }
    KvGfxPixelFormat format;
    KvSetPixelFormatFromDD(format, d.ddpfPixelFormat);
    const DWORD pixel = format.ColourToPixel(colour);
    KvRect area = rect;
    if (!area.Intersect(m_rect))
        return;
    // The blit obeys the attached clipper, so a narrower clip left from before would cut the fill
    // short.
    KvDXSurfaceLock clip(this, area);
    RECT dest{area.left - m_rect.left, area.top - m_rect.top, area.right - m_rect.left, area.bottom - m_rect.top};
    DDBLTFX fx;
    std::memset(&fx, 0, sizeof(fx));
    fx.dwSize = sizeof(DDBLTFX);
    fx.dwFillColor = pixel;
    m_surface->Blt(&dest, nullptr, nullptr, DDBLT_COLORFILL, &fx);
}

// Packed YUV is filled by hand, two pixels to a word. The rectangle is clipped to the surface
// first: a rectangle reaching past its edge must not write outside the pixels.
void KvDXSurface::FillFourCC(const KvRect& rect, COLORREF colour, DWORD fourCC)
{
    const int r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    // Integer conversion to video-range YUV, with 128 added for rounding. White gives y = ((220 *
    // 255 + 128) >> 8) + 16 = 219 + 16 = 235, and u = v = 128. The YUY2 word is then 0x80EB80EB
    // and the UYVY word 0xEB80EB80.
    const DWORD y = (DWORD)(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
    const DWORD u = (DWORD)(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128);
    const DWORD v = (DWORD)(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
    // Stays 0 for other FourCC codes, whose pixels are then filled with zero bytes.
    DWORD word = 0;
    if (fourCC == KV_FOURCC_YUY2)
        word = y | (u << 8) | (y << 16) | (v << 24);
    else if (fourCC == KV_FOURCC_UYVY)
        word = u | (y << 8) | (v << 16) | (y << 24);
    KvRect area = rect;
    if (!area.Intersect(m_rect))
        return;
    KvGfxSurfaceDibLock lock(static_cast<IKvGfxSurfaceDibOwner*>(this), area, KvGfxAccess::ReadWrite);
    KvGfxSurfaceDib* dib = lock.Get();
    if (!dib)
        return;
    // One word holds two pixels sharing u and v, so writing must start at an even column. On a
    // surface 7 wide at left 0, an area from 3 to 7 starts at 4; its width allows 2 words, but
    // room is (7 - 4) / 2 = 1, so columns 4 and 5 are written.
    LONG x0 = area.left - m_rect.left;
    if (x0 & 1)
        ++x0;
    // (width / 2) words from there, but none that would cross the surface's right edge.
    LONG pairs = area.Width() / 2;
    const LONG room = (m_rect.Width() - x0) / 2;
    if (pairs > room)
        pairs = room;
    for (LONG row = area.top; row < area.bottom; ++row) {
        BYTE* p = dib->GetPixelAddress(m_rect.left + x0, row);
        for (LONG i = 0; i < pairs; ++i)
            std::memcpy(p + 4 * i, &word, 4);
    }
}

// ---- pixel locks ----

KvGfxSurfaceDib* KvDXSurface::LockDib(const KvRect&, bool readOnly)
{
    // One DirectDraw lock serves all borrowers. It covers the whole surface whatever rectangle is
    // asked for, and the read-only flag is that of the call that made the record.
    if (m_record) {
        if (m_recordUses == 0)
            m_record->area = m_rect;
        ++m_recordUses;
        return m_record;
    }
    // Thrown as a pointer, unlike the lost-surface exception, which is thrown by value; handlers
    // must catch each in its own form.
    if (!m_surface)
        throw new KvGfxException("KvDXSurface", __LINE__);
    // Nothing is locked or counted for an empty surface, so callers must be ready for null.
    if (m_rect.Width() == 0 || m_rect.Height() == 0)
        return nullptr;
    DDSURFACEDESC d = KvEmptySurfaceDesc();
    RECT whole{0, 0, m_rect.Width(), m_rect.Height()};
    // Waits for a blit still under way instead of failing because the surface is busy.
    HRESULT hr = m_surface->Lock(&whole, &d, DDLOCK_WAIT, nullptr);
    if (hr == DDERR_SURFACELOST)
        ThrowLost();
    if (hr != DD_OK)
        throw new KvGfxException("KvDXSurface", __LINE__);
    m_lockAddress = static_cast<BYTE*>(d.lpSurface);
    KvGfxPixelFormat format;
    KvSetPixelFormatFromDD(format, d.ddpfPixelFormat);
    m_record = new KvGfxSurfaceDib(format, m_lockAddress, d.lPitch, m_rect, readOnly ? 1 : 0);
    ++m_recordUses;
    return m_record;
}

void KvDXSurface::UnlockDib()
{
    if (m_record && m_recordUses > 0) {
        --m_recordUses;
        // Video memory is unlocked as soon as the count reaches 0; EndLock does nothing before
        // that. Otherwise the idle lock stays pending, and the next LockDib reuses it without
        // asking DirectDraw.
        if (m_memoryKind == 1)
            EndLock();
        return;
    }
    // A lock lent across a re-creation: the last unlock ends it.
    if (!m_setAside.empty()) {
        SetAside& s = m_setAside.back();
        if (--s.uses <= 0) {
            if (s.surface)
                s.surface->Unlock(s.address);
            delete s.record;
            m_setAside.pop_back();
        }
    }
}

void KvDXSurface::EndLock(bool force)
{
    if (!m_record)
        return;
    if (m_recordUses > 0) {
        // Someone still reads or writes through the record: freeing it now would leave them a
        // dangling record (and DirectDraw refuses blits on the locked surface meanwhile).
        if (!force)
            return;
        // The entry's own surface reference keeps the pixels alive after m_surface is reset.
        // Clearing the members below lets the next LockDib make a fresh lock.
        SetAside s;
        s.surface = m_surface;
        s.record = m_record;
        s.address = m_lockAddress;
        s.uses = m_recordUses;
        m_setAside.push_back(std::move(s));
        m_record = nullptr;
        m_recordUses = 0;
        m_lockAddress = nullptr;
        return;
    }
    if (m_surface)
        m_surface->Unlock(m_lockAddress);
    delete m_record;
    m_record = nullptr;
    m_lockAddress = nullptr;
}

// ---- device contexts ----

IKvGfxDC* KvDXSurface::MakeDC(HDC hdc, const KvPoint& origin, bool withAlpha)
{
    KvGfxDC* dc = new KvGfxDC(hdc, nullptr);
    dc->SetOrigin(origin);
    // m_dcHasAlpha remembers the request, so that ReleaseDC gives the alpha plane's context back
    // only if it was taken here.
    if (m_alpha && withAlpha)
        dc->SetAlphaDC(GetAlphaDC());
    m_dcHasAlpha = withAlpha;
    m_ddDC = hdc;
    m_dc = dc;
    m_dcUses = 1;
    return m_dc;
}

IKvGfxDC* KvDXSurface::LendDC(const KvPoint& origin, bool withAlpha)
{
    // While a context is lent, further calls share it and their origin and alpha arguments have no
    // effect. Each successful call needs its own ReleaseDC.
    if (m_dc) {
        ++m_dcUses;
        return m_dc;
    }
    if (!m_surface)
        ThrowLost();
    HDC hdc = nullptr;
    HRESULT hr = m_surface->GetDC(&hdc);
    if (hr == DDERR_SURFACELOST)
        ThrowLost();
    // A null result is not counted, so it must not be matched by a ReleaseDC.
    if (hr != DD_OK || !hdc)
        return nullptr;
    return MakeDC(hdc, origin, withAlpha);
}

IKvGfxDC* KvDXSurface::GetDC(bool withAlpha)
{
    // DirectDraw gives no device context for a locked surface, so an idle lock must end first.
    EndLock();
    if (m_alphaSuppression == 1)
        withAlpha = false;
    // With the top left corner as origin, callers draw in m_rect's coordinates rather than from 0.
    return LendDC(m_rect.TopLeft(), withAlpha);
}

// The argument is not looked at, since a surface lends only one context at a time.
void KvDXSurface::ReleaseDC(IKvGfxDC*)
{
    if (!m_dc)
        return;
    if (--m_dcUses > 0)
        return;
    m_dcUses = 0;
    // Read before the wrapper is released, because the handle is still needed to give the context
    // back to DirectDraw.
    HDC hdc = m_dc->GetHDC();
    m_dc->Release();
    m_dc = nullptr;
    if (m_alpha && m_dcHasAlpha)
        ReleaseAlphaDC();
    if (m_surface)
        m_surface->ReleaseDC(hdc);
    m_ddDC = nullptr;
}
