// A pair of device contexts: the colour DC of a surface's pixels and, when the surface keeps an
// alpha plane, the alpha DC. Drawing goes to the colour DC as asked and to the alpha DC in white.
// Coordinates are caller (surface) coordinates; the origin maps them to the devices' (0, 0).
#pragma once

#include "KvUtil2/KvUnknown.h"
#include "KvUtil2/KvRect.h"

class KvGfxRegion;
// Used through pointers alone in this header, so the incomplete types are enough here. Code that
// fills in or reads the structures needs their full definitions.
struct LOGFONTA;
struct TEXTMETRICA;
// Both names are the same type, so the compiler does not notice one kind of handle passed for the
// other, and the two play methods below could not be told apart as overloads.
typedef HANDLE HENHMETAFILE;
typedef HANDLE HMETAFILE;

KV_DECLARE_GUID(IID_IKvGfxDC);
KV_DECLARE_GUID(CLSID_KvGfxDC);

// Inherits virtually so that a class implementing several interfaces has one shared IKvUnknown.
// The order of the methods fixes their places in the virtual table, so code built against this
// header must be rebuilt when one is added, removed or moved.
class IKvGfxDC : public virtual IKvUnknown {
public:
    virtual HDC GetHDC() = 0;
    // A pair can have one side alone: KvDIBAlphaSurface::GetGfxDC makes one from a single DC and
    // passes null for the other.
    virtual HDC GetAlphaHDC() = 0;
    virtual void Attach(HDC colour, HDC alpha) = 0;
    // With the origin at (100, 50), the caller's point (110, 60) is the devices' (10, 10).
    // KvDIBAlphaSurface passes the top left corner of its plane, so drawing uses the same
    // coordinates as the plane's rectangle.
    virtual void SetOrigin(const KvPoint& origin) = 0;
    virtual void GetOrigin(KvPoint& out) = 0;
    virtual int GetDeviceCaps(int index) = 0;
    virtual void SelectPen(COLORREF colour) = 0;
    // A COLORREF keeps red in its lowest byte: r 255, g 0, b 0 corresponds to 0x000000FF, and b
    // 255 alone to 0x00FF0000.
    virtual void SelectPenRGB(BYTE r, BYTE g, BYTE b) = 0;
    virtual void SelectPenIndirect(int width, COLORREF colour, int style) = 0;
    virtual void SelectBrush(COLORREF colour) = 0;
    virtual void SelectBrushRGB(BYTE r, BYTE g, BYTE b) = 0;
    virtual void SelectStockPen() = 0;
    virtual void SelectStockBrush() = 0;
    virtual void SetBkColor(COLORREF colour) = 0;
    virtual void SetTextColor(COLORREF colour) = 0;
    virtual void SetAlphaTextColor(COLORREF colour) = 0;
    virtual void MoveTo(int x, int y) = 0;
    virtual void LineTo(int x, int y) = 0;
    // The points are not const here or in the other methods that take arrays of them, so an
    // implementation may map them in place. A caller that needs the values again should keep a
    // copy.
    virtual void PolyBezierTo(KvPoint* points, int n) = 0;
    virtual void DrawLine(int x0, int y0, int x1, int y1) = 0;
    virtual void SetPixel(const KvPoint& p, COLORREF colour) = 0;
    virtual COLORREF GetPixel(const KvPoint& p, COLORREF* out) = 0;
    virtual void Rectangle(const KvRect& rect) = 0;
    virtual void RoundRect(const KvRect& rect, const KvPoint& corner) = 0;
    virtual void Ellipse(const KvRect& rect) = 0;
    virtual void Polyline(KvPoint* points, int n) = 0;
    virtual void PolyBezier(KvPoint* points, int n) = 0;
    virtual void Arc(const KvRect& rect, const KvPoint& start, const KvPoint& end) = 0;
    virtual void FloodFill(const KvPoint& p, COLORREF border) = 0;
    virtual void Polygon(KvPoint* points, int n) = 0;
    virtual void FillSolidRect(const KvRect& rect, COLORREF colour) = 0;
    virtual void FillSolidRectLTRB(int l, int t, int r, int b, COLORREF colour) = 0;
    virtual void SelectFont(HFONT font) = 0;
    virtual void CreateAndSelectFont(const LOGFONTA* font) = 0;
    virtual void RestoreFont() = 0;
    virtual BOOL GetTextMetrics(TEXTMETRICA* out) = 0;
    virtual void SetBkMode(int mode) = 0;
    virtual void DrawText(const char* text, KvRect* rect, UINT format) = 0;
    virtual void CalcTextRect(const char* text, KvRect* inOut) = 0;
    virtual void TextOut(int x, int y, const char* text, int count) = 0;
    virtual void TextOutMasked(int x, int y, const char* text, int count, KvPoint* size) = 0;
    virtual void GetTextExtent(const char* text, int count, KvPoint& size) = 0;
    virtual void GetTextExtentEx(const char* text, int count, int maxExtent, int* fit, int* dx, KvPoint& size) = 0;
    virtual void SetTextJustification(int extra, int breaks) = 0;
    virtual void GetClipBox(KvRect& out) = 0;
    virtual void SetClipRect(const KvRect& rect) = 0;
    virtual void SetClipRegion(const KvGfxRegion& region) = 0;
    virtual void ClearClip() = 0;
    virtual void SelectPalette(HPALETTE palette) = 0;
    virtual void CreateAndSelectPalette(const LOGPALETTE* palette) = 0;
    virtual void SetPaletteEntries(UINT start, UINT count, const PALETTEENTRY* entries) = 0;
    virtual void GetPaletteEntries(UINT start, UINT count, PALETTEENTRY* entries) = 0;
    virtual void RealizePalette() = 0;
    virtual void UnrealizePalette() = 0;
    virtual void AnimatePalette(UINT start, UINT count, const PALETTEENTRY* entries) = 0;
    virtual void RestorePalette() = 0;
    // This object is the source and the first argument the destination, the reverse of GDI's
    // BitBlt. The first rectangle belongs to this pair and the second to the other one.
    virtual void Blit(IKvGfxDC* destination, const KvRect& source, const KvRect& destinationRect) = 0;
    virtual void PatBlt(int x, int y, int w, int h, DWORD rop) = 0;
    // In the header passed as info, a negative height means that the rows run from the top down,
    // which is how KvDIBAlphaSurface describes its planes.
    virtual void SetDIBitsToDevice(const KvRect& destination, const KvRect& source, const BITMAPINFO* info,
                                   const void* bits, UINT usage) = 0;
    virtual void StretchDIBits(const KvRect& destination, const KvRect& source, const BITMAPINFO* info,
                               const void* bits, UINT usage, DWORD rop) = 0;
    // False when the file was not played: this platform has no metafiles, so no file is played.
    virtual bool PlayEnhMetaFile(HENHMETAFILE emf, const KvRect* bounds) = 0;
    virtual bool PlayMetaFile(HMETAFILE wmf, const KvRect* bounds) = 0;
    virtual void SetKeyColour(COLORREF colour) = 0;
    virtual void ClearKeyColour() = 0;
    virtual void SetAlphaPixelClear(const KvPoint& p) = 0;
    // In the 8-bit planes 0 is both black and clear and 255 both white and opaque, as the grey
    // table of KvDIBAlphaSurface and KvAlphaSurface::Classify show.
    virtual void FillAlphaRectBlack(const KvRect& rect) = 0;
    virtual void SetAlphaPixel(const KvPoint& p) = 0;
    virtual void FillAlphaRectWhite(const KvRect& rect) = 0;
    virtual void SelectTempPen(bool white, int width, int style) = 0;
    virtual void SelectTempBrush(bool white) = 0;
    virtual void BlitEx(IKvGfxDC* destination, const KvRect& source, const KvRect& destinationRect, DWORD rop) = 0;
    virtual void ScrollDC(const KvRect& rect, const KvPoint& delta, KvRect& update) = 0;
    virtual void SetROP2(int mode) = 0;
    virtual void RestoreROP2() = 0;
    virtual void Rectangle2(const KvRect& rect) = 0;

protected:
    // Protected and not virtual, so deleting through this interface does not compile. Holders give
    // the object up with Release.
    ~IKvGfxDC() = default;
};
