// In-memory device-independent bitmap: a BITMAPINFO header with its colour table and the pixel
// rows, either in one block (a packed DIB, as in BMP files and the clipboard) or in two.
#pragma once

#include "platform/win32/KvWinTypes.h"

class KvPalette;

class KvDIBBuffer {
public:
    KvDIBBuffer() = default;
    ~KvDIBBuffer();
    KvDIBBuffer(const KvDIBBuffer&) = delete;
    KvDIBBuffer& operator=(const KvDIBBuffer&) = delete;

    // Layout rules shared by every operation (and by the codecs).
    // Header size = 40 + 4 x colours (biClrUsed, else 2^bits up to 8 bits, else 3 masks for
    // BI_BITFIELDS, else 0).
    static DWORD HeaderSizeOf(const BITMAPINFOHEADER& h);
    // Row pitch in bytes, padded to 4.
    static DWORD RowBytesOf(LONG width, int bitCount);
    // Entries of the colour table that pixels may name: biClrUsed when below 2^bits, else 2^bits
    // (0 above 8 bits).
    static int ColourTableCount(const BITMAPINFOHEADER& h);
    // |height| as an unsigned value (safe for INT_MIN).
    static DWORD AbsHeight(LONG height);

    // Construction and ownership. Allocation failures throw std::bad_alloc.
    void Create(LONG width, LONG height, int bitCount, KvPalette* palette);
    void CreateFromHeader(const BITMAPINFO* header);
    void CopyPacked(const BITMAPINFO* packed);
    void AttachPacked(BITMAPINFO* packed);
    void AdoptPacked(BITMAPINFO* packed);  // the block must come from new BYTE[]
    void Attach(BITMAPINFO* info, BYTE* bits);
    void Copy(const BITMAPINFO* info, const BYTE* bits);
    void Copy(const BITMAPINFOHEADER* header, const BYTE* bits)
    {
        Copy(reinterpret_cast<const BITMAPINFO*>(header), bits);
    }
    void CopyFrom(const KvDIBBuffer& other);
    void CopyBitsFrom(const KvDIBBuffer& other);
    void ReleaseOwnership() { m_owns = false; }

    BITMAPINFO* GetBitmapInfo() const { return m_info; }
    BYTE* GetBits() const { return m_bits; }
    DWORD GetRowBytes() const { return m_rowBytes; }
    DWORD GetImageSize() const { return m_imageSize; }
    DWORD GetPackedSize() const { return GetHeaderSize() + m_imageSize; }
    DWORD GetHeaderSize() const { return m_info ? HeaderSizeOf(m_info->bmiHeader) : 0; }
    LONG GetWidth() const { return m_info ? m_info->bmiHeader.biWidth : -1; }
    LONG GetHeight() const { return m_info ? m_info->bmiHeader.biHeight : -1; }
    int GetBitCount() const { return m_info ? m_info->bmiHeader.biBitCount : -1; }
    bool OwnsMemory() const { return m_owns; }
    bool IsSameBlock() const { return m_sameBlock; }
    bool IsEmpty() const { return m_info == nullptr; }

    // Pixel access; (x, y) is an image position (row 0 at the top of the picture).
    BYTE* GetPixelAddress(LONG x, LONG y, int* slot) const;
    COLORREF GetPixel(LONG x, LONG y) const;
    // Memory row of image row y (valid y only).
    BYTE* GetImageRow(LONG y) const;

    HGLOBAL ToGlobalMemory(UINT flags) const;
    void MakeBottomUp();
    void Invert();
    void SetMaskedColour(const KvDIBBuffer& mask, bool value, COLORREF colour);
    void ReplaceColour(COLORREF oldColour, COLORREF newColour);
    COLORREF SnapToColour(COLORREF colour, int tolerance);
    // Makes this buffer the 1-bit mask of source: bit 0 where the source pixel has the key colour,
    // 1 elsewhere. A buffer of another size or depth is first re-created at the source's size.
    void MakeColourKeyMask(const KvDIBBuffer& source, COLORREF key);

protected:
    void Free();
    // Clears the fields without freeing: the memory has gone elsewhere.
    void ForgetMemory();
    void ComputeLayout();
    void ReverseRows();

    BITMAPINFO* m_info = nullptr;
    BYTE* m_bits = nullptr;
    DWORD m_imageSize = 0;
    DWORD m_rowBytes = 0;
    bool m_owns = false;
    bool m_sameBlock = false;
};

// Mask buffers are plain 1- or 8-bit buffers; the distinct type documents intent.
class KvMaskDIBBuffer : public KvDIBBuffer {};
