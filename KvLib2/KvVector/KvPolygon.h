// Polygons: an ordered list of contours filled together by the scan converter. Every holder of
// an IKvPolygon walks the contours through IKvPolygonPrivateList without QueryInterface.
#pragma once

#include "KvVector/KvContour.h"

KV_DECLARE_GUID(IID_IKvPolygon);
KV_DECLARE_GUID(CLSID_KvPolygon);

// Position of a contour in a polygon's list; null past the last contour.
struct KvContourListNode;
typedef KvContourListNode* KvContourPosition;

// A walk starts at GetHeadPosition and calls GetNext until the position is null, testing it before
// each call.
class IKvPolygonPrivateList {
public:
    // Null when there is nothing to walk, so the usual loop then ends before its first GetNext.
    virtual KvContourPosition GetHeadPosition() = 0;
    // Returns the contour at pos and moves pos to the next one, or to null after the last.
    virtual KvInterfacePtr<IKvContour> GetNext(KvContourPosition& pos) = 0;

protected:
    ~IKvPolygonPrivateList() = default;
};

// Where a method takes editable, KvPolygon builds KvEditContour objects for true and plain
// KvContour objects for false; the buffered polygon ignores it and builds plain ones.
class IKvPolygon : public virtual IKvUnknown, public virtual IKvPolygonPrivateList {
public:
    virtual KvInterfacePtr<IKvPolygon> Clone(bool editable) = 0;
    virtual void Assign(const KvInterfacePtr<IKvPolygon>& source, bool editable) = 0;
    // KvPolygon accepts itself as the source and doubles its contours, while KvPolygonBuffered
    // ignores that call.
    virtual void AppendPolygon(const KvInterfacePtr<IKvPolygon>& source, bool editable) = 0;
    virtual void AddRectangle(const KvFloatRect& r, bool editable) = 0;
    virtual void Transform(const KvMatrixList& list) = 0;
    virtual void Offset(const float& dx, const float& dy) = 0;
    // Stored only; this interface has no way to read it back, and KvPolygon offers GetFlag for
    // that.
    virtual void SetFlag(BYTE flag) = 0;
    virtual int CountCells(int cellSize) = 0;
    virtual bool GetOption(BYTE& out) = 0;
    virtual void SetOption(BYTE option) = 0;
    virtual KvInterfacePtr<IKvContour> NewContour() = 0;
    // Removes the first contour with this serial and returns it still alive, or null when there is
    // none.
    virtual KvInterfacePtr<IKvContour> RemoveContour(DWORD serial) = 0;
    virtual KvInterfacePtr<IKvContour> NewContourEx(bool editable) = 0;
    // The new contour has n points, whose arrays come back through x, y and types for the caller
    // to fill. The pointer returned carries no reference of its own.
    virtual IKvContour* AddContour(float** x, float** y, BYTE** types, DWORD n, bool keepIds, bool editable) = 0;
    virtual void RemoveAll() = 0;
    virtual void AppendContour(const KvInterfacePtr<IKvContour>& contour) = 0;
    virtual void AppendContourCopy(const KvInterfacePtr<IKvContour>& contour, const KvFloatPoint* offset) = 0;
    virtual DWORD GetContourCount() = 0;
    virtual DWORD GetPointCount() = 0;
    virtual KvInterfacePtr<IKvContour> FindContour(const DWORD& serial) = 0;
    // An empty polygon leaves out untouched, so set it beforehand.
    virtual void GetBounds(KvFloatRect& out) = 0;
    virtual void CentreOnOrigin(KvFloatPoint& centre) = 0;
    virtual void RenewPointIds() = 0;

protected:
    ~IKvPolygon() = default;
};

// prev is null in the first node and next in the last. The node has no destructor, so deleting it
// does not release the contour.
struct KvContourListNode {
    IKvContour* contour;
    KvContourListNode* prev;
    KvContourListNode* next;
};

// The contour list. Entries own one reference each; the list itself counts nothing.
class KvPolygonPrivateList : public virtual IKvPolygonPrivateList {
public:
    KvPolygonPrivateList() = default;
    // Copying is ruled out because two lists would share the same nodes and both would free them.
    KvPolygonPrivateList(const KvPolygonPrivateList&) = delete;
    KvPolygonPrivateList& operator=(const KvPolygonPrivateList&) = delete;
    virtual ~KvPolygonPrivateList();

    KvContourPosition GetHeadPosition() override { return m_head; }
    KvInterfacePtr<IKvContour> GetNext(KvContourPosition& pos) override;

    // Virtual because the number of nodes and the number of contours in use can differ in a
    // derived list.
    virtual DWORD GetCount() { return m_count; }
    // Takes over the caller's reference and adds none.
    virtual void AddTail(IKvContour* contour);
    // Passes the list's reference to the caller, who has to release it.
    virtual IKvContour* RemoveAt(KvContourPosition pos);
    virtual IKvContour* RemoveTail();

protected:
    // Inserts before pos (at the tail when pos is null).
    void InsertBefore(KvContourPosition pos, IKvContour* contour);

    KvContourListNode* m_head = nullptr;
    KvContourListNode* m_tail = nullptr;
    // Counts nodes and changes only together with the links; at 0 both m_head and m_tail are null.
    DWORD m_count = 0;
};

class KvPolygon : public KvPolygonPrivateList, public KvUnknown, public virtual IKvPolygon {
public:
    KvPolygon() = default;
    ~KvPolygon() override;

    bool QueryInterface(const GUID& iid, void** out) override;

    KvContourPosition GetHeadPosition() override { return KvPolygonPrivateList::GetHeadPosition(); }
    KvInterfacePtr<IKvContour> GetNext(KvContourPosition& pos) override { return KvPolygonPrivateList::GetNext(pos); }

    KvInterfacePtr<IKvPolygon> Clone(bool editable) override;
    void Assign(const KvInterfacePtr<IKvPolygon>& source, bool editable) override;
    void AppendPolygon(const KvInterfacePtr<IKvPolygon>& source, bool editable) override;
    void AddRectangle(const KvFloatRect& r, bool editable) override;
    void Transform(const KvMatrixList& list) override;
    void Offset(const float& dx, const float& dy) override;
    void SetFlag(BYTE flag) override { m_flag = flag; }
    int CountCells(int cellSize) override;
    bool GetOption(BYTE& out) override;
    void SetOption(BYTE option) override;
    KvInterfacePtr<IKvContour> NewContour() override;
    KvInterfacePtr<IKvContour> RemoveContour(DWORD serial) override;
    KvInterfacePtr<IKvContour> NewContourEx(bool editable) override;
    IKvContour* AddContour(float** x, float** y, BYTE** types, DWORD n, bool keepIds, bool editable) override;
    void RemoveAll() override;
    void AppendContour(const KvInterfacePtr<IKvContour>& contour) override;
    void AppendContourCopy(const KvInterfacePtr<IKvContour>& contour, const KvFloatPoint* offset) override;
    // Goes through the virtual GetCount, so an override of that changes this result too.
    DWORD GetContourCount() override { return GetCount(); }
    DWORD GetPointCount() override;
    KvInterfacePtr<IKvContour> FindContour(const DWORD& serial) override;
    void GetBounds(KvFloatRect& out) override;
    void CentreOnOrigin(KvFloatPoint& centre) override;
    void RenewPointIds() override;

    BYTE GetFlag() const { return m_flag; }

protected:
    BYTE m_flag = 0;
    BYTE m_option = 0;
    // Tells an option set to 0 from one never set; both leave m_option at 0.
    bool m_optionSet = false;
};

// The class table's creator: a new polygon's IKvUnknown part with its creation reference, or null.
IKvUnknown* KvCreatePolygon(LONG_PTR);
