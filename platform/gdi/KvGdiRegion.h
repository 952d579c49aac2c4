// GDI regions and clipping. A region is a set of non-overlapping rectangles kept in y-x bands.
// A DC's clip region is in device coordinates and bounds everything drawn into the DC.
#pragma once

#include <vector>

#include "platform/gdi/KvGdi.h"

#define ERROR 0
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
#define RGN_DIFF 4
#define RGN_COPY 5

HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT* rect);
int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode);
BOOL SetRectRgn(HRGN region, int left, int top, int right, int bottom);
int GetRgnBox(HRGN region, RECT* box);
int OffsetRgn(HRGN region, int dx, int dy);
BOOL PtInRegion(HRGN region, int x, int y);
// With null data or too small a size answers the size needed.
DWORD GetRegionData(HRGN region, DWORD size, RGNDATA* data);
// The DC keeps a copy; null removes the clip.
int SelectClipRgn(HDC dc, HRGN region);
int GetClipBox(HDC dc, RECT* box);
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom);
// A copy of the DC's own clip region into region (which must exist): 1 when it has one, 0 when
// not, -1 on error.
BOOL RectVisible(HDC dc, const RECT* rect);
BOOL PtVisible(HDC dc, int x, int y);

namespace kvgdi {

// The window layer's part of a window DC's clip (the window's visible part), in target
// coordinates, with the DC's device origin; null rects: no such clip. The DC's own clip region
// (SelectClipRgn, device coordinates) is intersected with it, as on the platform.
void SetSystemClip(HDC dc, POINT deviceOrigin, const std::vector<RECT>* rects);
// The DC's own clip region in device coordinates; null when it has none.
const std::vector<RECT>* UserClipRects(HDC dc);
// Target-space clip of a DC (its own clip and the system clip together); null when the DC
// draws unclipped.
const std::vector<RECT>* ClipRects(HDC dc);
bool ClipContains(HDC dc, LONG x, LONG y);

// For the block transfers: keeps the pixels of a device rectangle that lie outside the DC's clip
// and puts them back when it ends, so a transfer written unclipped ends clipped.
class KvGdiClipGuard {
public:
    KvGdiClipGuard(HDC dc, int x, int y, int width, int height);
    ~KvGdiClipGuard();
    KvGdiClipGuard(const KvGdiClipGuard&) = delete;
    KvGdiClipGuard& operator=(const KvGdiClipGuard&) = delete;

private:
    struct Saved {
        LONG x, y;
        DWORD value;
    };
    HDC m_dc;
    std::vector<Saved> m_saved;
};

// Pixel by pixel drawing into a DC's target for the GDI's small figures (glyphs, focus
// rectangles, icons): logical coordinates in, the clip and an optional target-space box honoured.
struct KvGdiPlotter {
    struct KvGdiBitmap* target = nullptr;
    HDC dc = nullptr;
    POINT origin{0, 0};  // logical to target
    const std::vector<RECT>* clip = nullptr;
    bool hasBox = false;
    RECT box{};  // target coordinates

    explicit KvGdiPlotter(HDC h);
    bool Valid() const;
    // Whether the logical pixel lands on the target inside the clip; sets the target position.
    bool Where(LONG x, LONG y, LONG& tx, LONG& ty) const;
    void Plot(LONG x, LONG y, COLORREF colour) const;
    COLORREF Read(LONG x, LONG y) const;  // CLR_INVALID outside the target
    void Invert(LONG x, LONG y) const;
    void Fill(LONG l, LONG t, LONG r, LONG b, COLORREF colour) const;
    // Logical box to the target-space box.
    void Limit(const RECT& logical);
};
} // namespace kvgdi
