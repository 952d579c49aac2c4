/*
 * Plays a DirectDraw driver in software, over DIB sections and the window layer's screen bitmap.
 * The loader functions give out DirectDrawCreate, whose object makes clippers and surfaces, and a
 * surface holds a reference to that object. Drawing goes through Blt, Lock or GetDC into a
 * surface's buffer. A plain primary's buffer is the screen itself, a flipping primary is copied
 * there by Flip, and an overlay is laid over screen pixels that are remembered and put back later.
 * One Machine holds the settings, the failures asked for and the live counts; it is shared without
 * locking, so calls belong on one thread.
 */
#include "platform/ddraw/KvDDraw.h"

#include <initializer_list>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/gdi/KvGdi.h"
#include "platform/gdi/KvGdiObjects.h"
#include "platform/gdi/KvGdiRegion.h"
#include "platform/ui/KvUiDisplay.h"

namespace {

class Surface;
class DirectDraw;

// Two kinds of state live here: settings that the KvDDraw functions at the end change, and counts
// that the objects keep up to date from their constructors and destructors. KvDDrawReset restores
// the first kind and the counters but leaves the second, since objects may still exist when it
// runs.
struct Machine {
    bool loadable = true;
    bool enumerate = true;
    bool hardware = true;
    DWORD videoMemory = 64u << 20;
    DWORD videoUsed = 0;
    bool failVideo = false;
    bool overlays = true, destKey = true, stretch = true;
    DWORD maxBackBuffers = 2;
    // A plain pointer without a reference; the destructor of Surface clears it, so it cannot
    // outlive the surface it names.
    Surface* loseNext = nullptr;
    bool loseNextAny = false;
    // A positive value makes that many calls of Restore fail, a negative one makes them fail until
    // it is changed, and 0 lets them through.
    int failRestores = 0;
    // The number of Flip calls still to be answered with DDERR_WASSTILLDRAWING; each such answer
    // takes one off.
    int stillDrawing = 0;
    KvDDrawCounters counters;
    int liveObjects = 0, liveSurfaces = 0, liveClippers = 0, pendingLocks = 0, pendingDCs = 0;
    // Every living surface, entered by its constructor and removed by its destructor, so that
    // KvDDrawLoseAll can reach them without holding references.
    std::set<Surface*> surfaces;
    int visibleOverlays = 0;
};

Machine& M()
{
    // Built at the first use, so it does not depend on the order in which static objects of
    // different files are constructed.
    static Machine m;
    return m;
}

// The module handle the loader gives out for "DDRAW": any unique non-null value.
int g_moduleToken = 0;

bool SameGuid(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

int BytesPerPixel(const DDPIXELFORMAT& f)
{
    // Both accepted FourCC formats are packed 4:2:2: four bytes carry two pixels, which makes 2
    // per pixel. For RGB the bit count is rounded up to whole bytes, so 15 bits would give 2.
    if (f.dwFlags & DDPF_FOURCC)
        return 2;
    return (int)(f.dwRGBBitCount + 7) / 8;
}

// The one format the screen has, 32 bits with red in bits 16 to 23. It is also what CreateSurface
// uses for a primary and for a surface that names no format.
DDPIXELFORMAT ScreenFormat()
{
    DDPIXELFORMAT f{};
    f.dwSize = sizeof(DDPIXELFORMAT);
    f.dwFlags = DDPF_RGB;
    f.dwRGBBitCount = 32;
    f.dwRBitMask = 0xFF0000;
    f.dwGBitMask = 0xFF00;
    f.dwBBitMask = 0xFF;
    return f;
}

kvgdi::KvGdiBitmap* Screen() { return kvgdi::ScreenBitmap(); }

void Present(const RECT& r)
{
    KvUiCurrentDisplay().Present(r);
}

// Where a channel's mask (not 0) starts and how many bits it holds; a mask that reaches the top
// bit ends there, not at a shift by 32.
inline void MaskShape(DWORD mask, int& shift, int& bits)
{
    // Example: 0xF800 gives shift 11 and bits 5. The first loop ends only at a set bit, which is
    // why Channel and Place return before calling this with a mask of 0.
    shift = 0;
    while (!((mask >> shift) & 1))
        ++shift;
    bits = 0;
    while (shift + bits < 32 && ((mask >> (shift + bits)) & 1))
        ++bits;
}

// Channel at the mask's position, widened to 8 bits.
inline BYTE Channel(DWORD pixel, DWORD mask)
{
    if (!mask)
        return 0;
    int shift, bits;
    MaskShape(mask, shift, bits);
    DWORD v = (pixel & mask) >> shift;
    // A channel wider than 8 bits keeps its top 8, so a 10-bit 1023 becomes 255.
    if (bits >= 8)
        return (BYTE)(v >> (bits - 8));
    // Replicate the high bits into the low ones, as display hardware widens a channel.
    DWORD out = v << (8 - bits);
    // For 5 bits, 31 is shifted to 248 and its top bits fill the low three, giving 255; 16 gives
    // 128 | 4 = 132. Shifting alone would leave full white at 248.
    out |= out >> bits;
    return (BYTE)out;
}

inline DWORD Place(BYTE value, DWORD mask)
{
    if (!mask)
        return 0;
    int shift, bits;
    MaskShape(mask, shift, bits);
    // The reverse of Channel: a narrower channel drops the low bits. With mask 0xF800 the value
    // 200 becomes 25 and lands as 0xC800.
    DWORD v = bits >= 8 ? ((DWORD)value << (bits - 8)) : ((DWORD)value >> (8 - bits));
    return (v << shift) & mask;
}

// Pixels are stored low byte first. The sizes below 4 are put together byte by byte, so a 3-byte
// pixel never reads past its own end; the default case copies 4 bytes and needs no alignment.
inline DWORD ReadPixel(const BYTE* p, int bytes)
{
    switch (bytes) {
    case 1: return p[0];
    case 2: return (DWORD)p[0] | ((DWORD)p[1] << 8);
    case 3: return (DWORD)p[0] | ((DWORD)p[1] << 8) | ((DWORD)p[2] << 16);
    default: {
        DWORD v;
        std::memcpy(&v, p, 4);
        return v;
    }
    }
}

// Stores a value in the layout ReadPixel expects. Bits above the pixel's size are dropped.
inline void WritePixel(BYTE* p, int bytes, DWORD v)
{
    switch (bytes) {
    case 1: p[0] = (BYTE)v; break;
    case 2: p[0] = (BYTE)v; p[1] = (BYTE)(v >> 8); break;
    case 3: p[0] = (BYTE)v; p[1] = (BYTE)(v >> 8); p[2] = (BYTE)(v >> 16); break;
    default: std::memcpy(p, &v, 4); break;
    }
}

inline BYTE Clamp(int v) { return (BYTE)(v < 0 ? 0 : v > 255 ? 255 : v); }

// BT.601 studio range back to RGB, 0x00RRGGBB.
inline DWORD YuvToRgb(int y, int u, int v)
{
    // The factors are fixed point with 8 fraction bits, and 128 rounds. With u and v at 128, y =
    // 235 gives (298 * 219 + 128) >> 8 = 255 and y = 16 gives 0. Results outside 0 to 255 are cut
    // by Clamp.
    int c = y - 16, d = u - 128, e = v - 128;
    int r = (298 * c + 409 * e + 128) >> 8;
    int g = (298 * c - 100 * d - 208 * e + 128) >> 8;
    int b = (298 * c + 516 * d + 128) >> 8;
    return ((DWORD)Clamp(r) << 16) | ((DWORD)Clamp(g) << 8) | Clamp(b);
}

RECT Intersect(const RECT& a, const RECT& b)
{
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    // Rectangles that do not meet would give a right edge left of the left one; they become all
    // zeros, so loops over the result run no rounds.
    if (r.right <= r.left || r.bottom <= r.top)
        r = RECT{0, 0, 0, 0};
    return r;
}
bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// ---- storage ----

// Pixels of one buffer: a DIB section for RGB formats (so that GetDC can lend a memory DC), a
// plain block for FourCC ones, or a view of the window layer's screen for the windowed primary.
struct Buffer {
    LONG width = 0, height = 0;
    LONG pitch = 0;
    BYTE* bits = nullptr;
    HBITMAP bitmap = nullptr;
    std::vector<BYTE> block;
    // Set when bits points into the window layer's screen. Such memory is not owned here, must not
    // be scribbled on, and changes to it have to be announced through Present.
    bool screen = false;

    // Frees the DIB section and with it the pixels that bits points to. A view of the screen has
    // no bitmap of its own, so the short-lived Buffers that just measure the screen free nothing.
    ~Buffer()
    {
        if (bitmap)
            DeleteObject(bitmap);
    }

    bool Allocate(LONG w, LONG h, const DDPIXELFORMAT& f)
    {
        width = w;
        height = h;
        const int bytes = BytesPerPixel(f);
        // RGB formats of 2, 3 or 4 bytes get a DIB section; others, and an RGB format whose
        // section could not be made, go on to the plain block below.
        if (!(f.dwFlags & DDPF_FOURCC) && (bytes == 2 || bytes == 3 || bytes == 4)) {
            // BITMAPINFO has room for one colour entry, while BI_BITFIELDS reads three masks right
            // behind the header; this struct gives them that room.
            struct {
                BITMAPINFOHEADER h;
                DWORD masks[3];
            } info{};
            info.h.biSize = sizeof(BITMAPINFOHEADER);
            info.h.biWidth = w;
            // A negative height makes the rows run from the top down, so row 0 is at bits and
            // adding the pitch moves one row down, as the code that addresses pixels expects.
            info.h.biHeight = -h;
            info.h.biPlanes = 1;
            info.h.biBitCount = (WORD)(bytes * 8);
            info.h.biCompression = BI_RGB;
            if (bytes == 2 || bytes == 4) {
                info.h.biCompression = BI_BITFIELDS;
                info.masks[0] = f.dwRBitMask;
                info.masks[1] = f.dwGBitMask;
                info.masks[2] = f.dwBBitMask;
            }
            void* p = nullptr;
            bitmap = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &p, nullptr, 0);
            if (bitmap && p) {
                bits = static_cast<BYTE*>(p);
                // DIB rows are padded to 4 bytes, and this must agree with the section's own
                // layout: 5 pixels of 24 bits are 120 bits, rounded up to 128, so the pitch is 16.
                pitch = ((w * bytes * 8 + 31) / 32) * 4;
                return true;
            }
            if (bitmap)
                DeleteObject(bitmap);
            bitmap = nullptr;
        }
        pitch = ((w * bytes + 3) / 4) * 4;
        // The pixels start at zero. bits points into the vector, so block must not be resized
        // afterwards. With no bitmap, Surface::GetDC answers DDERR_CANTCREATEDC for such a buffer.
        block.assign((size_t)pitch * (size_t)h, 0);
        bits = block.data();
        return true;
    }

    void ViewScreen()
    {
        kvgdi::KvGdiBitmap* s = Screen();
        screen = true;
        // Without a screen the view is 0 by 0 with null bits; Lock tests for the null and fails
        // with DDERR_GENERIC.
        if (!s || !s->dib.bits) {
            width = height = pitch = 0;
            bits = nullptr;
            return;
        }
        width = s->dib.width;
        height = s->dib.height;
        pitch = (LONG)s->dib.rowBytes;
        bits = s->dib.Row(0);
    }

    size_t Bytes() const { return (size_t)pitch * (size_t)height; }
};

// ---- reference counting ----

// The counting every object of the library shares: one reference at creation, freed with the
// last; a query answers the interfaces listed.
template <class Interface>
class Counted : public Interface {
public:
    // Virtual because Release deletes through this base, and the destructors of the derived
    // classes keep the live counts and give references back.
    virtual ~Counted() = default;
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        // The new count is copied first, because after the delete m_refs no longer exists.
        ULONG n = --m_refs;
        if (n == 0)
            delete this;
        return n;
    }

protected:
    HRESULT Answer(REFIID iid, void** out, std::initializer_list<const GUID*> answered)
    {
        if (!out)
            return E_INVALIDARG;
        // Any id in the list gets the same Interface pointer together with a reference that the
        // caller must release. An id not listed sets the result to null.
        for (const GUID* id : answered)
            if (SameGuid(iid, *id)) {
                *out = static_cast<Interface*>(this);
                AddRef();
                return S_OK;
            }
        *out = nullptr;
        return E_NOINTERFACE;
    }

private:
    // Starts at 1 for whoever called new, so creators pass the object on without a further AddRef.
    ULONG m_refs = 1;
};

// ---- clipper ----

class Clipper final : public Counted<IDirectDrawClipper> {
public:
    Clipper() { ++M().liveClippers; }
    ~Clipper() { --M().liveClippers; }

    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        return Answer(iid, out, {&IID_IUnknown, &IID_IDirectDrawClipper});
    }

    // Meant for two calls: a null data asks for the size, then the caller passes a block that
    // large. Two rectangles need the 32-byte header plus 2 * 16, so 64 bytes. A block that is too
    // small is left untouched and the needed size is written back.
    HRESULT GetClipList(RECT* clip, RGNDATA* data, DWORD* size) override
    {
        if (!size)
            return DDERR_INVALIDPARAMS;
        std::vector<RECT> rects;
        if (!Rects(rects))
            return DDERR_NOCLIPLIST;
        if (clip) {
            // Rectangles outside the given area are dropped rather than kept empty, so the size
            // and the count cover just those that remain.
            std::vector<RECT> kept;
            for (const RECT& r : rects) {
                RECT i = Intersect(r, *clip);
                if (!Empty(i))
                    kept.push_back(i);
            }
            rects.swap(kept);
        }
        const DWORD need = (DWORD)(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
        if (!data) {
            *size = need;
            return DD_OK;
        }
        if (*size < need) {
            *size = need;
            return DDERR_REGIONTOOSMALL;
        }
        // Grown to enclose the rectangles kept; it stays all zeros when there are none.
        RECT bound{0, 0, 0, 0};
        for (size_t i = 0; i < rects.size(); ++i) {
            const RECT& r = rects[i];
            bound = i == 0 ? r
                           : RECT{std::min(bound.left, r.left), std::min(bound.top, r.top), std::max(bound.right, r.right),
                                  std::max(bound.bottom, r.bottom)};
        }
        data->rdh.dwSize = sizeof(RGNDATAHEADER);
        data->rdh.iType = RDH_RECTANGLES;
        data->rdh.nCount = (DWORD)rects.size();
        data->rdh.nRgnSize = (DWORD)(rects.size() * sizeof(RECT));
        data->rdh.rcBound = bound;
        if (!rects.empty())
            std::memcpy(data->Buffer, rects.data(), rects.size() * sizeof(RECT));
        return DD_OK;
    }
    HRESULT GetHWnd(HWND* window) override
    {
        if (!window)
            return DDERR_INVALIDPARAMS;
        *window = m_window;
        return DD_OK;
    }
    HRESULT IsClipListChanged(BOOL* changed) override
    {
        if (changed)
            *changed = FALSE;
        return DD_OK;
    }
    HRESULT SetClipList(RGNDATA* data, DWORD) override
    {
        if (m_window)
            return DDERR_INVALIDPARAMS;  // a window's clipper follows the window
        // Null data takes the list away, after which Rects reports no clip. An empty list is
        // different: it is a clip that lets nothing through.
        m_hasList = data != nullptr;
        m_list.clear();
        if (data) {
            const RECT* r = reinterpret_cast<const RECT*>(data->Buffer);
            m_list.assign(r, r + data->rdh.nCount);
        }
        return DD_OK;
    }
    HRESULT SetHWnd(DWORD, HWND window) override
    {
        m_window = window;
        return DD_OK;
    }

    // The clip in the destination's coordinates (the screen's for a window); false: no clip.
    bool Rects(std::vector<RECT>& out) const
    {
        out.clear();
        // A list set by the program is looked at before the window.
        if (m_hasList) {
            out = m_list;
            return true;
        }
        if (!m_window)
            return false;
        HDC dc = ::GetDC(m_window);
        if (!dc)
            return true;  // a window that is gone shows nothing
        // The window's visible rectangles, in screen coordinates. When the DC carries no such
        // list, the whole client area is moved to the screen position of its corner and used
        // instead.
        if (const std::vector<RECT>* rects = kvgdi::ClipRects(dc))
            out = *rects;
        else {
            RECT c{};
            GetClientRect(m_window, &c);
            POINT o{0, 0};
            ClientToScreen(m_window, &o);
            out.push_back(RECT{o.x, o.y, o.x + c.right, o.y + c.bottom});
        }
        ::ReleaseDC(m_window, dc);
        return true;
    }

private:
    HWND m_window = nullptr;
    bool m_hasList = false;
    std::vector<RECT> m_list;
};

// ---- surfaces ----

// What the members of one complex surface share: their loss.
struct Chain {
    // Attach makes the buffers of a chain share one of these, so a loss of any member is seen by
    // the others at once and a single Restore clears it for them too.
    bool lost = false;
};

// Pixels sit behind a shared Buffer, apart from the surface's identity: Flip passes buffers around
// while the pointers a program holds keep naming the same surface. A front owns a reference to
// each attached back buffer, and a surface owns one to its DirectDraw object and its clipper.
class Surface final : public Counted<IDirectDrawSurface2> {
public:
    Surface(DirectDraw* owner, const DDSURFACEDESC& desc, DWORD caps, const DDPIXELFORMAT& format);
    ~Surface();

    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        return Answer(iid, out, {&IID_IUnknown, &IID_IDirectDrawSurface, &IID_IDirectDrawSurface2});
    }

    // Chains are built by CreateSurface alone, so joining surfaces later is refused.
    HRESULT AddAttachedSurface(IDirectDrawSurface*) override { return DDERR_CANNOTATTACHSURFACE; }
    HRESULT Blt(RECT* destRect, IDirectDrawSurface* source, RECT* sourceRect, DWORD flags, DDBLTFX* fx) override;
    HRESULT BltFast(DWORD x, DWORD y, IDirectDrawSurface* source, RECT* sourceRect, DWORD flags) override
    {
        // The cast is unchecked, so the source has to be a surface created by this library. The
        // same holds for the casts in Blt and UpdateOverlay.
        Surface* s = static_cast<Surface*>(static_cast<IDirectDrawSurface2*>(source));
        if (!s)
            return DDERR_INVALIDPARAMS;
        RECT src = sourceRect ? *sourceRect : RECT{0, 0, s->m_buf->width, s->m_buf->height};
        // The destination takes the size of the source, so a BltFast does not stretch. Of its
        // flags, the source colour key is the one passed on to Blt.
        RECT dst{(LONG)x, (LONG)y, (LONG)x + (src.right - src.left), (LONG)y + (src.bottom - src.top)};
        return Blt(&dst, source, &src, (flags & DDBLTFAST_SRCCOLORKEY) ? DDBLT_KEYSRC : 0, nullptr);
    }
    HRESULT Flip(IDirectDrawSurface* target, DWORD flags) override;
    HRESULT GetAttachedSurface(DDSCAPS* caps, IDirectDrawSurface** out) override
    {
        if (!caps || !out)
            return DDERR_INVALIDPARAMS;
        *out = nullptr;
        if (HRESULT hr = Enter())
            return hr;
        // A match needs all the bits asked for, and the first in chain order wins, so
        // DDSCAPS_BACKBUFFER finds the buffer that the next Flip will show. The caller owns the
        // reference it gets.
        for (Surface* s : m_attached)
            if ((s->m_caps & caps->dwCaps) == caps->dwCaps) {
                s->AddRef();
                *out = static_cast<IDirectDrawSurface2*>(s);
                return DD_OK;
            }
        return DDERR_NOTFOUND;
    }
    HRESULT GetCaps(DDSCAPS* caps) override
    {
        if (!caps)
            return DDERR_INVALIDPARAMS;
        caps->dwCaps = m_caps;
        return DD_OK;
    }
    HRESULT GetClipper(IDirectDrawClipper** out) override
    {
        if (!out)
            return DDERR_INVALIDPARAMS;
        *out = m_clipper;
        if (!m_clipper)
            return DDERR_NOTFOUND;
        m_clipper->AddRef();
        return DD_OK;
    }
    HRESULT GetColorKey(DWORD flags, DDCOLORKEY* key) override
    {
        if (!key)
            return DDERR_INVALIDPARAMS;
        int i = KeyIndex(flags);
        // A flag that names no slot and a slot without a key get the same answer.
        if (i < 0 || !m_hasKey[i])
            return DDERR_NOTFOUND;
        *key = m_keys[i];
        return DD_OK;
    }
    HRESULT GetDC(HDC* dc) override;
    HRESULT GetOverlayPosition(LONG* x, LONG* y) override
    {
        if (!(m_caps & DDSCAPS_OVERLAY))
            return DDERR_NOTAOVERLAYSURFACE;
        // A position is meaningful only while the overlay is shown; before that the destination is
        // still its initial rectangle of zeros.
        if (!m_overlayShown)
            return DDERR_OVERLAYNOTVISIBLE;
        if (x)
            *x = m_overlayDest.left;
        if (y)
            *y = m_overlayDest.top;
        return DD_OK;
    }
    HRESULT GetPixelFormat(DDPIXELFORMAT* format) override
    {
        if (!format)
            return DDERR_INVALIDPARAMS;
        *format = m_format;
        return DD_OK;
    }
    HRESULT GetSurfaceDesc(DDSURFACEDESC* desc) override
    {
        if (!desc || desc->dwSize != DDSURFACEDESC_SIZE)
            return DDERR_INVALIDPARAMS;
        FillDesc(*desc);
        return DD_OK;
    }
    HRESULT IsLost() override
    {
        // Goes through Touch as well, so a loss that was asked for can be noticed first by this
        // query.
        Touch();
        return Lost() ? DDERR_SURFACELOST : DD_OK;
    }
    HRESULT Lock(RECT* rect, DDSURFACEDESC* desc, DWORD flags, HANDLE event) override;
    HRESULT ReleaseDC(HDC dc) override;
    HRESULT Restore() override;
    HRESULT SetClipper(IDirectDrawClipper* clipper) override
    {
        // The new clipper is referenced before the old one is released. Setting the same clipper
        // again would otherwise drop its last reference and leave a dangling pointer.
        if (clipper)
            clipper->AddRef();
        if (m_clipper)
            m_clipper->Release();
        m_clipper = static_cast<Clipper*>(clipper);
        return DD_OK;
    }
    HRESULT SetColorKey(DWORD flags, DDCOLORKEY* key) override
    {
        if (HRESULT hr = Enter())
            return hr;
        int i = KeyIndex(flags);
        if (i < 0)
            return DDERR_INVALIDPARAMS;
        // A null key removes the one in that slot.
        m_hasKey[i] = key != nullptr;
        if (key)
            m_keys[i] = *key;
        return DD_OK;
    }
    HRESULT SetOverlayPosition(LONG x, LONG y) override
    {
        if (!(m_caps & DDSCAPS_OVERLAY))
            return DDERR_NOTAOVERLAYSURFACE;
        // Keeps the size and moves the corner: an overlay at 100 to 420 moved to x = 10 covers 10
        // to 330.
        m_overlayDest = RECT{x, y, x + (m_overlayDest.right - m_overlayDest.left),
                             y + (m_overlayDest.bottom - m_overlayDest.top)};
        ComposeOverlay();
        return DD_OK;
    }
    HRESULT Unlock(void* address) override;
    HRESULT UpdateOverlay(RECT* sourceRect, IDirectDrawSurface* dest, RECT* destRect, DWORD flags,
                          DDOVERLAYFX* fx) override;
    HRESULT GetDDInterface(void** directDraw) override;
    HRESULT PageLock(DWORD) override { return DD_OK; }
    HRESULT PageUnlock(DWORD) override { return DD_OK; }

    // ---- for the DirectDraw object ----
    bool Allocate(LONG width, LONG height)
    {
        m_buf = std::make_shared<Buffer>();
        // A plain primary takes its size from the screen and ignores the arguments. The flag must
        // therefore be set before Allocate is called.
        if (m_primaryView) {
            m_buf->ViewScreen();
            return true;
        }
        return m_buf->Allocate(width, height, m_format);
    }
    void Attach(Surface* back)
    {
        m_attached.push_back(back);  // the front holds the chain's reference to each buffer
        // Replaces the back buffer's own Chain with the front's. The m_front link set next is not
        // a reference, since the front already owns the back buffer and a cycle would keep both
        // alive.
        back->m_chain = m_chain;
        back->m_front = this;
    }
    void SetPrimaryView() { m_primaryView = true; }
    bool InVideoMemory() const { return (m_caps & DDSCAPS_VIDEOMEMORY) != 0; }
    size_t VideoBytes() const { return m_videoBytes; }
    void SetVideoBytes(size_t n) { m_videoBytes = n; }
    void LoseNow() { m_chain->lost = true; }
    // Surfaces in system memory keep their contents on the platform, so just those in video memory
    // and primaries can be lost.
    bool Losable() const { return InVideoMemory() || (m_caps & DDSCAPS_PRIMARYSURFACE); }

private:
    static int KeyIndex(DWORD flags)
    {
        // Returns the index into m_keys and m_hasKey. The colour-space bit is ignored, and flags
        // naming two kinds at once match no case and give -1. Blt reads slot 2 and UpdateOverlay
        // slot 1.
        switch (flags & ~DDCKEY_COLORSPACE) {
        case DDCKEY_DESTBLT: return 0;
        case DDCKEY_DESTOVERLAY: return 1;
        case DDCKEY_SRCBLT: return 2;
        case DDCKEY_SRCOVERLAY: return 3;
        default: return -1;
        }
    }
    bool Lost() const { return m_chain->lost; }
    // Every call starts here: a loss that tests asked for happens now.
    void Touch()
    {
        Machine& m = M();
        // The request is used up by the first surface that fits. A call on a surface that cannot
        // be lost leaves it waiting for a later one.
        if (Losable() && (m.loseNext == this || m.loseNextAny)) {
            m.loseNext = nullptr;
            m.loseNextAny = false;
            LoseNow();
        }
    }
    // Callers test the result as a condition, which works because DD_OK is 0.
    HRESULT Enter()
    {
        Touch();
        return Lost() ? DDERR_SURFACELOST : DD_OK;
    }
    void FillDesc(DDSURFACEDESC& d) const
    {
        // Clears the caller's whole structure, so callers must have checked dwSize before; Lock
        // adds the address and its flag afterwards.
        std::memset(&d, 0, sizeof(d));
        d.dwSize = DDSURFACEDESC_SIZE;
        d.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_PIXELFORMAT;
        d.dwWidth = (DWORD)m_buf->width;
        d.dwHeight = (DWORD)m_buf->height;
        d.lPitch = m_buf->pitch;
        d.dwBackBufferCount = (DWORD)m_attached.size();
        // The back-buffer count is flagged as valid only on a front, the one surface of a chain
        // with attachments.
        if (!m_attached.empty())
            d.dwFlags |= DDSD_BACKBUFFERCOUNT;
        d.ddpfPixelFormat = m_format;
        d.ddsCaps.dwCaps = m_caps;
    }
    bool IsScreen() const { return m_buf && m_buf->screen; }
    // Where this surface shows on the screen when it is the front of a flipping primary.
    void PresentFront();
    void ComposeOverlay();
    void UncomposeOverlay();
    HRESULT Fill(const std::vector<RECT>& clip, const RECT& dest, DWORD colour);
    void ClipFor(const RECT& dest, std::vector<RECT>& out) const;

    DirectDraw* m_owner;
    DWORD m_caps;
    DDPIXELFORMAT m_format;
    std::shared_ptr<Buffer> m_buf;
    std::shared_ptr<Chain> m_chain = std::make_shared<Chain>();
    std::vector<Surface*> m_attached;
    Surface* m_front = nullptr;
    Clipper* m_clipper = nullptr;
    bool m_primaryView = false;
    DDCOLORKEY m_keys[4] = {};
    bool m_hasKey[4] = {};
    // Locks may nest, so they are counted; while the count is not 0, GetDC, Blt and Flip are
    // refused.
    int m_locks = 0;
    // The one DC that can be lent at a time, null when none is. m_dcPrevious is what the memory DC
    // held before the bitmap was selected, and goes back in before the DC is deleted.
    HDC m_dc = nullptr;
    HGDIOBJ m_dcPrevious = nullptr;
    // Bytes charged to the Machine for the whole chain. They are kept on the front, so the back
    // buffers have 0 here and the sum is given back once.
    size_t m_videoBytes = 0;
    // Overlay state (front buffer of an overlay chain).
    bool m_overlayShown = false;
    RECT m_overlaySource{0, 0, 0, 0};
    RECT m_overlayDest{0, 0, 0, 0};
    bool m_overlayKeyed = false;
    DDCOLORKEY m_overlayKey{};
    // Screen pixels the overlay covers now: offset into the screen, the pixel the primary held,
    // the pixel the overlay put there. A pixel the program has overwritten since is left alone.
    struct Covered {
        // Counted in bytes from the screen's first row, so a pixel is found again without knowing
        // the overlay's rectangle.
        size_t offset;
        DWORD under;
        DWORD shown;
    };
    std::vector<Covered> m_covered;
    std::vector<Covered> m_previousCovered;
};

class DirectDraw final : public Counted<IDirectDraw2> {
public:
    DirectDraw() { ++M().liveObjects; }
    ~DirectDraw() { --M().liveObjects; }

    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        return Answer(iid, out, {&IID_IUnknown, &IID_IDirectDraw, &IID_IDirectDraw2});
    }

    HRESULT CreateClipper(DWORD, IDirectDrawClipper** out, IUnknown* outer) override
    {
        if (!out || outer)
            return DDERR_INVALIDPARAMS;
        *out = new Clipper();
        return DD_OK;
    }
    HRESULT CreateSurface(DDSURFACEDESC* desc, IDirectDrawSurface** out, IUnknown* outer) override;
    HRESULT FlipToGDISurface() override { return DD_OK; }
    HRESULT GetCaps(DDCAPS* driver, DDCAPS* emulation) override
    {
        // Both structures are checked before either is filled, so a wrong size leaves the caller's
        // memory unchanged.
        if ((driver && driver->dwSize != sizeof(DDCAPS)) || (emulation && emulation->dwSize != sizeof(DDCAPS)))
            return DDERR_INVALIDPARAMS;
        if (driver)
            FillCaps(*driver);
        if (emulation)
            FillCaps(*emulation);
        return DD_OK;
    }
    HRESULT GetDisplayMode(DDSURFACEDESC* desc) override
    {
        if (!desc || desc->dwSize != DDSURFACEDESC_SIZE)
            return DDERR_INVALIDPARAMS;
        // A throwaway view of the screen supplies the size and pitch; no pixels are copied.
        Buffer b;
        b.ViewScreen();
        std::memset(desc, 0, sizeof(*desc));
        desc->dwSize = DDSURFACEDESC_SIZE;
        desc->dwFlags = DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_PIXELFORMAT;
        desc->dwWidth = (DWORD)b.width;
        desc->dwHeight = (DWORD)b.height;
        desc->lPitch = b.pitch;
        desc->ddpfPixelFormat = ScreenFormat();
        return DD_OK;
    }
    HRESULT RestoreDisplayMode() override { return DD_OK; }
    HRESULT SetCooperativeLevel(HWND window, DWORD flags) override
    {
        const bool exclusive = (flags & DDSCL_EXCLUSIVE) != 0;
        // Exclusive mode needs the full-screen flag and a window. Without it, DDSCL_NORMAL or no
        // flags at all are accepted.
        if (exclusive && (!(flags & DDSCL_FULLSCREEN) || !window))
            return DDERR_INVALIDPARAMS;
        if (!exclusive && !(flags & DDSCL_NORMAL) && flags != 0)
            return DDERR_INVALIDPARAMS;
        // PresentFront clips to this window, and CreateSurface demands m_exclusive for a flipping
        // primary, so this call has to come before such a surface is made.
        m_window = window;
        m_exclusive = exclusive;
        return DD_OK;
    }
    HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bits) override
    {
        return SetDisplayMode(width, height, bits, 0, 0);
    }
    HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bits, DWORD, DWORD) override
    {
        // The display keeps its one mode: asking for that mode is all that succeeds.
        Buffer b;
        b.ViewScreen();
        return (LONG)width == b.width && (LONG)height == b.height && bits == 32 ? DD_OK : DDERR_UNSUPPORTED;
    }
    HRESULT WaitForVerticalBlank(DWORD, HANDLE) override { return DD_OK; }
    HRESULT GetAvailableVidMem(DDSCAPS*, DWORD* total, DWORD* free) override
    {
        if (total)
            *total = M().videoMemory;
        // Tests can lower the total below what is in use; the comparison then reports 0 instead of
        // letting the unsigned difference wrap to a huge number.
        if (free)
            *free = M().videoMemory > M().videoUsed ? M().videoMemory - M().videoUsed : 0;
        return DD_OK;
    }

    HWND Window() const { return m_window; }
    bool Exclusive() const { return m_exclusive; }

private:
    static void FillCaps(DDCAPS& c)
    {
        const Machine& m = M();
        std::memset(&c, 0, sizeof(c));
        c.dwSize = sizeof(DDCAPS);
        const DWORD blt = DDCAPS_BLT | DDCAPS_BLTCOLORFILL | DDCAPS_BLTSTRETCH | DDCAPS_COLORKEY | DDCAPS_CANBLTSYSMEM;
        c.dwCaps = blt;
        if (m.overlays) {
            c.dwCaps |= DDCAPS_OVERLAY;
            if (m.stretch)
                c.dwCaps |= DDCAPS_OVERLAYSTRETCH;
            c.dwMaxVisibleOverlays = 1;
            c.dwCurrVisibleOverlays = (DWORD)m.visibleOverlays;
            c.dwMinOverlayStretch = 1;
            c.dwMaxOverlayStretch = 20000;
            if (m.stretch)
                c.dwFXCaps = DDFXCAPS_OVERLAYSHRINKX | DDFXCAPS_OVERLAYSHRINKY | DDFXCAPS_OVERLAYSTRETCHX |
                             DDFXCAPS_OVERLAYSTRETCHY;
            c.dwNumFourCCCodes = 2;
        }
        // A destination key is a matter of overlays, so it is offered only when overlays are
        // supported too.
        c.dwCKeyCaps = DDCKEYCAPS_SRCBLT | (m.overlays && m.destKey ? DDCKEYCAPS_DESTOVERLAY : 0);
        c.dwVidMemTotal = m.videoMemory;
        c.dwVidMemFree = m.videoMemory > m.videoUsed ? m.videoMemory - m.videoUsed : 0;
        c.dwSVBCaps = c.dwVSBCaps = c.dwSSBCaps = c.dwNLVBCaps = blt;
        c.dwSVBCKeyCaps = c.dwVSBCKeyCaps = c.dwSSBCKeyCaps = c.dwNLVBCKeyCaps = DDCKEYCAPS_SRCBLT;
        c.ddsCaps.dwCaps = DDSCAPS_BACKBUFFER | DDSCAPS_COMPLEX | DDSCAPS_FLIP | DDSCAPS_OFFSCREENPLAIN |
                           DDSCAPS_PRIMARYSURFACE | DDSCAPS_SYSTEMMEMORY | DDSCAPS_VIDEOMEMORY |
                           (m.overlays ? DDSCAPS_OVERLAY : 0);
    }

    HWND m_window = nullptr;
    bool m_exclusive = false;
};

// ---- Surface ----

Surface::Surface(DirectDraw* owner, const DDSURFACEDESC&, DWORD caps, const DDPIXELFORMAT& format)
    : m_owner(owner), m_caps(caps), m_format(format)
{
    // Keeps the DirectDraw object alive for as long as the surface exists, even when the program
    // releases its own reference first. The destructor gives this one back.
    m_owner->AddRef();
    ++M().liveSurfaces;
    M().surfaces.insert(this);
}

Surface::~Surface()
{
    Machine& m = M();
    // An overlay still on show is taken off the screen first, while the list of pixels it covered
    // exists.
    if (m_overlayShown) {
        UncomposeOverlay();
        --m.visibleOverlays;
    }
    // Locks the program never undid are taken off the total, so the pending count covers living
    // surfaces only.
    m.pendingLocks -= m_locks;
    if (m_dc) {
        --m.pendingDCs;
        if (IsScreen())
            ::ReleaseDC(nullptr, m_dc);
        else {
            // The bitmap must be out of the DC before Buffer deletes it. The buffer member is
            // destroyed after this body has run, so the order holds.
            SelectObject(m_dc, m_dcPrevious);
            DeleteDC(m_dc);
        }
    }
    for (Surface* s : m_attached) {
        // A program may hold its own reference to a back buffer, which then outlives the front.
        // Clearing the link keeps Restore on it from following a dangling pointer.
        s->m_front = nullptr;
        s->Release();
    }
    if (m_clipper)
        m_clipper->Release();
    // The smaller of the two is subtracted, so the unsigned total cannot wrap below 0.
    m.videoUsed -= (DWORD)std::min<size_t>(m_videoBytes, m.videoUsed);
    if (m.loseNext == this)
        m.loseNext = nullptr;
    m.surfaces.erase(this);
    --m.liveSurfaces;
    m_owner->Release();
}

HRESULT Surface::GetDDInterface(void** directDraw)
{
    if (!directDraw)
        return DDERR_INVALIDPARAMS;
    m_owner->AddRef();
    *directDraw = static_cast<IDirectDraw2*>(m_owner);
    return DD_OK;
}

// Gives the caller an address straight into the buffer. Further locks are accepted while one is
// held, each needing its own Unlock; a lent DC and a lock exclude each other.
HRESULT Surface::Lock(RECT* rect, DDSURFACEDESC* desc, DWORD, HANDLE)
{
    if (!desc || desc->dwSize != DDSURFACEDESC_SIZE)
        return DDERR_INVALIDPARAMS;
    if (HRESULT hr = Enter())
        return hr;
    if (m_dc)
        return DDERR_SURFACEBUSY;  // a DC is lent: the platform refuses the lock
    RECT whole{0, 0, m_buf->width, m_buf->height};
    RECT r = rect ? *rect : whole;
    // The rectangle has to lie inside the surface. One with no width or height passes, as only
    // reversed edges are refused.
    if (r.left < 0 || r.top < 0 || r.right > whole.right || r.bottom > whole.bottom || r.right < r.left ||
        r.bottom < r.top)
        return DDERR_INVALIDRECT;
    if (!m_buf->bits)
        return DDERR_GENERIC;
    FillDesc(*desc);
    const int bytes = BytesPerPixel(m_format);
    // The address is that of the rectangle's corner, not of the surface. For the corner 10, 5 at
    // 32 bits and a pitch of 2560 it is 5 * 2560 + 10 * 4 = 12840 bytes in.
    desc->lpSurface = m_buf->bits + (size_t)r.top * m_buf->pitch + (size_t)r.left * bytes;
    desc->dwFlags |= DDSD_LPSURFACE;
    ++m_locks;
    ++M().pendingLocks;
    ++M().counters.locks;
    return DD_OK;
}

HRESULT Surface::Unlock(void*)
{
    if (m_locks == 0)
        return DDERR_NOTLOCKED;
    --m_locks;
    --M().pendingLocks;
    // Writes through the pointer already changed the screen's memory, but the display learns of it
    // here, after the last lock has gone. What was written is not known, so the whole surface is
    // presented.
    if (m_locks == 0 && IsScreen())
        Present(RECT{0, 0, m_buf->width, m_buf->height});
    // The lock is taken back even when the surface was lost meanwhile; the error tells the program
    // that its pixels are gone. Lost is asked directly, so a pending request for a loss is not
    // used up here.
    return Lost() ? DDERR_SURFACELOST : DD_OK;
}

HRESULT Surface::GetDC(HDC* dc)
{
    if (!dc)
        return DDERR_INVALIDPARAMS;
    *dc = nullptr;
    if (HRESULT hr = Enter())
        return hr;
    if (m_dc || m_locks)
        return DDERR_SURFACEBUSY;
    // A view of the screen borrows the screen's own DC. Other surfaces get a memory DC with their
    // DIB section selected, so GDI draws right into the pixels Blt and Lock use.
    if (IsScreen()) {
        m_dc = ::GetDC(nullptr);
    } else {
        if (!m_buf->bitmap)
            return DDERR_CANTCREATEDC;
        m_dc = CreateCompatibleDC(nullptr);
        if (m_dc)
            m_dcPrevious = SelectObject(m_dc, m_buf->bitmap);
    }
    if (!m_dc)
        return DDERR_CANTCREATEDC;
    ++M().pendingDCs;
    *dc = m_dc;
    return DD_OK;
}

HRESULT Surface::ReleaseDC(HDC dc)
{
    // Only the DC that was lent can be returned; a null or a different one changes nothing.
    if (!m_dc || dc != m_dc)
        return DDERR_INVALIDPARAMS;
    if (IsScreen()) {
        ::ReleaseDC(nullptr, m_dc);
        Present(RECT{0, 0, m_buf->width, m_buf->height});
    } else {
        SelectObject(m_dc, m_dcPrevious);
        DeleteDC(m_dc);
    }
    // Clearing the handle is what frees the surface for Lock, Blt and Flip again.
    m_dc = nullptr;
    m_dcPrevious = nullptr;
    --M().pendingDCs;
    return DD_OK;
}

HRESULT Surface::Restore()
{
    Machine& m = M();
    // Counts attempts, including those that fail and those on surfaces that were not lost.
    ++m.counters.restores;
    if (m.failRestores != 0) {
        if (m.failRestores > 0)
            --m.failRestores;
        return DDERR_SURFACELOST;
    }
    // A surface that was not lost keeps its contents; the scribbling below is for real losses.
    if (!Lost())
        return DD_OK;
    // The flag is shared, so restoring one member brings back the whole chain. That is why the
    // front is looked up next and all its buffers are overwritten.
    m_chain->lost = false;
    // A restored surface's memory holds whatever the display left there.
    Surface* front = m_front ? m_front : this;
    auto scribble = [](Surface* s) {
        // The fill makes a program that restores but forgets to redraw show it. A view of the
        // screen is skipped, because its memory holds the windows' real pixels.
        if (s->m_buf && s->m_buf->bits && !s->m_buf->screen)
            std::memset(s->m_buf->bits, 0xCD, s->m_buf->Bytes());
    };
    scribble(front);
    for (Surface* s : front->m_attached)
        scribble(s);
    return DD_OK;
}

// Yields the parts of dest that may be drawn, cut to the surface, so the loops in Fill and Blt
// need no bounds checks of their own. On a surface 640 wide, 600 to 700 becomes 600 to 640. An
// empty result means that nothing is drawn.
void Surface::ClipFor(const RECT& dest, std::vector<RECT>& out) const
{
    RECT bounds{0, 0, m_buf->width, m_buf->height};
    RECT d = Intersect(dest, bounds);
    out.clear();
    if (Empty(d))
        return;
    std::vector<RECT> rects;
    // False from Rects means no clip, and the whole of d is used. True with an empty list lets
    // nothing through.
    if (m_clipper && m_clipper->Rects(rects)) {
        for (const RECT& r : rects) {
            RECT i = Intersect(r, d);
            if (!Empty(i))
                out.push_back(i);
        }
        return;
    }
    out.push_back(d);
}

// The colour is a raw pixel value in this surface's own format and is written unconverted. The
// rectangles must come from ClipFor.
HRESULT Surface::Fill(const std::vector<RECT>& clip, const RECT&, DWORD colour)
{
    const int bytes = BytesPerPixel(m_format);
    for (const RECT& r : clip) {
        for (LONG y = r.top; y < r.bottom; ++y) {
            BYTE* p = m_buf->bits + (size_t)y * m_buf->pitch + (size_t)r.left * bytes;
            if (bytes == 4) {
                DWORD* q = reinterpret_cast<DWORD*>(p);
                std::fill(q, q + (r.right - r.left), colour);
            } else
                for (LONG x = r.left; x < r.right; ++x, p += bytes)
                    WritePixel(p, bytes, colour);
        }
    }
    return DD_OK;
}

// Checks run from the destination to the source, then one of three row loops does the work: a
// straight copy, YUV pairs, or single pixels with stretching, keying and conversion. Parts outside
// the clip are skipped without moving the rest.
HRESULT Surface::Blt(RECT* destRect, IDirectDrawSurface* source, RECT* sourceRect, DWORD flags, DDBLTFX* fx)
{
    Machine& m = M();
    if (HRESULT hr = Enter())
        return hr;
    if (m_locks || m_dc)
        return DDERR_SURFACEBUSY;
    RECT whole{0, 0, m_buf->width, m_buf->height};
    RECT dest = destRect ? *destRect : whole;
    if (Empty(dest))
        return DD_OK;
    // Without a clipper the destination must fit the surface; with one, ClipFor cuts off whatever
    // hangs over.
    if (!m_clipper && (dest.left < 0 || dest.top < 0 || dest.right > whole.right || dest.bottom > whole.bottom))
        return DDERR_INVALIDRECT;
    std::vector<RECT> clip;
    ClipFor(dest, clip);

    // A fill returns before the source is looked at, so the source may be null here.
    if (flags & DDBLT_COLORFILL) {
        if (!fx || fx->dwSize != sizeof(DDBLTFX))
            return DDERR_INVALIDPARAMS;
        if (m_format.dwFlags & DDPF_FOURCC)
            return DDERR_UNSUPPORTED;
        ++m.counters.fills;
        Fill(clip, dest, fx->dwFillColor);
        if (IsScreen())
            Present(dest);
        return DD_OK;
    }

    Surface* s = static_cast<Surface*>(static_cast<IDirectDrawSurface2*>(source));
    if (!s)
        return DDERR_INVALIDPARAMS;
    if (HRESULT hr = s->Enter())
        return hr;
    if (s->m_locks || s->m_dc)
        return DDERR_SURFACEBUSY;
    RECT swhole{0, 0, s->m_buf->width, s->m_buf->height};
    RECT src = sourceRect ? *sourceRect : swhole;
    if (src.left < 0 || src.top < 0 || src.right > swhole.right || src.bottom > swhole.bottom || Empty(src))
        return DDERR_INVALIDRECT;
    // Formats count as equal when bit count and masks agree, even if fields that do not affect the
    // pixels differ. Such surfaces can be copied row by row.
    const bool sameFormat = std::memcmp(&s->m_format, &m_format, sizeof(DDPIXELFORMAT)) == 0 ||
                            (!(m_format.dwFlags & DDPF_FOURCC) && !(s->m_format.dwFlags & DDPF_FOURCC) &&
                             s->m_format.dwRGBBitCount == m_format.dwRGBBitCount &&
                             s->m_format.dwRBitMask == m_format.dwRBitMask &&
                             s->m_format.dwGBitMask == m_format.dwGBitMask &&
                             s->m_format.dwBBitMask == m_format.dwBBitMask);
    if ((m_format.dwFlags | s->m_format.dwFlags) & DDPF_FOURCC) {
        // There is no conversion between YUV and RGB, or between the two YUV orders.
        if (!sameFormat)
            return DDERR_INVALIDPIXELFORMAT;
    }
    ++m.counters.blts;
    const int sb = BytesPerPixel(s->m_format), db = BytesPerPixel(m_format);
    // Asking for the key on a source that has none set gives a plain copy.
    const bool keyed = (flags & DDBLT_KEYSRC) && s->m_hasKey[2];
    // The 4-byte case stands apart because shifting a 32-bit value by 32 is undefined. For 2 bytes
    // the mask is 0xFFFF, which cuts stray high bits off the key values so they can match a pixel.
    const DWORD pixelMask = sb >= 4 ? 0xFFFFFFFFu : ((1u << (sb * 8)) - 1);
    const DWORD keyLow = keyed ? s->m_keys[2].dwColorSpaceLowValue & pixelMask : 0;
    const DWORD keyHigh = keyed ? s->m_keys[2].dwColorSpaceHighValue & pixelMask : 0;
    const LONG dw = dest.right - dest.left, dh = dest.bottom - dest.top;
    const LONG sw = src.right - src.left, sh = src.bottom - src.top;
    const bool stretch = dw != sw || dh != sh;
    // Copies within one surface move rows in the order that does not overwrite the source.
    const bool overlap = s->m_buf == m_buf;
    std::vector<BYTE> staging;
    const BYTE* sbits = s->m_buf->bits;
    LONG spitch = s->m_buf->pitch;
    // The whole buffer is copied and read from the copy. Moving an image down one row in place
    // would overwrite row 1 before it had been read as the source of row 2. Buffers are compared,
    // not surfaces, since the memory is what matters.
    if (overlap) {
        staging.assign(s->m_buf->bits, s->m_buf->bits + s->m_buf->Bytes());
        sbits = staging.data();
    }
    for (const RECT& r : clip) {
        for (LONG y = r.top; y < r.bottom; ++y) {
            // Nearest-row scaling, counted from dest.top and not from the clip's edge, so clipping
            // does not shift the image. From 100 rows to 200, row 199 reads 199 * 100 / 200 = 99,
            // the last one. The product is formed in 64 bits to keep it from overflowing.
            const LONG sy = src.top + (stretch ? (LONG)(((long long)(y - dest.top) * sh) / dh) : (y - dest.top));
            const BYTE* srow = sbits + (size_t)sy * spitch;
            BYTE* drow = m_buf->bits + (size_t)y * m_buf->pitch;
            if (!stretch && !keyed && sameFormat && !(m_format.dwFlags & DDPF_FOURCC)) {
                std::memcpy(drow + (size_t)r.left * db, srow + (size_t)(src.left + (r.left - dest.left)) * sb,
                            (size_t)(r.right - r.left) * db);
                continue;
            }
            if (m_format.dwFlags & DDPF_FOURCC) {
                // Packed YUV moves in pixel pairs.
                LONG x0 = r.left & ~1, x1 = (r.right + 1) & ~1;
                for (LONG x = x0; x < x1 && x + 1 < m_buf->width + 1; x += 2) {
                    LONG sx = src.left + (stretch ? (LONG)(((long long)(x - dest.left) * sw) / dw) : (x - dest.left));
                    // The source column is rounded down to the start of its pair. Copying from the
                    // middle of one would swap u and v.
                    sx &= ~1;
                    if (sx < 0 || sx + 1 >= swhole.right + 1)
                        continue;
                    std::memcpy(drow + (size_t)x * 2, srow + (size_t)sx * 2, 4);
                }
                continue;
            }
            for (LONG x = r.left; x < r.right; ++x) {
                const LONG sx = src.left + (stretch ? (LONG)(((long long)(x - dest.left) * sw) / dw) : (x - dest.left));
                DWORD v = ReadPixel(srow + (size_t)sx * sb, sb) & pixelMask;
                // The key is compared with the source's own value, before conversion, and both
                // ends of the range count. A match leaves the destination as it was.
                if (keyed && v >= keyLow && v <= keyHigh)
                    continue;
                if (!sameFormat) {
                    const DDPIXELFORMAT& f = s->m_format;
                    // Channels pass through 8 bits: the 16-bit red 0xF800 widens to 255 and
                    // becomes 0xFF0000 in a 32-bit destination.
                    v = Place(Channel(v, f.dwRBitMask), m_format.dwRBitMask) |
                        Place(Channel(v, f.dwGBitMask), m_format.dwGBitMask) |
                        Place(Channel(v, f.dwBBitMask), m_format.dwBBitMask);
                }
                WritePixel(drow + (size_t)x * db, db, v);
            }
        }
    }
    if (IsScreen())
        Present(dest);
    return DD_OK;
}

// Copies the front of a flipping primary to the screen. Such a primary has memory of its own,
// unlike the plain one that views the screen, so its pixels become visible only through this copy.
void Surface::PresentFront()
{
    kvgdi::KvGdiBitmap* screen = Screen();
    if (!screen || !screen->dib.bits || !m_buf->bits)
        return;
    RECT area{0, 0, std::min(screen->dib.width, m_buf->width), std::min(screen->dib.height, m_buf->height)};
    std::vector<RECT> rects;
    // With a window set, the copy keeps to the window's visible rectangles, so windows lying over
    // it are not painted on. If the window gives no DC, rects stays empty and no pixels are
    // copied.
    if (HWND w = m_owner->Window()) {
        HDC dc = ::GetDC(w);
        if (dc) {
            if (const std::vector<RECT>* clip = kvgdi::ClipRects(dc))
                rects = *clip;
            else
                rects.push_back(area);
            ::ReleaseDC(w, dc);
        }
    } else
        rects.push_back(area);
    const int bytes = BytesPerPixel(m_format);
    for (const RECT& r0 : rects) {
        // The clip comes from the window and may reach beyond the common area of screen and
        // buffer, so it is cut before any row is addressed.
        RECT r = Intersect(r0, area);
        for (LONG y = r.top; y < r.bottom; ++y) {
            const BYTE* s = m_buf->bits + (size_t)y * m_buf->pitch;
            DWORD* d = reinterpret_cast<DWORD*>(screen->dib.Row(y));
            // With red and blue where the screen has them, whole rows can be copied; other layouts
            // are converted pixel by pixel below.
            if (bytes == 4 && m_format.dwRBitMask == 0xFF0000 && m_format.dwBBitMask == 0xFF) {
                std::memcpy(d + r.left, s + (size_t)r.left * 4, (size_t)(r.right - r.left) * 4);
                continue;
            }
            for (LONG x = r.left; x < r.right; ++x) {
                DWORD v = ReadPixel(s + (size_t)x * bytes, bytes);
                d[x] = ((DWORD)Channel(v, m_format.dwRBitMask) << 16) | ((DWORD)Channel(v, m_format.dwGBitMask) << 8) |
                       Channel(v, m_format.dwBBitMask);
            }
        }
    }
    Present(area);
}

HRESULT Surface::Flip(IDirectDrawSurface* target, DWORD)
{
    Machine& m = M();
    if (HRESULT hr = Enter())
        return hr;
    // Back buffers carry the flip capability too but have nothing attached, so a Flip on them is
    // refused here.
    if (!(m_caps & DDSCAPS_FLIP) || m_attached.empty())
        return DDERR_NOTFLIPPABLE;
    if (target)
        return DDERR_INVALIDPARAMS;
    if (m_locks || m_dc)
        return DDERR_SURFACEBUSY;
    // A lock or DC anywhere in the chain blocks the flip: the memory it refers to would otherwise
    // move to another surface while still in use.
    for (Surface* s : m_attached)
        if (s->m_locks || s->m_dc)
            return DDERR_SURFACEBUSY;
    if (m.stillDrawing > 0) {
        // Each refusal uses up one of the count, so a program that keeps trying gets through; the
        // buffers have not moved yet.
        --m.stillDrawing;
        return DDERR_WASSTILLDRAWING;
    }
    ++m.counters.flips;
    // The front takes the first back buffer's memory, each back buffer the next one's, the last
    // the old front's: what was drawn last is shown.
    std::shared_ptr<Buffer> old = m_buf;
    // With front A and backs B and C, the order becomes B, C, A. The old front is held in a local
    // so that it is not freed while its place is overwritten.
    m_buf = m_attached[0]->m_buf;
    for (size_t i = 0; i + 1 < m_attached.size(); ++i)
        m_attached[i]->m_buf = m_attached[i + 1]->m_buf;
    m_attached.back()->m_buf = old;
    // A primary is copied to the screen and an overlay is laid over it afresh. For other flipping
    // surfaces the exchange of memory is all there is.
    if (m_caps & DDSCAPS_PRIMARYSURFACE)
        PresentFront();
    else if (m_caps & DDSCAPS_OVERLAY)
        ComposeOverlay();
    return DD_OK;
}

// Takes the overlay off the screen by putting the remembered pixels back. It does not call
// Present.
void Surface::UncomposeOverlay()
{
    kvgdi::KvGdiBitmap* screen = Screen();
    if (screen && screen->dib.bits) {
        BYTE* base = screen->dib.Row(0);
        for (const Covered& c : m_covered) {
            DWORD* p = reinterpret_cast<DWORD*>(base + c.offset);
            // Something else may have drawn here since, and that newer pixel must stay. The top
            // byte holds no colour and is left out of the comparison.
            if ((*p & 0xFFFFFF) == (c.shown & 0xFFFFFF))
                *p = c.under;
        }
    }
    m_covered.clear();
}

// The display puts the overlay over the primary: nearest-pixel scaling of the source rectangle
// onto the destination, only where the primary shows the destination key when one is given.
void Surface::ComposeOverlay()
{
    kvgdi::KvGdiBitmap* screen = Screen();
    if (!(m_caps & DDSCAPS_OVERLAY) || !screen || !screen->dib.bits)
        return;
    // The two lists trade places each time, so that their storage is kept from frame to frame.
    std::vector<Covered>& before = m_previousCovered;
    // After the swap, before holds what the last composition covered, and m_covered takes over the
    // older list's storage, which is then emptied.
    before.swap(m_covered);
    m_covered.clear();
    // Pixels covered by the last composition count as the primary's own value beneath.
    BYTE* base = screen->dib.Row(0);
    const LONG rowBytes = (LONG)screen->dib.rowBytes;
    // The old overlay has to go before the key is tested. Otherwise the second frame would find
    // the first frame's colours where the key colour was and would not be drawn there.
    for (const Covered& c : before) {
        DWORD* p = reinterpret_cast<DWORD*>(base + c.offset);
        if ((*p & 0xFFFFFF) == (c.shown & 0xFFFFFF))
            *p = c.under;
    }
    RECT dirty = m_overlayDest;
    // A hidden or lost overlay ends here: its pixels are off the screen already, and presenting
    // makes that visible.
    if (!m_overlayShown || Lost() || !m_buf->bits) {
        Present(RECT{0, 0, screen->dib.width, screen->dib.height});
        return;
    }
    // Only the part on the screen is drawn, but the scale below still uses the full destination. A
    // source of 100 shown from -100 to 100 starts at screen column 0 with source column 100 * 100
    // / 200 = 50.
    RECT d = Intersect(m_overlayDest, RECT{0, 0, screen->dib.width, screen->dib.height});
    const LONG dw = m_overlayDest.right - m_overlayDest.left, dh = m_overlayDest.bottom - m_overlayDest.top;
    const LONG sw = m_overlaySource.right - m_overlaySource.left, sh = m_overlaySource.bottom - m_overlaySource.top;
    if (Empty(d) || dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0)
        return;
    const int bytes = BytesPerPixel(m_format);
    const bool yuv = (m_format.dwFlags & DDPF_FOURCC) != 0;
    const bool plain32 = !yuv && bytes == 4 && m_format.dwRBitMask == 0xFF0000 && m_format.dwGBitMask == 0xFF00 &&
                         m_format.dwBBitMask == 0xFF;
    // Room for the largest possible number of entries, so the list does not grow inside the pixel
    // loop; a key may leave it partly unused.
    m_covered.reserve((size_t)(d.right - d.left) * (size_t)(d.bottom - d.top));
    for (LONG y = d.top; y < d.bottom; ++y) {
        LONG sy = m_overlaySource.top + (LONG)(((long long)(y - m_overlayDest.top) * sh) / dh);
        if (sy < 0 || sy >= m_buf->height)
            continue;
        const BYTE* srow = m_buf->bits + (size_t)sy * m_buf->pitch;
        DWORD* drow = reinterpret_cast<DWORD*>(screen->dib.Row(y));
        for (LONG x = d.left; x < d.right; ++x) {
            // The full 32 bits are kept, so putting the pixel back restores its top byte as well.
            const DWORD under = drow[x];
            if (m_overlayKeyed) {
                DWORD v = under & 0xFFFFFF;
                // Both limits belong to the range. The packed colour is compared as one number,
                // not channel by channel.
                if (v < (m_overlayKey.dwColorSpaceLowValue & 0xFFFFFF) ||
                    v > (m_overlayKey.dwColorSpaceHighValue & 0xFFFFFF))
                    continue;
            }
            LONG sx = m_overlaySource.left + (LONG)(((long long)(x - m_overlayDest.left) * sw) / dw);
            if (sx < 0 || sx >= m_buf->width)
                continue;
            DWORD rgb;
            if (plain32) {
                rgb = reinterpret_cast<const DWORD*>(srow)[sx] & 0xFFFFFF;
            } else if (yuv) {
                // Pixel sx lies in the 4-byte pair starting at its even neighbour: column 5 reads
                // from byte 4 * 2 = 8 and takes the second brightness, sharing u and v with column
                // 4.
                const BYTE* pair = srow + (size_t)(sx & ~1) * 2;
                int y0, y1, u, v;
                if (m_format.dwFourCC == KV_FOURCC_UYVY) {
                    u = pair[0], y0 = pair[1], v = pair[2], y1 = pair[3];
                } else {
                    y0 = pair[0], u = pair[1], y1 = pair[2], v = pair[3];
                }
                rgb = YuvToRgb((sx & 1) ? y1 : y0, u, v);
            } else {
                DWORD v = ReadPixel(srow + (size_t)sx * bytes, bytes);
                rgb = ((DWORD)Channel(v, m_format.dwRBitMask) << 16) | ((DWORD)Channel(v, m_format.dwGBitMask) << 8) |
                      Channel(v, m_format.dwBBitMask);
            }
            drow[x] = rgb;
            // rgb is stored exactly as written, because the removal later compares the screen with
            // it to see whether the pixel is still the overlay's.
            m_covered.push_back(Covered{(size_t)y * rowBytes + (size_t)x * 4, under, rgb});
        }
    }
    (void)dirty;
    // The whole screen is presented, as pixels may have changed at the overlay's former place as
    // well as at its new one.
    Present(RECT{0, 0, screen->dib.width, screen->dib.height});
}

// Shows, changes or hides an overlay. Everything is checked before the stored state changes, so a
// refused call leaves the overlay on the screen as it was.
HRESULT Surface::UpdateOverlay(RECT* sourceRect, IDirectDrawSurface* dest, RECT* destRect, DWORD flags,
                               DDOVERLAYFX* fx)
{
    Machine& m = M();
    // Only the front of an overlay chain can be shown; m_front is set on back buffers.
    if (!(m_caps & DDSCAPS_OVERLAY) || m_front)
        return DDERR_NOTAOVERLAYSURFACE;
    if (HRESULT hr = Enter())
        return hr;
    ++m.counters.overlayUpdates;
    if (flags & DDOVER_HIDE) {
        // The count drops just when the overlay was on show, so hiding it twice does not take off
        // two.
        if (m_overlayShown)
            --m.visibleOverlays;
        m_overlayShown = false;
        UncomposeOverlay();
        Present(RECT{0, 0, 1 << 15, 1 << 15});
        return DD_OK;
    }
    if (!(flags & DDOVER_SHOW))
        return DDERR_INVALIDPARAMS;
    Surface* d = static_cast<Surface*>(static_cast<IDirectDrawSurface2*>(dest));
    if (!d || !(d->m_caps & DDSCAPS_PRIMARYSURFACE))
        return DDERR_INVALIDPARAMS;
    // The primary may be lost on its own, and the program has to learn which of the two errors to
    // recover from before anything is drawn.
    if (HRESULT hr = d->Enter())
        return hr;
    RECT src = sourceRect ? *sourceRect : RECT{0, 0, m_buf->width, m_buf->height};
    RECT dst = destRect ? *destRect : RECT{0, 0, d->m_buf->width, d->m_buf->height};
    if (Empty(src) || Empty(dst) || src.left < 0 || src.top < 0 || src.right > m_buf->width ||
        src.bottom > m_buf->height)
        return DDERR_INVALIDRECT;
    // A difference in either width or height counts as scaling, which is refused when the
    // simulated hardware has no overlay stretch.
    const bool scaled = (dst.right - dst.left) != (src.right - src.left) || (dst.bottom - dst.top) != (src.bottom - src.top);
    if (scaled && !m.stretch)
        return DDERR_UNSUPPORTED;
    bool keyed = false;
    DDCOLORKEY key{};
    // The override takes the key from fx. Otherwise it comes from the primary's slot 1, filled by
    // SetColorKey with DDCKEY_DESTOVERLAY. The key is copied, so a later change on the primary
    // takes effect with the next update.
    if (flags & DDOVER_KEYDESTOVERRIDE) {
        if (!fx || fx->dwSize != sizeof(DDOVERLAYFX) || !m.destKey)
            return DDERR_INVALIDPARAMS;
        keyed = true;
        key = fx->dckDestColorkey;
    } else if (flags & DDOVER_KEYDEST) {
        if (!d->m_hasKey[1] || !m.destKey)
            return DDERR_INVALIDPARAMS;
        keyed = true;
        key = d->m_keys[1];
    }
    if (!m_overlayShown)
        ++m.visibleOverlays;
    m_overlayShown = true;
    // Source, destination and key are remembered because Flip and SetOverlayPosition compose again
    // without being given them.
    m_overlaySource = src;
    m_overlayDest = dst;
    m_overlayKeyed = keyed;
    m_overlayKey = key;
    ComposeOverlay();
    return DD_OK;
}

// ---- DirectDraw::CreateSurface ----

HRESULT DirectDraw::CreateSurface(DDSURFACEDESC* desc, IDirectDrawSurface** out, IUnknown* outer)
{
    Machine& m = M();
    if (!desc || !out || outer || desc->dwSize != DDSURFACEDESC_SIZE || !(desc->dwFlags & DDSD_CAPS))
        return DDERR_INVALIDPARAMS;
    *out = nullptr;
    DWORD caps = desc->ddsCaps.dwCaps;
    const bool primary = (caps & DDSCAPS_PRIMARYSURFACE) != 0;
    const bool flip = (caps & DDSCAPS_FLIP) != 0;
    const bool overlay = (caps & DDSCAPS_OVERLAY) != 0;
    DWORD backBuffers = 0;
    if (flip) {
        // A flipping surface must also be complex and say how many back buffers it wants, at least
        // one.
        if (!(caps & DDSCAPS_COMPLEX) || !(desc->dwFlags & DDSD_BACKBUFFERCOUNT) || desc->dwBackBufferCount == 0)
            return DDERR_INVALIDCAPS;
        backBuffers = desc->dwBackBufferCount;
        // Reported as a lack of memory, so a program that tries again with fewer back buffers can
        // succeed.
        if (backBuffers > m.maxBackBuffers)
            return DDERR_OUTOFVIDEOMEMORY;
    }
    if (primary && flip && !m_exclusive)
        return DDERR_NOEXCLUSIVEMODE;
    if (overlay && !m.overlays)
        return DDERR_NOOVERLAYHW;
    if (overlay && !flip && (caps & DDSCAPS_COMPLEX))
        return DDERR_INVALIDCAPS;

    DDPIXELFORMAT format = ScreenFormat();
    // A primary has the screen's format whatever was asked for; others may name their own.
    if (!primary && (desc->dwFlags & DDSD_PIXELFORMAT)) {
        format = desc->ddpfPixelFormat;
        if (format.dwSize != sizeof(DDPIXELFORMAT))
            return DDERR_INVALIDPIXELFORMAT;
        if (format.dwFlags & DDPF_FOURCC) {
            if (format.dwFourCC != KV_FOURCC_YUY2 && format.dwFourCC != KV_FOURCC_UYVY)
                return DDERR_INVALIDPIXELFORMAT;
        } else if (!(format.dwFlags & DDPF_RGB) ||
                   (format.dwRGBBitCount != 16 && format.dwRGBBitCount != 24 && format.dwRGBBitCount != 32))
            return DDERR_INVALIDPIXELFORMAT;
    }
    LONG width = 0, height = 0;
    Buffer screen;
    screen.ViewScreen();
    if (primary) {
        width = screen.width;
        height = screen.height;
    } else {
        if (!(desc->dwFlags & DDSD_WIDTH) || !(desc->dwFlags & DDSD_HEIGHT) || desc->dwWidth == 0 ||
            desc->dwHeight == 0 || desc->dwWidth > 16384 || desc->dwHeight > 16384)
            return DDERR_INVALIDPARAMS;
        width = (LONG)desc->dwWidth;
        height = (LONG)desc->dwHeight;
        // Packed YUV stores pixels in pairs. The even width also lets Blt copy 4 bytes at a time
        // up to the right edge.
        if ((format.dwFlags & DDPF_FOURCC) && (width & 1))
            return DDERR_INVALIDPARAMS;
    }

    // Where it goes: asked-for video memory must be had; neither asked takes video memory when
    // there is room. Primaries without hardware fail in video memory, as on the platform.
    bool video = (caps & DDSCAPS_VIDEOMEMORY) != 0;
    const bool system = (caps & DDSCAPS_SYSTEMMEMORY) != 0;
    if (video && system)
        return DDERR_INVALIDCAPS;
    const int bytes = BytesPerPixel(format);
    const size_t buffers = flip ? backBuffers + 1 : 1;
    // Each row is rounded up to 4 bytes, as in Buffer. A flipping surface of 641 by 480 at 16 bits
    // with one back buffer needs 1284 * 480 * 2 = 1232640 bytes. A plain primary is the screen
    // itself and costs nothing.
    const size_t need = (primary && !flip) ? 0 : (size_t)((width * bytes + 3) & ~3) * height * buffers;
    if (video) {
        if ((primary || overlay) && !m.hardware)
            return DDERR_NODIRECTDRAWHW;
        // A plain primary takes no memory of its own, so neither the limit nor a forced failure
        // applies to it.
        if (!primary || flip) {
            if (m.failVideo || !m.hardware || m.videoUsed + need > m.videoMemory)
                return DDERR_OUTOFVIDEOMEMORY;
        }
    } else if (!system) {
        video = m.hardware && !m.failVideo && m.videoUsed + need <= m.videoMemory;
        // The choice is written into the capabilities, where GetCaps reports it and Losable relies
        // on it.
        caps |= video ? DDSCAPS_VIDEOMEMORY : DDSCAPS_SYSTEMMEMORY;
    }
    // An overlay has to be in video memory, so this also catches one that asked for neither kind
    // and found no room.
    if (overlay && !video)
        return DDERR_NOOVERLAYHW;
    if (video)
        caps |= DDSCAPS_LOCALVIDMEM;

    // The front must not answer to DDSCAPS_BACKBUFFER even if the request carried it.
    DWORD frontCaps = caps & ~DDSCAPS_BACKBUFFER;
    if (flip)
        frontCaps |= DDSCAPS_FRONTBUFFER;
    if (primary)
        frontCaps |= DDSCAPS_VISIBLE;
    Surface* front = new Surface(this, *desc, frontCaps, format);
    // Must come before Allocate, which decides by this flag between viewing the screen and making
    // a buffer.
    if (primary && !flip)
        front->SetPrimaryView();
    front->Allocate(width, height);
    for (DWORD i = 0; i < backBuffers; ++i) {
        // Back buffers inherit the request without the bits of a front, and the first one is
        // marked as the back buffer.
        DWORD backCaps = (caps & ~(DDSCAPS_PRIMARYSURFACE | DDSCAPS_VISIBLE | DDSCAPS_FRONTBUFFER)) |
                         (i == 0 ? DDSCAPS_BACKBUFFER : 0);
        Surface* back = new Surface(this, *desc, backCaps, format);
        back->Allocate(width, height);
        front->Attach(back);
    }
    if (video) {
        // The front is charged for the whole chain and gives it back in its destructor.
        front->SetVideoBytes(need);
        m.videoUsed += (DWORD)need;
    }
    // Counts one creation for a whole chain, not one for each buffer.
    ++m.counters.creations;
    *out = static_cast<IDirectDrawSurface2*>(front);
    return DD_OK;
}

}  // namespace

// ---- entry points ----

HRESULT DirectDrawCreate(GUID* guid, IDirectDraw** out, IUnknown* outer)
{
    if (!out || outer)
        return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (!M().loadable)
        return DDERR_GENERIC;
    // DDCREATE_HARDWAREONLY is a special pointer value and not a GUID in memory, so it is compared
    // and must not be read through.
    if (guid == DDCREATE_HARDWAREONLY && !M().hardware)
        return DDERR_NODIRECTDRAWHW;
    *out = new DirectDraw();
    return DD_OK;
}

HRESULT DirectDrawEnumerateExA(LPDDENUMCALLBACKEXA callback, LPVOID context, DWORD)
{
    if (!callback)
        return DDERR_INVALIDPARAMS;
    // One display: only the primary display driver's entry, without a device GUID.
    char description[] = "Primary Display Driver";
    char name[] = "display";
    // With a single entry, the callback's wish to stop makes no difference, so its result is not
    // used. The strings are local, and a callback that needs them later must copy them.
    callback(nullptr, description, name, context, nullptr);
    return DD_OK;
}

HMODULE KvDDrawLoadLibrary(LPCSTR name)
{
    if (!name || !M().loadable)
        return nullptr;
    // Compared in capitals, so "ddraw.dll" and "DDraw" both match, while a name with a folder in
    // front does not.
    std::string n(name);
    for (char& c : n)
        c = (char)std::toupper((unsigned char)c);
    if (n != "DDRAW" && n != "DDRAW.DLL")
        return nullptr;
    // The address serves as an identity for the two functions below and is not read through.
    return &g_moduleToken;
}

void* KvDDrawGetProcAddress(HMODULE module, LPCSTR name)
{
    if (module != &g_moduleToken || !name)
        return nullptr;
    if (std::strcmp(name, "DirectDrawCreate") == 0)
        return reinterpret_cast<void*>(&DirectDrawCreate);
    // Can be switched off to act like a library without this export; DirectDrawCreate stays
    // available in any case.
    if (std::strcmp(name, "DirectDrawEnumerateExA") == 0 && M().enumerate)
        return reinterpret_cast<void*>(&DirectDrawEnumerateExA);
    return nullptr;
}

// Loads are not counted, so a handle remains valid for KvDDrawGetProcAddress afterwards.
BOOL KvDDrawFreeLibrary(HMODULE module) { return module == &g_moduleToken ? TRUE : FALSE; }

// Brings back the default settings, drops pending failures and clears the counters. Video memory
// in use, the live counts and the set of surfaces stay, because objects still alive will take
// themselves off when they are destroyed.
void KvDDrawReset()
{
    Machine& m = M();
    m.loadable = true;
    m.enumerate = true;
    m.hardware = true;
    m.videoMemory = 64u << 20;
    m.failVideo = false;
    m.overlays = m.destKey = m.stretch = true;
    m.maxBackBuffers = 2;
    m.loseNext = nullptr;
    m.loseNextAny = false;
    m.failRestores = 0;
    m.stillDrawing = 0;
    m.counters = KvDDrawCounters();
}
void KvDDrawSetLoadable(bool loadable) { M().loadable = loadable; }
void KvDDrawSetEnumerateAvailable(bool available) { M().enumerate = available; }
void KvDDrawSetHardware(bool present) { M().hardware = present; }
void KvDDrawSetVideoMemory(DWORD bytes) { M().videoMemory = bytes; }
void KvDDrawFailVideoMemory(bool fail) { M().failVideo = fail; }
void KvDDrawSetOverlaySupport(bool overlays, bool destKey, bool stretch)
{
    M().overlays = overlays;
    M().destKey = destKey;
    M().stretch = stretch;
}
void KvDDrawSetMaxBackBuffers(DWORD count) { M().maxBackBuffers = count; }
void KvDDrawLoseAtNextCall(IDirectDrawSurface* surface)
{
    if (surface) {
        // Naming one surface and asking for any cancel each other, so at most one request is
        // pending. A null surface means the first one that can be lost and is called next.
        M().loseNext = static_cast<Surface*>(static_cast<IDirectDrawSurface2*>(surface));
        M().loseNextAny = false;
    } else {
        M().loseNext = nullptr;
        M().loseNextAny = true;
    }
}
void KvDDrawLoseAll()
{
    // Takes effect at once, without waiting for a call. Surfaces in system memory are passed over,
    // and a chain that is marked through several members is simply marked again.
    for (Surface* s : M().surfaces)
        if (s->Losable())
            s->LoseNow();
}
void KvDDrawFailRestores(int count) { M().failRestores = count; }
void KvDDrawStillDrawing(int count) { M().stillDrawing = count; }
int KvDDrawLiveObjects() { return M().liveObjects; }
int KvDDrawLiveSurfaces() { return M().liveSurfaces; }
int KvDDrawLiveClippers() { return M().liveClippers; }
int KvDDrawPendingLocks() { return M().pendingLocks; }
int KvDDrawPendingDCs() { return M().pendingDCs; }
// Returns a copy, so a test can keep the figures from before an action and compare them with those
// after it.
KvDDrawCounters KvDDrawGetCounters() { return M().counters; }
