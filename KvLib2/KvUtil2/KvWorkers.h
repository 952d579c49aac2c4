// Pixel work split into bands that run on worker threads. Only for loops whose bands write
// disjoint memory and call nothing that keeps per-thread or shared state (no objects, no
// registry, no fonts): the result is then the same bytes whatever the number of workers.
#pragma once

#include <functional>

// The workers a piece of work may use: the environment's KV_THREADS when it holds a count from 1
// to 256, else the processors this process may run on. Read once.
int KvWorkerCount();

// Splits [begin, end) into at most KvWorkerCount () bands of at least `grain` items each and
// calls band (from, to) for each, on the calling thread and on workers, returning when all are
// done. An exception thrown in a band is thrown again here once every band has ended.
void KvForEachBand(long begin, long end, long grain, const std::function<void(long, long)>& band);
