// Pixel layout, span-table format column and the pixel-access record a locked surface lends.
// All three are plain records without virtual operations: span routines copy and read them in
// their inner loops, so everything here is inline.
#pragma once

#include <cstdint>
#include <cstring>

#include "KvUtil2/KvRect.h"
#include "platform/win32/KvWinTypes.h"

// Layout of one pixel. For RGB pixels of more than 8 bits each channel has a mask and a signed
// shift: positive moves an 8-bit channel value left, negative moves it right.
struct KvGfxPixelFormat {
    DWORD fourCC = 0; // 0: RGB by masks; otherwise a packed YUV code and masks are unset
    // Zero until a Set operation runs, so an unset record reads as no layout rather than garbage.
    LONG bitsPerPixel = 0;
    DWORD redMask = 0;
    LONG redShift = 0;
    DWORD greenMask = 0;
    LONG greenShift = 0;
    DWORD blueMask = 0;
    LONG blueShift = 0;

    KvGfxPixelFormat() = default;

    // Only the first run of set bits counts: p - (8 - n).
    static LONG MaskShift(DWORD mask)
    {
        if (mask == 0)
            return 0;
        LONG p = 0;
        while (!(mask & (1u << p)))
            ++p;
        LONG n = 0;
        while (p + n < 32 && (mask & (1u << (p + n))))
            ++n;
        return p - (8 - n);
    }

    void ComputeShifts()
    {
        redShift = MaskShift(redMask);
        greenShift = MaskShift(greenMask);
        blueShift = MaskShift(blueMask);
    }

    void SetFromBitCount(int bits, bool use565)
    {
        fourCC = 0;
        bitsPerPixel = bits;
        if (bits <= 8) {
            redShift = greenShift = blueShift = 0;
            return;
        }
        if (bits == 15 || bits == 16) {
            if (use565) {
                redMask = 0xF800;
                greenMask = 0x07E0;
                blueMask = 0x001F;
            } else {
                redMask = 0x7C00;
                greenMask = 0x03E0;
                blueMask = 0x001F;
            }
        } else if (bits == 24 || bits == 32) {
            redMask = 0xFF0000;
            greenMask = 0x00FF00;
            blueMask = 0x0000FF;
        }
        ComputeShifts();
    }

    // With BI_BITFIELDS the three masks follow the 40-byte header.
    void SetFromBitmapInfoHeader(const BITMAPINFOHEADER* header)
    {
        SetFromBitCount(header->biBitCount, false);
        if (header->biCompression == BI_BITFIELDS) {
            const DWORD* masks = reinterpret_cast<const DWORD*>(reinterpret_cast<const BYTE*>(header) + sizeof(BITMAPINFOHEADER));
            redMask = masks[0];
            greenMask = masks[1];
            blueMask = masks[2];
            ComputeShifts();
        }
    }

    // Packed YUV (and other DirectDraw) layouts name themselves by code, masks unset.
    void SetFromMasks(DWORD code, LONG bits, DWORD red, DWORD green, DWORD blue)
    {
        fourCC = code;
        bitsPerPixel = bits;
        if (code != 0)
            return;
        redMask = red;
        greenMask = green;
        blueMask = blue;
        if (bits > 8)
            ComputeShifts();
        else
            redShift = greenShift = blueShift = 0;
    }

    static void Pack(DWORD& word, DWORD channel, DWORD mask, LONG shift)
    {
        DWORD field = (shift >= 0 ? (channel << shift) : (channel >> -shift)) & mask;
        word = (word & ~mask) | field;
    }
    static DWORD Unpack(DWORD pixel, DWORD mask, LONG shift)
    {
        DWORD v = pixel & mask;
        return shift >= 0 ? (v >> shift) : (v << -shift);
    }

    void PackRed(DWORD& word, DWORD channel) const { Pack(word, channel, redMask, redShift); }
    void PackGreen(DWORD& word, DWORD channel) const { Pack(word, channel, greenMask, greenShift); }
    void PackBlue(DWORD& word, DWORD channel) const { Pack(word, channel, blueMask, blueShift); }
    // The caller keeps the low 8 bits; missing low bits of narrow fields come back as zeros.
    DWORD PixelToRed(const DWORD& pixel) const { return Unpack(pixel, redMask, redShift); }
    DWORD PixelToGreen(const DWORD& pixel) const { return Unpack(pixel, greenMask, greenShift); }
    DWORD PixelToBlue(const DWORD& pixel) const { return Unpack(pixel, blueMask, blueShift); }

    // 8-bit planes take the low byte (the index of a 0x01nnnnnn palette colour).
    DWORD ColourToPixel(COLORREF colour) const
    {
        if (bitsPerPixel == 8)
            return colour & 0xFF;
        DWORD word = 0;
        PackRed(word, colour & 0xFF);
        PackGreen(word, (colour >> 8) & 0xFF);
        PackBlue(word, (colour >> 16) & 0xFF);
        return word;
    }

    int GetBitDepth() const
    {
        if (bitsPerPixel == 16 && greenMask == 0x3E0)
            return 15;
        return bitsPerPixel;
    }
};

// Column of every span-routine table.
enum KvGfxFormatIndex : int {
    Format555 = 0,
    Format565 = 1,
    Format24 = 2,
    Format32 = 3,
};

// -1 for depths that have no column; each dispatcher decides what that means. The depth is
// KvGfxPixelFormat::GetBitDepth's (15 for 5-5-5).
inline int KvGfxGetFormatIndex(LONG depth)
{
    switch (depth) {
    case 15: return Format555;
    case 16: return Format565;
    case 24: return Format24;
    case 32: return Format32;
    default: return -1;
    }
}
inline int KvGfxGetFormatIndex(const KvGfxPixelFormat& format) { return KvGfxGetFormatIndex(format.GetBitDepth()); }

// What a surface lends while its pixels are locked. It does not own the pixels.
struct KvGfxSurfaceDib {
    KvGfxPixelFormat format;
    KvRect area;
    LONG pitch;
    BYTE accessFlag;
    BYTE* bits; // pixel (area.left, area.top)

    KvGfxSurfaceDib() : pitch(0), accessFlag(0), bits(nullptr) {}

    // A bottom-up DIB (positive height) must be lent with an area exactly as tall as the bitmap.
    KvGfxSurfaceDib(const BITMAPINFOHEADER* header, BYTE* pixels, const KvRect& lockArea, BYTE flag)
        : area(lockArea), accessFlag(flag), bits(pixels)
    {
        format.SetFromBitmapInfoHeader(header);
        pitch = RowPitch(header->biWidth, format.bitsPerPixel);
        if (header->biHeight > 0) {
            pitch = -pitch;
            bits = pixels - static_cast<ptrdiff_t>(area.bottom - area.top - 1) * pitch;
        }
    }

    // Explicit form for storage described by its own record (DirectDraw-style surfaces).
    KvGfxSurfaceDib(const KvGfxPixelFormat& fmt, BYTE* pixels, LONG rowPitch, const KvRect& lockArea, BYTE flag)
        : format(fmt), area(lockArea), pitch(rowPitch), accessFlag(flag), bits(pixels)
    {
    }

    // Bytes per stored row of a DIB: partial bytes round up, rows are 4-byte aligned.
    static LONG RowPitch(LONG width, LONG bitsPerPixel)
    {
        int64_t bitsPerRow = static_cast<int64_t>(width) * bitsPerPixel;
        int64_t bytes = bitsPerRow / 8 + ((bitsPerRow % 8) ? 1 : 0);
        return static_cast<LONG>((bytes + 3) & ~int64_t(3));
    }

    LONG& GetBitCount() { return format.bitsPerPixel; }
    const LONG& GetBitCount() const { return format.bitsPerPixel; }
    LONG GetPitch() const { return pitch; }

    BYTE* GetPixelAddress(int x, int y) const
    {
        return bits + static_cast<ptrdiff_t>(y - area.top) * pitch +
               ((static_cast<ptrdiff_t>(x - area.left) * format.bitsPerPixel) >> 3);
    }
    // bitIndex is the bit of a 1-bit bitmap's byte; bit 7 is the leftmost pixel.
    BYTE* GetPixelAddress(int x, int y, int& bitIndex) const
    {
        bitIndex = 7 - ((x - area.left) & 7);
        return GetPixelAddress(x, y);
    }

    // One pixel as a colour (red in the low byte). 8 bits: the palette index with 0x01000000
    // added; 1 bit: 0x01000001 set, 0x01000000 clear; other depths below 8 bits give 0.
    COLORREF GetPixel(int x, int y) const
    {
        int bit = 0;
        const BYTE* p = GetPixelAddress(x, y, bit);
        switch (format.bitsPerPixel) {
        case 1:
            return ((*p >> bit) & 1) ? 0x01000001u : 0x01000000u;
        case 8:
            return 0x01000000u | *p;
        case 16:
        case 24:
        case 32: {
            DWORD v = ReadPixel(p);
            return (format.PixelToRed(v) & 0xFF) | ((format.PixelToGreen(v) & 0xFF) << 8) |
                   ((format.PixelToBlue(v) & 0xFF) << 16);
        }
        default:
            return 0;
        }
    }
    // Writes the three channels of an RGB pixel of 16, 24 or 32 bits; only that pixel's bytes
    // change (bits outside the channel masks keep their value).
    void SetPixel(int x, int y, COLORREF colour) const
    {
        if (format.bitsPerPixel != 16 && format.bitsPerPixel != 24 && format.bitsPerPixel != 32)
            return;
        BYTE* p = GetPixelAddress(x, y);
        DWORD v = ReadPixel(p);
        format.PackRed(v, colour & 0xFF);
        format.PackGreen(v, (colour >> 8) & 0xFF);
        format.PackBlue(v, (colour >> 16) & 0xFF);
        for (int i = 0; i < format.bitsPerPixel / 8; ++i)
            p[i] = (BYTE)(v >> (8 * i));
    }
    // The whole locked area in one block; both records describe the same area and format.
    void CopyPixels(const KvGfxSurfaceDib& source) const
    {
        LONG rows = area.bottom - area.top;
        LONG bytes = pitch < 0 ? -pitch : pitch;
        if (rows <= 0)
            return;
        // A bottom-up record's block begins at its last row.
        const BYTE* from = source.pitch < 0 ? source.bits + static_cast<ptrdiff_t>(rows - 1) * source.pitch : source.bits;
        BYTE* to = pitch < 0 ? bits + static_cast<ptrdiff_t>(rows - 1) * pitch : bits;
        memcpy(to, from, static_cast<size_t>(rows) * bytes);
    }
    // The source rectangle row by row to the destination rectangle's top-left corner.
    void CopyRectTo(KvGfxSurfaceDib& destination, const KvRect& sourceRect, const KvRect& destinationRect) const
    {
        size_t rowBytes = static_cast<size_t>(sourceRect.right - sourceRect.left) * format.bitsPerPixel / 8;
        for (LONG y = sourceRect.top; y < sourceRect.bottom; ++y)
            memcpy(destination.GetPixelAddress(destinationRect.left, destinationRect.top + (y - sourceRect.top)),
                   GetPixelAddress(sourceRect.left, y), rowBytes);
    }

private:
    DWORD ReadPixel(const BYTE* p) const
    {
        DWORD v = 0;
        for (int i = 0; i < format.bitsPerPixel / 8 && i < 4; ++i)
            v |= (DWORD)p[i] << (8 * i);
        return v;
    }
};

// The access record of a surface that may be locked several times over: the first lock makes
// it, every lock adds a level, and the last unlock frees it.
class KvGfxNestedDibLock {
public:
    KvGfxNestedDibLock() = default;
    KvGfxNestedDibLock(const KvGfxNestedDibLock&) = delete;
    KvGfxNestedDibLock& operator=(const KvGfxNestedDibLock&) = delete;
    ~KvGfxNestedDibLock() { delete m_record; }

    bool IsHeld() const { return m_record != nullptr; }
    // One more level on the record that is held, or a new record for the first lock.
    KvGfxSurfaceDib* Enter(const BITMAPINFOHEADER* header, BYTE* pixels, const KvRect& area, bool write)
    {
        if (!m_record)
            m_record = new KvGfxSurfaceDib(header, pixels, area, write ? 1 : 0);
        ++m_count;
        return m_record;
    }
    void Leave()
    {
        if (m_record && --m_count <= 0)
            Reset();
    }
    // Forgets every level at once, as when the storage goes.
    void Reset()
    {
        delete m_record;
        m_record = nullptr;
        m_count = 0;
    }

private:
    KvGfxSurfaceDib* m_record = nullptr;
    LONG m_count = 0;
};
