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
int GetRgnBox(HRGN region, RECT* box);
int OffsetRgn(HRGN region, int dx, int dy);
BOOL PtInRegion(HRGN region, int x, int y);
// With null data or too small a size answers the size needed.
DWORD GetRegionData(HRGN region, DWORD size, RGNDATA* data);
// The DC keeps a copy; null removes the clip.
int SelectClipRgn(HDC dc, HRGN region);
int GetClipBox(HDC dc, RECT* box);

namespace kvgdi {

// Device-space clip of a DC; null when the DC draws unclipped.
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

} // namespace kvgdi
