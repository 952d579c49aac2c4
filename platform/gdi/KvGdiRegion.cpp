#include "platform/gdi/KvGdiRegion.h"

#include <algorithm>
#include <cstring>

#include "platform/gdi/KvGdiObjects.h"

namespace kvgdi {

namespace {

struct KvGdiRegion : KvGdiObject {
    KvGdiRegion() : KvGdiObject(OBJ_REGION) {}
    std::vector<RECT> rects; // banded: sorted by top, then left; no overlaps
};

struct KvGdiClip : KvGdiDCExtension {
    std::vector<RECT> rects;
};

bool Inside(const std::vector<RECT>& rects, LONG x, LONG y)
{
    for (const RECT& r : rects)
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
            return true;
    return false;
}

// Spans of one row band [y0, y1) that lie inside the rectangles.
std::vector<std::pair<LONG, LONG>> RowSpans(const std::vector<RECT>& rects, LONG y0, LONG y1)
{
    std::vector<std::pair<LONG, LONG>> spans;
    for (const RECT& r : rects)
        if (r.top <= y0 && r.bottom >= y1)
            spans.push_back({r.left, r.right});
    std::sort(spans.begin(), spans.end());
    std::vector<std::pair<LONG, LONG>> merged;
    for (auto s : spans) {
        if (!merged.empty() && s.first <= merged.back().second)
            merged.back().second = std::max(merged.back().second, s.second);
        else
            merged.push_back(s);
    }
    return merged;
}

bool Covered(const std::vector<std::pair<LONG, LONG>>& spans, LONG x0, LONG x1)
{
    for (auto s : spans)
        if (s.first <= x0 && x1 <= s.second)
            return true;
    return false;
}

// The boolean combination of two rectangle sets, rebuilt as y-x bands with equal neighbouring
// bands merged.
std::vector<RECT> Combine(const std::vector<RECT>& a, const std::vector<RECT>& b, int mode)
{
    std::vector<LONG> ys;
    for (const auto* set : {&a, &b})
        for (const RECT& r : *set) {
            ys.push_back(r.top);
            ys.push_back(r.bottom);
        }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    std::vector<RECT> out;
    std::vector<std::pair<LONG, LONG>> previous;
    size_t previousStart = 0;
    LONG previousBottom = 0;
    for (size_t i = 0; i + 1 < ys.size(); ++i) {
        LONG y0 = ys[i], y1 = ys[i + 1];
        auto sa = RowSpans(a, y0, y1), sb = RowSpans(b, y0, y1);
        std::vector<LONG> xs;
        for (auto s : sa) {
            xs.push_back(s.first);
            xs.push_back(s.second);
        }
        for (auto s : sb) {
            xs.push_back(s.first);
            xs.push_back(s.second);
        }
        std::sort(xs.begin(), xs.end());
        xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
        std::vector<std::pair<LONG, LONG>> row;
        for (size_t k = 0; k + 1 < xs.size(); ++k) {
            bool ia = Covered(sa, xs[k], xs[k + 1]), ib = Covered(sb, xs[k], xs[k + 1]);
            bool in = mode == RGN_AND ? (ia && ib) : mode == RGN_OR ? (ia || ib) : mode == RGN_XOR ? (ia != ib) : (ia && !ib);
            if (!in)
                continue;
            if (!row.empty() && row.back().second == xs[k])
                row.back().second = xs[k + 1];
            else
                row.push_back({xs[k], xs[k + 1]});
        }
        if (row.empty()) {
            previous.clear();
            continue;
        }
        if (!previous.empty() && previousBottom == y0 && row == previous) {
            for (size_t k = previousStart; k < out.size(); ++k)
                out[k].bottom = y1;
        } else {
            previousStart = out.size();
            for (auto s : row)
                out.push_back(RECT{s.first, y0, s.second, y1});
        }
        previous = row;
        previousBottom = y1;
    }
    return out;
}

int Complexity(const std::vector<RECT>& rects)
{
    return rects.empty() ? NULLREGION : rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

RECT Box(const std::vector<RECT>& rects)
{
    if (rects.empty())
        return RECT{0, 0, 0, 0};
    RECT box = rects[0];
    for (const RECT& r : rects) {
        box.left = std::min(box.left, r.left);
        box.top = std::min(box.top, r.top);
        box.right = std::max(box.right, r.right);
        box.bottom = std::max(box.bottom, r.bottom);
    }
    return box;
}

} // namespace

const std::vector<RECT>* ClipRects(HDC dc)
{
    KvGdiDC* d = GetDCObject(dc);
    if (!d || !d->clip)
        return nullptr;
    return &static_cast<KvGdiClip*>(d->clip.get())->rects;
}

bool ClipContains(HDC dc, LONG x, LONG y)
{
    const std::vector<RECT>* clip = ClipRects(dc);
    return !clip || Inside(*clip, x, y);
}

KvGdiClipGuard::KvGdiClipGuard(HDC dc, int x, int y, int width, int height) : m_dc(dc)
{
    const std::vector<RECT>* clip = ClipRects(dc);
    KvGdiBitmap* target = TargetBitmap(dc);
    if (!clip || !target)
        return;
    NormaliseExtent(x, width);
    NormaliseExtent(y, height);
    LONG x0 = std::max(0, x), y0 = std::max(0, y);
    LONG x1 = std::min<LONG>(target->dib.width, (LONG)x + width);
    LONG y1 = std::min<LONG>(target->dib.height, (LONG)y + height);
    for (LONG py = y0; py < y1; ++py)
        for (LONG px = x0; px < x1; ++px)
            if (!Inside(*clip, px, py))
                m_saved.push_back({px, py, target->dib.ReadRaw(px, py)});
}

KvGdiClipGuard::~KvGdiClipGuard()
{
    if (m_saved.empty())
        return;
    if (KvGdiBitmap* target = TargetBitmap(m_dc))
        for (const Saved& s : m_saved)
            target->dib.WriteRaw(s.x, s.y, s.value);
}

} // namespace kvgdi

using namespace kvgdi;

namespace {
KvGdiRegion* RegionOf(HRGN h)
{
    return Get<KvGdiRegion>(h);
}
} // namespace

HRGN CreateRectRgn(int left, int top, int right, int bottom)
{
    auto region = std::make_unique<KvGdiRegion>();
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    if (left < right && top < bottom)
        region->rects.push_back(RECT{left, top, right, bottom});
    return (HRGN)Add(std::move(region));
}

HRGN CreateRectRgnIndirect(const RECT* rect)
{
    return rect ? CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom) : nullptr;
}

int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode)
{
    KvGdiRegion* d = RegionOf(dest);
    KvGdiRegion* ra = RegionOf(a);
    if (!d || !ra || mode < RGN_AND || mode > RGN_COPY)
        return ERROR;
    if (mode == RGN_COPY) {
        d->rects = ra->rects;
        return Complexity(d->rects);
    }
    KvGdiRegion* rb = RegionOf(b);
    if (!rb)
        return ERROR;
    d->rects = Combine(ra->rects, rb->rects, mode);
    return Complexity(d->rects);
}

int GetRgnBox(HRGN region, RECT* box)
{
    KvGdiRegion* r = RegionOf(region);
    if (!r || !box)
        return ERROR;
    *box = Box(r->rects);
    return Complexity(r->rects);
}

int OffsetRgn(HRGN region, int dx, int dy)
{
    KvGdiRegion* r = RegionOf(region);
    if (!r)
        return ERROR;
    for (RECT& rc : r->rects) {
        rc.left += dx;
        rc.right += dx;
        rc.top += dy;
        rc.bottom += dy;
    }
    return Complexity(r->rects);
}

BOOL PtInRegion(HRGN region, int x, int y)
{
    KvGdiRegion* r = RegionOf(region);
    return r && Inside(r->rects, x, y);
}

DWORD GetRegionData(HRGN region, DWORD size, RGNDATA* data)
{
    KvGdiRegion* r = RegionOf(region);
    if (!r)
        return 0;
    DWORD needed = (DWORD)(sizeof(RGNDATAHEADER) + r->rects.size() * sizeof(RECT));
    if (!data || size < needed)
        return needed;
    data->rdh.dwSize = sizeof(RGNDATAHEADER);
    data->rdh.iType = RDH_RECTANGLES;
    data->rdh.nCount = (DWORD)r->rects.size();
    data->rdh.nRgnSize = (DWORD)(r->rects.size() * sizeof(RECT));
    data->rdh.rcBound = Box(r->rects);
    if (!r->rects.empty())
        std::memcpy(reinterpret_cast<BYTE*>(data) + sizeof(RGNDATAHEADER), r->rects.data(), r->rects.size() * sizeof(RECT));
    return needed;
}

int SelectClipRgn(HDC dc, HRGN region)
{
    KvGdiDC* d = GetDCObject(dc);
    if (!d)
        return ERROR;
    if (!region) {
        d->clip.reset();
        return SIMPLEREGION;
    }
    KvGdiRegion* r = RegionOf(region);
    if (!r)
        return ERROR;
    auto clip = std::make_unique<KvGdiClip>();
    clip->rects = r->rects;
    int kind = Complexity(clip->rects);
    d->clip = std::move(clip);
    return kind;
}

int GetClipBox(HDC dc, RECT* box)
{
    KvGdiDC* d = GetDCObject(dc);
    if (!d || !box)
        return ERROR;
    const std::vector<RECT>* clip = ClipRects(dc);
    if (clip) {
        *box = Box(*clip);
        return Complexity(*clip);
    }
    KvGdiBitmap* b = TargetBitmap(dc);
    *box = RECT{0, 0, b ? b->dib.width : 0, b ? b->dib.height : 0};
    return SIMPLEREGION;
}
