/*
 * Calls registered targets back once the clock reaches their due time, from two lists of which A
 * runs before B. SetUpdate stores an entry with a due time and an interval; Dispatch walks the
 * entries, asks each due target for its next time or lets it do its work, and stores the answer.
 * While the walk runs, m_dispatching turns SetUpdate and Remove into requests kept in m_pending
 * and m_removed, which Dispatch carries out afterwards. Entries hold bare target pointers, so a
 * target's destructor takes it out of the manager.
 */
#include "KvApp/KvUpdateTarget.h"

#include "KvApp/KvApp.h"

namespace {

DWORD CurrentClock()
{
    KvApp* app = KvGetApp();
    return app ? app->GetClock() : 0;
}

void LowerTo(DWORD& earliest, DWORD due)
{
    if (due < earliest)
        earliest = due;
}

}  // namespace

// ---- KvUpdateTarget ----

KvUpdateTarget::KvUpdateTarget() : m_manager(nullptr)
{
    if (KvApp* app = KvGetApp())
        m_manager = app->GetUpdateManager();
    if (m_manager)
        m_manager->SetUpdate(this, false, 0, 0);
}

KvUpdateTarget::~KvUpdateTarget()
{
    if (m_manager)
        m_manager->Remove(this);
}

void KvUpdateTarget::Update(DWORD, KvUpdateResult* result) { result->reschedule = false; }

bool KvUpdateTarget::GetNextUpdate(DWORD, DWORD*) { return false; }

void KvUpdateTarget::SetUpdate(bool enable, DWORD interval, LONG list)
{
    if (m_manager)
        m_manager->SetUpdate(this, enable, interval, list);
}

// ---- KvUpdateManager ----

KvUpdateManager::KvUpdateManager() : m_count(0), m_dispatching(false), m_nextDue(KV_UPDATE_NEVER) {}

// Frees the entries and requests, which the manager owns. The targets are not deleted, so
// m_removed, a list of bare target pointers, is only emptied.
KvUpdateManager::~KvUpdateManager()
{
    while (!m_listA.IsEmpty())
        delete m_listA.RemoveHead();
    while (!m_listB.IsEmpty())
        delete m_listB.RemoveHead();
    while (!m_pending.IsEmpty())
        delete m_pending.RemoveHead();
    m_removed.RemoveAll();
}

KvPosition KvUpdateManager::Find(const EntryList& entries, const KvUpdateTarget* target)
{
    for (KvPosition pos = entries.GetHeadPosition(); pos;) {
        // GetNext moves pos on to the following entry, so the position of the tested one is saved
        // first.
        KvPosition at = pos;
        if (entries.GetNext(pos)->target == target)
            return at;
    }
    return nullptr;
}

bool KvUpdateManager::WasRemoved(const KvUpdateTarget* target) const
{
    for (KvPosition pos = m_removed.GetHeadPosition(); pos;) {
        if (m_removed.GetNext(pos) == target)
            return true;
    }
    return false;
}

void KvUpdateManager::SetUpdate(KvUpdateTarget* target, bool enable, DWORD interval, LONG list)
{
    if (m_dispatching) {
        m_pending.AddTail(new PendingRequest{target, interval, list, enable});
        return;
    }
    EntryList& entries = Select(list);
    KvPosition pos = Find(entries, target);
    if (!pos) {
        if (!enable)
            return;
        Entry* entry = new Entry{target, CurrentClock() + interval, interval};
        entries.AddTail(entry);
        LowerTo(m_nextDue, entry->due);
        ++m_count;
    } else if (!enable) {
        delete entries.RemoveAt(pos);
        --m_count;
    } else {
        Entry* entry = entries.GetAt(pos);
        // Registering again restarts the wait and adds no second entry: at clock 1000 with
        // interval 250 the entry is due at 1250, whatever it was before.
        entry->due = CurrentClock() + interval;
        entry->interval = interval;
        LowerTo(m_nextDue, entry->due);
    }
}

void KvUpdateManager::Remove(KvUpdateTarget* target)
{
    if (m_dispatching) {
        m_removed.AddHead(target);
        return;
    }
    RemoveFrom(m_listB, target);
    RemoveFrom(m_listA, target);
}

void KvUpdateManager::RemoveFrom(EntryList& entries, const KvUpdateTarget* target)
{
    if (KvPosition pos = Find(entries, target)) {
        delete entries.RemoveAt(pos);
        --m_count;
    }
}

bool KvUpdateManager::IsRegistered(const KvUpdateTarget* target, LONG list) const
{
    return Find(list ? m_listA : m_listB, target) != nullptr;
}

void KvUpdateManager::ProcessList(EntryList& entries, DWORD now)
{
    // Nothing unlinks entries during a dispatch (removals wait in m_removed), so the walk can
    // take the next position before the current entry is handled.
    for (KvPosition pos = entries.GetHeadPosition(); pos;) {
        Entry* entry = entries.GetNext(pos);
        // A target removed during this dispatch may already be destroyed.
        if (WasRemoved(entry->target))
            continue;
        // Dispatch has reset m_nextDue, so an entry that is not due yet must report its time too,
        // or the earliest due time would miss it.
        if (now < entry->due) {
            LowerTo(m_nextDue, entry->due);
            continue;
        }
        DWORD next = KV_UPDATE_NEVER;
        if (entry->target->GetNextUpdate(now, &next)) {
            if (next == KV_UPDATE_NEVER) {
                Remove(entry->target);
                continue;
            }
            entry->due = next;
        } else {
            KvUpdateResult result{false, KV_UPDATE_NEVER};
            entry->target->Update(now, &result);
            if (result.reschedule) {
                // Counts from the old due time, not from now, so a late call does not shift the
                // rhythm: due 100, interval 50 and now 180 give 150, which is already past and due
                // again at the next Dispatch.
                entry->due += entry->interval;
            } else if (result.nextTime == KV_UPDATE_NEVER) {
                Remove(entry->target);
                continue;
            } else {
                entry->due = result.nextTime;
            }
        }
        LowerTo(m_nextDue, entry->due);
    }
}

void KvUpdateManager::Dispatch(DWORD now, bool skipListB)
{
    // A callback that dispatches again would walk the lists twice over.
    if (m_count == 0 || m_dispatching)
        return;
    m_dispatching = true;
    m_nextDue = KV_UPDATE_NEVER;
    ProcessList(m_listA, now);
    if (!skipListB)
        ProcessList(m_listB, now);
    m_dispatching = false;

    // The flag is down, so SetUpdate now acts at once, in the order the requests came. m_removed
    // must still be filled here: it keeps a removed target, which may be destroyed, from being
    // registered again.
    while (!m_pending.IsEmpty()) {
        PendingRequest* request = m_pending.RemoveHead();
        if (!WasRemoved(request->target))
            SetUpdate(request->target, request->enable, request->interval, request->list);
        delete request;
    }
    if (!m_removed.IsEmpty()) {
        KvPtrInstanceListWalk<KvPtrInstanceList<KvUpdateTarget*, 2>> walk(m_removed);
        // With the flag down Remove really unlinks the entries; a target noted twice does no harm,
        // as the second search finds nothing.
        for (KvPosition pos = m_removed.GetHeadPosition(); pos;)
            Remove(m_removed.GetNext(pos));
        m_removed.RemoveAll();
    }
}
