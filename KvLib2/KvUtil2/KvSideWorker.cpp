#include "KvUtil2/KvSideWorker.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <new>
#include <system_error>
#include <utility>

// What the thread and its owner share: held by the thread too, so that an owner let go from a
// piece leaves the thread what it reads until it ends.
struct KvSideWorker::Shared {
    std::mutex lock;
    std::condition_variable wake;  // a piece handed, or the end
    std::condition_variable idle;  // no piece waits and none runs
    std::deque<std::function<void()>> pieces;
    bool busy = false;
    bool ending = false;
    std::exception_ptr failure;
};

KvSideWorker::KvSideWorker() = default;

KvSideWorker::~KvSideWorker() { End(); }

bool KvSideWorker::Start()
{
    if (m_shared)
        return true;
    try {
        auto shared = std::make_shared<Shared>();
        m_thread = std::thread([shared] { Loop(shared); });
        m_shared = std::move(shared);
        return true;
    } catch (const std::system_error&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void KvSideWorker::Loop(const std::shared_ptr<Shared>& shared)
{
    Shared& s = *shared;
    std::unique_lock<std::mutex> hold(s.lock);
    for (;;) {
        s.wake.wait(hold, [&] { return !s.pieces.empty() || s.ending; });
        if (s.ending)
            return;
        std::function<void()> piece = std::move(s.pieces.front());
        s.pieces.pop_front();
        s.busy = true;
        hold.unlock();
        std::exception_ptr thrown;
        try {
            piece();
        } catch (...) {
            thrown = std::current_exception();
        }
        piece = nullptr;  // its captures go before the caller hears it has run
        hold.lock();
        if (thrown && !s.failure)
            s.failure = std::move(thrown);
        s.busy = false;
        if (s.pieces.empty())
            s.idle.notify_all();
    }
}

bool KvSideWorker::Hand(std::function<void()> piece)
{
    if (!m_shared)
        return false;
    {
        std::lock_guard<std::mutex> hold(m_shared->lock);
        if (m_shared->ending)
            return false;
        try {
            m_shared->pieces.push_back(std::move(piece));
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    m_shared->wake.notify_one();
    return true;
}

void KvSideWorker::Wait()
{
    if (!m_shared)
        return;
    Shared& s = *m_shared;
    std::exception_ptr failure;
    {
        std::unique_lock<std::mutex> hold(s.lock);
        s.idle.wait(hold, [&] { return (s.pieces.empty() && !s.busy) || s.ending; });
        failure = std::exchange(s.failure, nullptr);
    }
    if (failure)
        std::rethrow_exception(failure);
}

void KvSideWorker::End()
{
    if (!m_shared)
        return;
    std::shared_ptr<Shared> shared = std::move(m_shared);
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard<std::mutex> hold(shared->lock);
        shared->ending = true;
        dropped.swap(shared->pieces);
    }
    shared->wake.notify_all();
    shared->idle.notify_all();
    dropped.clear();  // outside the lock: a capture's destructor may hand or end
    if (m_thread.get_id() == std::this_thread::get_id())
        m_thread.detach();
    else
        m_thread.join();
}
