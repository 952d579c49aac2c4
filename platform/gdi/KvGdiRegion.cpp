/*
 * Keeps regions and each DC's clip as lists of half-open rectangles, and tells drawing code which
 * pixels it may touch. CombineRgn and the clip calls build their sets through Combine. A clip has
 * two sources, the user's in device coordinates and the system's in target coordinates; Recompute
 * must follow a change of either, or of the device origin, to refresh the list that drawing reads.
 * KvGdiClipGuard uses that list to put back pixels a transfer overwrote outside it, while
 * KvGdiPlotter tests it pixel by pixel.
 */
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

// rects is what drawing honours (target coordinates); user and system are its two sources.
struct KvGdiClip : KvGdiDCExtension {
    // Written by Recompute. An empty list lets nothing be drawn, whereas a DC without a KvGdiClip
    // is not clipped at all.
    std::vector<RECT> rects;
    // Tells an empty user clip, which hides everything, from having none; hasSystem does the same
    // for its list.
    bool hasUser = false;
    std::vector<RECT> user;  // device coordinates
    bool hasSystem = false;
    std::vector<RECT> system;  // target coordinates
};

// The right and bottom edges lie outside, so rectangles that merely touch share no pixel.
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
    // Combine cuts its bands at every top and bottom, so a rectangle covers a band in full or not
    // at all.
    for (const RECT& r : rects)
        if (r.top <= y0 && r.bottom >= y1)
            spans.push_back({r.left, r.right});
    std::sort(spans.begin(), spans.end());
    std::vector<std::pair<LONG, LONG>> merged;
    for (auto s : spans) {
        // Touching spans join as well as overlapping ones: 0-10, 5-20 and 20-30 become 0-30.
        // Because the spans are sorted, comparing with the last merged one is enough.
        if (!merged.empty() && s.first <= merged.back().second)
            merged.back().second = std::max(merged.back().second, s.second);
        else
            merged.push_back(s);
    }
    return merged;
}

// Asked about pieces between neighbouring span ends, so a piece lies inside one span or outside
// them all.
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
    // The tops and bottoms of both sets cut the plane into bands with no horizontal edge inside.
    // For {0,0,10,10} and {5,5,15,15} the cuts are 0, 5, 10 and 15, and RGN_OR gives the spans
    // 0-10, 0-15 and 5-15: three rectangles.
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
            // The last branch is RGN_DIFF, which any mode other than RGN_AND, RGN_OR and RGN_XOR
            // reaches.
            bool in = mode == RGN_AND ? (ia && ib) : mode == RGN_OR ? (ia || ib) : mode == RGN_XOR ? (ia != ib) : (ia && !ib);
            if (!in)
                continue;
            // Joins pieces that touch, so a cut made by an input edge inside the result does not
            // split it.
            if (!row.empty() && row.back().second == xs[k])
                row.back().second = xs[k + 1];
            else
                row.push_back({xs[k], xs[k + 1]});
        }
        if (row.empty()) {
            // A gap ends the run, so the bands above and below it stay separate.
            previous.clear();
            continue;
        }
        // The same spans directly below make the last band's rectangles, from previousStart on,
        // grow downwards. {0,0,10,10} and {0,10,10,20} under RGN_OR become the single {0,0,10,20},
        // which Complexity calls SIMPLEREGION.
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

// With make false, a DC without a clip answers null just as an unknown DC does. The static_cast
// relies on d->clip holding nothing but a KvGdiClip.
static KvGdiClip* ClipOf(HDC dc, bool make)
{
    KvGdiDC* d = GetDCObject(dc);
    if (!d)
        return nullptr;
    if (!d->clip && make)
        d->clip = std::make_unique<KvGdiClip>();
    return static_cast<KvGdiClip*>(d->clip.get());
}

static void Recompute(HDC dc)
{
    KvGdiDC* d = GetDCObject(dc);
    KvGdiClip* c = ClipOf(dc, false);
    if (!c)
        return;
    // With both sources gone the object goes too, and ClipRects answers null, which readers take
    // as unclipped. A KvGdiClip pointer fetched before this call may be dead after it.
    if (!c->hasUser && !c->hasSystem) {
        d->clip.reset();
        return;
    }
    // Works on a copy, so the stored user clip stays in device coordinates and can be shifted
    // afresh when the origin moves. {0,0,50,50} with origin (100, 20) becomes {100,20,150,70}.
    std::vector<RECT> user = c->user;
    for (RECT& r : user) {
        r.left += d->deviceOrigin.x, r.right += d->deviceOrigin.x;
        r.top += d->deviceOrigin.y, r.bottom += d->deviceOrigin.y;
    }
    if (c->hasUser && c->hasSystem)
        c->rects = Combine(user, c->system, RGN_AND);
    else
        c->rects = c->hasUser ? user : c->system;
}

// Null means unclipped, an empty list means nothing is visible. The pointer leads into the DC's
// own clip, so it must not be kept across a clip change.
const std::vector<RECT>* ClipRects(HDC dc)
{
    KvGdiClip* c = ClipOf(dc, false);
    return c ? &c->rects : nullptr;
}

const std::vector<RECT>* UserClipRects(HDC dc)
{
    KvGdiClip* c = ClipOf(dc, false);
    return c && c->hasUser ? &c->user : nullptr;
}

void SetSystemClip(HDC dc, POINT deviceOrigin, const std::vector<RECT>* rects)
{
    KvGdiDC* d = GetDCObject(dc);
    if (!d)
        return;
    // Must come before Recompute, which shifts the user clip by it. It is stored even when the DC
    // has no clip.
    d->deviceOrigin = deviceOrigin;
    KvGdiClip* c = ClipOf(dc, rects != nullptr);
    if (!c)
        return;
    c->hasSystem = rects != nullptr;
    c->system = rects ? *rects : std::vector<RECT>();
    Recompute(dc);
}

bool ClipContains(HDC dc, LONG x, LONG y)
{
    const std::vector<RECT>* clip = ClipRects(dc);
    return !clip || Inside(*clip, x, y);
}

// Takes target coordinates and saves the raw value of each pixel in the box that lies outside the
// clip, so that the transfer itself needs no clip test. For a box of 10 x 10 at (0, 0) and a clip
// {0,0,10,6}, the lower four rows are saved: 40 pixels.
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
    // A transfer inside one of the clip's rectangles (a window painting its own visible part)
    // has nothing outside the clip to keep.
    for (const RECT& r : *clip)
        if (x0 >= r.left && x1 <= r.right && y0 >= r.top && y1 <= r.bottom)
            return;
    for (LONG py = y0; py < y1; ++py)
        for (LONG px = x0; px < x1; ++px)
            if (!Inside(*clip, px, py))
                m_saved.push_back({px, py, target->dib.ReadRaw(px, py)});
}

// Writes the raw values back, so palette indices return without any colour matching.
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

// Corners may come in either order. An empty rectangle gives a region without rectangles, not a
// null handle.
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
    // dest must already exist. It may also be a or b, since Combine builds a new list before the
    // old one is replaced.
    KvGdiRegion* d = RegionOf(dest);
    KvGdiRegion* ra = RegionOf(a);
    if (!d || !ra || mode < RGN_AND || mode > RGN_COPY)
        return ERROR;
    // A copy never looks at b, so b may be null here.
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

// Shifting all rectangles alike keeps their order and bands, so no Combine is needed.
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
    // A null or short buffer is left untouched and the needed size is answered.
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

BOOL SetRectRgn(HRGN region, int left, int top, int right, int bottom)
{
    KvGdiRegion* r = RegionOf(region);
    if (!r)
        return FALSE;
    r->rects.clear();
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    if (left < right && top < bottom)
        r->rects.push_back(RECT{left, top, right, bottom});
    return TRUE;
}

// Null rects lifts the user clip, while an empty list hides everything. The list is copied, so the
// region it came from can change or be deleted later.
static int SetUserClip(HDC dc, const std::vector<RECT>* rects)
{
    KvGdiClip* c = ClipOf(dc, rects != nullptr);
    if (c) {
        c->hasUser = rects != nullptr;
        c->user = rects ? *rects : std::vector<RECT>();
        Recompute(dc);
    }
    // Fetched again because Recompute may have destroyed c. The answer describes the clip in
    // force, the system's part included.
    const std::vector<RECT>* now = ClipRects(dc);
    return now ? Complexity(*now) : SIMPLEREGION;
}

// A null region lifts the user clip; an unknown handle answers ERROR and leaves the clip as it
// was.
int SelectClipRgn(HDC dc, HRGN region)
{
    KvGdiDC* d = GetDCObject(dc);
    if (!d)
        return ERROR;
    if (!region)
        return SetUserClip(dc, nullptr);
    KvGdiRegion* r = RegionOf(region);
    if (!r)
        return ERROR;
    return SetUserClip(dc, &r->rects);
}

// The DC's whole device surface, for clip operations on a DC without a clip of its own.
static std::vector<RECT> DeviceExtent(HDC dc)
{
    KvGdiDC* d = GetDCObject(dc);
    KvGdiBitmap* b = TargetBitmap(dc);
    LONG w = b ? b->dib.width : 0, h = b ? b->dib.height : 0;
    // The target's bounds seen from device coordinates: 800 x 600 with origin (100, 20) gives
    // {-100,-20,700,580}, which Recompute shifts back to {0,0,800,600}.
    return {RECT{-d->deviceOrigin.x, -d->deviceOrigin.y, w - d->deviceOrigin.x, h - d->deviceOrigin.y}};
}

static int CombineUserClip(HDC dc, int left, int top, int right, int bottom, int mode)
{
    KvGdiDC* d = GetDCObject(dc);
    if (!d)
        return ERROR;
    // Logical to device coordinates.
    RECT r{left + d->viewportOrigin.x, top + d->viewportOrigin.y, right + d->viewportOrigin.x,
           bottom + d->viewportOrigin.y};
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    // Without a user clip the whole surface is the starting set; from an empty one, RGN_DIFF would
    // have nothing to cut from.
    const std::vector<RECT>* user = UserClipRects(dc);
    std::vector<RECT> base = user ? *user : DeviceExtent(dc);
    std::vector<RECT> box;
    // An empty rectangle stays an empty set: RGN_AND then hides everything and RGN_DIFF takes
    // nothing away.
    if (r.left < r.right && r.top < r.bottom)
        box.push_back(r);
    std::vector<RECT> next = Combine(base, box, mode);
    return SetUserClip(dc, &next);
}

int IntersectClipRect(HDC dc, int left, int top, int right, int bottom)
{
    return CombineUserClip(dc, left, top, right, bottom, RGN_AND);
}

int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom)
{
    return CombineUserClip(dc, left, top, right, bottom, RGN_DIFF);
}

int GetClipBox(HDC dc, RECT* box)
{
    KvGdiDC* d = GetDCObject(dc);
    if (!d || !box)
        return ERROR;
    const std::vector<RECT>* clip = ClipRects(dc);
    if (clip) {
        *box = Box(*clip);
        // An empty clip keeps the all-zero box instead of one moved by the origin.
        if (!clip->empty()) {
            box->left -= d->deviceOrigin.x, box->right -= d->deviceOrigin.x;
            box->top -= d->deviceOrigin.y, box->bottom -= d->deviceOrigin.y;
        }
        return Complexity(*clip);
    }
    KvGdiBitmap* b = TargetBitmap(dc);
    *box = RECT{0, 0, b ? b->dib.width : 0, b ? b->dib.height : 0};
    return SIMPLEREGION;
}

// Cuts the rectangle to the picture, then looks for an overlap with a clip rectangle; one shared
// pixel is enough for TRUE.
BOOL RectVisible(HDC dc, const RECT* rect)
{
    KvGdiDC* d = GetDCObject(dc);
    KvGdiBitmap* b = TargetBitmap(dc);
    if (!d || !rect || !b)
        return FALSE;
    POINT offset = TargetOffset(d);
    LONG ox = offset.x, oy = offset.y;
    RECT r{std::max<LONG>(rect->left + ox, 0), std::max<LONG>(rect->top + oy, 0),
           std::min<LONG>(rect->right + ox, b->dib.width), std::min<LONG>(rect->bottom + oy, b->dib.height)};
    if (r.left >= r.right || r.top >= r.bottom)
        return FALSE;
    const std::vector<RECT>* clip = ClipRects(dc);
    if (!clip)
        return TRUE;
    for (const RECT& c : *clip)
        if (c.left < r.right && r.left < c.right && c.top < r.bottom && r.top < c.bottom)
            return TRUE;
    return FALSE;
}

BOOL PtVisible(HDC dc, int x, int y)
{
    RECT r{x, y, x + 1, y + 1};
    return RectVisible(dc, &r);
}

namespace kvgdi {

// Target, offset and clip are looked up once here. The clip pointer leads into the DC, so a
// plotter must not outlive a change of the clip or of the selected bitmap.
KvGdiPlotter::KvGdiPlotter(HDC h) : dc(h)
{
    KvGdiDC* d = GetDCObject(h);
    if (!d)
        return;
    target = TargetBitmap(h);
    origin = TargetOffset(d);
    clip = ClipRects(h);
}

// Plot, Read and Invert use target without testing it, so this must be true before they are
// called.
bool KvGdiPlotter::Valid() const
{
    return target && target->dib.bits;
}

// Tests the picture bounds, then the box from Limit, then the clip. tx and ty are set even when
// the answer is false.
bool KvGdiPlotter::Where(LONG x, LONG y, LONG& tx, LONG& ty) const
{
    tx = x + origin.x, ty = y + origin.y;
    const KvGdiDib& dib = target->dib;
    if (tx < 0 || ty < 0 || tx >= dib.width || ty >= dib.height)
        return false;
    if (hasBox && (tx < box.left || tx >= box.right || ty < box.top || ty >= box.bottom))
        return false;
    return !clip || Inside(*clip, tx, ty);
}

void KvGdiPlotter::Plot(LONG x, LONG y, COLORREF colour) const
{
    LONG tx, ty;
    if (Where(x, y, tx, ty))
        target->dib.Write(tx, ty, colour & 0xFFFFFF);
}

// Bound by the picture alone: pixels outside the box or the clip can still be read.
COLORREF KvGdiPlotter::Read(LONG x, LONG y) const
{
    LONG tx = x + origin.x, ty = y + origin.y;
    const KvGdiDib& dib = target->dib;
    if (tx < 0 || ty < 0 || tx >= dib.width || ty >= dib.height)
        return CLR_INVALID;
    return dib.Read(tx, ty);
}

void KvGdiPlotter::Invert(LONG x, LONG y) const
{
    LONG tx, ty;
    if (!Where(x, y, tx, ty))
        return;
    const KvGdiDib& dib = target->dib;
    // Flips each bit of the pixel value: at 8 bits the mask is 0xFF and index 3 becomes 252. At 32
    // bits the shift would be undefined, so a fixed mask flips the low 24 bits and the top byte is
    // kept.
    DWORD mask = dib.bitCount >= 32 ? 0xFFFFFFu : ((1u << dib.bitCount) - 1);
    dib.WriteRaw(tx, ty, (dib.ReadRaw(tx, ty) ^ mask) & (dib.bitCount >= 32 ? 0xFFFFFFFFu : mask));
}

// r and b are exclusive. Each pixel goes through Plot, so the box and clip hold, and an empty or
// reversed rectangle draws nothing.
void KvGdiPlotter::Fill(LONG l, LONG t, LONG r, LONG b, COLORREF colour) const
{
    for (LONG y = t; y < b; ++y)
        for (LONG x = l; x < r; ++x)
            Plot(x, y, colour);
}

void KvGdiPlotter::Limit(const RECT& logical)
{
    RECT r{logical.left + origin.x, logical.top + origin.y, logical.right + origin.x, logical.bottom + origin.y};
    // Further limits can only narrow the box: {0,0,10,10} and then {5,5,20,20} leave {5,5,10,10}.
    // Limits that don't meet leave a box without pixels, and Where then refuses them all.
    if (hasBox) {
        box.left = std::max(box.left, r.left), box.top = std::max(box.top, r.top);
        box.right = std::min(box.right, r.right), box.bottom = std::min(box.bottom, r.bottom);
    } else {
        box = r;
        hasBox = true;
    }
}

}  // namespace kvgdi
