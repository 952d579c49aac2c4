#include "KvImage/KvBmpFile.h"

#include "KvImage/KvDIBBuffer.h"
#include "KvImage/KvImage2.h"
#include "KvImage/KvImageFileLoader.h"
#include "KvImage/KvImageFormat.h"
#include "KvImage/KvImageMetadata.h"
#include "KvImage/KvImageRowBands.h"
#include "platform/win32/KvWinKernel.h"
#include "platform/win32/KvWinPath.h"

#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

DWORD U32(const BYTE* p) { return (DWORD)p[0] | ((DWORD)p[1] << 8) | ((DWORD)p[2] << 16) | ((DWORD)p[3] << 24); }
WORD U16(const BYTE* p) { return (WORD)(p[0] | (p[1] << 8)); }

// One exit for every refused-file path, with its reason.
struct Fail {
    KvImageReadError why = KvImageReadError::BadHeader;
    uint64_t width = 0, height = 0;  // for an image too large
    const char* kind = nullptr;      // for a kind that is not read: which
};

// A header of a kind the format has but this reader does not decode.
Fail NotRead(const char* kind) { return Fail{KvImageReadError::Unsupported, 0, 0, kind}; }

struct Reader {
    const BYTE* data;
    size_t size;
};

int MaskShift(DWORD m)
{
    int s = 0;
    while (m && !(m & 1)) {
        m >>= 1;
        ++s;
    }
    return s;
}

int MaskBits(DWORD m)
{
    m >>= MaskShift(m);
    int n = 0;
    while (m & 1) {
        m >>= 1;
        ++n;
    }
    return n;
}

// A mask must be one run of set bits to describe a channel.
bool MaskIsContiguous(DWORD m)
{
    if (!m)
        return true;
    DWORD v = m >> MaskShift(m);
    return (v & (v + 1)) == 0;
}

BYTE Channel(DWORD v, DWORD mask)
{
    if (!mask)
        return 0;
    int bits = MaskBits(mask);
    DWORD c = (v & mask) >> MaskShift(mask);
    if (bits >= 8)
        return (BYTE)(c >> (bits - 8));
    // Scale to the full 0..255 range, as a viewer shows it.
    return (BYTE)((c * 255 + ((1u << bits) - 1) / 2) / ((1u << bits) - 1));
}

struct Parsed {
    BITMAPINFOHEADER header{};
    std::vector<RGBQUAD> table;  // 2^bits slots (zero beyond the file's entries)
    DWORD masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha for bit-field pixels
    bool bitfields = false;
    size_t pixelOffset = 0;
    bool topDown = false;
    DWORD rows = 0;
};

// Bit-field pixels laid out as plain 5-5-5 or 8-8-8 pixels are taken as they are.
bool BitfieldsArePlain(const Parsed& p)
{
    const BITMAPINFOHEADER& h = p.header;
    bool rgb555 = h.biBitCount == 16 && p.masks[0] == 0x7C00 && p.masks[1] == 0x03E0 && p.masks[2] == 0x001F &&
                  p.masks[3] == 0;
    bool rgb888 = h.biBitCount == 32 && p.masks[0] == 0xFF0000 && p.masks[1] == 0x00FF00 &&
                  p.masks[2] == 0x0000FF && (p.masks[3] == 0 || p.masks[3] == 0xFF000000u);
    return rgb555 || rgb888;
}

// Whether the pixels carry an alpha channel: a bit-field alpha mask, or a version 4 or 5 header's
// alpha mask over the top byte of plain 32-bit pixels.
bool DeclaresAlpha(const Parsed& p)
{
    if (p.bitfields)
        return p.masks[3] != 0;
    return p.header.biBitCount == 32 && p.masks[3] == 0xFF000000u;
}

// The pixel format the result has: other bit-field layouts become plain 24-bit (from 16 without
// alpha) or 32-bit pixels, the alpha channel in the top byte.
int OutputBitCount(const Parsed& p)
{
    const BITMAPINFOHEADER& h = p.header;
    if (!p.bitfields || BitfieldsArePlain(p))
        return h.biBitCount;
    return h.biBitCount == 16 && !DeclaresAlpha(p) ? 24 : 32;
}

// The header, table and masks from the start of a file of `fileSize` bytes, of which `in`
// holds at least the first 64 KiB; the declared size is checked against the limits here,
// before any pixel is read.
Parsed Parse(const Reader& in, size_t fileSize, const KvImageReadLimits& limits)
{
    if (in.size == 0)
        throw Fail{KvImageReadError::Empty};
    if (in.size < 2 || U16(in.data) != 0x4D42)
        throw Fail{KvImageReadError::NotThisFormat};
    if (in.size < 14 + 4)
        throw Fail{KvImageReadError::Truncated};
    DWORD offBits = U32(in.data + 10);
    DWORD headerSize = U32(in.data + 14);
    Parsed p;
    BITMAPINFOHEADER& h = p.header;
    h.biSize = sizeof(BITMAPINFOHEADER);
    const BYTE* hd = in.data + 14;
    bool core = false;
    switch (headerSize) {
    case 12:
        if (in.size < 14 + 12)
            throw Fail{KvImageReadError::Truncated};
        core = true;
        h.biWidth = U16(hd + 4);
        h.biHeight = U16(hd + 6);
        h.biPlanes = U16(hd + 8);
        h.biBitCount = U16(hd + 10);
        break;
    case 16: case 40: case 52: case 56: case 64: case 108: case 124:
        if (in.size < 14 + (size_t)headerSize)
            throw Fail{KvImageReadError::Truncated};
        h.biWidth = (LONG)U32(hd + 4);
        h.biHeight = (LONG)U32(hd + 8);
        h.biPlanes = U16(hd + 12);
        h.biBitCount = U16(hd + 14);
        if (headerSize > 16) {
            h.biCompression = U32(hd + 16);
            h.biSizeImage = U32(hd + 20);
            h.biXPelsPerMeter = (LONG)U32(hd + 24);
            h.biYPelsPerMeter = (LONG)U32(hd + 28);
            h.biClrUsed = U32(hd + 32);
            h.biClrImportant = U32(hd + 36);
        }
        break;
    default:
        throw Fail();
    }
    if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN)
        throw Fail();
    p.topDown = h.biHeight < 0;
    p.rows = KvDIBBuffer::AbsHeight(h.biHeight);
    int bits = h.biBitCount;
    // A JPEG or PNG picture in place of the pixels comes with no bit count of its own.
    if (headerSize != 64 && (h.biCompression == BI_JPEG || h.biCompression == BI_PNG))
        throw NotRead(h.biCompression == BI_JPEG ? "pixels stored as a JPEG picture" : "pixels stored as a PNG picture");
    if (bits == 64)
        throw NotRead("64 bits a pixel");
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        throw Fail();
    // OS/2 2.x headers give compression 3 and 4 other meanings; they are not supported.
    if (headerSize == 64 && (h.biCompression == 3 || h.biCompression == 4))
        throw NotRead(h.biCompression == 3 ? "OS/2 Huffman compression" : "OS/2 RLE24 compression");
    if (headerSize == 64 && h.biCompression != BI_RGB && h.biCompression != BI_RLE8 &&
        h.biCompression != BI_RLE4)
        throw Fail();
    switch (h.biCompression) {
    case BI_RGB: break;
    case BI_RLE8:
        if (bits != 8 || p.topDown)
            throw Fail();
        break;
    case BI_RLE4:
        if (bits != 4 || p.topDown)
            throw Fail();
        break;
    case BI_BITFIELDS:
    case 6:  // BI_ALPHABITFIELDS: the alpha mask follows the colour masks
        if (bits != 16 && bits != 32)
            throw Fail();
        p.bitfields = true;
        break;
    default:
        throw Fail();
    }
    size_t pos = 14 + headerSize;
    if (p.bitfields) {
        int maskCount = h.biCompression == 6 ? 4 : 3;
        const BYTE* m;
        if (headerSize >= 52) {
            m = hd + 40;
            if (headerSize >= 56)
                maskCount = 4;
        } else {
            if (in.size < pos + 4 * (size_t)maskCount)
                throw Fail{KvImageReadError::Truncated};
            m = in.data + pos;
            pos += 4 * (size_t)maskCount;
        }
        for (int i = 0; i < maskCount; ++i)
            p.masks[i] = U32(m + 4 * i);
        for (int i = 0; i < 4; ++i)
            if (!MaskIsContiguous(p.masks[i]))
                throw Fail();
    } else if (headerSize >= 56 && bits == 32) {
        // Later headers may carry an alpha mask for plain 32-bit pixels.
        p.masks[3] = U32(hd + 52);
    }
    if (bits <= 8) {
        DWORD slots = 1u << bits;
        DWORD count = core ? slots : (h.biClrUsed ? std::min<DWORD>(h.biClrUsed, slots) : slots);
        if (!core && h.biClrUsed > (1u << 16))
            throw Fail();  // a table that large cannot be meant
        size_t entry = core ? 3 : 4;
        // A pixel offset inside the table shortens it: the pixels win.
        if (offBits >= pos && offBits < pos + count * entry)
            count = (DWORD)((offBits - pos) / entry);
        if (in.size < pos + count * entry)
            throw Fail{KvImageReadError::Truncated};
        p.table.assign(slots, RGBQUAD{0, 0, 0, 0});
        for (DWORD i = 0; i < count; ++i) {
            const BYTE* e = in.data + pos + i * entry;
            p.table[i] = RGBQUAD{e[0], e[1], e[2], 0};
        }
        pos += count * entry;
    }
    p.pixelOffset = offBits ? offBits : pos;
    if (p.pixelOffset > fileSize)
        throw Fail{KvImageReadError::Truncated};
    uint64_t decoded = 0;
    try {
        decoded = (uint64_t)KvDIBBuffer::RowBytesOf(h.biWidth, OutputBitCount(p)) * p.rows;
    } catch (const std::bad_alloc&) {
        decoded = UINT64_MAX;  // a row alone passes what a block can hold
    }
    if (!limits.Allows((uint64_t)h.biWidth, p.rows, decoded))
        throw Fail{KvImageReadError::TooLarge, (uint64_t)h.biWidth, p.rows};
    return p;
}

// Bytes of the file the image can use: the pixels stored plainly, or, run-length encoded, two
// bytes a pixel (the longest honest encoding) and an end-of-line mark a row.
uint64_t BytesNeeded(const Parsed& p)
{
    const BITMAPINFOHEADER& h = p.header;
    uint64_t body;
    if (h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4)
        body = 2 * (uint64_t)h.biWidth * p.rows + 4 * (uint64_t)p.rows + 16;
    else
        body = (uint64_t)KvDIBBuffer::RowBytesOf(h.biWidth, h.biBitCount) * p.rows;
    return p.pixelOffset + body;
}

// The packed result: 40-byte header, 2^bits table, zeroed pixels.
struct Output {
    HGLOBAL handle = nullptr;
    BYTE* block = nullptr;
    BITMAPINFO* info = nullptr;
    BYTE* bits = nullptr;
    DWORD rowBytes = 0;
    ~Output()
    {
        if (handle) {
            GlobalUnlock(handle);
            GlobalFree(handle);
        }
    }
    // `zeroed` for decoders that may leave pixels unwritten; a whole copy needs no clearing.
    void Make(const BITMAPINFOHEADER& h, const std::vector<RGBQUAD>& table, bool zeroed = true)
    {
        rowBytes = KvDIBBuffer::RowBytesOf(h.biWidth, h.biBitCount);
        uint64_t image = (uint64_t)rowBytes * KvDIBBuffer::AbsHeight(h.biHeight);
        size_t headerBytes = sizeof(BITMAPINFOHEADER) + 4 * table.size();
        handle = GlobalAlloc(zeroed ? GMEM_FIXED | GMEM_ZEROINIT : GMEM_FIXED, headerBytes + (size_t)image);
        if (!handle)
            throw Fail{KvImageReadError::NoMemory};
        block = static_cast<BYTE*>(GlobalLock(handle));
        std::memcpy(block, &h, sizeof h);
        if (!table.empty())
            std::memcpy(block + sizeof h, table.data(), 4 * table.size());
        info = reinterpret_cast<BITMAPINFO*>(block);
        info->bmiHeader.biSizeImage = (DWORD)image;
        bits = block + headerBytes;
    }
};

void DecodeRle(const Parsed& p, const Reader& in, Output& out, bool four)
{
    const BYTE* src = in.data + p.pixelOffset;
    size_t avail = in.size - p.pixelOffset;
    if (p.header.biSizeImage && p.header.biSizeImage < avail)
        avail = p.header.biSizeImage;
    LONG width = p.header.biWidth;
    LONG rows = (LONG)p.rows;
    LONG x = 0, y = 0;  // y counts stored rows from the bottom
    size_t i = 0;
    auto put = [&](BYTE value) {
        // Pixels past the row end are dropped, as the platform's decoder clips them.
        if (x < width && y < rows) {
            BYTE* row = out.bits + (size_t)y * out.rowBytes;
            if (four) {
                BYTE& b = row[x >> 1];
                b = (x & 1) ? (BYTE)((b & 0xF0) | (value & 0x0F)) : (BYTE)((b & 0x0F) | (value << 4));
            } else {
                row[x] = value;
            }
        }
        ++x;
    };
    while (i + 1 < avail && y < rows) {
        BYTE n = src[i], v = src[i + 1];
        i += 2;
        if (n) {
            for (int k = 0; k < n; ++k)
                put(four ? (BYTE)((k & 1) ? (v & 0x0F) : (v >> 4)) : v);
            continue;
        }
        if (v == 0) {  // end of line
            x = 0;
            ++y;
        } else if (v == 1) {  // end of bitmap
            break;
        } else if (v == 2) {  // delta: move right and up
            if (i + 1 >= avail)
                break;
            x += src[i];
            y += src[i + 1];
            i += 2;
        } else {  // literal run of v pixels
            size_t bytes = four ? ((size_t)v + 1) / 2 : v;
            if (i + bytes > avail)
                break;  // a literal cut short by the end of the data is not written
            for (int k = 0; k < v; ++k)
                put(four ? (BYTE)((k & 1) ? (src[i + k / 2] & 0x0F) : (src[i + k / 2] >> 4))
                         : src[i + k]);
            i += bytes + (bytes & 1);
        }
    }
}

void DecodeBitfields(const Parsed& p, const Reader& in, Output& out)
{
    const BITMAPINFOHEADER& h = p.header;
    DWORD srcRow = KvDIBBuffer::RowBytesOf(h.biWidth, h.biBitCount);
    size_t need = (size_t)srcRow * p.rows;
    if (in.size - p.pixelOffset < need)
        throw Fail{KvImageReadError::Truncated};
    const BYTE* src = in.data + p.pixelOffset;
    int step = h.biBitCount / 8;
    int outStep = out.info->bmiHeader.biBitCount / 8;
    for (DWORD r = 0; r < p.rows; ++r) {
        const BYTE* s = src + (size_t)r * srcRow;
        BYTE* d = out.bits + (size_t)r * out.rowBytes;
        for (LONG x = 0; x < h.biWidth; ++x, s += step, d += outStep) {
            DWORD v = step == 2 ? U16(s) : U32(s);
            d[0] = Channel(v, p.masks[2]);
            d[1] = Channel(v, p.masks[1]);
            d[2] = Channel(v, p.masks[0]);
            if (outStep == 4)
                d[3] = p.masks[3] ? Channel(v, p.masks[3]) : 0;
        }
    }
}

}  // namespace

namespace {

// A refused file's reason, and the size it claimed when that was the reason.
void Report(const Fail& fail, KvImageReadStatus& status)
{
    status.Fail(fail.why, fail.kind ? fail.kind : "");
    if (fail.width)
        status.width = fail.width, status.height = fail.height;
}

// Decodes a whole file held in memory; on failure the status says why.
// `alpha`, where given, tells whether the result's top bytes are the file's alpha channel.
bool ReadBmp(const BYTE* data, size_t size, const KvImageReadLimits& limits,
             KvImageReadStatus& status, BITMAPINFO** packed, HGLOBAL* handle, bool* alpha = nullptr)
{
    try {
        Reader in{data, size};
        if (!data)
            throw Fail{KvImageReadError::CannotOpen};
        Parsed p = Parse(in, size, limits);
        status.width = (uint64_t)p.header.biWidth;
        status.height = p.rows;
        if (alpha)
            *alpha = DeclaresAlpha(p);
        BITMAPINFOHEADER h = p.header;
        h.biClrUsed = 0;
        h.biClrImportant = 0;
        Output out;
        if (p.bitfields) {
            bool asIs = BitfieldsArePlain(p);
            h.biCompression = BI_RGB;
            h.biBitCount = (WORD)OutputBitCount(p);
            if (asIs) {
                DWORD srcRow = KvDIBBuffer::RowBytesOf(h.biWidth, h.biBitCount);
                if (in.size - p.pixelOffset < (size_t)srcRow * p.rows)
                    throw Fail{KvImageReadError::Truncated};
                out.Make(h, p.table, false);
                std::memcpy(out.bits, in.data + p.pixelOffset, (size_t)srcRow * p.rows);
            } else {
                out.Make(h, p.table);
                DecodeBitfields(p, in, out);
            }
        } else if (h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4) {
            bool four = h.biCompression == BI_RLE4;
            h.biCompression = BI_RGB;
            h.biSizeImage = 0;
            out.Make(h, p.table);
            DecodeRle(p, in, out, four);
        } else {
            // The pixels must all be in the file; biSizeImage is not trusted for the size.
            size_t image = (size_t)KvDIBBuffer::RowBytesOf(h.biWidth, h.biBitCount) * p.rows;
            if (in.size - p.pixelOffset < image)
                throw Fail{KvImageReadError::Truncated};
            out.Make(h, p.table, false);
            std::memcpy(out.bits, in.data + p.pixelOffset, image);
        }
        if (handle) {
            if (packed)
                *packed = out.info;
            *handle = out.handle;
            out.handle = nullptr;
        }
        return true;
    } catch (const Fail& fail) {
        Report(fail, status);
    } catch (const std::bad_alloc&) {
        status.Fail(KvImageReadError::NoMemory);
    }
    return false;
}

// Reads no more of the file than its header says the image can use: a sparse file of a
// terabyte behind a small header costs what the header asks for.
bool ReadBmpStream(FILE* f, const KvImageReadLimits& limits, KvImageReadStatus& status,
                   BITMAPINFO** packed, HGLOBAL* handle, bool* alpha = nullptr)
{
    struct stat st;
    off_t at = ftello(f);
    if (fstat(fileno(f), &st) != 0 || at < 0 || at > st.st_size) {
        status.Fail(KvImageReadError::CannotOpen, strerror(errno));
        return false;
    }
    const size_t fileSize = (size_t)(st.st_size - at);
    std::unique_ptr<BYTE[]> bytes;  // not cleared: every byte is read into
    size_t have = std::min<size_t>(fileSize, 65536);
    try {
        std::vector<BYTE> head(have);
        if (std::fread(head.data(), 1, have, f) != have)
            throw Fail{KvImageReadError::Truncated};
        size_t need = (size_t)std::min<uint64_t>(fileSize, BytesNeeded(Parse({head.data(), have}, fileSize, limits)));
        bytes.reset(new BYTE[std::max(need, have)]);
        std::memcpy(bytes.get(), head.data(), have);
        if (need > have) {
            if (std::fread(bytes.get() + have, 1, need - have, f) != need - have)
                throw Fail{KvImageReadError::Truncated};
            have = need;
        }
    } catch (const Fail& fail) {
        status.Fail(fail.why, fail.kind ? fail.kind : "");
        status.width = fail.width;
        status.height = fail.height;
        return false;
    } catch (const std::bad_alloc&) {
        status.Fail(KvImageReadError::NoMemory);
        return false;
    }
    return ReadBmp(bytes.get(), have, limits, status, packed, handle, alpha);
}

void ClearResults(BITMAPINFO** packed, int* error, HGLOBAL* handle)
{
    if (packed)
        *packed = nullptr;
    if (handle)
        *handle = nullptr;
    if (error)
        *error = 0;
}

int ErrorCodeOf(const KvImageReadStatus& status)
{
    return status.error == KvImageReadError::CannotOpen || status.error == KvImageReadError::NotAFile
               ? kKvBmpCannotOpen
               : kKvBmpBadFile;
}

}  // namespace

bool KvReadBmpMemory(const BYTE* data, size_t size, BITMAPINFO** packed, int* error,
                     HGLOBAL* handle)
{
    ClearResults(packed, error, handle);
    KvImageReadStatus status;
    if (ReadBmp(data, size, KvImageReadLimits{}, status, packed, handle))
        return true;
    if (error)
        *error = ErrorCodeOf(status);
    return false;
}

bool KvReadBmpFile(const char* path, BITMAPINFO** packed, int* error, HGLOBAL* handle)
{
    ClearResults(packed, error, handle);
    KvImageReadStatus status;
    std::string native = path ? KvOpenablePath(path) : std::string();
    FILE* f = KvOpenImageFile(path ? native.c_str() : nullptr, status);
    HGLOBAL h = nullptr;
    bool ok = f && ReadBmpStream(f, KvImageReadLimits{}, status, packed, &h);
    if (f)
        std::fclose(f);
    if (!ok) {
        if (error)
            *error = ErrorCodeOf(status);
        return false;
    }
    if (handle) {
        *handle = h;
    } else {
        // Only validated, as from memory without a handle.
        if (packed)
            *packed = nullptr;
        GlobalUnlock(h);
        GlobalFree(h);
    }
    return true;
}

// ---- the format table's entry points (KvImageFormat) ----

bool KvReadBmpImage(FILE* f, KvImage2* image, const KvImageReadLimits& limits, KvImageReadStatus& status)
{
    BITMAPINFO* packed = nullptr;
    HGLOBAL handle = nullptr;
    bool alpha = false;
    if (!ReadBmpStream(f, limits, status, &packed, &handle, &alpha))
        return false;
    bool ok = true;
    try {
        image->CopyPacked(packed);
    } catch (const std::bad_alloc&) {
        status.Fail(KvImageReadError::NoMemory);
        ok = false;
    }
    GlobalUnlock(handle);
    GlobalFree(handle);
    if (ok && image->KvDIBBuffer::GetHeight() > 0)
        image->MakeTopDown();
    // A declared alpha channel is the picture's transparency, unless it is 0 everywhere: writers
    // that fill no alpha leave it so, and the picture is meant opaque.
    if (ok && alpha && image->GetBitCount() == 32) {
        bool someAlpha = false;
        for (LONG y = 0; y < image->GetHeight() && !someAlpha; ++y) {
            const BYTE* row = image->GetPixelAddress(0, y);
            for (LONG x = 0; x < image->GetWidth() && !someAlpha; ++x)
                someAlpha = row[4 * x + 3] != 0;
        }
        image->SetAlpha(someAlpha);
    }
    return ok;
}

namespace {

// Rows read with one call: few enough that they are still in the cache when they are turned.
constexpr size_t kRowsARead = 32;

// The file's bytes from `offset` into the pieces, whatever the descriptor's position; false at
// its end. The pieces are used up on the way.
bool ReadAt(int fd, iovec* pieces, int count, uint64_t offset)
{
    while (count > 0) {
        const ssize_t got = preadv(fd, pieces, std::min(count, IOV_MAX), (off_t)offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        offset += (uint64_t)got;
        for (size_t left = (size_t)got; left > 0;) {
            const size_t take = std::min(left, pieces->iov_len);
            pieces->iov_base = static_cast<BYTE*>(pieces->iov_base) + take;
            pieces->iov_len -= take;
            left -= take;
            if (pieces->iov_len == 0)
                ++pieces, --count;
        }
        while (count > 0 && pieces->iov_len == 0)
            ++pieces, --count;
    }
    return true;
}

// Plain 24-bit rows, read in bands and turned red first on the way in. 1: read;
// 0: not such a file, nothing taken from it; -1: failed, with the reason in status.
int ReadBmp24Rows(FILE* f, const KvImageRowsTarget& target, const KvImageReadLimits& limits,
                  KvImageReadStatus& status)
{
    struct stat st;
    if (fstat(fileno(f), &st) != 0) {
        status.Fail(KvImageReadError::CannotOpen, strerror(errno));
        return -1;
    }
    const size_t fileSize = (size_t)st.st_size;
    try {
        std::vector<BYTE> head(std::min<size_t>(fileSize, 65536));
        if (std::fread(head.data(), 1, head.size(), f) != head.size())
            return 0;  // the general reader says why
        Parsed p = Parse({head.data(), head.size()}, fileSize, limits);
        const BITMAPINFOHEADER& h = p.header;
        if (h.biBitCount != 24 || h.biCompression != BI_RGB || p.bitfields)
            return 0;
        status.width = (uint64_t)h.biWidth;
        status.height = p.rows;
        const size_t rowBytes = KvDIBBuffer::RowBytesOf(h.biWidth, 24);
        if (fileSize - p.pixelOffset < rowBytes * p.rows)
            throw Fail{KvImageReadError::Truncated};
        ptrdiff_t stride = 0;
        BYTE* top = target(h.biWidth, (LONG)p.rows, 3, stride);
        if (!top)
            throw Fail{KvImageReadError::NoMemory};
        // Bands of rows are read at their own places in the file straight into the target's
        // rows (a row's padding into a scratch), then turned there; the file's position is left
        // alone.
        const int fd = fileno(f);
        const LONG width = h.biWidth;
        const size_t pixelBytes = (size_t)width * 3;
        KvForEachRowBand((long)p.rows, rowBytes, [&](long from, long to) {
            BYTE padding[4];
            iovec pieces[kRowsARead * 2];
            for (size_t k = (size_t)from; k < (size_t)to;) {
                const size_t n = std::min<size_t>(kRowsARead, (size_t)to - k);
                int count = 0;
                for (size_t i = 0; i < n; ++i) {
                    const size_t y = p.topDown ? k + i : p.rows - 1 - (k + i);
                    pieces[count++] = {top + stride * (ptrdiff_t)y, pixelBytes};
                    if (rowBytes > pixelBytes)
                        pieces[count++] = {padding, rowBytes - pixelBytes};
                }
                if (!ReadAt(fd, pieces, count, p.pixelOffset + k * rowBytes))
                    throw Fail{KvImageReadError::Truncated};
                for (size_t i = 0; i < n; ++i, ++k) {
                    const size_t y = p.topDown ? k : p.rows - 1 - k;
                    BYTE* d = top + stride * (ptrdiff_t)y;
                    for (LONG x = 0; x < width; ++x, d += 3)
                        std::swap(d[0], d[2]);
                }
            }
        });
        return 1;
    } catch (const Fail& fail) {
        Report(fail, status);
    } catch (const std::bad_alloc&) {
        status.Fail(KvImageReadError::NoMemory);
    }
    return -1;
}

}  // namespace

namespace {

uint32_t Le32(const BYTE* p) { return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24; }

// The resolution of a BMP file that was read, and the profile a version 5 header embeds (one it
// links to, by a file name, and a version 4 or 5 header's calibrated colour space are left out
// with a note).
void ReadBmpMetadata(FILE* f, KvImageMetadata& meta)
{
    BYTE head[14 + 124];
    struct stat st;
    if (fstat(fileno(f), &st) != 0 || std::fseek(f, 0, SEEK_SET) != 0)
        return;
    const size_t got = std::fread(head, 1, sizeof head, f);
    if (got < 14 + 40)
        return;
    const uint32_t headerBytes = Le32(head + 14);
    if (headerBytes < 40)
        return;  // the core header has no resolution
    const int32_t x = (int32_t)Le32(head + 14 + 24), y = (int32_t)Le32(head + 14 + 28);
    if (x > 0 && y > 0) {
        meta.resolution.unit = KvImageResolution::Unit::Metre;
        meta.resolution.x = (uint32_t)x;
        meta.resolution.y = (uint32_t)y;
    }
    constexpr uint32_t kProfileEmbedded = 0x4D424544;  // "MBED"
    constexpr uint32_t kProfileLinked = 0x4C494E4B;    // "LINK": a file name in place of the profile
    constexpr uint32_t kCalibratedRgb = 0;             // the primaries' endpoints and gamma follow
    if (headerBytes >= 108 && got >= 14 + 108 && Le32(head + 14 + 56) == kCalibratedRgb) {
        // A writer that fills none of them leaves zeros, which say nothing.
        bool given = false;
        for (int i = 60; i < 108; ++i)
            given = given || head[14 + i] != 0;
        if (given)
            meta.notes.push_back("the calibrated colour space (its primaries' endpoints and gamma) is not carried; it "
                                 "was left out");
    }
    if (headerBytes < 124 || got < sizeof head)
        return;
    if (Le32(head + 14 + 56) == kProfileLinked) {
        meta.notes.push_back("the colour profile is a link to a file of its own, not embedded; it was left out");
        return;
    }
    if (Le32(head + 14 + 56) != kProfileEmbedded)
        return;
    const uint64_t at = 14 + (uint64_t)Le32(head + 14 + 112), size = Le32(head + 14 + 116);
    if (size == 0 || at + size > (uint64_t)st.st_size || size > kKvImageTextBudget) {
        meta.notes.push_back("the embedded colour profile does not lie within the file; it was left out");
        return;
    }
    try {
        std::vector<uint8_t> profile((size_t)size);
        if (fseeko(f, (off_t)at, SEEK_SET) == 0 && std::fread(profile.data(), 1, profile.size(), f) == profile.size())
            meta.icc = std::move(profile);
    } catch (const std::bad_alloc&) {
        meta.notes.push_back("not enough memory for the embedded colour profile; it was left out");
    }
}

}  // namespace

bool KvReadBmpImageInto(FILE* f, const KvImageRowsTarget& target, KvImage2* image, bool& direct,
                        const KvImageReadLimits& limits, KvImageReadStatus& status, KvImageMetadata* metadata)
{
    int rows = ReadBmp24Rows(f, target, limits, status);
    bool ok = rows == 1;
    direct = ok;
    if (rows == 0) {
        status = KvImageReadStatus{};
        ok = KvReadImageFileAs(KvImageFormatOf(KvImageFileType::Bmp), f, image, limits, status);
    }
    if (ok && metadata)
        ReadBmpMetadata(f, *metadata);
    return ok;
}

bool KvLoadBmpFileInto(const char* path, const KvImageRowsTarget& target, KvImage2* image, bool& direct,
                       const KvImageReadLimits& limits, KvImageReadStatus& status, KvImageMetadata* metadata)
{
    return KvLoadImageFileInto(path, KvImageFileType::Bmp, target, image, direct, limits, status, metadata);
}

// ---- whole files for the file library's image file ----

bool KvLoadBmpPacked(const char* nativePath, KvImagePackedLoad& load)
{
    // Read in hundredths of the file, so that progress is reported and a stop is honoured
    // between pieces; the bytes are then decoded from memory.
    FILE* f = nativePath ? KvOpenRegularFileStream(nativePath) : nullptr;
    if (!f) {
        load.error = kKvBmpCannotOpen;
        return false;
    }
    struct stat st;
    const bool sized = fstat(fileno(f), &st) == 0 && (uint64_t)st.st_size <= 0xFFFFFFFFu;
    const DWORD size = sized ? (DWORD)st.st_size : 0;
    std::vector<BYTE> bytes;
    bool ok = sized;
    try {
        bytes.resize(size);
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    const DWORD chunk = load.progress ? std::max<DWORD>(size / 100, 2) : size;
    for (DWORD done = 0; ok && done < size;) {
        const size_t got = std::fread(bytes.data() + done, 1, std::min(chunk, size - done), f);
        if (got == 0) {
            load.error = kKvBmpBadFile;
            ok = false;
            break;
        }
        done += (DWORD)got;
        // The last piece's report cannot stop a read that is done.
        if (load.progress && load.progress((int)((unsigned long long)done * 100 / size)) == 0 && done < size) {
            std::fclose(f);
            return false;
        }
    }
    std::fclose(f);
    if (!ok)
        return false;
    BITMAPINFO* packed = nullptr;
    HGLOBAL handle = nullptr;
    if (!KvReadBmpMemory(bytes.data(), bytes.size(), &packed, &load.error, &handle))
        return false;
    try {
        KvDIBBuffer dib;
        dib.CopyPacked(packed);
        KvCopyPackedDib(load.dib, dib.GetBitmapInfo(), dib.GetBits(), dib.GetImageSize());
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    GlobalUnlock(handle);
    GlobalFree(handle);
    return ok;
}
