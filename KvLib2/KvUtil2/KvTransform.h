// One placement in 3D: a matrix built by translate, scale, rotate and shear steps, an offset
// applied after the matrix, and a perspective distance of 1000.0. For use on points it becomes
// a KvMatrixList.
#pragma once

#include "KvUtil2/KvMatrix4x4.h"
#include "KvUtil2/KvMatrixList.h"
#include "KvUtil2/KvRect.h"

struct KvVector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    KvVector3() = default;
    KvVector3(float px, float py, float pz) : x(px), y(py), z(pz) {}
    void Set(float px, float py, float pz)
    {
        x = px;
        y = py;
        z = pz;
    }
    // Exact comparison: any unequal (or unordered) component differs.
    bool operator!=(const KvVector3& o) const { return !(x == o.x && y == o.y && z == o.z); }
    bool operator==(const KvVector3& o) const { return !(*this != o); }
};

// Bits of KvTransform::Compare.
#define KV_TRANSFORM_DIFFERS_TRANSLATION 0x01u  // elements 3, 7, 11
#define KV_TRANSFORM_DIFFERS_DIAGONAL 0x02u     // elements 0, 5, 10
#define KV_TRANSFORM_DIFFERS_XY 0x04u           // elements 1, 4
#define KV_TRANSFORM_DIFFERS_Z 0x08u            // elements 2, 6
#define KV_TRANSFORM_DIFFERS_OFFSET 0x10u

class KvTransform {
public:
    KvTransform();
    KvTransform(const KvTransform& other);
    KvTransform& operator=(const KvTransform& other);

    // Identity matrix (kind 0) and zero offset.
    void Reset();

    // Adds to the offset; the matrix elements are untouched, its kind records the translation
    // (0x10 when dz is not 0, else 0x1).
    void Translate(const float& dx, const float& dy, const float& dz);
    void Translate(const float* dx, const float* dy, const float* dz) { Translate(*dx, *dy, *dz); }
    // Angles in radians, worked in whole tenths of a degree; exact at quarter turns.
    void Rotate(const float& ax, const float& ay, const float& az, bool transposed = false);
    void Scale(const float& sx, const float& sy, const float& sz);
    void Scale(const float* sx, const float* sy, const float* sz) { Scale(*sx, *sy, *sz); }
    // x' = x - shx y, y' = y - shy x; compensated divides by 1 - shx shy.
    void Shear(const float& shx, const float& shy, bool compensated);

    void GetOffset(KvVector3* out) const { *out = m_offset; }
    void GetOffset(KvFloatPoint* out) const { out->Set(m_offset.x, m_offset.y); }
    void GetOffset2D(float* xy) const
    {
        xy[0] = m_offset.x;
        xy[1] = m_offset.y;
    }

    // Bit mask of what differs (KV_TRANSFORM_DIFFERS_*); kinds are not compared.
    DWORD Compare(const KvTransform& other) const;

    KvMatrixList GetMatrixList() const;
    void GetMatrixList(KvMatrixList* out) const { FillMatrixList(*out); }
    // The matrix as the first step; the offset folded into it when the matrix holds at most a
    // translation, else appended as a translation step.
    void FillMatrixList(KvMatrixList& list) const;
    void ToMatrixList(KvMatrixList& list) const { FillMatrixList(list); }

    KvMatrix4x4& GetMatrix() { return m_matrix; }
    const KvMatrix4x4& GetMatrix() const { return m_matrix; }
    const KvVector3& GetOffsetVector() const { return m_offset; }
    float GetDistance() const { return m_distance; }

private:
    KvMatrix4x4 m_matrix;
    KvVector3 m_offset;
    float m_distance;
};
