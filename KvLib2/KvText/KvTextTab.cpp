#include "KvText/KvTextTab.h"

DWORD KvTextTab::NextTabId()
{
    // Ids are never reused within the process; paragraphs are used from one thread.
    static DWORD counter = 0;
    return ++counter;
}

KvTextTab::KvTextTab() : m_id(NextTabId()), m_position(0.0f), m_kind(KindLeft) {}

KvTextTab::KvTextTab(const KvTextTab& other) : m_id(NextTabId()), m_position(other.m_position), m_kind(other.m_kind)
{
}
