// CStringList's members: a doubly linked list of nodes, a position being a node.
#include "platform/afx/KvAfxStringList.h"

#include <vector>

// A POSITION is the address of one of these nodes, so it stays good while other items come and go,
// and dangles once its own node is removed.
struct CStringList::Node {
    CString data;
    Node* prev = nullptr;
    Node* next = nullptr;
};

void CStringList::RemoveAll()
{
    // The link is read before the delete, because the node's memory is gone afterwards.
    for (Node* n = m_head; n;) {
        Node* next = n->next;
        delete n;
        n = next;
    }
    m_head = m_tail = nullptr;
    m_count = 0;
}

// The four head and tail accessors dereference the end pointer unchecked, so the list must not be
// empty.
CString& CStringList::GetHead() { return m_head->data; }
const CString& CStringList::GetHead() const { return m_head->data; }
CString& CStringList::GetTail() { return m_tail->data; }
const CString& CStringList::GetTail() const { return m_tail->data; }

POSITION CStringList::AddHead(LPCSTR item)
{
    Node* n = new Node{CString(item), nullptr, m_head};
    if (m_head)
        m_head->prev = n;
    else
        m_tail = n;
    m_head = n;
    ++m_count;
    return (POSITION)n;
}

POSITION CStringList::AddTail(LPCSTR item)
{
    Node* n = new Node{CString(item), m_tail, nullptr};
    if (m_tail)
        m_tail->next = n;
    else
        m_head = n;
    m_tail = n;
    ++m_count;
    return (POSITION)n;
}

void CStringList::AddTail(const CStringList* other)
{
    if (!other)
        return;
    // The items are copied first so that a list can be appended to itself: a, b becomes a, b, a,
    // b, whereas walking the live list while it grows would not reach an end.
    std::vector<CString> copy;
    for (Node* n = other->m_head; n; n = n->next)
        copy.push_back(n->data);
    for (const CString& s : copy)
        AddTail(s);
}

CString CStringList::RemoveHead()
{
    // The string is copied out before RemoveAt frees the node that holds it. The list must not be
    // empty.
    CString s = m_head->data;
    RemoveAt((POSITION)m_head);
    return s;
}

CString CStringList::RemoveTail()
{
    CString s = m_tail->data;
    RemoveAt((POSITION)m_tail);
    return s;
}

POSITION CStringList::GetHeadPosition() const { return (POSITION)m_head; }
POSITION CStringList::GetTailPosition() const { return (POSITION)m_tail; }

CString& CStringList::GetNext(POSITION& pos)
{
    Node* n = (Node*)pos;
    // The position moves on before the item is handed back, so a caller that kept the old position
    // may remove that node and continue the walk.
    pos = (POSITION)n->next;
    return n->data;
}

const CString& CStringList::GetNext(POSITION& pos) const { return const_cast<CStringList*>(this)->GetNext(pos); }

CString& CStringList::GetPrev(POSITION& pos)
{
    Node* n = (Node*)pos;
    pos = (POSITION)n->prev;
    return n->data;
}

const CString& CStringList::GetPrev(POSITION& pos) const { return const_cast<CStringList*>(this)->GetPrev(pos); }

CString& CStringList::GetAt(POSITION pos) { return ((Node*)pos)->data; }
const CString& CStringList::GetAt(POSITION pos) const { return ((Node*)pos)->data; }
void CStringList::SetAt(POSITION pos, LPCSTR item) { ((Node*)pos)->data = item; }

void CStringList::RemoveAt(POSITION pos)
{
    Node* n = (Node*)pos;
    if (!n)
        return;
    // A missing neighbour means that the node is an end of the list, so the head or tail moves
    // instead; removing the sole node leaves both null.
    if (n->prev)
        n->prev->next = n->next;
    else
        m_head = n->next;
    if (n->next)
        n->next->prev = n->prev;
    else
        m_tail = n->prev;
    delete n;
    --m_count;
}

POSITION CStringList::InsertBefore(POSITION pos, LPCSTR item)
{
    Node* at = (Node*)pos;
    // A null position means the front of the list here, and the back in InsertAfter.
    if (!at)
        return AddHead(item);
    Node* n = new Node{CString(item), at->prev, at};
    if (at->prev)
        at->prev->next = n;
    else
        m_head = n;
    at->prev = n;
    ++m_count;
    return (POSITION)n;
}

POSITION CStringList::InsertAfter(POSITION pos, LPCSTR item)
{
    Node* at = (Node*)pos;
    if (!at)
        return AddTail(item);
    Node* n = new Node{CString(item), at, at->next};
    if (at->next)
        at->next->prev = n;
    else
        m_tail = n;
    at->next = n;
    ++m_count;
    return (POSITION)n;
}

POSITION CStringList::Find(LPCSTR item, POSITION startAfter) const
{
    // The search begins behind startAfter, so passing the last hit finds the next one.
    Node* n = startAfter ? ((Node*)startAfter)->next : m_head;
    for (; n; n = n->next)
        if (n->data == item)
            return (POSITION)n;
    return nullptr;
}

POSITION CStringList::FindIndex(int index) const
{
    // Valid indexes run from 0 to m_count - 1; index 2 follows two links from the head.
    if (index < 0 || index >= m_count)
        return nullptr;
    Node* n = m_head;
    while (index-- > 0)
        n = n->next;
    return (POSITION)n;
}
