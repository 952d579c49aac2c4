// The library's transform matrix: 16 floats in row-major order (element 4r + c is row r,
// column c; points are column vectors, the translation is in elements 3, 7 and 11) and a word
// of kind bits recording which changes the matrix holds, so that products and point transforms
// can skip work. The bottom row takes part in products but never in point transforms;
// perspective comes from a separate distance.
#pragma once

#include "platform/win32/KvWinTypes.h"

#include <cstddef>

#define KV_MATRIX_TRANSLATE_XY 0x01u
#define KV_MATRIX_SCALE_XY 0x02u
#define KV_MATRIX_ROTATE_Z 0x04u   // x and y change by each other (rotation about z, shear)
#define KV_MATRIX_TRANSLATE_Z 0x10u
#define KV_MATRIX_SCALE_Z 0x20u
#define KV_MATRIX_ROTATE_XY 0x40u  // rotation about x or y

// out[4i + j] = sum over k of a[4k + j] * b[4i + k], that is out = b x a; out may be a or b.
typedef void (*KvMatrix4x4MultiplyRoutine)(float* out, const float* a, const float* b);
// x' = m0 x + m1 y + m3, y' = m4 x + m5 y + m7.
typedef void (*KvMatrix4x4Point2DRoutine)(const float* m, float* x, float* y);

extern KvMatrix4x4MultiplyRoutine KvMatrix4x4MultiplySlot;
extern KvMatrix4x4Point2DRoutine KvMatrix4x4Point2DSlot;

void KvMatrix4x4MultiplyX87(float* out, const float* a, const float* b);
void KvMatrix4x4MultiplySSE(float* out, const float* a, const float* b);
void KvMatrix4x4Multiply3DNow(float* out, const float* a, const float* b);
void KvMatrix4x4Point2DX87(const float* m, float* x, float* y);
void KvMatrix4x4Point2DSSE(const float* m, float* x, float* y);
void KvMatrix4x4Point2D3DNow(const float* m, float* x, float* y);
// out[i] = sum over k of m[4i + k] * v[k] for four-element vectors, summed as the paired
// registers do: (m0 v0 + m2 v2) + (m1 v1 + m3 v3) per row. out may be vector.
void KvMatrix4x4TransformVector3DNow(float* out, const float* vector, const float* m);

extern const float KvMatrix4x4IdentityTable[16];

class KvMatrix4x4 {
public:
    KvMatrix4x4();
    KvMatrix4x4(const KvMatrix4x4& other);
    ~KvMatrix4x4();
    KvMatrix4x4& operator=(const KvMatrix4x4& other);

    // Kinds and the 64 bytes of elements, compared bytewise.
    bool operator==(const KvMatrix4x4& other) const;
    bool operator!=(const KvMatrix4x4& other) const { return !(*this == other); }

    // Matrix objects come from the shared small-block heap.
    static void* operator new(size_t size);
    static void operator delete(void* block);

    float* GetData() const { return m_data; }
    float* GetElement(int i) const { return m_data + i; }
    DWORD GetKind() const { return m_kind; }
    void AddKind(DWORD bits) { m_kind |= bits; }

    void SetIdentity();
    // The elements equal the identity; the kind is not looked at.
    bool IsIdentity() const;
    // The matrix leaves z alone.
    bool IsPlanar() const;

    // Adds to elements 3, 7, 11; kind gains 0x10 when dz is not 0, else 0x1.
    void Translate(float dx, float dy, float dz);
    void Translate(const float* dx, const float* dy, const float* dz) { Translate(*dx, *dy, *dz); }
    // Sets elements 3 and 7; kind gains 0x1.
    static void SetTranslation(KvMatrix4x4& m, float x, float y);
    // A scale applied after what the matrix does (nothing when all three are 1.0).
    void Scale(float sx, float sy, float sz);

    // Element-wise; kinds ORed.
    KvMatrix4x4& operator+=(const KvMatrix4x4& other);
    KvMatrix4x4& operator-=(const KvMatrix4x4& other);
    KvMatrix4x4 operator+(const KvMatrix4x4& other) const;
    KvMatrix4x4 operator-(const KvMatrix4x4& other) const;

    // this = this x other: other acts on points first.
    void Prepend(const KvMatrix4x4& other);
    // this = other x this: other acts after this.
    void Append(const KvMatrix4x4& other);

    // In place; factorOut receives distance / (z + distance) when the resulting z is not 0.0
    // (and is not written otherwise); x and y are then multiplied by it.
    void TransformPoint(float* x, float* y, float* z, float* factorOut, const float* distance) const;
    // n points at depth 0, in place, with TransformPoint's results.
    void TransformPoints(float* xs, float* ys, DWORD n, DWORD ignored, float distance) const;
    // Like TransformPoints at distance 1000.0, the inputs rewritten too and copied to the outputs.
    void TransformPointsTo(float* xs, float* ys, float* outXs, float* outYs, DWORD n) const;
    // The 2D part only, kind not consulted.
    void TransformPoint2D(float* x, float* y) const { KvMatrix4x4Point2DSlot(m_data, x, y); }

    // A singular matrix (|det| below 0.0005) stays unchanged; the kind is not changed.
    void Invert();
    float Determinant() const;
    void DivideByDeterminant();

    // Chooses the multiply and 2D point routines from the feature word.
    static void ChooseRoutines();

private:
    // Both: nothing for a kind-0 other; only the x/y translations added when neither holds
    // more than one; else the product through the multiply slot. Kinds ORed.
    void Combine(const KvMatrix4x4& other, bool otherFirst);

    DWORD m_kind;
    float* m_data;  // 64 bytes, 16-byte aligned
};

// The nine elements left after deleting row r and column c, row-major.
void KvMatrix4x4Minor(float* out3x3, const float* m, int r, int c);
// Expansion along row 0.
float KvMatrix4x4Determinant(const float* m);
// out = the inverse of src; returns 0 and leaves out alone when |det| is below 0.0005.
int KvMatrix4x4Inverse(float* out, const float* src);
