#include "KvVector/KvVectorDrawPen.h"

#include <cmath>

namespace {

// Dash walks step entry by entry along at most 2000 units; entries shorter than this on average
// would take millions of steps per segment, or stop advancing at float resolution, so such a
// pattern strokes solid.
constexpr double kMinMeanEntry = 0.01;

}  // namespace

KvVectorDrawPen::KvVectorDrawPen() : m_bufferX(KV_BEZIER_MAX_POINTS), m_bufferY(KV_BEZIER_MAX_POINTS)
{
    m_buffer.x = m_bufferX.data();
    m_buffer.y = m_bufferY.data();
    m_buffer.capacity = KV_BEZIER_MAX_POINTS;
    m_state.curve.buffer = &m_buffer;
}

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
        period += std::fabs(m_scaledPattern[i]);
    }
    if (!(period >= kMinMeanEntry * static_cast<double>(count)) || !std::isfinite(period))
        return false;
    float phase = s.patternOffset * f;
    if (!std::isfinite(phase))
        phase = 0.0f;
    phase = static_cast<float>(std::fmod(static_cast<double>(phase), period));
    if (phase < 0.0f)
        phase = static_cast<float>(phase + period);
    if (!(phase < period))
        phase = 0.0f;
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
    m_info.dash = KvVDPDashCursor();
    if (!s.hasStyle)
        return;
    switch (s.styleFlags) {
    case 1:
        if (m_state.joinKind == 2) {
            m_info.join = JoinNone;
            m_info.roundEnds = 1;
        }
        break;
    case 4:
    case 0x14:
        if (PreparePattern(s)) {
            m_info.segment = StrokeSegmentDashed;
            m_info.curve = StrokeCurveDashed;
            m_info.roundEnds = s.styleFlags == 0x14;
        } else {
            // A pattern that cannot advance strokes solid, with the corners of a solid pen.
            m_info.styleFlags = 1;
            if (m_state.joinKind == 2) {
                m_info.join = JoinNone;
                m_info.roundEnds = 1;
            }
        }
        break;
    default:
        break;
    }
}

void KvVectorDrawPen::Stroke(IKvPolygon* out, IKvPolygon* in, const KvVDPStrokeSettings& s)
{
    float half = s.width * 0.5f;
    if (!std::isfinite(half))
        return;
    m_state.halfWidth = half;
    m_state.joinExtent = std::isfinite(s.joinExtent) ? s.joinExtent : 0.0f;
    SelectRoutines(s);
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
    m_info.dash.lengths = nullptr;
    m_info.dash.count = 0;
}

void KvVectorDrawPen::ContourWalk(IKvPolygon* out, const float* x, const float* y, const BYTE* types, DWORD n)
{
    if (n < 2)
        return;
    KvVDPLineState& st = m_state;
    const int flags = m_info.styleFlags;
    st.curX = x[0], st.curY = y[0];
    KvVDPJoinVertex vertex{x, y, n, st.halfWidth, st.joinExtent, 0, 0};
    DWORD m = n;
    bool closingCurve = false;
    const bool closed = types[0] == KV_PT_MOVETO_CLOSED;
    if (closed) {
        if (flags == 1 || flags == 4)
            m_info.join(out, &vertex);
        if (types[n - 1] == KV_PT_CUBIC && n >= 3) {
            m = n - 2;
            closingCurve = true;
        }
    }
    for (DWORD i = 1; i < m; ++i) {
        st.prevX = st.curX, st.prevY = st.curY;
        st.curX = x[i], st.curY = y[i];
        const BYTE type = types[i];
        if (type == KV_PT_LINETO) {
            m_info.segment(out, &m_info, &st);
        } else if (type == KV_PT_CUBIC || type == 0x19) {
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
        if (flags == 1)
            join = !last || closed;
        else if (flags == 4)  // inside a drawn dash; an open contour's end is no corner
            join = (!last || closed) && m_info.dash.DashStart() > 0.0f;
        if (join) {
            vertex.index = i;
            m_info.join(out, &vertex);
        }
    }
    if (!closed)
        return;
    st.prevX = st.curX, st.prevY = st.curY;
    st.curX = x[0], st.curY = y[0];
    if (closingCurve) {
        const float cx[4] = {x[m - 1], x[m], x[m + 1], x[0]};
        const float cy[4] = {y[m - 1], y[m], y[m + 1], y[0]};
        m_info.cubic(out, &m_info, &st, cx, cy);
    } else {
        m_info.segment(out, &m_info, &st);
    }
}
