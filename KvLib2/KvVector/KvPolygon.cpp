/*
 * Holds contours in a doubly linked list that owns one reference to each, and builds, copies,
 * moves and measures the polygon by walking that list. AddTail and InsertBefore take over a
 * reference without adding one, so code that shares a contour calls AddRef first; RemoveAt and
 * RemoveTail hand the reference back, and the caller must release it. The walks use the virtual
 * GetHeadPosition and GetNext, not the nodes, so a derived polygon can limit what they see.
 */
#include "KvVector/KvPolygon.h"

#include <algorithm>
#include <new>

#include "KvVector/KvEditContour.h"
#include "KvVector/KvVectorFoundation.h"

KV_DEFINE_GUID(IID_IKvPolygon, 0x2168DC5E, 0x1003, 0x46BB, 0x99, 0xE4, 0x55, 0xCA, 0x6D, 0xC2, 0xBE, 0x2A);
KV_DEFINE_GUID(CLSID_KvPolygon, 0x50BEDBE6, 0x383B, 0x4396, 0xBE, 0x1F, 0xC3, 0x29, 0xA5, 0x37, 0xF7, 0x1F);

IKvUnknown* KvCreatePolygon(LONG_PTR)
{
    // The nothrow form reports a failed allocation as null, which is passed on to the caller.
    KvPolygon* p = new (std::nothrow) KvPolygon();
    return p ? static_cast<IKvUnknown*>(static_cast<IKvPolygon*>(p)) : nullptr;
}

// --- The contour list ------------------------------------------------------------------------

KvPolygonPrivateList::~KvPolygonPrivateList()
{
    // The owner releases the contours; only the nodes are left to free here.
    for (KvContourListNode* n = m_head; n;) {
        KvContourListNode* next = n->next;
        delete n;
        n = next;
    }
}

KvInterfacePtr<IKvContour> KvPolygonPrivateList::GetNext(KvContourPosition& pos)
{
    KvContourListNode* n = pos;
    // pos moves on before the contour is returned, so the caller may remove the node just visited
    // and carry on. pos must not be null on entry.
    pos = n->next;
    return KvInterfacePtr<IKvContour>(n->contour, true);
}

void KvPolygonPrivateList::AddTail(IKvContour* contour) { InsertBefore(nullptr, contour); }

void KvPolygonPrivateList::InsertBefore(KvContourPosition pos, IKvContour* contour)
{
    KvContourListNode* n = new KvContourListNode{contour, nullptr, nullptr};
    // A new node at either end also has to become m_head or m_tail; in an empty list it becomes
    // both.
    if (!pos) {
        n->prev = m_tail;
        if (m_tail)
            m_tail->next = n;
        else
            m_head = n;
        m_tail = n;
    } else {
        n->next = pos;
        n->prev = pos->prev;
        if (pos->prev)
            pos->prev->next = n;
        else
            m_head = n;
        pos->prev = n;
    }
    ++m_count;
}

IKvContour* KvPolygonPrivateList::RemoveAt(KvContourPosition pos)
{
    // RemoveTail on an empty list arrives here with null, and null goes back to the caller.
    if (!pos)
        return nullptr;
    if (pos->prev)
        pos->prev->next = pos->next;
    else
        m_head = pos->next;
    if (pos->next)
        pos->next->prev = pos->prev;
    else
        m_tail = pos->prev;
    // The contour is read before its node is freed. Its reference is not released here but passes
    // to the caller.
    IKvContour* c = pos->contour;
    delete pos;
    --m_count;
    return c;
}

IKvContour* KvPolygonPrivateList::RemoveTail() { return RemoveAt(m_tail); }

// --- KvPolygon -------------------------------------------------------------------------------

KvPolygon::~KvPolygon()
{
    // The qualified calls work on the real node count, so contours that a derived polygon keeps
    // out of its walks are released too.
    while (KvPolygonPrivateList::GetCount() > 0) {
        if (IKvContour* c = KvPolygonPrivateList::RemoveTail())
            c->Release();
    }
}

bool KvPolygon::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<IKvPolygon>(this, iid, IID_IKvPolygon, out))
        return true;
    return KvUnknown::QueryInterface(iid, out);
}

static IKvContour* NewPlainOrEditable(bool editable)
{
    if (editable)
        return static_cast<IKvContour*>(static_cast<IKvEditContour*>(new KvEditContour()));
    return static_cast<IKvContour*>(new KvContour());
}

KvInterfacePtr<IKvPolygon> KvPolygon::Clone(bool editable)
{
    // The new object's first reference goes to copy. In the next line, true asks for an added
    // reference, because this object already belongs to others.
    KvInterfacePtr<IKvPolygon> copy(static_cast<IKvPolygon*>(new KvPolygon()));
    copy->Assign(KvInterfacePtr<IKvPolygon>(static_cast<IKvPolygon*>(this), true), editable);
    return copy;
}

void KvPolygon::Assign(const KvInterfacePtr<IKvPolygon>& source, bool editable)
{
    if (source.Get() == static_cast<IKvPolygon*>(this))
        return;  // clearing first would lose the very contours to copy
    // A null source still gets this far, so assigning null empties the polygon.
    RemoveAll();
    AppendPolygon(source, editable);
}

void KvPolygon::AppendPolygon(const KvInterfacePtr<IKvPolygon>& source, bool editable)
{
    if (!source.IsValid())
        return;
    // Count first: appending a polygon to itself must not walk into its own new contours.
    DWORD n = source->GetContourCount();
    KvContourPosition pos = source->GetHeadPosition();
    for (DWORD i = 0; i < n && pos; ++i) {
        KvInterfacePtr<IKvContour> c = source->GetNext(pos);
        KvInterfacePtr<IKvContour> added = NewContourEx(editable);
        added->CopyFrom(c);
    }
}

void KvPolygon::AddRectangle(const KvFloatRect& r, bool editable)
{
    // Four points are enough: the first is marked as the start of a closed contour, so the edge
    // from left bottom back to left top needs no point of its own.
    KvInterfacePtr<IKvContour> c = NewContourEx(editable);
    c->AddPoint(r.left, r.top, KV_PT_MOVETO_CLOSED);
    c->AddPoint(r.right, r.top, KV_PT_LINETO);
    c->AddPoint(r.right, r.bottom, KV_PT_LINETO);
    c->AddPoint(r.left, r.bottom, KV_PT_LINETO);
}

void KvPolygon::Transform(const KvMatrixList& list)
{
    for (KvContourPosition pos = GetHeadPosition(); pos;)
        GetNext(pos)->Transform(list);
}

void KvPolygon::Offset(const float& dx, const float& dy)
{
    for (KvContourPosition pos = GetHeadPosition(); pos;)
        GetNext(pos)->Offset(dx, dy);
}

int KvPolygon::CountCells(int cellSize)
{
    if (cellSize <= 0)
        return 0;  // no cell grid to count in
    int cells = 0;
    for (KvContourPosition pos = GetHeadPosition(); pos;) {
        KvFloatRect box;
        GetNext(pos)->GetBounds(box);
        // Width and height are cut to whole numbers and then to whole cells. A box of 25 by 17
        // with cellSize 8 gives 3 * 2 = 6, and a box narrower than one cell gives 0. Each contour
        // is counted by its own box, so overlapping boxes count twice.
        int w = static_cast<int>(box.right - box.left);
        int h = static_cast<int>(box.bottom - box.top);
        cells += (w / cellSize) * (h / cellSize);
    }
    return cells;
}

bool KvPolygon::GetOption(BYTE& out)
{
    // out is written in either case; the result tells whether SetOption has been called.
    out = m_option;
    return m_optionSet;
}

void KvPolygon::SetOption(BYTE option)
{
    m_option = option;
    m_optionSet = true;
}

KvInterfacePtr<IKvContour> KvPolygon::NewContour()
{
    // The contour is not put in the list; the caller holds the sole reference. NewContourEx is the
    // form that also appends.
    return KvInterfacePtr<IKvContour>(static_cast<IKvContour*>(new KvContour()));
}

KvInterfacePtr<IKvContour> KvPolygon::RemoveContour(DWORD serial)
{
    for (KvContourPosition pos = GetHeadPosition(); pos;) {
        // GetNext moves pos on, so the node to remove is remembered first. c holds a reference of
        // its own, which keeps the contour alive for the caller after the list's is released.
        KvContourPosition at = pos;
        KvInterfacePtr<IKvContour> c = GetNext(pos);
        if (c->GetSerial() == serial) {
            if (IKvContour* owned = RemoveAt(at))
                owned->Release();
            return c;
        }
    }
    return KvInterfacePtr<IKvContour>();
}

KvInterfacePtr<IKvContour> KvPolygon::NewContourEx(bool editable)
{
    // c takes the creation reference and AppendContour adds the list's, so the contour stays in
    // the polygon when the caller drops the result.
    KvInterfacePtr<IKvContour> c(NewPlainOrEditable(editable));
    AppendContour(c);
    return c;
}

IKvContour* KvPolygon::AddContour(float** x, float** y, BYTE** types, DWORD n, bool keepIds, bool editable)
{
    IKvContour* c;
    if (editable) {
        c = NewPlainOrEditable(true);
        // SetCount is virtual, so for an editable contour it also sizes the extras and sets them
        // to zero.
        c->SetCount(n, true);
    } else {
        c = static_cast<IKvContour*>(new KvContour(n, keepIds));
    }
    // The list takes the creation reference. The pointer returned is borrowed: the caller must not
    // release it, and it is good only while the contour stays in the polygon.
    AddTail(c);
    c->GetArraysForWrite(x, y, types, nullptr, true);
    return c;
}

void KvPolygon::RemoveAll()
{
    while (GetCount() > 0) {
        if (IKvContour* c = RemoveTail())
            c->Release();
    }
}

void KvPolygon::AppendContour(const KvInterfacePtr<IKvContour>& contour)
{
    if (!contour.IsValid())
        return;
    // The contour itself is shared, not copied, so a later Transform or Offset of this polygon
    // shows wherever else it is held.
    contour->AddRef();
    AddTail(contour.Get());
}

void KvPolygon::AppendContourCopy(const KvInterfacePtr<IKvContour>& contour, const KvFloatPoint* offset)
{
    if (!contour.IsValid())
        return;
    // The offset is applied to the clone, so the source contour keeps its place.
    KvInterfacePtr<IKvContour> copy = contour->Clone();
    if (offset)
        copy->Offset(offset->x, offset->y);
    copy->AddRef();
    AddTail(copy.Get());
}

DWORD KvPolygon::GetPointCount()
{
    DWORD n = 0;
    for (KvContourPosition pos = GetHeadPosition(); pos;)
        n += GetNext(pos)->GetPointCount();
    return n;
}

KvInterfacePtr<IKvContour> KvPolygon::FindContour(const DWORD& serial)
{
    for (KvContourPosition pos = GetHeadPosition(); pos;) {
        KvInterfacePtr<IKvContour> c = GetNext(pos);
        if (c->GetSerial() == serial)
            return c;
    }
    return KvInterfacePtr<IKvContour>();
}

void KvPolygon::GetBounds(KvFloatRect& out)
{
    KvContourPosition pos = GetHeadPosition();
    if (!pos)
        return;
    // The first contour sets the box and the others widen it. With no contours the function has
    // already returned and out keeps what the caller put there.
    GetNext(pos)->GetBounds(out);
    while (pos) {
        KvFloatRect box;  // an empty contour leaves it all zero
        GetNext(pos)->GetBounds(box);
        out.left = std::min(out.left, box.left);
        out.top = std::min(out.top, box.top);
        out.right = std::max(out.right, box.right);
        out.bottom = std::max(out.bottom, box.bottom);
    }
}

void KvPolygon::CentreOnOrigin(KvFloatPoint& centre)
{
    KvFloatRect box;
    GetBounds(box);
    // centre reports the old centre, so the caller can undo the move by offsetting with it. A box
    // from 10 to 30 across and 20 to 60 down gives (20, 40), and the contours move by (-20, -40).
    centre.x = (box.left + box.right) * 0.5f;
    centre.y = (box.top + box.bottom) * 0.5f;
    if (centre.x != 0.0f || centre.y != 0.0f)
        Offset(-centre.x, -centre.y);
}

void KvPolygon::RenewPointIds()
{
    for (KvContourPosition pos = GetHeadPosition(); pos;)
        GetNext(pos)->RenewPointIds();
}
