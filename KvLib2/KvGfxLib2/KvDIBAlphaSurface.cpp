/*
 * Keeps an 8-bit alpha plane in one of three kinds of storage: a DIB section that GDI can draw on,
 * plain memory from a small pool, or the pixels of a DIB surface it is attached to. Allocate makes
 * the first two and ReleaseStorage gives them back, while attached storage is merely forgotten. A
 * DC on plain memory works on a temporary DIB copy that is written back when the last use ends, so
 * GetHDC and ReleaseHDC must be paired. Pixel access goes through LockDib, which first writes out
 * the base class's pending fill.
 */
#include "KvGfxLib2/KvDIBAlphaSurface.h"

#include "platform/win32/KvHugePages.h"
#include "platform/win32/KvModuleEnd.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>

#include "KvApp/KvApp.h"
#include "KvGfxLib2/KvDIBSurface.h"
#include "KvGfxLib2/KvGfxDC.h"
#include "KvUtil2/KvTrace.h"
#include "platform/gdi/KvGdi.h"

KV_DEFINE_GUID(CLSID_KvDIBAlphaSurface, 0x4087B0F7, 0xD7F9, 0x4FB5, 0x91, 0x59, 0x88, 0x10, 0xB9, 0x5D, 0xAC, 0x8B);

namespace {

// Without a session the window is null, which gives the DC of the whole screen. ReleaseScreenDC
// must get the same session, so that the DC is released for the window it came from.
HDC ScreenDC(IKvGfxSurfaceSession* session)
{
    return ::GetDC(session ? session->GetWindow() : nullptr);
}

void ReleaseScreenDC(IKvGfxSurfaceSession* session, HDC dc)
{
    ::ReleaseDC(session ? session->GetWindow() : nullptr, dc);
}

// Plain-memory planes given back are kept for the next plane of about their size: the masks of
// a page of text are made again at the same sizes each time the page is built, and memory the
// allocator handed back to the system costs a page fault per 4 KiB when it is touched again.
// Only blocks up to kLargest are kept (larger ones come from their own mappings), and no more
// than kKeptBytes in all; a block serves a plane of at least four fifths of its size.
class PlanePool {
public:
    // Freed at the module's end, after every static object: planes such objects hold are given
    // back before it (one given back later goes to a pool of its own, kept).
    static PlanePool& Get() { return KvModuleSingleton<PlanePool, PlanePool>(); }
    ~PlanePool()
    {
        for (const auto& kept : m_blocks)
            std::free(kept.second);
    }
    // A block of at least bytes (its size in *capacity), or null.
    BYTE* Take(size_t bytes, size_t* capacity)
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        auto it = m_blocks.lower_bound(bytes);
        // The smallest block that is large enough decides: if it is too big for this request, the
        // larger ones are as well. A block of 100000 bytes serves a request for 80000, where 20000
        // are spare, but not one for 79999.
        if (it == m_blocks.end() || it->first - bytes > it->first / 5)
            return nullptr;
        BYTE* block = it->second;
        *capacity = it->first;
        // The block leaves the pool's count and belongs to the caller now. It still holds the
        // pixels of its last plane.
        m_kept -= it->first;
        m_blocks.erase(it);
        return block;
    }
    // Keeps the block, or frees it when it is too large or the pool is full.
    void Give(BYTE* block, size_t capacity)
    {
        if (!block)
            return;
        if (capacity <= kLargest) {
            // The lock covers the bookkeeping alone; a block that is not kept is freed after the
            // lock is gone.
            std::lock_guard<std::mutex> hold(m_mutex);
            if (m_kept + capacity <= kKeptBytes) {
                m_blocks.emplace(capacity, block);
                m_kept += capacity;
                return;
            }
        }
        std::free(block);
    }

private:
    // 256 KiB for a single block and 32 MiB for the whole pool, so at least 128 blocks fit before
    // one is turned away.
    static constexpr size_t kLargest = size_t(256) << 10;
    static constexpr size_t kKeptBytes = size_t(32) << 20;
    std::mutex m_mutex;
    std::multimap<size_t, BYTE*> m_blocks;
    // The sum of the sizes in m_blocks. Both change together under m_mutex.
    size_t m_kept = 0;
};

} // namespace

KvDIBAlphaSurface::KvDIBAlphaSurface(IKvGfxSurface* owner, IKvGfxSurfaceSession* session, bool)
    : KvAlphaSurface(owner, session), m_bitmap(nullptr), m_memoryDC(nullptr), m_previousBitmap(nullptr),
      m_info(nullptr), m_bits(nullptr), m_dcUses(0), m_gfxDC(nullptr),
      m_gfxUses(0), m_attached(false), m_proxy(nullptr)
{
}

// Goes from the users of the storage to the storage itself. The drawing object goes before its DC,
// and the DC gets its first bitmap back before it is deleted, because GDI does not delete a bitmap
// that is still selected into a DC.
KvDIBAlphaSurface::~KvDIBAlphaSurface()
{
    if (m_gfxDC)
        m_gfxDC->Release();
    if (m_memoryDC) {
        ::SelectObject(m_memoryDC, m_previousBitmap);
        ::DeleteDC(m_memoryDC);
    }
    if (m_proxy)
        m_proxy->Release();
    if (!m_attached)
        ReleaseStorage();
}

bool KvDIBAlphaSurface::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<IKvDIBAlphaSurface>(this, iid, IID_IKvDIBAlphaSurface, out))
        return true;
    // Answered by a separate view object attached to this plane, not by this object. Each such
    // query makes a new view, so two answers are different pointers, and the reference from its
    // creation passes to the caller.
    if (KvIsEqualGUID(iid, IID_IKvDIBSurface)) {
        KvApp* app = KvGetApp();
        IKvDIBSurface* view = nullptr;
        if (!app || !app->CreateInstance(CLSID_KvDIBSurface, IID_IKvDIBSurface, reinterpret_cast<void**>(&view)) ||
            !view)
            return false;
        view->AttachAlphaSurfaceDIB(this);
        *out = view;
        return true;
    }
    return KvAlphaSurface::QueryInterface(iid, out);
}

void KvDIBAlphaSurface::MoveTo(const KvPoint& topLeft)
{
    m_rect.Offset(topLeft.x - m_rect.left, topLeft.y - m_rect.top);
}

// Leaves the object without storage in either case. For owned storage m_bitmap tells the kinds
// apart: deleting a section frees its pixels too, while plain memory goes back to the pool with
// its capacity.
void KvDIBAlphaSurface::ReleaseStorage()
{
    if (!m_attached) {
        if (m_bitmap)
            ::DeleteObject(m_bitmap);
        else
            PlanePool::Get().Give(m_bits, m_capacity);
        std::free(m_info);
    }
    m_bitmap = nullptr;
    m_bits = nullptr;
    m_info = nullptr;
    m_capacity = 0;
    m_attached = false;
}

// The pending fill and the old storage go first, so a failure leaves the object without a plane.
// m_rect and m_allocated change on success alone.
bool KvDIBAlphaSurface::Allocate(const KvRect& rect, StorageKind kind)
{
    DiscardPendingFill();
    ReleaseStorage();
    LONG width = rect.right - rect.left;
    LONG height = rect.bottom - rect.top;
    // Room for the header and the full table of 256 colours that an 8-bit bitmap can have.
    m_info = static_cast<BITMAPINFO*>(std::calloc(1, sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD)));
    if (!m_info)
        return false;
    BITMAPINFOHEADER& h = m_info->bmiHeader;
    h.biSize = sizeof(BITMAPINFOHEADER);
    // Plain memory states its padded row length as the width, so width times height is its size in
    // bytes. A section states the true width, and its row length has to be computed with RowPitch.
    h.biWidth = kind == PlainMemory ? RowPitch(width) : width;
    h.biPlanes = 1;
    h.biBitCount = 8;
    // Makes index i the grey of level i, so that GDI sees the alpha values as grey levels.
    for (int i = 0; i < 256; ++i)
        m_info->bmiColors[i] = RGBQUAD{(BYTE)i, (BYTE)i, (BYTE)i, 0};
    bool ok = false;
    // A height of zero is allowed, since the spare row still gives something to allocate. A width
    // of zero is not.
    if (width > 0 && height >= 0) {
        if (kind == DibSection) {
            // Negative for rows that run from the top down, and one row more than asked for. For a
            // height of 20 the section is made with -21, and the header is set to -20 further
            // down, so the spare row stays out of the plane.
            h.biHeight = -(height + 1);
            HDC screen = ScreenDC(m_session);
            void* bits = nullptr;
            m_bitmap = ::CreateDIBSection(screen, m_info, DIB_RGB_COLORS, &bits, nullptr, 0);
            ReleaseScreenDC(m_session, screen);
            m_bits = static_cast<BYTE*>(bits);
            ok = m_bitmap && m_bits;
        } else {
            // The callers fill every row of the plane; the spare row below it is cleared.
            const size_t bytes = (size_t)h.biWidth * (size_t)(height + 1);
            // On success m_capacity is the block's real size, which may exceed the request. It
            // must be kept as it is, because the pool files the block under that number when it
            // returns.
            m_bits = PlanePool::Get().Take(bytes, &m_capacity);
            if (!m_bits) {
                m_capacity = bytes ? bytes : 1;
                m_bits = static_cast<BYTE*>(std::malloc(m_capacity));
                KvAdviseHugePages(m_bits, bytes);
            }
            if (m_bits)
                std::memset(m_bits + (bytes - (size_t)h.biWidth), 0, (size_t)h.biWidth);
            ok = m_bits != nullptr;
        }
    }
    h.biHeight = -height;
    if (!ok) {
        ReleaseStorage();  // what was made above is owned: nothing is attached now
        return false;
    }
    m_rect = rect;
    m_allocated = KvPoint(width, height);
    return true;
}

namespace {
// The exact empty rectangle stands for a one-pixel plane at (0, 0).
KvRect PlaneRect(const KvRect& rect)
{
    if (!rect.IsEmpty())
        return rect;
    KvTrace("WARNING: Empty rect called to init surface\n");
    return KvRect(0, 0, 1, 1);
}
} // namespace

bool KvDIBAlphaSurface::Create(const KvRect& rect, BYTE value)
{
    if (!Allocate(PlaneRect(rect), DibSection))
        return false;
    // A new section is zero filled already.
    if (value != 0) {
        // The header holds the true width here, so the padding is added before the rows are
        // counted. The spare row is left at zero.
        LONG pitch = RowPitch(m_info->bmiHeader.biWidth);
        std::memset(m_bits, value, (size_t)pitch * m_allocated.y);
    }
    return true;
}

bool KvDIBAlphaSurface::CreateAligned(const KvRect& rect, BYTE value)
{
    if (!Allocate(PlaneRect(rect), PlainMemory))
        return false;
    // Needed for a value of 0 too, because a block from the pool still holds old pixels. The width
    // in the header already includes the padding.
    std::memset(m_bits, value, (size_t)m_info->bmiHeader.biWidth * m_allocated.y);
    return true;
}

bool KvDIBAlphaSurface::CreateCleared(const KvRect& rect)
{
    // A new section is zero filled already: no pass of the clear brush over it.
    return Allocate(rect, DibSection);
}

bool KvDIBAlphaSurface::CreateCopyOf(KvDIBAlphaSurface* other)
{
    if (!other || !Allocate(*other->GetRect(), DibSection))
        return false;
    // Locking the other plane writes out its pending fill first, so the copy includes it.
    CopyRect(other, *other->GetRect(), m_rect);
    return true;
}

// Clears the pointers even for attached storage, which is not freed because it belongs to the DIB
// surface. The base class then drops the owner and the session.
void KvDIBAlphaSurface::DestroyPlane()
{
    if (!m_attached)
        ReleaseStorage();
    m_bitmap = nullptr;
    m_bits = nullptr;
    m_info = nullptr;
    m_attached = false;
    m_lock.Reset();
    KvAlphaSurface::DestroyPlane();
}

void KvDIBAlphaSurface::GetPixelFormat(KvGfxPixelFormat& out)
{
    if (m_info)
        out.SetFromBitmapInfoHeader(&m_info->bmiHeader);
}

bool KvDIBAlphaSurface::Resize(const KvRect& rect, bool* recreated)
{
    *recreated = false;
    MovePendingFill(rect);
    LONG height = rect.bottom - rect.top;
    // A negative height is compared by its size, so a rectangle given upside down does not slip
    // past the check.
    if (rect.Width() > m_allocated.x || (height < 0 ? -height : height) > m_allocated.y) {
        *recreated = true;
        // Stays with the kind of storage it had: a section is replaced by a section, plain memory
        // by plain memory. The new plane is zero in both cases.
        return m_bitmap ? CreateCleared(rect) : CreateAligned(rect, 0);
    }
    m_rect = rect;
    return true;
}

HDC KvDIBAlphaSurface::GetHDC()
{
    FlushPendingFill();
    if (m_bitmap) {
        if (!m_memoryDC) {
            HDC screen = ScreenDC(m_session);
            m_memoryDC = ::CreateCompatibleDC(screen);
            ReleaseScreenDC(m_session, screen);
            if (!m_memoryDC)
                return nullptr;
            m_previousBitmap = ::SelectObject(m_memoryDC, m_bitmap);
        }
        ++m_dcUses;
        return m_memoryDC;
    }
    // GDI cannot draw on plain memory, so the first use makes a DIB section with the same pixels.
    // Later uses share that copy until the count returns to zero.
    if (m_dcUses == 0) {
        KvDIBAlphaSurface* proxy = new (std::nothrow) KvDIBAlphaSurface(nullptr, m_session);
        if (!proxy)
            return nullptr;
        if (!proxy->CreateCopyOf(this)) {
            proxy->Release();
            return nullptr;
        }
        m_proxy = proxy;
    }
    if (!m_proxy)
        return nullptr;
    ++m_dcUses;
    // Each use is passed on to the copy, so its own count rises and falls with this one.
    return m_proxy->GetHDC();
}

void KvDIBAlphaSurface::ReleaseHDC()
{
    if (m_dcUses <= 0)
        return;
    if (!m_bitmap) {
        if (--m_dcUses == 0 && m_proxy) {
            m_proxy->ReleaseHDC();
            // Here the drawing reaches the plane; until the last use ends, it exists in the copy
            // alone. The copy's DC has been released just before, and the copy itself is destroyed
            // after this.
            CopyRect(m_proxy, *m_proxy->GetRect(), m_rect);
            m_proxy->KvAlphaSurfaceDestroySlot::Destroy();
            m_proxy->Release();
            m_proxy = nullptr;
        } else if (m_proxy) {
            m_proxy->ReleaseHDC();
        }
        return;
    }
    if (--m_dcUses == 0 && m_memoryDC) {
        ::SelectObject(m_memoryDC, m_previousBitmap);
        ::DeleteDC(m_memoryDC);
        m_memoryDC = nullptr;
        m_previousBitmap = nullptr;
    }
}

// One drawing object is shared by all users and holds a single use of the HDC. asAlpha matters on
// the call that creates it; later calls get the existing object whichever way they ask.
IKvGfxDC* KvDIBAlphaSurface::GetGfxDC(bool asAlpha)
{
    if (!m_gfxDC) {
        FlushPendingFill();
        HDC dc = GetHDC();
        if (!dc)
            return nullptr;
        m_gfxDC = new (std::nothrow) KvGfxDC(asAlpha ? nullptr : dc, asAlpha ? dc : nullptr);
        if (!m_gfxDC) {
            ReleaseHDC();
            return nullptr;
        }
        // Lets callers draw in the plane's own coordinates: its top left corner becomes the DC's
        // (0, 0).
        m_gfxDC->SetOrigin(m_rect.TopLeft());
    }
    ++m_gfxUses;
    return m_gfxDC;
}

void KvDIBAlphaSurface::ReleaseGfxDC()
{
    if (m_gfxUses <= 0 || --m_gfxUses > 0)
        return;
    // The drawing object goes before the HDC it draws on. For plain memory the ReleaseHDC below
    // may also be what copies the drawing back.
    if (m_gfxDC) {
        m_gfxDC->Release();
        m_gfxDC = nullptr;
    }
    ReleaseHDC();
}

// The rectangle is ignored and the whole plane is locked.
KvGfxSurfaceDib* KvDIBAlphaSurface::LockDib(const KvRect*, bool readOnly, bool)
{
    ::GdiFlush();
    // The pending fill is written at the outermost lock. A lock taken while another is held skips
    // this and just joins it.
    if (!m_lock.IsHeld()) {
        if (!m_info || !m_bits)
            return nullptr;
        FlushPendingFill();
    }
    return m_lock.Enter(m_info ? &m_info->bmiHeader : nullptr, m_bits, m_rect, readOnly);
}

void KvDIBAlphaSurface::UnlockDib()
{
    m_lock.Leave();
}

// Accepts this library's own KvDIBSurface alone; with another implementation, or null, the plane
// stays as it was.
void KvDIBAlphaSurface::AttachDIBSurface(IKvDIBSurface* surface)
{
    KvDIBSurface* dib = dynamic_cast<KvDIBSurface*>(surface);
    if (!dib)
        return;
    DiscardPendingFill();
    if (!m_attached)
        ReleaseStorage();
    // From here on the bitmap, pixels and header belong to the DIB surface. No reference to it is
    // taken here, so it must outlive their use by this plane.
    m_attached = true;
    m_bitmap = dib->GetBitmapHandle();
    m_bits = dib->GetBits();
    m_info = dib->GetBitmapInfo();
    m_session = dib->GetSession();
    m_allocated = dib->GetAllocatedSize();
    m_rect = *dib->KvGfxSurface::GetRect();
}

// Makes the plane ready for new content of the given size and reuses the storage when it is large
// enough, whatever its former shape. An area of zero is refused and leaves the plane unchanged.
bool KvDIBAlphaSurface::PrepareOutput(const KvRect& rect, char fill)
{
    LONG area = rect.Width() * rect.Height();
    if (area == 0)
        return false;
    LONG pitch = RowPitch(rect.Width());
    // Both the pixel count and the padded byte count must fit. With unpadded rows, a 40 by 10
    // plane can serve 20 by 20, since both take 400 bytes.
    bool fits = m_info && m_bits && m_allocated.x * m_allocated.y >= area &&
                (LONG)pitch * rect.Height() <= RowPitch(m_info->bmiHeader.biWidth) * m_allocated.y;
    if (!fits)
        return Create(rect, (BYTE)fill);
    DiscardPendingFill();
    m_rect = rect;
    // The rows are laid out anew at this width, so earlier pixels no longer sit at their old
    // places.
    m_info->bmiHeader.biWidth = rect.Width();
    m_info->bmiHeader.biHeight = -rect.Height();
    std::memset(m_bits, (BYTE)fill, (size_t)m_allocated.x * m_allocated.y);
    return true;
}
