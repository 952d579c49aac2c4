/*
 * Accumulates a placement step by step: translations add up in m_offset, while rotations, scales
 * and shears go into m_matrix. The matrix's kind steers the work. At kind 0, Rotate and Scale
 * write elements straight into the identity; otherwise they combine with what is there, so call
 * order matters. FillMatrixList finally reads the kind to decide whether the offset joins the
 * matrix or becomes a second step.
 */
#include "KvUtil2/KvTransform.h"

#include "KvUtil2/KvCpu.h"
#include "platform/win32/KvThreadSlot.h"

#include <cmath>

namespace {

struct KvTransformStatics {
    KvTransformStatics() { KvCpuInit(); }
} g_transformStatics;

// Rotations of a transform that already holds something are built here and appended. One per
// thread, so that rotations on different threads cannot mix.
KvMatrix4x4& RotationScratch()
{
    static constinit KvThreadObject<KvMatrix4x4> t_scratch;
    return t_scratch.Get();
}

// Cosine and sine of an angle given as whole tenths of a degree (rounded up), exact at the
// quarter turns. The tenths come from `tenthsSource` (the negated angle for z, whose exact sine
// at 900 tenths is therefore -1); other angles take KvSinCos of the angle itself.
void CosSin(float angle, float tenthsSource, float sineAt900, float& c, float& s)
{
    // Rounding up snaps angles just below a quarter turn: 1.57 radians is 899.54 tenths, becomes
    // 900 and yields exactly 0 and 1. The remainder below keeps its sign, so negative tenths match
    // only case 0 or go to KvSinCos.
    int t = (int)ceil((double)tenthsSource * 10.0 * 57.29578);
    t = t % 3600;
    switch (t) {
    case 0:
        c = 1.0f;
        s = 0.0f;
        return;
    case 900:
        c = 0.0f;
        s = sineAt900;
        return;
    case 1800:
        c = -1.0f;
        s = 0.0f;
        return;
    case 2700:
        c = 0.0f;
        s = -sineAt900;
        return;
    default:
        KvSinCos(&s, &c, &angle);
    }
}

}  // namespace

KvTransform::KvTransform() : m_distance(1000.0f) {}

KvTransform::KvTransform(const KvTransform& other)
    : m_matrix(other.m_matrix), m_offset(other.m_offset), m_distance(other.m_distance)
{
}

KvTransform& KvTransform::operator=(const KvTransform& other)
{
    m_matrix = other.m_matrix;
    m_offset = other.m_offset;
    m_distance = other.m_distance;
    return *this;
}

void KvTransform::Reset()
{
    m_matrix.SetIdentity();
    m_offset.Set(0.0f, 0.0f, 0.0f);
}

void KvTransform::Translate(const float& dx, const float& dy, const float& dz)
{
    m_offset.x += dx;
    m_offset.y += dy;
    if (dz != 0.0f) {
        m_offset.z += dz;
        // Marking the kind matters although no element changes: a later Rotate or Scale no longer
        // takes its kind 0 path, and FillMatrixList gives a z translation its own step.
        m_matrix.AddKind(KV_MATRIX_TRANSLATE_Z);
    } else {
        m_matrix.AddKind(KV_MATRIX_TRANSLATE_XY);
    }
}

void KvTransform::Rotate(const float& ax, const float& ay, const float& az, bool transposed)
{
    if (ax == 0.0f && ay == 0.0f && az == 0.0f)
        return;
    float cx, sx, cy, sy, cz, sz;
    CosSin(ax, ax, 1.0f, cx, sx);
    CosSin(ay, ay, 1.0f, cy, sy);
    // With az = -1.57 the negated source gives 900 tenths, and the sine becomes -1, that of az
    // itself.
    CosSin(az, -az, -1.0f, cz, sz);

    const DWORD kind = (ax == 0.0f && ay == 0.0f) ? KV_MATRIX_ROTATE_Z : KV_MATRIX_ROTATE_XY;
    const bool direct = m_matrix.GetKind() == 0;
    KvMatrix4x4& target = direct ? m_matrix : RotationScratch();
    // The scratch still holds this thread's previous rotation, so it must be cleared first.
    if (!direct)
        target.SetIdentity();
    float* m = target.GetData();
    m[0] = cy * cz;
    m[5] = sx * sy * sz + cx * cz;
    m[10] = cx * cy;
    const float r1 = cy * sz, r2 = -sy;
    const float r4 = sx * sy * cz - cx * sz, r6 = sx * cy;
    const float r8 = cx * sy * cz + sx * sz, r9 = cx * sy * sz - sx * cz;
    // Elements 0 to 2 form x', 4 to 6 y' and 8 to 10 z'. Swapping across the diagonal gives the
    // inverse rotation; the diagonal is common to both forms.
    if (!transposed) {
        m[1] = r1;
        m[2] = r2;
        m[4] = r4;
        m[6] = r6;
        m[8] = r8;
        m[9] = r9;
    } else {
        m[4] = r1;
        m[8] = r2;
        m[1] = r4;
        m[9] = r6;
        m[2] = r8;
        m[6] = r9;
    }
    if (!direct) {
        // The scratch matrix carries the rotation's kind so that Append multiplies it in.
        target.AddKind(kind);
        m_matrix.Append(target);
    }
    // On the direct path this is the only mark; without it the next Rotate or Scale would
    // overwrite the rotation.
    m_matrix.AddKind(kind);
}

// The offset is not scaled: after Translate by 10, scaling by 2 leaves it at 10.
void KvTransform::Scale(const float& sx, const float& sy, const float& sz)
{
    const bool zScaled = sz != 1.0f;
    if (m_matrix.GetKind() == 0) {
        float* m = m_matrix.GetData();
        m[0] = sx;
        m[5] = sy;
        if (zScaled) {
            m[10] = sz;
            m_matrix.AddKind(KV_MATRIX_SCALE_Z);
        } else {
            m_matrix.AddKind(KV_MATRIX_SCALE_XY);
        }
        return;
    }
    m_matrix.Scale(sx, sy, sz);
}

void KvTransform::Shear(const float& shx, const float& shy, bool compensated)
{
    if (shx == 0.0f && shy == 0.0f)
        return;
    KvMatrix4x4 s;
    s.AddKind(KV_MATRIX_ROTATE_Z);
    float* m = s.GetData();
    if (!compensated) {
        m[1] = -shx;
        m[4] = -shy;
    } else {
        // The compensated form inverts x' = x + shx y, y' = y + shy x. With both shears 0.5, k is
        // 0.75 and f 1.3333, taking (1, 0.5) back to (1, 0). A product of exactly 1 has no
        // inverse, so k becomes 0.0001 to avoid dividing by zero.
        float k = 1.0f - shx * shy;
        if (k == 0.0f)
            k = 0.0001f;
        float f = 1.0f / k;
        m[0] = f;
        m[1] = -shx * f;
        m[4] = -shy * f;
        m[5] = f;
        m[10] = f;
    }
    m_matrix.Append(s);
}

// Elements 8, 9 and 12 to 15 and the distance take no part, so 0 does not prove full equality. A
// NaN differs even from itself.
DWORD KvTransform::Compare(const KvTransform& other) const
{
    const float* a = m_matrix.GetData();
    const float* b = other.m_matrix.GetData();
    auto differ = [&](int i) { return !(a[i] == b[i]); };
    DWORD bits = 0;
    if (differ(3) || differ(7) || differ(11))
        bits |= KV_TRANSFORM_DIFFERS_TRANSLATION;
    if (differ(0) || differ(5) || differ(10))
        bits |= KV_TRANSFORM_DIFFERS_DIAGONAL;
    if (differ(1) || differ(4))
        bits |= KV_TRANSFORM_DIFFERS_XY;
    if (differ(2) || differ(6))
        bits |= KV_TRANSFORM_DIFFERS_Z;
    if (m_offset != other.m_offset)
        bits |= KV_TRANSFORM_DIFFERS_OFFSET;
    return bits;
}

KvMatrixList KvTransform::GetMatrixList() const
{
    KvMatrixList list;
    FillMatrixList(list);
    return list;
}

void KvTransform::FillMatrixList(KvMatrixList& list) const
{
    list.Set(m_matrix);
    if (m_matrix.GetKind() > KV_MATRIX_TRANSLATE_XY) {
        KvMatrix4x4 step;
        float* m = step.GetData();
        m[3] = m_offset.x;
        m[7] = m_offset.y;
        m[11] = m_offset.z;
        step.AddKind(m_offset.z != 0.0f ? KV_MATRIX_TRANSLATE_Z : KV_MATRIX_TRANSLATE_XY);
        // A step of its own, not a product: it acts after the matrix's perspective division.
        list.AppendStep(step);
    } else {
        // The kind needs no update here, since Translate has already recorded any offset it added.
        float* m = list.GetStep(0)->GetData();
        m[3] += m_offset.x;
        m[7] += m_offset.y;
        m[11] += m_offset.z;
    }
    list.SetDistance(m_distance);
}
