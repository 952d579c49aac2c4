// Editable contours: a contour with one extra 32-bit value per point (editing attributes, 0 is
// neutral), kept index for index with the points through every insertion, removal and reversal.
#pragma once

#include "KvVector/KvContour.h"

KV_DECLARE_GUID(IID_IKvEditContour);

// The base is virtual so that KvEditContour, which reaches IKvContour through KvContour and
// through this interface, has a single IKvContour part. The using declarations keep the plain
// overloads visible; the overloads with extras declared below would otherwise hide them.
class IKvEditContour : public virtual IKvContour {
public:
    using IKvContour::AddPoint;
    using IKvContour::AddPoints;
    using IKvContour::InsertPoints;
    using IKvSerialContour::InsertPointsReversed;
    using IKvSerialContour::InsertPointsAt;

    // The three forms differ only in how the position is given; KvEditContour turns both point
    // types into two floats and ends in the float form.
    virtual DWORD AddPoint(const KvPoint& p, BYTE type, DWORD extra) = 0;
    virtual DWORD AddPoint(const KvFloatPoint& p, BYTE type, DWORD extra) = 0;
    virtual DWORD AddPoint(float x, float y, BYTE type, DWORD extra) = 0;
    // extras must hold n values, one for each point, in the same order as x, y and types.
    virtual DWORD AddPoints(const float* x, const float* y, const BYTE* types, const DWORD* extras, DWORD n,
                            const DWORD* ids) = 0;
    virtual DWORD EditPlaceholder4(DWORD, DWORD, DWORD, DWORD, DWORD) = 0;
    virtual DWORD EditPlaceholder5(DWORD, DWORD, DWORD, DWORD, DWORD) = 0;
    // Inserts in front of the point with id beforeId, and returns KV_NO_POINT when the contour has
    // no such point.
    virtual DWORD InsertPoints(DWORD beforeId, const float* x, const float* y, const BYTE* types,
                               const DWORD* extras, DWORD n) = 0;
    // Takes an index, not a point id. The extras are reversed along with the points, so the caller
    // passes both in the same order.
    virtual void InsertPointsReversed(DWORD index, const float* x, const float* y, const BYTE* types,
                                      const DWORD* extras, DWORD n) = 0;
    virtual void InsertPointsAt(DWORD index, const float* x, const float* y, const BYTE* types,
                                const DWORD* extras, DWORD n) = 0;
    // index must be that of an existing point; callers holding an id turn it into an index with
    // GetPointIndex first.
    virtual void SetExtra(DWORD index, DWORD value) = 0;
    // The pointer comes without a length, so the caller has to bound its reads by other means.
    // KvEditContour::CopyFrom takes null to mean that there are no extras to copy.
    virtual DWORD* GetExtraArray() = 0;

protected:
    // Protected, so nobody can delete an object through this interface; holders release their
    // reference instead.
    ~IKvEditContour() = default;
};

// 64-bit note: the per-point extra values are 32-bit (DWORD), as the records that carry them.
class KvEditContour : public KvContour, public virtual IKvEditContour {
public:
    KvEditContour() = default;

    bool QueryInterface(const GUID& iid, void** out) override;

    // IKvEditContour
    DWORD AddPoint(const KvPoint& p, BYTE type, DWORD extra) override;
    DWORD AddPoint(const KvFloatPoint& p, BYTE type, DWORD extra) override;
    DWORD AddPoint(float x, float y, BYTE type, DWORD extra) override;
    DWORD AddPoints(const float* x, const float* y, const BYTE* types, const DWORD* extras, DWORD n,
                    const DWORD* ids) override;
    // Unused slots that keep the later slots at their numbers; nothing is done, and 0 says so.
    DWORD EditPlaceholder4(DWORD, DWORD, DWORD, DWORD, DWORD) override { return 0; }
    DWORD EditPlaceholder5(DWORD, DWORD, DWORD, DWORD, DWORD) override { return 0; }
    DWORD InsertPoints(DWORD beforeId, const float* x, const float* y, const BYTE* types, const DWORD* extras,
                       DWORD n) override;
    void InsertPointsReversed(DWORD index, const float* x, const float* y, const BYTE* types,
                              const DWORD* extras, DWORD n) override;
    void InsertPointsAt(DWORD index, const float* x, const float* y, const BYTE* types, const DWORD* extras,
                        DWORD n) override;
    void SetExtra(DWORD index, DWORD value) override { m_extras.ElementAt(index) = value; }
    // This is the live storage, not a copy: a write through the pointer changes the contour's
    // extras.
    DWORD* GetExtraArray() override { return m_extras.GetData(); }

    // Operations of the plain contour that keep the extras in step.
    DWORD AddPoint(const KvPoint& p, BYTE type) override;
    DWORD AddPoint(const KvFloatPoint& p, BYTE type) override;
    DWORD AddPoint(float x, float y, BYTE type) override;
    DWORD AddPoints(const float* x, const float* y, const BYTE* types, DWORD n, const DWORD* ids) override;
    bool RemovePoint(DWORD index) override;
    bool RemovePoints(DWORD index, DWORD n) override;
    bool InsertPoint(DWORD beforeId, const float& x, const float& y, BYTE type) override;
    // Finds the index and passes on to the InsertPointsAt form without extras, so the zeros are
    // inserted there and not a second time here.
    DWORD InsertPoints(DWORD beforeId, const float* x, const float* y, const BYTE* types, DWORD n) override;
    void CopyFrom(const KvInterfacePtr<IKvContour>& source) override;
    void SetClosed(bool closed) override;
    void Reverse() override;
    void SetCount(DWORD n, bool keepIds) override;
    // The argument count selects the overload: five arguments mean zero extras, six mean the
    // caller's own.
    void InsertPointsReversed(DWORD index, const float* x, const float* y, const BYTE* types, DWORD n) override;
    void InsertPointsAt(DWORD index, const float* x, const float* y, const BYTE* types, DWORD n) override;

private:
    // Entry i belongs to point i, so an operation that moves, adds or drops points must be
    // overridden here as well. Reverse and CopyFrom also allow for an array shorter than the point
    // count.
    KvContourArray<DWORD> m_extras;
};
