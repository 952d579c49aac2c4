// Ours beside a peer in one run: each benchmark records the processor time per item of its timed
// loop under a key, and a benchmark registered after them reports ours over the peer's as
// counters, so that both figures of a ratio saw the same machine.
#pragma once

#include <benchmark/benchmark.h>

#include <ctime>
#include <map>
#include <string>

inline double KvBenchProcessSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

inline std::map<std::string, double>& KvBenchSecondsPerItem()
{
    static std::map<std::string, double> seconds;
    return seconds;
}

// The loop that ran since `start` (KvBenchProcessSeconds), `items` per iteration.
inline void KvBenchRecord(const std::string& key, double start, const benchmark::State& state, double items)
{
    const double n = static_cast<double>(state.iterations()) * items;
    if (n > 0)
        KvBenchSecondsPerItem()[key] = (KvBenchProcessSeconds() - start) / n;
}

// Counter `name` = ours / peer's, when both ran.
inline void KvBenchRatio(benchmark::State& state, const std::string& name, const std::string& ours,
                         const std::string& peer)
{
    const auto& s = KvBenchSecondsPerItem();
    const auto a = s.find(ours), b = s.find(peer);
    if (a != s.end() && b != s.end() && b->second > 0)
        state.counters[name] = a->second / b->second;
}
