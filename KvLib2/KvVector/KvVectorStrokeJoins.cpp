// Corner pieces: where two segment pieces meet they leave a wedge on the outer side of the
// corner; a join routine fills it with one more contour.
#include <cmath>
#include <cstring>

#include "KvVector/KvVectorStroke.h"

namespace {

struct Corner {
    float vx, vy;    // the corner point
    float d1x, d1y;  // incoming segment
    float d2x, d2y;  // outgoing segment
    float o1x, o1y, o2x, o2y;  // the segments' directions scaled to the half width
    bool turns;      // clockwise with y up
};

Corner MakeCorner(const KvVDPJoinVertex* v)
{
    const DWORD n = v->count, i = v->index;
    DWORD prev = i == 0 ? n - 1 : i - 1, next = (i + 1) % n;
    Corner c;
    c.vx = v->x[i], c.vy = v->y[i];
    // A point repeated on the corner gives no direction: the corner is the one between the
    // nearest points that differ from it. Taken as a segment of no length, it would get a miter
    // from lines of no direction, a piece that may turn the wrong way round and cut a hole.
    for (DWORD k = 0; k < n && prev != i && v->x[prev] == c.vx && v->y[prev] == c.vy; ++k)
        prev = prev == 0 ? n - 1 : prev - 1;
    for (DWORD k = 0; k < n && next != i && v->x[next] == c.vx && v->y[next] == c.vy; ++k)
        next = (next + 1) % n;
    const float ax = v->x[prev], ay = v->y[prev], bx = v->x[next], by = v->y[next];
    c.d1x = c.vx - ax, c.d1y = c.vy - ay;
    c.d2x = bx - c.vx, c.d2y = by - c.vy;
    const float h = v->halfWidth;
    const float k1 = h * KvInvSqrt(c.d1x * c.d1x + c.d1y * c.d1y);
    const float k2 = h * KvInvSqrt(c.d2x * c.d2x + c.d2y * c.d2y);
    c.o1x = c.d1x * k1, c.o1y = c.d1y * k1;
    c.o2x = c.d2x * k2, c.o2y = c.d2y * k2;
    const float diff = DirectionAngle(c.d2x + c.d1x, c.d2y + c.d1y) - DirectionAngle(c.d1x, c.d1y);
    c.turns = (diff > 0.0f && diff < 3.1415927f) || (diff > -6.2831855f && diff < -3.1415927f);
    // Two directions a hair apart can come out as the same float angle, and the piece then turns
    // the wrong way round: a sliver of negative area that cuts a hairline out of the segments it
    // lies on. The sign of the corner's cross product decides wherever it is not 0.
    const double cross = static_cast<double>(c.d1x) * c.d2y - static_cast<double>(c.d1y) * c.d2x;
    if (cross != 0.0)
        c.turns = cross < 0.0;
    return c;
}

// The wedge between the two segment ends is narrower than this at its wide end.
constexpr double kNegligibleWedge = 1.0 / 64.0;

bool NegligibleTurn(const Corner& c)
{
    const double dx = static_cast<double>(c.o1x) - c.o2x, dy = static_cast<double>(c.o1y) - c.o2y;
    return dx * dx + dy * dy < kNegligibleWedge * kNegligibleWedge;
}

// The four offset points P1 = V + N1, P2 = V - N2, P3 = V - N1, P4 = V + N2 with the left
// normals N = (-o.y, o.x).
void OffsetPoints(const Corner& c, float px[4], float py[4])
{
    px[0] = c.vx - c.o1y, py[0] = c.vy + c.o1x;
    px[1] = c.vx + c.o2y, py[1] = c.vy - c.o2x;
    px[2] = c.vx + c.o1y, py[2] = c.vy - c.o1x;
    px[3] = c.vx - c.o2y, py[3] = c.vy + c.o2x;
}

// Adds the corner's piece of n points and writes the four offset points first, in the order
// that gives it positive area for the corner's turn.
IKvContour* AddOffsetPiece(IKvPolygon* out, const Corner& c, DWORD n, const int turnOrder[4], const int straightOrder[4],
                           float** x, float** y)
{
    BYTE* t;
    IKvContour* piece = out->AddContour(x, y, &t, n, false, false);
    float px[4], py[4];
    OffsetPoints(c, px, py);
    const int* order = c.turns ? turnOrder : straightOrder;
    for (int i = 0; i < 4; ++i)
        (*x)[i] = px[order[i]], (*y)[i] = py[order[i]];
    // A corner that hardly turns (two curves meeting smoothly) has no wedge to fill; its piece
    // would be a sliver whose edges lie on the two ends already there, and nearly coincident
    // edges of opposite sense throw the coverage of the pixels they pass through far off. The
    // piece keeps its place, shrunk to the corner point.
    if (NegligibleTurn(c))
        for (int i = 0; i < 4; ++i)
            (*x)[i] = c.vx, (*y)[i] = c.vy;
    std::memset(t, KV_PT_LINETO, n);
    t[0] = KV_PT_MOVETO_CLOSED;
    return piece;
}

const int kInOrder[4] = {0, 1, 2, 3};


// Where the line through (px, py) with direction (dx, dy) meets the line through (qx, qy) with
// slope m (vertical when qy is 0 in the caller's sense); parallel lines meet at the corner.
struct Pt {
    float x, y;
};

Pt MeetLines(float p1x, float p1y, float d1x, float d1y, float p2x, float p2y, float d2x, float d2y)
{
    if (d1x == 0.0f)
        return {p1x, p2y + (p1x - p2x) * (d2y / d2x)};
    if (d2x == 0.0f)
        return {p2x, p1y + (p2x - p1x) * (d1y / d1x)};
    const float m1 = d1y / d1x, c1 = p1y - m1 * p1x;
    const float m2 = d2y / d2x, c2 = p2y - m2 * p2x;
    if (m1 - m2 == 0.0f)
        return {0.0f, 0.0f};
    return {(c2 - c1) / (m1 - m2), (m2 * c1 - m1 * c2) / (m2 - m1)};
}

// A miter line j meets the cut line through Q perpendicular to Q.
Pt CutMiterLine(float qx, float qy, float ox, float oy, float dx, float dy)
{
    const float px = oy, py = -ox;
    if (qy == 0.0f) {
        if (dx == 0.0f)
            return {0.0f, 0.0f};  // both vertical: they do not meet
        return {qx, py + (qx - px) * (dy / dx)};
    }
    const float mc = qx / -qy;
    if (dx == 0.0f)
        return {px, (px - qx) * mc + qy};
    const float cc = qy - mc * qx, mj = dy / dx, cj = py - mj * px;
    if (mc - mj == 0.0f)
        return {0.0f, 0.0f};
    return {(cj - cc) / (mc - mj), (mj * cc - mc * cj) / (mj - mc)};
}

}  // namespace

int FloatDistance(float a, float b)
{
    int32_t A, B;
    std::memcpy(&A, &a, 4);
    std::memcpy(&B, &b, 4);
    const uint32_t ua = static_cast<uint32_t>(A), ub = static_cast<uint32_t>(B);
    const int32_t D = static_cast<int32_t>(A >= B ? ua - ub : ub - ua);
    if (D >= 0x8fffff)
        return 0xfffff;
    int M = std::abs((A & 0x7fffff) - (B & 0x7fffff));
    if ((static_cast<uint32_t>(D) >> 23) == 1)
        M *= 2;
    return M;
}

void JoinNone(IKvPolygon*, const KvVDPJoinVertex*) {}

void JoinRound(IKvPolygon* out, const KvVDPJoinVertex* v)
{
    AddDisc(out, &v->x[v->index], &v->y[v->index], &v->halfWidth);
}

void JoinBevel(IKvPolygon* out, const KvVDPJoinVertex* v)
{
    // The piece is added before any test: a corner of no width gets a degenerate one.
    static const int kStraight[4] = {0, 3, 2, 1};
    float *x, *y;
    AddOffsetPiece(out, MakeCorner(v), 4, kInOrder, kStraight, &x, &y);
}

void JoinMiter(IKvPolygon* out, const KvVDPJoinVertex* v)
{
    if (v->halfWidth == 0.0f)
        return;
    Corner c = MakeCorner(v);
    const float limit = v->halfWidth + v->joinExtent;
    static const int kStraight[4] = {1, 0, 3, 2};
    float *x, *y;
    IKvContour* piece = AddOffsetPiece(out, c, 6, kInOrder, kStraight, &x, &y);
    if (FloatDistance(c.o1x, c.o2x) < 0xffff || NegligibleTurn(c)) {
        piece->SetCountRaw(4);
        return;
    }
    if (c.turns) {
        c.o1x = -c.o1x, c.o1y = -c.o1y;
        c.o2x = -c.o2x, c.o2y = -c.o2y;
    }
    // The outer offset lines, relative to the corner point.
    const Pt I = MeetLines(c.o1y, -c.o1x, c.d1x, c.d1y, c.o2y, -c.o2x, c.d2x, c.d2y);
    const float len = static_cast<float>(std::sqrt(static_cast<double>(I.x * I.x + I.y * I.y)));
    if (len < limit) {
        x[4] = c.vx + I.x, y[4] = c.vy + I.y;
        piece->SetCountRaw(5);
        return;
    }
    const float ex = c.d1x - c.d2x, ey = c.d1y - c.d2y;
    const float q = limit * KvInvSqrt(ex * ex + ey * ey);
    const float qx = ex * q, qy = ey * q;
    const Pt I1 = CutMiterLine(qx, qy, c.o1x, c.o1y, c.d1x, c.d1y);
    const Pt I2 = CutMiterLine(qx, qy, c.o2x, c.o2y, c.d2x, c.d2y);
    const Pt& first = c.turns ? I2 : I1;
    const Pt& second = c.turns ? I1 : I2;
    x[4] = c.vx + first.x, y[4] = c.vy + first.y;
    x[5] = c.vx + second.x, y[5] = c.vy + second.y;
}
