// For test programs that watch every allocation: replaces the program's global allocation
// functions with a pair of the test's own. `allocate(size)` answers null when it has nothing
// (the throwing forms then throw std::bad_alloc); `release(p)` takes what it gave. Expanded once,
// at global scope, in one file of the program.
#pragma once

#include <cstddef>
#include <new>

// The pair is malloc and free underneath, which the compiler cannot see as a matching pair for
// new and delete.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#define KV_REPLACE_GLOBAL_ALLOCATION(allocate, release)                                              \
    void* operator new(std::size_t size)                                                             \
    {                                                                                                \
        if (void* p = allocate(size))                                                                \
            return p;                                                                                \
        throw std::bad_alloc();                                                                      \
    }                                                                                                \
    void* operator new[](std::size_t size)                                                           \
    {                                                                                                \
        if (void* p = allocate(size))                                                                \
            return p;                                                                                \
        throw std::bad_alloc();                                                                      \
    }                                                                                                \
    void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }  \
    void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }\
    void operator delete(void* p) noexcept { release(p); }                                           \
    void operator delete[](void* p) noexcept { release(p); }                                         \
    void operator delete(void* p, std::size_t) noexcept { release(p); }                              \
    void operator delete[](void* p, std::size_t) noexcept { release(p); }                            \
    void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }                    \
    void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }
