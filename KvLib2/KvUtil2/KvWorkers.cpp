#include "KvUtil2/KvWorkers.h"
#include "platform/win32/KvThreadSlot.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <thread>
#include <utility>
#include <vector>

int KvWorkerCount()
{
    static const int count = [] {
        if (const char* v = std::getenv("KV_THREADS")) {
            char* end = nullptr;
            const long n = std::strtol(v, &end, 10);
            if (end != v && !*end && n >= 1 && n <= 256)
                return (int)n;
        }
        cpu_set_t set;
        if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
            return CPU_COUNT(&set);
        const unsigned n = std::thread::hardware_concurrency();
        return n ? (int)n : 1;
    }();
    return count;
}

namespace {

// Set on a thread while it runs a band: work it starts in turn stays on it, rather than
// asking for workers beside the ones already busy. Where the mark cannot be kept (no memory for
// the thread's first one) the work started inside only asks for workers it need not have; the
// bands it cuts are the same.
constinit KvThreadValue<bool> t_inBand;

struct InBand {
    bool was = t_inBand.Get();
    InBand() { t_inBand.Set(true); }
    ~InBand() { t_inBand.Set(was); }
};

// A KvForEachPiece in progress: its pieces are taken one at a time by its caller and by the
// workers that join it, and it returns once none of them is still inside.
struct Call {
    long count = 0;
    std::atomic<long> next{0};
    const std::function<void(long)>* piece = nullptr;
    std::vector<std::exception_ptr>* failures = nullptr;
    int helpers = 0;  // workers that have joined it, under the pool's lock
    int inside = 0;   // of those, the ones still taking pieces, likewise

    bool WantsHelpLocked() const { return helpers < count - 1 && next.load(std::memory_order_relaxed) < count; }

    void TakePieces()
    {
        InBand inBand;
        for (long i; (i = next++) < count;) {
            try {
                (*piece)(i);
            } catch (...) {
                (*failures)[(size_t)i] = std::current_exception();
            }
        }
    }
};

// The workers, kept from the first call that wants one until KvEndWorkers or the end of the
// program (or of the module this is linked into, whose code they run): starting threads for
// every call cost more than the work of the small ones. A worker is either waiting, or holds
// one of the KvWorkerCount () - 1 places beside the callers' threads (for a call it helps, or
// for work given to it through a KvWorkerSlot); a place is taken under the lock before the work
// starts and given back when it ends.
class Pool {
public:
    ~Pool() { End(true); }

    std::mutex lock;
    std::vector<Call*> calls;
    int spare = -1;

    int& SpareLocked()
    {
        if (spare < 0)
            spare = KvWorkerCount() - 1;
        return spare;
    }

    // Wakes or starts workers for the call, as many as it can use and places allow.
    void OfferLocked(Call* call)
    {
        const int wanted = std::min<long>(SpareLocked(), call->count - 1 - call->helpers);
        if (wanted <= 0 || m_ending)
            return;
        const int woken = std::min(wanted, m_waiting);
        m_waiting -= woken;
        m_signals += woken;
        for (int i = 0; i < woken; ++i)
            m_wake.notify_one();
        for (int i = woken; i < wanted && StartThreadLocked(); ++i)
            ++m_signals;
    }

    // Gives a held place's work to a worker; false when no thread can be had.
    bool HandLocked(std::function<void()>&& work)
    {
        if (m_ending)
            return false;
        // A worker not busy waits, or has been woken and looks at the work given before any
        // call's, one piece of work for each signal; a thread is started only when the signals
        // not yet taken are too few for the work already given and this.
        if (m_waiting > 0) {
            --m_waiting;
            ++m_signals;
        } else if ((size_t)m_signals <= m_tasks.size()) {
            if (!StartThreadLocked())
                return false;
            ++m_signals;
        }
        m_tasks.push_back(std::move(work));
        m_wake.notify_one();
        return true;
    }

    void AwaitHelpersLocked(std::unique_lock<std::mutex>& held, Call* call)
    {
        calls.erase(std::find(calls.begin(), calls.end(), call));
        m_left.wait(held, [&] { return call->inside == 0; });
    }

    // Lets every worker finish what it does and waits for it to end, so that none runs or waits
    // in this code afterwards; workers are started again when work asks for them, unless the
    // program is ending.
    void End(bool forGood)
    {
        std::vector<std::thread> threads;
        {
            std::lock_guard<std::mutex> guard(lock);
            m_ending = true;
            threads.swap(m_threads);
            m_wake.notify_all();
        }
        for (std::thread& t : threads)
            t.join();
        std::lock_guard<std::mutex> guard(lock);
        m_waiting = m_signals = 0;
        m_ending = forGood;
    }

private:
    bool StartThreadLocked()
    {
        if ((int)m_threads.size() >= KvWorkerCount() - 1)
            return false;
        // A worker starts with the signals a program handles held, so that a signal sent to the
        // process reaches one of the program's own threads: those hold a signal while their
        // handler could not act on it (a temporary file made but not yet named to the handler),
        // which a kept worker could not know. Faults a thread raises itself stay deliverable.
        sigset_t held, old;
        sigfillset(&held);
        for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT})
            sigdelset(&held, sig);
        pthread_sigmask(SIG_BLOCK, &held, &old);
        bool started = true;
        try {
            m_threads.emplace_back([this] { Work(); });
        } catch (...) {
            started = false;
        }
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
        return started;
    }

    void Work()
    {
        std::unique_lock<std::mutex> held(lock);
        for (;;) {
            m_wake.wait(held, [&] { return m_signals > 0 || m_ending; });
            if (m_signals > 0)
                --m_signals;
            if (!m_tasks.empty()) {
                // The place is the slot's that gave the work, and the slot gives it back.
                std::function<void()> work = std::move(m_tasks.front());
                m_tasks.erase(m_tasks.begin());
                held.unlock();
                try {
                    work();
                } catch (...) {
                }
                work = nullptr;
                held.lock();
            }
            // Helps calls in progress while places are free.
            for (bool helped = true; helped && !m_ending;) {
                helped = false;
                for (Call* call : calls) {
                    if (SpareLocked() <= 0 || !call->WantsHelpLocked())
                        continue;
                    --spare;
                    ++call->helpers;
                    ++call->inside;
                    held.unlock();
                    call->TakePieces();
                    held.lock();
                    ++spare;
                    if (--call->inside == 0)
                        m_left.notify_all();
                    helped = true;
                    break;
                }
            }
            if (m_ending && m_tasks.empty())
                return;
            ++m_waiting;
        }
    }

    std::condition_variable m_wake, m_left;
    std::vector<std::thread> m_threads;
    std::vector<std::function<void()>> m_tasks;
    int m_waiting = 0;  // workers waiting that no signal is meant for
    int m_signals = 0;  // signals given that no worker has taken yet
    bool m_ending = false;
};

// Made at first use, so that work started while other files' objects are made finds it made.
Pool& ThePool()
{
    static Pool pool;
    return pool;
}

}  // namespace

KvWorkerSlot::KvWorkerSlot()
{
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> guard(pool.lock);
    int& spare = pool.SpareLocked();
    m_held = spare > 0;
    if (m_held)
        --spare;
}

KvWorkerSlot::~KvWorkerSlot()
{
    if (!m_held)
        return;
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> guard(pool.lock);
    ++pool.SpareLocked();
    for (Call* call : pool.calls)
        pool.OfferLocked(call);
}

bool KvWorkerSlot::Start(std::function<void()> work)
{
    if (!m_held)
        return false;
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> guard(pool.lock);
    return pool.HandLocked(std::move(work));
}

int KvSpareWorkers()
{
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> guard(pool.lock);
    return pool.SpareLocked();
}

void KvEndWorkers()
{
    ThePool().End(false);
}

void KvForEachPiece(long count, const std::function<void(long)>& piece)
{
    if (count <= 0)
        return;
    if (count == 1 || t_inBand.Get()) {
        // Work already on a band's thread stays on it, whole.
        for (long i = 0; i < count; ++i)
            piece(i);
        return;
    }
    std::vector<std::exception_ptr> failures((size_t)count);
    // Each thread takes the next piece not yet taken, so that fewer threads only take longer.
    // Workers that come free while the call runs join it.
    Call call;
    call.count = count;
    call.piece = &piece;
    call.failures = &failures;
    Pool& pool = ThePool();
    {
        std::lock_guard<std::mutex> guard(pool.lock);
        pool.calls.push_back(&call);
        pool.OfferLocked(&call);
    }
    call.TakePieces();
    {
        std::unique_lock<std::mutex> held(pool.lock);
        pool.AwaitHelpersLocked(held, &call);
    }
    for (const std::exception_ptr& f : failures)
        if (f)
            std::rethrow_exception(f);
}

void KvForEachBand(long begin, long end, long grain, const std::function<void(long, long)>& band)
{
    if (end <= begin)
        return;
    const long items = end - begin;
    const long bands = t_inBand.Get() ? 1 : std::min<long>(KvWorkerCount(), items / std::max(grain, 1L));
    if (bands <= 1) {
        band(begin, end);
        return;
    }
    // The bands are cut the same whatever threads are free.
    KvForEachPiece(bands, [&](long i) { band(begin + items * i / bands, begin + items * (i + 1) / bands); });
}

void KvZeroInBands(void* block, size_t bytes)
{
    // Pieces of two stretches, taken in turn, so that threads the system clears pages for more
    // slowly take fewer; at least four stretches before a second thread is asked for.
    constexpr uintptr_t kStretch = uintptr_t(2) << 20;
    constexpr long kPerPiece = 2, kMinStretches = 4;
    auto* const first = static_cast<unsigned char*>(block);
    if (!block || bytes == 0)
        return;
    const uintptr_t begin = (uintptr_t)first, end = begin + bytes;
    const uintptr_t alignedBegin = begin & ~(kStretch - 1);
    const long stretches = (long)((end - alignedBegin + kStretch - 1) / kStretch);
    const long pieces = stretches < kMinStretches ? 1 : (stretches + kPerPiece - 1) / kPerPiece;
    KvForEachPiece(pieces, [&](long i) {
        const long from = stretches * i / pieces, to = stretches * (i + 1) / pieces;
        const uintptr_t a = std::max(begin, alignedBegin + (uintptr_t)from * kStretch);
        const uintptr_t b = std::min(end, alignedBegin + (uintptr_t)to * kStretch);
        std::memset(first + (a - begin), 0, b - a);
    });
}
