/*
 * Keeps a gradient's stops and geometry and derives from them what the renderers use: a descriptor
 * of origins, angles and scales, and a colour ramp. Setters, copies and record readers change the
 * stops and geometry; PrepareDescriptor and BuildRamp then bring the derived data up to date, and
 * a change that is not followed by them is not seen in it. The record readers parse into a
 * temporary block first and apply it only when it was read whole.
 */
#include "KvGfxLib2/KvGfxFillGraduated.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstring>

#include "KvGfxLib2/KvGfxFillColour.h"

namespace {

constexpr float kTwoPi = 6.2831853071795864769f;

// One Newton step on the bit-level first guess: the renderers' radial scale is this value, not
// an exact reciprocal square root.
float ApproxInverseSqrt(float s)
{
    DWORD bits;
    std::memcpy(&bits, &s, 4);
    // Shifting halves the exponent and the subtraction negates it, which gives a guess near
    // 1/sqrt(s). For s = 4 the guess is about 0.483, and the step below brings it to about 0.4992
    // instead of 0.5.
    const DWORD guessBits = 0x5F3759DFu - (bits >> 1);
    float y;
    std::memcpy(&y, &guessBits, 4);
    return y * (1.5f - (0.5f * s) * y * y);
}

// A parsed class block, committed to the fill only when the whole record was there.
struct GraduatedBlock {
    LONG count = 0;
    LONG shape = 0;
    WORD angle = 0;
    float param1 = 0, param2 = 0, param3 = 0;
    KvRect rect;
    KvFloatPoint centre{0, 0};
    LONG centreMode = 0;
    // Tells a record without a centre mode from one that stores 0, so that the fill can keep its
    // own mode.
    bool hasCentreMode = false;
    BYTE reverse = 0;
    std::vector<COLORREF> colours;
    std::vector<LONG> positions;
    bool hasAlphaPart = false;
    std::vector<DWORD> alphas;
};

// The block after the base block; layout by flags of the record's version. False on a short
// record or counts that do not fit it.
bool ReadGraduatedBlock(KvGfxFillRecordReader& r, GraduatedBlock& b, bool legacy, bool centreMode,
                        bool alphaPart)
{
    b.count = r.I32();
    b.shape = r.I32();
    b.angle = r.U16();
    b.param1 = r.F32();
    // Legacy records hold this parameter as a float, the others as a 16-bit whole number.
    b.param2 = legacy ? r.F32() : float(r.U16());
    b.param3 = r.F32();
    b.rect.left = r.I32();
    b.rect.top = r.I32();
    b.rect.right = r.I32();
    b.rect.bottom = r.I32();
    b.centre.x = r.F32();
    b.centre.y = r.F32();
    if (centreMode) {
        b.centreMode = r.I32();
        b.hasCentreMode = true;
    }
    b.reverse = r.U8();
    // Checked before the vectors are sized, so a damaged count cannot ask for a huge allocation.
    // Each stop takes 8 bytes, a colour and a position, so 3 stops need 24. All colours come
    // first, then all positions.
    if (!r.Ok() || b.count < 0 || !r.Has(size_t(b.count) * 8))
        return false;
    b.colours.resize(size_t(b.count));
    b.positions.resize(size_t(b.count));
    for (auto& c : b.colours)
        c = r.U32();
    for (auto& p : b.positions)
        p = r.I32();
    if (alphaPart) {
        b.hasAlphaPart = true;
        const LONG alphaCount = r.I32();
        // The alphas belong to the stops one for one; any other count is not a record we wrote.
        if (!r.Ok() || (alphaCount != 0 && alphaCount != b.count) || !r.Has(size_t(alphaCount) * 4))
            return false;
        b.alphas.resize(size_t(alphaCount));
        for (auto& a : b.alphas)
            a = r.U32();
    }
    return r.Ok();
}

// A record read whole becomes the fill's stops and geometry; the fill then prepares itself.
void ApplyBlock(KvGfxFillGraduated& g, GraduatedBlock& b)
{
    g.colours = std::move(b.colours);
    g.positions = std::move(b.positions);
    g.shape = b.shape;
    g.angle = b.angle;
    g.param1 = b.param1;
    g.param2 = b.param2;
    g.param3 = b.param3;
    g.rect = b.rect;
    g.centre = b.centre;
    if (b.hasCentreMode)
        g.centreMode = b.centreMode;
    g.reverse = b.reverse;
    if (b.hasAlphaPart) {
        // An alpha count of 0 in the record turns alphas off.
        g.useAlphas = b.alphas.empty() ? 0 : 1;
        g.alphas = std::move(b.alphas);
    } else if (g.useAlphas) {
        // The record has no alpha part but the fill uses alphas: they are fitted to the new stop
        // count, with 0 for added stops.
        g.alphas.resize(g.colours.size(), 0);
    }
    const KvRect prepared = g.rect;
    g.PrepareDescriptor(&prepared);
    g.BuildRamp();
}

}  // namespace

// The fill owns the ramp; the pointer in the descriptor only refers to it.
KvGfxFillGraduated::~KvGfxFillGraduated() { delete[] m_ramp; }

bool KvGfxFillGraduated::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<IKvGfxFillGraduated>(this, iid, IID_IKvGfxFillGraduated, out))
        return true;
    return KvGfxFill::QueryInterface(iid, out);
}

// Replaces the colours and keeps the other lists at the same length: added stops get position 255
// and, with alphas in use, alpha 0. A negative count or a null list empties the fill. The ramp is
// not rebuilt here, so SetPositions or BuildRamp has to follow.
void KvGfxFillGraduated::SetColours(const COLORREF* values, LONG count)
{
    if (count < 0 || (count > 0 && !values))
        count = 0;
    // GetColours hands out this very storage, and a vector may not be assigned from its own
    // elements; in that case only the length changes.
    if (values != colours.data())
        colours.assign(values, values + count);
    else
        colours.resize(size_t(count));
    positions.resize(size_t(count), 255);
    if (useAlphas)
        alphas.resize(size_t(count), 0);
}

// The pointer leads into the fill's own vector, so edits through it change the stops directly. It
// becomes invalid when the vector reallocates.
void KvGfxFillGraduated::GetColours(COLORREF** out, LONG* count)
{
    if (out)
        *out = colours.data();
    if (count)
        *count = StopCount();
}

// Reads as many values as there are colours, so SetColours must come first. A null list, or the
// fill's own one, only rebuilds the ramp, which suits positions edited in place.
void KvGfxFillGraduated::SetPositions(const LONG* values)
{
    if (values && values != positions.data())
        positions.assign(values, values + colours.size());
    BuildRamp();
}

void KvGfxFillGraduated::GetPositions(LONG** out, LONG* count)
{
    if (out)
        *out = positions.data();
    if (count)
        *count = StopCount();
}

void KvGfxFillGraduated::SetUseAlphas(bool use)
{
    useAlphas = use ? 1 : 0;
    // Turning alphas on again keeps the values already there; only an empty list is filled with
    // one 0 for each stop.
    if (!use)
        alphas.clear();
    else if (alphas.empty())
        alphas.assign(colours.size(), 0);
}

// Makes the positions ascend within 0 to 255, as BuildRamp needs. If one had to be corrected, the
// whole set is spread evenly: 0, 200, 100 becomes 0, 127, 255.
void KvGfxFillGraduated::SanitisePositions()
{
    bool changed = false;
    LONG prev = 0;
    for (auto& p : positions) {
        if (p < prev) {
            p = prev;
            changed = true;
        }
        if (p > 255) {
            p = 255;
            changed = true;
        }
        prev = p;
    }
    // A single stop has no spread: it keeps its clamped position.
    const LONG n = StopCount();
    if (changed && n > 1)
        for (LONG i = 0; i < n; ++i)
            positions[size_t(i)] = i * 255 / (n - 1);
}

// Writes length entries and moves the cursor past them. The end colour itself is not reached,
// because the next segment starts with it: red 0 to 255 over 4 entries gives 0, 63, 127, 191. Two
// stops at the same place give a length of 0, and so a hard edge.
void KvGfxFillGraduated::WriteRampSegment(DWORD** cursor, LONG length, COLORREF from, COLORREF to)
{
    if (length <= 0)
        return;
    const LONG fr = from & 0xFF, fg = (from >> 8) & 0xFF, fb = (from >> 16) & 0xFF;
    const LONG tr = to & 0xFF, tg = (to >> 8) & 0xFF, tb = (to >> 16) & 0xFF;
    DWORD* at = *cursor;
    for (LONG k = 0; k < length; ++k) {
        // A COLORREF has red in its low byte while a ramp entry has blue there, so the channels
        // change places.
        const LONG b = (fb * (length - k) + tb * k) / length;
        const LONG g = (fg * (length - k) + tg * k) / length;
        const LONG r = (fr * (length - k) + tr * k) / length;
        // The fourth byte carries no colour, but the 32-bit renderers store whole entries: it is
        // written as 0 so that full and partial coverage agree on it.
        const DWORD fourth = 0;
        *at++ = DWORD(b) | DWORD(g) << 8 | DWORD(r) << 16 | fourth << 24;
    }
    *cursor = at;
}

// Builds a new ramp from the stops, then frees the old one. Pointers to the old ramp die here,
// which is why the descriptor is updated in the same step.
void KvGfxFillGraduated::BuildRamp()
{
    DWORD* ramp = new DWORD[KvGfxGradientRampAllocated]();
    positions.resize(colours.size(), 255);
    SanitisePositions();
    DWORD* at = ramp;
    LONG prev = 0;
    const LONG n = StopCount();
    for (LONG i = 0; i < n; ++i) {
        // Position 0 maps to entry 0 and 255 to the full ramp length, so the segments together
        // never pass the end.
        const LONG p = positions[size_t(i)] * KvGfxGradientRampLength / 255;
        // The first segment uses the first colour at both ends, which fills the ramp evenly up to
        // the first stop.
        WriteRampSegment(&at, p - prev, colours[size_t(i > 0 ? i - 1 : 0)], colours[size_t(i)]);
        prev = p;
    }
    // Without stops the ramp stays black rather than reading a colour that is not there.
    const COLORREF last = n > 0 ? colours[size_t(n - 1)] : 0;
    WriteRampSegment(&at, KvGfxGradientRampLength - prev, last, last);
    delete[] m_ramp;
    m_ramp = ramp;
    descriptor.ramp = ramp;
}

// Takes over the rectangle and works out the descriptor from it and the current shape, angle,
// centre and parameters. It must run again after any of these change. The ramp is left alone.
void KvGfxFillGraduated::PrepareDescriptor(const KvRect* r)
{
    KvGfxGradientDescriptor& d = descriptor;
    rect = *r;
    // A rectangle from a record may span more than a LONG holds: sizes and centre are worked in
    // 64 bits and the sizes kept within LONG.
    const auto clampLong = [](long long v) {
        return (LONG)std::clamp<long long>(v, std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max());
    };
    const long long wide = (long long)rect.right - rect.left, high = (long long)rect.bottom - rect.top;
    const LONG w = clampLong(wide);
    const LONG h = clampLong(high);
    const LONG cx = clampLong(rect.left + (wide >> 1));
    const LONG cy = clampLong(rect.top + (high >> 1));
    d.originX = float(cx);
    d.originY = float(cy);
    d.height = h;
    d.width = w;
    d.inverseWidth = 1.0f / float(w);
    float hx = 0, hy = 0;
    if (centreMode == 0) {
        hx = float(w / 2);
        hy = float(h / 2);
    } else if (centreMode == 1) {
        // The centre is in percent, with 50 as the middle. For a width of 200 and centre.x of 75
        // the origin moves 50 to the right, and hx becomes 100 + 50 = 150, the distance to the
        // farther side.
        d.centreOffsetX = (centre.x - 50.0f) * float(w) / 100.0f;
        d.centreOffsetY = (centre.y - 50.0f) * float(h) / 100.0f;
        d.originX += d.centreOffsetX;
        d.originY += d.centreOffsetY;
        hx = float(w / 2) + std::fabs(float(cx) - d.originX);
        hy = float(h / 2) + std::fabs(float(cy) - d.originY);
    }
    // About one over the distance from the origin to the farthest corner: hx = 30 and hy = 40 give
    // nearly 1/50.
    d.radialScale = ApproxInverseSqrt(hx * hx + hy * hy);
    d.angularFactor = param2;
    d.radialFactor = shape == KvGfxGradientRings ? param2 / 10.0f : param1;
    d.radiusOffset = param3;
    d.reverse = reverse;
    const LONG a = angle % 360;
    d.angle = float(a) / 360.0f * kTwoPi;
    if (shape != KvGfxGradientLinear)
        return;

    // Linear gradients measure from a corner instead of the centre, and the reverse flag set above
    // is replaced by one that follows from the angle.
    d.originX = float(rect.left);
    d.originY = float(rect.top);
    const LONG a2 = (a + 270) % 360;
    d.angle = float(a2) / 360.0f * kTwoPi;
    // Horizontal runs, split off because the general case divides by the slope, which is 0 here. A
    // fill angle of 90 gives 0 and runs forward; 270 gives 180 and runs reversed.
    if (a2 == 0 || a2 == 180) {
        d.slope = 0;
        d.reverse = a2 == 180;
        d.linearScale = d.inverseWidth;
    } else if (a2 == 90 || a2 == 270) {
        d.slope = 0.1f;
        d.inverseSlope = 0;
        d.reverse = a2 == 270;
        d.linearScale = 1.0f / float(h);
    } else {
        const float m = std::tan(d.angle);
        d.slope = m;
        d.inverseSlope = 1.0f / m;
        d.slopeFactor = 1.0f / (m + 1.0f / m);
        // Directions between 90 and 270 lie on the same lines as the opposite ones and are walked
        // backwards.
        d.reverse = a2 > 90 && a2 < 270;
        float px, py;
        // With a negative slope the gradient spans the projections of the bottom-left and
        // top-right corners; otherwise it spans those of the top-left and bottom-right ones.
        if (a2 % 180 > 90) {
            d.originY = float(rect.bottom);
            d.pointX = float(h) * d.slopeFactor;
            d.pointY = m * d.pointX;
            px = float(w) * d.inverseSlope * d.slopeFactor;
            py = px * m;
        } else {
            d.pointX = d.pointY = 0;
            // The projection of the bottom-right corner onto the gradient line. For a 100 by 100
            // rectangle and slope 1, slopeFactor is 0.5 and the point is (100, 100), so
            // linearScale becomes 1/141.4.
            px = (float(h) + float(w) * d.inverseSlope) * d.slopeFactor;
            py = px * m;
        }
        const float ex = d.pointX - px, ey = d.pointY - py;
        d.linearScale = 1.0f / std::sqrt(ex * ex + ey * ey);
    }
}

// Looks at shape and angle only, so presets that differ just in their parameters share a code:
// after SetPreset(6) and SetPreset(9) the result is 6 both times.
LONG KvGfxFillGraduated::GetPresetCode()
{
    switch (shape) {
    case KvGfxGradientLinear:
        switch (angle) {
        case 0: return 1;
        case 45: return 2;
        case 90: return 0;
        case 135: return 3;
        default: return 14;
        }
    case KvGfxGradientBox: return 4;
    case KvGfxGradientRadial: return 5;
    case KvGfxGradientAngular: return 5;
    case KvGfxGradientAngleSine: return 6;
    case KvGfxGradientSpiral: return 7;
    case KvGfxGradientTwirl: return 8;
    case KvGfxGradientRings: return 12;
    case KvGfxGradientSquaredRings: return 13;
    case KvGfxGradientSingleColour: return 15;
    default: return 0;
    }
}

// Sets fields only; the descriptor follows at the next PrepareDescriptor. The centre and reverse
// are reset even when the preset is out of range.
void KvGfxFillGraduated::SetPreset(LONG preset)
{
    centre = KvFloatPoint{0.0f, 0.0f};
    reverse = 0;
    // shape, angle (-1 keeps), parameters (NaN keeps), reverse
    struct Row {
        LONG shape;
        LONG angle;
        float p1, p2, p3;
        BYTE reverse;
    };
    const float keep = NAN;
    static const Row rows[16] = {
        {KvGfxGradientLinear, 180, keep, keep, keep, 0},
        {KvGfxGradientLinear, 90, keep, keep, keep, 0},
        {KvGfxGradientLinear, 135, keep, keep, keep, 0},
        {KvGfxGradientLinear, 225, keep, keep, keep, 0},
        {KvGfxGradientBox, -1, keep, keep, keep, 0},
        {KvGfxGradientRadial, -1, keep, keep, keep, 0},
        {KvGfxGradientAngleSine, 0, 0.6f, 1.0f, 10.0f, 0},
        {KvGfxGradientSpiral, 0, 9.0f, 1.0f, 5.0f, 0},
        {KvGfxGradientTwirl, 0, 0.004f, 1.0f, 10.0f, 1},
        {KvGfxGradientAngleSine, 0, 0.7f, 3.0f, 20.0f, 1},
        {KvGfxGradientSpiral, 0, 14.0f, 3.0f, 0.0f, 1},
        {KvGfxGradientTwirl, 37, 0.001f, 3.0f, 20.0f, 0},
        {KvGfxGradientRings, -1, 0.8f, 8.0f, 28.0f, 0},
        {KvGfxGradientSquaredRings, -1, 0.3f, keep, 50.0f, 0},
        {KvGfxGradientLinear, -1, keep, keep, keep, 0},
        {KvGfxGradientSingleColour, -1, keep, keep, keep, 0},
    };
    if (preset < 0 || preset > 15)
        return;
    // The preset number is the row index. Preset 13, for example, sets param1 to 0.3 and param3 to
    // 50 but keeps param2 and the angle.
    const Row& row = rows[preset];
    shape = row.shape;
    if (row.angle >= 0)
        angle = WORD(row.angle);
    if (!std::isnan(row.p1))
        param1 = row.p1;
    if (!std::isnan(row.p2))
        param2 = row.p2;
    if (!std::isnan(row.p3))
        param3 = row.p3;
    reverse = row.reverse;
}

void KvGfxFillGraduated::CopyFrom(IKvGfxFill* source)
{
    KvGfxFill::CopyFrom(source);
    if (auto* s = dynamic_cast<KvGfxFillGraduated*>(source)) {
        if (s == this)
            return;
        colours = s->colours;
        positions = s->positions;
        useAlphas = s->useAlphas;
        alphas = s->useAlphas ? s->alphas : std::vector<DWORD>();
        shape = s->shape;
        angle = s->angle;
        param1 = s->param1;
        param2 = s->param2;
        param3 = s->param3;
        rect = s->rect;
        centre = s->centre;
        reverse = s->reverse;
        centreMode = s->centreMode;
        // The derived data is built anew rather than copied, since the source's descriptor points
        // to a ramp that the source owns.
        const KvRect r = rect;
        PrepareDescriptor(&r);
        BuildRamp();
        return;
    }
    KvInterfacePtr<IKvGfxFillColour> colour;
    if (!source || !source->QueryInterface(IID_IKvGfxFillColour, &colour) || !colour)
        return;
    const COLORREF c = colour->GetColour();
    // From a colour fill, an empty gradient gets two equal stops at 0 and 255. One that has stops
    // changes only the first and keeps the rest.
    if (colours.empty()) {
        const COLORREF two[2] = {c, c};
        const LONG spread[2] = {0, 255};
        SetColours(two, 2);
        SetPositions(spread);
    } else {
        colours[0] = c;
    }
    SetShape(KvGfxGradientSingleColour);
    const DWORD a = colour->GetAlpha();
    if (a == 0) {
        SetUseAlphas(false);
    } else {
        // Turning alphas on provides an entry for each stop, so the first one exists when it is
        // set.
        if (!useAlphas)
            SetUseAlphas(true);
        alphas[0] = a;
    }
    // The first colour changed: the ramp shows it at once rather than at the next build.
    BuildRamp();
}

KvInterfacePtr<IKvGfxFill> KvGfxFillGraduated::Clone()
{
    KvInterfacePtr<IKvGfxFill> copy;
    auto* fill = new KvGfxFillGraduated;
    copy.Attach(fill);
    fill->CopyFrom(this);
    return copy;
}

bool KvGfxFillGraduated::IsEqual(IKvGfxFill* other)
{
    auto* o = dynamic_cast<KvGfxFillGraduated*>(other);
    if (!KvGfxFill::IsEqual(other) || !o || o->StopCount() != StopCount())
        return false;
    return o->colours == colours && o->positions == positions && o->shape == shape && o->angle == angle &&
           o->param1 == param1 && o->param2 == param2 && o->param3 == param3 && o->rect == rect &&
           o->centre.x == centre.x && o->centre.y == centre.y && o->reverse == reverse;
}

KvInterfacePtr<IKvGfxBrush> KvGfxFillGraduated::CreateBrush() { return CreateBrushOf(CLSID_KvGfxBrushGraduated); }

// Writes version 4, whose field order ReadRecordWithin depends on. Two stops without alphas take
// 82 bytes, and the buffer must have room for the whole record.
void KvGfxFillGraduated::WriteRecord(BYTE** cursor)
{
    KvGfxFillRecordWriter w(*cursor);
    w.U32(GetRecordSize());
    w.U8(KvGfxFillRecordGraduated);
    w.U8(4);
    WriteBase(w);
    w.I32(StopCount());
    w.I32(shape);
    w.U16(angle);
    w.F32(param1);
    // The fraction is lost here: 3.7 is saved as 3. The legacy form keeps the float.
    w.U16(WORD(LONG(param2)));
    w.F32(param3);
    w.I32(rect.left);
    w.I32(rect.top);
    w.I32(rect.right);
    w.I32(rect.bottom);
    w.F32(centre.x);
    w.F32(centre.y);
    w.I32(centreMode);
    w.U8(reverse);
    for (COLORREF c : colours)
        w.U32(c);
    for (LONG p : positions)
        w.I32(p);
    if (useAlphas) {
        // The alpha list must be as long as the stop list, because the reader refuses a count that
        // is neither 0 nor the stop count.
        w.I32(StopCount());
        for (DWORD a : alphas)
            w.U32(a);
    } else {
        w.I32(0);
    }
    *cursor = w.Cursor();
}

// The legacy form has no place for tag, blend kind, centre mode or alphas. Unlike the colour
// fill's block, this one has no padding after the three base bytes.
void KvGfxFillGraduated::WriteLegacy(BYTE** cursor)
{
    KvGfxFillRecordWriter w(*cursor);
    w.U32(KvGfxFillRecordGraduated);
    w.U32(GetLegacySize());
    w.U8(opacity);
    w.U8(fillRule);
    w.U8(mapFlag);
    w.I32(StopCount());
    w.I32(shape);
    w.U16(angle);
    w.F32(param1);
    w.F32(param2);
    w.F32(param3);
    w.I32(rect.left);
    w.I32(rect.top);
    w.I32(rect.right);
    w.I32(rect.bottom);
    w.F32(centre.x);
    w.F32(centre.y);
    w.U8(reverse);
    for (COLORREF c : colours)
        w.U32(c);
    for (LONG p : positions)
        w.I32(p);
    *cursor = w.Cursor();
}

void KvGfxFillGraduated::ReadRecordWithin(const BYTE** cursor, const BYTE* end)
{
    KvGfxFillRecordReader r(*cursor, end);
    BYTE version = r.U8();
    // Version 0 is read with the layout of version 2.
    if (version == 0)
        version = 2;
    // Base block: three bytes in version 1 (no tag), seven later.
    BYTE baseOpacity = opacity, baseRule = fillRule, baseFlag = mapFlag;
    LONG baseTag = tag;
    // The base values wait in locals until the class block has been read too, so a short record
    // changes nothing.
    baseOpacity = r.U8();
    baseRule = r.U8();
    baseFlag = r.U8();
    if (version >= 2)
        baseTag = r.I32();
    GraduatedBlock b;
    // Alphas exist from version 3 on and the centre mode from version 4 on.
    if (!r.Ok() || !ReadGraduatedBlock(r, b, false, version >= 4, version >= 3)) {
        *cursor = end ? end : r.Cursor();
        return;
    }
    opacity = baseOpacity;
    fillRule = baseRule;
    mapFlag = baseFlag;
    tag = baseTag;
    *cursor = r.Cursor();
    ApplyBlock(*this, b);
}

void KvGfxFillGraduated::ReadLegacyWithin(const BYTE** cursor, const BYTE* end)
{
    KvGfxFillRecordReader r(*cursor, end);
    r.Skip(8);
    const BYTE o = r.U8(), rule = r.U8(), flag = r.U8();
    GraduatedBlock b;
    // Legacy blocks carry neither centre mode nor alphas, so the fill keeps its own centre mode
    // and its use of alphas.
    if (!r.Ok() || !ReadGraduatedBlock(r, b, true, false, false)) {
        *cursor = end ? end : r.Cursor();
        return;
    }
    opacity = o;
    fillRule = rule;
    mapFlag = flag;
    *cursor = r.Cursor();
    ApplyBlock(*this, b);
}
