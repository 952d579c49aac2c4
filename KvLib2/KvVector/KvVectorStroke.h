// Stroke geometry: the records through which the pen and its stroke routines talk, and the
// routines themselves. A stroke is the union of small closed pieces (quadrilaterals, capsules,
// ribbons, discs), each added to the output polygon as a contour of its own with positive signed
// area (counter-clockwise with y up), so that one non-zero fill paints the whole stroke.
#pragma once

#include <vector>

#include "KvVector/KvContour.h"
#include "KvVector/KvPolygon.h"

class IKvPolygon;

struct KvVDPPointBuffer {
    float* x = nullptr;
    float* y = nullptr;
    BYTE* types = nullptr;
    int count = 0;
    int capacity = 0;
};

// The points first .. end - 1 of a buffer.
struct KvVDPPointRun {
    KvVDPPointBuffer* buffer = nullptr;
    int first = 0;
    int end = 0;
};

// The walk of a dash pattern along a path; the phase carries the pattern position from one
// segment or curve to the next.
struct KvVDPDashCursor {
    int count = 0;
    int index = 0;
    float phase = 0.0f;
    const float* lengths = nullptr;

    // The signed length still to go in the entry the phase stands in: positive inside a dash,
    // negative or zero inside a gap.
    float DashStart();
    float DashNext();
    // After a piece of path, remainder is how far the current entry reaches past its end.
    void DashSetPhase(float remainder);
};

struct KvVDPLineInfo;
struct KvVDPLineState;

// A corner of a contour, handed to the join routines.
struct KvVDPJoinVertex {
    const float* x = nullptr;
    const float* y = nullptr;
    DWORD count = 0;
    float halfWidth = 0.0f;
    float joinExtent = 0.0f;
    DWORD index = 0;
    DWORD reserved = 0;
};

using KvVDPSegmentRoutine = void (*)(IKvPolygon* out, KvVDPLineInfo* info, KvVDPLineState* state);
using KvVDPCurveRoutine = void (*)(IKvPolygon* out, KvVDPLineInfo* info, KvVDPLineState* state, const float* ends);
using KvVDPCubicRoutine = void (*)(IKvPolygon* out, KvVDPLineInfo* info, KvVDPLineState* state, const float* x,
                                   const float* y);
using KvVDPJoinRoutine = void (*)(IKvPolygon* out, const KvVDPJoinVertex* vertex);

class IKvVectorPenItem;
class KvRandomNumberManager;

// Per-stroke information, set by the pen before it walks the contours.
struct KvVDPLineInfo {
    int roundEnds = 0;
    float curveScale = 0.0f;
    KvVDPDashCursor dash;
    int styleFlags = 0;
    KvVDPSegmentRoutine segment = nullptr;
    KvVDPCurveRoutine curve = nullptr;
    KvVDPCubicRoutine cubic = nullptr;
    KvVDPCubicRoutine quadratic = nullptr;  // reads three points: start, control, end
    KvVDPJoinRoutine join = nullptr;
    IKvVectorPenItem* item = nullptr;  // stamped by the stamping routines; may be null
    float nibCosine = 0.0f;            // direction of the calligraphic nib, within -1 .. 1
    KvRandomNumberManager* random = nullptr;
    const float* randomCursor = nullptr;
    // Points that stamps and spray discs may still add to this stroke, and what one stamp of the
    // item costs: a pattern, width or shape from a file must not make one stroke append millions
    // of shapes.
    long stampBudget = 0;
    long stampCost = 1;
};

constexpr long KV_STROKE_MAX_STAMP_POINTS = 1L << 22;

// Per-contour state: the segment being stroked and the flattened curve.
struct KvVDPLineState {
    int joinKind = 0;
    float halfWidth = 0.0f;
    float joinExtent = 0.0f;
    float prevX = 0.0f, prevY = 0.0f;
    float curX = 0.0f, curY = 0.0f;
    KvVDPPointRun curve;
    // Where the last round-ended curve put its end disc: the next curve starting there would add
    // the same disc again, and exactly coincident edges throw the coverage there far off.
    bool haveEndDisc = false;
    float endDiscX = 0.0f, endDiscY = 0.0f, endDiscRadius = 0.0f;
};

// Segments measured along their length are skipped beyond this: a stray point far off the path
// would otherwise cost a huge piece or a long walk.
constexpr float KV_STROKE_MAX_SEGMENT = 2000.0f;

// Direction of a vector measured from +y towards +x, in [0, 2pi).
float DirectionAngle(float dx, float dy);

void AddSegmentQuad(IKvPolygon* out, const float* x0, const float* y0, const float* x1, const float* y1,
                    const float* halfWidth);
void AddSegmentCapsule(IKvPolygon* out, const float* x0, const float* y0, const float* x1, const float* y1,
                       const float* halfWidth);
void AddDisc(IKvPolygon* out, const float* cx, const float* cy, const float* radius);
// The points of the disc AddDisc makes for the radius (up to 8192).
DWORD DiscPointCount(float radius);
// The right-hand offsets forward and the left-hand ones backward (the backward pointers start at
// the last element and move down).
void OffsetPolyline(float* fx, float* fy, float* bx, float* by, const float* x, const float* y, int n,
                    const float* halfWidth);

// A flattened curve's ribbon: the right-hand offsets forward and the left-hand ones back, with
// the exact end normals ends[0..7] when given (start left, start right, end right, end left).
void AddRibbon(IKvPolygon* out, const KvVDPPointBuffer* b, int n, const float* halfWidth, const float* ends);
// A ribbon's two sides in path order into `sides` (right x, right y, left x, left y, n each), the
// end points on the end normals ends[0..7] when given; answers whether a side folds back over
// itself (its offsets run against the path where the half width exceeds the curve's radius).
// Under non-zero winding the fold counts negatively and cuts a hole where another piece covers it.
bool RibbonSides(const float* x, const float* y, int n, const float* halfWidth, const float* ends,
                 std::vector<float>& sides);
// The same stroke as pieces that each have positive area: one quadrilateral per chord and a
// corner piece at every point between two chords and at the ends.
void AddFoldedRibbon(IKvPolygon* out, const float* x, const float* y, int n, const float* halfWidth,
                     const float* ends);

void StrokeSegmentPlain(IKvPolygon* out, KvVDPLineInfo* info, KvVDPLineState* state);
void StrokeCurvePlain(IKvPolygon* out, KvVDPLineInfo* info, KvVDPLineState* state, const float* ends);
void StrokeCubic(IKvPolygon* out, KvVDPLineInfo* info, KvVDPLineState* state, const float* x, const float* y);
// A quadratic segment, raised to the cubic of the same curve.
void StrokeQuadratic(IKvPolygon* out, KvVDPLineInfo* info, KvVDPLineState* state, const float* x, const float* y);

void JoinNone(IKvPolygon* out, const KvVDPJoinVertex* vertex);
void JoinBevel(IKvPolygon* out, const KvVDPJoinVertex* vertex);
void JoinRound(IKvPolygon* out, const KvVDPJoinVertex* vertex);
void JoinMiter(IKvPolygon* out, const KvVDPJoinVertex* vertex);
// Closeness of two floats by their bit patterns (units in the last place for equal exponents).
int FloatDistance(float a, float b);

void StrokeSegmentDashed(IKvPolygon* out, KvVDPLineInfo* info, KvVDPLineState* state);
void StrokeCurveDashed(IKvPolygon* out, KvVDPLineInfo* info, KvVDPLineState* state, const float* ends);
// One ribbon over a run of flattened points, with the end normals q[0..7].
void AddRibbonRun(IKvPolygon* out, KvVDPLineInfo* info, KvVDPLineState* state, KvVDPPointRun run, const float* q);

// Pen-item stamping: the item is stamped at the pattern's boundaries along the path, turned to the
// path; the scattered kind moves each stamp by up to half the half width in x and y.
void StrokeSegmentStamped(IKvPolygon* out, KvVDPLineInfo* info, KvVDPLineState* state);
void StrokeCurveStamped(IKvPolygon* out, KvVDPLineInfo* info, KvVDPLineState* state, const float* ends);
void StrokeSegmentScattered(IKvPolygon* out, KvVDPLineInfo* info, KvVDPLineState* state);
void StrokeCurveScattered(IKvPolygon* out, KvVDPLineInfo* info, KvVDPLineState* state, const float* ends);

// The spray: random discs every 5 units around the path. The calligraphic nib: a flat nib of
// fixed direction swept along the path (its pieces are clockwise, the opposite sense).
void AddSprayDisc(IKvPolygon* out, const float* x, const float* y, const float* halfWidth, KvVDPLineInfo* info);
void StrokeSegmentSpray(IKvPolygon* out, KvVDPLineInfo* info, KvVDPLineState* state);
void StrokeCurveSpray(IKvPolygon* out, KvVDPLineInfo* info, KvVDPLineState* state, const float* ends);
void StrokeSegmentNib(IKvPolygon* out, KvVDPLineInfo* info, KvVDPLineState* state);
void StrokeCurveNib(IKvPolygon* out, KvVDPLineInfo* info, KvVDPLineState* state, const float* ends);
