/*
 * Combines, scales and tests 1-bit masks and 8-bit planes. The public functions pass a lambda to
 * one of three walkers, which pair rows of two rectangles, walk one rectangle on both surfaces, or
 * map one rectangle onto another pixel by pixel. The walkers skip empty rectangles, so the lambdas
 * can rely on a positive width. Bits are stepped with BitCursor, and several loops take eight
 * pixels at once when a cursor stands on a byte boundary and at least eight pixels are left.
 */
#include "KvGfxSpans/plane/KvGfxPlaneMasks.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace {

// A running position in a row of a 1-bit mask.
struct BitCursor {
    BYTE* p;
    // Runs from 7 for the leftmost pixel of a byte down to 0 for the rightmost, and moves together
    // with p.
    int bit;
    // The address call fills in bit. The cursor can write even when it was made from a const
    // surface, so code holding one on a source must only read through it.
    BitCursor(const KvGfxSurfaceDib* mask, LONG x, LONG y) { p = mask->GetPixelAddress(x, y, bit); }
    bool Get() const { return (*p >> bit) & 1; }
    void Put(bool on) { *p = BYTE(on ? *p | (1u << bit) : *p & ~(1u << bit)); }
    bool AtByte() const { return bit == 7; }
    void Next()
    {
        if (--bit < 0) {
            bit = 7;
            ++p;
        }
    }
    // Leaves bit as it is, so it is meant for a cursor at AtByte, and the caller has to count the
    // eight pixels itself.
    void NextByte() { ++p; }
};

inline bool BitAt(const KvGfxSurfaceDib* mask, LONG x, LONG y)
{
    int bit;
    const BYTE* p = mask->GetPixelAddress(x, y, bit);
    return (*p >> bit) & 1;
}

inline bool Empty(const KvRect* r) { return r->right <= r->left || r->bottom <= r->top; }

// Calls row(sourceX, sourceY, destX, destY, width) for each row of the size both rectangles share.
template <class Row>
void ForEachPairedRow(const KvRect* sourceRect, const KvRect* destRect, Row&& row)
{
    // Nothing is scaled or centred: a 10-wide source and a 6-wide destination share the first 6
    // columns, and whatever lies beyond the shared size is not touched.
    const LONG width = std::min(sourceRect->right - sourceRect->left, destRect->right - destRect->left);
    const LONG height = std::min(sourceRect->bottom - sourceRect->top, destRect->bottom - destRect->top);
    if (width <= 0 || height <= 0)
        return;
    for (LONG j = 0; j < height; ++j)
        row(sourceRect->left, sourceRect->top + j, destRect->left, destRect->top + j, width);
}

// Passes the same rectangle twice, so source and destination coordinates are equal; that is why
// the callers' lambdas leave the second pair unnamed.
template <class Row>
void ForEachRow(const KvRect* rect, Row&& row)
{
    ForEachPairedRow(rect, rect, std::forward<Row>(row));
}

// Calls pixel(sourceX, sourceY, destX, destY) for every pixel of destRect, the source pixel
// picked by 16.16 steps that map sourceRect onto destRect.
template <class Pixel>
void ForEachScaledPixel(const KvRect* sourceRect, const KvRect* destRect, Pixel&& pixel)
{
    // This also protects the two divisions below from a zero destination size.
    if (Empty(sourceRect) || Empty(destRect))
        return;
    // Computed in 64 bits because a width of 32768 or more times 65536 overflows a LONG. A source
    // 3 wide on a destination 2 wide steps by 98304, that is 1.5, and picks columns 0 and 1. The
    // step is rounded down, so the picked pixel never leaves sourceRect.
    const int64_t stepX = int64_t(sourceRect->right - sourceRect->left) * 65536 / (destRect->right - destRect->left);
    const int64_t stepY = int64_t(sourceRect->bottom - sourceRect->top) * 65536 / (destRect->bottom - destRect->top);
    int64_t v = 0;
    for (LONG y = destRect->top; y < destRect->bottom; ++y, v += stepY) {
        const LONG sy = sourceRect->top + LONG(v >> 16);
        int64_t u = 0;
        for (LONG x = destRect->left; x < destRect->right; ++x, u += stepX)
            pixel(sourceRect->left + LONG(u >> 16), sy, x, y);
    }
}

// The shift alone would turn 255 times 255 into 254, so two full values are kept at 255 as a
// special case. A single full value still costs a little: 255 * 200 >> 8 = 199.
inline BYTE Multiply(DWORD s, DWORD d) { return BYTE(s == 255 && d == 255 ? 255 : (s * d) >> 8); }

// Two rows of bits combined by op (on whole bytes where both rows stand on a byte boundary).
template <class Op>
void CombineBitRows(const KvGfxSurfaceDib* source1, KvGfxSurfaceDib* dest1, LONG sx, LONG sy, LONG dx, LONG dy, LONG width, Op op)
{
    BitCursor s(source1, sx, sy), d(dest1, dx, dy);
    LONG left = width;
    while (left > 0) {
        // Both cursors must be on a boundary together. If both start at bit 4, five single bits
        // lead to whole bytes; if they start at different bits they never meet a boundary together
        // and the whole row goes bit by bit.
        if (s.AtByte() && d.AtByte() && left >= 8) {
            *d.p = BYTE(op(*d.p, *s.p));
            s.NextByte();
            d.NextByte();
            left -= 8;
            continue;
        }
        // The operation receives the destination first and the source second, and the mask cuts
        // its result down to the one bit that Put stores.
        d.Put(op(DWORD(d.Get()), DWORD(s.Get())) & 1);
        s.Next();
        d.Next();
        --left;
    }
}

}  // namespace

// Set bits write 255 and clear bits leave the plane as it was, so the mask is added to what is
// already there.
void Mask1To8Set(const KvGfxSurfaceDib* mask1, KvGfxSurfaceDib* plane8, const KvRect* sourceRect, const KvRect* destRect)
{
    ForEachPairedRow(sourceRect, destRect, [&](LONG sx, LONG sy, LONG dx, LONG dy, LONG width) {
        BitCursor m(mask1, sx, sy);
        BYTE* d = plane8->GetPixelAddress(dx, dy);
        for (LONG i = 0; i < width; ++i, m.Next())
            if (m.Get())
                d[i] = 255;
    });
}

void MaskMultiplyOrCopy8(const KvGfxSurfaceDib* source8, KvGfxSurfaceDib* dest8, const KvRect* sourceRect, const KvRect* destRect)
{
    ForEachPairedRow(sourceRect, destRect, [&](LONG sx, LONG sy, LONG dx, LONG dy, LONG width) {
        const BYTE* s = source8->GetPixelAddress(sx, sy);
        BYTE* d = dest8->GetPixelAddress(dx, dy);
        // A zero on either side means the other value stands: 128 over 0 gives 128, while 128 over
        // 128 gives 64. Two full values give 254 here, unlike Multiply. Small products can reach 0
        // (10 * 10 >> 8), and a later call then treats that pixel as unset.
        for (LONG i = 0; i < width; ++i)
            if (s[i])
                d[i] = d[i] ? BYTE((DWORD(s[i]) * d[i]) >> 8) : s[i];
    });
}

void Mask8To1Or(const KvGfxSurfaceDib* plane8, KvGfxSurfaceDib* mask1, const KvRect* sourceRect, const KvRect* destRect)
{
    ForEachPairedRow(sourceRect, destRect, [&](LONG sx, LONG sy, LONG dx, LONG dy, LONG width) {
        const BYTE* s = plane8->GetPixelAddress(sx, sy);
        BitCursor m(mask1, dx, dy);
        // Any non-zero byte sets the bit, even 1, and no bit is ever cleared.
        for (LONG i = 0; i < width; ++i, m.Next())
            if (s[i])
                m.Put(true);
    });
}

void Mask1To1Or(const KvGfxSurfaceDib* source1, KvGfxSurfaceDib* dest1, const KvRect* sourceRect, const KvRect* destRect)
{
    ForEachPairedRow(sourceRect, destRect, [&](LONG sx, LONG sy, LONG dx, LONG dy, LONG width) {
        CombineBitRows(source1, dest1, sx, sy, dx, dy, width, [](DWORD d, DWORD s) { return d | s; });
    });
}

void Mask1ScaleCopy(const KvGfxSurfaceDib* source1, KvGfxSurfaceDib* dest1, const KvRect* sourceRect, const KvRect* destRect)
{
    ForEachScaledPixel(sourceRect, destRect, [&](LONG sx, LONG sy, LONG dx, LONG dy) {
        // Each destination bit is written, set or clear. The cursor is made afresh for each pixel
        // because the walker hands over coordinates rather than rows.
        BitCursor(dest1, dx, dy).Put(BitAt(source1, sx, sy));
    });
}

void Mask1ScaleAnd(const KvGfxSurfaceDib* source1, KvGfxSurfaceDib* dest1, const KvRect* sourceRect, const KvRect* destRect)
{
    ForEachScaledPixel(sourceRect, destRect, [&](LONG sx, LONG sy, LONG dx, LONG dy) {
        // Clearing where the source bit is clear is the whole of the AND; a set source bit needs
        // no write.
        if (!BitAt(source1, sx, sy))
            BitCursor(dest1, dx, dy).Put(false);
    });
}

void MaskScaleMultiply8(const KvGfxSurfaceDib* source8, KvGfxSurfaceDib* dest8, const KvRect* sourceRect, const KvRect* destRect)
{
    ForEachScaledPixel(sourceRect, destRect, [&](LONG sx, LONG sy, LONG dx, LONG dy) {
        BYTE* d = dest8->GetPixelAddress(dx, dy);
        *d = Multiply(*source8->GetPixelAddress(sx, sy), *d);
    });
}

void MaskMultiply8(const KvGfxSurfaceDib* source8, KvGfxSurfaceDib* dest8, const KvRect* rect)
{
    ForEachRow(rect, [&](LONG x, LONG y, LONG, LONG, LONG width) {
        const BYTE* s = source8->GetPixelAddress(x, y);
        BYTE* d = dest8->GetPixelAddress(x, y);
        for (LONG i = 0; i < width; ++i)
            d[i] = Multiply(s[i], d[i]);
    });
}

void Mask1AndInto8(const KvGfxSurfaceDib* mask1, KvGfxSurfaceDib* plane8, const KvRect* rect)
{
    ForEachRow(rect, [&](LONG x, LONG y, LONG, LONG, LONG width) {
        BitCursor m(mask1, x, y);
        BYTE* d = plane8->GetPixelAddress(x, y);
        for (LONG i = 0; i < width; ++i, m.Next())
            if (!m.Get())
                d[i] = 0;
    });
}

void Mask1AndInto1(const KvGfxSurfaceDib* source1, KvGfxSurfaceDib* dest1, const KvRect* rect)
{
    ForEachRow(rect, [&](LONG x, LONG y, LONG, LONG, LONG width) {
        CombineBitRows(source1, dest1, x, y, x, y, width, [](DWORD d, DWORD s) { return d & s; });
    });
}

void MaskMultiplyFrom24(const KvGfxSurfaceDib* source24, KvGfxSurfaceDib* dest8, const KvRect* rect)
{
    ForEachRow(rect, [&](LONG x, LONG y, LONG, LONG, LONG width) {
        const BYTE* s = source24->GetPixelAddress(x, y);
        BYTE* d = dest8->GetPixelAddress(x, y);
        // Only the first byte of each 3-byte source pixel is read. A destination of 0 takes that
        // byte, 255 stays as it is, and others are scaled: 128 on 64 gives 32.
        for (LONG i = 0; i < width; ++i, s += 3)
            if (d[i] == 0)
                d[i] = *s;
            else if (d[i] != 255)
                d[i] = BYTE((DWORD(*s) * d[i]) >> 8);
    });
}

void MaskAverageInverseFrom24(const KvGfxSurfaceDib* source24, KvGfxSurfaceDib* dest8, const KvRect* rect)
{
    ForEachRow(rect, [&](LONG x, LONG y, LONG, LONG, LONG width) {
        const BYTE* s = source24->GetPixelAddress(x, y);
        BYTE* d = dest8->GetPixelAddress(x, y);
        for (LONG i = 0; i < width; ++i, s += 3) {
            // Works on the complement of the pixel's first byte: 55 becomes 200, and averaged with
            // a destination of 100 gives 150. Destinations of 0 and 255 are again special, the
            // first taking the complement and the second staying.
            const DWORD inverse = 255u - *s;
            if (d[i] == 0)
                d[i] = BYTE(inverse);
            else if (d[i] != 255)
                d[i] = BYTE((inverse + d[i]) >> 1);
        }
    });
}

void MaskClearWhereOpaque8(const KvGfxSurfaceDib* source8, KvGfxSurfaceDib* dest8, const KvRect* rect)
{
    ForEachRow(rect, [&](LONG x, LONG y, LONG, LONG, LONG width) {
        const BYTE* s = source8->GetPixelAddress(x, y);
        BYTE* d = dest8->GetPixelAddress(x, y);
        // Source values from 0 to 254 leave the destination alone; partial coverage does not
        // reduce it.
        for (LONG i = 0; i < width; ++i)
            if (s[i] == 255)
                d[i] = 0;
    });
}

bool MaskRectIsUniform(const KvGfxSurfaceDib* mask, const KvRect* rect, BYTE value)
{
    const bool bits = mask->GetBitCount() == 1;
    // A bit can stand only for 0 or 255, so any other value fails at once, even for an empty
    // rectangle.
    if (bits && value != 0 && value != 255)
        return false;
    // Starts true, so an empty rectangle counts as uniform once the test above is passed.
    bool uniform = true;
    ForEachRow(rect, [&](LONG x, LONG y, LONG, LONG, LONG width) {
        // The walker cannot be stopped early, so after a mismatch the remaining rows return at
        // once.
        if (!uniform)
            return;
        if (!bits) {
            const BYTE* p = mask->GetPixelAddress(x, y);
            uniform = std::all_of(p, p + width, [value](BYTE b) { return b == value; });
            return;
        }
        BitCursor m(mask, x, y);
        for (LONG left = width; left > 0 && uniform;) {
            if (m.AtByte() && left >= 8) {
                // Comparing the byte with value works because value is 0 or 255 here, which as a
                // byte is eight equal bits.
                uniform = *m.p == value;
                m.NextByte();
                left -= 8;
            } else {
                uniform = m.Get() == (value != 0);
                m.Next();
                --left;
            }
        }
    });
    return uniform;
}

bool MasksOverlap81(const KvGfxSurfaceDib* plane8, const KvGfxSurfaceDib* mask1, const KvRect* rect)
{
    bool found = false;
    ForEachRow(rect, [&](LONG x, LONG y, LONG, LONG, LONG width) {
        const BYTE* p = plane8->GetPixelAddress(x, y);
        BitCursor m(mask1, x, y);
        // Testing found in the loop condition ends this row and also passes over the remaining
        // rows.
        for (LONG i = 0; i < width && !found;) {
            // Clear mask bytes pass eight pixels at once.
            if (m.AtByte() && width - i >= 8 && *m.p == 0) {
                m.NextByte();
                // The plane index has to move by the same eight pixels as the cursor, or p[i] and
                // the mask bit would no longer belong together.
                i += 8;
                continue;
            }
            found = m.Get() && p[i];
            m.Next();
            ++i;
        }
    });
    return found;
}

bool MasksOverlap11(const KvGfxSurfaceDib* a1, const KvGfxSurfaceDib* b1, const KvRect* rect)
{
    bool found = false;
    ForEachRow(rect, [&](LONG x, LONG y, LONG, LONG, LONG width) {
        BitCursor a(a1, x, y), b(b1, x, y);
        for (LONG left = width; left > 0 && !found;) {
            if (a.AtByte() && b.AtByte() && left >= 8) {
                // One shared set bit is enough: 0x0F and 0x18 have 0x08 in common, so the masks
                // overlap. Which pixel it was is not kept.
                found = (*a.p & *b.p) != 0;
                a.NextByte();
                b.NextByte();
                left -= 8;
            } else {
                found = a.Get() && b.Get();
                a.Next();
                b.Next();
                --left;
            }
        }
    });
    return found;
}
