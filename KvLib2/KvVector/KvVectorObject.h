// The pens-and-drawing classes as library objects, for callers that create them by class ID
// through the vector library's class table: each object holds one instance of the class and
// answers the class's interface ID. The classes that live above the vector library (the drawing
// engine, pen and brush settings, template pictures) have their creators installed by the
// graphics library when it is first asked for.
#pragma once

#include <memory>

#include "KvApp/KvLibraryEntryPoint.h"
#include "KvUtil2/KvUnknown.h"

KV_DECLARE_GUID(IID_IKvVectorDraw);
KV_DECLARE_GUID(IID_IKvVectorDrawPen);
KV_DECLARE_GUID(IID_IKvVectorDrawBrush);
KV_DECLARE_GUID(IID_IKvVectorPenProperties2);
KV_DECLARE_GUID(IID_IKvVectorBrushProperties);
KV_DECLARE_GUID(IID_IKvVectorPenStyle);
KV_DECLARE_GUID(IID_IKvTemplateVector);
KV_DECLARE_GUID(IID_IKvTemplateVectorManager);

class IKvVectorObject : public virtual IKvUnknown {
public:
    // The held instance, shared with whoever asks.
    virtual std::shared_ptr<void> GetShared() = 0;

protected:
    ~IKvVectorObject() = default;
};

template <class T, const GUID& Iid>
class KvVectorObject : public KvUnknown, public virtual IKvVectorObject {
public:
    bool QueryInterface(const GUID& iid, void** out) override
    {
        if (KvAnswerInterface<IKvVectorObject>(this, iid, Iid, out))
            return true;
        return KvUnknown::QueryInterface(iid, out);
    }
    std::shared_ptr<void> GetShared() override { return m_object; }
    const std::shared_ptr<T>& Get() const { return m_object; }

    static IKvUnknown* Create(LONG_PTR)
    {
        auto* object = new (std::nothrow) KvVectorObject;
        return object ? static_cast<IKvUnknown*>(object) : nullptr;
    }

private:
    std::shared_ptr<T> m_object = std::make_shared<T>();
};

// The instance held by an object of the class table, or null when it holds none of type T.
template <class T, const GUID& Iid>
std::shared_ptr<T> KvVectorObjectOf(IKvVectorObject* object)
{
    auto* holder = dynamic_cast<KvVectorObject<T, Iid>*>(object);
    return holder ? holder->Get() : nullptr;
}

// The creators of the classes above the vector library, by their rows' class IDs.
void KvSetVectorClassCreator(const GUID& clsid, KvClassCreator creator);
