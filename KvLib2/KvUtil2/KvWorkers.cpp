#include "KvUtil2/KvWorkers.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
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

}  // namespace

void KvForEachBand(long begin, long end, long grain, const std::function<void(long, long)>& band)
{
    if (end <= begin)
        return;
    const long items = end - begin;
    long bands = t_inBand ? 1 : std::min<long>(KvWorkerCount(), items / std::max(grain, 1L));
    if (bands <= 1) {
        band(begin, end);
        return;
    }
    std::vector<std::exception_ptr> failures((size_t)bands);
    auto run = [&](long i) {
        InBand inBand;
        try {
            band(begin + items * i / bands, begin + items * (i + 1) / bands);
        } catch (...) {
            failures[(size_t)i] = std::current_exception();
        }
    };
    std::vector<std::thread> workers;
    workers.reserve((size_t)bands - 1);
    long runHere = 0;
    try {
        for (long i = 1; i < bands; ++i)
            workers.emplace_back(run, i);
    } catch (...) {
        // No thread to be had: the bands not started run here.
        runHere = (long)workers.size() + 1;
    }
    run(0);
    if (runHere)
        for (long i = runHere; i < bands; ++i)
            run(i);
    for (std::thread& t : workers)
        t.join();
    for (const std::exception_ptr& f : failures)
        if (f)
            std::rethrow_exception(f);
}
