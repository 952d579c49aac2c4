// Holder of one DirectDraw interface pointer: released when the holder goes, counted when one is
// assigned, and lending its address for out-arguments (after releasing what it held).
#pragma once

template <class T>
class KvComPtr {
public:
    KvComPtr() : m_p(nullptr) {}
    KvComPtr(T* p, bool addRef) : m_p(p)
    {
        if (m_p && addRef)
            m_p->AddRef();
    }
    KvComPtr(const KvComPtr& o) : m_p(o.m_p)
    {
        if (m_p)
            m_p->AddRef();
    }
    ~KvComPtr() { Reset(); }
    KvComPtr& operator=(const KvComPtr& o) { return Assign(o.m_p); }
    KvComPtr& operator=(T* p) { return Assign(p); }

    void Reset()
    {
        if (m_p) {
            T* p = m_p;
            m_p = nullptr;
            p->Release();
        }
    }
    // Takes over a reference the caller owns.
    void Attach(T* p)
    {
        Reset();
        m_p = p;
    }
    T** operator&()
    {
        Reset();
        return &m_p;
    }
    T* operator->() const { return m_p; }
    operator T*() const { return m_p; }
    T* Get() const { return m_p; }
    bool IsValid() const { return m_p != nullptr; }
    bool operator!() const { return m_p == nullptr; }

private:
    KvComPtr& Assign(T* p)
    {
        if (p)
            p->AddRef();
        Reset();
        m_p = p;
        return *this;
    }
    T* m_p;
};
