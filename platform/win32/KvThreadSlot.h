// What a thread keeps of its own, in place of thread_local, for every library and module here.
//
// A thread_local of a module loaded at run time (the plug-in) lives in a block that the C library
// makes for each thread on that thread's first touch of it; when no memory can be had then, the C
// library ends the process ("cannot allocate memory for thread-local data"), and a thread_local
// with a destructor, in any module, registers that destructor on the first touch in memory that
// may not be there either, with the same end. A thread started while a drawing holds nearly all
// the memory meets both. These keep their values under a key of the thread library instead: the
// values of the first keys lie in the thread's own record, made with the thread, and an object is
// made with new on the thread's first ask, so that running out of memory is std::bad_alloc, which
// the caller's out-of-memory handling sees, never an end of the process.
//
// Both are constant-initialized (declare them constinit, or static in a function), so that they
// are usable from the first static object made to the last one destroyed; the key is made on the
// first ask. At the end of the module (KvModuleEnd.h) the objects of the thread that ends it are
// destroyed and their keys given back, so that no thread ending later calls into code unloaded;
// plain values have nothing to destroy and keep working to the end of the process.
#pragma once

#include <atomic>
#include <memory>
#include <new>
#include <pthread.h>
#include <type_traits>

// One key of the thread library and the destroy step for the values threads leave under it.
class KvThreadKey {
public:
    constexpr explicit KvThreadKey(void (*destroy)(void*)) : m_destroy(destroy) {}

    // The calling thread's value: null until it sets one (and for an object's key, after the
    // module's end, when the key is given back).
    void* Get() const
    {
        const unsigned made = m_made.load(std::memory_order_acquire);
        return made ? pthread_getspecific((pthread_key_t)(made - 1)) : nullptr;
    }
    // Sets the calling thread's value: false, the value not kept, when the thread library has no
    // room for it (no memory, or no key left), and for an object's key after the module's end.
    bool Set(void* value);
    // True once the module has ended: an object asked for later is not kept for the thread.
    static bool Ended();

private:
    friend struct KvThreadKeyModuleEnd;
    // The module's end: destroys the ending thread's objects and gives their keys back.
    static void EndObjectKeys();

    void (*m_destroy)(void*);
    std::atomic<unsigned> m_made{0};  // the key plus one, once made (0 again once given back)
};

// A value of a plain type no larger than a pointer, held in the key's slot itself: T{} on a
// thread that has set none. Setting one never throws; it is lost only where Set answers false.
template <class T>
class KvThreadValue {
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= sizeof(void*), "a plain value that fits a pointer");

public:
    constexpr KvThreadValue() = default;
    T Get() const
    {
        void* slot = m_key.Get();
        T value{};
        __builtin_memcpy(&value, &slot, sizeof value);
        return value;
    }
    bool Set(T value)
    {
        void* slot = nullptr;
        __builtin_memcpy(&slot, &value, sizeof value);
        return m_key.Set(slot);
    }
    // Sets value, throwing std::bad_alloc where it cannot be kept: for a value the thread's work
    // depends on. Once a thread has kept a value under the key, setting another never fails.
    void Keep(T value)
    {
        if (!Set(value))
            throw std::bad_alloc();
    }

private:
    KvThreadKey m_key{nullptr};
};

// An object of T for each thread that asks for it, made (value-initialized) on the thread's first
// ask and destroyed when the thread ends.
template <class T>
class KvThreadObject {
public:
    constexpr KvThreadObject() = default;
    // The calling thread's object: throws std::bad_alloc when no memory can be had for it.
    T& Get()
    {
        if (void* made = m_key.Get())
            return *static_cast<T*>(made);
        return Make();
    }

private:
    static void Destroy(void* object) { delete static_cast<T*>(object); }
    T& Make()
    {
        auto made = std::make_unique<T>();
        // After the module's end (a static object of another module destroyed later) the object
        // is handed out and never freed: no key is left to keep it under.
        if (!m_key.Set(made.get()) && !KvThreadKey::Ended())
            throw std::bad_alloc();
        return *made.release();
    }

    KvThreadKey m_key{&Destroy};
};
