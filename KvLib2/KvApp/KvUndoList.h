// A history of undoable actions with a current position: actions are added as they are done,
// undone backwards and redone forwards, and a new action discards whatever was undone.
#pragma once

#include "KvUtil2/KvUnknown.h"
#include "KvUtil2/KvList.h"
#include "KvUtil2/KvString.h"

KV_DECLARE_GUID(CLSID_KvUndoList);
KV_DECLARE_GUID(IID_IKvUndoList);

// An action that knows how to undo and redo itself and what it is called.
class IKvUndoEntry : public virtual IKvUnknown {
public:
    virtual void Undo() = 0;
    virtual void Redo() = 0;
    virtual void GetName(KvString& name) = 0;

protected:
    ~IKvUndoEntry() = default;
};

class IKvUndoList : public virtual IKvUnknown {
public:
    // Discards the undone entries, drops the oldest when the list is full, appends the entry
    // and keeps one reference of it.
    virtual void Add(IKvUndoEntry* entry) = 0;
    virtual void Undo() = 0;
    virtual void Redo() = 0;
    virtual bool CanUndo() = 0;
    virtual bool CanRedo() = 0;
    // Ask only when CanUndo (CanRedo) is true; otherwise the name is left empty.
    virtual void GetUndoName(KvString& name) = 0;
    virtual void GetRedoName(KvString& name) = 0;
    // Takes effect at the next Add, which drops at most one old entry.
    virtual void SetMaxEntries(LONG count) = 0;
    // The newest entry that Undo would undo; null when there is none.
    virtual KvPosition GetUndoPosition() = 0;
    // The name at the position; the position moves to the older entry.
    virtual KvString GetPrevName(KvPosition& pos) = 0;
    // The oldest undone entry, which Redo would redo; null when there is none.
    virtual KvPosition GetRedoPosition() = 0;
    // The name at the position; the position moves to the newer entry.
    virtual KvString GetNextName(KvPosition& pos) = 0;

protected:
    ~IKvUndoList() = default;
};

class KvUndoList : public virtual IKvUndoList, public virtual KvUnknown {
public:
    KvUndoList();
    ~KvUndoList() override;
    KvUndoList(const KvUndoList&) = delete;
    KvUndoList& operator=(const KvUndoList&) = delete;

    void Add(IKvUndoEntry* entry) override;
    void Undo() override;
    void Redo() override;
    bool CanUndo() override;
    bool CanRedo() override;
    void GetUndoName(KvString& name) override;
    void GetRedoName(KvString& name) override;
    void SetMaxEntries(LONG count) override;
    KvPosition GetUndoPosition() override;
    KvString GetPrevName(KvPosition& pos) override;
    KvPosition GetRedoPosition() override;
    KvString GetNextName(KvPosition& pos) override;

    bool QueryInterface(const GUID& iid, void** out) override;

    LONG GetCount() const { return m_entries.GetCount(); }

private:
    KvPosition m_redo;  // the first undone entry; null when nothing is undone
    LONG m_maxEntries;
    KvList<IKvUndoEntry*> m_entries;  // oldest at the head; one reference each
};
