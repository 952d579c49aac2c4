// Interfaces of raster surfaces and alpha planes. Slot order is the declaration order.
//
// Two interfaces here have a `Destroy` that frees storage, while the reference-counting base
// has a `Destroy` that deletes the object on the last Release. One C++ overrider would serve
// both, so implementations reach the storage form through the bridges below and never declare
// `Destroy` themselves.
#pragma once

#include "KvUtil2/KvUnknown.h"
#include "KvGfxSpans/core/KvGfxPixelFormat.h"
#include "KvUtil2/KvRect.h"

class KvGfxRegion;
class KvGfxDrawParams;
class KvMatrixList;
class KvPalette;
class KvDIBSection;
class KvDIBBuffer;
class IKvPolygon;
class IKvGfxDC;
class IKvGfxSurfaceSession;
class IKvAlphaSurface;
class IKvGfxDrawTarget;
class IKvDIBSurface;
class IKvDIBAlphaSurface;

KV_DECLARE_GUID(IID_IKvGfxSurface);
KV_DECLARE_GUID(IID_IKvGfxDrawTarget);
KV_DECLARE_GUID(IID_IKvGfxSurfaceDibOwner);
KV_DECLARE_GUID(IID_IKvGfxDCOwner);
KV_DECLARE_GUID(IID_IKvAlphaSurface);
KV_DECLARE_GUID(IID_IKvDTypeAlphaSurface);
KV_DECLARE_GUID(IID_IKvDIBSurface);
KV_DECLARE_GUID(IID_IKvDIBAlphaSurface);

// Blit flags.
enum : LONG {
    KvBlitSourceOpaque = 1,    // the source's alpha plane is not consulted
    KvBlitKeepDestAlpha = 2,   // the destination's alpha plane is left untouched
    KvBlitSecondRegion = 4,    // carried for the draw parameters' second region
    KvBlitKeepDestAlpha2 = 8,  // as KvBlitKeepDestAlpha
};

// Classification of an alpha area.
enum : LONG {
    KvAlphaAllClear = 1,
    KvAlphaAllOpaque = 2,
    KvAlphaUniform = 3,
    KvAlphaMixed = 4,
};

// What a surface needs of the session it was made for: the window whose display it matches, the
// display's pixel format, a shared screen DC and the session's filter value. The screen
// presentation's graphics session (IKvGfxSession) is one; a surface made without a session has
// none.
class IKvGfxSurfaceSession : public virtual IKvUnknown {
public:
    virtual HWND GetWindow() = 0;
    virtual void GetPixelFormat(KvGfxPixelFormat* out) = 0;
    virtual LONG GetSessionValue() = 0;
    // Counted: every GetScreenDC is matched by one ReleaseScreenDC.
    virtual HDC GetScreenDC() = 0;
    virtual void ReleaseScreenDC() = 0;

protected:
    ~IKvGfxSurfaceSession() = default;
};

class IKvGfxDCOwner : public virtual IKvUnknown {
public:
    virtual IKvGfxDC* GetDC(bool withAlpha) = 0;
    virtual void ReleaseDC(IKvGfxDC* dc) = 0;

protected:
    ~IKvGfxDCOwner() = default;
};

class IKvGfxSurfaceDibOwner : public virtual IKvUnknown {
public:
    // Counted; every LockDib is matched by one UnlockDib. Null when there are no pixels.
    // readOnly (the caller only reads) becomes the record's access flag; the scope records of
    // KvGfxSurfaceLock.h say it by name.
    virtual KvGfxSurfaceDib* LockDib(const KvRect& rect, bool readOnly) = 0;
    virtual void UnlockDib() = 0;

protected:
    ~IKvGfxSurfaceDibOwner() = default;
};

class IKvGfxDrawTarget : public virtual IKvGfxDCOwner, public virtual IKvGfxSurfaceDibOwner {
public:
    virtual void GetPixelFormat(KvGfxPixelFormat* out) = 0;
    virtual const KvRect* GetRect() = 0;
    virtual KvInterfacePtr<IKvGfxSurfaceSession> GetSession() = 0;
    virtual bool HasAlphaSurface() = 0;
    virtual KvInterfacePtr<IKvGfxDrawTarget> GetAlphaDrawTarget() = 0;
    virtual KvInterfacePtr<IKvAlphaSurface> GetAlphaSurface() = 0;
    virtual KvInterfacePtr<IKvGfxDrawTarget> GetColourTarget() = 0;
    virtual void BeginDraw() = 0;
    virtual void EndDraw() = 0;

protected:
    ~IKvGfxDrawTarget() = default;
};

class IKvGfxSurface : public virtual IKvGfxDrawTarget {
public:
    virtual bool Resize(const KvRect& rect, bool* recreated) = 0;
    virtual void Offset(const KvPoint& delta) = 0;
    virtual void Create(const KvRect& rect) = 0;
    virtual void Destroy() = 0;
    virtual void SetAlphaMode(LONG mode) = 0;
    virtual LONG GetAlphaMode() = 0;
    const KvRect* GetRect() override = 0;
    KvInterfacePtr<IKvGfxSurfaceSession> GetSession() override = 0;
    virtual void StretchBlit(IKvGfxDrawTarget* dest, const KvRect* sourceRect, const KvRect* destRect,
                             KvGfxRegion* clip, LONG opacity, LONG flags) = 0;
    virtual void BlitTransformed(IKvGfxDrawTarget* dest, const KvRect* sourceRect, KvMatrixList* matrices,
                                 KvGfxRegion* clip, LONG opacity, LONG flags) = 0;
    virtual void BlitAt(IKvGfxDrawTarget* dest, const KvRect* sourceRect, const KvPoint& offset, KvGfxRegion* clip,
                        LONG opacity, LONG flags) = 0;
    virtual void BlitTransformedEx(IKvGfxDrawTarget* dest, const KvRect* sourceRect, KvMatrixList* matrices,
                                   KvGfxDrawParams* params, LONG flags) = 0;
    virtual void BlitTextured(IKvGfxDrawTarget* dest, const KvRect* sourceRect, const KvPoint* offset,
                              KvGfxRegion* clip, KvInterfacePtr<IKvAlphaSurface>& coverage, BYTE fillRule,
                              BYTE opacity) = 0;
    virtual void BlitTexturedOpaque(IKvGfxDrawTarget* dest, const KvRect* sourceRect, const void* unused,
                                    KvGfxRegion* clip, KvInterfacePtr<IKvPolygon>& polygon) = 0;
    virtual void DrawToDC(IKvGfxDC* dc, const KvRect& clip, const KvRect& destination) = 0;
    virtual void SetAlphaFromColourKey(const KvRect& rect, COLORREF key, LONG tolerance) = 0;
    virtual void CopyAlphaToAlphaSurface(const KvRect& rect) = 0;
    virtual bool CopyToArgb32(KvInterfacePtr<IKvGfxSurface> target) = 0;
    virtual void CopyTo24AndAlpha(KvInterfacePtr<IKvGfxSurface> target) = 0;
    virtual void MakeGreyMask(KvInterfacePtr<IKvGfxSurface>& target, const KvRect& rect) = 0;
    virtual KvPalette* GetPalette() = 0;
    virtual void Clone(KvInterfacePtr<IKvGfxSurface>& out) = 0;
    virtual void SetSessionValue(LONG value) = 0;
    virtual void FillRectSolid(const KvRect& rect, COLORREF colour) = 0;

protected:
    ~IKvGfxSurface() = default;
};

class IKvAlphaSurface : public virtual IKvUnknown {
public:
    virtual bool Create(const KvRect& rect, BYTE value) = 0;
    virtual bool CreateCleared(const KvRect& rect) = 0;
    virtual bool CreateAligned(const KvRect& rect, BYTE value) = 0;
    virtual void Destroy() = 0;
    virtual void GetPixelFormat(KvGfxPixelFormat& out) = 0;
    virtual bool Resize(const KvRect& rect, bool* recreated) = 0;
    virtual bool Overlaps(IKvAlphaSurface* other) = 0;
    virtual BYTE GetValue(const KvPoint& p) = 0;
    virtual void FillRegion(const KvGfxRegion& region, BYTE value) = 0;
    virtual void FillRect(const KvRect& rect, BYTE value) = 0;
    virtual bool Reserved11(LONG, LONG) = 0;
    virtual void SetFromThresholdRamp(KvInterfacePtr<IKvAlphaSurface>& source, const KvPoint& offset,
                                      const KvRect& rect, const LONG& low, const LONG& high, bool invert) = 0;
    virtual LONG Classify(const KvRect& rect) = 0;
    virtual void CopyRect(IKvAlphaSurface* source, const KvRect& sourceRect, const KvRect& destRect) = 0;
    virtual bool CompareRect(IKvAlphaSurface* source, const KvRect& sourceRect, const KvRect& destRect) = 0;
    virtual const KvRect* GetRect() = 0;
    virtual void SetOption(BYTE option) = 0;
    virtual BYTE GetOption() = 0;
    virtual HDC GetHDC() = 0;
    virtual void ReleaseHDC() = 0;
    virtual IKvGfxDC* GetGfxDC(bool asAlpha) = 0;
    virtual void ReleaseGfxDC() = 0;
    // The record covers the whole plane whatever rectangle is asked for.
    virtual KvGfxSurfaceDib* LockDib(const KvRect* rect, bool readOnly, bool alphaQueryFlag) = 0;
    virtual void UnlockDib() = 0;

protected:
    ~IKvAlphaSurface() = default;
};

class IKvDTypeAlphaSurface : public virtual IKvUnknown {
public:
    virtual bool PrepareOutput(const KvRect& rect, char fill) = 0;

protected:
    ~IKvDTypeAlphaSurface() = default;
};

class IKvDIBSurface : public virtual IKvUnknown {
public:
    virtual bool AttachPackedDIB(BITMAPINFO* packed, bool copy) = 0;
    virtual bool AttachDIBSection(KvDIBSection* section) = 0;
    virtual bool AttachDIBBuffer(KvDIBBuffer* buffer) = 0;
    virtual bool CreateFromHeader(const BITMAPINFOHEADER* header) = 0;
    virtual bool Create(const KvRect& rect, int bitCount) = 0;
    virtual bool CreateWithFormat(const KvRect& rect, const KvGfxPixelFormat& format) = 0;
    virtual bool CreateGrey8(const KvRect& rect) = 0;
    virtual bool UsePackedDIB(BITMAPINFO* packed) = 0;
    virtual bool CopyPackedDIB(const BITMAPINFO* packed) = 0;
    virtual BITMAPINFO* GetBitmapInfo() = 0;
    virtual BYTE* GetBits() = 0;
    virtual void AttachAlphaSurfaceDIB(IKvDIBAlphaSurface* alpha) = 0;
    virtual void CopyBitsTo(KvDIBBuffer* buffer) = 0;
    virtual DWORD ColourToDIBPixel(COLORREF colour) = 0;
    virtual void GetFirstPixel(DWORD* value, int* bitCount) = 0;
    virtual KvInterfacePtr<IKvGfxSurface> Clone() = 0;
    virtual void CopyFrom(KvInterfacePtr<IKvDIBSurface> source) = 0;
    virtual KvPalette* GetPalette() = 0;
    virtual HBITMAP GetBitmapHandle() = 0;

protected:
    ~IKvDIBSurface() = default;
};

class IKvDIBAlphaSurface : public virtual IKvUnknown {
public:
    virtual BITMAPINFO* GetBitmapInfo() = 0;
    virtual BYTE* GetBits() = 0;
    virtual void AttachDIBSurface(IKvDIBSurface* surface) = 0;

protected:
    ~IKvDIBAlphaSurface() = default;
};

// Bridges that give the storage-freeing Destroy slots their own names (see the top of the file).
class KvGfxSurfaceDestroySlot : public virtual IKvGfxSurface {
public:
    void Destroy() final { DestroySurface(); }
    virtual void DestroySurface() = 0;

protected:
    ~KvGfxSurfaceDestroySlot() = default;
};

class KvAlphaSurfaceDestroySlot : public virtual IKvAlphaSurface {
public:
    void Destroy() final { DestroyPlane(); }
    virtual void DestroyPlane() = 0;

protected:
    ~KvAlphaSurfaceDestroySlot() = default;
};
