/*
 * Turns a DC's pen, brush, mix mode, clip and origin into writes of raw pixel values in the
 * target's format. A Canvas gathers the target, shift, clip and mode when built; RawOf and PaintOf
 * then convert colours ahead of drawing, and Plot and Span put them down. Solid copy-mode spans go
 * through CopySpan to Fill as rows, while patterns and other modes go pixel by pixel through
 * PlotDevice. Callers must check Valid() first, because the drawing methods use the target without
 * testing it.
 */
#include "platform/gdi/KvGdiCanvas.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace kvgdi {

KvGdiDrawState* DrawStateOf(HDC dc)
{
    KvGdiDC* d = GetDCObject(dc);
    if (!d)
        return nullptr;
    if (!d->draw)
        d->draw = std::make_unique<KvGdiDrawState>();
    // The cast relies on d->draw holding nothing but a KvGdiDrawState, the type created above.
    return static_cast<KvGdiDrawState*>(d->draw.get());
}

const KvGdiPen* PenOf(HDC dc)
{
    KvGdiDC* d = GetDCObject(dc);
    return d ? Get<KvGdiPen>(d->pen) : nullptr;
}

const KvGdiBrush* BrushOf(HDC dc)
{
    KvGdiDC* d = GetDCObject(dc);
    return d ? Get<KvGdiBrush>(d->brush) : nullptr;
}

// For an unknown DC the target stays null and Valid() is false. The mix mode is copied, so a later
// change in the DC does not reach this Canvas.
Canvas::Canvas(HDC h) : dc(h)
{
    KvGdiDC* d = GetDCObject(h);
    if (!d)
        return;
    target = TargetBitmap(h);
    origin = TargetOffset(d);
    clip = ClipRects(h);
    if (KvGdiDrawState* s = DrawStateOf(h))
        rop2 = s->rop2;
}

// A top byte of 1 marks a palette index. On surfaces of up to 8 bits the index is itself the pixel
// value, so 0x01000005 gives 5; on deeper ones it is first looked up in the DC's palette.
DWORD Canvas::RawOf(COLORREF c) const
{
    const KvGdiDib& dib = target->dib;
    if ((c >> 24) == 1 && dib.bitCount <= 8)
        return c & 0xFF;
    if ((c >> 24) == 1) {
        KvGdiDC* d = GetDCObject(dc);
        PALETTEENTRY e{};
        if (d && GetPaletteEntries(d->palette, c & 0xFF, 1, &e) == 1)
            c = RGB(e.peRed, e.peGreen, e.peBlue);
    }
    // Convert through a one-pixel picture of the same format.
    DWORD scratch = 0;
    // Copying the view keeps its depth, masks and colour table, so Write converts as it would on
    // the real target. Four bytes per row hold one pixel of up to 32 bits.
    KvGdiDib one = dib;
    one.bits = reinterpret_cast<BYTE*>(&scratch);
    one.width = 1;
    one.height = 1;
    one.rowBytes = 4;
    one.topDown = true;
    one.Write(0, 0, c & 0xFFFFFF);
    return one.ReadRaw(0, 0);
}

KvGdiPaint Canvas::PaintOf(const KvGdiBrush& brush) const
{
    KvGdiPaint paint;
    // Leaving paint.pattern empty makes Patterned() false, so At never divides by a zero width or
    // height.
    if (brush.style != BS_PATTERN || brush.pattern.empty()) {
        paint.raw = RawOf(brush.colour);
        return paint;
    }
    paint.width = brush.patternWidth;
    paint.height = brush.patternHeight;
    DWORD text = 0, back = 0;
    POINT org{0, 0};
    if (const KvGdiDrawState* s = DrawStateOf(dc)) {
        text = RawOf(s->textColour);
        back = RawOf(s->bkColour);
        org = s->brushOrigin;
    }
    // The brush origin is in device coordinates: the pattern stays put when the viewport moves.
    const KvGdiDC* d = GetDCObject(dc);
    // For example, a brush origin of (2, 0) with a device origin of (100, 50) anchors the pattern
    // at target pixel (102, 50).
    paint.anchor = POINT{org.x + (d ? d->deviceOrigin.x : 0), org.y + (d ? d->deviceOrigin.y : 0)};
    paint.pattern.reserve(brush.pattern.size());
    for (COLORREF c : brush.pattern)
        paint.pattern.push_back(brush.monochrome ? (c ? back : text) : RawOf(c));
    return paint;
}

void Canvas::PlotDevice(LONG x, LONG y, DWORD raw) const
{
    const KvGdiDib& dib = target->dib;
    if (x < 0 || y < 0 || x >= dib.width || y >= dib.height)
        return;
    if (clip && !ClipContains(dc, x, y))
        return;
    // Shifting a 32-bit value by 32 is undefined, hence the separate case. The mask trims
    // inversions to the pixel's size: ~0x0F on 8 bits becomes 0xF0.
    DWORD mask = dib.bitCount >= 32 ? 0xFFFFFFFFu : ((1u << dib.bitCount) - 1);
    DWORD d = dib.ReadRaw(x, y);
    DWORD v;
    switch (rop2) {
    case R2_BLACK: v = 0; break;
    case R2_WHITE: v = mask; break;
    case R2_NOP: return;
    case R2_NOT: v = ~d; break;
    // Drawing the same value twice restores the pixel: 0x0F ^ 0x3C is 0x33, and 0x33 ^ 0x3C is
    // 0x0F again.
    case R2_XORPEN: v = d ^ raw; break;
    case R2_NOTXORPEN: v = ~(d ^ raw); break;
    case R2_MERGEPEN: v = d | raw; break;
    case R2_MASKPEN: v = d & raw; break;
    case R2_NOTCOPYPEN: v = ~raw; break;
    default: v = raw; break;
    }
    dib.WriteRaw(x, y, v & mask);
}

void Canvas::Span(LONG x0, LONG x1, LONG y, DWORD raw) const
{
    if (rop2 == R2_COPYPEN) {
        CopySpan(x0 + origin.x, x1 + origin.x, y + origin.y, raw);
        return;
    }
    for (LONG x = x0; x < x1; ++x)
        PlotDevice(x + origin.x, y + origin.y, raw);
}

void Canvas::Span(LONG x0, LONG x1, LONG y, const KvGdiPaint& paint) const
{
    if (!paint.Patterned()) {
        Span(x0, x1, y, paint.raw);
        return;
    }
    const LONG ty = y + origin.y;
    for (LONG x = x0; x < x1; ++x) {
        // The pattern's anchor is in target coordinates, so the lookup uses the shifted position.
        const LONG tx = x + origin.x;
        PlotDevice(tx, ty, paint.At(tx, ty));
    }
}

// A copy-pen span in device pixels: what the pixels get does not depend on what they held, so
// the span is cut to the picture and to each clip rectangle (writing twice where they overlap
// changes nothing) and whole-byte formats are written as rows.
void Canvas::CopySpan(LONG x0, LONG x1, LONG y, DWORD raw) const
{
    const KvGdiDib& dib = target->dib;
    if (y < 0 || y >= dib.height)
        return;
    x0 = std::max<LONG>(x0, 0);
    x1 = std::min<LONG>(x1, dib.width);
    if (x0 >= x1)
        return;
    const DWORD mask = dib.bitCount >= 32 ? 0xFFFFFFFFu : ((1u << dib.bitCount) - 1);
    raw &= mask;
    // A null clip means no restriction; an empty list of rectangles paints nothing.
    if (!clip) {
        Fill(x0, x1, y, raw);
        return;
    }
    for (const RECT& r : *clip)
        if (y >= r.top && y < r.bottom) {
            const LONG a = std::max<LONG>(x0, r.left), b = std::min<LONG>(x1, r.right);
            if (a < b)
                Fill(a, b, y, raw);
        }
}

// Writes without any checks: CopySpan has already cut the span to the picture and the clip, and
// raw to the pixel's size.
void Canvas::Fill(LONG x0, LONG x1, LONG y, DWORD raw) const
{
    const KvGdiDib& dib = target->dib;
    BYTE* row = dib.Row(y);
    switch (dib.bitCount) {
    case 8:
        std::memset(row + x0, (int)raw, (size_t)(x1 - x0));
        return;
    case 24:
        for (BYTE* p = row + 3 * x0; p < row + 3 * x1; p += 3) {
            p[0] = (BYTE)raw;
            p[1] = (BYTE)(raw >> 8);
            p[2] = (BYTE)(raw >> 16);
        }
        return;
    case 32:
        for (LONG x = x0; x < x1; ++x)
            std::memcpy(row + 4 * x, &raw, 4);
        return;
    default:
        for (LONG x = x0; x < x1; ++x)
            dib.WriteRaw(x, y, raw);
    }
}

// Each period must equal the sum of its lengths (9 + 6 + 3 + 6 = 24), or the stroke's search could
// run past the table. The tables are static, so the returned pointer stays valid.
const KvGdiDashes* DashesOf(const KvGdiPen& pen)
{
    // The cosmetic styles of one-pixel pens, in pixels along the line.
    static const KvGdiDashes kDash{2, {18, 6}, 24};
    static const KvGdiDashes kDot{2, {1, 1}, 2};
    static const KvGdiDashes kDashDot{4, {9, 6, 3, 6}, 24};
    static const KvGdiDashes kDashDotDot{6, {9, 3, 3, 3, 3, 3}, 24};
    if (pen.width > 1)
        return nullptr;
    switch (pen.style) {
    case PS_DASH: return &kDash;
    case PS_DOT: return &kDot;
    case PS_DASHDOT: return &kDashDot;
    case PS_DASHDOTDOT: return &kDashDotDot;
    default: return nullptr;
    }
}

// Keeps references to the canvas and dashes, so both must outlive the stroke.
KvGdiStyledStroke::KvGdiStyledStroke(const Canvas& canvas, const KvGdiPen& pen, const KvGdiDashes& dashes)
    : m_canvas(canvas), m_dashes(dashes), m_pen(canvas.RawOf(pen.colour))
{
    const KvGdiDrawState* s = DrawStateOf(canvas.dc);
    m_opaqueGaps = s && s->bkMode == OPAQUE;
    m_gap = s ? canvas.RawOf(s->bkColour) : 0;
}

// Finds the current length by subtracting those before it: at position 16 of {9, 6, 3, 6}, 16 - 9
// - 6 = 1 falls in entry 2. Even entries are dashes, odd ones gaps.
void KvGdiStyledStroke::operator()(LONG x, LONG y)
{
    int at = m_position, i = 0;
    while (at >= m_dashes.lengths[i]) {
        at -= m_dashes.lengths[i];
        ++i;
    }
    // Advances for gaps and clipped pixels too, so clipping does not shift the pattern.
    m_position = (m_position + 1) % m_dashes.period;
    if (i % 2 == 0)
        m_canvas.Plot(x, y, m_pen);
    else if (m_opaqueGaps)
        m_canvas.Plot(x, y, m_gap);
}

}  // namespace kvgdi
