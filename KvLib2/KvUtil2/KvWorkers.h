// Pixel work split into bands that run on worker threads. Only for loops whose bands write
// disjoint memory and call nothing that keeps per-thread or shared state (no objects, no
// registry, no fonts): the result is then the same bytes whatever the number of workers.
#pragma once

#include <cstddef>
#include <functional>

// The workers a piece of work may use: the environment's KV_THREADS when it holds a count from 1
// to 256, else the processors this process may run on. Read once.
int KvWorkerCount();

// Splits [begin, end) into at most KvWorkerCount () bands of at least `grain` items each and
// calls band (from, to) for each, on the calling thread and on workers, returning when all are
// done. An exception thrown in a band is thrown again here once every band has ended. Across all
// callers at once, no more than KvWorkerCount () - 1 workers run beside the callers' threads;
// a call that finds none free starts on the calling thread, and workers that come free while it
// runs join it. A band that calls this in turn has the whole range on its own thread.
void KvForEachBand(long begin, long end, long grain, const std::function<void(long, long)>& band);

// The workers free at this moment, beside the callers' threads: only a hint, as other callers
// may take them or give them back at once (for choosing whether cutting work up can pay).
int KvSpareWorkers();

// Calls piece (i) once for each i in [0, count), on the calling thread and on workers as
// KvForEachBand does, for work the caller has cut itself (pieces of unequal size, more of them
// than workers): each thread takes the next piece not yet taken, in order, so the largest
// should come first. Failures, the sharing of workers and work started inside a piece are as for
// KvForEachBand.
void KvForEachPiece(long count, const std::function<void(long)>& piece);

// Writes zeros over the block in pieces on the workers, cut at 2 MiB boundaries of the address
// so that no huge page is shared by two pieces. For the first touch of a freshly mapped block:
// the system clears each page as it is first written, and that clearing then runs on every
// worker at once instead of on the caller alone. Small blocks are cleared on the caller.
void KvZeroInBands(void* block, size_t bytes);

// The workers are threads kept between calls. Ends them once they have finished the work they
// have, and waits for that: for code about to be unloaded, which no thread may run or wait in
// afterwards. Not to be called from a band or from work a slot started. Work asked for later
// starts workers again.
void KvEndWorkers();

// One worker, held for as long as this lives, for work that runs beside its caller outside
// KvForEachBand (a thread of its own): false when every worker is busy, and the work should
// then run on the calling thread.
class KvWorkerSlot {
public:
    KvWorkerSlot();
    ~KvWorkerSlot();
    KvWorkerSlot(const KvWorkerSlot&) = delete;
    KvWorkerSlot& operator=(const KvWorkerSlot&) = delete;
    explicit operator bool() const { return m_held; }

    // Runs work on a thread of the pool beside the caller, as the worker held: the slot should
    // live until work has ended (work may hold it and let it go last, so that the worker is
    // free before the caller hears the work has ended). False, and nothing run, when no worker
    // is held or no thread can be had. Work started inside it may use other free workers, as
    // its caller's could. It must catch what it throws and tell its caller itself that it has
    // ended.
    bool Start(std::function<void()> work);

private:
    bool m_held = false;
};
