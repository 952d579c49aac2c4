// Doubly linked list of plain values with position handles. The list owns its nodes, never what
// the values point to: owners of pointer lists release or delete the values themselves.
#pragma once

#include "KvUtil2/KvUnknown.h"
#include "platform/win32/KvWinTypes.h"

#include <type_traits>

// A position is the address of a node; null is the end.
struct KvPositionTag;
typedef KvPositionTag* KvPosition;

template <class T>
class KvList {
public:
    KvList() : m_head(nullptr), m_tail(nullptr), m_count(0) {}
    // Remaining nodes are freed (their values are not touched), so an owner that forgets to
    // empty the list loses no memory.
    ~KvList() { RemoveAll(); }
    KvList(const KvList&) = delete;
    KvList& operator=(const KvList&) = delete;

    LONG GetCount() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }
    KvPosition GetHeadPosition() const { return ToPosition(m_head); }
    KvPosition GetTailPosition() const { return ToPosition(m_tail); }

    // The value at the position; the position moves on (null after the last node).
    T& GetNext(KvPosition& pos) const
    {
        Node* n = ToNode(pos);
        pos = ToPosition(n->next);
        return n->value;
    }
    T& GetPrev(KvPosition& pos) const
    {
        Node* n = ToNode(pos);
        pos = ToPosition(n->prev);
        return n->value;
    }
    T& GetAt(KvPosition pos) const { return ToNode(pos)->value; }
    void SetAt(KvPosition pos, const T& value) { ToNode(pos)->value = value; }
    T& GetHead() const { return m_head->value; }
    T& GetTail() const { return m_tail->value; }

    // A key equal to T() (null for pointer lists) means "no key".
    // Before the first node whose value equals key, searching from the head; no key: at the
    // head; key not found: at the tail.
    LONG InsertBefore(const T& value, const T& key = T())
    {
        Node* at = nullptr;
        if (!(key == T())) {
            for (at = m_head; at && !(at->value == key); at = at->next) {
            }
            if (!at)
                return LinkAfter(m_tail, value);
        } else {
            at = m_head;
        }
        return LinkBefore(at, value);
    }
    // After the first node whose value equals key, searching from the tail; no key: at the tail;
    // key not found: at the head. Returns the new count.
    LONG InsertAfter(const T& value, const T& key = T())
    {
        Node* at = nullptr;
        if (!(key == T())) {
            for (at = m_tail; at && !(at->value == key); at = at->prev) {
            }
            if (!at)
                return LinkBefore(m_head, value);
        } else {
            at = m_tail;
        }
        return LinkAfter(at, value);
    }
    LONG AddHead(const T& value) { return LinkBefore(m_head, value); }
    LONG AddTail(const T& value) { return LinkAfter(m_tail, value); }
    // In front of the node at the position; at the head when the position is null.
    LONG InsertBeforeAt(KvPosition pos, const T& value) { return LinkBefore(pos ? ToNode(pos) : m_head, value); }

    // The list must not be empty.
    T RemoveHead() { return Unlink(m_head); }
    T RemoveTail() { return Unlink(m_tail); }
    T RemoveAt(KvPosition pos) { return Unlink(ToNode(pos)); }
    // Unlinks the occurrence nearest the tail.
    bool Remove(const T& value)
    {
        for (Node* n = m_tail; n; n = n->prev) {
            if (n->value == value) {
                Unlink(n);
                return true;
            }
        }
        return false;
    }
    void RemoveAll()
    {
        while (m_head)
            Unlink(m_head);
    }
    // For lists of interface pointers: the head, with the list's reference handed to the holder.
    KvInterfacePtr<std::remove_pointer_t<T>> RemoveHeadPtr()
    {
        static_assert(std::is_pointer_v<T>, "RemoveHeadPtr is for lists of interface pointers");
        return KvInterfacePtr<std::remove_pointer_t<T>>(RemoveHead());
    }

    // The node at a zero-based index, walked from the nearer end; null when out of range.
    KvPosition FindIndex(LONG index) const
    {
        if (index < 0 || index >= m_count)
            return nullptr;
        Node* n;
        if (index < m_count / 2) {
            for (n = m_head; index > 0; --index)
                n = n->next;
        } else {
            n = m_tail;
            for (LONG steps = m_count - 1 - index; steps > 0; --steps)
                n = n->prev;
        }
        return ToPosition(n);
    }
    // Copies the value at a zero-based index; false (out untouched) past the end.
    bool GetAtIndex(LONG index, T* out) const
    {
        KvPosition pos = FindIndex(index);
        if (!pos)
            return false;
        *out = GetAt(pos);
        return true;
    }

private:
    struct Node {
        T value;
        Node* next;
        Node* prev;
    };
    static KvPosition ToPosition(Node* n) { return reinterpret_cast<KvPosition>(n); }
    static Node* ToNode(KvPosition p) { return reinterpret_cast<Node*>(p); }

    LONG LinkBefore(Node* at, const T& value)
    {
        Node* n = new Node{value, at, at ? at->prev : m_tail};
        if (n->prev)
            n->prev->next = n;
        else
            m_head = n;
        if (at)
            at->prev = n;
        else
            m_tail = n;
        return ++m_count;
    }
    LONG LinkAfter(Node* at, const T& value)
    {
        if (!at)
            return LinkBefore(m_head, value);
        return LinkBefore(at->next, value);
    }
    T Unlink(Node* n)
    {
        if (n->prev)
            n->prev->next = n->next;
        else
            m_head = n->next;
        if (n->next)
            n->next->prev = n->prev;
        else
            m_tail = n->prev;
        --m_count;
        T value = n->value;
        delete n;
        return value;
    }

    Node* m_head;
    Node* m_tail;
    LONG m_count;
};

// Untyped base of the lists with a virtual table: several walks share one list, each through its
// own iteration slot, and the busy counter tells the owner that a walk is running.
class KvListBase {
public:
    virtual void AcquireSlot(int& index) = 0;
    virtual void ReleaseSlot(int index) = 0;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;

protected:
    ~KvListBase() = default;
};

template <class T, int N>
class KvPtrInstanceList : public KvList<T>, public KvListBase {
public:
    KvPtrInstanceList() : m_positions{}, m_inUse{}, m_busy(0) {}
    virtual ~KvPtrInstanceList() = default;

    // When every slot is in use nothing happens and index keeps its value.
    void AcquireSlot(int& index) override
    {
        for (int i = 0; i < N; ++i) {
            if (!m_inUse[i]) {
                m_inUse[i] = 1;
                index = i;
                Lock();
                return;
            }
        }
    }
    void ReleaseSlot(int index) override
    {
        m_inUse[index] = 0;
        m_positions[index] = nullptr;
        Unlock();
    }
    void Lock() override { ++m_busy; }
    void Unlock() override { --m_busy; }

    KvPosition& SlotPosition(int index) { return m_positions[index]; }
    LONG GetBusyCount() const { return m_busy; }
    bool IsSlotInUse(int index) const { return m_inUse[index] != 0; }

private:
    KvPosition m_positions[N];
    BYTE m_inUse[N];
    LONG m_busy;
};

// One walk over a KvPtrInstanceList: takes a slot on construction and gives back what it took
// (the extra lock, then the slot) when it goes out of scope.
template <class List>
class KvPtrInstanceListWalk {
public:
    explicit KvPtrInstanceListWalk(List& list) : m_list(list), m_hasSlot(false), m_index(-1), m_locked(false)
    {
        m_list.AcquireSlot(m_index);
        m_hasSlot = m_index >= 0;
    }
    ~KvPtrInstanceListWalk()
    {
        if (m_locked)
            m_list.Unlock();
        if (m_hasSlot)
            m_list.ReleaseSlot(m_index);
    }
    KvPtrInstanceListWalk(const KvPtrInstanceListWalk&) = delete;
    KvPtrInstanceListWalk& operator=(const KvPtrInstanceListWalk&) = delete;

    bool HasSlot() const { return m_hasSlot; }
    int GetSlot() const { return m_index; }
    KvPosition& Position() { return m_list.SlotPosition(m_index); }
    void Lock()
    {
        if (!m_locked) {
            m_list.Lock();
            m_locked = true;
        }
    }

private:
    List& m_list;
    bool m_hasSlot;
    int m_index;
    bool m_locked;
};
