// The fast memory routines beside the C library's memcpy, memmove and memset, at sizes that
// cross each strategy of the block copy (word moves, cached moves, streaming stores, chunked
// read-ahead). Bytes per second are reported.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "KvUtil2/KvMem.h"

namespace {

void Sizes(benchmark::internal::Benchmark* b)
{
    for (long n : {48L, 1024L, 16L << 10, 60L << 10, 128L << 10, 512L << 10, 8L << 20})
        b->Arg(n);
}

struct Buffers {
    explicit Buffers(size_t n) : src(n + 64, 0x5A), dst(n + 64, 0) {}
    std::vector<unsigned char> src, dst;
};

template <void* (*Copy)(void*, const void*, size_t)>
void BM_Copy(benchmark::State& state)
{
    size_t n = (size_t)state.range(0);
    Buffers b(n);
    for (auto _ : state) {
        Copy(b.dst.data() + 3, b.src.data() + 1, n);  // an unaligned destination, as rows often are
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)n);
}

// Overlapping move up by 8 bytes inside one buffer.
template <void* (*Move)(void*, const void*, size_t)>
void BM_Move(benchmark::State& state)
{
    size_t n = (size_t)state.range(0);
    std::vector<unsigned char> buf(n + 64, 0x33);
    for (auto _ : state) {
        Move(buf.data() + 8, buf.data(), n);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)n);
}

template <void* (*Set)(void*, int, size_t)>
void BM_Set(benchmark::State& state)
{
    size_t n = (size_t)state.range(0);
    std::vector<unsigned char> buf(n + 64);
    for (auto _ : state) {
        Set(buf.data() + 5, 0xC4, n);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)n);
}

void* LibcCopy(void* d, const void* s, size_t n) { return memcpy(d, s, n); }
void* LibcMove(void* d, const void* s, size_t n) { return memmove(d, s, n); }
void* LibcSet(void* d, int v, size_t n) { return memset(d, v, n); }
void* ChosenCopy(void* d, const void* s, size_t n) { return KvMemCopy(d, s, n); }
void* ChosenMove(void* d, const void* s, size_t n) { return KvMemMove(d, s, n); }
void* ChosenSet(void* d, int v, size_t n) { return KvMemSet(d, v, n); }

}  // namespace

BENCHMARK(BM_Copy<LibcCopy>)->Name("Copy/memcpy")->Apply(Sizes);
BENCHMARK(BM_Copy<KvMemCopyBlocks>)->Name("Copy/KvMemCopyBlocks")->Apply(Sizes);
BENCHMARK(BM_Copy<ChosenCopy>)->Name("Copy/KvMemCopy")->Apply(Sizes);
BENCHMARK(BM_Move<LibcMove>)->Name("Move/memmove")->Apply(Sizes);
BENCHMARK(BM_Move<ChosenMove>)->Name("Move/KvMemMove")->Apply(Sizes);
BENCHMARK(BM_Set<LibcSet>)->Name("Set/memset")->Apply(Sizes);
BENCHMARK(BM_Set<KvMemSetBlocks3DNow>)->Name("Set/KvMemSetBlocks3DNow")->Apply(Sizes);
BENCHMARK(BM_Set<ChosenSet>)->Name("Set/KvMemSet")->Apply(Sizes);
