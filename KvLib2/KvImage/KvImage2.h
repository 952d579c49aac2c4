// In-memory picture: a KvDIBBuffer with a transparent colour key, an alpha flag and optionally a
// DIB section with its own memory device context. Conversions replace the pixels by a new packed
// block; images made here and by the loaders are top-down.
#pragma once

#include "KvImage/KvDIBBuffer.h"
#include "KvImage/KvPalette.h"
#include "KvUtil2/KvRect.h"

#include <memory>

class KvBlurKernel;

class KvImage2 : public KvDIBBuffer {
public:
    // The palette of the shared default table; its lookups never pick the key colour 0xFF00FF.
    class KvPalettePlus : public KvPalette {
    public:
        KvPalettePlus();
        int FindExact(COLORREF colour);
        void BuildLookupExceptKey();
        void BuildLookup() override { BuildLookupExceptKey(); }
    };

    // Colour given to the key pixels of an image converted from a keyed source.
    static constexpr COLORREF kKeyColour = 0xFF00FF;

    KvImage2();
    virtual ~KvImage2();

    // Life and storage.
    void Create(LONG width, LONG height, int bitCount, KvPalette* palette);
    bool CreateSection(LONG width, LONG height, int bitCount, KvPalette* palette, bool makeDC);
    void AdoptPacked(BITMAPINFO* packed);
    BITMAPINFO* Detach();
    void MakeTopDown();
    void Reset();

    LONG GetWidth() const { return m_info ? m_info->bmiHeader.biWidth : -1; }
    LONG GetHeight() const { return m_info ? -m_info->bmiHeader.biHeight : -1; }
    int GetBitCount() const { return m_info ? m_info->bmiHeader.biBitCount : -1; }
    LONG GetRowStride() const;
    bool HasAlpha() const { return m_alpha; }
    void SetAlpha(bool alpha) { m_alpha = alpha; }
    COLORREF GetColourKey() const { return (COLORREF)m_colourKey; }
    void SetColourKey(COLORREF key) { m_colourKey = (LONG)key; }
    bool HasColourKey() const { return m_colourKey != -1; }
    BYTE* GetPixelAddress(LONG x, LONG y) const { return KvDIBBuffer::GetPixelAddress(x, y, nullptr); }
    BYTE* GetPixelAddress(const KvPoint& p) const { return GetPixelAddress(p.x, p.y); }
    HBITMAP GetSectionBitmap() const { return m_sectionBitmap; }
    HDC GetSectionDC() const { return m_sectionDC; }
    bool IsAdopted() const { return m_adopted; }

    // Conversions; source null means this image. A refused conversion (no source pixels, no size,
    // a depth other than 8, 24 or 32, 8 bits without a palette) answers false and changes nothing.
    bool Convert(int bitCount, KvImage2* source, KvPalette* palette);
    bool Stretch(LONG width, LONG height, int bitCount, KvImage2* source, KvPalette* palette);
    bool ResizeCanvas(LONG width, LONG height, int bitCount, COLORREF fill, KvImage2* source,
                      KvPalette* palette);
    bool FlattenOnCheckerboard(int bitCount, int squareSize, COLORREF first, COLORREF second,
                               KvImage2* source, KvPalette* palette);

    // Pixel and colour operations.
    void FillAlpha(BYTE value);
    void ScaleAlpha(int factor);
    void ApplyColourKeyAlpha(COLORREF key);
    void FillColour(COLORREF colour);
    void FillRect(const KvRect& rect, COLORREF colour);
    bool ContainsColour(COLORREF colour) const;
    bool HasColourKeyPixels() const;
    COLORREF GetPaletteColour(int index) const;
    int FindPaletteIndex(COLORREF colour) const;
    void ScrollVertical(int n);
    void ScrollHorizontal(int n);
    void ApplyKernel(KvImage2& target, const KvRect& rect, const KvBlurKernel& kernel) const;
    void Draw(HDC dc, const KvRect& destination, const KvRect& source, COLORREF key,
              COLORREF replacement, int tolerance);

    // The shared default palette (built on first construction).
    static KvPalettePlus& GetDefaultPalette();
    // The five image blur kernels (index 0 .. 4 for kernels 1 .. 5).
    static const KvBlurKernel& GetBlurKernel(int index);

    // Row transfer used by every conversion: colours with red in the low byte, alpha on top.
    struct RowPalette {
        KvPalette* palette;
        COLORREF key;
        int keyIndex;
    };
    void ReadRow(LONG y, COLORREF* row, bool withAlpha) const;
    void WriteRow(LONG y, const COLORREF* row, const RowPalette& pal, bool withAlpha);

private:
    void ReleaseSection();
    void AdoptConverted(KvDIBBuffer& fresh);
    RowPalette MakeRowPalette(KvPalette* palette, const KvImage2& source) const;
    bool BeginConversion(const KvImage2& src, LONG width, LONG storedHeight, int bitCount,
                         KvPalette*& palette, std::unique_ptr<KvPalette>& own, bool fromSource,
                         KvImage2& fresh, RowPalette& pal) const;
    void EndConversion(KvImage2& fresh, bool keyed);
    void DrawKeyed24(HDC dc, const KvRect& destination, const KvRect& source, LONG sourceTop,
                     COLORREF key, COLORREF replacement, int tolerance);
    void DrawOnPaletteDevice(HDC dc, const KvRect& destination, const KvRect& source,
                             LONG sourceTop, COLORREF key, COLORREF replacement);

    LONG m_colourKey = -1;
    bool m_alpha = false;
    HBITMAP m_sectionBitmap = nullptr;
    HDC m_sectionDC = nullptr;
    HGDIOBJ m_previousBitmap = nullptr;
    bool m_adopted = false;
    BITMAPINFO* m_sectionHeader = nullptr;  // header of the section (its bits go with the bitmap)
};

// Scoped screen or window device context.
class KvWindowDC {
public:
    explicit KvWindowDC(HWND window = nullptr);
    ~KvWindowDC();
    KvWindowDC(const KvWindowDC&) = delete;
    KvWindowDC& operator=(const KvWindowDC&) = delete;
    operator HDC() const { return m_dc; }

private:
    HDC m_dc;
    HWND m_window;
};
