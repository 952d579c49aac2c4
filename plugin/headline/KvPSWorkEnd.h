// The end of work handed to another thread: the thread tells here that the work has ended, and
// what it threw; the one waiting for it hears of both.
#pragma once

#include <condition_variable>
#include <exception>
#include <mutex>
#include <utility>

struct KvPSWorkEnd {
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
    std::exception_ptr failure;

    void Finish(std::exception_ptr f)
    {
        {
            std::lock_guard<std::mutex> guard(lock);
            failure = f;
            done = true;
        }
        ended.notify_all();
    }
    // Returns once the work has ended.
    void AwaitEnd()
    {
        std::unique_lock<std::mutex> guard(lock);
        ended.wait(guard, [this] { return done; });
    }
    // Waits for the end, and answers what the work threw (the first call only).
    std::exception_ptr Await()
    {
        std::unique_lock<std::mutex> guard(lock);
        ended.wait(guard, [this] { return done; });
        return std::exchange(failure, nullptr);
    }
};
