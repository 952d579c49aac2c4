// Objects that want to be called back at intervals (a blinking caret, an animated cursor) and
// the scheduler that calls them from the application's idle processing. Times are values of
// the registry's clock (KvApp::GetClock); an entry is due when the time reaches its due time.
#pragma once

#include "KvUtil2/KvList.h"
#include "platform/win32/KvWinTypes.h"

class KvUpdateManager;

#define KV_UPDATE_NEVER 0xFFFFFFFFu

// What a target's Update answers; the scheduler fills it with {false, KV_UPDATE_NEVER} first.
struct KvUpdateResult {
    bool reschedule;  // true: due again one interval after the previous due time
    DWORD nextTime;   // with reschedule false: the next due time, or KV_UPDATE_NEVER to stop
};

class KvUpdateTarget {
public:
    // Takes the scheduler of the calling thread's registry, when there is one, and clears any
    // stale registration of this address.
    KvUpdateTarget();
    virtual ~KvUpdateTarget();
    KvUpdateTarget(const KvUpdateTarget&) = delete;
    KvUpdateTarget& operator=(const KvUpdateTarget&) = delete;

    // Called when due and GetNextUpdate answered false. The default stops the updates.
    virtual void Update(DWORD now, KvUpdateResult* result);
    // Asked first when due; true with *next as the new due time (KV_UPDATE_NEVER stops the
    // updates) spares the Update call. The default answers false.
    virtual bool GetNextUpdate(DWORD now, DWORD* next);

    // Registers (enable) or unregisters this target; list 0 is the second list (B), any other
    // value the first (A). Does nothing without a scheduler.
    void SetUpdate(bool enable, DWORD interval, LONG list);
    // The same with the list named by a pointer: null is list B, anything else list A.
    void SetUpdate(bool enable, DWORD interval, const void* list) { SetUpdate(enable, interval, list ? 1 : 0); }
    KvUpdateManager* GetUpdateManager() const { return m_manager; }

private:
    KvUpdateManager* m_manager;
};

class KvUpdateManager {
public:
    KvUpdateManager();
    ~KvUpdateManager();
    KvUpdateManager(const KvUpdateManager&) = delete;
    KvUpdateManager& operator=(const KvUpdateManager&) = delete;

    // Registers, reschedules (due = clock + interval) or unregisters a target in one list.
    // Deferred until the end of a running Dispatch.
    void SetUpdate(KvUpdateTarget* target, bool enable, DWORD interval, LONG list);
    // Takes the target out of both lists; deferred until the end of a running Dispatch, and
    // a target so removed is not called again by it.
    void Remove(KvUpdateTarget* target);
    // Calls every due target of list A, then of list B unless skipListB.
    void Dispatch(DWORD now, bool skipListB);

    LONG GetCount() const { return m_count; }
    // The earliest due time of all entries; KV_UPDATE_NEVER when none.
    DWORD GetNextDueTime() const { return m_nextDue; }
    bool IsRegistered(const KvUpdateTarget* target, LONG list) const;

private:
    struct Entry {
        KvUpdateTarget* target;
        DWORD due;
        DWORD interval;
    };
    struct PendingRequest {
        KvUpdateTarget* target;
        DWORD interval;
        LONG list;
        bool enable;
    };
    typedef KvList<Entry*> EntryList;

    EntryList& Select(LONG list) { return list ? m_listA : m_listB; }
    static KvPosition Find(const EntryList& entries, const KvUpdateTarget* target);
    bool WasRemoved(const KvUpdateTarget* target) const;
    void RemoveFrom(EntryList& entries, const KvUpdateTarget* target);
    void ProcessList(EntryList& entries, DWORD now);

    EntryList m_listA;
    EntryList m_listB;
    KvPtrInstanceList<KvUpdateTarget*, 2> m_removed;  // removals requested during a dispatch
    LONG m_count;
    bool m_dispatching;
    DWORD m_nextDue;
    KvList<PendingRequest*> m_pending;  // registrations requested during a dispatch
};
