// The object model: reference counting, interface navigation by 16-byte IDs, and the holders
// that own counted interface pointers (KvInterfacePtr) and plain memory (KvAutoPtr).
#pragma once

#include "KvUtil2/KvException.h"
#include "platform/win32/KvWinTypes.h"

#include <atomic>

// IDs are compared byte for byte; there is no ordering.
inline bool KvIsEqualGUID(const GUID& a, const GUID& b)
{
    return memcmp(&a, &b, sizeof(GUID)) == 0;
}
inline bool KvIsEqualGUID(const GUID* a, const GUID* b)
{
    return KvIsEqualGUID(*a, *b);
}

// Declares an ID constant; define it once with KV_DEFINE_GUID in a .cpp file.
#define KV_DECLARE_GUID(name) extern const GUID name
#define KV_DEFINE_GUID(name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8) \
    extern const GUID name;                                             \
    const GUID name = {l, w1, w2, {b1, b2, b3, b4, b5, b6, b7, b8}}

KV_DECLARE_GUID(IID_IKvReferenceClass2);
KV_DECLARE_GUID(IID_IKvUnknown);

class IKvReferenceClass2 {
public:
    virtual LONG AddRef() = 0;
    virtual LONG Release() = 0;
    virtual LONG Reserved2() = 0;
    virtual void Reserved3(LONG) = 0;

protected:
    ~IKvReferenceClass2() = default;
};

class IKvUnknown : public virtual IKvReferenceClass2 {
public:
    virtual bool QueryInterface(const GUID& iid, void** out) = 0;

protected:
    ~IKvUnknown() = default;
};

// Counting for any class; a new object holds the one reference its creator owns. The count is
// atomic: an object that layers drawn on several threads share (a fill, a brush's last fill) is
// taken and let go on each of them at once. The last release sees every write made before the
// others let go.
class KvReferenceClass2 : public virtual IKvReferenceClass2 {
public:
    KvReferenceClass2() : m_refCount(1) {}
    virtual ~KvReferenceClass2() = default;
    virtual void Destroy() { delete this; }

    LONG AddRef() override { return m_refCount.fetch_add(1, std::memory_order_relaxed) + 1; }
    LONG Release() override
    {
        LONG n = m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (n == 0)
            Destroy();
        return n;
    }
    LONG Reserved2() override { return -1; }
    void Reserved3(LONG) override {}

    LONG GetRefCount() const { return m_refCount.load(std::memory_order_relaxed); }

private:
    std::atomic<LONG> m_refCount;
};

// Root of every library class: answers the two root IDs.
struct KvUnknown : public virtual IKvUnknown, public virtual KvReferenceClass2 {
    bool QueryInterface(const GUID& iid, void** out) override
    {
        if (KvIsEqualGUID(iid, IID_IKvUnknown)) {
            *out = static_cast<IKvUnknown*>(this);
        } else if (KvIsEqualGUID(iid, IID_IKvReferenceClass2)) {
            *out = static_cast<IKvReferenceClass2*>(this);
        } else {
            *out = nullptr;
            return false;
        }
        AddRef();
        return true;
    }
    LONG AddRef() override { return KvReferenceClass2::AddRef(); }
    LONG Release() override { return KvReferenceClass2::Release(); }
    LONG Reserved2() override { return KvReferenceClass2::Reserved2(); }
    void Reserved3(LONG v) override { KvReferenceClass2::Reserved3(v); }
};

// Answers one interface ID for a class's QueryInterface: stores the object seen as I and adds a
// reference. Usage: if (KvAnswerInterface<IKvFoo>(this, iid, IID_IKvFoo, out)) return true;
template <class I, class C>
inline bool KvAnswerInterface(C* self, const GUID& iid, const GUID& candidate, void** out)
{
    if (!KvIsEqualGUID(iid, candidate))
        return false;
    I* p = static_cast<I*>(self);
    *out = p;
    p->AddRef();
    return true;
}

template <class T>
class KvInterfacePtr {
public:
    KvInterfacePtr() : m_p(nullptr) {}
    KvInterfacePtr(T* p) : m_p(p) {}  // adopts the caller's reference
    KvInterfacePtr(T* p, bool addRef) : m_p(p)
    {
        if (m_p && addRef)
            m_p->AddRef();
    }
    KvInterfacePtr(const KvInterfacePtr& o) : m_p(o.m_p)
    {
        if (m_p)
            m_p->AddRef();
    }
    template <class U>
    KvInterfacePtr(const KvInterfacePtr<U>& o) : m_p(o.Get())
    {
        if (m_p)
            m_p->AddRef();
    }
    ~KvInterfacePtr()
    {
        if (m_p)
            m_p->Release();
    }

    KvInterfacePtr& operator=(const KvInterfacePtr& o) { return Assign(o.m_p); }
    template <class U>
    KvInterfacePtr& operator=(const KvInterfacePtr<U>& o)
    {
        return Assign(o.Get());
    }
    KvInterfacePtr& operator=(T* p) { return Assign(p); }

    void Release()
    {
        if (m_p) {
            T* p = m_p;
            m_p = nullptr;
            p->Release();
        }
    }
    void Attach(T* p)
    {
        if (m_p)
            m_p->Release();
        m_p = p;
    }
    // Detaches the pointer without releasing it; the caller takes over the reference.
    T* Detach()
    {
        T* p = m_p;
        m_p = nullptr;
        return p;
    }
    // For out-arguments of QueryInterface, KvApp::CreateInstance and KvApp::GetSingleton.
    void** operator&()
    {
        Release();
        return reinterpret_cast<void**>(&m_p);
    }
    T* operator->() const { return m_p; }
    T& operator*() const { return *m_p; }
    operator T*() const { return m_p; }
    T* Get() const { return m_p; }
    bool IsValid() const { return m_p != nullptr; }
    bool operator!() const { return m_p == nullptr; }
    bool IsValidAnd(bool flag) const { return m_p != nullptr && flag; }
    bool operator!=(const KvInterfacePtr& o) const { return m_p != o.m_p; }
    bool operator==(const KvInterfacePtr& o) const { return m_p == o.m_p; }

private:
    KvInterfacePtr& Assign(T* p)
    {
        if (p)
            p->AddRef();
        if (m_p)
            m_p->Release();
        m_p = p;
        return *this;
    }
    T* m_p;
};

// Note: the out-argument of QueryInterface receives the address of the interface part, so a
// KvInterfacePtr<T> may only receive IDs that answer with a T*.

template <class T>
class KvAutoPtr {
public:
    explicit KvAutoPtr(T* p = nullptr) : m_p(p) {}
    KvAutoPtr(const KvAutoPtr&) = delete;
    KvAutoPtr& operator=(const KvAutoPtr&) = delete;
    virtual ~KvAutoPtr()
    {
        try {
            DeleteObject();
        } catch (KvException* e) {
            delete e;
        } catch (...) {
        }
    }
    virtual void DeleteObject()
    {
        delete m_p;
        m_p = nullptr;
    }
    T* Get() const { return m_p; }
    T* operator->() const { return m_p; }
    T& operator*() const { return *m_p; }
    // Replaces the held object, deleting the old one.
    void Reset(T* p)
    {
        if (p != m_p) {
            DeleteObject();
            m_p = p;
        }
    }
    T* Detach()
    {
        T* p = m_p;
        m_p = nullptr;
        return p;
    }

protected:
    T* m_p;
};

template <class T>
class KvAutoArrayPtr : public KvAutoPtr<T> {
public:
    explicit KvAutoArrayPtr(T* p = nullptr) : KvAutoPtr<T>(p) {}
    ~KvAutoArrayPtr() override
    {
        try {
            DeleteObject();
        } catch (KvException* e) {
            delete e;
        } catch (...) {
        }
    }
    void DeleteObject() override
    {
        delete[] this->m_p;
        this->m_p = nullptr;
    }
    void Reset(T* p)
    {
        if (p != this->m_p) {
            DeleteObject();
            this->m_p = p;
        }
    }
    T& operator[](size_t i) const { return this->m_p[i]; }
};
