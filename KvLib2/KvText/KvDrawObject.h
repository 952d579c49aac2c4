// The base of every object that stands for a font-engine entry (font, family, transform, style)
// and of the managers that keep them: a counted list that refuses duplicates by the objects' own
// equality test, remembers the last object found and applies the selected one to the engine.
#pragma once

#include "KvUtil2/KvUnknown.h"
#include "KvText/KvDrawInterfaces.h"
#include "KvUtil2/KvList.h"

class KvDrawObject : public virtual KvUnknown, public virtual IKvDrawObject {
public:
    KvDrawObject() : m_id(-1), m_modified(true) {}
    ~KvDrawObject() override = default;

    virtual void SetModified() { m_modified = true; }
    // Makes this object the engine's current one.
    virtual void Apply() = 0;
    void SetId(const SHORT& id) { m_id = id; }

    SHORT GetId() override { return m_id; }
    void Update() override { m_modified = false; }
    bool IsUpToDate() override { return !m_modified; }

    bool QueryInterface(const GUID& iid, void** out) override;

protected:
    SHORT m_id;
    bool m_modified;
};

// The draw-object part of an object that crosses an interface as IKvUnknown; null for others.
KvDrawObject* KvAsDrawObject(IKvUnknown* object);

class KvDrawObjectMan : public virtual KvUnknown, public virtual IKvDrawObjectMan {
public:
    KvDrawObjectMan() : m_selected(nullptr), m_lastFound(nullptr) {}
    ~KvDrawObjectMan() override;

    virtual void SetLastFound(IKvDrawObject* object);
    virtual SHORT Add(IKvUnknown* object);
    virtual void RemoveAll();

    void Select(const SHORT& id) override;
    void SelectObject(IKvUnknown* object) override;
    SHORT Find(IKvUnknown* object) override;
    IKvUnknown* GetById(const SHORT& id) override;
    bool RemoveById(const SHORT& id) override;
    IKvUnknown* GetSelected() override;
    SHORT GetSelectedId() override;
    IKvUnknown* GetFirst(KvPosition& pos) override;
    IKvUnknown* GetNext(KvPosition& pos) override;

    bool QueryInterface(const GUID& iid, void** out) override;

    LONG GetCount() const { return m_objects.GetCount(); }

protected:
    // Empties the list, last-found and selection without the engine work a subclass adds.
    void RemoveAllObjects();

    KvList<IKvUnknown*> m_objects;
    KvDrawObject* m_selected;
    KvDrawObject* m_lastFound;
};
