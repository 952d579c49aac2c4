// BMP files written: the format table's writer (KvImageFormat's `write`) for BMP, from a
// KvImageFileWriter's DIB or rows.
#include "KvImage/KvDIBBuffer.h"
#include "KvImage/KvImageFileWriter.h"
#include "KvImage/KvImageFormat.h"
#include "KvImage/KvImageMetadata.h"
#include "KvImage/KvImageRowBands.h"
#include "platform/win32/KvWinPath.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Writes of a megabyte: a 4000 x 3000 picture takes a few dozen instead of thousands.
constexpr size_t kFileBuffer = 1 << 20;

void PutU16(std::vector<BYTE>& b, WORD v)
{
    b.push_back((BYTE)v);
    b.push_back((BYTE)(v >> 8));
}

bool PutU16(FILE* f, WORD v)
{
    BYTE b[2] = {(BYTE)v, (BYTE)(v >> 8)};
    return std::fwrite(b, 1, 2, f) == 2;
}

// The version 5 bitmap header: its size, the colour space tag of an embedded profile
// ("MBED"), and the rendering intent for photographs.
constexpr DWORD kV5HeaderBytes = 124;
constexpr DWORD kProfileEmbedded = 0x4D424544;
constexpr DWORD kIntentImages = 4;

void PutU32(std::vector<BYTE>& b, DWORD v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back((BYTE)(v >> (8 * i)));
}

bool PutU32(FILE* f, DWORD v)
{
    BYTE b[4] = {(BYTE)v, (BYTE)(v >> 8), (BYTE)(v >> 16), (BYTE)(v >> 24)};
    return std::fwrite(b, 1, 4, f) == 4;
}

bool SaveBmpRows(KvImageFileWriter& w, const char* path);

}  // namespace

bool KvWriteBmpImage(KvImageFileWriter& w, const char* path)
{
    if (!w.GetDib())
        return SaveBmpRows(w, path);
    const KvImageFileWriter::ProgressCallback progress = KvImageFileWriter::GetProgress();
    KvImageDibLock lock(w.GetDib());
    if (!lock.p)
        return false;
    std::string native = KvToNativePath(path);
    FILE* f = std::fopen(native.c_str(), "wb");
    if (!f)
        return false;
    std::setvbuf(f, nullptr, _IOFBF, kFileBuffer);
    const auto* info = reinterpret_cast<const BITMAPINFO*>(lock.p);
    const BITMAPINFOHEADER& h = info->bmiHeader;
    // The header as laid out in the block, masks of bit-field pixels included, so that the file
    // describes its pixels.
    DWORD headerBytes = KvDIBBuffer::HeaderSizeOf(h);
    DWORD pad = (4 - headerBytes % 4) % 4;
    DWORD rowBytes = KvDIBBuffer::RowBytesOf(h.biWidth, h.biBitCount);
    DWORD rows = KvDIBBuffer::AbsHeight(h.biHeight);
    uint64_t imageBytes = (uint64_t)rowBytes * rows;
    bool ok = PutU16(f, 0x4D42) && PutU32(f, (DWORD)(headerBytes + 14 + pad + imageBytes)) &&
              PutU32(f, 0) && PutU32(f, 14 + headerBytes + pad);
    std::vector<BYTE> header(lock.p, lock.p + headerBytes);
    bool topDown = h.biHeight < 0;
    if (topDown)
        reinterpret_cast<BITMAPINFOHEADER*>(header.data())->biHeight = (LONG)rows;
    static const BYTE zeros[4] = {0, 0, 0, 0};
    ok = ok && std::fwrite(header.data(), 1, headerBytes, f) == headerBytes &&
         std::fwrite(zeros, 1, pad, f) == pad;
    const BYTE* bits = lock.p + headerBytes;
    for (DWORD k = 0; ok && k < rows; ++k) {
        DWORD memoryRow = topDown ? rows - 1 - k : k;  // the file is always bottom-up
        ok = std::fwrite(bits + (size_t)memoryRow * rowBytes, 1, rowBytes, f) == rowBytes;
        if (ok && progress && progress((int)((uint64_t)k * 100 / rows)) == 0)
            ok = false;  // cancelled: the partial file stays for the caller to remove
    }
    if (std::fclose(f) != 0)
        ok = false;
    return ok;
}

int KvWriteAllAt(int fd, const void* bytes, size_t size, int64_t at)
{
    const BYTE* from = static_cast<const BYTE*>(bytes);
    for (size_t done = 0; done < size;) {
        const ssize_t n = pwrite(fd, from + done, size - done, (off_t)(at + (int64_t)done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 && errno ? errno : EIO;
        done += (size_t)n;
    }
    return 0;
}

KvBmpRowsHeader KvBmpRowsHeaderOf(LONG width, LONG height, int bitCount, const KvImageMetadata* metadata)
{
    KvBmpRowsHeader head;
    head.rowBytes = KvDIBBuffer::RowBytesOf(width, bitCount);
    const DWORD rows = (DWORD)height;
    head.imageBytes = (uint64_t)head.rowBytes * rows;
    // A profile needs the version 5 header, which says where it lies: after the pixels.
    const std::vector<uint8_t>* profile = metadata && !metadata->icc.empty() ? &metadata->icc : nullptr;
    const DWORD headerBytes = profile ? kV5HeaderBytes : sizeof(BITMAPINFOHEADER);
    const uint64_t profileBytes = profile ? profile->size() : 0;
    BITMAPINFOHEADER h{};
    h.biSize = headerBytes;
    h.biWidth = width;
    h.biHeight = (LONG)rows;  // the file is always bottom-up
    h.biPlanes = 1;
    h.biBitCount = (WORD)bitCount;
    h.biCompression = BI_RGB;
    h.biSizeImage = (DWORD)head.imageBytes;
    if (metadata) {
        h.biXPelsPerMeter = (LONG)std::min<uint32_t>(metadata->resolution.XPerMetre(), 0x7FFFFFFF);
        h.biYPelsPerMeter = (LONG)std::min<uint32_t>(metadata->resolution.YPerMetre(), 0x7FFFFFFF);
    }
    std::vector<BYTE>& b = head.bytes;
    PutU16(b, 0x4D42);
    PutU32(b, (DWORD)(headerBytes + 14 + head.imageBytes + profileBytes));
    PutU32(b, 0);
    PutU32(b, 14 + headerBytes);
    const BYTE* fields = reinterpret_cast<const BYTE*>(&h);
    b.insert(b.end(), fields, fields + sizeof h);
    if (profile) {
        // No masks (BI_RGB), the embedded profile's tag, no end points nor gamma, the intent
        // for pictures, then the profile's place (from the header's start) and size.
        for (int i = 0; i < 4; ++i)
            PutU32(b, 0);
        PutU32(b, kProfileEmbedded);
        for (int i = 0; i < 12; ++i)
            PutU32(b, 0);
        PutU32(b, kIntentImages);
        PutU32(b, (DWORD)(headerBytes + head.imageBytes));
        PutU32(b, (DWORD)profileBytes);
        PutU32(b, 0);
    }
    return head;
}

namespace {

bool SaveBmpRows(KvImageFileWriter& w, const char* path)
{
    const KvImageFileWriter::ProgressCallback progress = KvImageFileWriter::GetProgress();
    const KvBmpRowsHeader head = KvBmpRowsHeaderOf(w.GetWidth(), w.GetHeight(), w.GetBitCount(), w.GetMetadata());
    const std::vector<uint8_t>* profile = w.GetMetadata() && !w.GetMetadata()->icc.empty() ? &w.GetMetadata()->icc : nullptr;
    // A BMP file says its size and its pixels' in 32 bits: a larger one is not made at all.
    if (head.bytes.size() + head.imageBytes + (profile ? profile->size() : 0) > 0xFFFFFFFFu) {
        errno = EFBIG;
        return false;
    }
    FILE* f = std::fopen(KvToNativePath(path).c_str(), "wb");
    if (!f)
        return false;
    const DWORD rows = (DWORD)w.GetHeight();
    const DWORD rowBytes = head.rowBytes;
    const uint64_t imageBytes = head.imageBytes;
    const DWORD headerBytes = (DWORD)head.bytes.size() - 14;
    bool ok = std::fwrite(head.bytes.data(), 1, head.bytes.size(), f) == head.bytes.size();
    if (ok && w.GetRowsFromAnyThread() && !progress && rows > 1) {
        // Bands of rows filled on the workers, each written at its own place in the file by the
        // thread that filled it, while its rows are still in that processor's cache.
        ok = std::fflush(f) == 0;
        const off_t pixelsAt = (off_t)(14 + headerBytes);
        const int fd = fileno(f);
        // The reason of the first write that failed (or of a band that could not be filled),
        // whichever thread met it: 0 while every write has gone through.
        std::atomic<int> failure{ok ? 0 : errno ? errno : EIO};
        const auto fail = [&](int error) {
            int none = 0;
            failure.compare_exchange_strong(none, error ? error : EIO);
        };
        std::mutex lock;
        std::vector<std::unique_ptr<std::vector<BYTE>>> spare;
        try {
            KvForEachRowBand(ok ? (long)rows : 0, rowBytes, [&](long from, long to) {
                std::unique_ptr<std::vector<BYTE>> chunk;
                {
                    std::lock_guard<std::mutex> hold(lock);
                    if (!spare.empty()) {
                        chunk = std::move(spare.back());
                        spare.pop_back();
                    }
                }
                if (!chunk)
                    chunk = std::make_unique<std::vector<BYTE>>();
                const size_t bytes = (size_t)(to - from) * rowBytes;
                if (chunk->size() < bytes)
                    chunk->resize(bytes, 0);  // the rows' padding stays zero
                for (long k = from; k < to && !failure; ++k)
                    w.GetRows()((LONG)(rows - 1 - (DWORD)k), chunk->data() + (size_t)(k - from) * rowBytes);
                if (!failure) {
                    if (const int error = KvWriteAllAt(fd, chunk->data(), bytes, pixelsAt + (off_t)from * rowBytes))
                        fail(error);
                }
                std::lock_guard<std::mutex> hold(lock);
                spare.push_back(std::move(chunk));
            });
        } catch (const std::bad_alloc&) {
            fail(ENOMEM);
        }
        const int error = failure;
        ok = !error && fseeko(f, pixelsAt + (off_t)imageBytes, SEEK_SET) == 0;
        if (ok && profile)
            ok = std::fwrite(profile->data(), 1, profile->size(), f) == profile->size();
        if (std::fclose(f) != 0)
            ok = false;
        if (error)
            errno = error;  // the reason the write failed, whichever thread met it
        return ok;
    }
    // Rows are gathered into one large block per write: the file gets few, big writes.
    const DWORD perChunk = std::max<DWORD>(1, (DWORD)(kFileBuffer / rowBytes));
    std::vector<BYTE> chunk;
    try {
        chunk.assign((size_t)rowBytes * std::min(perChunk, rows), 0);
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    for (DWORD k = 0; ok && k < rows;) {
        const DWORD n = std::min(perChunk, rows - k);
        for (DWORD i = 0; ok && i < n; ++i, ++k) {
            w.GetRows()((LONG)(rows - 1 - k), chunk.data() + (size_t)i * rowBytes);
            if (progress && progress((int)((uint64_t)k * 100 / rows)) == 0)
                ok = false;  // cancelled: the partial file stays for the caller to remove
        }
        ok = ok && std::fwrite(chunk.data(), 1, (size_t)n * rowBytes, f) == (size_t)n * rowBytes;
    }
    if (ok && profile)
        ok = std::fwrite(profile->data(), 1, profile->size(), f) == profile->size();
    if (std::fclose(f) != 0)
        ok = false;
    return ok;
}

}  // namespace
