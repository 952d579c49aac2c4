// The surface whose pixels live in a DIB section, or in a device-independent bitmap another
// object owns. Stored headers always describe top-down rows; sections carry one spare row.
#pragma once

#include "KvGfxLib2/KvGfxSurface.h"

KV_DECLARE_GUID(CLSID_KvDIBSurface);

// Until storage is created or attached, GetBits, GetBitmapInfo and LockDib give null. Each GetDC
// that succeeds needs its ReleaseDC, and each successful LockDib its UnlockDib. Pointers from
// GetBits, GetBitmapInfo and GetPalette go stale when the storage is replaced, which a growing
// Resize also does.
class KvDIBSurface : public KvGfxSurface, public virtual IKvDIBSurface {
public:
    KvDIBSurface(IKvUnknown* owner = nullptr, IKvGfxSurfaceSession* session = nullptr, bool mostDerived = true);
    ~KvDIBSurface() override;

    bool QueryInterface(const GUID& iid, void** out) override;

    // IKvGfxSurface
    bool Resize(const KvRect& rect, bool* recreated) override;
    void Create(const KvRect& rect) override;
    void DestroySurface() override;
    void DrawToDC(IKvGfxDC* dc, const KvRect& clip, const KvRect& destination) override;
    KvPalette* GetPalette() override;
    void Clone(KvInterfacePtr<IKvGfxSurface>& out) override;
    void GetPixelFormat(KvGfxPixelFormat* out) override;
    IKvGfxDC* GetDC(bool withAlpha) override;
    void ReleaseDC(IKvGfxDC* dc) override;
    KvGfxSurfaceDib* LockDib(const KvRect& rect, bool readOnly) override;
    void UnlockDib() override;
    void BlitThroughDC(IKvGfxDrawTarget* dest, const KvRect& sourceRect, const KvRect& destRect,
                       const KvRect& clip) override;

    // IKvDIBSurface
    bool AttachPackedDIB(BITMAPINFO* packed, bool copy) override;
    bool AttachDIBSection(KvDIBSection* section) override;
    bool AttachDIBBuffer(KvDIBBuffer* buffer) override;
    bool CreateFromHeader(const BITMAPINFOHEADER* header) override;
    bool Create(const KvRect& rect, int bitCount) override;
    bool CreateWithFormat(const KvRect& rect, const KvGfxPixelFormat& format) override;
    bool CreateGrey8(const KvRect& rect) override;
    bool UsePackedDIB(BITMAPINFO* packed) override;
    bool CopyPackedDIB(const BITMAPINFO* packed) override;
    BITMAPINFO* GetBitmapInfo() override { return m_header; }
    BYTE* GetBits() override { return m_bits; }
    void AttachAlphaSurfaceDIB(IKvDIBAlphaSurface* alpha) override;
    void CopyBitsTo(KvDIBBuffer* buffer) override;
    DWORD ColourToDIBPixel(COLORREF colour) override;
    void GetFirstPixel(DWORD* value, int* bitCount) override;
    KvInterfacePtr<IKvGfxSurface> Clone() override;
    void CopyFrom(KvInterfacePtr<IKvDIBSurface> source) override;
    // Null after attaching a section or buffer object, even though pixels are present.
    HBITMAP GetBitmapHandle() override { return m_section; }

    // Tells how far Resize can go without a new section; the spare row is not counted.
    KvPoint GetAllocatedSize() const { return KvPoint(m_allocatedWidth, m_allocatedHeight); }

private:
    bool CreateSection(const KvRect& rect, int bitCount, DWORD compression, const RGBQUAD* table, int tableEntries,
                       bool spareRow);
    bool CreateCompanion();
    void FreeStorage();
    void Borrow(BITMAPINFO* header, BYTE* bits);
    static LONG RowPitch(const BITMAPINFOHEADER& h)
    {
        return KvGfxSurfaceDib::RowPitch(h.biWidth, h.biBitCount);
    }

    HBITMAP m_section;
    // The bitmap the memory DC came with, selected back before the DC is deleted.
    HGDIOBJ m_previousBitmap;
    HDC m_memoryDC;
    // Header with its colour table or channel masks directly behind it, in one block.
    BITMAPINFO* m_header;
    // Not freed on its own: the memory belongs to the section, to the header's block or to another
    // object.
    BYTE* m_bits;
    KvPalette* m_palette;
    // True when m_header came from this class's own allocation and has to be freed with it.
    bool m_ownsHeader;
    // True only while an alpha plane's section, header and bits are in use; FreeStorage then
    // deletes nothing.
    bool m_borrowed;
};
