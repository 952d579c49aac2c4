// A rectangle carried through a transform: axis-aligned while translations and scales keep it
// so, a list of transformed points otherwise. Gives an outer and an inscribed integer rectangle.
#pragma once

#include "KvUtil2/KvRect.h"

class KvMatrixList;

class KvGfxObjectRect {
public:
    enum { kAxisAligned = 0, kPoints = 1 };

    KvGfxObjectRect();
    KvGfxObjectRect(const KvGfxObjectRect& other);
    KvGfxObjectRect& operator=(const KvGfxObjectRect& other);
    virtual ~KvGfxObjectRect();

    void SetRect(const KvRect& r);
    void SetRect(const KvFloatRect& r);
    void SetRectCentred(const KvRect& r);
    void SetRectCentred(const KvFloatRect& r);
    void SetPoints(const KvFloatPoint* points, int n);
    void SetPoints(const KvPoint* points, int n);
    void Transform(const KvMatrixList& m);
    KvRect GetOuterRect() const;
    KvRect GetInscribedRect() const;

    LONG GetKind() const { return m_kind; }
    const KvFloatRect& GetBounds() const { return m_bounds; }
    const KvFloatPoint* GetPoints() const { return m_points; }
    LONG GetPointCount() const { return m_count; }

private:
    void RebuildCorners();
    void Resize(int n);

    LONG m_kind;
    KvFloatRect m_bounds;
    KvFloatPoint* m_points;
    LONG m_count;
};
