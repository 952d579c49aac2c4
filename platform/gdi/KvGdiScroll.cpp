// ScrollDC: a move of a DC's own pixels, and the area it leaves uncovered.
#include "platform/gdi/KvGdiDraw.h"
#include "platform/gdi/KvGdiObjects.h"
#include "platform/gdi/KvGdiRegion.h"

#include <algorithm>
#include <vector>

using namespace kvgdi;

namespace {

constexpr LONG kFar = 1 << 28;  // a clip rectangle that clips nothing

RECT Ordered(const RECT& r)
{
    return RECT{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                std::max(r.top, r.bottom)};
}

RECT Meet(const RECT& a, const RECT& b)
{
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (r.left >= r.right || r.top >= r.bottom)
        return RECT{0, 0, 0, 0};
    return r;
}

bool Empty(const RECT& r)
{
    return r.left >= r.right || r.top >= r.bottom;
}

}  // namespace

BOOL ScrollDC(HDC dc, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update, RECT* updateRect)
{
    KvGdiDC* d = GetDCObject(dc);
    KvGdiBitmap* target = d ? TargetBitmap(dc) : nullptr;
    if (!target || !target->dib.bits)
        return FALSE;
    const KvGdiDib& dib = target->dib;
    const POINT o = TargetOffset(d);
    // Everything below is in logical coordinates; the target pixel of (x, y) is (x, y) + o.
    const RECT picture{-o.x, -o.y, dib.width - o.x, dib.height - o.y};
    const RECT area = scroll ? Ordered(*scroll) : picture;
    const RECT limit = clip ? Ordered(*clip) : RECT{-kFar, -kFar, kFar, kFar};
    // Pixels move from the scroll rectangle's part of the picture to where the move takes them,
    // inside the picture and the clip rectangle.
    const RECT source = Meet(area, picture);
    RECT moved = Empty(source) ? RECT{0, 0, 0, 0}
                               : Meet(Meet(RECT{source.left + dx, source.top + dy, source.right + dx,
                                                source.bottom + dy},
                                           picture),
                                      limit);
    if (!Empty(moved)) {
        const LONG w = moved.right - moved.left, h = moved.bottom - moved.top;
        std::vector<DWORD> pixels((size_t)w * (size_t)h);
        for (LONG y = 0; y < h; ++y)
            for (LONG x = 0; x < w; ++x)
                pixels[(size_t)y * (size_t)w + (size_t)x] =
                    dib.ReadRaw(moved.left + x - dx + o.x, moved.top + y - dy + o.y);
        const bool clipped = ClipRects(dc) != nullptr;
        for (LONG y = 0; y < h; ++y)
            for (LONG x = 0; x < w; ++x) {
                const LONG tx = moved.left + x + o.x, ty = moved.top + y + o.y;
                if (!clipped || ClipContains(dc, tx, ty))
                    dib.WriteRaw(tx, ty, pixels[(size_t)y * (size_t)w + (size_t)x]);
            }
    }
    // What the move leaves uncovered: the scroll rectangle within the clip rectangle and the
    // picture, less the pixels that received moved ones.
    const RECT uncovered = Meet(Meet(area, limit), picture);
    HRGN region = CreateRectRgn(uncovered.left, uncovered.top, uncovered.right, uncovered.bottom);
    if (!Empty(moved)) {
        HRGN covered = CreateRectRgn(moved.left, moved.top, moved.right, moved.bottom);
        CombineRgn(region, region, covered, RGN_DIFF);
        DeleteObject(covered);
    }
    if (update)
        CombineRgn(update, region, nullptr, RGN_COPY);
    if (updateRect) {
        RECT box{0, 0, 0, 0};
        if (GetRgnBox(region, &box) == NULLREGION)
            box = RECT{0, 0, 0, 0};
        *updateRect = box;
    }
    DeleteObject(region);
    return TRUE;
}
