/*
 * Keeps a picture in device-independent bitmap memory and offers it to drawing code as raw rows or
 * through a GDI device context. The storage is either a DIB section made here or memory pointed at
 * in a packed DIB, a section or buffer object, or an alpha plane. FreeStorage runs before each
 * replacement and frees only what the surface owns. The header describes the storage, while m_rect
 * gives the part in use and its position, so the two differ after a shrinking Resize. With alpha
 * mode 1 a separate alpha plane is created alongside and takes part in resizing and copying.
 */
#include "KvGfxLib2/KvDIBSurface.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "KvApp/KvApp.h"
#include "KvGfxLib2/KvDIBAlphaSurface.h"
#include "KvGfxLib2/KvGfxDC.h"
#include "KvGfxLib2/KvGfxSurfaceLock.h"
#include "KvGfxUtil/KvDIBBuffer.h"
#include "KvGfxUtil/KvDIBSection.h"
#include "KvGfxUtil/KvPalette.h"
#include "platform/gdi/KvGdi.h"

KV_DEFINE_GUID(CLSID_KvDIBSurface, 0x52F6095E, 0xB667, 0x4C10, 0xA4, 0xA8, 0x6D, 0x3F, 0xC9, 0xA5, 0x8E, 0x18);

namespace {

// Heights are signed because the sign in a DIB header gives the row order, so sizes and row counts
// go through this first.
LONG Abs(LONG v)
{
    return v < 0 ? -v : v;
}

// A stated biClrUsed wins over the depth: 8 bits with biClrUsed 16 gives 16 entries, 8 bits with 0
// gives 256, and 24 bits with 0 gives none.
int TableEntries(const BITMAPINFOHEADER& h)
{
    if (h.biClrUsed)
        return (int)h.biClrUsed;
    return h.biBitCount < 9 ? 1 << h.biBitCount : 0;
}

} // namespace

// Starts without pixels, so a create or attach call has to follow before locking or drawing has
// any effect. The unnamed last parameter is ignored.
KvDIBSurface::KvDIBSurface(IKvUnknown* owner, IKvGfxSurfaceSession* session, bool)
    : KvGfxSurface(owner, session), m_section(nullptr), m_previousBitmap(nullptr), m_memoryDC(nullptr),
      m_header(nullptr), m_bits(nullptr), m_palette(nullptr), m_ownsHeader(false), m_borrowed(false)
{
}

KvDIBSurface::~KvDIBSurface()
{
    // A GetDC that was not released leaves the wrapper and the memory DC alive, so both are taken
    // down here whatever the use count says.
    if (m_dc) {
        m_dc->Release();
        m_dc = nullptr;
    }
    // GDI does not delete a bitmap that is still selected into a DC, so the previous one goes back
    // before FreeStorage deletes the section.
    if (m_memoryDC) {
        ::SelectObject(m_memoryDC, m_previousBitmap);
        ::DeleteDC(m_memoryDC);
    }
    FreeStorage();
}

// Leaves the surface in the same empty state whatever it held, so a second call in a row does
// nothing.
void KvDIBSurface::FreeStorage()
{
    // The flag is set only for the storage of an alpha plane. There even the section handle
    // belongs to the plane, so the pointers are merely forgotten.
    if (!m_borrowed) {
        if (m_section)
            ::DeleteObject(m_section);
        // After CopyPackedDIB the pixels lie in the same block as the header, and this one call
        // releases both.
        if (m_ownsHeader)
            std::free(m_header);
        delete m_palette;
    }
    m_section = nullptr;
    m_header = nullptr;
    m_bits = nullptr;
    m_palette = nullptr;
    m_ownsHeader = false;
    m_borrowed = false;
}

bool KvDIBSurface::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<IKvDIBSurface>(this, iid, IID_IKvDIBSurface, out))
        return true;
    // The alpha interface is answered by a new view object attached to this surface's storage, not
    // by the surface itself, so two queries give two objects. On failure out is not written.
    if (KvIsEqualGUID(iid, IID_IKvDIBAlphaSurface)) {
        KvApp* app = KvGetApp();
        IKvDIBAlphaSurface* view = nullptr;
        if (!app ||
            !app->CreateInstance(CLSID_KvDIBAlphaSurface, IID_IKvDIBAlphaSurface, reinterpret_cast<void**>(&view)) ||
            !view)
            return false;
        view->AttachDIBSurface(this);
        *out = view;
        return true;
    }
    return KvGfxSurface::QueryInterface(iid, out);
}

bool KvDIBSurface::CreateCompanion()
{
    // In other modes no plane is wanted, which counts as success.
    if (m_alphaMode != 1)
        return true;
    if (!m_alpha) {
        // The companion does not count its colour surface: a counted back reference would keep
        // both alive for ever when a caller releases the surface without Destroy.
        KvDIBAlphaSurface* alpha = new (std::nothrow) KvDIBAlphaSurface(nullptr, m_session);
        if (!alpha)
            return false;
        m_alpha.Attach(alpha);
    }
    // An existing plane is created afresh too, so it matches the new m_rect and starts cleared.
    // Callers must therefore set m_rect before they come here.
    return m_alpha->CreateCleared(m_rect);
}

// The section is sized from the absolute height plus an optional spare row; the stored header
// keeps the signed height, top-down.
bool KvDIBSurface::CreateSection(const KvRect& rect, int bitCount, DWORD compression, const RGBQUAD* table,
                                 int tableEntries, bool spareRow)
{
    // The old pixels go before the new ones exist, so a failure below leaves the surface without
    // storage while m_rect keeps its former value.
    FreeStorage();
    m_bitCount = bitCount;
    // Colour entries and channel masks both take 4 bytes behind the header: three masks make 40 +
    // 12 = 52 bytes.
    size_t bytes = sizeof(BITMAPINFOHEADER) + 4 * (size_t)tableEntries;
    m_header = static_cast<BITMAPINFO*>(std::calloc(1, bytes));
    if (!m_header)
        return false;
    m_ownsHeader = true;
    BITMAPINFOHEADER& h = m_header->bmiHeader;
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = rect.right - rect.left;
    h.biPlanes = 1;
    h.biBitCount = (WORD)bitCount;
    h.biCompression = compression;
    if (table && tableEntries)
        std::memcpy(m_header->bmiColors, table, 4 * (size_t)tableEntries);
    LONG height = rect.bottom - rect.top;
    // Only the section itself learns of the spare row. A 50-row picture with one is created with
    // height -51, and the header is then set to -50, so code that reads it does not count the
    // extra row.
    h.biHeight = -(Abs(height) + (spareRow ? 1 : 0));
    // Without a session the window is null, for which GetDC gives the DC of the whole screen.
    HDC screen = ::GetDC(m_session ? m_session->GetWindow() : nullptr);
    void* bits = nullptr;
    m_section = ::CreateDIBSection(screen, m_header, DIB_RGB_COLORS, &bits, nullptr, 0);
    ::ReleaseDC(m_session ? m_session->GetWindow() : nullptr, screen);
    h.biHeight = -height;
    if (!m_section || !bits) {
        if (m_section)
            ::DeleteObject(m_section);
        std::free(m_header);
        m_section = nullptr;
        m_header = nullptr;
        m_ownsHeader = false;
        return false;
    }
    m_bits = static_cast<BYTE*>(bits);
    // The rectangle changes only once pixels exist. The allocated size is left to the callers.
    m_rect = rect;
    return true;
}

bool KvDIBSurface::Create(const KvRect& rect, int bitCount)
{
    // A depth of -1 stands for the session's own pixel depth.
    if (bitCount == -1) {
        if (!m_session)
            return false; // no screen depth to take without a session
        KvGfxPixelFormat f;
        m_session->GetPixelFormat(&f);
        bitCount = f.bitsPerPixel;
    }
    // The empty rectangle makes no storage: a colour surface needs at least one column.
    if (rect.IsEmpty())
        return false;
    RGBQUAD table[256] = {};
    // Up to 8 bits the table holds one colour per index, so 2 for 1 bit and 256 for 8 bits. At 16
    // bits its three slots carry channel masks instead, and deeper formats use none.
    int entries = bitCount <= 8 ? 1 << bitCount : bitCount == 16 ? 3 : 0;
    DWORD compression = BI_RGB;
    if (bitCount == 1) {
        table[1] = RGBQUAD{255, 255, 255, 0};
    } else if (bitCount == 8) {
        KvPalette p;
        p.SetDefault();
        int n = 256;
        p.CopyEntries(table, &n);
    } else if (bitCount == 16) {
        // Plain BI_RGB at 16 bits means 5 bits per channel. The masks give green a sixth bit, for
        // a 5-6-5 layout.
        compression = BI_BITFIELDS;
        DWORD masks[3] = {0xF800, 0x07E0, 0x001F};
        std::memcpy(table, masks, sizeof masks);
    }
    if (!CreateSection(rect, bitCount, compression, table, entries, true))
        return false;
    // The spare row is left out, because Resize compares these values with the size callers ask
    // for.
    m_allocatedWidth = rect.right - rect.left;
    m_allocatedHeight = Abs(rect.bottom - rect.top);
    return CreateCompanion();
}

void KvDIBSurface::Create(const KvRect& rect)
{
    // The depth comes from the session, so a surface without one throws here, as does an empty
    // rectangle.
    if (!Create(rect, -1))
        throw KvGfxSurfaceInitFailedException(static_cast<IKvGfxSurface*>(this));
}

bool KvDIBSurface::CreateWithFormat(const KvRect& rect, const KvGfxPixelFormat& format)
{
    if (rect.IsEmpty())
        return false;
    // Both 16-bit layouts have bitsPerPixel 16, and GetBitDepth tells them apart. A depth of 16
    // takes the 5-6-5 masks in Create; otherwise the section below is BI_RGB, which is 5-5-5.
    if (format.bitsPerPixel == 16 && format.GetBitDepth() == 16)
        return Create(rect, 16);
    if (format.bitsPerPixel == 16) {
        if (!CreateSection(rect, 16, BI_RGB, nullptr, 0, true))
            return false;
        m_allocatedWidth = rect.Width();
        m_allocatedHeight = Abs(rect.Height());
        return CreateCompanion();
    }
    return Create(rect, format.bitsPerPixel);
}

bool KvDIBSurface::CreateFromHeader(const BITMAPINFOHEADER* header)
{
    if (!header)
        return false;
    int bits = header->biBitCount;
    int n = bits <= 8 ? 1 << bits : header->biCompression == BI_BITFIELDS ? 3 : 0;
    RGBQUAD table[256] = {};
    if (n >= 3) {
        int copy = n;
        // Reading stops at the end of a short source table: with 8 bits and biClrUsed 16, 16
        // entries are copied and the other 240 stay black. Bit-field masks are three whatever
        // biClrUsed says.
        if (header->biClrUsed && (int)header->biClrUsed < n && header->biCompression != BI_BITFIELDS)
            copy = (int)header->biClrUsed;
        std::memcpy(table, reinterpret_cast<const BYTE*>(header) + header->biSize, 4 * (size_t)copy);
    } else if (bits == 1) {
        table[1] = RGBQUAD{255, 255, 255, 0};
    }
    // Only the format and size are taken, not the pixels. The sign of the height is dropped, so a
    // bottom-up header also yields top-down storage.
    KvRect rect(0, 0, header->biWidth, Abs(header->biHeight));
    if (!CreateSection(rect, bits, header->biCompression, table, n, true))
        return false;
    m_allocatedWidth = rect.Width();
    m_allocatedHeight = rect.Height();
    return CreateCompanion();
}

bool KvDIBSurface::CreateGrey8(const KvRect& rect)
{
    // Entry i is the grey (i, i, i), so a stored byte is its own brightness.
    RGBQUAD table[256];
    for (int i = 0; i < 256; ++i)
        table[i] = RGBQUAD{(BYTE)i, (BYTE)i, (BYTE)i, 0};
    if (!CreateSection(rect, 8, BI_RGB, table, 256, false))
        return false;
    return CreateCompanion();
}

void KvDIBSurface::Borrow(BITMAPINFO* header, BYTE* bits)
{
    // Afterwards no section is held and the header is not owned, so header and bits must outlive
    // their use here. The m_borrowed flag stays false, which lets FreeStorage still delete a
    // palette that GetPalette built.
    FreeStorage();
    m_header = header;
    m_bits = bits;
    m_ownsHeader = false;
    m_bitCount = header->bmiHeader.biBitCount;
    m_rect.Set(0, 0, header->bmiHeader.biWidth, Abs(header->bmiHeader.biHeight));
}

bool KvDIBSurface::UsePackedDIB(BITMAPINFO* packed)
{
    if (!packed)
        return false;
    // The pixels of a packed DIB directly follow its header and colour table: at 8 bits with
    // biClrUsed 0 they start at byte 40 + 1024 = 1064.
    BYTE* bits = reinterpret_cast<BYTE*>(packed) + sizeof(BITMAPINFOHEADER) + 4 * TableEntries(packed->bmiHeader);
    HBITMAP keep = m_section;
    m_section = nullptr; // the section stays: it is not freed by borrowing
    Borrow(packed, bits);
    m_section = keep;
    m_rect.Set(0, 0, packed->bmiHeader.biWidth, packed->bmiHeader.biHeight);
    return CreateCompanion();
}

bool KvDIBSurface::CopyPackedDIB(const BITMAPINFO* packed)
{
    if (!packed)
        return false;
    const BITMAPINFOHEADER& h = packed->bmiHeader;
    size_t tableBytes = 4 * (size_t)TableEntries(h);
    // Uncompressed DIBs may leave biSizeImage at 0, and the size is then worked out from row pitch
    // and row count.
    size_t image = h.biSizeImage ? h.biSizeImage : (size_t)RowPitch(h) * Abs(h.biHeight);
    size_t total = sizeof(BITMAPINFOHEADER) + tableBytes + image;
    BYTE* block = static_cast<BYTE*>(std::malloc(total + 4));
    if (!block)
        return false;
    std::memcpy(block, packed, total);
    std::memset(block + total, 0, 4);
    bool ok = UsePackedDIB(reinterpret_cast<BITMAPINFO*>(block));
    // Borrow clears this flag inside UsePackedDIB, so ownership is claimed after the call. That
    // holds on failure too, since m_header already points at the block and FreeStorage must
    // release it.
    m_ownsHeader = true;
    return ok;
}

bool KvDIBSurface::AttachPackedDIB(BITMAPINFO* packed, bool copy)
{
    // Without the copy the caller's block must stay alive while the surface uses it; with it the
    // caller may free the block on return.
    return copy ? CopyPackedDIB(packed) : UsePackedDIB(packed);
}

bool KvDIBSurface::AttachDIBSection(KvDIBSection* section)
{
    if (!section || !section->GetBitmapInfo())
        return false;
    // The section's bitmap handle is not taken over, so no new DC can be made and BlitThroughDC
    // draws from the pixel memory.
    Borrow(section->GetBitmapInfo(), section->GetBits());
    return CreateCompanion();
}

bool KvDIBSurface::AttachDIBBuffer(KvDIBBuffer* buffer)
{
    if (!buffer || !buffer->GetBitmapInfo())
        return false;
    Borrow(buffer->GetBitmapInfo(), buffer->GetBits());
    return CreateCompanion();
}

void KvDIBSurface::AttachAlphaSurfaceDIB(IKvDIBAlphaSurface* alpha)
{
    // An alpha plane of another class is ignored, and the present storage stays.
    KvDIBAlphaSurface* plane = dynamic_cast<KvDIBAlphaSurface*>(alpha);
    if (!plane)
        return;
    FreeStorage();
    // This must follow FreeStorage, which would otherwise skip freeing the surface's own storage
    // and then clear the flag.
    m_borrowed = true;
    m_section = plane->GetBitmapHandle();
    m_header = plane->GetBitmapInfo();
    m_bits = plane->GetBits();
    m_bitCount = 8;
    m_rect = *plane->KvAlphaSurface::GetRect();
    m_allocatedWidth = plane->GetAllocatedSize().x;
    m_allocatedHeight = plane->GetAllocatedSize().y;
    m_session = plane->KvAlphaSurface::GetSession();
}

bool KvDIBSurface::Resize(const KvRect& rect, bool* recreated)
{
    *recreated = false;
    if (rect.Width() > m_allocatedWidth || Abs(rect.Height()) > m_allocatedHeight) {
        // Storage grows but does not shrink in either direction. With 100 x 50 allocated, a
        // request for 80 x 60 creates 100 x 60. The old pixels are not carried over.
        KvRect creation = rect;
        if (creation.Width() < m_allocatedWidth)
            creation.right = creation.left + m_allocatedWidth;
        if (Abs(creation.Height()) < m_allocatedHeight)
            creation.bottom = creation.top + m_allocatedHeight;
        // A failed re-creation must not leave a surface that claims pixels it does not have.
        if (!Create(creation, m_bitCount)) {
            // With zero sizes the next Resize to a non-empty rectangle tries to create storage
            // again.
            m_allocatedWidth = m_allocatedHeight = 0;
            return false;
        }
        *recreated = true;
    }
    // After a re-creation m_rect holds the larger creation rectangle, so the requested one
    // replaces it. If the storage was big enough, header and colour pixels stay untouched.
    m_rect = rect;
    if (m_alpha) {
        bool flag = false;
        m_alpha->Resize(rect, &flag);
        *recreated = *recreated || flag;
    }
    return true;
}

void KvDIBSurface::DestroySurface()
{
    FreeStorage();
    KvGfxSurface::DestroySurface();
}

KvGfxSurfaceDib* KvDIBSurface::LockDib(const KvRect&, bool readOnly)
{
    if (!m_bits || !m_header)
        return nullptr;
    // The requested rectangle is not used; the lock covers the whole of m_rect.
    return m_lock.Enter(&m_header->bmiHeader, m_bits, m_rect, readOnly);
}

void KvDIBSurface::UnlockDib()
{
    m_lock.Leave();
}

void KvDIBSurface::GetPixelFormat(KvGfxPixelFormat* out)
{
    if (m_header && out)
        out->SetFromBitmapInfoHeader(&m_header->bmiHeader);
}

IKvGfxDC* KvDIBSurface::GetDC(bool withAlpha)
{
    // Nested users share one memory DC, since GDI lets a bitmap be selected into only one DC at a
    // time. The withAlpha argument counts only when the DC is built.
    if (!m_dc) {
        if (!m_section)
            return nullptr; // borrowed pixels without a section cannot be selected into a DC
        HDC screen = ::GetDC(m_session ? m_session->GetWindow() : nullptr);
        m_memoryDC = ::CreateCompatibleDC(screen);
        ::ReleaseDC(m_session ? m_session->GetWindow() : nullptr, screen);
        if (!m_memoryDC)
            return nullptr;
        m_previousBitmap = ::SelectObject(m_memoryDC, m_section);
        KvGfxDC* dc = new (std::nothrow) KvGfxDC(m_memoryDC, nullptr);
        if (!dc) {
            ::SelectObject(m_memoryDC, m_previousBitmap);
            ::DeleteDC(m_memoryDC);
            m_memoryDC = nullptr;
            return nullptr;
        }
        dc->SetOrigin(m_rect.TopLeft());
        if (m_alpha && withAlpha)
            dc->SetAlphaDC(GetAlphaDC());
        if (m_header->bmiHeader.biBitCount == 8)
            if (KvPalette* palette = GetPalette())
                dc->SelectPalette(palette->GetHPalette());
        m_dc = dc;
    }
    ++m_dcUses;
    return m_dc;
}

void KvDIBSurface::ReleaseDC(IKvGfxDC*)
{
    // After two GetDC calls the first release lowers the count to 1 and returns; the second takes
    // the DC down.
    if (!m_dc || --m_dcUses > 0)
        return;
    m_dcUses = 0;
    // The wrapper has an alpha DC only if GetDC gave it one, so the plane's DC is handed back just
    // in that case.
    if (m_alpha && m_dc->GetAlphaHDC())
        ReleaseAlphaDC();
    m_dc->Release();
    m_dc = nullptr;
    ::SelectObject(m_memoryDC, m_previousBitmap);
    ::DeleteDC(m_memoryDC);
    m_memoryDC = nullptr;
}

void KvDIBSurface::DrawToDC(IKvGfxDC* dc, const KvRect& clip, const KvRect& destination)
{
    if (!dc || !m_header || !m_bits)
        return;
    // The clip is in the same coordinates as m_rect and narrows the source area. Without an
    // overlap nothing is drawn.
    KvRect r = m_rect;
    if (!r.Intersect(clip))
        return;
    ::StretchDIBits(dc->GetHDC(), destination.left, destination.top, destination.Width(), destination.Height(),
                    r.left, r.top, r.Width(), r.Height(), m_bits, m_header, DIB_RGB_COLORS, SRCCOPY);
}

void KvDIBSurface::BlitThroughDC(IKvGfxDrawTarget* dest, const KvRect& sourceRect, const KvRect& destRect,
                                 const KvRect& clip)
{
    // A section can be selected into a DC, so the base class handles it. Pixels without a section
    // need the direct DIB call below.
    if (m_section || !m_header || !m_bits) {
        KvGfxSurface::BlitThroughDC(dest, sourceRect, destRect, clip);
        return;
    }
    KvGfxSurfaceDCLock target(dest, KvGfxDCAlpha::ColourOnly);
    KvRect area = clip;
    if (!target.Get() || !area.Intersect(destRect))
        return;
    // The DIB call counts source rows from the picture's bottom and in picture coordinates.
    KvRect s = sourceRect;
    s.Offset(-m_rect.left, -m_rect.top);
    LONG pictureHeight = Abs(m_header->bmiHeader.biHeight);
    // In a picture 100 rows high, source rows 10 to 30 become 70 to 90. The height comes from the
    // header because the storage can be taller than m_rect.
    KvRect dibSource(s.left, pictureHeight - s.bottom, s.right, pictureHeight - s.top);
    target.Get()->SetClipRect(area);
    target.Get()->StretchDIBits(destRect, dibSource, m_header, m_bits, DIB_RGB_COLORS, SRCCOPY);
    // The DC belongs to the destination, so the clip must not stay behind for later drawing.
    target.Get()->ClearClip();
}

KvPalette* KvDIBSurface::GetPalette()
{
    // Built from the header's colour table on first use and kept until FreeStorage deletes it.
    // Other depths give null.
    if (!m_palette && m_header && m_header->bmiHeader.biBitCount == 8)
        m_palette = new (std::nothrow) KvPalette(m_header->bmiColors, 256);
    return m_palette;
}

void KvDIBSurface::Clone(KvInterfacePtr<IKvGfxSurface>& out)
{
    // A failed clone sets out to null.
    out = Clone();
}

KvInterfacePtr<IKvGfxSurface> KvDIBSurface::Clone()
{
    if (!m_header || !m_bits)
        return nullptr;
    KvDIBSurface* copy = new (std::nothrow) KvDIBSurface(nullptr, m_session);
    if (!copy)
        return nullptr;
    KvInterfacePtr<IKvGfxSurface> result(static_cast<IKvGfxSurface*>(copy));
    // The mode has to be set before the storage is created, because CreateCompanion reads it to
    // decide whether the copy gets an alpha plane.
    copy->SetAlphaMode(m_alphaMode);
    if (!copy->CreateFromHeader(&m_header->bmiHeader))
        return nullptr;
    const BITMAPINFOHEADER& h = m_header->bmiHeader;
    size_t bytes = h.biSizeImage ? h.biSizeImage : (size_t)RowPitch(h) * Abs(h.biHeight);
    std::memcpy(copy->m_bits, m_bits, bytes);
    bool recreated = false;
    // The copy was made with the full header size at origin 0,0. This gives it the position and
    // used size of the original.
    copy->Resize(m_rect, &recreated);
    if (copy->m_alpha && m_alpha)
        copy->m_alpha->CopyRect(m_alpha, m_rect, m_rect);
    return result;
}

void KvDIBSurface::CopyFrom(KvInterfacePtr<IKvDIBSurface> source)
{
    KvDIBSurface* s = dynamic_cast<KvDIBSurface*>(source.Get());
    if (!s || !s->m_header || !m_header || !m_bits || !s->m_bits)
        return;
    const BITMAPINFOHEADER& mine = m_header->bmiHeader;
    const BITMAPINFOHEADER& theirs = s->m_header->bmiHeader;
    // The storage sizes must agree, not the used rectangles. On a mismatch the call returns and
    // changes nothing.
    if (mine.biWidth != theirs.biWidth || Abs(mine.biHeight) != Abs(theirs.biHeight) ||
        mine.biBitCount != theirs.biBitCount)
        return;
    LONG pitch = RowPitch(mine);
    LONG rows = Abs(mine.biHeight);
    // Equal heights of opposite sign mean opposite row order, so rows are mirrored: with 100 rows,
    // row 0 here takes row 99 of the source.
    if (mine.biHeight == -theirs.biHeight && mine.biHeight != 0) {
        for (LONG i = 0; i < rows; ++i)
            std::memcpy(m_bits + (size_t)i * pitch, s->m_bits + (size_t)(rows - 1 - i) * pitch, pitch);
    } else {
        std::memcpy(m_bits, s->m_bits, (size_t)pitch * rows);
    }
    if (m_alpha && s->m_alpha)
        m_alpha->CopyRect(s->m_alpha, m_rect, m_rect);
}

void KvDIBSurface::CopyBitsTo(KvDIBBuffer* buffer)
{
    if (!buffer || !m_bits || !m_header || !buffer->GetBitmapInfo() || !buffer->GetBits())
        return;
    const BITMAPINFOHEADER& theirs = buffer->GetBitmapInfo()->bmiHeader;
    const BITMAPINFOHEADER& mine = m_header->bmiHeader;
    LONG pitch = RowPitch(theirs);
    LONG rows = Abs(theirs.biHeight);
    // Opposite row order is the case of a bottom-up buffer against a top-down surface: of 100
    // rows, row 0 here goes to row 99 there.
    if (theirs.biHeight == -mine.biHeight && theirs.biHeight != 0) {
        if (RowPitch(mine) < pitch || Abs(mine.biHeight) < rows)
            return; // the buffer's rows do not fit what this surface holds
        for (LONG i = 0; i < rows; ++i)
            std::memcpy(buffer->GetBits() + (size_t)(rows - 1 - i) * pitch, m_bits + (size_t)i * pitch, pitch);
    } else if (std::memcmp(&theirs, &mine, sizeof(BITMAPINFOHEADER)) == 0) {
        // With the same row order the headers must match byte for byte, biSizeImage included;
        // otherwise nothing is copied.
        std::memcpy(buffer->GetBits(), m_bits, (size_t)pitch * rows);
    }
}

DWORD KvDIBSurface::ColourToDIBPixel(COLORREF c)
{
    DWORD r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
    switch (m_bitCount) {
    case 15:
    case 16: return (b >> 3) | ((g >> 3) << 5) | ((r >> 3) << 10);
    // COLORREF keeps red in the low byte while these pixels keep blue there, so pure red 0x0000FF
    // becomes 0xFF0000.
    case 24:
    case 32: return (r << 16) | (g << 8) | b;
    // Depths with a colour table, such as 8, have no direct pixel value. This marker cannot be
    // mistaken for a 24-bit colour, whose top byte is 0.
    default: return 0xFFFFFFFFu;
    }
}

void KvDIBSurface::GetFirstPixel(DWORD* value, int* bitCount)
{
    *bitCount = m_bitCount;
    // Without pixels only the depth is reported and value stays as the caller set it, as it does
    // for an unlisted depth.
    if (!m_bits)
        return;
    const BYTE* p = m_bits;
    switch (m_bitCount) {
    case 1: *value = p[0] & 1; break;
    case 4: *value = p[0] & 0xF; break;
    case 8: *value = p[0]; break;
    case 15: *value = (p[0] | (p[1] << 8)) & 0x7FFF; break;
    case 16: *value = p[0] | (p[1] << 8); break;
    // Bytes are joined with the lowest first, so 10 20 30 in hex gives 0x302010, and no fourth
    // byte is read.
    case 24: *value = p[0] | (p[1] << 8) | (p[2] << 16); break;
    case 32: *value = p[0] | (p[1] << 8) | (p[2] << 16) | ((DWORD)p[3] << 24); break;
    default: break;
    }
}
