// Conversion to and from GDI regions.
#include "KvGfxLib2/KvGfxRegion.h"

#include <algorithm>
#include <vector>

#include "platform/gdi/KvGdiRegion.h"

// Converts between this region class and GDI regions by way of rectangle lists. Importing empties
// the region, unions in the rectangles GDI reports and then settles the kind. Exporting turns a
// non-complex region into its bounds and ORs a complex one together piece by piece; the caller
// owns the returned HRGN.
void KvGfxRegion::SetFromHRGN(HRGN region)
{
    SetEmpty();
    DWORD size = GetRegionData(region, 0, nullptr);
    if (size == 0 || size < sizeof(RGNDATAHEADER))
        return;
    std::vector<BYTE> buffer(size);
    RGNDATA* data = reinterpret_cast<RGNDATA*>(buffer.data());
    if (!GetRegionData(region, size, data))
        return;
    DWORD count = data->rdh.nCount;
    // Caps the loop at what the buffer holds: 64 bytes less the 32-byte header leave room for 32 /
    // 16 = 2 rectangles.
    DWORD room = (size - sizeof(RGNDATAHEADER)) / sizeof(RECT);
    const RECT* rects = reinterpret_cast<const RECT*>(buffer.data() + sizeof(RGNDATAHEADER));
    for (DWORD i = 0; i < std::min(count, room); ++i)
        UnionRect(KvRect(rects[i]));
    SettleKind();
}

HRGN KvGfxRegion::CreateHRGN() const
{
    if (m_kind != Complex) {
        const KvRect* b = GetBounds();
        return CreateRectRgn(b->left, b->top, b->right, b->bottom);
    }
    HRGN result = CreateRectRgn(0, 0, 0, 0);
    int n = 0;
    const KvRect* rects = GetRects(&n);
    for (int i = 0; i < n; ++i) {
        HRGN fresh = CreateRectRgn(0, 0, 0, 0);
        HRGN piece = CreateRectRgn(rects[i].left, rects[i].top, rects[i].right, rects[i].bottom);
        CombineRgn(fresh, result, piece, RGN_OR);
        DeleteObject(piece);
        DeleteObject(result);
        result = fresh;
    }
    return result;
}
