#include "KvPSPatternBitmap.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "KvApp/KvApp.h"
#include "KvGfxLib2/KvGfxSurfaceLock.h"
#include "KvImage/KvBmpFile.h"
#include "KvImage/KvDIBBuffer.h"
#include "KvImage/KvImage2.h"
#include "KvImage/KvImageFileLoader.h"
#include "KvImage/KvImageFormat.h"
#include "KvPSHeadlineHost.h"
#include "KvPSLayerDescriptor.h"
#include "KvPSObjects.h"
#include "platform/win32/KvWinKernel.h"
#include "platform/win32/KvWinResource.h"

namespace {

// A pattern as the fills take it: one grey byte per pixel, rows from the top of the picture.
struct KvPSGreyPattern {
    LONG width = 0;
    LONG height = 0;
    std::vector<BYTE> bytes;
    const BYTE* Row(LONG y) const { return bytes.data() + (size_t)y * (size_t)width; }
};

// 8-bit bitmaps are patterns already: their bytes are taken as they lie (the grey palette maps
// each index to itself). Any other depth is turned into grey by the luminance of its colours,
// rather than reading its bytes one per pixel.
bool KvPSToGrey(const KvDIBBuffer& dib, bool invert, KvPSGreyPattern& out)
{
    if (dib.IsEmpty() || !dib.GetBits())
        return false;
    const LONG w = dib.GetWidth();
    const LONG h = (LONG)KvDIBBuffer::AbsHeight(dib.GetHeight());
    if (w <= 0 || h <= 0)
        return false;
    out.width = w;
    out.height = h;
    out.bytes.resize((size_t)w * (size_t)h);
    const bool eightBit = dib.GetBitCount() == 8;
    for (LONG y = 0; y < h; ++y) {
        BYTE* d = out.bytes.data() + (size_t)y * (size_t)w;
        if (eightBit) {
            const BYTE* s = dib.GetImageRow(y);
            for (LONG x = 0; x < w; ++x)
                d[x] = invert ? (BYTE)(255 - s[x]) : s[x];
        } else {
            // A colour pattern is read by its luminance and never inverted: inversion is for 8-bit
            // patterns alone.
            for (LONG x = 0; x < w; ++x) {
                const COLORREF c = dib.GetPixel(x, y);
                const int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
                d[x] = (BYTE)((r * 299 + g * 587 + b * 114) / 1000);
            }
        }
    }
    return true;
}

bool KvPSLoadBmpFile(const std::string& path, KvDIBBuffer& out)
{
    BITMAPINFO* packed = nullptr;
    HGLOBAL handle = nullptr;
    int error = 0;
    if (access(path.c_str(), R_OK) != 0 || !KvReadBmpFile(path.c_str(), &packed, &error, &handle))
        return false;
    bool ok = false;
    try {
        out.CopyPacked(packed);
        ok = true;
    } catch (...) {
    }
    GlobalUnlock(handle);
    GlobalFree(handle);
    return ok;
}

namespace {

// Why a BMP file that is there cannot be read, as a note says it: the read is made again for
// its reason (only after the quiet read failed).
std::string KvPSBmpFileFault(const std::string& path)
{
    struct stat link {}, st {};
    if (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode) && stat(path.c_str(), &st) != 0)
        return errno == ELOOP ? "a loop of symbolic links" : "a symbolic link to a missing file";
    KvImageReadStatus status;
    FILE* f = KvOpenImageFile(path.c_str(), status);
    if (f) {
        KvImage2 image;
        if (KvReadBmpImage(f, &image, KvImageReadLimits{}, status))
            status.Fail(KvImageReadError::Corrupt);
        std::fclose(f);
    }
    const std::string detail = status.detail.empty() ? std::string() : " (" + status.detail + ")";
    switch (status.error) {
    case KvImageReadError::CannotOpen: return "cannot be opened" + detail;
    case KvImageReadError::NotAFile: return status.detail + ", not a BMP file";
    case KvImageReadError::Empty: return "empty";
    case KvImageReadError::NotThisFormat: return "not a BMP file";
    case KvImageReadError::BadHeader: return "malformed BMP header" + detail;
    case KvImageReadError::Unsupported: return "a kind of BMP file that is not read" + detail;
    case KvImageReadError::TooLarge:
        return "too large (" + std::to_string(status.width) + " x " + std::to_string(status.height) + ")";
    case KvImageReadError::NoMemory: return "too large for the memory there is";
    case KvImageReadError::Truncated: return "cut short";
    default: return "damaged BMP data" + detail;
    }
}

// A custom image that is there but cannot be read is told once for each reason: the built-in
// one is drawn in its place, as where there is none.
void KvPSNoteCustomImageFault(const std::string& path)
{
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0)
        return;  // none: the built-in one is the custom image
    const std::string note = path + ": " + KvPSBmpFileFault(path) + "; the built-in texture is drawn";
    static std::mutex lock;
    static std::set<std::string> noted;
    {
        std::lock_guard<std::mutex> hold(lock);
        if (!noted.insert(note).second)
            return;
    }
    // The program that runs the filter tells its user; the note goes where its own notes go.
    fprintf(stderr, "%s: %s\n", program_invocation_short_name, note.c_str());
}

}  // namespace

bool KvPSLoadBitmapResource(LONG id, KvDIBBuffer& out)
{
    KvApp* app = KvGetApp();
    HMODULE module = app ? (HMODULE)app->GetInstanceHandle() : nullptr;
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), RT_BITMAP);
    if (!found)
        return false;
    HGLOBAL loaded = LoadResource(module, found);
    const BYTE* data = loaded ? (const BYTE*)LockResource(loaded) : nullptr;
    const DWORD size = SizeofResource(module, found);
    if (!data || size < sizeof(BITMAPINFOHEADER))
        return false;
    // A resource is as untrusted as a file: it must hold the header, colours and rows it claims.
    const BITMAPINFOHEADER* h = reinterpret_cast<const BITMAPINFOHEADER*>(data);
    if (h->biSize < sizeof(BITMAPINFOHEADER) || h->biWidth <= 0 || h->biHeight == 0 || h->biCompression != 0)
        return false;
    const uint64_t need = (uint64_t)KvDIBBuffer::HeaderSizeOf(*h) +
                          (uint64_t)KvDIBBuffer::RowBytesOf(h->biWidth, h->biBitCount) * KvDIBBuffer::AbsHeight(h->biHeight);
    if (need > size)
        return false;
    try {
        out.CopyPacked(reinterpret_cast<const BITMAPINFO*>(data));
    } catch (...) {
        return false;
    }
    return true;
}

// The pattern stretched over r, written over part (within r) only: each pixel of part takes what
// it would have taken in a surface over the whole of r.
void KvPSStretch(const KvPSGreyPattern& src, KvGfxSurfaceDib& dst, const KvRect& r, const KvRect& part)
{
    const LONG w = r.Width(), h = r.Height();
    const LONG pw = part.Width();
    const LONG stepX = (LONG)((double)src.width * 65536.0 / (double)w);
    const LONG stepY = (LONG)((double)src.height * 65536.0 / (double)h);
    // Every fresh row reads the same source columns, found once.
    std::vector<LONG> columns((size_t)std::max<LONG>(pw, 0));
    for (LONG i = 0; i < pw; ++i) {
        const LONG x = part.left - r.left + i;
        const LONG sx = (LONG)(((int64_t)x * stepX) >> 16);
        columns[(size_t)i] = sx < src.width ? sx : src.width - 1;
    }
    const LONG y0 = part.top - r.top;
    int64_t fy = (int64_t)y0 * stepY;
    LONG previous = -1;
    for (LONG y = y0; y < part.bottom - r.top; ++y) {
        BYTE* d = dst.GetPixelAddress(part.left, r.top + y);
        LONG sy = (LONG)(fy >> 16);
        if (sy >= src.height)
            sy = src.height - 1;
        if (sy == previous) {
            const BYTE* above = dst.GetPixelAddress(part.left, r.top + y - 1);
            std::copy_n(above, (size_t)pw, d);
        } else {
            const BYTE* s = src.Row(sy);
            const LONG* column = columns.data();
            for (LONG x = 0; x < pw; ++x)
                d[x] = s[column[x]];
        }
        previous = sy;
        fy += stepY;
    }
}

// Pixel (x, y) takes the pattern's (x mod width, y mod height), counted from r's top left corner,
// over part (within r): a row is the pattern's row laid end to end, and a row a whole pattern
// height down is the same row again.
void KvPSTile(const KvPSGreyPattern& src, KvGfxSurfaceDib& dst, const KvRect& r, const KvRect& part)
{
    const LONG pw = part.Width();
    const LONG x0 = part.left - r.left;
    for (LONG y = part.top - r.top; y < part.bottom - r.top; ++y) {
        BYTE* d = dst.GetPixelAddress(part.left, r.top + y);
        if (y - (part.top - r.top) >= src.height) {
            std::copy_n(dst.GetPixelAddress(part.left, r.top + y - src.height), (size_t)pw, d);
            continue;
        }
        const BYTE* s = src.Row(y % src.height);
        for (LONG x = 0; x < pw;) {
            const LONG sx = (x0 + x) % src.width;
            const LONG n = std::min(src.width - sx, pw - x);
            std::copy_n(s + sx, (size_t)n, d + x);
            x += n;
        }
    }
}

// An 8-bit surface over the part of rect given (the whole of it without one) holding what a
// surface over all of rect would hold there.
KvInterfacePtr<IKvGfxSurface> KvPSPatternSurface(const KvPSGreyPattern& pattern, bool stretch, const KvRect* rect,
                                                 const KvRect* part)
{
    KvRect area = *rect;
    if (part && !area.Intersect(*part))
        return KvInterfacePtr<IKvGfxSurface>();
    KvInterfacePtr<IKvGfxSurface> surface = KvPSCreateSurface(area, 8, false);
    if (!surface)
        return surface;
    KvGfxSurfaceDibLock lock(surface, area, KvGfxAccess::ReadWrite);
    if (!lock.Get())
        return KvInterfacePtr<IKvGfxSurface>();
    if (stretch)
        KvPSStretch(pattern, *lock.Get(), *rect, area);
    else
        KvPSTile(pattern, *lock.Get(), *rect, area);
    return surface;
}

}  // namespace

KvInterfacePtr<IKvGfxSurface> KvPSLoadPatternBitmap(LONG id, bool stretch, const KvRect* rect, bool invert,
                                                    const KvRect* part)
{
    if (!rect || rect->Width() <= 0 || rect->Height() <= 0)
        return KvInterfacePtr<IKvGfxSurface>();
    KvDIBBuffer dib;
    if (id == KvPSCustomImageId) {
        stretch = KvPSGetHeadlineHost()->GetCustomStretch();
        const KvString folder = KvPSGetHeadlineHost()->GetCustomImageFolder();
        if (!folder.IsEmpty()) {
            const std::string path = std::string(folder.GetText()) + KvPSCustomImageFile;
            if (!KvPSLoadBmpFile(path, dib))
                KvPSNoteCustomImageFault(path);
        }
    }
    if (dib.IsEmpty())
        KvPSLoadBitmapResource(id, dib);
    KvPSGreyPattern pattern;
    if (!KvPSToGrey(dib, invert, pattern))
        return KvInterfacePtr<IKvGfxSurface>();
    return KvPSPatternSurface(pattern, stretch, rect, part);
}

KvInterfacePtr<IKvGfxSurface> KvPSLoadPatternResource(LONG id, bool stretch, const KvRect* rect)
{
    if (!rect || rect->Width() <= 0 || rect->Height() <= 0)
        return KvInterfacePtr<IKvGfxSurface>();
    KvDIBBuffer dib;
    KvPSGreyPattern pattern;
    if (!KvPSLoadBitmapResource(id, dib) || !KvPSToGrey(dib, false, pattern))
        return KvInterfacePtr<IKvGfxSurface>();
    return KvPSPatternSurface(pattern, stretch, rect, nullptr);
}
