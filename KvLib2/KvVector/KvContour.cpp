/*
 * Keeps one outline as four arrays that run in step, with x, y, type and id at the same index. An
 * index is a point's present place, while its id stays with it through inserts, removals and
 * reversal, so the methods that take an id first search for its index. The point count is held
 * apart from the array sizes: storage may be longer than the count and the id array shorter. Edits
 * such as AddPoint and SetPointById mark the cached box stale, and ComputeBounds rebuilds it on
 * demand by flattening the curves. Contours share only the two counters; a contour's own arrays
 * have no lock.
 */
#include "KvVector/KvContour.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <xmmintrin.h>

#include "KvVector/KvVectorFoundation.h"

KV_DEFINE_GUID(IID_IKvSerialContour, 0x2F506F1E, 0xB794, 0x407C, 0xBD, 0x7D, 0x9A, 0x98, 0x18, 0xAC, 0xDB, 0x9B);
KV_DEFINE_GUID(IID_IKvContour, 0x47B0C90B, 0x9630, 0x4502, 0x81, 0x14, 0x8A, 0x8A, 0x96, 0x8A, 0xDF, 0x17);
KV_DEFINE_GUID(CLSID_KvContour, 0xB1B484FF, 0x6533, 0x4FCC, 0xB2, 0x78, 0x3D, 0x00, 0x1F, 0x1B, 0x6C, 0xD1);

namespace {
// Counted for the whole process: contours are made on several threads at once.
std::atomic<DWORD> g_nextPointId{0};
std::atomic<DWORD> g_nextSerial{0};

// A null array or an empty range is left alone, so a closed contour of one point, with from and to
// both 1, passes through unharmed.
template <class T>
void ReverseRange(T* data, DWORD from, DWORD to)  // [from, to)
{
    if (data && to > from)
        std::reverse(data + from, data + to);
}
}  // namespace

// Relaxed order is enough: the atomic add alone gives concurrent callers different numbers, and no
// other data is published through the counter.
DWORD KvContour::NextPointId() { return g_nextPointId.fetch_add(1, std::memory_order_relaxed); }
DWORD KvContour::NextSerial() { return g_nextSerial.fetch_add(1, std::memory_order_relaxed); }

// ---------------------------------------------------------------------------------------------
// Bezier flattening

int KvFlattenContourCubic(const float* x, const float* y, DWORD i, DWORD count, float cx[4], float cy[4],
                          float* outX, float* outY)
{
    // The segment runs from point i - 1 to point i + 2, so i must be at least 1 and i + 1 must be
    // below count. With count 6, i = 3 ends at point 5, but i = 4 has controls 4 and 5 and ends at
    // point 0, closing the outline.
    const DWORD end = (i + 2 < count) ? i + 2 : 0;
    cx[0] = x[i - 1], cx[1] = x[i], cx[2] = x[i + 1], cx[3] = x[end];
    cy[0] = y[i - 1], cy[1] = y[i], cy[2] = y[i + 1], cy[3] = y[end];
    float step;
    int n;
    ComputeBezierSteps(step, n, cx, cy, nullptr, 0.01f, 0.3f);
    // The callers' output arrays are sized by this limit, and FlattenBezier writes n points, both
    // ends included.
    if (n > KV_BEZIER_MAX_POINTS)
        n = KV_BEZIER_MAX_POINTS;
    FlattenBezier(outX, outY, cx, cy, step, n);
    return n;
}

// ---------------------------------------------------------------------------------------------

IKvUnknown* KvCreateContour(LONG_PTR)
{
    // The nothrow form turns a failed allocation into a null answer instead of an exception.
    KvContour* c = new (std::nothrow) KvContour();
    return c ? static_cast<IKvUnknown*>(static_cast<IKvContour*>(c)) : nullptr;
}

// Takes a serial but allocates no arrays; they get storage with the first points.
KvContour::KvContour() : m_serial(NextSerial()) {}

KvContour::KvContour(DWORD n, bool keepIds) : m_count(n), m_serial(NextSerial())
{
    m_x.SetSize(n);
    m_y.SetSize(n);
    m_types.SetSize(n);
    if (keepIds) {
        m_ids.SetSize(n);
        // Ids are handed out from the last point to the first. If the counter stands at 10 and n
        // is 3, points 0, 1 and 2 get 12, 11 and 10, so id order must not be read as point order.
        for (DWORD i = n; i-- > 0;)
            m_ids.GetData()[i] = NextPointId();
    }
}

bool KvContour::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<IKvSerialContour>(this, iid, IID_IKvSerialContour, out))
        return true;
    if (KvAnswerInterface<IKvContour>(this, iid, IID_IKvContour, out))
        return true;
    return KvUnknown::QueryInterface(iid, out);
}

// --- IKvSerialContour ------------------------------------------------------------------------

void KvContour::SetCount(DWORD n, bool keepIds)
{
    // The arrays are cut or grown to exactly n, and added elements start as zero.
    m_x.SetSize(n);
    m_y.SetSize(n);
    m_types.SetSize(n);
    if (keepIds) {
        m_ids.SetSize(n);
        // Starts at the old count, so points that stay keep their ids and only added ones get new
        // ones. This is why m_count is updated last; when shrinking, the loop does not run.
        for (DWORD i = m_count; i < n; ++i)
            m_ids.GetData()[i] = NextPointId();
    }
    m_count = n;
}

// Each out pointer may be null. The arrays handed out are the contour's own storage, so a later
// call that grows them can leave these pointers dangling.
void KvContour::GetArrays(const float** x, const float** y, const BYTE** types, DWORD* count)
{
    if (x)
        *x = m_x.GetData();
    if (y)
        *y = m_y.GetData();
    if (types)
        *types = m_types.GetData();
    if (count)
        *count = m_count;
}

void KvContour::GetArraysForWrite(float** x, float** y, BYTE** types, DWORD* count, bool geometryChanges)
{
    if (x)
        *x = m_x.GetData();
    if (y)
        *y = m_y.GetData();
    if (types)
        *types = m_types.GetData();
    if (count)
        *count = m_count;
    m_boundsValid = !geometryChanges;
}

// Grows storage but never shrinks it, and leaves the id array as it is, so the new points may have
// no ids until RenewPointIds runs. The answer is the size of the storage, which can exceed n.
DWORD KvContour::SetCountRaw(DWORD n)
{
    // The count never reaches past the storage: readers of the arrays trust it.
    if (n > m_x.GetSize())
        m_x.SetSize(n);
    if (n > m_y.GetSize())
        m_y.SetSize(n);
    if (n > m_types.GetSize())
        m_types.SetSize(n);
    m_count = n;
    return m_x.GetSize();
}

void KvContour::InsertPointsReversed(DWORD index, const float* x, const float* y, const BYTE* types, DWORD n)
{
    // Inserting at the same index each time pushes the earlier points back, which gives the
    // reversed order: A, B, C put at index 1 of P, Q makes P, C, B, A, Q.
    for (DWORD i = 0; i < n; ++i) {
        m_x.InsertAt(index, x + i, 1);
        m_y.InsertAt(index, y + i, 1);
        m_types.InsertAt(index, types + i, 1);
        DWORD id = NextPointId();
        m_ids.InsertAt(index, &id, 1);
    }
    m_count = m_types.GetSize();
    m_boundsValid = false;
}

void KvContour::InsertPointsAt(DWORD index, const float* x, const float* y, const BYTE* types, DWORD n)
{
    m_x.InsertAt(index, x, n);
    m_y.InsertAt(index, y, n);
    m_types.InsertAt(index, types, n);
    // The zeros only make room; the loop below replaces them with fresh ids.
    m_ids.InsertValue(index, 0, n);
    // InsertValue moves an index past the end back to the end, so the ids must be written there
    // too. With 4 ids, index 10 and n = 2, the array grows to 6 and at becomes 4.
    DWORD at = std::min(index, m_ids.GetSize() - n);
    for (DWORD i = 0; i < n; ++i)
        m_ids.GetData()[at + i] = NextPointId();
    m_count = m_types.GetSize();
    m_boundsValid = false;
}

void KvContour::Transform(const KvMatrixList& list)
{
#if KV_HAVE_MATRIX_LIST
    if (m_count == 0)
        return;
    list.TransformArrays(m_x.GetData(), m_y.GetData(), m_count);
    DWORD kind = list.GetKindBits();
    if (kind == 0 || kind == 1) {
        // For these kinds the box is moved instead of rebuilt. The image of the origin is the
        // shift itself, which holds only while such a list moves points without scaling or turning
        // them.
        float ox = 0, oy = 0;
        list.TransformArrays(&ox, &oy, 1);
        m_bounds[0] += ox;
        m_bounds[2] += ox;
        m_bounds[1] += oy;
        m_bounds[3] += oy;
    } else {
        m_boundsValid = false;
    }
#else
    (void)list;
    m_boundsValid = false;
#endif
}

// Old ids stop finding their points after this, so ids held by callers must be fetched again. It
// also brings the id array to the length of the count.
void KvContour::RenewPointIds()
{
    m_ids.SetSize(m_count);
    for (DWORD i = 0; i < m_count; ++i)
        m_ids.GetData()[i] = NextPointId();
}

// --- Adding and removing ---------------------------------------------------------------------

DWORD KvContour::AddPoint(const KvPoint& p, BYTE type)
{
    return AddPoint(static_cast<float>(p.x), static_cast<float>(p.y), type);
}

DWORD KvContour::AddPoint(const KvFloatPoint& p, BYTE type) { return AddPoint(p.x, p.y, type); }

DWORD KvContour::AddPoint(float x, float y, BYTE type)
{
    // ElementAt grows the array when needed and otherwise overwrites, so elements left behind by
    // Clear are reused.
    m_x.ElementAt(m_count) = x;
    m_y.ElementAt(m_count) = y;
    m_types.ElementAt(m_count) = type;
    DWORD id = NextPointId();
    m_ids.ElementAt(m_count) = id;
    ++m_count;
    m_boundsValid = false;
    return id;
}

DWORD KvContour::AddPoints(const float* x, const float* y, const BYTE* types, DWORD n, const DWORD* ids)
{
    // The source arrays must not be this contour's own, because InsertAt may move the storage
    // before it reads from them.
    m_x.InsertAt(m_count, x, n);
    m_y.InsertAt(m_count, y, n);
    m_types.InsertAt(m_count, types, n);
    // Ids passed in are stored unchecked. A duplicate would hide the later point, since
    // GetPointIndex stops at the first match.
    if (ids) {
        m_ids.InsertAt(m_count, ids, n);
    } else {
        m_ids.SetSize(m_count + n);
        for (DWORD i = 0; i < n; ++i)
            m_ids.GetData()[m_count + i] = NextPointId();
    }
    m_count += n;
    m_boundsValid = false;
    // This is the id of the last point added, or of the point that was already last when n is 0.
    return m_count ? GetPointId(m_count - 1) : KV_NO_POINT;
}

bool KvContour::RemovePointById(DWORD id)
{
    DWORD index = GetPointIndex(id);
    if (index == KV_NO_POINT)
        return false;
    RemovePoint(index);
    return true;
}

bool KvContour::RemovePoint(DWORD index)
{
    if (index >= m_count)
        return false;
    m_x.RemoveAt(index, index + 1);
    m_y.RemoveAt(index, index + 1);
    m_types.RemoveAt(index, index + 1);
    m_ids.RemoveAt(index, index + 1);
    --m_count;
    m_boundsValid = false;
    return true;
}

bool KvContour::RemovePoints(DWORD index, DWORD n)
{
    if (index >= m_count || n == 0)
        return false;
    // The sum is capped so that a huge n cannot wrap round to a small end: index 5 with n
    // 0xFFFFFFFF gives end 0xFFFFFFFF, and RemoveAt then cuts that to the array's size.
    DWORD end = (n > 0xFFFFFFFFu - index) ? 0xFFFFFFFFu : index + n;
    m_x.RemoveAt(index, end);
    m_y.RemoveAt(index, end);
    m_types.RemoveAt(index, end);
    m_ids.RemoveAt(index, end);
    m_count = std::min(m_x.GetSize(), m_types.GetSize());
    m_boundsValid = false;
    return true;
}

// Only the count drops. The storage stays allocated, so refilling the contour with AddPoint need
// not allocate again.
void KvContour::Clear() { m_count = 0; }

bool KvContour::InsertPoint(DWORD beforeId, const float& x, const float& y, BYTE type)
{
    // The no-point value means append here, whereas an id that is merely unknown fails below.
    if (beforeId == KV_NO_POINT) {
        AddPoint(x, y, type);
        return true;
    }
    DWORD index = KvContour::GetPointIndex(beforeId);
    if (index == KV_NO_POINT)
        return false;  // no point to insert before: nothing changes
    m_x.InsertAt(index, &x, 1);
    m_y.InsertAt(index, &y, 1);
    m_types.InsertAt(index, &type, 1);
    DWORD id = NextPointId();
    m_ids.InsertAt(index, &id, 1);
    ++m_count;
    m_boundsValid = false;
    return true;
}

DWORD KvContour::InsertPoints(DWORD beforeId, const float* x, const float* y, const BYTE* types, DWORD n)
{
    // An id that is not found, the no-point value included, inserts nothing; there is no append
    // case as in InsertPoint.
    DWORD index = GetPointIndex(beforeId);
    if (index == KV_NO_POINT)
        return KV_NO_POINT;
    m_x.InsertAt(index, x, n);
    m_y.InsertAt(index, y, n);
    m_types.InsertAt(index, types, n);
    m_ids.InsertValue(index, 0, n);
    for (DWORD i = 0; i < n; ++i)
        m_ids.GetData()[index + i] = NextPointId();
    m_count += n;
    m_boundsValid = false;
    return GetPointId(m_count - 1);
}

// --- Reading and finding ---------------------------------------------------------------------

DWORD KvContour::GetPointIndex(DWORD id)
{
    const DWORD* ids = m_ids.GetData();
    // Both limits matter: the id array can be shorter than the count after SetCountRaw, and longer
    // after Clear, when its tail holds ids of dropped points. The search is linear, so each call
    // by id costs time in proportion to the contour's length.
    DWORD n = std::min(m_count, m_ids.GetSize());
    for (DWORD i = 0; i < n; ++i)
        if (ids[i] == id)
            return i;
    return KV_NO_POINT;
}

DWORD KvContour::GetPointById(DWORD id, KvFloatPoint& out, BYTE* type)
{
    return GetPointById(id, out.x, out.y, type);
}

DWORD KvContour::GetPointById(DWORD id, float& x, float& y, BYTE* type)
{
    // The qualified name fixes the call to this class's search, even if a derived class overrides
    // GetPointIndex. On a miss the outputs stay untouched.
    DWORD i = KvContour::GetPointIndex(id);
    if (i == KV_NO_POINT)
        return KV_NO_POINT;
    x = m_x.GetData()[i];
    y = m_y.GetData()[i];
    if (type)
        *type = m_types.GetData()[i];
    return i;
}

DWORD KvContour::GetPointId(DWORD index)
{
    return (index < m_count && index < m_ids.GetSize()) ? m_ids.GetData()[index] : KV_NO_POINT;
}

DWORD KvContour::GetNextPointId(DWORD id)
{
    DWORD i = KvContour::GetPointIndex(id);
    // Neighbours do not wrap: the last point has no next one and the first no previous one, even
    // on a closed contour.
    return (i != KV_NO_POINT && i + 1 < m_count) ? GetPointId(i + 1) : KV_NO_POINT;
}

DWORD KvContour::GetPreviousPointId(DWORD id)
{
    DWORD i = KvContour::GetPointIndex(id);
    return (i != KV_NO_POINT && i > 0) ? GetPointId(i - 1) : KV_NO_POINT;
}

DWORD KvContour::GetLastPoint(float* x, float* y, BYTE* type)
{
    if (m_count == 0)
        return KV_NO_POINT;
    DWORD i = m_count - 1;
    // The coordinates are written only when both pointers are given; the type is independent of
    // them.
    if (x && y) {
        *x = m_x.GetData()[i];
        *y = m_y.GetData()[i];
    }
    if (type)
        *type = m_types.GetData()[i];
    return GetPointId(i);
}

DWORD KvContour::GetFirstPoint(float* x, float* y, BYTE* type)
{
    if (m_count == 0)
        return KV_NO_POINT;
    if (x && y) {
        *x = m_x.GetData()[0];
        *y = m_y.GetData()[0];
    }
    if (type)
        *type = m_types.GetData()[0];
    return GetPointId(0);
}

DWORD KvContour::FindPointNear(const KvFloatPoint& p, const float& tol)
{
    const float* x = m_x.GetData();
    const float* y = m_y.GetData();
    // Tests a square, not a circle, and control points count too. The borders are excluded: around
    // 10 with tolerance 0.5, 9.5 itself misses, and a tolerance of 0 finds nothing. The first
    // match in point order wins, not the nearest.
    for (DWORD i = 0; i < m_count; ++i)
        if (p.x - tol < x[i] && x[i] < p.x + tol && p.y - tol < y[i] && y[i] < p.y + tol)
            return GetPointId(i);
    return KV_NO_POINT;
}

// --- Changing points -------------------------------------------------------------------------

DWORD KvContour::SetPointById(DWORD id, const KvFloatPoint& p, const BYTE* type)
{
    return SetPointById(id, p.x, p.y, type);
}

DWORD KvContour::SetPointById(DWORD id, const float& x, const float& y, const BYTE* type)
{
    DWORD i = KvContour::GetPointIndex(id);
    if (i == KV_NO_POINT)
        return KV_NO_POINT;
    m_x.GetData()[i] = x;
    m_y.GetData()[i] = y;
    // A null type keeps the point's present one.
    if (type)
        m_types.GetData()[i] = *type;
    m_boundsValid = false;
    return i;
}

void KvContour::OffsetPointById(DWORD id, const KvFloatPoint& delta)
{
    DWORD i = KvContour::GetPointIndex(id);
    if (i == KV_NO_POINT)
        return;
    m_x.GetData()[i] += delta.x;
    m_y.GetData()[i] += delta.y;
    m_boundsValid = false;
}

void KvContour::Offset(float dx, float dy)
{
    float* x = m_x.GetData();
    float* y = m_y.GetData();
    for (DWORD i = 0; i < m_count; ++i) {
        x[i] += dx;
        y[i] += dy;
    }
    // A shift moves the box by the same amount, so a valid one is kept without flattening the
    // curves again. A stale one needs no update.
    if (m_boundsValid) {
        m_bounds[0] += dx;
        m_bounds[2] += dx;
        m_bounds[1] += dy;
        m_bounds[3] += dy;
    }
}

void KvContour::SetClosed(bool closed)
{
    // The state lives only in the type of point 0. Contours of one or two points are left as they
    // are.
    if (m_count > 2)
        m_types.GetData()[0] = closed ? KV_PT_MOVETO_CLOSED : KV_PT_MOVETO_OPEN;
}

bool KvContour::IsClosed() { return m_count > 0 && m_types.GetData()[0] == KV_PT_MOVETO_CLOSED; }

void KvContour::Reverse()
{
    if (m_count == 0)
        return;
    const bool open = m_types.GetData()[0] == KV_PT_MOVETO_OPEN;
    // A closed contour keeps point 0 as its start and reverses the rest: 0, 1, 2, 3 becomes 0, 3,
    // 2, 1. Controls 1 and 2 then end at point 0 by the wrap in KvFlattenContourCubic, so the same
    // curve is drawn backwards.
    const DWORD from = open ? 0 : 1;
    ReverseRange(m_x.GetData(), from, m_count);
    ReverseRange(m_y.GetData(), from, m_count);
    ReverseRange(m_types.GetData(), from, m_count);
    // Ids move with their points, which is possible only when each point has one.
    if (m_ids.GetSize() >= m_count)
        ReverseRange(m_ids.GetData(), from, m_count);
    // Reversing an open contour carries the move-to type to the end. Move-to, cubic, cubic,
    // line-to first becomes line-to, cubic, cubic, move-to, and the swap puts the move-to back in
    // front.
    if (open)
        std::swap(m_types.GetData()[0], m_types.GetData()[m_count - 1]);
}

// --- Bounds and copies -----------------------------------------------------------------------

void KvContour::GetBounds(KvFloatRect& out) { ComputeBounds(out); }

void KvContour::ComputeBounds(KvFloatRect& out)
{
    if (!m_boundsValid) {
        // With no points there is nothing to measure: out keeps whatever the caller had in it.
        if (m_count == 0)
            return;
        const float* x = m_x.GetData();
        const float* y = m_y.GetData();
        const BYTE* t = m_types.GetData();
        float l = x[0], r = x[0], tp = y[0], b = y[0];
        auto extend = [&](float px, float py) {
            l = std::min(l, px);
            r = std::max(r, px);
            tp = std::min(tp, py);
            b = std::max(b, py);
        };
        float fx[KV_BEZIER_MAX_POINTS], fy[KV_BEZIER_MAX_POINTS];
        DWORD i = 1;
        while (i < m_count) {
            // A lone control point at the end has no segment to form: it counts as on-curve.
            if (t[i] == KV_PT_CUBIC && i + 1 < m_count) {
                float cx[4], cy[4];
                // Curves are measured by their flattened points, as control points can lie well
                // outside. For (0,0), (0,4), (4,4), (4,0) the bottom comes out at about 2.98, not
                // 4; the true curve reaches 3, so the box can fall slightly short.
                const int n = KvFlattenContourCubic(x, y, i, m_count, cx, cy, fx, fy);
                for (int k = 0; k < n; ++k)
                    extend(fx[k], fy[k]);
                // Steps over both controls and the end point, which the flattening already
                // covered. When the segment wraps to point 0, this passes the count and ends the
                // loop.
                i += 3;
            } else {
                extend(x[i], y[i]);
                ++i;
            }
        }
        m_bounds[0] = l;
        m_bounds[1] = tp;
        m_bounds[2] = r;
        m_bounds[3] = b;
        m_boundsValid = true;
    }
    out.left = m_bounds[0];
    out.top = m_bounds[1];
    out.right = m_bounds[2];
    out.bottom = m_bounds[3];
}

void KvContour::CopyFrom(const KvInterfacePtr<IKvContour>& source)
{
    // Copying from itself must stop here, because the arrays are emptied before the source is
    // read.
    if (!source.IsValid() || source.Get() == static_cast<IKvContour*>(this))
        return;
    IKvContour* src = source.Get();
    const DWORD n = src->GetPointCount();
    // Empties all four arrays, ids included, so that no old elements remain behind the copied
    // ones.
    SetCount(0, true);
    m_x.InsertAt(0, src->GetXArray(), n);
    m_y.InsertAt(0, src->GetYArray(), n);
    m_types.InsertAt(0, src->GetTypeArray(), n);
    if (const DWORD* ids = src->GetIdArray()) {
        // A contour extended without ids holds fewer ids than points: copy only what it has.
        DWORD have = n;
        if (KvContour* plain = dynamic_cast<KvContour*>(src))
            have = std::min(n, plain->m_ids.GetSize());
        m_ids.InsertAt(0, ids, have);
    }
    m_count = n;
    // The copy takes over the source's serial as well as its point ids, so neither tells the two
    // contours apart.
    m_serial = src->GetSerial();
    KvFloatRect box;
    src->GetBounds(box);
    m_bounds[0] = box.left;
    m_bounds[1] = box.top;
    m_bounds[2] = box.right;
    m_bounds[3] = box.bottom;
    m_boundsValid = true;
}

KvInterfacePtr<IKvContour> KvContour::Clone()
{
    KvInterfacePtr<IKvContour> copy(static_cast<IKvContour*>(new KvContour()));
    // CopyFrom replaces the serial that the constructor has just drawn, so each clone uses up a
    // number that it does not keep.
    copy->CopyFrom(KvInterfacePtr<IKvContour>(static_cast<IKvContour*>(this), true));
    return copy;
}
