#include "KvUtil2/KvMatrix3x3.h"

#include "KvUtil2/KvCpu.h"

#include <cstring>

namespace {

inline float ProductElement(const float* a, const float* b, int i, int j)
{
    return a[3 * i] * b[j] + a[3 * i + 1] * b[3 + j] + a[3 * i + 2] * b[6 + j];
}

// Writes each row of out right after reading that row of a, so out may be a.
void MultiplyByRows(KvMatrix3x3& out, const KvMatrix3x3& a, const KvMatrix3x3& b)
{
    for (int i = 0; i < 3; ++i) {
        float row[3] = {a.m[3 * i], a.m[3 * i + 1], a.m[3 * i + 2]};
        for (int j = 0; j < 3; ++j)
            out.m[3 * i + j] = row[0] * b.m[j] + row[1] * b.m[3 + j] + row[2] * b.m[6 + j];
    }
}

}  // namespace

float KvMatrix3x3Determinant(const float* m)
{
    return m[0] * (m[4] * m[8] - m[7] * m[5]) - m[1] * (m[3] * m[8] - m[6] * m[5]) +
           m[2] * (m[7] * m[3] - m[6] * m[4]);
}

bool KvMatrix3x3Invert(KvMatrix3x3& out, const KvMatrix3x3& src)
{
    const KvMatrix3x3 s = src;  // read whole before anything is written
    float det = KvMatrix3x3Determinant(s);
    if (Kv3DNowFabs(det) < 0.0005f) {
        static const KvMatrix3x3 identity = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
        out = identity;
        return false;
    }
    const float* m = s.m;
    // Element (i, j) is the cofactor of (j, i) divided by the determinant; the negative
    // cofactors are written as the reversed difference so that a zero stays +0.
    out.m[0] = (m[4] * m[8] - m[5] * m[7]) / det;
    out.m[1] = (m[2] * m[7] - m[1] * m[8]) / det;
    out.m[2] = (m[1] * m[5] - m[2] * m[4]) / det;
    out.m[3] = (m[5] * m[6] - m[3] * m[8]) / det;
    out.m[4] = (m[0] * m[8] - m[2] * m[6]) / det;
    out.m[5] = (m[2] * m[3] - m[0] * m[5]) / det;
    out.m[6] = (m[3] * m[7] - m[4] * m[6]) / det;
    out.m[7] = (m[1] * m[6] - m[0] * m[7]) / det;
    out.m[8] = (m[0] * m[4] - m[1] * m[3]) / det;
    return true;
}

void KvMatrix3x3TransformPointX87(const KvMatrix3x3& m, float* x, float* y)
{
    float px = *x, py = *y;
    *x = m.m[0] * px + m.m[1] * py + m.m[2];
    *y = m.m[3] * px + m.m[4] * py + m.m[5];
}

void KvMatrix3x3TransformPointSSE(const KvMatrix3x3& m, float* x, float* y) { KvMatrix3x3TransformPointX87(m, x, y); }
void KvMatrix3x3TransformPoint3DNow(const KvMatrix3x3& m, float* x, float* y) { KvMatrix3x3TransformPointX87(m, x, y); }

void KvMatrix3x3MultiplyX87(KvMatrix3x3& out, const KvMatrix3x3& a, const KvMatrix3x3& b)
{
    KvMatrix3x3 t;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            t.m[3 * i + j] = ProductElement(a.m, b.m, i, j);
    out = t;
}

void KvMatrix3x3MultiplySSE(KvMatrix3x3& out, const KvMatrix3x3& a, const KvMatrix3x3& b) { MultiplyByRows(out, a, b); }

// Reads b again for every row, exactly as the SSE form does.
void KvMatrix3x3Multiply3DNow(KvMatrix3x3& out, const KvMatrix3x3& a, const KvMatrix3x3& b) { MultiplyByRows(out, a, b); }

// By the float routines' directory of KvCpu's choice, as the float slots are.
KvMatrix3x3Routines KvMatrix3x3ChooseRoutines()
{
    KvCpuInit();
    const KvCpuVariant floats = KvCpuChosen().floats;
    if (floats == KvCpuVariantSSE)
        return {KvMatrix3x3TransformPointSSE, KvMatrix3x3MultiplySSE};
    if (floats == KvCpuVariant3DNow)
        return {KvMatrix3x3TransformPoint3DNow, KvMatrix3x3Multiply3DNow};
    return {KvMatrix3x3TransformPointX87, KvMatrix3x3MultiplyX87};
}
