/*
 * Keeps a counted list of draw objects in which equality, not identity, decides what is a
 * duplicate. Lookups by object or id try the last object found before they walk the list, and
 * selecting an object applies it to the engine. The list, the last-found pointer and the selection
 * each hold a reference of their own, so removing an object has to clear all three.
 */
#include "KvText/KvDrawObject.h"

KV_DEFINE_GUID(IID_IKvDrawObject, 0xF8A7D583, 0xB5FD, 0x4222, 0x86, 0x43, 0x78, 0x77, 0xF7, 0x03, 0x4F, 0x7D);
KV_DEFINE_GUID(IID_IKvDrawObjectMan, 0x64EA4A48, 0x7248, 0x4A6E, 0x98, 0x27, 0x24, 0x93, 0x1B, 0xB6, 0x55, 0x8E);

bool KvDrawObject::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<IKvDrawObject>(this, iid, IID_IKvDrawObject, out))
        return true;
    return KvUnknown::QueryInterface(iid, out);
}

// IKvUnknown is a virtual base, so only dynamic_cast can get from it to the object; a foreign
// object gives null.
KvDrawObject* KvAsDrawObject(IKvUnknown* object)
{
    return object ? dynamic_cast<KvDrawObject*>(object) : nullptr;
}

namespace {

void ReleaseObject(KvDrawObject*& object)
{
    if (object) {
        KvDrawObject* o = object;
        // Cleared before the release, so that code run by the object's destructor cannot meet the
        // old pointer.
        object = nullptr;
        o->Release();
    }
}

}  // namespace

KvDrawObjectMan::~KvDrawObjectMan()
{
    // The subclass part is already destroyed here, so its RemoveAll() could not be reached; only
    // the references are dropped.
    RemoveAllObjects();
}

bool KvDrawObjectMan::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<IKvDrawObjectMan>(this, iid, IID_IKvDrawObjectMan, out))
        return true;
    return KvUnknown::QueryInterface(iid, out);
}

void KvDrawObjectMan::SetLastFound(IKvDrawObject* object)
{
    KvDrawObject* o = object ? dynamic_cast<KvDrawObject*>(object) : nullptr;
    if (!o)
        return;
    if (m_lastFound && m_lastFound->GetId() == o->GetId())
        return;
    // The new reference is taken before the old one is dropped.
    o->AddRef();
    ReleaseObject(m_lastFound);
    m_lastFound = o;
}

SHORT KvDrawObjectMan::Find(IKvUnknown* object)
{
    KvInterfacePtr<IKvDrawObject> probe;
    if (!object || !object->QueryInterface(IID_IKvDrawObject, &probe))
        return -1;
    // Repeated lookups of the same content end here without a walk through the list.
    if (m_lastFound && probe->IsEqual(static_cast<IKvUnknown*>(m_lastFound)))
        return m_lastFound->GetId();
    for (KvPosition pos = m_objects.GetHeadPosition(); pos;) {
        IKvUnknown* value = m_objects.GetNext(pos);
        KvDrawObject* d = KvAsDrawObject(value);
        if (!d)
            continue;
        if (d->IsEqual(object)) {
            SetLastFound(d);
            return d->GetId();
        }
    }
    return -1;
}

IKvUnknown* KvDrawObjectMan::GetById(const SHORT& id)
{
    if (id < 0)
        return nullptr;
    IKvUnknown* found = nullptr;
    if (m_lastFound && m_lastFound->GetId() == id) {
        found = static_cast<IKvUnknown*>(m_lastFound);
    } else {
        for (KvPosition pos = m_objects.GetHeadPosition(); pos;) {
            IKvUnknown* value = m_objects.GetNext(pos);
            KvDrawObject* d = KvAsDrawObject(value);
            if (d && d->GetId() == id) {
                found = value;
                break;
            }
        }
    }
    if (found)
        found->AddRef();
    return found;
}

SHORT KvDrawObjectMan::Add(IKvUnknown* object)
{
    if (!object)
        return -1;
    SHORT id = Find(object);
    if (id >= 0)
        return id;
    object->AddRef();
    m_objects.AddHead(object);
    // A newly added object also gives -1; only one that was already listed gives its id.
    // SelectObject therefore reads the id from the object itself.
    return -1;
}

void KvDrawObjectMan::Select(const SHORT& id)
{
    if (id == -1 && m_selected) {
        m_selected->Apply();
        return;
    }
    ReleaseObject(m_selected);
    IKvUnknown* found = GetById(id);
    if (!found)
        return;
    // The reference from GetById passes to m_selected, so there is no AddRef here and the failure
    // path must release it.
    m_selected = KvAsDrawObject(found);
    if (!m_selected) {
        found->Release();
        return;
    }
    m_selected->Apply();
}

void KvDrawObjectMan::SelectObject(IKvUnknown* object)
{
    SHORT id = Add(object);
    if (id == -1) {
        KvDrawObject* d = KvAsDrawObject(object);
        id = d ? d->GetId() : -1;
    }
    Select(id);
}

bool KvDrawObjectMan::RemoveById(const SHORT& id)
{
    for (KvPosition pos = m_objects.GetHeadPosition(); pos;) {
        // GetNext moves pos on, so the entry's own position is kept for RemoveAt.
        KvPosition at = pos;
        IKvUnknown* value = m_objects.GetNext(pos);
        KvDrawObject* d = KvAsDrawObject(value);
        if (!d || d->GetId() != id)
            continue;
        m_objects.RemoveAt(at);
        if (m_selected && m_selected->IsEqual(value))
            ReleaseObject(m_selected);
        // Otherwise Find and GetById would go on answering with an object that has left the list.
        if (m_lastFound && m_lastFound->IsEqual(value))
            ReleaseObject(m_lastFound);
        // The list's reference goes last, because the comparisons above still use the object.
        value->Release();
        return true;
    }
    return false;
}

IKvUnknown* KvDrawObjectMan::GetSelected()
{
    if (!m_selected)
        return nullptr;
    m_selected->AddRef();
    return static_cast<IKvUnknown*>(m_selected);
}

SHORT KvDrawObjectMan::GetSelectedId()
{
    return m_selected ? m_selected->GetId() : -1;
}

IKvUnknown* KvDrawObjectMan::GetFirst(KvPosition& pos)
{
    pos = m_objects.GetHeadPosition();
    return GetNext(pos);
}

IKvUnknown* KvDrawObjectMan::GetNext(KvPosition& pos)
{
    if (!pos)
        return nullptr;
    IKvUnknown* value = m_objects.GetNext(pos);
    value->AddRef();
    return value;
}

void KvDrawObjectMan::RemoveAllObjects()
{
    // Each object leaves the list before its release, so the list never holds a pointer to a
    // destroyed one.
    while (!m_objects.IsEmpty())
        m_objects.RemoveTail()->Release();
    ReleaseObject(m_lastFound);
    ReleaseObject(m_selected);
}

void KvDrawObjectMan::RemoveAll()
{
    RemoveAllObjects();
}
