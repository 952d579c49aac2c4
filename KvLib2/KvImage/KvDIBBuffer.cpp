/*
 * Holds a device-independent bitmap in memory and implements its layout arithmetic, its ownership
 * rules and its per-pixel colour operations. The static size functions feed both allocation and
 * ComputeLayout, which caches the row pitch and image size that the row loops rely on. Memory is
 * either owned or borrowed, and either one block or two; m_owns and m_sameBlock record which, and
 * Free acts on them. Functions that work on image positions go through GetImageRow, which hides
 * whether rows are stored bottom-up or top-down, while the others walk the rows in memory order.
 */
#include "KvImage/KvDIBBuffer.h"

#include "KvImage/KvPalette.h"
#include "platform/win32/KvWinKernel.h"

#include <algorithm>
#include <new>
#include <vector>

namespace {

// Pixel blocks above this are refused as the allocator would refuse them: no valid caller
// asks for more, and the sizes are kept in 32-bit fields.
constexpr uint64_t kMaxBlock = 0x7FFFFFFFu;

// Bit 24 marks a palette index, as PALETTEINDEX builds it, with the index in the low byte.
// 0xFFFFFFFF also has that bit set but stands for "no colour" here, so it is excluded explicitly.
constexpr bool IsIndex(COLORREF c) { return (c & 0x01000000u) != 0 && c != 0xFFFFFFFFu; }

// Keeps the top five bits of each channel, red in bits 10 to 14, green in 5 to 9 and blue in 0 to
// 4. RGB(255, 128, 8) gives 31, 16 and 1, so the word is 0x7E01.
WORD Pack555(COLORREF c)
{
    return (WORD)(((GetRValue(c) >> 3) << 10) | ((GetGValue(c) >> 3) << 5) | (GetBValue(c) >> 3));
}

// Assembles the word low byte first, as DIB pixels are stored, so it needs neither an aligned
// pointer nor a particular byte order of the machine.
WORD Read16(const BYTE* p) { return (WORD)(p[0] | (p[1] << 8)); }
void Write16(BYTE* p, WORD w)
{
    p[0] = (BYTE)w;
    p[1] = (BYTE)(w >> 8);
}

}  // namespace

KvDIBBuffer::~KvDIBBuffer()
{
    Free();
}

DWORD KvDIBBuffer::HeaderSizeOf(const BITMAPINFOHEADER& h)
{
    // The count is kept in 64 bits because biClrUsed comes straight from the header: four times a
    // large value would wrap in 32 bits and pass the limit check below. An 8-bit header with
    // biClrUsed 0 gives 40 + 4 * 256 = 1064 bytes.
    uint64_t colours = 0;
    if (h.biClrUsed)
        colours = h.biClrUsed;
    else if (h.biBitCount <= 8)
        colours = 1u << h.biBitCount;
    else if (h.biCompression == BI_BITFIELDS)
        colours = 3;
    uint64_t size = sizeof(BITMAPINFOHEADER) + 4 * colours;
    if (size > kMaxBlock)
        throw std::bad_alloc();
    return (DWORD)size;
}

DWORD KvDIBBuffer::RowBytesOf(LONG width, int bitCount)
{
    if (width <= 0 || bitCount <= 0)
        return 0;
    uint64_t bits = (uint64_t)width * (uint64_t)bitCount;
    uint64_t bytes = bits / 8;
    // Below 8 bits the division drops a partly filled last byte, so one is added when the width
    // does not fill whole bytes. Ten pixels of 1 bit give 10 / 8 = 1, then 2 bytes, and the
    // padding below makes 4. At 24 bits, five pixels take 15 bytes and are padded to 16.
    if (bitCount < 8 && (width % (8 / bitCount)) != 0)
        bytes += 1;
    bytes = (bytes + 3) & ~(uint64_t)3;
    if (bytes > kMaxBlock)
        throw std::bad_alloc();
    return (DWORD)bytes;
}

int KvDIBBuffer::ColourTableCount(const BITMAPINFOHEADER& h)
{
    if (h.biBitCount > 8)
        return 0;
    int full = 1 << h.biBitCount;
    if (h.biClrUsed && h.biClrUsed < (DWORD)full)
        return (int)h.biClrUsed;
    return full;
}

DWORD KvDIBBuffer::AbsHeight(LONG height)
{
    // Subtracting in unsigned arithmetic is what makes the lowest LONG work: negating it as a
    // signed value would overflow, while here it yields 2147483648.
    return height < 0 ? (DWORD)0 - (DWORD)height : (DWORD)height;
}

// Total bytes of the pixel rows. Both factors fit in 32 bits, so the 64-bit product cannot wrap
// before it is compared with the limit, and callers may narrow the result to a DWORD.
static uint64_t ImageBytesOf(const BITMAPINFOHEADER& h)
{
    uint64_t size = (uint64_t)KvDIBBuffer::RowBytesOf(h.biWidth, h.biBitCount) *
                    KvDIBBuffer::AbsHeight(h.biHeight);
    if (size > kMaxBlock)
        throw std::bad_alloc();
    return size;
}

void KvDIBBuffer::Free()
{
    // Borrowed memory is only forgotten, not deleted. In a packed block m_bits points inside the
    // allocation that m_info begins, so deleting it separately would corrupt the heap; only the
    // two-block form has pixels of their own to free.
    if (m_owns) {
        if (!m_sameBlock)
            delete[] m_bits;
        delete[] reinterpret_cast<BYTE*>(m_info);
    }
    ForgetMemory();
}

void KvDIBBuffer::ForgetMemory()
{
    m_info = nullptr;
    m_bits = nullptr;
    m_imageSize = 0;
    m_rowBytes = 0;
    m_owns = false;
    m_sameBlock = false;
}

// Recomputes the cached pitch and size from the header. It must run after m_info is set and
// whenever the memory changes, because the row functions trust m_rowBytes without looking at the
// header again. It throws when the header describes an image above the limit.
void KvDIBBuffer::ComputeLayout()
{
    const BITMAPINFOHEADER& h = m_info->bmiHeader;
    m_rowBytes = RowBytesOf(h.biWidth, h.biBitCount);
    m_imageSize = (DWORD)ImageBytesOf(h);
}

void KvDIBBuffer::Create(LONG width, LONG height, int bitCount, KvPalette* palette)
{
    // The scratch header has room for the largest table, 256 entries, and starts zeroed, so
    // biCompression is 0 (BI_RGB) and biClrUsed is 0. CreateFromHeader copies just the part the
    // depth calls for. An 8-bit image made without a valid palette therefore gets a table of black
    // entries.
    std::vector<BYTE> block(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD), 0);
    auto* bi = reinterpret_cast<BITMAPINFO*>(block.data());
    bi->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi->bmiHeader.biWidth = width;
    bi->bmiHeader.biHeight = height;
    bi->bmiHeader.biPlanes = 1;
    bi->bmiHeader.biBitCount = (WORD)bitCount;
    RGBQUAD* table = reinterpret_cast<RGBQUAD*>(block.data() + sizeof(BITMAPINFOHEADER));
    if (bitCount == 8 && palette && palette->IsValid()) {
        int n = std::min(palette->GetCount(), 256);
        std::memcpy(table, palette->GetEntries(), n * sizeof(RGBQUAD));
    } else if (bitCount == 1) {
        table[0] = RGBQUAD{0, 0, 0, 0};
        table[1] = RGBQUAD{255, 255, 255, 0};
    }
    CreateFromHeader(bi);
}

void KvDIBBuffer::CreateFromHeader(const BITMAPINFO* header)
{
    // Sizes and allocation come before anything is released, so a throw leaves the buffer holding
    // what it had. ComputeLayout at the end repeats calculations that have already passed their
    // limits.
    DWORD headerSize = HeaderSizeOf(header->bmiHeader);
    uint64_t image = ImageBytesOf(header->bmiHeader);
    if (headerSize + image > kMaxBlock)
        throw std::bad_alloc();
    // The trailing parentheses zero the block, so the pixels start as index 0 or black rather than
    // as leftover heap content.
    BYTE* block = new BYTE[headerSize + image]();
    std::memcpy(block, header, headerSize);
    Free();  // after the copy: the header may lie in what this buffer owned
    m_info = reinterpret_cast<BITMAPINFO*>(block);
    m_bits = block + headerSize;
    m_owns = true;
    m_sameBlock = true;
    ComputeLayout();
}

void KvDIBBuffer::CopyPacked(const BITMAPINFO* packed)
{
    DWORD headerSize = HeaderSizeOf(packed->bmiHeader);
    uint64_t image = ImageBytesOf(packed->bmiHeader);
    if (headerSize + image > kMaxBlock)
        throw std::bad_alloc();
    // The block is not zeroed because the copy fills it completely. The source may be this
    // buffer's own memory, which is why Free waits until after the copy.
    BYTE* block = new BYTE[headerSize + image];
    std::memcpy(block, packed, headerSize + image);
    Free();
    m_info = reinterpret_cast<BITMAPINFO*>(block);
    m_bits = block + headerSize;
    m_owns = true;
    m_sameBlock = true;
    ComputeLayout();
}

void KvDIBBuffer::AttachPacked(BITMAPINFO* packed)
{
    if (packed == m_info && !m_owns && m_sameBlock)
        return;
    // Free also clears m_owns, so the block attached here is borrowed: the caller keeps it alive
    // and releases it. The pixels are taken to start directly after the header and its colour
    // table, as HeaderSizeOf measures them.
    Free();
    m_info = packed;
    m_sameBlock = true;
    ComputeLayout();
    m_bits = reinterpret_cast<BYTE*>(packed) + HeaderSizeOf(packed->bmiHeader);
}

void KvDIBBuffer::AdoptPacked(BITMAPINFO* packed)
{
    // Without this branch, adopting a block the buffer already owns would reach the Free in
    // AttachPacked and delete the very memory being adopted. When the block was only borrowed so
    // far, setting m_owns is all that is needed.
    if (packed == m_info && m_sameBlock) {  // adopting what is already held
        m_owns = true;
        return;
    }
    AttachPacked(packed);
    m_owns = true;
}

// Borrows a header and pixels that live in separate places. Free leaves m_owns and m_sameBlock
// false, which is exactly the state this form needs, so neither flag is set here.
void KvDIBBuffer::Attach(BITMAPINFO* info, BYTE* bits)
{
    Free();
    m_info = info;
    m_bits = bits;
    ComputeLayout();
}

void KvDIBBuffer::Copy(const BITMAPINFO* info, const BYTE* bits)
{
    DWORD headerSize = HeaderSizeOf(info->bmiHeader);
    uint64_t image = ImageBytesOf(info->bmiHeader);
    BYTE* header = new BYTE[headerSize];
    BYTE* pixels;
    try {
        // At least one byte is requested, so an image without pixels still has its own allocation
        // behind m_bits.
        pixels = new BYTE[image ? image : 1];
    } catch (...) {
        // The header is held by a raw pointer until the fields are set, so it has to be deleted by
        // hand when the second allocation fails. The buffer itself is still untouched at this
        // point.
        delete[] header;
        throw;
    }
    std::memcpy(header, info, headerSize);
    std::memcpy(pixels, bits, image);
    Free();
    m_info = reinterpret_cast<BITMAPINFO*>(header);
    m_bits = pixels;
    m_owns = true;
    m_sameBlock = false;
    ComputeLayout();
}

void KvDIBBuffer::CopyFrom(const KvDIBBuffer& other)
{
    if (&other == this)
        return;
    // Copying from an empty buffer empties this one. Otherwise the result is an owned header and
    // owned pixels in two blocks, even when the other buffer was packed or borrowed.
    if (!other.m_info) {
        Free();
        return;
    }
    Copy(other.m_info, other.m_bits);
}

void KvDIBBuffer::CopyBitsFrom(const KvDIBBuffer& other)
{
    if (&other == this || !m_bits || !other.m_bits)
        return;
    // Copies raw bytes with no conversion of depth, pitch or row order, so the picture carries
    // over only between buffers of the same layout. Taking the smaller size keeps the copy inside
    // both.
    std::memcpy(m_bits, other.m_bits, std::min(m_imageSize, other.m_imageSize));
}

BYTE* KvDIBBuffer::GetImageRow(LONG y) const
{
    LONG h = m_info->bmiHeader.biHeight;
    // A positive height means the bottom row is stored first. With 10 rows, image row 0 is then
    // memory row 9 and image row 9 is memory row 0; with a negative height the two numberings
    // agree. There is no range check, so y must be valid and m_info set.
    DWORD row = h > 0 ? (DWORD)(h - 1 - y) : (DWORD)y;
    return m_bits + (size_t)row * m_rowBytes;
}

// Finds the byte that holds a pixel, or nullptr for an empty buffer or a position outside the
// picture. Below 8 bits, slot counts pixels from the low end of the byte, as the leftmost pixel
// sits in the highest bits. At 1 bit, x = 10 lies in byte 1 with slot 7 - 2 = 5. For whole-byte
// depths slot is 0.
BYTE* KvDIBBuffer::GetPixelAddress(LONG x, LONG y, int* slot) const
{
    if (slot)
        *slot = 0;
    if (!m_info || !m_bits || x < 0 || y < 0 || x >= m_info->bmiHeader.biWidth ||
        (DWORD)y >= AbsHeight(m_info->bmiHeader.biHeight))
        return nullptr;
    int bits = m_info->bmiHeader.biBitCount;
    if (slot) {
        if (bits == 1)
            *slot = 7 - (x & 7);
        else if (bits == 2)
            *slot = 3 - (x & 3);
        else if (bits == 4)
            *slot = 1 - (x & 1);
    }
    return GetImageRow(y) + ((uint64_t)x * bits) / 8;
}

COLORREF KvDIBBuffer::GetPixel(LONG x, LONG y) const
{
    int slot;
    const BYTE* p = GetPixelAddress(x, y, &slot);
    if (!p)
        return 0xFFFFFFFFu;
    int bits = m_info->bmiHeader.biBitCount;
    switch (bits) {
    case 1: case 2: case 4: case 8: {
        // Shifting by slot * bits brings the pixel down to the low bits, and the mask drops its
        // neighbours. At 4 bits, x = 3 has slot 0 and reads the low nibble, while x = 2 has slot 1
        // and reads the high one.
        int index = bits == 8 ? *p : (*p >> (slot * bits)) & ((1 << bits) - 1);
        // Indices past the colour table have no colour; they read as black.
        if (index >= KvDIBBuffer::ColourTableCount(m_info->bmiHeader))
            return 0;
        const RGBQUAD& q = m_info->bmiColors[index];
        return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
    }
    case 16: {
        WORD w = Read16(p);
        // Each five-bit field lands in the top of its byte with the low three bits zero, so full
        // red, 0x7C00, reads back as 248 and not 255.
        return RGB((BYTE)((w >> 7) & 0xF8), (BYTE)((w >> 2) & 0xF8), (BYTE)((w << 3) & 0xF8));
    }
    case 24:
    case 32:
        return RGB(p[2], p[1], p[0]);
    }
    return 0xFFFFFFFFu;
}

HGLOBAL KvDIBBuffer::ToGlobalMemory(UINT flags) const
{
    if (!m_info)
        return nullptr;
    // The header is copied as it is laid out here (with biClrUsed and the masks), never a fixed
    // 2^bits table that may run past a shorter header.
    DWORD headerSize = GetHeaderSize();
    HGLOBAL mem = GlobalAlloc(flags, (size_t)headerSize + m_imageSize);
    BYTE* out = mem ? static_cast<BYTE*>(GlobalLock(mem)) : nullptr;
    // Either the allocation or the lock failed. The first returns null; the second returns a
    // handle whose contents were not written.
    if (!out)
        return mem;
    std::memcpy(out, m_info, headerSize);
    if (m_info->bmiHeader.biHeight >= 0) {
        std::memcpy(out + headerSize, m_bits, m_imageSize);
        return mem;
    }
    reinterpret_cast<BITMAPINFO*>(out)->bmiHeader.biHeight = -m_info->bmiHeader.biHeight;
    DWORD rows = AbsHeight(m_info->bmiHeader.biHeight);
    // The copy always leaves bottom-up, so top-down rows are written in reverse: of three rows,
    // memory row 2 goes out first and row 0 last. The height in the copied header was negated to
    // match, and this buffer is not changed.
    for (DWORD k = 0; k < rows; ++k)
        std::memcpy(out + headerSize + (size_t)k * m_rowBytes,
                    m_bits + (size_t)(rows - 1 - k) * m_rowBytes, m_rowBytes);
    return mem;
}

void KvDIBBuffer::ReverseRows()
{
    DWORD rows = AbsHeight(m_info->bmiHeader.biHeight);
    std::vector<BYTE> tmp(m_rowBytes);
    // Swaps rows from both ends towards the middle through one spare row, leaving the middle row
    // of an odd count in place. The test for zero rows matters because rows - 1 would wrap to a
    // huge unsigned value.
    for (DWORD a = 0, b = rows ? rows - 1 : 0; a < b; ++a, --b) {
        BYTE* ra = m_bits + (size_t)a * m_rowBytes;
        BYTE* rb = m_bits + (size_t)b * m_rowBytes;
        std::memcpy(tmp.data(), ra, m_rowBytes);
        std::memcpy(ra, rb, m_rowBytes);
        std::memcpy(rb, tmp.data(), m_rowBytes);
    }
}

void KvDIBBuffer::MakeBottomUp()
{
    if (!m_info || m_info->bmiHeader.biHeight >= 0)
        return;
    // The sign of the height and the order of the rows must change together, or the picture would
    // turn upside down. ReverseRows uses only the absolute height, so it works with the sign
    // already flipped.
    m_info->bmiHeader.biHeight = -m_info->bmiHeader.biHeight;
    ReverseRows();
}

void KvDIBBuffer::Invert()
{
    if (!m_info || m_info->bmiHeader.biBitCount != 8)
        return;
    DWORD rows = AbsHeight(m_info->bmiHeader.biHeight);
    LONG width = m_info->bmiHeader.biWidth;
    for (DWORD y = 0; y < rows; ++y) {
        BYTE* p = m_bits + (size_t)y * m_rowBytes;
        for (LONG x = 0; x < width; ++x)
            p[x] = (BYTE)~p[x];
    }
}

// Paints colour wherever the mask bit equals value. At 4 and 8 bits the low bits of colour are
// written as a palette index, and at 16 and 24 bits it is taken as RGB. Other depths are left
// unchanged. Both images are walked by image row, so mask and target may be stored in opposite row
// orders.
void KvDIBBuffer::SetMaskedColour(const KvDIBBuffer& mask, bool value, COLORREF colour)
{
    if (!m_info || !mask.m_info || mask.GetBitCount() != 1 || mask.GetWidth() != GetWidth() ||
        AbsHeight(mask.GetHeight()) != AbsHeight(GetHeight()))
        return;
    LONG width = GetWidth();
    DWORD rows = AbsHeight(GetHeight());
    int bits = GetBitCount();
    WORD w555 = Pack555(colour);
    for (DWORD y = 0; y < rows; ++y) {
        const BYTE* m = mask.GetImageRow((LONG)y);
        BYTE* d = GetImageRow((LONG)y);
        for (LONG x = 0; x < width; ++x) {
            // The leftmost pixel is the highest bit of its byte: x = 10 reads byte 1, shifted
            // right by 5.
            bool bit = ((m[x >> 3] >> (7 - (x & 7))) & 1) != 0;
            if (bit != value)
                continue;
            switch (bits) {
            case 4: {
                BYTE& b = d[x >> 1];
                if (x & 1)
                    b = (BYTE)((b & 0xF0) | (colour & 0x0F));
                else
                    b = (BYTE)((b & 0x0F) | ((colour & 0x0F) << 4));
                break;
            }
            case 8: d[x] = (BYTE)colour; break;
            case 16: Write16(d + 2 * x, w555); break;
            case 24:
                d[3 * x] = GetBValue(colour);
                d[3 * x + 1] = GetGValue(colour);
                d[3 * x + 2] = GetRValue(colour);
                break;
            default: return;
            }
        }
    }
}

// Exact replacement, with the arguments read according to depth. At 4 and 8 bits the low bytes are
// palette indices, so passing RGB values there would compare the red channel with an index. At 16
// and 24 bits they are colours. Other depths are left as they are.
void KvDIBBuffer::ReplaceColour(COLORREF oldColour, COLORREF newColour)
{
    if (!m_info)
        return;
    LONG width = GetWidth();
    DWORD rows = AbsHeight(GetHeight());
    int bits = GetBitCount();
    BYTE oldByte = (BYTE)oldColour, newByte = (BYTE)newColour;
    WORD new555 = Pack555(newColour);
    for (DWORD y = 0; y < rows; ++y) {
        BYTE* d = GetImageRow((LONG)y);
        switch (bits) {
        case 4:
            for (LONG x = 0; x < width; ++x) {
                BYTE& b = d[x >> 1];
                int shift = (x & 1) ? 0 : 4;
                if (((b >> shift) & 0x0F) == oldByte)
                    b = (BYTE)((b & ~(0x0F << shift)) | ((newByte & 0x0F) << shift));
            }
            break;
        case 8:
            for (LONG x = 0; x < width; ++x)
                if (d[x] == oldByte)
                    d[x] = newByte;
            break;
        case 16:
            for (LONG x = 0; x < width; ++x) {
                WORD w = Read16(d + 2 * x);
                // Only the top five bits of each channel are compared, since a 5-5-5 word holds no
                // more. A requested red of 255 therefore matches a stored field of 31, which
                // stands for 248.
                if (((w >> 10) & 31) << 3 == (GetRValue(oldColour) & 0xF8) &&
                    ((w >> 5) & 31) << 3 == (GetGValue(oldColour) & 0xF8) &&
                    (w & 31) << 3 == (GetBValue(oldColour) & 0xF8))
                    Write16(d + 2 * x, new555);
            }
            break;
        case 24:
            for (LONG x = 0; x < width; ++x) {
                BYTE* p = d + 3 * x;
                if (p[0] == GetBValue(oldColour) && p[1] == GetGValue(oldColour) &&
                    p[2] == GetRValue(oldColour)) {
                    p[0] = GetBValue(newColour);
                    p[1] = GetGValue(newColour);
                    p[2] = GetRValue(newColour);
                }
            }
            break;
        default: return;
        }
    }
}

// Pulls pixels within tolerance of a colour, channel by channel, onto exactly that colour. On
// palette images an RGB colour is first turned into its nearest table entry, and matching pixels
// receive that index. Returns the table colour used when working by index; for a plain RGB target,
// or when there is nothing to look up, the result is 0xFFFFFFFF.
COLORREF KvDIBBuffer::SnapToColour(COLORREF colour, int tolerance)
{
    if (!m_info)
        return 0xFFFFFFFFu;
    int bits = GetBitCount();
    int tableCount = KvDIBBuffer::ColourTableCount(m_info->bmiHeader);
    if (!IsIndex(colour) && (bits == 1 || bits == 4 || bits == 8)) {
        KvPalette palette(m_info->bmiColors, tableCount);
        int nearest = palette.FindNearest(colour);
        if (nearest >= 0)
            colour = 0x01000000u | (DWORD)nearest;
    }
    COLORREF result = 0xFFFFFFFFu;
    int r, g, b;
    if (IsIndex(colour)) {
        int index = colour & 0xFF;
        // An index has a meaning only with a colour table, and one past its end would read beyond
        // the header.
        if (bits > 8 || index >= tableCount)
            return 0xFFFFFFFFu;
        const RGBQUAD& q = m_info->bmiColors[index];
        r = q.rgbRed;
        g = q.rgbGreen;
        b = q.rgbBlue;
        result = RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
    } else {
        r = GetRValue(colour);
        g = GetGValue(colour);
        b = GetBValue(colour);
    }
    // Bounds are clamped to the byte range: around 250 with a tolerance of 10, values from 240 to
    // 255 match.
    auto inRange = [tolerance](int v, int c) {
        return v >= std::max(0, c - tolerance) && v <= std::min(255, c + tolerance);
    };
    auto matches = [&](int pr, int pg, int pb) {
        return inRange(pr, r) && inRange(pg, g) && inRange(pb, b);
    };
    // Matching is done on the colour behind an index, so several entries of similar colour can all
    // collapse onto the one chosen. Indices past the table match nothing.
    auto tableMatches = [&](int index) {
        if (index >= tableCount)
            return false;
        const RGBQUAD& q = m_info->bmiColors[index];
        return matches(q.rgbRed, q.rgbGreen, q.rgbBlue);
    };
    LONG width = GetWidth();
    DWORD rows = AbsHeight(GetHeight());
    BYTE index = (BYTE)colour;
    WORD w555 = Pack555(RGB((BYTE)r, (BYTE)g, (BYTE)b));
    for (DWORD y = 0; y < rows; ++y) {
        BYTE* d = GetImageRow((LONG)y);
        for (LONG x = 0; x < width; ++x) {
            switch (bits) {
            case 4: {
                BYTE& v = d[x >> 1];
                int shift = (x & 1) ? 0 : 4;
                if (tableMatches((v >> shift) & 0x0F))
                    v = (BYTE)((v & ~(0x0F << shift)) | ((index & 0x0F) << shift));
                break;
            }
            case 8:
                if (tableMatches(d[x]))
                    d[x] = index;
                break;
            case 16: {
                WORD w = Read16(d + 2 * x);
                if (matches((w >> 7) & 0xF8, (w >> 2) & 0xF8, (w << 3) & 0xF8))
                    Write16(d + 2 * x, w555);
                break;
            }
            case 24:
            case 32: {
                BYTE* p = d + x * (bits / 8);
                if (matches(p[2], p[1], p[0])) {
                    p[0] = (BYTE)b;
                    p[1] = (BYTE)g;
                    p[2] = (BYTE)r;
                }
                break;
            }
            default: return result;
            }
        }
    }
    return result;
}

void KvDIBBuffer::MakeColourKeyMask(const KvDIBBuffer& source, COLORREF key)
{
    if (!source.m_info || &source == this)
        return;
    const KvDIBBuffer& src = source;
    LONG width = src.GetWidth();
    // An existing 1-bit buffer of the right size is reused without clearing, which works because
    // the loop sets or clears the bit of each pixel. Otherwise the signed height of the source is
    // passed on, giving the new mask the same row order.
    if (GetBitCount() != 1 || GetWidth() != width ||
        AbsHeight(GetHeight()) != AbsHeight(src.GetHeight()))
        Create(width, src.GetHeight(), 1, nullptr);
    KvDIBBuffer& mask = *this;
    int bits = src.GetBitCount();
    int tableCount = KvDIBBuffer::ColourTableCount(src.m_info->bmiHeader);
    DWORD rows = AbsHeight(src.GetHeight());
    BYTE kr = GetRValue(key), kg = GetGValue(key), kb = GetBValue(key);
    bool indexKey = IsIndex(key);
    for (DWORD y = 0; y < rows; ++y) {
        // Memory order on both sides: the mask mirrors the source's layout.
        const BYTE* s = src.m_bits + (size_t)y * src.m_rowBytes;
        BYTE* m = mask.m_bits + (size_t)y * mask.m_rowBytes;
        for (LONG x = 0; x < width; ++x) {
            bool isKey;
            if (bits >= 16) {
                int r, g, b;
                if (bits == 16) {
                    WORD w = Read16(s + 2 * x);
                    r = (w & 0x7C00) >> 7;
                    g = (w & 0x3E0) >> 2;
                    b = (w & 31) << 3;
                } else if (bits == 24 || bits == 32) {
                    const BYTE* p = s + x * (bits / 8);
                    r = p[2];
                    g = p[1];
                    b = p[0];
                } else {
                    return;
                }
                isKey = r == kr && g == kg && b == kb;
            } else if (bits == 1 || bits == 4 || bits == 8) {
                int index = bits == 8   ? s[x]
                            : bits == 4 ? (s[x >> 1] >> ((x & 1) ? 0 : 4)) & 15
                                        : (s[x >> 3] >> (7 - (x & 7))) & 1;
                // An index key is compared with the raw pixel value, so two entries of the same
                // colour stay distinct. An RGB key is compared through the table and matches each
                // index that shows that colour.
                if (indexKey) {
                    isKey = index == (int)(key & 0xFF);
                } else if (index < tableCount) {
                    const RGBQUAD& q = src.m_info->bmiColors[index];
                    isKey = q.rgbRed == kr && q.rgbGreen == kg && q.rgbBlue == kb;
                } else {
                    isKey = false;
                }
            } else {
                return;
            }
            BYTE bit = (BYTE)(1 << (7 - (x & 7)));
            if (isKey)
                m[x >> 3] &= (BYTE)~bit;
            else
                m[x >> 3] |= bit;
        }
    }
}
