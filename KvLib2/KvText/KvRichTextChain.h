// Helpers shared by the rich-text chains (runs, lines, paragraphs): each element holds the next
// one, and a factory hands over exactly one reference.
#pragma once

#include "KvUtil2/KvUnknown.h"

// Releases what `next` holds, front to back: an element that only the chain holds is cut loose
// and released alone, so a chain of thousands does not recurse through the destructors; one
// that something else still holds is released once and keeps the elements behind it.
template <class T>
void KvReleaseChainWithoutRecursion(T*& next, T* T::*link)
{
    while (next) {
        T* element = next;
        if (element->GetRefCount() == 1) {
            next = element->*link;
            element->*link = nullptr;
        } else {
            next = nullptr;
        }
        element->Release();
    }
}

// The object answered as the interface asked for, with the construction reference dropped: the
// caller receives the one reference. Null when the object is null (an allocation failed).
template <class Interface, class Object>
Interface* KvHandOverInterface(Object* object, const GUID& iid)
{
    if (!object)
        return nullptr;
    Interface* result = nullptr;
    if (!object->QueryInterface(iid, reinterpret_cast<void**>(&result)))
        result = nullptr;
    object->Release();
    return result;
}

// The object behind a chain link's interface (the chains hold only their own classes); null
// for a null link.
template <class Object, class Interface>
Object* KvChainObject(Interface* link)
{
    return link ? dynamic_cast<Object*>(link) : nullptr;
}
