// A paragraph's tab stops: the explicit stops in the order they were added, and the grid of
// default stops that answers where no explicit stop does.
#pragma once

#include "KvText/KvTextTab.h"
#include "KvUtil2/KvList.h"

class KvTextTabManager {
public:
    KvTextTabManager() : m_interval(30.0f) {}
    KvTextTabManager(const KvTextTabManager&) = delete;
    KvTextTabManager& operator=(const KvTextTabManager&) = delete;
    virtual ~KvTextTabManager() { RemoveAll(); }

    // Takes the tab and clears the caller's pointer; a stop at exactly the same position goes.
    void AddTab(KvTextTab*& tab);
    void RemoveTabAt(float position);
    void RemoveTab(KvTextTab* tab);
    void RemoveTabById(DWORD id);
    void RemoveAll();
    // Moves x to where a tab starting at x ends; the explicit stop used, or null for a default.
    KvTextTab* GetNextTabPosition(float& x);
    // Only a positive finite interval is taken: any other would put default stops at no number
    // or nowhere. Answers whether the interval was taken.
    bool SetInterval(float interval);
    float GetInterval() const { return m_interval; }
    LONG GetCount() const { return m_tabs.GetCount(); }

private:
    KvList<KvTextTab*> m_tabs;
    float m_interval;
};
