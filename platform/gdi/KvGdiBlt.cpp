// Block transfers: StretchDIBits, SetDIBitsToDevice, BitBlt, StretchBlt and single pixels.
#include "platform/gdi/KvGdiObjects.h"
#include "platform/gdi/KvGdiRegion.h"

#include <algorithm>

namespace kvgdi {

namespace {

// Tells StretchCopy whether the old destination pixel can affect the result. For the four codes
// named here it cannot, so the read is skipped and ApplyRop gets 0 for d.
bool NeedsDestination(DWORD rop)
{
    return rop != SRCCOPY && rop != NOTSRCCOPY && rop != BLACKNESS && rop != WHITENESS;
}

// Combines two colours bit by bit, so red, green and blue are mixed independently. A code without
// a case copies the source.
COLORREF ApplyRop(DWORD rop, COLORREF s, COLORREF d)
{
    COLORREF r;
    switch (rop) {
    case SRCPAINT: r = s | d; break;
    case SRCAND: r = s & d; break;
    case SRCINVERT: r = s ^ d; break;
    case SRCERASE: r = s & ~d; break;
    case NOTSRCCOPY: r = ~s; break;
    case NOTSRCERASE: r = ~(s | d); break;
    case DSTINVERT: r = ~d; break;
    case BLACKNESS: r = 0; break;
    case WHITENESS: r = 0xFFFFFF; break;
    default: r = s; break;
    }
    // The inversions also set the unused top byte, which a plain colour must have clear:
    // NOTSRCCOPY of 0x0000FF gives 0xFFFFFF00, cut here to 0xFFFF00.
    return r & 0xFFFFFF;
}

// True when a raw pixel value means the same colour in both pictures, so it can be moved without
// conversion. Up to 8 bits the value is an index, so the colour tables must match in length and
// content.
bool SameFormat(const KvGdiDib& a, const KvGdiDib& b)
{
    if (a.bitCount != b.bitCount)
        return false;
    if (a.bitCount <= 8)
        return a.colourCount == b.colourCount &&
               std::memcmp(a.colours, b.colours, 4 * (size_t)a.colourCount) == 0;
    if (a.bitCount == 24)
        return true;
    // Two BI_RGB pictures of one depth share the standard layout, whatever their masks hold.
    return std::memcmp(a.masks, b.masks, sizeof a.masks) == 0 ||
           (a.compression == BI_RGB && b.compression == BI_RGB);
}

}  // namespace

// Maps each destination pixel back to a source pixel, so enlarging repeats pixels and shrinking
// skips some. Pixels outside either picture are left alone. Only picture bounds are tested here;
// the DC's clip is never consulted. Source and destination memory must not overlap unless each
// pixel maps to itself.
void StretchCopy(const KvGdiDib& dst, int xd, int yd, int wd, int hd, const KvGdiDib& src, int xs,
                 int ys, int ws, int hs, DWORD rop)
{
    if (!wd || !hd || !ws || !hs || !dst.bits || !src.bits)
        return;
    // Flips on the source and destination sides toggle the same flag, so a picture mirrored on
    // both comes out unmirrored.
    bool mirrorX = false, mirrorY = false;
    mirrorX ^= NormaliseExtent(xd, wd);
    mirrorY ^= NormaliseExtent(yd, hd);
    mirrorX ^= NormaliseExtent(xs, ws);
    mirrorY ^= NormaliseExtent(ys, hs);
    bool raw = rop == SRCCOPY && SameFormat(dst, src);
    // Rows can be copied whole only if columns run forwards at scale 1 and pixels fill whole
    // bytes. Vertical scaling or mirroring is no obstacle, because the source row is chosen
    // separately for each j.
    bool plainRows = raw && !mirrorX && wd == ws && dst.bitCount >= 8;
    // An unscaled copy between 24-bit and plain 32-bit pixels (an offscreen picture going to the
    // screen) moves the three colour bytes of each pixel; the fourth byte written is 0, as a
    // colour written to a 32-bit pixel has it.
    const bool rgb32Dst = dst.bitCount == 32 && dst.compression == BI_RGB;
    const bool rgb32Src = src.bitCount == 32 && src.compression == BI_RGB;
    const bool widenRows = rop == SRCCOPY && !mirrorX && wd == ws && src.bitCount == 24 && rgb32Dst;
    const bool narrowRows = rop == SRCCOPY && !mirrorX && wd == ws && rgb32Src && dst.bitCount == 24;
    const int bytesPerPixel = dst.bitCount / 8;
    for (int j = 0; j < hd; ++j) {
        int y = yd + j;
        if (y < 0 || y >= dst.height)
            continue;
        int jj = mirrorY ? hd - 1 - j : j;
        // The 64-bit product keeps large extents from overflowing. With hs = 2 and hd = 4, j =
        // 0..3 takes source rows 0, 0, 1, 1; mirrored, it takes 1, 1, 0, 0.
        int sy = ys + (int)((int64_t)jj * hs / hd);
        if (sy < 0 || sy >= src.height)
            continue;
        if (plainRows) {
            // Unscaled copy of whole bytes: clip once and copy the run.
            int x0 = std::max({xd, 0, xd + (0 - xs)});
            // The third term of each limit is where a source edge falls in the destination. With
            // xd = 10, xs = -3, wd = 8 and a source 4 wide, the run is [13, 17) and starts at
            // source column 0.
            int x1 = std::min({xd + wd, (int)dst.width, xd + ((int)src.width - xs)});
            // An empty run must stop here: a negative difference cast to size_t would become a
            // huge length.
            if (x1 > x0)
                std::memcpy(dst.Row(y) + (size_t)x0 * bytesPerPixel,
                            src.Row(sy) + (size_t)(xs + (x0 - xd)) * bytesPerPixel,
                            (size_t)(x1 - x0) * bytesPerPixel);
            continue;
        }
        if (widenRows || narrowRows) {
            const int x0 = std::max({xd, 0, xd + (0 - xs)});
            const int x1 = std::min({xd + wd, (int)dst.width, xd + ((int)src.width - xs)});
            const int from = widenRows ? 3 : 4, to = widenRows ? 4 : 3;
            const BYTE* in = src.Row(sy) + (size_t)(xs + (x0 - xd)) * (size_t)from;
            BYTE* out = dst.Row(y) + (size_t)x0 * (size_t)to;
            for (int x = x0; x < x1; ++x, in += from, out += to) {
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
                if (widenRows)
                    out[3] = 0;
            }
            continue;
        }
        // The general path, for scaled columns, mirroring, pixels smaller than a byte, format
        // conversion and the other raster operations.
        for (int i = 0; i < wd; ++i) {
            int x = xd + i;
            if (x < 0 || x >= dst.width)
                continue;
            int ii = mirrorX ? wd - 1 - i : i;
            int sx = xs + (int)((int64_t)ii * ws / wd);
            if (sx < 0 || sx >= src.width)
                continue;
            if (raw) {
                dst.WriteRaw(x, y, src.ReadRaw(sx, sy));
                continue;
            }
            COLORREF s = src.Read(sx, sy);
            COLORREF d = NeedsDestination(rop) ? dst.Read(x, y) : 0;
            dst.Write(x, y, ApplyRop(rop, s, d));
        }
    }
}

}  // namespace kvgdi

using namespace kvgdi;

// The shift from a DC's logical coordinates to its target's pixels. An unknown DC gives no shift,
// so callers detect failure through TargetBitmap instead.
static POINT Origin(HDC dc)
{
    KvGdiDC* d = GetDCObject(dc);
    return d ? TargetOffset(d) : POINT{0, 0};
}

// Turns the bottom-based source rectangle into a top-based one: with height 100, ySrc 10 and
// srcHeight 20, top is 70 and rows 70 to 89 are read. The result is the requested height without
// its sign, even if part of it fell outside the pictures.
int StretchDIBits(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
                  int srcWidth, int srcHeight, const void* bits, const BITMAPINFO* info,
                  UINT usage, DWORD rop)
{
    KvGdiBitmap* target = TargetBitmap(dc);
    // Handed to SourceView together with src, and kept alive until the copy is done.
    std::vector<BYTE> scratch;
    KvGdiDib src;
    if (!target || !SourceView(dc, info, bits, usage, scratch, src))
        return 0;
    // DIB coordinates: ySrc is the bottom edge of the source rectangle, counted up from the
    // picture's bottom row, for both row orders.
    int top = src.height - (ySrc + srcHeight);
    POINT o = Origin(dc);
    KvGdiClipGuard clip(dc, xDest + o.x, yDest + o.y, destWidth, destHeight);
    StretchCopy(target->dib, xDest + o.x, yDest + o.y, destWidth, destHeight, src, xSrc, top,
                srcWidth, srcHeight, rop);
    return destHeight < 0 ? -destHeight : destHeight;
}

int SetDIBitsToDevice(HDC dc, int xDest, int yDest, DWORD width, DWORD height, int xSrc, int ySrc,
                      UINT startScan, UINT lines, const void* bits, const BITMAPINFO* info,
                      UINT usage)
{
    KvGdiBitmap* target = TargetBitmap(dc);
    std::vector<BYTE> scratch;
    KvGdiDib src;
    if (!target || !SourceView(dc, info, bits, usage, scratch, src) || width > 0x7FFFFFFF ||
        height > 0x7FFFFFFF)
        return 0;
    // The bits hold scans [startScan, startScan + lines) counted from the bottom; a top-down
    // DIB is always passed whole.
    KvGdiDib band = src;
    LONG bandFirstScan = 0;
    if (!src.topDown) {
        if (startScan >= (UINT)src.height)
            return 0;
        // Compared by subtraction because startScan + lines could wrap around.
        if (lines > (UINT)src.height - startScan)
            lines = (UINT)src.height - startScan;
        band.height = (LONG)lines;
        bandFirstScan = (LONG)startScan;
    } else {
        lines = (UINT)src.height;
    }
    POINT o = Origin(dc);
    KvGdiClipGuard clip(dc, xDest + o.x, yDest + o.y, (int)width, (int)height);
    int drawn = 0;
    for (DWORD j = 0; j < height; ++j) {
        LONG scan = ySrc + (LONG)(height - 1 - j);  // source scan of destination row j
        // Scans count upwards and rows downwards, so the band's first scan is its last row.
        LONG bandRow = band.height - 1 - (scan - bandFirstScan);
        if (scan < bandFirstScan || bandRow < 0 || bandRow >= band.height)
            continue;
        StretchCopy(target->dib, xDest + o.x, yDest + o.y + (int)j, (int)width, 1, band, xSrc,
                    bandRow, (int)width, 1, SRCCOPY);
        ++drawn;
    }
    // The count of drawn rows only decides between success and 0; the value returned is the number
    // of scans in the band.
    return drawn ? (int)lines : 0;
}

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int xSrc, int ySrc,
                int srcWidth, int srcHeight, DWORD rop)
{
    KvGdiBitmap* d = TargetBitmap(dest);
    if (!d)
        return FALSE;
    POINT o = Origin(dest);
    KvGdiClipGuard clip(dest, x + o.x, y + o.y, width, height);
    // These operations need no source, so the source DC is not looked at and may be null. The
    // target stands in as its own source with an identical rectangle, so each pixel maps to itself
    // and nothing is read after being overwritten.
    if (rop == BLACKNESS || rop == WHITENESS || rop == DSTINVERT) {
        StretchCopy(d->dib, x + o.x, y + o.y, width, height, d->dib, x + o.x, y + o.y, width,
                    height, rop);
        return TRUE;
    }
    KvGdiBitmap* s = TargetBitmap(source);
    if (!s)
        return FALSE;
    POINT so = Origin(source);
    // Without the snapshot, moving a picture down one row would copy row 0 to row 1, then read
    // that new row 1 for row 2, smearing row 0 downwards.
    if (s == d) {
        // Overlapping copies within one bitmap read from a snapshot.
        KvGdiBitmap copy;
        copy.header = s->header;
        copy.dib = s->dib;
        std::vector<BYTE> pixels(s->dib.bits, s->dib.bits + s->dib.ImageBytes());
        // The copied view still points at the live pixels and colour table, so both pointers are
        // moved to the snapshot's own storage.
        copy.dib.bits = pixels.data();
        copy.dib.colours = reinterpret_cast<const RGBQUAD*>(copy.header.data() +
                                                            sizeof(BITMAPINFOHEADER));
        StretchCopy(d->dib, x + o.x, y + o.y, width, height, copy.dib, xSrc + so.x, ySrc + so.y,
                    srcWidth, srcHeight, rop);
        return TRUE;
    }
    StretchCopy(d->dib, x + o.x, y + o.y, width, height, s->dib, xSrc + so.x, ySrc + so.y,
                srcWidth, srcHeight, rop);
    return TRUE;
}

// Equal extents on both sides keep the scale at 1, which lets StretchCopy use its row copies when
// the formats allow.
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int xSrc, int ySrc,
            DWORD rop)
{
    return StretchBlt(dest, x, y, width, height, source, xSrc, ySrc, width, height, rop);
}

COLORREF GetPixel(HDC dc, int x, int y)
{
    KvGdiBitmap* b = TargetBitmap(dc);
    POINT o = Origin(dc);
    x += o.x;
    y += o.y;
    // The bounds are tested after the shift, in the target's pixels, so a negative logical
    // coordinate can still be valid.
    if (!b || x < 0 || y < 0 || x >= b->dib.width || y >= b->dib.height)
        return CLR_INVALID;
    return b->dib.Read(x, y);
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour)
{
    KvGdiBitmap* b = TargetBitmap(dc);
    POINT o = Origin(dc);
    x += o.x;
    y += o.y;
    if (!b || x < 0 || y < 0 || x >= b->dib.width || y >= b->dib.height)
        return CLR_INVALID;
    if (!ClipContains(dc, x, y))
        return b->dib.Read(x, y);
    b->dib.Write(x, y, colour & 0xFFFFFF);
    // Read back rather than echoed, since a format with fewer colours may hold a different colour
    // from the one asked for.
    return b->dib.Read(x, y);
}

BOOL SetPixelV(HDC dc, int x, int y, COLORREF colour)
{
    return SetPixel(dc, x, y, colour) != CLR_INVALID;
}
