// Nine floats in row-major order holding a 2D affine map: x' = m0 x + m1 y + m2,
// y' = m3 x + m4 y + m5; the third row is normally (0, 0, 1). The point transform and the
// product come in processor variants that their user picks (KvMatrix3x3ChooseRoutines).
#pragma once

#include "platform/win32/KvWinTypes.h"

struct KvMatrix3x3 {
    float m[9];
};

float KvMatrix3x3Determinant(const float* m);
inline float KvMatrix3x3Determinant(const KvMatrix3x3& m) { return KvMatrix3x3Determinant(m.m); }

// out = the inverse of src (out may be src); when |det| is below 0.0005, out becomes the
// identity and the answer is false.
bool KvMatrix3x3Invert(KvMatrix3x3& out, const KvMatrix3x3& src);
inline bool KvMatrix3x3Invert(KvMatrix3x3& m) { return KvMatrix3x3Invert(m, m); }

typedef void (*KvMatrix3x3PointRoutine)(const KvMatrix3x3& m, float* x, float* y);
// out = a x b; out may be a, but not b (except for the x87 form, which allows both).
typedef void (*KvMatrix3x3MultiplyRoutine)(KvMatrix3x3& out, const KvMatrix3x3& a, const KvMatrix3x3& b);

void KvMatrix3x3TransformPointX87(const KvMatrix3x3& m, float* x, float* y);
void KvMatrix3x3TransformPointSSE(const KvMatrix3x3& m, float* x, float* y);
void KvMatrix3x3TransformPoint3DNow(const KvMatrix3x3& m, float* x, float* y);
void KvMatrix3x3MultiplyX87(KvMatrix3x3& out, const KvMatrix3x3& a, const KvMatrix3x3& b);
void KvMatrix3x3MultiplySSE(KvMatrix3x3& out, const KvMatrix3x3& a, const KvMatrix3x3& b);
void KvMatrix3x3Multiply3DNow(KvMatrix3x3& out, const KvMatrix3x3& a, const KvMatrix3x3& b);

struct KvMatrix3x3Routines {
    KvMatrix3x3PointRoutine transformPoint;
    KvMatrix3x3MultiplyRoutine multiply;
};
// SSE, else 3DNow!, else x87, from the feature word.
KvMatrix3x3Routines KvMatrix3x3ChooseRoutines();

// The x87 forms.
inline void KvMatrix3x3TransformPoint(const KvMatrix3x3& m, float* x, float* y) { KvMatrix3x3TransformPointX87(m, x, y); }
inline void KvMatrix3x3Multiply(KvMatrix3x3& out, const KvMatrix3x3& a, const KvMatrix3x3& b) { KvMatrix3x3MultiplyX87(out, a, b); }
