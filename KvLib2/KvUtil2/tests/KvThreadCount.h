// The threads of this process, for tests of work that starts and ends threads.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <iterator>
#include <thread>

inline size_t KvThreadCount()
{
    return (size_t)std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                 std::filesystem::directory_iterator());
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
