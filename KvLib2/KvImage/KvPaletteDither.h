// Floyd-Steinberg error diffusion of an image onto a palette.
#pragma once

#include "platform/win32/KvWinTypes.h"

#include <vector>

class KvPalette;

// Progress of a long reduction; begin once, then positions in percent.
class IKvDitherProgress {
public:
    virtual ~IKvDitherProgress() = default;
    virtual void Begin(int low, int high) = 0;
    virtual void Position(int percent) = 0;
};

class KvPaletteDither {
public:
    KvPaletteDither(KvPalette* palette, IKvDitherProgress* progress);
    KvPaletteDither(const BITMAPINFO* source, const BITMAPINFO* destination, KvPalette* palette,
                    IKvDitherProgress* progress);
    KvPaletteDither(const KvPaletteDither&) = delete;
    KvPaletteDither& operator=(const KvPaletteDither&) = delete;

    // Rectangles are in memory rows and columns (right and bottom exclusive); null means the
    // whole image at (0, 0). The destination's colour table is overwritten with the palette.
    bool Dither(BITMAPINFO* source, BITMAPINFO* destination, const BYTE* sourceBits,
                BYTE* destinationBits, const RECT* sourceRect, const RECT* destinationRect);
    bool DitherFast(BITMAPINFO* source, BITMAPINFO* destination, const BYTE* sourceBits,
                    BYTE* destinationBits, const RECT* sourceRect, const RECT* destinationRect);
    static bool CheckSizes(const BITMAPINFO* source, const BITMAPINFO* destination,
                           const RECT* sourceRect = nullptr, const RECT* destinationRect = nullptr);
    void WriteColourTable(BITMAPINFO* destination) const;
    void SetPalette(const RGBQUAD* entries, int n);
    bool SizesAgree() const { return m_sizesAgree; }

    // The error split: index e + 255 for e in -255 .. 255.
    const signed char* Part1() const { return m_part1; }
    const signed char* Part3() const { return m_part3; }
    const signed char* Part5() const { return m_part5; }
    const signed char* Part7() const { return m_part7; }

    static void ExpandRow(const BYTE* row, const BITMAPINFO* header, BYTE* rgb);
    static void PackRow(const BYTE* indices, const BITMAPINFO* header, BYTE* row);

private:
    void BuildSplitTables();
    void Allocate(LONG sourceWidth, DWORD destinationPitch);
    bool Prepare(BITMAPINFO* source, BITMAPINFO* destination, const RECT* sourceRect,
                 const RECT* destinationRect, RECT& s, RECT& d);

    BYTE m_colours[256][3] = {};  // blue, green, red
    signed char m_part1[511];
    signed char m_part3[511];
    signed char m_part5[511];
    signed char m_part7[511];
    // Sized with size_t: rows of any width fit (no 16-bit row limit).
    std::vector<int16_t> m_current;
    std::vector<int16_t> m_next;
    std::vector<BYTE> m_rgbRow;
    std::vector<BYTE> m_indexRow;
    bool m_sizesAgree = false;
    int m_count = 0;
    KvPalette* m_palette = nullptr;
    IKvDitherProgress* m_progress = nullptr;
};
