#include "KvApp/KvUpdateTarget.h"

#include "KvApp/KvApp.h"

#include <algorithm>
#include <list>
#include <vector>

namespace {

struct UpdateEntry {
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

DWORD CurrentClock()
{
    KvApp* app = KvGetApp();
    return app ? app->GetClock() : 0;
}

}  // namespace

struct KvUpdateManagerState {
    std::list<UpdateEntry> listA;
    std::list<UpdateEntry> listB;
    std::vector<KvUpdateTarget*> removed;  // removals requested during a dispatch
    std::list<PendingRequest> pending;     // registrations requested during a dispatch

    std::list<UpdateEntry>& Select(LONG list) { return list ? listA : listB; }
    bool WasRemoved(const KvUpdateTarget* t) const
    {
        return std::find(removed.begin(), removed.end(), t) != removed.end();
    }
};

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

KvUpdateManager::KvUpdateManager()
    : m_state(new KvUpdateManagerState), m_count(0), m_dispatching(false), m_nextDue(KV_UPDATE_NEVER)
{
}

KvUpdateManager::~KvUpdateManager() { delete m_state; }

void KvUpdateManager::SetUpdate(KvUpdateTarget* target, bool enable, DWORD interval, LONG list)
{
    if (m_dispatching) {
        m_state->pending.push_back(PendingRequest{target, interval, list, enable});
        return;
    }
    std::list<UpdateEntry>& entries = m_state->Select(list);
    auto it = std::find_if(entries.begin(), entries.end(), [&](const UpdateEntry& e) { return e.target == target; });
    if (it == entries.end()) {
        if (!enable)
            return;
        DWORD due = CurrentClock() + interval;
        entries.push_back(UpdateEntry{target, due, interval});
        m_nextDue = std::min(m_nextDue, due);
        ++m_count;
    } else if (!enable) {
        entries.erase(it);
        --m_count;
    } else {
        it->due = CurrentClock() + interval;
        it->interval = interval;
        m_nextDue = std::min(m_nextDue, it->due);
    }
}

void KvUpdateManager::Remove(KvUpdateTarget* target)
{
    if (m_dispatching) {
        m_state->removed.insert(m_state->removed.begin(), target);
        return;
    }
    for (std::list<UpdateEntry>* entries : {&m_state->listB, &m_state->listA}) {
        auto it = std::find_if(entries->begin(), entries->end(),
                               [&](const UpdateEntry& e) { return e.target == target; });
        if (it != entries->end()) {
            entries->erase(it);
            --m_count;
        }
    }
}

bool KvUpdateManager::IsRegistered(const KvUpdateTarget* target, LONG list) const
{
    const std::list<UpdateEntry>& entries = m_state->Select(list);
    return std::any_of(entries.begin(), entries.end(), [&](const UpdateEntry& e) { return e.target == target; });
}

void KvUpdateManager::Dispatch(DWORD now, bool skipListB)
{
    // A callback that dispatches again would walk the lists twice over.
    if (m_count == 0 || m_dispatching)
        return;
    m_dispatching = true;
    m_nextDue = KV_UPDATE_NEVER;

    auto process = [&](std::list<UpdateEntry>& entries) {
        for (UpdateEntry& entry : entries) {
            // A target removed during this dispatch may already be destroyed.
            if (m_state->WasRemoved(entry.target))
                continue;
            if (now < entry.due) {
                m_nextDue = std::min(m_nextDue, entry.due);
                continue;
            }
            KvUpdateResult result{false, KV_UPDATE_NEVER};
            DWORD next = KV_UPDATE_NEVER;
            if (entry.target->GetNextUpdate(now, &next)) {
                if (next == KV_UPDATE_NEVER) {
                    Remove(entry.target);
                    continue;
                }
                entry.due = next;
            } else {
                entry.target->Update(now, &result);
                if (result.reschedule) {
                    entry.due += entry.interval;
                } else if (result.nextTime == KV_UPDATE_NEVER) {
                    Remove(entry.target);
                    continue;
                } else {
                    entry.due = result.nextTime;
                }
            }
            m_nextDue = std::min(m_nextDue, entry.due);
        }
    };
    process(m_state->listA);
    if (!skipListB)
        process(m_state->listB);
    m_dispatching = false;

    while (!m_state->pending.empty()) {
        PendingRequest request = m_state->pending.front();
        m_state->pending.pop_front();
        if (!m_state->WasRemoved(request.target))
            SetUpdate(request.target, request.enable, request.interval, request.list);
    }
    if (!m_state->removed.empty()) {
        std::vector<KvUpdateTarget*> removed;
        removed.swap(m_state->removed);
        for (KvUpdateTarget* target : removed)
            Remove(target);
    }
}
