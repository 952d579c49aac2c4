/*
 * Reduces a DIB to palette indices, passing the error of each chosen colour on to neighbouring
 * pixels. Both dithering methods first go through Prepare, which checks sizes and rectangles and
 * writes the destination's colour table, and then walk the rows from the last in memory to the
 * first. Pixels are held blue, green, red; the palette's 15-bit lookup gives an index, and the
 * error is measured against the copy in m_colours, so that copy and the palette must list the same
 * colours in the same order. The full method also keeps two error rows, an expanded source row and
 * an index row as members, so one object cannot run two calls at once.
 */
#include "KvImage/KvPaletteDither.h"

#include "KvImage/KvDIBBuffer.h"
#include "KvImage/KvPalette.h"

#include <algorithm>

namespace {

BYTE Clamp255(int v)
{
    return (BYTE)(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Rows are padded to four bytes: a width of 5 needs 15 bytes and gets (120 + 31) / 32 * 4 = 16.
int RgbRowBytes(LONG width)
{
    return (int)((((size_t)width * 24 + 31) / 32) * 4);
}

}  // namespace

KvPaletteDither::KvPaletteDither(KvPalette* palette, IKvDitherProgress* progress)
    : m_palette(palette), m_progress(progress)
{
    if (m_progress)
        m_progress->Begin(0, 100);
    BuildSplitTables();
    // Without a usable palette the colours stay zero and m_count stays 0; Prepare later refuses a
    // null palette.
    if (palette && palette->IsValid())
        SetPalette(palette->GetEntries(), palette->GetCount());
}

// Sizes the working rows in advance when the images agree, so that later Dither calls can reuse
// them. CheckSizes answers false for a null header, which is why the headers are read only after
// it.
KvPaletteDither::KvPaletteDither(const BITMAPINFO* source, const BITMAPINFO* destination,
                                 KvPalette* palette, IKvDitherProgress* progress)
    : KvPaletteDither(palette, progress)
{
    m_sizesAgree = CheckSizes(source, destination);
    if (m_sizesAgree)
        Allocate(source->bmiHeader.biWidth,
                 KvDIBBuffer::RowBytesOf(destination->bmiHeader.biWidth,
                                         destination->bmiHeader.biBitCount));
}

void KvPaletteDither::BuildSplitTables()
{
    // Splits an error into about 1, 3, 5 and 7 sixteenths. Each share is rounded from what the
    // earlier ones left and the last takes the remainder, so the four always add up to e and no
    // error is lost to rounding. For e = 100: 6, then 19 of 94, then 31 of 75, leaving 44. The
    // largest shares, 111 and -114, fit a signed char.
    for (int e = -255; e <= 255; ++e) {
        int part1 = (e + 8) / 16;
        int r1 = e - part1;
        int part3 = (2 * r1 + 5) / 10;
        int r2 = r1 - part3;
        int part5 = (5 * r2 + 6) / 12;
        int part7 = r2 - part5;
        m_part1[e + 255] = (signed char)part1;
        m_part3[e + 255] = (signed char)part3;
        m_part5[e + 255] = (signed char)part5;
        m_part7[e + 255] = (signed char)part7;
    }
}

// Entries past n keep what they held. This changes the copy used for errors and the colour table,
// but not the lookup, which still comes from m_palette.
void KvPaletteDither::SetPalette(const RGBQUAD* entries, int n)
{
    n = std::clamp(n, 0, 256);
    for (int i = 0; i < n && entries; ++i) {
        m_colours[i][0] = entries[i].rgbBlue;
        m_colours[i][1] = entries[i].rgbGreen;
        m_colours[i][2] = entries[i].rgbRed;
    }
    m_count = n;
}

void KvPaletteDither::Allocate(LONG sourceWidth, DWORD destinationPitch)
{
    size_t w = sourceWidth > 0 ? (size_t)sourceWidth : 0;
    // Two spare pixels let the error spread to x - 1 at the first pixel and x + 1 at the last
    // without a bounds test.
    m_current.assign((w + 2) * 3, 0);
    m_next.assign((w + 2) * 3, 0);
    m_rgbRow.assign(RgbRowBytes(sourceWidth), 0);
    // One byte per pixel at least: the pitch of a packed destination is shorter than its width.
    m_indexRow.assign(std::max<size_t>(destinationPitch, ((w * 8 + 31) / 32) * 4), 0);
}

// Rectangles are compared only when both are given; with one or none, the whole images must agree.
// Heights are compared without their sign, so a top-down and a bottom-up image can match.
bool KvPaletteDither::CheckSizes(const BITMAPINFO* source, const BITMAPINFO* destination,
                                 const RECT* sourceRect, const RECT* destinationRect)
{
    if (!source || !destination)
        return false;
    if (sourceRect && destinationRect)
        return sourceRect->right - sourceRect->left ==
                   destinationRect->right - destinationRect->left &&
               sourceRect->bottom - sourceRect->top ==
                   destinationRect->bottom - destinationRect->top;
    return source->bmiHeader.biWidth == destination->bmiHeader.biWidth &&
           KvDIBBuffer::AbsHeight(source->bmiHeader.biHeight) ==
               KvDIBBuffer::AbsHeight(destination->bmiHeader.biHeight);
}

void KvPaletteDither::WriteColourTable(BITMAPINFO* destination) const
{
    int bits = destination->bmiHeader.biBitCount;
    if (bits > 8)
        return;
    // A 4-bit destination takes at most 16 entries even from a palette of 256. The header must
    // have room for them; entries past n are left as they were.
    int n = std::min(m_count, 1 << bits);
    for (int i = 0; i < n; ++i) {
        destination->bmiColors[i].rgbBlue = m_colours[i][0];
        destination->bmiColors[i].rgbGreen = m_colours[i][1];
        destination->bmiColors[i].rgbRed = m_colours[i][2];
    }
}

// Expands the whole source row, not just a rectangle's columns, so rgb needs three bytes for every
// pixel of the header's width. Rows of 24 bits are not handled here; Dither copies those itself.
void KvPaletteDither::ExpandRow(const BYTE* row, const BITMAPINFO* header, BYTE* rgb)
{
    const BITMAPINFOHEADER& h = header->bmiHeader;
    LONG width = h.biWidth;
    int bits = h.biBitCount;
    int tableCount = KvDIBBuffer::ColourTableCount(h);
    for (LONG x = 0; x < width; ++x) {
        BYTE* out = rgb + 3 * (size_t)x;
        if (bits <= 8) {
            int index;
            switch (bits) {
            // The leftmost pixel sits in the highest bits: at 1 bit, pixel 5 is shifted down by 2;
            // at 4 bits, pixel 1 is the low half of byte 0.
            case 1: index = (row[x >> 3] >> (7 - (x & 7))) & 1; break;
            case 2: index = (row[x >> 2] >> ((3 - (x & 3)) * 2)) & 3; break;
            case 4: index = (row[x >> 1] >> ((1 - (x & 1)) * 4)) & 15; break;
            case 8: index = row[x]; break;
            default: return;
            }
            // An index past the colour table becomes black instead of reading beyond the table.
            if (index >= tableCount) {
                out[0] = out[1] = out[2] = 0;
                continue;
            }
            const RGBQUAD& q = header->bmiColors[index];
            out[0] = q.rgbBlue;
            out[1] = q.rgbGreen;
            out[2] = q.rgbRed;
        } else if (bits == 16) {
            // Five bits per colour, red highest. Each is scaled by 8, so a full 31 becomes 248,
            // not 255.
            WORD w = (WORD)(row[2 * x] | (row[2 * x + 1] << 8));
            out[0] = (BYTE)((w & 31) * 8);
            out[1] = (BYTE)((w & 0x3E0) >> 2);
            out[2] = (BYTE)((w & 0x7C00) >> 7);
        } else if (bits == 32) {
            out[0] = row[4 * x];
            out[1] = row[4 * x + 1];
            out[2] = row[4 * x + 2];
        } else {
            return;
        }
    }
}

void KvPaletteDither::PackRow(const BYTE* indices, const BITMAPINFO* header, BYTE* row)
{
    LONG width = header->bmiHeader.biWidth;
    int bits = header->bmiHeader.biBitCount;
    // Packed pixels are ORed in below, so old bits must go first. Just the bytes holding pixels
    // are cleared, not the row's padding: 10 pixels of 4 bits clear 5 bytes.
    std::memset(row, 0, ((size_t)width * bits + 7) / 8);
    for (LONG x = 0; x < width; ++x) {
        BYTE i = indices[x];
        switch (bits) {
        case 1:
            if (i)
                row[x >> 3] |= (BYTE)(0x80 >> (x & 7));
            break;
        case 2: row[x >> 2] |= (BYTE)((i & 3) << ((3 - (x & 3)) * 2)); break;
        case 4: row[x >> 1] |= (BYTE)((i & 15) << ((1 - (x & 1)) * 4)); break;
        case 8: row[x] = i; break;
        default: return;
        }
    }
}

bool KvPaletteDither::Prepare(BITMAPINFO* source, BITMAPINFO* destination, const RECT* sourceRect,
                              const RECT* destinationRect, RECT& s, RECT& d)
{
    if (!CheckSizes(source, destination, sourceRect, destinationRect) || !m_palette)
        return false;
    LONG sw = source->bmiHeader.biWidth, dw = destination->bmiHeader.biWidth;
    LONG sh = (LONG)KvDIBBuffer::AbsHeight(source->bmiHeader.biHeight);
    LONG dh = (LONG)KvDIBBuffer::AbsHeight(destination->bmiHeader.biHeight);
    s = sourceRect ? *sourceRect : RECT{0, 0, sw, sh};
    d = destinationRect ? *destinationRect : RECT{0, 0, dw, dh};
    // Rectangles outside their images would address memory that is not there.
    auto inside = [](const RECT& r, LONG w, LONG h) {
        return r.left >= 0 && r.top >= 0 && r.right <= w && r.bottom <= h && r.left <= r.right &&
               r.top <= r.bottom;
    };
    if (!inside(s, sw, sh) || !inside(d, dw, dh))
        return false;
    // Still needed after CheckSizes, which compares whole images when one rectangle is missing;
    // the other must then be as large as the full image.
    if (s.right - s.left != d.right - d.left || s.bottom - s.top != d.bottom - d.top)
        return false;
    // Comes last, so a refused call leaves the destination's colour table untouched.
    WriteColourTable(destination);
    return true;
}

bool KvPaletteDither::Dither(BITMAPINFO* source, BITMAPINFO* destination, const BYTE* sourceBits,
                             BYTE* destinationBits, const RECT* sourceRect,
                             const RECT* destinationRect)
{
    RECT s, d;
    if (!Prepare(source, destination, sourceRect, destinationRect, s, d))
        return false;
    const BITMAPINFOHEADER& sh = source->bmiHeader;
    const BITMAPINFOHEADER& dh = destination->bmiHeader;
    DWORD sourcePitch = KvDIBBuffer::RowBytesOf(sh.biWidth, sh.biBitCount);
    DWORD destinationPitch = KvDIBBuffer::RowBytesOf(dh.biWidth, dh.biBitCount);
    // Reuses the rows from the constructor if they are large enough. The colour row must hold the
    // full source width, while the error rows need just the rectangle's width and the two spare
    // pixels.
    bool temporary = m_rgbRow.empty() || m_rgbRow.size() < (size_t)RgbRowBytes(sh.biWidth) ||
                     m_current.size() < ((size_t)(s.right - s.left) + 2) * 3 ||
                     m_indexRow.size() < (size_t)dh.biWidth;
    if (temporary)
        Allocate(sh.biWidth, destinationPitch);
    // The rows may still hold errors from an earlier call, which would otherwise tint the first
    // row of this one.
    std::fill(m_current.begin(), m_current.end(), 0);
    std::fill(m_next.begin(), m_next.end(), 0);
    // Heights of opposite sign mean opposite row orders. For whole images of 10 rows, source row 9
    // then goes to destination row 0.
    bool flip = sh.biHeight != dh.biHeight && (sh.biHeight < 0) != (dh.biHeight < 0);
    LONG sourceRows = (LONG)KvDIBBuffer::AbsHeight(sh.biHeight);
    const BYTE* lookup = m_palette->GetLookupTable();
    LONG width = s.right - s.left;
    LONG height = s.bottom - s.top;
    int done = 0;
    for (LONG r = s.bottom - 1; r >= s.top; --r, ++done) {
        // Reported before the row is done, so 100 is never sent: four rows give 0, 25, 50, 75.
        if (m_progress)
            m_progress->Position(height ? done * 100 / height : 0);
        LONG destRow = (flip ? sourceRows - 1 - r : r) - s.top + d.top;
        const BYTE* srcRow = sourceBits + (size_t)r * sourcePitch;
        if (sh.biBitCount == 24)
            std::memcpy(m_rgbRow.data(), srcRow, (size_t)sh.biWidth * 3);
        else
            ExpandRow(srcRow, source, m_rgbRow.data());
        // The errors gathered for this row become current. m_next keeps its old values, which are
        // replaced as x advances.
        m_current = m_next;
        int carry[3] = {0, 0, 0};
        int16_t* next = m_next.data() + 3;  // slot of pixel 0; one spare slot either side
        const int16_t* current = m_current.data() + 3;
        // Slot 0 must be cleared here because no pixel to its left assigns it; later slots get
        // their first value from the x + 1 assignment below.
        next[0] = next[1] = next[2] = 0;
        const BYTE* rgb = m_rgbRow.data() + 3 * (size_t)s.left;
        for (LONG x = 0; x < width; ++x) {
            int v[3];
            for (int c = 0; c < 3; ++c)
                v[c] = Clamp255(carry[c] + rgb[3 * x + c] + current[3 * x + c]);
            // Five bits of each colour form the index, red lowest and blue highest: pure blue
            // gives 31 << 10 = 31744.
            BYTE index = lookup[(v[2] >> 3) | ((v[1] >> 3) << 5) | ((v[0] >> 3) << 10)];
            m_indexRow[x] = index;
            for (int c = 0; c < 3; ++c) {
                int e = v[c] - m_colours[index][c] + 255;
                // Seven parts go to the right, three below left, five below and one below right.
                // The last is assigned, not added, since this pixel is the first to reach that
                // slot and stale data lies there.
                carry[c] = m_part7[e];
                next[3 * (x - 1) + c] = (int16_t)(next[3 * (x - 1) + c] + m_part3[e]);
                next[3 * x + c] = (int16_t)(next[3 * x + c] + m_part5[e]);
                next[3 * (x + 1) + c] = m_part1[e];
            }
        }
        BYTE* out = destinationBits + (size_t)destRow * destinationPitch;
        if (dh.biBitCount == 8) {
            std::memcpy(out + d.left, m_indexRow.data(), (size_t)width);
        } else {
            // PackRow takes index x for destination pixel x, so the indices move right by d.left.
            // The two ranges can overlap, hence memmove.
            if (d.left)
                std::memmove(m_indexRow.data() + d.left, m_indexRow.data(), (size_t)width);
            PackRow(m_indexRow.data(), destination, out);
        }
    }
    // Emptied rows make the next call allocate again.
    if (temporary) {
        m_current.clear();
        m_next.clear();
        m_rgbRow.clear();
        m_indexRow.clear();
    }
    return true;
}

// A cheaper variant for 24-bit to 8-bit: half of the error goes to the right neighbour and nothing
// to the next row, so it needs neither the split tables nor the member rows. It reports no
// progress.
bool KvPaletteDither::DitherFast(BITMAPINFO* source, BITMAPINFO* destination,
                                 const BYTE* sourceBits, BYTE* destinationBits,
                                 const RECT* sourceRect, const RECT* destinationRect)
{
    if (!source || !destination || source->bmiHeader.biBitCount != 24 ||
        destination->bmiHeader.biBitCount != 8)
        return false;
    RECT s, d;
    if (!Prepare(source, destination, sourceRect, destinationRect, s, d))
        return false;
    const BITMAPINFOHEADER& sh = source->bmiHeader;
    const BITMAPINFOHEADER& dh = destination->bmiHeader;
    DWORD sourcePitch = KvDIBBuffer::RowBytesOf(sh.biWidth, 24);
    DWORD destinationPitch = KvDIBBuffer::RowBytesOf(dh.biWidth, 8);
    bool flip = (sh.biHeight < 0) != (dh.biHeight < 0);
    LONG sourceRows = (LONG)KvDIBBuffer::AbsHeight(sh.biHeight);
    const BYTE* lookup = m_palette->GetLookupTable();
    LONG width = s.right - s.left;
    std::vector<BYTE> row((size_t)width * 3 + 3);
    for (LONG r = s.bottom - 1; r >= s.top; --r) {
        LONG destRow = (flip ? sourceRows - 1 - r : r) - s.top + d.top;
        // Works on a copy because the errors are added to the pixels in place, and the source must
        // stay unchanged.
        std::memcpy(row.data(), sourceBits + (size_t)r * sourcePitch + 3 * (size_t)s.left,
                    (size_t)width * 3);
        BYTE* out = destinationBits + (size_t)destRow * destinationPitch + d.left;
        for (LONG x = 0; x < width; ++x) {
            BYTE* v = row.data() + 3 * x;
            BYTE index = lookup[(v[2] >> 3) | ((v[1] >> 3) << 5) | ((v[0] >> 3) << 10)];
            out[x] = index;
            if (x + 1 < width)
                for (int c = 0; c < 3; ++c) {
                    // Halving both values before subtracting keeps the result within -127..127,
                    // which a signed char holds. A value of 200 against a palette colour of 50
                    // passes on 100 - 25 = 75.
                    signed char e = (signed char)((v[c] >> 1) - (m_colours[index][c] >> 1));
                    v[3 + c] = Clamp255(v[3 + c] + e);
                }
        }
    }
    return true;
}
