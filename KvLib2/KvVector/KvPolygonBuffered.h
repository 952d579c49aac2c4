// The drawing engine's path under construction. It is rebuilt for every draw; instead of freeing
// its contours each time it keeps them as spares and refills them in list order, so their arrays
// keep their capacity and steady drawing allocates nothing.
#pragma once

#include "KvVector/KvPolygon.h"

class KvPolygonBuffered : public KvPolygon {
public:
    KvPolygonBuffered() = default;

    // The walk, and every inherited operation through it, sees only the current contours: those
    // from the head up to the reuse position.
    KvContourPosition GetHeadPosition() override;
    KvInterfacePtr<IKvContour> GetNext(KvContourPosition& pos) override;
    DWORD GetCount() override { return m_currentCount; }
    IKvContour* RemoveAt(KvContourPosition pos) override;

    void RemoveAll() override;
    IKvContour* AddContour(float** x, float** y, BYTE** types, DWORD n, bool keepIds, bool editable) override;
    void AppendPolygon(const KvInterfacePtr<IKvPolygon>& source, bool editable) override;
    void AppendContourCopy(const KvInterfacePtr<IKvContour>& contour, const KvFloatPoint* offset) override;
    KvInterfacePtr<IKvContour> NewContourEx(bool editable) override;
    // A contour object added as it is stays current: it goes in before the spares.
    void AppendContour(const KvInterfacePtr<IKvContour>& contour) override;

    DWORD GetSpareCount() const { return m_count - m_currentCount; }

private:
    // The spare at the reuse position, or a new contour at the tail; either way now current.
    IKvContour* TakeNext(DWORD n, bool keepIds, bool sized);

    KvContourPosition m_reuse = nullptr;
    DWORD m_currentCount = 0;
};
