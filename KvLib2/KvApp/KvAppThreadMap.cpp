/*
 * Files a registry pointer under each thread id in a small chained hash table with one lock for
 * all buckets. Set, Lookup and the removing methods take that lock themselves, while Find, Unlink
 * and the iteration methods take none and count on the caller holding it. A walk therefore belongs
 * between Lock and Unlock, and since the lock is recursive, Remove may be called during it. The
 * map does not own the registries, so one that is being destroyed has to be taken out with
 * RemoveValue.
 */
#include "KvApp/KvAppThreadMap.h"

#include "platform/win32/KvModuleEnd.h"

#include <mutex>
#include <new>
#include <utility>

KvAppThreadMap::KvAppThreadMap() : m_count(0)
{
    for (Bucket& b : m_buckets)
        b = Bucket{nullptr, nullptr, 0};
}

KvAppThreadMap::~KvAppThreadMap()
{
    RemoveAll();
}

KvAppThreadMap& KvAppThreadMap::Instance()
{
    // Outlives every registry of the module: a registry destroyed at the module's end still
    // forgets its threads here.
    return KvModuleSingleton<KvAppThreadMap, KvAppThreadMap>();
}

UINT KvAppThreadMap::HashKey(DWORD key)
{
    UINT h = 0;
    // Key 0x1234 has the bytes 52, 18, 0, 0: h runs 52, 122, 244, 488, and 488 mod 11 gives bucket
    // 4.
    for (int i = 0; i < 4; ++i)
        h = h * 2 + ((key >> (8 * i)) & 0xFF);
    return h % BucketCount;
}

KvAppThreadMap::Node* KvAppThreadMap::Find(DWORD key) const
{
    for (Node* n = m_buckets[HashKey(key)].head; n; n = n->next) {
        if (n->key == key)
            return n;
    }
    return nullptr;
}

bool KvAppThreadMap::Set(DWORD key, KvApp* value)
{
    KvCriticalSectionLock lock(m_lock);
    bool stored = true;
    if (Node* existing = Find(key)) {
        // The node keeps its place in the bucket, so iteration order does not change.
        existing->value = value;
    } else if (Node* n = new (std::nothrow) Node{key, value, HashKey(key), nullptr, nullptr}) {
        Bucket& b = m_buckets[n->bucket];
        n->prev = b.tail;
        if (b.tail)
            b.tail->next = n;
        else
            b.head = n;
        b.tail = n;
        ++b.count;
        ++m_count;
    } else {
        stored = false;
    }
    return stored;
}

// On a miss value is left as the caller set it.
bool KvAppThreadMap::Lookup(DWORD key, KvApp*& value) const
{
    KvCriticalSectionLock lock(m_lock);
    const Node* n = Find(key);
    if (n)
        value = n->value;
    return n != nullptr;
}

// Deletes the node, so a caller that goes on walking must have read its next pointer first.
void KvAppThreadMap::Unlink(Node* n)
{
    Bucket& b = m_buckets[n->bucket];
    if (n->prev)
        n->prev->next = n->next;
    else
        b.head = n->next;
    if (n->next)
        n->next->prev = n->prev;
    else
        b.tail = n->prev;
    --b.count;
    --m_count;
    delete n;
}

bool KvAppThreadMap::Remove(DWORD key)
{
    KvCriticalSectionLock lock(m_lock);
    Node* n = Find(key);
    if (n)
        Unlink(n);
    return n != nullptr;
}

int KvAppThreadMap::RemoveValue(const KvApp* value)
{
    int removed = 0;
    KvCriticalSectionLock lock(m_lock);
    for (Bucket& b : m_buckets) {
        for (Node* n = b.head; n;) {
            Node* next = n->next;
            if (n->value == value) {
                Unlink(n);
                ++removed;
            }
            n = next;
        }
    }
    return removed;
}

void KvAppThreadMap::RemoveAll()
{
    KvCriticalSectionLock lock(m_lock);
    for (Bucket& b : m_buckets) {
        while (b.head)
            Unlink(b.head);
    }
}

LONG KvAppThreadMap::GetCount() const { return m_count; }

const KvAppThreadMap::Node* KvAppThreadMap::FirstNodeFrom(UINT bucket) const
{
    for (; bucket < BucketCount; ++bucket) {
        if (m_buckets[bucket].head)
            return m_buckets[bucket].head;
    }
    return nullptr;
}

KvAppThreadMap::Position KvAppThreadMap::GetStartPosition() const
{
    return m_count ? FirstNodeFrom(0) : nullptr;
}

// Needs a non-null pos. It already stands on the following node on return, so the caller may
// remove the node just yielded, but not the one after it.
void KvAppThreadMap::GetNextAssoc(Position& pos, DWORD& key, KvApp*& value) const
{
    const Node* n = pos;
    key = n->key;
    value = n->value;
    pos = n->next ? n->next : FirstNodeFrom(n->bucket + 1);
}
