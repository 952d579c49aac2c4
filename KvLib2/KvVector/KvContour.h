// Contours: one outline of on-curve points joined by straight and cubic Bezier segments, kept as
// parallel x, y, type and id arrays. Everything vector-shaped (glyphs, shapes, strokes, files) is
// built from these, and the scan converter reads them in bulk through IKvSerialContour.
#pragma once

#include <vector>
#include <xmmintrin.h>

#include "KvUtil2/KvUnknown.h"
#include "KvVector/KvVectorFoundation.h"
#include "platform/win32/KvWinTypes.h"

// Point type bytes.
enum : BYTE {
    KV_PT_MOVETO_CLOSED = 0x10,
    KV_PT_MOVETO_OPEN = 0x11,
    KV_PT_LINETO = 0x14,
    KV_PT_CUBIC = 0x18,
};

// A miss in id and index look-ups.
constexpr DWORD KV_NO_POINT = 0xFFFFFFFFu;

KV_DECLARE_GUID(IID_IKvSerialContour);
KV_DECLARE_GUID(IID_IKvContour);
KV_DECLARE_GUID(CLSID_KvContour);

class IKvSerialContour : public virtual IKvUnknown {
public:
    virtual void SetCount(DWORD n, bool keepIds) = 0;
    virtual void GetArrays(const float** x, const float** y, const BYTE** types, DWORD* count) = 0;
    virtual void GetArraysForWrite(float** x, float** y, BYTE** types, DWORD* count, bool geometryChanges) = 0;
    virtual DWORD SetCountRaw(DWORD n) = 0;
    virtual void InsertPointsReversed(DWORD index, const float* x, const float* y, const BYTE* types, DWORD n) = 0;
    // Slot 5, InsertPoints by index: named apart from IKvContour::InsertPoints (by point id), which
    // has the same argument list and would otherwise be overridden together with it.
    virtual void InsertPointsAt(DWORD index, const float* x, const float* y, const BYTE* types, DWORD n) = 0;
    virtual void Transform(const KvMatrixList& list) = 0;
    virtual void RenewPointIds() = 0;

protected:
    ~IKvSerialContour() = default;
};

class IKvContour : public virtual IKvSerialContour {
public:
    virtual DWORD AddPoint(const KvPoint& p, BYTE type) = 0;
    virtual DWORD AddPoint(const KvFloatPoint& p, BYTE type) = 0;
    virtual DWORD AddPoint(float x, float y, BYTE type) = 0;
    virtual DWORD Placeholder3(DWORD, DWORD, DWORD) = 0;
    virtual DWORD Placeholder4(DWORD, DWORD, DWORD) = 0;
    virtual DWORD AddPoints(const float* x, const float* y, const BYTE* types, DWORD n, const DWORD* ids) = 0;
    virtual bool RemovePointById(DWORD id) = 0;
    virtual bool RemovePoint(DWORD index) = 0;
    virtual bool RemovePoints(DWORD index, DWORD n) = 0;
    virtual void Clear() = 0;
    virtual bool InsertPoint(DWORD beforeId, const float& x, const float& y, BYTE type) = 0;
    virtual DWORD Placeholder11(DWORD, DWORD, DWORD, DWORD) = 0;
    virtual DWORD Placeholder12(DWORD, DWORD, DWORD, DWORD) = 0;
    virtual DWORD InsertPoints(DWORD beforeId, const float* x, const float* y, const BYTE* types, DWORD n) = 0;
    virtual DWORD GetPointById(DWORD id, KvFloatPoint& out, BYTE* type) = 0;
    virtual DWORD GetPointById(DWORD id, float& x, float& y, BYTE* type) = 0;
    virtual DWORD GetPointIndex(DWORD id) = 0;
    virtual DWORD GetPointId(DWORD index) = 0;
    virtual DWORD GetNextPointId(DWORD id) = 0;
    virtual DWORD GetPreviousPointId(DWORD id) = 0;
    virtual DWORD GetLastPoint(float* x, float* y, BYTE* type) = 0;
    virtual DWORD GetFirstPoint(float* x, float* y, BYTE* type) = 0;
    virtual DWORD FindPointNear(const KvFloatPoint& position, const float& tolerance) = 0;
    virtual DWORD SetPointById(DWORD id, const KvFloatPoint& p, const BYTE* type) = 0;
    virtual DWORD SetPointById(DWORD id, const float& x, const float& y, const BYTE* type) = 0;
    virtual void OffsetPointById(DWORD id, const KvFloatPoint& delta) = 0;
    virtual float* GetXArray() = 0;
    virtual float* GetYArray() = 0;
    virtual BYTE* GetTypeArray() = 0;
    virtual DWORD* GetIdArray() = 0;
    virtual DWORD GetPointCount() = 0;
    virtual DWORD GetSerial() = 0;
    virtual void GetBounds(KvFloatRect& out) = 0;
    virtual void ComputeBounds(KvFloatRect& out) = 0;
    virtual void CopyFrom(const KvInterfacePtr<IKvContour>& source) = 0;
    virtual KvInterfacePtr<IKvContour> Clone() = 0;
    virtual void Offset(float dx, float dy) = 0;
    virtual void SetClosed(bool closed) = 0;
    virtual bool IsClosed() = 0;
    virtual void Reverse() = 0;
    virtual void InvalidateBounds() = 0;

protected:
    ~IKvContour() = default;
};

// The contour's point arrays: plain numbers, grown in steps of 64 elements past their first size,
// which is taken as asked (a stroke's pieces are contours of four to eight points, and one long
// stroke holds hundreds of thousands of them); the element count may exceed the contour's point
// count (after Clear or SetCountRaw).
template <class T>
class KvContourArray {
public:
    T* GetData() { return m_v.empty() ? nullptr : m_v.data(); }
    const T* GetData() const { return m_v.empty() ? nullptr : m_v.data(); }
    DWORD GetSize() const { return static_cast<DWORD>(m_v.size()); }
    void SetSize(DWORD n)
    {
        Reserve(n);
        m_v.resize(n);
    }
    T& ElementAt(DWORD i)
    {
        if (i >= m_v.size())
            SetSize(i + 1);
        return m_v[i];
    }
    void InsertAt(DWORD index, const T* src, DWORD n)
    {
        if (index > m_v.size())
            index = static_cast<DWORD>(m_v.size());
        Reserve(static_cast<DWORD>(m_v.size()) + n);
        m_v.insert(m_v.begin() + index, src, src + n);
    }
    void InsertValue(DWORD index, const T& value, DWORD n)
    {
        if (index > m_v.size())
            index = static_cast<DWORD>(m_v.size());
        Reserve(static_cast<DWORD>(m_v.size()) + n);
        m_v.insert(m_v.begin() + index, n, value);
    }
    // Removes [index, end); an end past the size removes everything from index on.
    void RemoveAt(DWORD index, DWORD end)
    {
        if (index >= m_v.size())
            return;
        if (end > m_v.size())
            end = static_cast<DWORD>(m_v.size());
        m_v.erase(m_v.begin() + index, m_v.begin() + end);
    }

private:
    void Reserve(DWORD needed)
    {
        if (needed > m_v.capacity())
            m_v.reserve(m_v.capacity() == 0 ? needed : (needed / 64 + 1) * 64);
    }
    std::vector<T> m_v;
};

class KvContour : public KvUnknown, public virtual IKvContour {
public:
    KvContour();
    KvContour(DWORD n, bool keepIds);
    ~KvContour() override = default;

    bool QueryInterface(const GUID& iid, void** out) override;

    // IKvSerialContour
    void SetCount(DWORD n, bool keepIds) override;
    void GetArrays(const float** x, const float** y, const BYTE** types, DWORD* count) override;
    void GetArraysForWrite(float** x, float** y, BYTE** types, DWORD* count, bool geometryChanges) override;
    DWORD SetCountRaw(DWORD n) override;
    void InsertPointsReversed(DWORD index, const float* x, const float* y, const BYTE* types, DWORD n) override;
    void InsertPointsAt(DWORD index, const float* x, const float* y, const BYTE* types, DWORD n) override;
    void Transform(const KvMatrixList& list) override;
    void RenewPointIds() override;

    // IKvContour
    DWORD AddPoint(const KvPoint& p, BYTE type) override;
    DWORD AddPoint(const KvFloatPoint& p, BYTE type) override;
    DWORD AddPoint(float x, float y, BYTE type) override;
    // Unused slots that keep the later slots at their numbers. Nothing calls them and they do
    // nothing, so they answer 0 rather than a result no operation produced.
    DWORD Placeholder3(DWORD, DWORD, DWORD) override { return 0; }
    DWORD Placeholder4(DWORD, DWORD, DWORD) override { return 0; }
    DWORD AddPoints(const float* x, const float* y, const BYTE* types, DWORD n, const DWORD* ids) override;
    bool RemovePointById(DWORD id) override;
    bool RemovePoint(DWORD index) override;
    bool RemovePoints(DWORD index, DWORD n) override;
    void Clear() override;
    bool InsertPoint(DWORD beforeId, const float& x, const float& y, BYTE type) override;
    // Unused slots like 3 and 4: nothing is done, and 0 says so.
    DWORD Placeholder11(DWORD, DWORD, DWORD, DWORD) override { return 0; }
    DWORD Placeholder12(DWORD, DWORD, DWORD, DWORD) override { return 0; }
    DWORD InsertPoints(DWORD beforeId, const float* x, const float* y, const BYTE* types, DWORD n) override;
    DWORD GetPointById(DWORD id, KvFloatPoint& out, BYTE* type) override;
    DWORD GetPointById(DWORD id, float& x, float& y, BYTE* type) override;
    DWORD GetPointIndex(DWORD id) override;
    DWORD GetPointId(DWORD index) override;
    DWORD GetNextPointId(DWORD id) override;
    DWORD GetPreviousPointId(DWORD id) override;
    DWORD GetLastPoint(float* x, float* y, BYTE* type) override;
    DWORD GetFirstPoint(float* x, float* y, BYTE* type) override;
    DWORD FindPointNear(const KvFloatPoint& position, const float& tolerance) override;
    DWORD SetPointById(DWORD id, const KvFloatPoint& p, const BYTE* type) override;
    DWORD SetPointById(DWORD id, const float& x, const float& y, const BYTE* type) override;
    void OffsetPointById(DWORD id, const KvFloatPoint& delta) override;
    float* GetXArray() override { return m_x.GetData(); }
    float* GetYArray() override { return m_y.GetData(); }
    BYTE* GetTypeArray() override { return m_types.GetData(); }
    DWORD* GetIdArray() override { return m_ids.GetData(); }
    DWORD GetPointCount() override { return m_count; }
    DWORD GetSerial() override { return m_serial; }
    void GetBounds(KvFloatRect& out) override;
    void ComputeBounds(KvFloatRect& out) override;
    void CopyFrom(const KvInterfacePtr<IKvContour>& source) override;
    KvInterfacePtr<IKvContour> Clone() override;
    void Offset(float dx, float dy) override;
    void SetClosed(bool closed) override;
    bool IsClosed() override;
    void Reverse() override;
    void InvalidateBounds() override { m_boundsValid = false; }

    // The process-wide counters of point ids and contour serials (plain integers: one thread).
    static DWORD NextPointId();
    static DWORD NextSerial();

protected:
    KvContourArray<float> m_x;
    KvContourArray<float> m_y;
    KvContourArray<BYTE> m_types;
    KvContourArray<DWORD> m_ids;
    DWORD m_count = 0;
    DWORD m_serial;
    float m_bounds[4] = {0, 0, 0, 0};  // left, top, right, bottom
    bool m_boundsValid = false;
};

// The class table's creator: a new contour's IKvUnknown part with its creation reference, or null.
IKvUnknown* KvCreateContour(LONG_PTR);

// The one cubic Bezier flattening of the vector code (factor 0.3, minimum step 0.01).
constexpr int KV_BEZIER_MAX_POINTS = 101;
// The bit-level inverse square root with one Newton step.
inline float KvInvSqrt(float y)
{
    int32_t i;
    __builtin_memcpy(&i, &y, 4);
    i = 0x5f3759df - (i >> 1);
    float r;
    __builtin_memcpy(&r, &i, 4);
    return r * (1.5f - (0.5f * y) * r * r);
}
// Inline: a glyph at text sizes has a few chords per curve, and the calls cost as much as the work.
inline void ComputeBezierSteps(float& step, int& count, const float x[4], const float y[4], const float* scale,
                        float minStep, float factor)
{
    float ax = x[0] - 2.0f * x[1] + x[2], ay = y[0] - 2.0f * y[1] + y[2];
    float bx = x[1] - 2.0f * x[2] + x[3], by = y[1] - 2.0f * y[2] + y[3];
    float d = ax * ax + ay * ay;
    float e = bx * bx + by * by;
    if (e > d)
        d = e;
    if (scale)
        d = d * *scale * *scale;
    // A curve this flat takes the two chords of the smallest count without the roots: with the
    // one factor and minimum step of the vector code, every float d from 0 up to 0.4 makes the
    // count below 2 (at most 1.452 before rounding) and the step above the minimum. Most curves
    // of a glyph at text sizes are this flat.
    if (factor == 0.3f && minStep == 0.01f && d < 0.4f) {
        step = 0.5f;
        count = 3;
        return;
    }
    float r = KvInvSqrt(d);
    float t = r * factor;
    float u = KvInvSqrt(t);
    // Nearest integer, ties to even (the processor's conversion in the default rounding mode);
    // a count too large for an int is clamped, and the step test below replaces it anyway.
    const float uc = (u < 1073741824.0f) ? u : 1073741824.0f;
    int n = _mm_cvtss_si32(_mm_set_ss(uc));
    float h = KvInvSqrt(u * u);
    // A coordinate that is not a number makes every value here NaN: it takes the minimum step
    // too, so the count never passes what the callers' scratch arrays hold.
    if (!(h >= minStep)) {
        h = minStep;
        n = (minStep == 0.01f) ? 99 : static_cast<int>(1.0f / minStep);
    }
    if (n < 2) {
        n = 2;
        h = 0.5f;
    }
    step = h;
    count = n + 1;
}

inline void FlattenBezier(float* outX, float* outY, const float x[4], const float y[4], float h, int count)
{
    const float h2 = h * h, h3 = h2 * h;
    auto axis = [&](float* out, const float* q) {
        float a = (3.0f * (q[1] - q[2]) + q[3] - q[0]) * h3;
        float b = 3.0f * (q[0] - 2.0f * q[1] + q[2]) * h2;
        float c1 = 3.0f * (q[1] - q[0]) * h;
        float p = q[0], d1 = a + b + c1, d2 = 2.0f * (3.0f * a + b), d3 = 6.0f * a;
        out[0] = q[0];
        for (int i = 1; i <= count - 2; ++i) {
            p = p + d1;
            d1 = d1 + d2;
            d2 = d2 + d3;
            out[i] = p;
        }
        out[count - 1] = q[3];
    };
    axis(outX, x);
    axis(outY, y);
}

// The cubic segment whose first control point is point i of a contour of count points (ending
// at point 0 when its controls are the last two points): its four points into cx and cy, its
// flattened points (at most KV_BEZIER_MAX_POINTS) into outX and outY; answers their count.
int KvFlattenContourCubic(const float* x, const float* y, DWORD i, DWORD count, float cx[4], float cy[4],
                          float* outX, float* outY);
