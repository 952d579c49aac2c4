// The device-context pair: draws on a surface's colour DC as asked and on its alpha DC in white.
// It remembers every GDI object it selects so that its end leaves both DCs as it found them.
#pragma once

#include "KvGfxLib2/IKvGfxDC.h"

// Holds two device contexts that callers draw on as one, in their own coordinates. SetOrigin
// records where the pair's top left corner lies in those coordinates, and ToDevice takes that
// origin off a rectangle. Either handle may be null, as the constructor's defaults show. KvUnknown
// is a virtual base, so a class derived from this one constructs KvUnknown itself.
class KvGfxDC : public IKvGfxDC, public virtual KvUnknown {
public:
    KvGfxDC(HDC colour = nullptr, HDC alpha = nullptr, bool mostDerived = true);
    ~KvGfxDC() override;

    bool QueryInterface(const GUID& iid, void** out) override;
    // Not a slot: surfaces hand over their alpha plane's DC when they lend the pair with alpha.
    void SetAlphaDC(HDC alpha);

    // Hands out the bare handle. GDI calls made straight on it do not see m_origin, which is kept
    // in this object and not set on the device context.
    HDC GetHDC() override { return m_colour; }
    HDC GetAlphaHDC() override { return m_alpha; }
    void Attach(HDC colour, HDC alpha) override;
    // Only stores the value and calls no GDI function, so what is already drawn and any clip
    // already set stay where they are.
    void SetOrigin(const KvPoint& origin) override { m_origin = origin; }
    void GetOrigin(KvPoint& out) override { out = m_origin; }
    int GetDeviceCaps(int index) override;
    void SelectPen(COLORREF colour) override;
    void SelectPenRGB(BYTE r, BYTE g, BYTE b) override;
    void SelectPenIndirect(int width, COLORREF colour, int style) override;
    void SelectBrush(COLORREF colour) override;
    void SelectBrushRGB(BYTE r, BYTE g, BYTE b) override;
    void SelectStockPen() override;
    void SelectStockBrush() override;
    void SetBkColor(COLORREF colour) override;
    void SetTextColor(COLORREF colour) override;
    void SetAlphaTextColor(COLORREF colour) override;
    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    void PolyBezierTo(KvPoint* points, int n) override;
    void DrawLine(int x0, int y0, int x1, int y1) override;
    void SetPixel(const KvPoint& p, COLORREF colour) override;
    COLORREF GetPixel(const KvPoint& p, COLORREF* out) override;
    // Many methods bear the name of a GDI function. Inside the class the unqualified name finds
    // the method, so a call meant for GDI needs the leading :: to reach it.
    void Rectangle(const KvRect& rect) override;
    void RoundRect(const KvRect& rect, const KvPoint& corner) override;
    void Ellipse(const KvRect& rect) override;
    void Polyline(KvPoint* points, int n) override;
    void PolyBezier(KvPoint* points, int n) override;
    void Arc(const KvRect& rect, const KvPoint& start, const KvPoint& end) override;
    void FloodFill(const KvPoint& p, COLORREF border) override;
    void Polygon(KvPoint* points, int n) override;
    void FillSolidRect(const KvRect& rect, COLORREF colour) override;
    void FillSolidRectLTRB(int l, int t, int r, int b, COLORREF colour) override;
    void SelectFont(HFONT font) override;
    void CreateAndSelectFont(const LOGFONTA* font) override;
    void RestoreFont() override;
    BOOL GetTextMetrics(TEXTMETRICA* out) override;
    void SetBkMode(int mode) override;
    // The Windows headers define DrawText, like TextOut and GetTextMetrics, as a macro for its A
    // or W form. The method's real name therefore follows the UNICODE setting, and files that
    // share this class must agree on it.
    void DrawText(const char* text, KvRect* rect, UINT format) override;
    void CalcTextRect(const char* text, KvRect* inOut) override;
    void TextOut(int x, int y, const char* text, int count) override;
    void TextOutMasked(int x, int y, const char* text, int count, KvPoint* size) override;
    void GetTextExtent(const char* text, int count, KvPoint& size) override;
    void GetTextExtentEx(const char* text, int count, int maxExtent, int* fit, int* dx, KvPoint& size) override;
    void SetTextJustification(int extra, int breaks) override;
    // KvGfxDCStateSaver hands this box back to SetClipRect, after it has restored the origin and
    // called ClearClip. The box must therefore be in the coordinates that SetClipRect takes under
    // the same origin.
    void GetClipBox(KvRect& out) override;
    void SetClipRect(const KvRect& rect) override;
    void SetClipRegion(const KvGfxRegion& region) override;
    void ClearClip() override;
    void SelectPalette(HPALETTE palette) override;
    void CreateAndSelectPalette(const LOGPALETTE* palette) override;
    void SetPaletteEntries(UINT start, UINT count, const PALETTEENTRY* entries) override;
    void GetPaletteEntries(UINT start, UINT count, PALETTEENTRY* entries) override;
    void RealizePalette() override;
    void UnrealizePalette() override;
    void AnimatePalette(UINT start, UINT count, const PALETTEENTRY* entries) override;
    void RestorePalette() override;
    void Blit(IKvGfxDC* destination, const KvRect& source, const KvRect& destinationRect) override;
    void PatBlt(int x, int y, int w, int h, DWORD rop) override;
    void SetDIBitsToDevice(const KvRect& destination, const KvRect& source, const BITMAPINFO* info,
                           const void* bits, UINT usage) override;
    void StretchDIBits(const KvRect& destination, const KvRect& source, const BITMAPINFO* info, const void* bits,
                       UINT usage, DWORD rop) override;
    bool PlayEnhMetaFile(HENHMETAFILE emf, const KvRect* bounds) override;
    bool PlayMetaFile(HMETAFILE wmf, const KvRect* bounds) override;
    void SetKeyColour(COLORREF colour) override;
    void ClearKeyColour() override;
    void SetAlphaPixelClear(const KvPoint& p) override;
    void FillAlphaRectBlack(const KvRect& rect) override;
    void SetAlphaPixel(const KvPoint& p) override;
    void FillAlphaRectWhite(const KvRect& rect) override;
    void SelectTempPen(bool white, int width, int style) override;
    void SelectTempBrush(bool white) override;
    void BlitEx(IKvGfxDC* destination, const KvRect& source, const KvRect& destinationRect, DWORD rop) override;
    void ScrollDC(const KvRect& rect, const KvPoint& delta, KvRect& update) override;
    void SetROP2(int mode) override;
    void RestoreROP2() override;
    // Goes through the virtual Rectangle, so a derived class that overrides Rectangle changes this
    // one as well.
    void Rectangle2(const KvRect& rect) override { Rectangle(rect); }

private:
    // The device context that text is measured on: the colour one, else the alpha one.
    HDC MeasuringDC();
    // GDI does not delete a pen that is still selected into a device context, so the replaced pen
    // has to be selected back before the pair's own pen is deleted. The same holds for brushes.
    void DropPens();
    void DropBrushes();
    void SelectPenPair(HPEN colourPen, HPEN alphaPen);
    void SelectBrushPair(HBRUSH colourBrush, HBRUSH alphaBrush);
    void DropAlphaPen();
    void DropAlphaBrush();
    KvRect ToDevice(const KvRect& r) const
    {
        KvRect d = r;
        // Shifts a copy, so the caller's rectangle stays as it was. With the origin at (10, 20), a
        // rectangle from (15, 25) to (40, 60) becomes (5, 5) to (30, 40).
        d.Offset(-m_origin.x, -m_origin.y);
        return d;
    }
    // Const only for this object: the points are changed in the caller's own array. The sign gives
    // the direction, so a second call with the opposite sign can undo the first.
    void ShiftPoints(KvPoint* points, int n, int sign) const;

    HDC m_colour;
    HDC m_alpha;
    HGDIOBJ m_replacedColourPen;
    HGDIOBJ m_replacedAlphaPen;
    HGDIOBJ m_replacedColourBrush;
    HGDIOBJ m_replacedAlphaBrush;
    // Typed as a palette, unlike the pens and brushes above, because GDI selects palettes with
    // SelectPalette and not with SelectObject.
    HPALETTE m_replacedPalette;
    LONG m_savedRop2;
    HPEN m_colourPen;
    HPEN m_alphaPen;
    HBRUSH m_colourBrush;
    HBRUSH m_alphaBrush;
    // GDI clips with a copy of the region it is given, so this handle stays separate from the
    // device contexts' own clips and needs its own deletion.
    HRGN m_clip;
    HPALETTE m_palette;
    LONG m_paletteOwned;
    HFONT m_font;
    LONG m_fontOwned;
    KvPoint m_origin;
    // A flag apart from the colour is needed because 0 is a valid COLORREF, black, and cannot
    // stand for "no key".
    LONG m_keyEnabled;
    COLORREF m_keyColour;
    LONG m_playingOnAlpha;
};
