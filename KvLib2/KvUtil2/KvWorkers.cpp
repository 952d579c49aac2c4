#include "KvUtil2/KvWorkers.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <exception>
#include <mutex>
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
// starting threads of its own beside the ones already busy.
thread_local bool t_inBand = false;

struct InBand {
    bool was = std::exchange(t_inBand, true);
    ~InBand() { t_inBand = was; }
};


// A KvForEachBand in progress: its bands are taken one at a time by its caller and by the
// helpers it has, which it joins before it returns.
struct Call {
    long bands = 0;
    std::atomic<long> next{0};
    std::function<void()> takeBands;  // runs bands until none is left
    int helpers = 0;                  // threads started for it, under g_lock
    std::vector<std::thread> threads;  // likewise
};

// Every call in progress and the workers not in use, across every caller at once: KV_THREADS
// counts the drawing thread too, so at most KvWorkerCount () - 1 helpers run at any time.
std::mutex g_lock;
std::vector<Call*> g_calls;
int g_spare = -1;

int& SpareLocked()
{
    if (g_spare < 0)
        g_spare = KvWorkerCount() - 1;
    return g_spare;
}

void GiveSpare(int n);

void Help(Call* call)
{
    call->takeBands();
    GiveSpare(1);
}

// Starts a helper for the call while it has bands no one has taken; false when it needs none
// or no thread can be had.
bool StartHelperLocked(Call* call)
{
    if (call->helpers >= call->bands - 1 || call->next.load() >= call->bands)
        return false;
    try {
        call->threads.emplace_back(Help, call);
    } catch (...) {
        return false;
    }
    ++call->helpers;
    return true;
}

// A worker that comes free helps a call still in progress, else waits for the next one.
void GiveSpare(int n)
{
    std::lock_guard<std::mutex> guard(g_lock);
    for (Call* call : g_calls)
        while (n > 0 && StartHelperLocked(call))
            --n;
    SpareLocked() += n;
}

}  // namespace

KvWorkerSlot::KvWorkerSlot()
{
    std::lock_guard<std::mutex> guard(g_lock);
    int& spare = SpareLocked();
    m_held = spare > 0;
    if (m_held)
        --spare;
}

KvWorkerSlot::~KvWorkerSlot()
{
    if (m_held)
        GiveSpare(1);
}

int KvSpareWorkers()
{
    std::lock_guard<std::mutex> guard(g_lock);
    return SpareLocked();
}

void KvForEachPiece(long count, const std::function<void(long)>& piece)
{
    if (count <= 0)
        return;
    if (count == 1 || t_inBand) {
        // Work already on a band's thread stays on it, whole.
        for (long i = 0; i < count; ++i)
            piece(i);
        return;
    }
    std::vector<std::exception_ptr> failures((size_t)count);
    // Each thread takes the next piece not yet taken, so that fewer threads only take longer.
    // Workers that come free while the call runs join it.
    Call call;
    call.bands = count;
    call.takeBands = [&] {
        InBand inBand;
        for (long i; (i = call.next++) < count;) {
            try {
                piece(i);
            } catch (...) {
                failures[(size_t)i] = std::current_exception();
            }
        }
    };
    {
        std::lock_guard<std::mutex> guard(g_lock);
        g_calls.push_back(&call);
        int& spare = SpareLocked();
        while (spare > 0 && StartHelperLocked(&call))
            --spare;
    }
    call.takeBands();
    {
        std::lock_guard<std::mutex> guard(g_lock);
        g_calls.erase(std::find(g_calls.begin(), g_calls.end(), &call));
    }
    for (std::thread& t : call.threads)
        t.join();
    for (const std::exception_ptr& f : failures)
        if (f)
            std::rethrow_exception(f);
}

void KvForEachBand(long begin, long end, long grain, const std::function<void(long, long)>& band)
{
    if (end <= begin)
        return;
    const long items = end - begin;
    const long bands = t_inBand ? 1 : std::min<long>(KvWorkerCount(), items / std::max(grain, 1L));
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
