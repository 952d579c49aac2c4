// One thread of its own beside its caller, for work the caller hands it one piece at a time:
// the pieces run there in the order they were handed, one after another (a single consumer).
//
// Start makes the thread, Hand queues a piece, Wait returns once every piece handed so far has
// run (throwing again what the first piece to fail threw since the last Wait), and End stops the
// thread: the piece running finishes, the pieces still waiting are dropped unrun, their captures
// destroyed at once. The thread is a std::thread, not one of KvWorkers' pool: it starts with the
// signal mask of the thread that called Start.
//
// One caller hands, waits and ends; a piece may hand further pieces, and may end the worker
// (its owner may be let go from a piece), but not wait for it.
#pragma once

#include <functional>
#include <memory>
#include <thread>

class KvSideWorker {
public:
    KvSideWorker();
    // Ends the worker as End does.
    ~KvSideWorker();
    // Makes the thread: true once it runs (at once when it runs already), false when no thread
    // or no memory can be had; the caller then does its work itself.
    bool Start();
    bool Running() const { return m_shared != nullptr; }
    // Called from a piece: the one thing a piece may not do is wait for its own worker.
    bool OnItsThread() const { return m_shared && m_thread.get_id() == std::this_thread::get_id(); }
    // Queues the piece behind those handed before: false, and nothing queued, when the worker is
    // not running or no memory can be had for the queue.
    bool Hand(std::function<void()> piece);
    // Returns once every piece handed so far has run (at once when not running). What a piece
    // threw is kept, the first since the last Wait, the pieces after it running all the same;
    // it is thrown again here, once.
    void Wait();
    // Stops the thread and returns once it has ended; a failure not yet waited for is dropped.
    // From a piece: the thread ends once that piece returns, after this has returned.
    void End();

    KvSideWorker(const KvSideWorker&) = delete;
    KvSideWorker& operator=(const KvSideWorker&) = delete;

private:
    struct Shared;
    static void Loop(const std::shared_ptr<Shared>& shared);

    std::shared_ptr<Shared> m_shared;
    std::thread m_thread;
};
