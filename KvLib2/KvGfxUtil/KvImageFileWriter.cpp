/*
 * Saves a packed DIB held in a global memory block as a BMP, JPEG or PNG file, the format chosen
 * by the extension. Save takes the extension from the path, and SaveAs checks it and hands over to
 * one routine per format, which keeps the block locked while it works. BMP files are laid out here
 * row by row, while the other two formats go through a KvDIBBuffer view to their encoders. The
 * callbacks and flags are file-wide, so setting them through one writer changes them for every
 * other.
 */
#include "KvGfxUtil/KvImageFileWriter.h"

#include "KvGfxUtil/KvDIBBuffer.h"
#include "KvGfxUtil/KvJpegEncoder.h"
#include "KvGfxUtil/KvPngWriter.h"
#include "platform/win32/KvWinKernel.h"
#include "platform/win32/KvWinPath.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

KvImageFileWriter::BeginCallback g_begin = nullptr;
KvImageFileWriter::ProgressCallback g_progress = nullptr;
KvImageFileWriter::EndCallback g_end = nullptr;
bool g_busy = false;
bool g_cancelled = false;

// Extension: the text after the last '.' that follows the last separator and is not the
// path's first character; null when there is none.
const char* Extension(const char* path)
{
    const char* dot = std::strrchr(path, '.');
    const char* back = std::strrchr(path, '\\');
    const char* slash = std::strrchr(path, '/');
    const char* sep = back > slash ? back : slash;
    // A dot before the last separator belongs to a folder: "a.b\pic" has no extension, while
    // "pic." yields an empty one, which SaveAs refuses.
    if (!dot || dot == path || (sep && dot < sep))
        return nullptr;
    return dot + 1;
}

// Holds one lock on the writer's block and gives it back on every path.
struct Lock {
    HGLOBAL handle;
    BYTE* p;
    explicit Lock(HGLOBAL h) : handle(h), p(static_cast<BYTE*>(GlobalLock(h))) {}
    ~Lock()
    {
        // A failed GlobalLock leaves p null, and then there is no lock to give back.
        if (p)
            GlobalUnlock(handle);
    }
};

bool PutU16(FILE* f, WORD v)
{
    // Shifts put the low byte first whatever the host's byte order.
    BYTE b[2] = {(BYTE)v, (BYTE)(v >> 8)};
    return std::fwrite(b, 1, 2, f) == 2;
}

bool PutU32(FILE* f, DWORD v)
{
    BYTE b[4] = {(BYTE)v, (BYTE)(v >> 8), (BYTE)(v >> 16), (BYTE)(v >> 24)};
    return std::fwrite(b, 1, 4, f) == 4;
}

}  // namespace

KvImageFileWriter::KvImageFileWriter(HGLOBAL dib) : m_dib(dib)
{
    g_busy = false;
    g_cancelled = false;
}

void KvImageFileWriter::SetCompression(int c)
{
    c = c < 0 ? 0 : c > 100 ? 100 : c;
    // Quality runs opposite to compression: 30 becomes 70, and the clamp above keeps the result
    // within 0 to 100.
    m_quality = (BYTE)(100 - c);
}

void KvImageFileWriter::SetCallbacks(BeginCallback begin, ProgressCallback progress,
                                     EndCallback end)
{
    g_begin = begin;
    g_progress = progress;
    g_end = end;
}

bool KvImageFileWriter::RequestCancel()
{
    if (g_busy)
        g_cancelled = true;
    return g_busy;
}

bool KvImageFileWriter::Save(const char* path)
{
    return SaveAs(path, path ? Extension(path) : nullptr);
}

bool KvImageFileWriter::SaveAs(const char* path, const char* ext)
{
    m_error = 0;
    if (!m_dib || !path || !ext) {
        m_error = kErrorUnsupported;
        return false;
    }
    // Case does not matter, but the spelling does: "jpeg" is refused.
    bool bmp = _stricmp(ext, "BMP") == 0, jpg = _stricmp(ext, "JPG") == 0,
         png = _stricmp(ext, "PNG") == 0;
    if (!bmp && !jpg && !png) {
        m_error = kErrorUnsupported;  // no file is created for an unknown type
        return false;
    }
    // Called only once the arguments are accepted; the end callback then follows whether or not
    // the save succeeds.
    if (g_begin)
        g_begin(path);
    g_busy = false;
    bool ok = bmp ? SaveBmp(path) : jpg ? SaveJpeg(path) : SavePng(path);
    if (g_end)
        g_end();
    g_busy = false;
    g_cancelled = false;
    return ok;
}

bool KvImageFileWriter::SaveBmp(const char* path)
{
    Lock lock(m_dib);
    if (!lock.p)
        return false;
    std::string native = KvToNativePath(path);
    FILE* f = std::fopen(native.c_str(), "wb");
    if (!f)
        return false;
    const auto* info = reinterpret_cast<const BITMAPINFO*>(lock.p);
    const BITMAPINFOHEADER& h = info->bmiHeader;
    // The header as laid out in the block, masks of bit-field pixels included, so that the file
    // describes its pixels.
    DWORD headerBytes = KvDIBBuffer::HeaderSizeOf(h);
    // The outer remainder turns 4 into 0 for a header that is already a multiple of four.
    DWORD pad = (4 - headerBytes % 4) % 4;
    DWORD rowBytes = KvDIBBuffer::RowBytesOf(h.biWidth, h.biBitCount);
    DWORD rows = KvDIBBuffer::AbsHeight(h.biHeight);
    uint64_t imageBytes = (uint64_t)rowBytes * rows;
    // Fourteen bytes: signature, file size, a zero field and the pixel offset. A 40-byte header
    // with 16 bytes of rows gives size 70 and offset 54.
    bool ok = PutU16(f, 0x4D42) && PutU32(f, (DWORD)(headerBytes + 14 + pad + imageBytes)) &&
              PutU32(f, 0) && PutU32(f, 14 + headerBytes + pad);
    // Edited as a copy, so a top-down caller's block keeps its negative height.
    std::vector<BYTE> header(lock.p, lock.p + headerBytes);
    bool topDown = h.biHeight < 0;
    if (topDown)
        reinterpret_cast<BITMAPINFOHEADER*>(header.data())->biHeight = (LONG)rows;
    static const BYTE zeros[4] = {0, 0, 0, 0};
    ok = ok && std::fwrite(header.data(), 1, headerBytes, f) == headerBytes &&
         std::fwrite(zeros, 1, pad, f) == pad;
    const BYTE* bits = lock.p + headerBytes;
    for (DWORD k = 0; ok && k < rows; ++k) {
        // With three top-down rows, the first one written is memory row 2.
        DWORD memoryRow = topDown ? rows - 1 - k : k;  // the file is always bottom-up
        ok = std::fwrite(bits + (size_t)memoryRow * rowBytes, 1, rowBytes, f) == rowBytes;
        // Four rows report 0, 25, 50 and 75, so 100 is never reported.
        if (ok && g_progress && g_progress((int)((uint64_t)k * 100 / rows)) == 0)
            ok = false;  // cancelled: the partial file stays for the caller to remove
    }
    // Closing flushes buffered bytes, so a write error may first show here.
    if (std::fclose(f) != 0)
        ok = false;
    return ok;
}

bool KvImageFileWriter::SaveJpeg(const char* path)
{
    Lock lock(m_dib);
    if (!lock.p)
        return false;
    KvDIBBuffer view;
    view.AttachPacked(reinterpret_cast<BITMAPINFO*>(lock.p));
    KvJpegEncoder encoder;
    encoder.SetProgressive(m_baseline == 0 ? 1 : 0);
    encoder.SetResolution(m_resolution);
    // The temporary path string lives until Encode returns.
    bool ok = encoder.Encode(&view, m_quality, KvToNativePath(path).c_str());
    if (!ok)
        m_error = encoder.GetError();
    return ok;
}

bool KvImageFileWriter::SavePng(const char* path)
{
    Lock lock(m_dib);
    if (!lock.p)
        return false;
    KvDIBBuffer view;
    view.AttachPacked(reinterpret_cast<BITMAPINFO*>(lock.p));
    KvPngWriter writer;
    // The writer stores only these pointers, so the view and the lock must outlast Write.
    writer.SetBitmap(view.GetBitmapInfo(), view.GetBits());
    writer.SetAlpha(m_alpha);
    return writer.Write(KvToNativePath(path).c_str(), g_progress);
}
