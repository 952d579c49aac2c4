/*
 * Strokes the contours of one polygon into another by choosing routines for the pen's style and
 * walking each contour with them. Stroke sets the state up in a fixed order: width, random cursor,
 * routines, then the items that are stamped along the line or at its vertices. ContourWalk then
 * feeds each line or curve to the chosen routine through m_info and m_state, adding joins and caps
 * as it goes. Dash position and stamp budget live in m_info, so they are shared by the contours of
 * one Stroke call.
 */
#include "KvVector/KvVectorDrawPen.h"

#include <algorithm>
#include <cmath>

#include "KvApp/KvApp.h"
#include "KvVector/KvVectorPenItemSingleContour.h"

namespace {

// Dash walks step entry by entry along at most 2000 units; entries shorter than this on average
// would take millions of steps per segment, or stop advancing at float resolution, so such a
// pattern strokes solid.
constexpr double kMinMeanEntry = 0.01;
constexpr float kTwoPi = 6.2831855f;
// Nibs and stamps are sized from the pen width; the same bound as a disc's points.
constexpr int kMaxNibQuarterSteps = 1024;

// A solid stroke, for styles whose pattern cannot space their dashes or stamps.
void StrokeSolid(KvVDPLineInfo& info, int joinKind)
{
    // Setting styleFlags to 1 matters as much as the routines: ContourWalk tests it to decide on
    // joins, so a dash or stamp style that falls back gets its corners. For join kind 2 the join
    // call is made empty and roundEnds is set instead.
    info.segment = StrokeSegmentPlain;
    info.curve = StrokeCurvePlain;
    info.styleFlags = 1;
    if (joinKind == 2) {
        info.join = JoinNone;
        info.roundEnds = 1;
    }
}

// Direction of the contour at point i: mode 1 takes the chord to the next point, 2 the chord from
// the previous one, any other value the chord between both neighbours. For (0,0), (10,0), (10,10),
// mode 3 at point 1 uses (10,10), while at point 2 it falls back to mode 2 and uses (0,10).
float CapAngle(const float* x, const float* y, DWORD i, DWORD n, int mode)
{
    // A neighbour the contour does not have falls back to the chord on the other side.
    if (mode != 2 && i + 1 >= n)
        mode = 2;
    if (mode != 1 && i == 0)
        mode = 1;
    // A lone point has neither neighbour; without this exit the mode 1 branch would read past the
    // arrays.
    if (i + 1 >= n && i == 0)
        return 0.0f;
    float dx, dy;
    if (mode == 1)
        dx = x[i + 1] - x[i], dy = y[i + 1] - y[i];
    else if (mode == 2)
        dx = x[i] - x[i - 1], dy = y[i] - y[i - 1];
    else
        dx = x[i + 1] - x[i - 1], dy = y[i + 1] - y[i - 1];
    return DirectionAngle(dx, dy);
}

}  // namespace

KvVectorDrawPen::KvVectorDrawPen() : m_bufferX(KV_BEZIER_MAX_POINTS), m_bufferY(KV_BEZIER_MAX_POINTS)
{
    // m_buffer keeps raw pointers into the two vectors, and the curve state a pointer to m_buffer,
    // so the vectors must not be resized afterwards.
    m_buffer.x = m_bufferX.data();
    m_buffer.y = m_bufferY.data();
    m_buffer.capacity = KV_BEZIER_MAX_POINTS;
    m_state.curve.buffer = &m_buffer;
}

// Must run before the style is applied, since StrokeSolid and the dash case override the join and
// roundEnds set here. An out-of-range kind is replaced before it can index the table.
void KvVectorDrawPen::SelectJoin(int joinKind)
{
    m_info.roundEnds = 0;
    if (joinKind < 0 || joinKind > 3)
        joinKind = KV_JOIN_DEFAULT;
    m_state.joinKind = joinKind;
    static const KvVDPJoinRoutine kJoins[4] = {JoinNone, JoinBevel, JoinRound, JoinMiter};
    m_info.join = kJoins[joinKind];
    m_info.cubic = StrokeCubic;
    m_info.quadratic = StrokeQuadratic;
}

// Scales the pattern and brings its offset into 0 up to the period; false means the caller must
// stroke solid. With units 1, width 2, pattern {3, 1} and offset 5, the entries become 6 and 2,
// the period 8 and the phase 10 mod 8 = 2; offset -1 gives -2, then 6.
bool KvVectorDrawPen::PreparePattern(const KvVDPStrokeSettings& s)
{
    const size_t count = s.pattern.size();
    if (count == 0)
        return false;
    float f = 1.0f;
    if (s.patternUnits == 1)
        f = s.width;
    m_scaledPattern.resize(count);
    double period = 0.0;
    for (size_t i = 0; i < count; ++i) {
        m_scaledPattern[i] = s.pattern[i] * f;
        if (!std::isfinite(m_scaledPattern[i]))
            return false;
        // A negative entry counts by its magnitude, so it cannot cancel the others and shrink the
        // period.
        period += std::fabs(m_scaledPattern[i]);
    }
    // The limit is on the mean: two entries of 0.004 sum to 0.008, below 0.02, and are refused.
    if (!(period >= kMinMeanEntry * static_cast<double>(count)) || !std::isfinite(period))
        return false;
    float phase = s.patternOffset * f;
    if (!std::isfinite(phase))
        phase = 0.0f;
    phase = static_cast<float>(std::fmod(static_cast<double>(phase), period));
    if (phase < 0.0f)
        phase = static_cast<float>(phase + period);
    // Adding the period to a tiny negative phase can round to the period itself, as -1e-9 + 8 does
    // in float; that is the pattern's start, so 0.
    if (!(phase < period))
        phase = 0.0f;
    // Points into m_scaledPattern, which must keep its size until Stroke clears the cursor.
    m_info.dash.lengths = m_scaledPattern.data();
    m_info.dash.count = static_cast<int>(count);
    m_info.dash.index = 0;
    m_info.dash.phase = phase;
    return true;
}

void KvVectorDrawPen::SelectRoutines(const KvVDPStrokeSettings& s)
{
    SelectJoin(s.joinKind);
    m_info.segment = StrokeSegmentPlain;
    m_info.curve = StrokeCurvePlain;
    m_info.styleFlags = s.hasStyle ? s.styleFlags : 0;
    // Starts from an empty cursor so that no pattern of an earlier stroke carries over.
    m_info.dash = KvVDPDashCursor();
    if (!s.hasStyle)
        return;
    // The whole value is compared, not single bits: an unlisted combination such as 5 keeps the
    // plain routines, and ContourWalk then adds no joins, as it does so only for 1 and 4.
    switch (s.styleFlags) {
    case 1:
        StrokeSolid(m_info, m_state.joinKind);
        break;
    case 4:
    case 0x14:
        if (PreparePattern(s)) {
            m_info.segment = StrokeSegmentDashed;
            m_info.curve = StrokeCurveDashed;
            // Style 0x14 gets round ends here because ContourWalk calls no join routine for it.
            m_info.roundEnds = s.styleFlags == 0x14;
        } else {
            // A pattern that cannot advance strokes solid, with the corners of a solid pen.
            StrokeSolid(m_info, m_state.joinKind);
        }
        break;
    case 2:
    case 8:
    case 0x40:
        // Stamps are spaced by the pattern as dashes are; one that cannot space them strokes solid.
        if (PreparePattern(s)) {
            const bool scatter = s.styleFlags == 0x40;
            m_info.segment = scatter ? StrokeSegmentScattered : StrokeSegmentStamped;
            m_info.curve = scatter ? StrokeCurveScattered : StrokeCurveStamped;
        } else {
            StrokeSolid(m_info, m_state.joinKind);
        }
        break;
    case 0x20:
        m_info.segment = StrokeSegmentSpray;
        m_info.curve = StrokeCurveSpray;
        break;
    case 0x80: {
        m_info.segment = StrokeSegmentNib;
        m_info.curve = StrokeCurveNib;
        // A cosine outside -1 .. 1 would give the nib NaN coordinates.
        const float c = s.rawPatternOffset;
        // The value outlives this stroke: the next one derives its random key from it.
        m_info.nibCosine = std::isfinite(c) ? std::fmax(-1.0f, std::fmin(1.0f, c)) : 0.0f;
        break;
    }
    default:
        break;
    }
}

// Keeps one nib item across strokes. The target is set each time because the output polygon may
// differ, while the contour is rebuilt only when the half width changes.
void KvVectorDrawPen::PrepareNib(IKvPolygon* out)
{
    if (!m_nib) {
        m_nib = KvNewPenItem(KV_PEN_ITEM_SINGLE_CONTOUR);
        KvInterfacePtr<IKvVectorPenItemSingleContour> nib;
        m_nib->QueryInterface(IID_IKvVectorPenItemSingleContour, &nib);
        nib->SetContour(KvInterfacePtr<IKvContour>(new KvContour));
        m_nibWidth = 0.0f;
    }
    m_nib->SetTarget(KvInterfacePtr<IKvPolygon>(out, true));
    const float h = m_state.halfWidth;
    if (m_nibWidth != h) {
        KvInterfacePtr<IKvVectorPenItemSingleContour> nib;
        m_nib->QueryInterface(IID_IKvVectorPenItemSingleContour, &nib);
        IKvContour* contour = nib->GetContour()->Get();
        // The size is tested before the cast because converting a float beyond int's range is
        // undefined. A half width of 10 gives m = 5 and 40 points, 1 gives the minimum of 8, and
        // 2048 or more stops at 8192.
        int m = std::fabs(h) >= 2.0f * kMaxNibQuarterSteps ? kMaxNibQuarterSteps : static_cast<int>(h) >> 1;
        if (m <= 0)
            m = 1;
        const DWORD n = 8 * static_cast<DWORD>(m);
        contour->SetCount(n, true);
        float *x, *y;
        BYTE* t;
        DWORD count;
        contour->GetArraysForWrite(&x, &y, &t, &count, true);
        const float step = kTwoPi / static_cast<float>(n);
        float a = 0.0f;
        x[0] = h, y[0] = 0.0f;
        for (DWORD i = 1; i < n; ++i) {
            a += step;
            x[i] = static_cast<float>(h * std::cos(static_cast<double>(a)));
            y[i] = static_cast<float>(h * std::sin(static_cast<double>(a)));
        }
        // The first point's type marks the contour as closed, so the circle needs no repeated end
        // point.
        for (DWORD i = 0; i < n; ++i)
            t[i] = i ? KV_PT_LINETO : KV_PT_MOVETO_CLOSED;
        m_nibWidth = h;
    }
    m_info.item = m_nib;
}

void KvVectorDrawPen::PrepareItems(IKvPolygon* out, const KvVDPStrokeSettings& s)
{
    // Cleared first, so a style without items cannot stamp with those of an earlier stroke.
    m_info.item = nullptr;
    m_capItem = nullptr;
    m_capFlags = 0;
    if (!s.hasStyle)
        return;
    const KvInterfacePtr<IKvPolygon> target(out, true);
    if (s.styleFlags == 2) {
        PrepareNib(out);
    } else if ((s.styleFlags == 8 || s.styleFlags == 0x40) && s.item) {
        s.item->Reset();
        s.item->SetWidth(s.width);
        s.item->SetTarget(target);
        m_info.item = s.item;
    }
    if (s.capFlags && s.capItem) {
        float w = s.width;
        // The cap is sized from the width before pen scaling: width 12 at scale 3 gives a cap
        // width of 4. This applies only when the style has an item.
        if (s.item && s.penScale != 0.0f && std::isfinite(s.penScale))
            w /= s.penScale;
        s.capItem->Reset();
        s.capItem->SetWidth(w);
        s.capItem->SetTarget(target);
        m_capItem = s.capItem;
        m_capFlags = s.capFlags;
    }
}

// m_capItem must be set; ContourWalk tests it before each call.
void KvVectorDrawPen::StampCap(const float* x, const float* y, DWORD i, DWORD n, int mode)
{
    m_capItem->AddPoint(x[i], y[i], CapAngle(x, y, i, n, mode));
}

void KvVectorDrawPen::Stroke(IKvPolygon* out, IKvPolygon* in, const KvVDPStrokeSettings& s)
{
    float half = s.width * 0.5f;
    // A width that is not finite draws nothing, as it would spoil every coordinate derived from
    // it.
    if (!std::isfinite(half))
        return;
    m_state.halfWidth = half;
    m_state.joinExtent = std::isfinite(s.joinExtent) ? s.joinExtent : 0.0f;
    if (!m_random) {
        KvApp* app = KvGetApp();
        if (!app || !app->GetSingleton(CLSID_KvRandomNumberManager, IID_IKvRandomNumberManager, &m_random, 0, true))
            m_random.Attach(new KvRandomNumberManager);
    }
    m_info.random = m_random;
    // The key comes from the previous stroke's nib direction, so a pen that draws one style
    // repeatedly repeats its sequence.
    const float key = m_info.nibCosine * 1000.0f;
    // Has to come before SelectRoutines, which may replace nibCosine; a previous value of 0.5
    // gives key 500.
    m_random->GetFloatCursor(std::isfinite(key) ? static_cast<LONG>(key) : 0, &m_info.randomCursor);
    SelectRoutines(s);
    PrepareItems(out, s);
    m_info.stampBudget = KV_STROKE_MAX_STAMP_POINTS;
    // Measured after PrepareItems has set the item's width and target; the minimum of 1 makes each
    // stamp cost something even if the item reports no points.
    m_info.stampCost = m_info.item ? std::max<long>(1, m_info.item->GetStampPointCount()) : 1;
    KvContourPosition pos = in->GetHeadPosition();
    while (pos) {
        KvInterfacePtr<IKvContour> contour = in->GetNext(pos);
        if (!contour)
            continue;
        const float* x;
        const float* y;
        const BYTE* types;
        DWORD n = 0;
        contour->GetArrays(&x, &y, &types, &n);
        ContourWalk(out, x, y, types, n);
    }
    // Drops the pointer into m_scaledPattern and the references to the items, so the pen does not
    // hold them between strokes.
    m_info.dash.lengths = nullptr;
    m_info.dash.count = 0;
    m_info.item = nullptr;
    m_capItem = nullptr;
}

void KvVectorDrawPen::ContourWalk(IKvPolygon* out, const float* x, const float* y, const BYTE* types, DWORD n)
{
    if (n < 2)
        return;
    KvVDPLineState& st = m_state;
    const int flags = m_info.styleFlags;
    st.curX = x[0], st.curY = y[0];
    st.haveEndDisc = false;
    KvVDPJoinVertex vertex{x, y, n, st.halfWidth, st.joinExtent, 0, 0};
    DWORD m = n;
    bool closingCurve = false;
    const bool closed = types[0] == KV_PT_MOVETO_CLOSED;
    if (closed) {
        // The start of a closed contour is a corner too; vertex.index is still 0 here.
        if (flags == 1 || flags == 4)
            m_info.join(out, &vertex);
        // The last two points are then the controls of a curve that ends at point 0, so the loop
        // leaves them out. With n = 6, m is 4: the loop draws the cubic 0 to 3, and the closing
        // curve uses 3, 4, 5 and 0.
        if (types[n - 1] == KV_PT_CUBIC && n >= 3) {
            m = n - 2;
            closingCurve = true;
        }
    }
    if (m_capItem && (m_capFlags & 0x1))
        StampCap(x, y, 0, n, 1);
    for (DWORD i = 1; i < m; ++i) {
        // The routines read the segment's ends from the state, so both points must be in place
        // before the call.
        st.prevX = st.curX, st.prevY = st.curY;
        st.curX = x[i], st.curY = y[i];
        const BYTE type = types[i];
        if (type == KV_PT_LINETO) {
            m_info.segment(out, &m_info, &st);
        } else if (type == KV_PT_CUBIC || type == 0x19) {
            // Number of points to skip from the first control point to the end point: a cubic met
            // at i = 1 uses points 0 to 3 and leaves i at 3, so the join and cap below fall on its
            // end.
            const DWORD step = type == KV_PT_CUBIC ? 2 : 1;
            if (i + step >= m) {
                // The segment's end point lies beyond the contour (or is the closing curve's
                // control point): stop before the incomplete segment.
                st.curX = st.prevX, st.curY = st.prevY;
                break;
            }
            (type == KV_PT_CUBIC ? m_info.cubic : m_info.quadratic)(out, &m_info, &st, &x[i - 1], &y[i - 1]);
            i += step;
            st.curX = x[i], st.curY = y[i];
        }
        const bool last = i == m - 1;
        bool join = false;
        // The last point of a closed contour still gets a join, because the closing segment
        // follows it.
        if (flags == 1)
            join = !last || closed;
        else if (flags == 4)  // inside a drawn dash; an open contour's end is no corner
            join = (!last || closed) && m_info.dash.DashStart() > 0.0f;
        if (join) {
            vertex.index = i;
            m_info.join(out, &vertex);
        }
        if (m_capItem) {
            if (last) {
                // Bit 0x2 caps the last point along the incoming direction. At inner points 0x40
                // stamps once along the chord between the neighbours and takes precedence over
                // 0x10 (outgoing) and 0x20 (incoming), which may both stamp.
                if (m_capFlags & 0x2)
                    StampCap(x, y, i, n, 2);
            } else if (m_capFlags & 0x40) {
                StampCap(x, y, i, n, 3);
            } else {
                if (m_capFlags & 0x10)
                    StampCap(x, y, i, n, 1);
                if (m_capFlags & 0x20)
                    StampCap(x, y, i, n, 2);
            }
        }
    }
    if (!closed)
        return;
    st.prevX = st.curX, st.prevY = st.curY;
    st.curX = x[0], st.curY = y[0];
    if (closingCurve) {
        // The curve routine takes four consecutive points, but this curve ends at point 0, so they
        // are gathered here. With n = 3 the loop above does nothing and this one curve is the
        // whole contour.
        const float cx[4] = {x[m - 1], x[m], x[m + 1], x[0]};
        const float cy[4] = {y[m - 1], y[m], y[m + 1], y[0]};
        m_info.cubic(out, &m_info, &st, cx, cy);
    } else {
        m_info.segment(out, &m_info, &st);
    }
}
