// The process-wide map from thread id to the registry (KvApp) that the thread was attached to.
// Eleven buckets of doubly linked nodes; iteration runs the buckets in order and each bucket
// from head to tail, which callers may rely on.
#pragma once

#include "KvUtil2/KvCriticalSection.h"
#include "platform/win32/KvWinTypes.h"

class KvApp;

class KvAppThreadMap {
public:
    enum { BucketCount = 11 };

    struct Node {
        DWORD key;
        KvApp* value;
        UINT bucket;
        Node* next;
        Node* prev;
    };
    // A position is the node that the next step yields; null is the end.
    typedef const Node* Position;

    KvAppThreadMap();
    ~KvAppThreadMap();
    KvAppThreadMap(const KvAppThreadMap&) = delete;
    KvAppThreadMap& operator=(const KvAppThreadMap&) = delete;

    // The one instance. It is never destroyed: registries that are static objects of other
    // modules detach in their destructors, which may run after this module's statics are gone.
    static KvAppThreadMap& Instance();

    // h = h * 2 + byte over the key's four bytes, least significant first; bucket h mod 11.
    static UINT HashKey(DWORD key);

    // Replaces the value of an existing key; else appends a node at its bucket's tail.
    // False only when no node could be allocated.
    bool Set(DWORD key, KvApp* value);
    bool Lookup(DWORD key, KvApp*& value) const;
    bool Remove(DWORD key);
    // Removes every node whose value is the registry (one that is being destroyed).
    int RemoveValue(const KvApp* value);
    void RemoveAll();
    LONG GetCount() const;

    Position GetStartPosition() const;
    // Yields the node at the position and moves the position on; null after the last node.
    void GetNextAssoc(Position& pos, DWORD& key, KvApp*& value) const;

    // Holds the map across an iteration while other threads may attach or detach. Recursive.
    void Lock() const { EnterCriticalSection(m_lock.Get()); }
    void Unlock() const { LeaveCriticalSection(m_lock.Get()); }

private:
    struct Bucket {
        Node* head;
        Node* tail;
        LONG count;
    };
    Node* Find(DWORD key) const;
    void Unlink(Node* node);
    const Node* FirstNodeFrom(UINT bucket) const;

    Bucket m_buckets[BucketCount];
    LONG m_count;
    mutable KvCriticalSection m_lock;
};
