// The pens that draw no offsets: pen-item stamps at the pattern's boundaries (plain or
// scattered), random spray discs, and the calligraphic nib.
#include <cmath>

#include "KvApp/KvRandomNumberManager.h"
#include "KvVector/KvVectorPenItem.h"
#include "KvVector/KvVectorStroke.h"

namespace {

// The distance along the path from one spray disc to the next, whatever the pen's width.
constexpr float kSprayStep = 5.0f;

// The squares are summed in float, so a very long vector gives infinity and a coordinate that is
// not a number gives NaN; the segment routines turn both away with their length test.
float Length(float dx, float dy)
{
    return static_cast<float>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
}

float NextRandom(KvVDPLineInfo* info)
{
    // Without a generator the answer is 0.5, the value at which the scatter formulas shift
    // nothing: h * 0.5 - h * 0.5 is 0.
    return info->random ? info->random->NextFloat(info->randomCursor) : 0.5f;
}

// Both stamping kinds along a segment; scatter moves each stamp by random values.
void StampSegment(KvVDPLineInfo* info, KvVDPLineState* s, bool scatter)
{
    IKvVectorPenItem* item = info->item;
    if (!item)
        return;
    const float dx = s->curX - s->prevX, dy = s->curY - s->prevY;
    const float len = Length(dx, dy);
    // Written as a negated <= so that a NaN length is refused along with one that is too long. The
    // dash phase then stays as it was.
    if (!(len <= KV_STROKE_MAX_SEGMENT))
        return;
    // A length of 0 makes these NaN, but the loop below is then never entered, since t starts at 0
    // or more.
    const float ux = dx * (1.0f / len), uy = dy * (1.0f / len);
    const float angle = DirectionAngle(dx, dy);
    const float h = s->halfWidth;
    KvVDPDashCursor& dash = info->dash;
    // t is the distance of the next stamp from the segment's start. With a length of 10, a start
    // of 3 and steps of 4, stamps fall at 3 and 7, t ends at 11, and a phase of 1 is left for the
    // next piece.
    float t = std::fabs(dash.DashStart());
    while (t < len && info->stampBudget > 0) {
        // The budget is tested before it is charged, so the last stamp is drawn whole even if it
        // takes the budget below 0. This also ends the loop when a dash step is 0, provided the
        // cost is positive.
        info->stampBudget -= info->stampCost;
        float x, y;
        if (scatter) {
            // The x value is drawn before the y value; swapping them would change the scatter that
            // a given random sequence produces.
            const float r1 = NextRandom(info), r2 = NextRandom(info);
            // Values from 0 to 1 move the stamp by -h/2 to h/2 on each axis: h = 8 and r1 = 0.75
            // give 6 - 4 = 2.
            x = ((h * r1 + s->prevX) - h * 0.5f) + t * ux;
            y = ((h * r2 + s->prevY) - h * 0.5f) + t * uy;
        } else {
            x = t * ux + s->prevX;
            y = t * uy + s->prevY;
        }
        item->AddPoint(x, y, angle);
        t += std::fabs(dash.DashNext());
    }
    dash.DashSetPhase(t - len);
}

// Works as StampSegment does, but measures along the flattened curve: travelled and next both
// count from the curve's first point, so the spacing runs on across the chords instead of starting
// again at each.
void StampCurve(KvVDPLineInfo* info, KvVDPLineState* s, bool scatter)
{
    IKvVectorPenItem* item = info->item;
    if (!item)
        return;
    const KvVDPPointBuffer* b = s->curve.buffer;
    const float h = s->halfWidth;
    KvVDPDashCursor& dash = info->dash;
    float cx = b->x[s->curve.first], cy = b->y[s->curve.first];
    float travelled = 0.0f;
    float next = std::fabs(dash.DashStart());
    for (int i = s->curve.first + 1; i < s->curve.end; ++i) {
        const float px = cx, py = cy;
        cx = b->x[i], cy = b->y[i];
        const float dx = cx - px, dy = cy - py;
        const float len = Length(dx, dy);
        travelled += len;
        const float angle = DirectionAngle(dx, dy);
        // A chord of no length adds nothing to travelled and cannot enter this loop, which keeps
        // the division by len away from 0.
        while (travelled > next && info->stampBudget > 0) {
            info->stampBudget -= info->stampCost;
            // The share of the chord to step back from its end. A chord of length 10 ending at 25
            // with a stamp due at 18 gives 0.7, a point three tenths along the chord.
            const float back = (travelled - next) / len;
            float x = cx - back * dx, y = cy - back * dy;
            if (scatter) {
                const float r1 = NextRandom(info), r2 = NextRandom(info);
                x = (x + h * r1) - h * 0.5f;
                y = (y + h * r2) - h * 0.5f;
            }
            item->AddPoint(x, y, angle);
            next += std::fabs(dash.DashNext());
        }
    }
    dash.DashSetPhase(next - travelled);
}

// The nib's half-vector for direction d, turned so that every piece keeps one orientation.
void NibHalfVector(const KvVDPLineInfo* info, float h, float dx, float dy, float& mx, float& my)
{
    // Must lie in -1 to 1, or the root below has a negative argument and gives NaN.
    const float c = info->nibCosine;
    const float ax = static_cast<float>(std::fabs(static_cast<double>(h * c)));
    const float ay = static_cast<float>(std::fabs(std::sqrt(1.0 - static_cast<double>(c) * c)) * h);
    mx = ax, my = -ay;
    // The sum is the cross product of (mx, my) and the direction; flipping when it is positive
    // keeps it at or below 0. With h = 5 and a cosine of 0.6 the vector is (3, -4); for direction
    // (10, 0) the sum is 40, so it becomes (-3, 4). Pieces of opposite sense would cancel where
    // they overlap under non-zero winding.
    if (ay * dx + ax * dy > 0.0f)
        mx = -mx, my = -my;
}

}  // namespace

// The polygon parameter has no name because the stamped and scattered routines add nothing to it:
// their output goes to the pen item.
void StrokeSegmentStamped(IKvPolygon*, KvVDPLineInfo* info, KvVDPLineState* s)
{
    StampSegment(info, s, false);
}

void StrokeSegmentScattered(IKvPolygon*, KvVDPLineInfo* info, KvVDPLineState* s)
{
    StampSegment(info, s, true);
}

void StrokeCurveStamped(IKvPolygon*, KvVDPLineInfo* info, KvVDPLineState* s, const float*)
{
    StampCurve(info, s, false);
}

void StrokeCurveScattered(IKvPolygon*, KvVDPLineInfo* info, KvVDPLineState* s, const float*)
{
    StampCurve(info, s, true);
}

// Draws one disc of random place and size around the given point: the centre shifts as a scattered
// stamp does, and the third value scales the radius. Each disc costs a fixed 8 rather than
// stampCost, and a spent budget returns before any random value is drawn.
void AddSprayDisc(IKvPolygon* out, const float* x, const float* y, const float* halfWidth, KvVDPLineInfo* info)
{
    if (info->stampBudget <= 0)
        return;
    info->stampBudget -= 8;
    const float h = *halfWidth;
    const float r1 = NextRandom(info), r2 = NextRandom(info), r3 = NextRandom(info);
    const float cx = (h * r1 + *x) - h * 0.5f, cy = (h * r2 + *y) - h * 0.5f, r = h * r3;
    AddDisc(out, &cx, &cy, &r);
}

void StrokeSegmentSpray(IKvPolygon* out, KvVDPLineInfo* info, KvVDPLineState* s)
{
    const float dx = s->curX - s->prevX, dy = s->curY - s->prevY;
    const float len = Length(dx, dy);
    if (!(len <= KV_STROKE_MAX_SEGMENT))
        return;
    const float ux = dx * (1.0f / len), uy = dy * (1.0f / len);
    // Every segment starts again at 0 and leaves the dash cursor alone: a length of 12 gets discs
    // at 0, 5 and 10.
    for (float t = 0.0f; t < len && info->stampBudget > 0; t += kSprayStep) {
        const float x = t * ux + s->prevX, y = t * uy + s->prevY;
        AddSprayDisc(out, &x, &y, &s->halfWidth, info);
    }
}

void StrokeCurveSpray(IKvPolygon* out, KvVDPLineInfo* info, KvVDPLineState* s, const float*)
{
    const KvVDPPointBuffer* b = s->curve.buffer;
    // The first point is read before count is looked at, so the buffer must hold at least one.
    float cx = b->x[0], cy = b->y[0];
    float travelled = 0.0f, next = 0.0f;
    for (int i = 1; i < b->count; ++i) {
        const float px = cx, py = cy;
        cx = b->x[i], cy = b->y[i];
        const float dx = cx - px, dy = cy - py;
        const float len = Length(dx, dy);
        travelled += len;
        while (travelled > next && info->stampBudget > 0) {
            const float back = (travelled - next) / len;
            const float x = cx - back * dx, y = cy - back * dy;
            AddSprayDisc(out, &x, &y, &s->halfWidth, info);
            next += kSprayStep;
        }
    }
}

void StrokeSegmentNib(IKvPolygon* out, KvVDPLineInfo* info, KvVDPLineState* s)
{
    float mx, my;
    NibHalfVector(info, s->halfWidth, s->curX - s->prevX, s->curY - s->prevY, mx, my);
    float *x, *y;
    BYTE* t;
    out->AddContour(&x, &y, &t, 4, false, false);
    // Goes across the nib at the start, along the segment, and back across at the end, so the sign
    // fixed by NibHalfVector is the sign of the piece's area.
    x[0] = s->prevX - mx, y[0] = s->prevY - my;
    x[1] = s->prevX + mx, y[1] = s->prevY + my;
    x[2] = s->curX + mx, y[2] = s->curY + my;
    x[3] = s->curX - mx, y[3] = s->curY - my;
    t[0] = KV_PT_MOVETO_CLOSED;
    t[1] = t[2] = t[3] = KV_PT_LINETO;
}

void StrokeCurveNib(IKvPolygon* out, KvVDPLineInfo* info, KvVDPLineState* s, const float*)
{
    const KvVDPPointBuffer* b = s->curve.buffer;
    const int n = s->curve.end;
    // A single point has no chord to take a direction from.
    if (n < 2)
        return;
    float *x, *y;
    BYTE* t;
    out->AddContour(&x, &y, &t, 2 * static_cast<DWORD>(n), false, false);
    for (int j = 0; j < n; ++j) {
        const int a = j < n - 1 ? j : n - 2;  // the last point takes its arriving chord
        float mx, my;
        NibHalfVector(info, s->halfWidth, b->x[a + 1] - b->x[a], b->y[a + 1] - b->y[a], mx, my);
        x[j] = b->x[j] + mx, y[j] = b->y[j] + my;
        // The second side is stored backwards so that the contour runs out along one side and home
        // along the other: with n = 3, point 0 fills slots 0 and 5, and point 2 fills slots 2 and
        // 3.
        x[2 * n - 1 - j] = b->x[j] - mx, y[2 * n - 1 - j] = b->y[j] - my;
        t[j] = t[2 * n - 1 - j] = KV_PT_LINETO;
    }
    // Set after the loop, which has written a line type to slot 0.
    t[0] = KV_PT_MOVETO_CLOSED;
}
