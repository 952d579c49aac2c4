// The threads of this process, for tests of work that starts and ends threads.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <iterator>
#include <string>
#include <thread>

#if defined(__SANITIZE_THREAD__)
#define KV_TEST_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KV_TEST_THREAD_SANITIZER 1
#endif
#endif

// The threads the runtime keeps of its own, left out of the count. ThreadSanitizer's starts with
// the program's first thread and runs to the end: it is started here, by a thread that ends at
// once and is waited for until the system has let it go, before the first count.
inline size_t KvRuntimeThreads()
{
#ifdef KV_TEST_THREAD_SANITIZER
    static const size_t kept = [] {
        pid_t id = 0;
        std::thread([&] { id = gettid(); }).join();
        const std::string task = "/proc/self/task/" + std::to_string(id);
        for (int i = 0; i < 2000 && std::filesystem::exists(task); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return size_t(1);
    }();
    return kept;
#else
    return 0;
#endif
}

inline size_t KvThreadCount()
{
    const size_t kept = KvRuntimeThreads();
    return (size_t)std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                 std::filesystem::directory_iterator()) -
           kept;
}

// The threads once those that have ended are gone from the system's list too, which can come a
// moment after a join returns: the count when it is `expected`, else the last one seen.
inline size_t KvThreadCountAfterEnds(size_t expected)
{
    size_t n = KvThreadCount();
    for (int i = 0; i < 200 && n != expected; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        n = KvThreadCount();
    }
    return n;
}
