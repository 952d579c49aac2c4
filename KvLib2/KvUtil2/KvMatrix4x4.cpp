#include "KvUtil2/KvMatrix4x4.h"

#include "KvUtil2/KvCpu.h"
#include "KvUtil2/KvMatrix3x3.h"
#include "KvUtil2/KvMem.h"
#include "KvUtil2/KvMiniHeap.h"
#include "KvUtil2/KvRegistryHooks.h"
#include "KvUtil2/KvTrace.h"

#include <atomic>
#include <mutex>
#include <new>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#define KV_HAVE_SSE_INTRINSICS 1
#endif

const float KvMatrix4x4IdentityTable[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

KvMatrix4x4MultiplyRoutine KvMatrix4x4MultiplySlot = KvMatrix4x4MultiplyX87;
KvMatrix4x4Point2DRoutine KvMatrix4x4Point2DSlot = KvMatrix4x4Point2DX87;

namespace {

// ---- the matrix heap ----

// The heap holds matrix objects (kind and element pointer: 8 bytes on a 32-bit system, sized
// here from the class). It is the calling thread's shared heap manager's when a registry is
// attached, else a heap of the module's own. It lasts until the module ends and its last matrix
// is freed, whichever comes later: static objects made before the first matrix free theirs
// only after the module's end has begun, and must still find the heap.
KvMiniHeap* g_matrixHeap = nullptr;
IKvUnknown* g_matrixHeapManager = nullptr;  // the reference that keeps a manager's heap
std::once_flag g_matrixHeapOnce;
std::atomic<long> g_liveMatrices{0};
std::atomic<bool> g_matrixModuleEnded{false};

KvMiniHeap* OwnMatrixHeap() { return new KvMiniHeap((DWORD)sizeof(KvMatrix4x4), 100); }

void OpenMatrixHeap()
{
    const DWORD blockSize = (DWORD)sizeof(KvMatrix4x4);
    IKvUnknown* unknown = nullptr;
    if (KvRegistryThreadSingleton(CLSID_KvMiniHeapManager, &unknown) && unknown) {
        if (KvMiniHeapManager* manager = KvMiniHeapManager::FromUnknown(unknown))
            g_matrixHeap = manager->GetHeap(blockSize, 100);
        if (g_matrixHeap)
            g_matrixHeapManager = unknown;
        else
            unknown->Release();
    }
    if (!g_matrixHeap)
        g_matrixHeap = OwnMatrixHeap();
}

void CloseMatrixHeap()
{
    if (IKvUnknown* manager = std::exchange(g_matrixHeapManager, nullptr))
        manager->Release();  // the manager releases the heap
    else if (g_matrixHeap)
        g_matrixHeap->Release();
    g_matrixHeap = nullptr;
}

struct MatrixHeapCloser {
    ~MatrixHeapCloser()
    {
        g_matrixModuleEnded = true;
        if (g_liveMatrices == 0)
            CloseMatrixHeap();
    }
} g_matrixHeapCloser;

// ---- shared arithmetic ----

// Row i of out = sum over k of b[4i + k] times row k of a, summed in order k = 0..3.
inline float ProductElement(const float* a, const float* b, int i, int j)
{
    return b[4 * i] * a[j] + b[4 * i + 1] * a[4 + j] + b[4 * i + 2] * a[8 + j] + b[4 * i + 3] * a[12 + j];
}

inline float Det2(const float* m, int c1, int c2)
{
    return m[8 + c1] * m[12 + c2] - m[8 + c2] * m[12 + c1];
}

}  // namespace

// ---- multiply variants ----

void KvMatrix4x4MultiplyX87(float* out, const float* a, const float* b)
{
    float t[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            t[4 * i + j] = ProductElement(a, b, i, j);
    memcpy(out, t, sizeof t);
}

void KvMatrix4x4MultiplySSE(float* out, const float* a, const float* b)
{
#ifdef KV_HAVE_SSE_INTRINSICS
    // All of a is loaded first, so out may be a; each row of b is read before that row of out
    // is written, so out may be b.
    __m128 a0 = _mm_loadu_ps(a), a1 = _mm_loadu_ps(a + 4), a2 = _mm_loadu_ps(a + 8), a3 = _mm_loadu_ps(a + 12);
    for (int i = 0; i < 4; ++i) {
        __m128 r = _mm_mul_ps(_mm_set1_ps(b[4 * i]), a0);
        r = _mm_add_ps(r, _mm_mul_ps(_mm_set1_ps(b[4 * i + 1]), a1));
        r = _mm_add_ps(r, _mm_mul_ps(_mm_set1_ps(b[4 * i + 2]), a2));
        r = _mm_add_ps(r, _mm_mul_ps(_mm_set1_ps(b[4 * i + 3]), a3));
        _mm_storeu_ps(out + 4 * i, r);
    }
#else
    KvMatrix4x4MultiplyX87(out, a, b);
#endif
}

void KvMatrix4x4Multiply3DNow(float* out, const float* a, const float* b)
{
    // Pairs of elements (the two halves of a register), accumulated into a temporary.
    float t[16];
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; j += 2) {
            float lo = b[4 * i] * a[j], hi = b[4 * i] * a[j + 1];
            for (int k = 1; k < 4; ++k) {
                lo = lo + b[4 * i + k] * a[4 * k + j];
                hi = hi + b[4 * i + k] * a[4 * k + j + 1];
            }
            t[4 * i + j] = lo;
            t[4 * i + j + 1] = hi;
        }
    }
    memcpy(out, t, sizeof t);
}

void KvMatrix4x4Point2DX87(const float* m, float* x, float* y)
{
    float px = *x, py = *y;
    *x = m[0] * px + m[1] * py + m[3];
    *y = m[4] * px + m[5] * py + m[7];
}

void KvMatrix4x4Point2DSSE(const float* m, float* x, float* y) { KvMatrix4x4Point2DX87(m, x, y); }
void KvMatrix4x4Point2D3DNow(const float* m, float* x, float* y) { KvMatrix4x4Point2DX87(m, x, y); }

void KvMatrix4x4TransformVector3DNow(float* out, const float* vector, const float* m)
{
    // The vector as two pairs (v0, v1) and (v2, v3): each row multiplies both pairs, adds them
    // lane by lane and then adds the two lanes together.
    const float v0 = vector[0], v1 = vector[1], v2 = vector[2], v3 = vector[3];
    for (int i = 0; i < 4; ++i) {
        const float* row = m + 4 * i;
        const float lo = row[0] * v0 + row[2] * v2;
        const float hi = row[1] * v1 + row[3] * v3;
        out[i] = lo + hi;
    }
}

// By the float routines' directory of KvCpu's choice, as the float slots are.
void KvMatrix4x4::ChooseRoutines()
{
    KvCpuInit();
    const KvCpuVariant floats = KvCpuChosen().floats;
    if (floats == KvCpuVariantSSE) {
        KvMatrix4x4MultiplySlot = KvMatrix4x4MultiplySSE;
        KvMatrix4x4Point2DSlot = KvMatrix4x4Point2DSSE;
    } else if (floats == KvCpuVariant3DNow) {
        KvMatrix4x4MultiplySlot = KvMatrix4x4Multiply3DNow;
        KvMatrix4x4Point2DSlot = KvMatrix4x4Point2D3DNow;
    } else {
        KvMatrix4x4MultiplySlot = KvMatrix4x4MultiplyX87;
        KvMatrix4x4Point2DSlot = KvMatrix4x4Point2DX87;
    }
}

namespace {
struct KvMatrixStatics {
    KvMatrixStatics() { KvMatrix4x4::ChooseRoutines(); }
} g_matrixStatics;
}  // namespace

// ---- the class ----

void* KvMatrix4x4::operator new(size_t size)
{
    std::call_once(g_matrixHeapOnce, OpenMatrixHeap);
    if (!g_matrixHeap)  // closed at the module's end, and a matrix is made after all
        g_matrixHeap = OwnMatrixHeap();
    void* block = size <= g_matrixHeap->GetBlockSize() ? g_matrixHeap->Alloc(0) : nullptr;
    if (!block)
        throw std::bad_alloc();
    ++g_liveMatrices;
    return block;
}

void KvMatrix4x4::operator delete(void* block)
{
    if (!block)
        return;
    g_matrixHeap->Free(block);
    if (--g_liveMatrices == 0 && g_matrixModuleEnded)
        CloseMatrixHeap();
}

KvMatrix4x4::KvMatrix4x4() : m_kind(0), m_data(static_cast<float*>(KvAlignedAlloc(64)))
{
    memcpy(m_data, KvMatrix4x4IdentityTable, 64);
}

KvMatrix4x4::KvMatrix4x4(const KvMatrix4x4& other)
    : m_kind(other.m_kind), m_data(static_cast<float*>(KvAlignedAlloc(64)))
{
    memcpy(m_data, other.m_data, 64);
}

KvMatrix4x4::~KvMatrix4x4()
{
    KvAlignedFree(m_data);
    m_data = nullptr;
}

KvMatrix4x4& KvMatrix4x4::operator=(const KvMatrix4x4& other)
{
    m_kind = other.m_kind;
    memmove(m_data, other.m_data, 64);
    return *this;
}

bool KvMatrix4x4::operator==(const KvMatrix4x4& other) const
{
    return m_kind == other.m_kind && memcmp(m_data, other.m_data, 64) == 0;
}

void KvMatrix4x4::SetIdentity()
{
    m_kind = 0;
    memcpy(m_data, KvMatrix4x4IdentityTable, 64);
}

bool KvMatrix4x4::IsIdentity() const { return memcmp(m_data, KvMatrix4x4IdentityTable, 64) == 0; }

bool KvMatrix4x4::IsPlanar() const
{
    const float* m = m_data;
    return m[2] == 0.0f && m[6] == 0.0f && m[14] == 0.0f && m[8] == 0.0f && m[9] == 0.0f &&
           m[11] == 0.0f && m[10] == 1.0f;
}

void KvMatrix4x4::Translate(float dx, float dy, float dz)
{
    m_data[3] += dx;
    m_data[7] += dy;
    m_data[11] += dz;
    m_kind |= dz != 0.0f ? KV_MATRIX_TRANSLATE_Z : KV_MATRIX_TRANSLATE_XY;
}

void KvMatrix4x4::SetTranslation(KvMatrix4x4& m, float x, float y)
{
    m.m_data[3] = x;
    m.m_data[7] = y;
    m.m_kind |= KV_MATRIX_TRANSLATE_XY;
}

void KvMatrix4x4::Scale(float sx, float sy, float sz)
{
    if (sx == 1.0f && sy == 1.0f && sz == 1.0f)
        return;
    KvMatrix4x4 s;
    s.m_data[0] = sx;
    s.m_data[5] = sy;
    if (sz != 1.0f) {
        s.m_data[10] = sz;
        s.m_kind = KV_MATRIX_SCALE_Z;
    } else {
        s.m_kind = KV_MATRIX_SCALE_XY;
    }
    Append(s);
}

KvMatrix4x4& KvMatrix4x4::operator+=(const KvMatrix4x4& other)
{
    KvTrace("If anything actually uses this it needs updating to use matrix types \n");
    for (int i = 0; i < 16; ++i)
        m_data[i] += other.m_data[i];
    m_kind |= other.m_kind;
    return *this;
}

KvMatrix4x4& KvMatrix4x4::operator-=(const KvMatrix4x4& other)
{
    KvTrace("If anything actually uses this it needs updating to use matrix types \n");
    for (int i = 0; i < 16; ++i)
        m_data[i] -= other.m_data[i];
    m_kind |= other.m_kind;
    return *this;
}

KvMatrix4x4 KvMatrix4x4::operator+(const KvMatrix4x4& other) const
{
    KvMatrix4x4 r(*this);
    r += other;
    return r;
}

KvMatrix4x4 KvMatrix4x4::operator-(const KvMatrix4x4& other) const
{
    KvMatrix4x4 r(*this);
    r -= other;
    return r;
}

void KvMatrix4x4::Prepend(const KvMatrix4x4& other) { Combine(other, true); }

void KvMatrix4x4::Append(const KvMatrix4x4& other) { Combine(other, false); }

void KvMatrix4x4::Combine(const KvMatrix4x4& other, bool otherFirst)
{
    if (other.m_kind == 0)
        return;
    if (((m_kind | other.m_kind) & ~KV_MATRIX_TRANSLATE_XY) == 0) {
        m_data[3] += other.m_data[3];
        m_data[7] += other.m_data[7];
    } else if (otherFirst) {
        KvMatrix4x4MultiplySlot(m_data, other.m_data, m_data);  // this x other
    } else {
        KvMatrix4x4MultiplySlot(m_data, m_data, other.m_data);  // other x this
    }
    m_kind |= other.m_kind;
}

void KvMatrix4x4::TransformPoint(float* x, float* y, float* z, float* factorOut, const float* distance) const
{
    const float* m = m_data;
    float px = *x, py = *y, pz = *z;
    if (m_kind & KV_MATRIX_ROTATE_XY) {
        *x = m[0] * px + m[1] * py + m[2] * pz;
        *y = m[4] * px + m[5] * py + m[6] * pz;
        *z = m[8] * px + m[9] * py + m[10] * pz;
    } else if (m_kind & KV_MATRIX_ROTATE_Z) {
        *x = m[0] * px + m[1] * py;
        *y = m[4] * px + m[5] * py;
        if (m_kind & KV_MATRIX_SCALE_Z)
            *z = m[10] * pz;
    } else if (m_kind & (KV_MATRIX_SCALE_XY | KV_MATRIX_SCALE_Z)) {
        *x = m[0] * px;
        *y = m[5] * py;
        *z = m[10] * pz;
    }
    if (m_kind & (KV_MATRIX_TRANSLATE_XY | KV_MATRIX_TRANSLATE_Z)) {
        *x += m[3];
        *y += m[7];
        *z += m[11];
    }
    if (*z != 0.0f) {
        float factor = *distance / (*z + *distance);
        if (factorOut)
            *factorOut = factor;
        *x *= factor;
        *y *= factor;
    }
}

// Per point with TransformPoint's arithmetic: every point gets exactly the value the single
// transform gives, and no scratch storage is shared between calls or threads.
void KvMatrix4x4::TransformPoints(float* xs, float* ys, DWORD n, DWORD, float distance) const
{
    for (DWORD i = 0; i < n; ++i) {
        float z = 0.0f;
        TransformPoint(xs + i, ys + i, &z, nullptr, &distance);
    }
}

void KvMatrix4x4::TransformPointsTo(float* xs, float* ys, float* outXs, float* outYs, DWORD n) const
{
    const float distance = 1000.0f;
    for (DWORD i = 0; i < n; ++i) {
        float z = 0.0f;
        TransformPoint(xs + i, ys + i, &z, nullptr, &distance);
        outXs[i] = xs[i];
        outYs[i] = ys[i];
    }
}

void KvMatrix4x4::Invert()
{
    float src[16], out[16];
    memcpy(src, m_data, 64);
    memcpy(out, m_data, 64);
    KvMatrix4x4Inverse(out, src);
    memcpy(m_data, out, 64);
}

float KvMatrix4x4::Determinant() const { return KvMatrix4x4Determinant(m_data); }

void KvMatrix4x4::DivideByDeterminant()
{
    float recip = 1.0f / KvMatrix4x4Determinant(m_data);
    for (int i = 0; i < 16; ++i)
        m_data[i] *= recip;
}

// ---- inversion ----

void KvMatrix4x4Minor(float* out3x3, const float* m, int r, int c)
{
    int k = 0;
    for (int i = 0; i < 4; ++i) {
        if (i == r)
            continue;
        for (int j = 0; j < 4; ++j)
            if (j != c)
                out3x3[k++] = m[4 * i + j];
    }
}

float KvMatrix4x4Determinant(const float* m)
{
    float s23 = Det2(m, 2, 3), s13 = Det2(m, 1, 3), s12 = Det2(m, 1, 2);
    float s03 = Det2(m, 0, 3), s02 = Det2(m, 0, 2), s01 = Det2(m, 0, 1);
    float m00 = m[5] * s23 - m[6] * s13 + m[7] * s12;
    float m01 = m[4] * s23 - m[6] * s03 + m[7] * s02;
    float m02 = m[4] * s13 - m[5] * s03 + m[7] * s01;
    float m03 = m[4] * s12 - m[5] * s02 + m[6] * s01;
    return m[0] * m00 - m[1] * m01 + m[2] * m02 - m[3] * m03;
}

int KvMatrix4x4Inverse(float* out, const float* src)
{
    float det = KvMatrix4x4Determinant(src);
    if (Kv3DNowFabs(det) < 0.0005f)
        return 0;
    float recip = 1.0f / det;
    float t[16];
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            float minor[9];
            KvMatrix4x4Minor(minor, src, i, j);
            float cofactor = ((i + j) & 1) ? -KvMatrix3x3Determinant(minor) : KvMatrix3x3Determinant(minor);
            // The cofactor of (i, j) belongs at (j, i): the adjugate is the transposed
            // cofactor matrix.
            t[4 * j + i] = cofactor * recip;
        }
    }
    memcpy(out, t, sizeof t);
    return 1;
}
