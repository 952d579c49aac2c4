/*
 * Keeps done and undone entries in one list, oldest first, with m_redo marking the oldest undone
 * entry, or null when nothing is undone. Undo moves the mark one entry back and Redo one forward;
 * neither removes anything. The list holds one reference to each entry and releases it when the
 * entry leaves.
 */
#include "KvApp/KvUndoList.h"

KV_DEFINE_GUID(CLSID_KvUndoList, 0x0A5EE880, 0xBE17, 0x4A45, 0xA9, 0xD1, 0x9D, 0x8F, 0x83, 0xAF, 0x2D, 0x5C);
KV_DEFINE_GUID(IID_IKvUndoList, 0x907C00CE, 0xB545, 0x4A12, 0xB0, 0x5A, 0xF3, 0x52, 0xF1, 0x4F, 0xAF, 0xDC);

KvUndoList::KvUndoList() : m_redo(nullptr), m_maxEntries(0x7FFFFFFF) {}

KvUndoList::~KvUndoList()
{
    while (!m_entries.IsEmpty())
        m_entries.RemoveHead()->Release();
}

void KvUndoList::Add(IKvUndoEntry* entry)
{
    if (!entry)
        return;
    // A new entry discards the undone ones: with A B C and the mark at B, adding D leaves A D. The
    // mark steps on before its node is removed and ends null.
    while (m_redo) {
        KvPosition pos = m_redo;
        m_entries.GetNext(m_redo);
        m_entries.RemoveAt(pos)->Release();
    }
    // A maximum below 1 still keeps the newest entry.
    if (m_entries.GetCount() >= m_maxEntries && !m_entries.IsEmpty())
        m_entries.RemoveHead()->Release();
    entry->AddRef();
    m_entries.AddTail(entry);
}

KvPosition KvUndoList::GetUndoPosition()
{
    if (!m_redo)
        return m_entries.GetTailPosition();
    // The entry before the mark is next to undo; a mark at the head gives null.
    KvPosition pos = m_redo;
    m_entries.GetPrev(pos);
    return pos;
}

KvPosition KvUndoList::GetRedoPosition() { return m_redo; }

void KvUndoList::Undo()
{
    KvPosition pos = GetUndoPosition();
    if (!pos)
        return;
    m_redo = pos;
    m_entries.GetAt(pos)->Undo();
}

void KvUndoList::Redo()
{
    if (!m_redo)
        return;
    // Moves the mark on as it fetches the entry; after the newest one it becomes null.
    IKvUndoEntry* entry = m_entries.GetNext(m_redo);
    entry->Redo();
}

bool KvUndoList::CanUndo() { return GetUndoPosition() != nullptr; }

bool KvUndoList::CanRedo() { return m_redo != nullptr; }

void KvUndoList::GetUndoName(KvString& name)
{
    if (KvPosition pos = GetUndoPosition())
        m_entries.GetAt(pos)->GetName(name);
}

void KvUndoList::GetRedoName(KvString& name)
{
    if (m_redo)
        m_entries.GetAt(m_redo)->GetName(name);
}

// Trims nothing itself; the limit is checked in Add.
void KvUndoList::SetMaxEntries(LONG count) { m_maxEntries = count; }

KvString KvUndoList::GetPrevName(KvPosition& pos)
{
    KvString name;
    if (pos)
        m_entries.GetPrev(pos)->GetName(name);
    return name;
}

KvString KvUndoList::GetNextName(KvPosition& pos)
{
    KvString name;
    if (pos)
        m_entries.GetNext(pos)->GetName(name);
    return name;
}

bool KvUndoList::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<IKvUndoList>(this, iid, IID_IKvUndoList, out))
        return true;
    return KvUnknown::QueryInterface(iid, out);
}
