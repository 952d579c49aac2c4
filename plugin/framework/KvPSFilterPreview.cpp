// Reduced copies of the host image for a preview, read through the host's sampling at a zoom step
// that fits the view's area (the filter rectangle, or an area given with the view size) into the
// view.
#include "plugin/framework/KvPSFilter.h"

#include "KvImage/KvPalette.h"

namespace {

constexpr int32 kDeepestZoom = -5;  // 7 times

// Divides each edge on its own, so rectangles that share an edge still share it afterwards. By 4,
// 10 to 21 becomes 2 to 5.
KvRect Divided(const KvRect& r, int32 f)
{
    return KvRect(r.left / f, r.top / f, r.right / f, r.bottom / f);
}

// Gives the zoom step at which one axis fits the view. Steps from 1 up reduce by that number,
// rounded up so that nothing is cut off: 1001 pixels in a view of 200 give 6. Steps below 1
// enlarge 2 - step times: 50 pixels in 200 give -2, which is 4 times. Both sizes must be above
// zero.
int32 AxisStep(int32 filterSize, int32 viewSize)
{
    if (filterSize >= viewSize)
        return (filterSize + viewSize - 1) / viewSize;
    return 2 - viewSize / filterSize;
}

// The inverse of AxisStep: how many image pixels the view covers at a step, capped at the area's
// size. A view of 200 covers 600 pixels at step 3 and 50 at step -2.
int32 AxisVisible(int32 viewSize, int32 step, int32 filterSize)
{
    int32 size = step < 1 ? viewSize / (2 - step) : viewSize * step;
    return size < filterSize ? size : filterSize;
}

// Raises a scroll amount away from zero to a multiple of the step.
int32 RoundAway(int32 amount, int32 f)
{
    // Worked on the magnitude because integer division truncates towards zero. With a step of 4, 5
    // becomes 8 and -5 becomes -8.
    int32 magnitude = amount < 0 ? -amount : amount;
    magnitude = (magnitude + f - 1) / f * f;
    return amount < 0 ? -magnitude : magnitude;
}

}  // namespace

void KvPSFilter::SetViewSize(int32 width, int32 height)
{
    viewSize[0] = width;
    viewSize[1] = height;
    viewAreaGiven = false;
    FitViewArea();
}

void KvPSFilter::SetViewSize(int32 width, int32 height, const KvRect& area)
{
    viewSize[0] = width;
    viewSize[1] = height;
    viewArea = area;
    // An area wholly outside the image becomes empty, which makes FitViewArea load nothing.
    if (!viewArea.Intersect(wholeRect))
        viewArea = KvRect(0, 0, 0, 0);
    viewAreaGiven = true;
    FitViewArea();
}

// Resets zoom and visible rectangle so that the whole area shows, then reloads the images. It
// starts from the view size and area stored by SetViewSize, so those must be set first.
void KvPSFilter::FitViewArea()
{
    const KvRect& area = GetViewArea();
    const int32 width = viewSize[0], height = viewSize[1];
    if (width <= 0 || height <= 0 || !HasArea(area)) {
        // Nothing can be shown: keep the image at 1:1 and load nothing.
        zoomFactor = fitFactor = 1;
        zoomInLimit = kDeepestZoom;
        visibleRect = area;
        return;
    }
    int32 sx = AxisStep(area.Width(), width);
    int32 sy = AxisStep(area.Height(), height);
    // The larger step is the smaller magnification, so both axes fit. An area of 1000 by 300 in a
    // view of 200 by 200 gives steps 5 and 2, and 5 is used.
    fitFactor = sx > sy ? sx : sy;
    zoomFactor = fitFactor;
    // Lower steps mean more zoom. A tiny area may already need more than the usual deepest zoom to
    // fill the view, and the limit then moves down to that step.
    zoomInLimit = fitFactor < kDeepestZoom ? fitFactor : kDeepestZoom;
    visibleRect = area;
    ReloadProxies();
}

// Rendering comes last because it reads the source and mask images loaded before it.
void KvPSFilter::ReloadProxies()
{
    DoLoadSource();
    DoLoadShadedSource();
    DoLoadMask();
    DoRenderPreview();
}

void KvPSFilter::GetVisibleSize(int32& width, int32& height) const
{
    const KvRect& area = GetViewArea();
    width = AxisVisible(viewSize[0], zoomFactor, area.Width());
    height = AxisVisible(viewSize[1], zoomFactor, area.Height());
}

// Forces the rectangle to the size visible at the current zoom, keeping its top left corner, then
// shifts it into the area and reloads everything.
void KvPSFilter::SetVisibleRect(const KvRect& rect)
{
    const KvRect& area = GetViewArea();
    KvRect r = rect;
    int32 w, h;
    GetVisibleSize(w, h);
    if (r.Width() != w || r.Height() != h) {
        r.right = r.left + w;
        r.bottom = r.top + h;
    }
    // The visible size never exceeds the area, so shifting is enough and the size stays unchanged.
    if (r.right > area.right)
        r.Offset(area.right - r.right, 0);
    if (r.bottom > area.bottom)
        r.Offset(0, area.bottom - r.bottom);
    if (r.left < area.left)
        r.Offset(area.left - r.left, 0);
    if (r.top < area.top)
        r.Offset(0, area.top - r.top);
    visibleRect = r;
    ReloadProxies();
}

// Right and bottom are derived from left and top plus the size, so an odd size is not lost to the
// halving: width 5 around 10 gives 8 to 13.
static KvRect Centred(const KvRect& old, int32 w, int32 h)
{
    int32 cx = (old.left + old.right) / 2, cy = (old.top + old.bottom) / 2;
    return KvRect(cx - w / 2, cy - h / 2, cx - w / 2 + w, cy - h / 2 + h);
}

void KvPSFilter::ZoomIn()
{
    if (!CanZoomIn())
        return;
    // The step has to change first, because GetVisibleSize reads it to work out the new size.
    --zoomFactor;
    int32 w, h;
    GetVisibleSize(w, h);
    SetVisibleRect(Centred(visibleRect, w, h));
}

void KvPSFilter::ZoomOut()
{
    if (!CanZoomOut())
        return;
    ++zoomFactor;
    int32 w, h;
    GetVisibleSize(w, h);
    SetVisibleRect(Centred(visibleRect, w, h));
}

// Each axis is handled on its own, so a diagonal scroll loads two strips, the second from the
// rectangle already moved by the first.
void KvPSFilter::Scroll(int32 dx, int32 dy)
{
    if (dy != 0)
        ScrollAxis(dy, true);
    if (dx != 0)
        ScrollAxis(dx, false);
}

// Moves the visible rectangle along one axis, shifts the pixels already held and loads and renders
// only the strip that came into view.
void KvPSFilter::ScrollAxis(int32 delta, bool vertical)
{
    int32 f = ProxyFactor();
    // These are references into visibleRect, so adding to them below moves the rectangle itself.
    LONG& low = vertical ? visibleRect.top : visibleRect.left;
    LONG& high = vertical ? visibleRect.bottom : visibleRect.right;
    const KvRect& area = GetViewArea();
    LONG lowLimit = vertical ? area.top : area.left;
    LONG highLimit = vertical ? area.bottom : area.right;
    int32 amount = RoundAway(delta, f);
    if (high + amount > highLimit)
        amount = highLimit - high;
    if (low + amount < lowLimit)
        amount = lowLimit - low;
    if (amount == 0)
        return;
    for (KvImage2* image : {sourceImage.Get(), resultImage.Get()}) {
        if (!image)
            continue;
        // The contents move against the scroll direction, and by reduced pixels, hence the sign
        // and the division.
        if (vertical)
            image->ScrollVertical(-amount / f);
        else
            image->ScrollHorizontal(-amount / f);
    }
    low += amount;
    high += amount;
    // The strip that came into view, along the edge entered.
    KvRect strip = visibleRect;
    // Taken from the rectangle after its move: scrolling 0 to 100 by 8 gives 8 to 108, and the
    // strip is 100 to 108.
    if (vertical && amount > 0)
        strip.top = strip.bottom - amount;
    else if (vertical)
        strip.bottom = strip.top - amount;
    else if (amount > 0)
        strip.left = strip.right - amount;
    else
        strip.right = strip.left - amount;
    LoadSource(strip);
    LoadShadedSource(strip);
    LoadMask(strip);
    RenderPreview(strip);
}

KvRect KvPSFilter::ScaledVisibleArea() const
{
    return Divided(visibleRect, ProxyFactor());
}

// The caller owns the new image. Its depth follows the transparency flag and so matches the bytes
// per pixel that ReadImageArea writes.
KvImage2* KvPSFilter::NewColourImage(const KvRect& area)
{
    KvImage2* image = new KvImage2;
    image->Create(area.Width(), area.Height(), withTransparency ? 32 : 24, nullptr);
    return image;
}

void KvPSFilter::DoLoadSource()
{
    KvRect area = ScaledVisibleArea();
    if (!HasArea(area))
        return;
    sourceImage.Reset(NewColourImage(area));
    ReadImageArea(area, ProxyFactor(), sourceImage.Get(), KvPoint(0, 0), true);
}

// Builds a copy of the source in which the unselected parts are darkened; without a mask there is
// nothing to shade.
void KvPSFilter::DoLoadShadedSource()
{
    if (!GetHaveMask())
        return;
    KvRect area = ScaledVisibleArea();
    if (!HasArea(area))
        return;
    int32 f = ProxyFactor();
    shadedSourceImage.Reset(NewColourImage(area));
    int16 hi = withTransparency ? 3 : 2;
    SetInRect(area);
    SetOutRect(KvRect(0, 0, 0, 0));
    SetMaskRect(area);
    SetInPlanes(0, hi);
    // Input and mask are requested together at the same factor, so that the byte at x in a mask
    // row belongs to pixel x of the source row.
    SetInputRate(f);
    SetMaskRate(f);
    AdvanceState();
    int32 bytes = hi + 1;
    const BYTE* in = static_cast<const BYTE*>(filterRecord->inData);
    const BYTE* mask = static_cast<const BYTE*>(filterRecord->maskData);
    for (int32 y = 0; y < area.Height(); ++y) {
        const BYTE* s = in + (ptrdiff_t)y * filterRecord->inRowBytes;
        const BYTE* m = mask + (ptrdiff_t)y * filterRecord->maskRowBytes;
        BYTE* d = shadedSourceImage->GetPixelAddress(0, y);
        for (int32 x = 0; x < area.Width(); ++x, s += bytes, d += bytes) {
            // Unselected pixels show at half intensity, selected ones (almost) as they are.
            int32 weight = 255 + m[x];
            // The shift divides by 512: a channel of 255 becomes 127 where the mask is 0 and 254
            // where it is 255.
            d[0] = (BYTE)((s[2] * weight) >> 9);
            d[1] = (BYTE)((s[1] * weight) >> 9);
            d[2] = (BYTE)((s[0] * weight) >> 9);
            if (bytes == 4)
                d[3] = s[3];
        }
    }
}

void KvPSFilter::DoLoadMask()
{
    if (!GetHaveMask())
        return;
    KvRect area = ScaledVisibleArea();
    if (!HasArea(area))
        return;
    KvPalette grey;
    grey.SetGreyScale();
    KvImage2* image = new KvImage2;
    maskImage.Reset(image);
    // At 8 bits deep the image matches the single bytes ReadMaskArea writes, and MakePixelBuffer
    // labels it as a mask.
    image->Create(area.Width(), area.Height(), 8, &grey);
    ReadMaskArea(area, ProxyFactor(), image, KvPoint(0, 0));
}

// Renders the reduced source into a fresh result image. The rectangle passed on is in reduced
// coordinates, whereas the tiles in FilterImage are at full size.
void KvPSFilter::DoRenderPreview()
{
    BeginRender(1);
    KvRect area = ScaledVisibleArea();
    if (!HasArea(area) || !sourceImage.Get())
        return;
    resultImage.Reset(NewColourImage(area));
    KvPSPixelBuffer in, out;
    MakePixelBuffer(sourceImage.Get(), in, true);
    MakePixelBuffer(resultImage.Get(), out, true);
    if (GetHaveMask() && maskImage.Get()) {
        KvPSPixelBuffer mask;
        MakePixelBuffer(maskImage.Get(), mask, true);
        RenderMasked(&in, &out, &mask, &area);
    } else {
        Render(&in, &out, &area);
    }
}

void KvPSFilter::LoadThumbnail(int32 width, int32 height)
{
    if (width <= 0 || height <= 0 || !HasArea(filterRect))
        return;
    int32 fy = filterRect.Height() / height, fx = filterRect.Width() / width;
    // The larger factor serves both axes, which keeps the proportions: 1000 by 600 for 100 by 100
    // gives 10 and a thumbnail of 100 by 60.
    int32 f = fy > fx ? fy : fx;
    // An area smaller than the thumbnail yields 0, which Divided could not divide by.
    if (f < 1)
        f = 1;
    KvRect area = Divided(filterRect, f);
    if (!HasArea(area))
        return;
    thumbnailImage.Reset(NewColourImage(area));
    ReadImageArea(area, f, thumbnailImage.Get(), KvPoint(0, 0), true);
}
