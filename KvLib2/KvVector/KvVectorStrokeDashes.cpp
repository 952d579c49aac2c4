// Dashed strokes: the pattern of lengths is walked along the path, positive entries drawn and the
// others gaps, and the walk carries on from one segment or curve to the next. The pen reaches
// these routines only with a pattern that advances (some entry non-zero), so the walks end.
#include <cmath>
#include <cstring>
#include <vector>

#include "KvVector/KvVectorStroke.h"
#include "platform/win32/KvThreadSlot.h"

float KvVDPDashCursor::DashNext()
{
    if (index >= count)
        index = 0;
    return lengths[index++];
}

float KvVDPDashCursor::DashStart()
{
    index = 0;
    if (phase == 0.0f)
        return 0.0f;
    float r = phase;
    float v = std::fabs(DashNext());
    while (v <= r) {
        r -= v;
        v = std::fabs(DashNext());
    }
    const float e = lengths[index - 1];
    return e > 0.0f ? e - r : e + r;
}

void KvVDPDashCursor::DashSetPhase(float remainder)
{
    if (index < 1) {
        phase = 0.0f;
        return;
    }
    float p = std::fabs(lengths[index - 1]) - remainder;
    for (int k = index - 2; k >= 0; --k)
        p += std::fabs(lengths[k]);
    phase = p;
}

void StrokeSegmentDashed(IKvPolygon* out, KvVDPLineInfo* info, KvVDPLineState* s)
{
    const float dx = s->curX - s->prevX, dy = s->curY - s->prevY;
    const float len = static_cast<float>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
    if (!(len <= KV_STROKE_MAX_SEGMENT))
        return;
    const float ux = dx * (1.0f / len), uy = dy * (1.0f / len);
    KvVDPDashCursor& dash = info->dash;
    const bool round = info->styleFlags == 0x14;
    auto piece = [&](float sx, float sy, float ex, float ey) {
        if (round)
            AddSegmentCapsule(out, &sx, &sy, &ex, &ey, &s->halfWidth);
        else
            AddSegmentQuad(out, &sx, &sy, &ex, &ey, &s->halfWidth);
    };
    float v = dash.DashStart();
    float t = std::fabs(v);
    float sx = s->prevX, sy = s->prevY;
    while (t < len) {
        if (v > 0.0f)
            piece(sx, sy, s->prevX + t * ux, s->prevY + t * uy);
        else
            sx = s->prevX + t * ux, sy = s->prevY + t * uy;
        v = dash.DashNext();
        t += std::fabs(v);
    }
    if (v > 0.0f)
        piece(sx, sy, s->curX, s->curY);
    dash.DashSetPhase(t - len);
}

namespace {

void AddRibbonEnds(IKvPolygon* out, KvVDPLineInfo* info, KvVDPLineState* s, const float* q)
{
    if (info->roundEnds) {
        // Every dash of a curve ends in two discs of up to 8192 points: a pattern of short
        // dashes and a wide pen from a file must not make one stroke add hundreds of millions,
        // so the discs come out of the stroke's point budget, as stamps do, and dashes past it
        // end square.
        const long cost = 2 * static_cast<long>(DiscPointCount(s->halfWidth));
        if (info->stampBudget < cost)
            return;
        info->stampBudget -= cost;
        float cx = (q[0] + q[2]) / 2, cy = (q[1] + q[3]) / 2;
        AddDisc(out, &cx, &cy, &s->halfWidth);
        cx = (q[4] + q[6]) / 2, cy = (q[5] + q[7]) / 2;
        AddDisc(out, &cx, &cy, &s->halfWidth);
    }
}

}  // namespace

void AddRibbonRun(IKvPolygon* out, KvVDPLineInfo* info, KvVDPLineState* s, KvVDPPointRun run, const float* q)
{
    const int c = run.end - run.first > 0 ? run.end - run.first : 0;
    static constinit KvThreadObject<std::vector<float>> t_sides;
    std::vector<float>& sides = t_sides.Get();
    if (c >= 3 && RibbonSides(run.buffer->x + run.first, run.buffer->y + run.first, c, &s->halfWidth, nullptr, sides)) {
        AddFoldedRibbon(out, run.buffer->x + run.first, run.buffer->y + run.first, c, &s->halfWidth, q);
        AddRibbonEnds(out, info, s, q);
        return;
    }
    const DWORD n = 2 * c + 4;
    float *x, *y;
    BYTE* t;
    out->AddContour(&x, &y, &t, n, false, false);
    x[0] = q[2], y[0] = q[3];
    if (c > 0) {
        const float* px = run.buffer->x + run.first;
        const float* py = run.buffer->y + run.first;
        if (c == 1 && run.first == 0) {
            // One point with no arriving chord in the buffer: offset it across the chord that
            // leaves it, or not at all when it is the only point.
            float dx = 0.0f, dy = 0.0f;
            if (run.buffer->count > 1)
                dx = px[1] - px[0], dy = py[1] - py[0];
            const float k = -s->halfWidth * KvInvSqrt(dx * dx + dy * dy);
            x[1] = px[0] - k * dy, y[1] = py[0] + k * dx;
            x[2 * c + 2] = px[0] + k * dy, y[2 * c + 2] = py[0] - k * dx;
        } else {
            OffsetPolyline(x + 1, y + 1, x + 2 * c + 2, y + 2 * c + 2, px, py, c, &s->halfWidth);
        }
    }
    x[c + 1] = q[4], y[c + 1] = q[5];
    x[c + 2] = q[6], y[c + 2] = q[7];
    x[2 * c + 3] = q[0], y[2 * c + 3] = q[1];
    std::memset(t, KV_PT_LINETO, n);
    t[0] = KV_PT_MOVETO_CLOSED;
    AddRibbonEnds(out, info, s, q);
}

namespace {

// The two normals of a dash end at (px, py) facing the direction point (ax, ay).
void EndNormals(float* q, float px, float py, float ax, float ay, float h)
{
    const float gx = ax - px, gy = ay - py;
    const float k = h * KvInvSqrt(gx * gx + gy * gy);
    q[0] = px - k * gy, q[1] = py + k * gx;
    q[2] = px + k * gy, q[3] = py - k * gx;
}

bool Near(float a, float b)
{
    return a > b - 0.1f && a < b + 0.1f;
}

}  // namespace

void StrokeCurveDashed(IKvPolygon* out, KvVDPLineInfo* info, KvVDPLineState* s, const float* e)
{
    info->roundEnds = info->styleFlags == 0x14;
    KvVDPDashCursor& dash = info->dash;
    KvVDPPointBuffer* b = s->curve.buffer;
    const int f = s->curve.first, n = s->curve.end;
    const float* bx = b->x;
    const float* by = b->y;
    const float h = s->halfWidth;
    static const float kNoEnds[8] = {};
    if (!e)
        e = kNoEnds;
    // As for segments, a curve longer than the walk's limit is skipped and leaves the pattern
    // where it stood: its walk could take millions of steps or stall at float resolution.
    double length = 0.0;
    for (int i = f + 1; i < n; ++i)
        length += std::hypot(static_cast<double>(bx[i] - bx[i - 1]), static_cast<double>(by[i] - by[i - 1]));
    if (!(length <= KV_STROKE_MAX_SEGMENT))
        return;
    float v = dash.DashStart();
    float next = std::fabs(v);
    bool firstPiece = v >= 0.0f;
    float sx = bx[f], sy = by[f];
    int si = f;
    float cx = sx, cy = sy;
    float travelled = 0.0f;
    float q[8];
    auto skipStart = [&]() {
        if (Near(bx[si], sx) && Near(by[si], sy))
            ++si;
    };
    for (int i = f + 1; i < n; ++i) {
        const float px = cx, py = cy;
        cx = bx[i], cy = by[i];
        const float dx = cx - px, dy = cy - py;
        const float len = static_cast<float>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
        travelled += len;
        const float inv = 1.0f / len;
        while (travelled > next) {
            const float back = (travelled - next) * inv;
            if (v > 0.0f) {
                const float ex = cx - back * dx, ey = cy - back * dy;
                int m = i;
                skipStart();
                if (Near(bx[m], ex) && Near(by[m], ey))
                    --m;
                float ax, ay, startX, startY;
                if (m - si > 0)
                    ax = bx[m - 1], ay = by[m - 1], startX = bx[si + 1], startY = by[si + 1];
                else
                    ax = sx, ay = sy, startX = ex, startY = ey;
                if (firstPiece) {
                    std::memcpy(q, e, 4 * sizeof(float));
                    firstPiece = false;
                } else {
                    EndNormals(q, sx, sy, startX, startY, h);
                }
                // End normals face back along the path: q4 right, q6 left of the end.
                EndNormals(q + 4, ex, ey, ax, ay, h);
                AddRibbonRun(out, info, s, {b, si, m}, q);
            } else {
                si = i;
                sx = cx - back * dx, sy = cy - back * dy;
            }
            v = dash.DashNext();
            next += std::fabs(v);
        }
    }
    if (v > 0.0f) {
        const int m = n;
        skipStart();
        float startX, startY;
        if (m - si > 1)
            startX = bx[si + 1], startY = by[si + 1];
        else
            startX = bx[n - 1], startY = by[n - 1];
        EndNormals(q, sx, sy, startX, startY, h);
        std::memcpy(q + 4, e + 4, 4 * sizeof(float));
        AddRibbonRun(out, info, s, {b, si, m}, q);
    }
    dash.DashSetPhase(next - travelled);
}
