/*
 * Keeps a list that owns its tab stops and works out where a tab ends. The four removal methods
 * delete what they unlink. The lookup tries explicit stops first and falls back on a grid of
 * multiples of the interval, so the interval must stay above zero.
 */
#include "KvText/KvTextTabManager.h"

#include <cmath>

void KvTextTabManager::AddTab(KvTextTab*& tab)
{
    if (!tab)
        return;
    // The old stop goes first, as the search by position would otherwise also match the new one.
    RemoveTabAt(tab->GetPosition());
    m_tabs.AddTail(tab);
    tab = nullptr;
}

void KvTextTabManager::RemoveTabAt(float position)
{
    for (KvPosition pos = m_tabs.GetHeadPosition(); pos;) {
        KvPosition at = pos;
        KvTextTab* tab = m_tabs.GetNext(pos);
        if (tab->GetPosition() == position) {
            m_tabs.RemoveAt(at);
            delete tab;
            return;
        }
    }
}

void KvTextTabManager::RemoveTab(KvTextTab* target)
{
    for (KvPosition pos = m_tabs.GetHeadPosition(); pos;) {
        KvPosition at = pos;
        // Only pointers are compared, so a target that is not in the list is neither read nor
        // deleted.
        if (m_tabs.GetNext(pos) == target) {
            m_tabs.RemoveAt(at);
            delete target;
            return;
        }
    }
}

void KvTextTabManager::RemoveTabById(DWORD id)
{
    for (KvPosition pos = m_tabs.GetHeadPosition(); pos;) {
        KvPosition at = pos;
        KvTextTab* tab = m_tabs.GetNext(pos);
        if (tab->GetId() == id) {
            m_tabs.RemoveAt(at);
            delete tab;
            return;
        }
    }
}

void KvTextTabManager::RemoveAll()
{
    while (!m_tabs.IsEmpty())
        delete m_tabs.RemoveTail();
}

// Stops are tried in the order added and the first that qualifies wins. A left stop at 100 is
// passed over from x = 99.5, a right stop at 100 still serves x = 100. On a grid of 30, x = 45
// moves to 60 and x = 60 to 90.
KvTextTab* KvTextTabManager::GetNextTabPosition(float& x)
{
    for (KvPosition pos = m_tabs.GetHeadPosition(); pos;) {
        KvTextTab* tab = m_tabs.GetNext(pos);
        const LONG kind = tab->GetKind();
        const bool qualifies = kind == KvTextTab::KindRight || kind == KvTextTab::KindCentre
                                   ? tab->GetPosition() >= x
                                   : (long double)tab->GetPosition() > (long double)x + 0.999;
        if (qualifies) {
            x = tab->GetPosition();
            return tab;
        }
    }
    // Within 0.01 below a default stop counts as on it.
    x = (float)(std::ceil((double)(x + 0.01f) / m_interval) * m_interval);
    return nullptr;
}

bool KvTextTabManager::SetInterval(float interval)
{
    // Written as a negation so that NaN is refused as well.
    if (!(interval > 0.0f) || !std::isfinite(interval))
        return false;
    m_interval = interval;
    return true;
}
