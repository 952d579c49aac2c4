#include "KvUtil2/KvWorkers.h"
#include "KvUtil2/KvSideWorker.h"
#include "KvUtil2/tests/KvThreadCount.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <set>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

TEST(KvWorkers, BandsCoverTheRangeOnceInOrderedPieces)
{
    EXPECT_GE(KvWorkerCount(), 1);
    struct Case {
        long begin, end, grain;
    };
    for (const Case& c : {Case{0, 0, 1}, Case{5, 6, 1}, Case{-7, 993, 1}, Case{0, 1000, 300}, Case{0, 1000, 5000},
                          Case{10, 17, 0}}) {
        std::vector<std::atomic<int>> seen((size_t)(c.end - c.begin + 1));
        std::atomic<int> bands{0};
        KvForEachBand(c.begin, c.end, c.grain, [&](long from, long to) {
            EXPECT_LT(from, to);
            EXPECT_TRUE(c.grain <= 1 || to - from >= c.grain || (from == c.begin && to == c.end));
            for (long i = from; i < to; ++i)
                ++seen[(size_t)(i - c.begin)];
            ++bands;
        });
        for (long i = c.begin; i < c.end; ++i)
            EXPECT_EQ(seen[(size_t)(i - c.begin)], 1) << i;
        EXPECT_LE(bands, KvWorkerCount());
    }
}

TEST(KvWorkers, AFailingBandIsThrownAfterEveryBandHasEnded)
{
    std::atomic<long> done{0};
    EXPECT_THROW(KvForEachBand(0, 64, 1,
                               [&](long from, long to) {
                                   if (from == 0)
                                       throw std::runtime_error("band");
                                   done += to - from;
                               }),
                 std::runtime_error);
    // Every other band ran to its end before the call returned.
    long first = 64;
    KvForEachBand(0, 64, 1, [&](long from, long to) {
        if (from == 0)
            first = to;
    });
    EXPECT_EQ(done, 64 - first);
}

// Pieces the caller has cut: each runs once whatever their number against the workers', and a
// failure is heard once the others have ended.
TEST(KvWorkers, PiecesRunOnceEachAndAFailureAfterTheRest)
{
    for (long count : {0L, 1L, 3L, 100L}) {
        std::vector<std::atomic<int>> seen((size_t)count + 1);
        KvForEachPiece(count, [&](long i) { ++seen[(size_t)i]; });
        for (long i = 0; i < count; ++i)
            EXPECT_EQ(seen[(size_t)i], 1) << count << " pieces, piece " << i;
        EXPECT_EQ(seen[(size_t)count], 0);
    }
    std::atomic<int> done{0};
    EXPECT_THROW(KvForEachPiece(50,
                                [&](long i) {
                                    if (i == 0)
                                        throw std::runtime_error("piece");
                                    ++done;
                                }),
                 std::runtime_error);
    EXPECT_EQ(done, 49);
}

// Work a band starts stays on that band's thread, whole: no threads are started beside the busy ones.
TEST(KvWorkers, BandsStartedInsideABandRunOnItsThread)
{
    std::atomic<int> inner{0}, offThread{0};
    KvForEachBand(0, 64, 1, [&](long, long) {
        const std::thread::id here = std::this_thread::get_id();
        KvForEachBand(0, 1000, 1, [&](long from, long to) {
            ++inner;
            if (std::this_thread::get_id() != here || from != 0 || to != 1000)
                ++offThread;
        });
    });
    EXPECT_EQ(inner, std::min(64, KvWorkerCount()));
    EXPECT_EQ(offThread, 0);
}

// The workers are shared by every caller: while all of them are held, bands run on the calling
// thread, still each band once.
TEST(KvWorkers, BandsRunOnTheCallerWhileEveryWorkerIsHeld)
{
    std::vector<std::unique_ptr<KvWorkerSlot>> held;
    for (int i = 1; i < KvWorkerCount(); ++i) {
        held.push_back(std::make_unique<KvWorkerSlot>());
        EXPECT_TRUE(*held.back()) << i;
    }
    EXPECT_FALSE(KvWorkerSlot());
    EXPECT_EQ(KvSpareWorkers(), 0);
    const std::thread::id here = std::this_thread::get_id();
    std::atomic<int> bands{0}, elsewhere{0};
    std::atomic<long> covered{0};
    KvForEachBand(0, 640, 1, [&](long from, long to) {
        ++bands;
        covered += to - from;
        if (std::this_thread::get_id() != here)
            ++elsewhere;
    });
    EXPECT_EQ(bands, std::min(640, KvWorkerCount()));
    EXPECT_EQ(covered, 640);
    EXPECT_EQ(elsewhere, 0);
    held.clear();
    EXPECT_EQ(KvSpareWorkers(), KvWorkerCount() - 1);
    EXPECT_EQ((bool)KvWorkerSlot(), KvWorkerCount() > 1);
}

// Zeroing in bands clears the block exactly, whatever its size and its place against the 2 MiB
// stretches the bands are cut at, and nothing beside it.
TEST(KvWorkers, ZeroInBandsClearsTheBlockAndNothingElse)
{
    constexpr size_t kStretch = size_t(2) << 20;
    std::vector<unsigned char> junk(6 * kStretch);
    // Offsets from a stretch's start: at it, just after it, just before the next.
    const uintptr_t base = ((uintptr_t)junk.data() + kStretch - 1) & ~(uintptr_t)(kStretch - 1);
    const size_t at = base - (uintptr_t)junk.data();
    struct Case {
        size_t offset, bytes;
    };
    for (const Case& c : {Case{1, 0}, Case{1, 1}, Case{at, 4096}, Case{at + 1, 4 * kStretch},
                          Case{at + kStretch - 7, 3 * kStretch + 12345}, Case{at, 4 * kStretch}}) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << ", " << c.bytes << " bytes");
        std::fill(junk.begin(), junk.end(), 0xA5);
        KvZeroInBands(junk.data() + c.offset, c.bytes);
        const auto first = junk.begin() + (ptrdiff_t)c.offset, last = first + (ptrdiff_t)c.bytes;
        EXPECT_EQ(std::count(first, last, 0), (ptrdiff_t)c.bytes);
        EXPECT_EQ(std::count(junk.begin(), first, 0xA5), first - junk.begin());
        EXPECT_EQ(std::count(last, junk.end(), 0xA5), junk.end() - last);
    }
    KvZeroInBands(nullptr, 100);
}

namespace {

long ThreadId()
{
    return (long)syscall(SYS_gettid);
}

void Spin(std::chrono::microseconds d)
{
    const auto until = std::chrono::steady_clock::now() + d;
    while (std::chrono::steady_clock::now() < until) {
    }
}

}  // namespace

// The workers are kept from call to call: calls one after the other see the same few threads,
// not a new one for each call. KvEndWorkers ends them all, and work asked for later starts them
// again.
TEST(KvWorkers, WorkersAreKeptBetweenCallsUntilEnded)
{
    KvEndWorkers();
    const size_t before = KvThreadCount();
    std::mutex lock;
    std::set<long> helpers;
    const long caller = ThreadId();
    for (int call = 0; call < 100; ++call)
        KvForEachPiece(16, [&](long) {
            Spin(std::chrono::microseconds(20));
            std::lock_guard<std::mutex> guard(lock);
            if (ThreadId() != caller)
                helpers.insert(ThreadId());
        });
    EXPECT_LE(helpers.size(), (size_t)KvWorkerCount() - 1);
    EXPECT_LE(KvThreadCount(), before + (size_t)KvWorkerCount() - 1);
    KvEndWorkers();
    EXPECT_EQ(KvThreadCountAfterEnds(before), before);
    std::atomic<int> pieces{0};
    KvForEachPiece(16, [&](long) { ++pieces; });
    EXPECT_EQ(pieces, 16);
    KvEndWorkers();
    EXPECT_EQ(KvThreadCountAfterEnds(before), before);
}

// However many threads call at once, no more than KvWorkerCount () - 1 workers run pieces beside
// them, and every piece of every call runs once.
TEST(KvWorkers, CallersAtOnceShareTheWorkers)
{
    constexpr int kCallers = 3;
    constexpr long kPieces = 40;
    std::atomic<int> running{0}, most{0};
    std::vector<std::atomic<int>> seen((size_t)(kCallers * kPieces));
    std::vector<std::thread> callers;
    for (int c = 0; c < kCallers; ++c)
        callers.emplace_back([&, c] {
            KvForEachPiece(kPieces, [&](long i) {
                const int now = ++running;
                for (int m = most; now > m && !most.compare_exchange_weak(m, now);) {
                }
                Spin(std::chrono::microseconds(200));
                ++seen[(size_t)(c * kPieces + i)];
                --running;
            });
        });
    for (std::thread& t : callers)
        t.join();
    EXPECT_LE(most, kCallers + KvWorkerCount() - 1);
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], 1) << i;
    EXPECT_EQ(KvSpareWorkers(), KvWorkerCount() - 1);
}

// Work given to a held worker runs on another thread and holds that worker until its slot goes;
// work it starts in turn may use the workers still free, as its caller's could.
TEST(KvWorkers, AHeldWorkerRunsWorkBesideItsCaller)
{
    if (KvWorkerCount() < 2)
        GTEST_SKIP() << "one thread: no worker to hold";
    std::mutex lock;
    std::condition_variable endedOne;
    bool ended = false;
    long ranOn = 0;
    int spareInside = -1;
    std::vector<std::atomic<int>> seen(50);
    {
        KvWorkerSlot slot;
        ASSERT_TRUE(slot);
        EXPECT_EQ(KvSpareWorkers(), KvWorkerCount() - 2);
        ASSERT_TRUE(slot.Start([&] {
            const long on = ThreadId();
            const int spare = KvSpareWorkers();
            KvForEachPiece(50, [&](long i) { ++seen[(size_t)i]; });
            std::lock_guard<std::mutex> guard(lock);
            ranOn = on;
            spareInside = spare;
            ended = true;
            endedOne.notify_all();
        }));
        std::unique_lock<std::mutex> held(lock);
        endedOne.wait(held, [&] { return ended; });
        EXPECT_EQ(KvSpareWorkers(), KvWorkerCount() - 2) << "the slot still holds its worker";
    }
    EXPECT_NE(ranOn, ThreadId());
    EXPECT_EQ(spareInside, KvWorkerCount() - 2);
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], 1) << i;
    EXPECT_EQ(KvSpareWorkers(), KvWorkerCount() - 1);
    std::vector<std::unique_ptr<KvWorkerSlot>> held;
    while (KvSpareWorkers() > 0)
        held.push_back(std::make_unique<KvWorkerSlot>());
    KvWorkerSlot last;
    EXPECT_FALSE(last);
    EXPECT_FALSE(last.Start([] {}));
}

// Work given to several held workers one straight after the other all runs at once, also when
// the first has started a worker that has not yet taken it: each piece of work has a worker.
TEST(KvWorkers, WorkGivenToSeveralHeldWorkersAtOnceAllRuns)
{
    if (KvWorkerCount() < 3)
        GTEST_SKIP() << "fewer than two workers to hold";
    for (int round = 0; round < 20; ++round) {
        // No worker waits: the first piece of work starts one.
        KvEndWorkers();
        const int pieces = std::min(KvWorkerCount() - 1, 4);
        std::mutex lock;
        std::condition_variable changed;
        int running = 0;
        bool release = false;
        std::vector<std::unique_ptr<KvWorkerSlot>> slots;
        for (int i = 0; i < pieces; ++i) {
            slots.push_back(std::make_unique<KvWorkerSlot>());
            ASSERT_TRUE(*slots.back());
            // Each waits until all are running: one left without a worker would hold them all.
            ASSERT_TRUE(slots.back()->Start([&] {
                std::unique_lock<std::mutex> held(lock);
                ++running;
                changed.notify_all();
                changed.wait_for(held, std::chrono::seconds(10), [&] { return release; });
                --running;
                changed.notify_all();
            }));
        }
        std::unique_lock<std::mutex> held(lock);
        const bool all = changed.wait_for(held, std::chrono::seconds(10), [&] { return running == pieces; });
        EXPECT_TRUE(all) << "round " << round << ": " << running << " of " << pieces << " running";
        release = true;
        changed.notify_all();
        changed.wait(held, [&] { return running == 0; });
        held.unlock();
        if (!all)
            break;
    }
    KvEndWorkers();
}

TEST(KvWorkers, WorkersHoldTheSignalsAProgramHandlesAndTheCallerKeepsItsOwn)
{
    // A kept worker must not take a signal sent to the process while the program's own thread
    // holds it (the host names its temporary file to its handler with the signals held).
    if (KvWorkerCount() < 2)
        GTEST_SKIP() << "no workers";
    const std::thread::id caller = std::this_thread::get_id();
    std::mutex lock;
    std::vector<bool> workerHolds;
    KvForEachPiece(64, [&](long) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (std::this_thread::get_id() == caller)
            return;
        sigset_t mask;
        pthread_sigmask(SIG_BLOCK, nullptr, &mask);
        const bool holds = sigismember(&mask, SIGTERM) == 1 && sigismember(&mask, SIGINT) == 1 &&
                           sigismember(&mask, SIGHUP) == 1 && sigismember(&mask, SIGSEGV) == 0;
        std::lock_guard<std::mutex> guard(lock);
        workerHolds.push_back(holds);
    });
    ASSERT_FALSE(workerHolds.empty()) << "no piece ran on a worker";
    for (bool holds : workerHolds)
        EXPECT_TRUE(holds);
    sigset_t mine;
    pthread_sigmask(SIG_BLOCK, nullptr, &mine);
    EXPECT_EQ(0, sigismember(&mine, SIGTERM));
}

namespace {

// Caps the address space a little above what the process holds and makes every new thread's
// stack larger than what is left, so that no thread can be started while small blocks still can
// be had; then runs work through each kind of worker and ends the process, 0 when all went well.
[[noreturn]] void WorkWhereNoThreadCanStart()
{
    KvEndWorkers();
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, size_t(1) << 30);
    pthread_setattr_default_np(&attr);
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    const rlim_t cap = (rlim_t)pages * (rlim_t)sysconf(_SC_PAGESIZE) + (rlim_t(64) << 20);
    const rlimit limit{cap, cap};
    if (pages <= 0 || setrlimit(RLIMIT_AS, &limit) != 0) {
        std::fprintf(stderr, "cannot cap the address space\n");
        std::_Exit(2);
    }
    const long caller = ThreadId();
    std::vector<std::atomic<int>> seen(1000);
    std::atomic<int> elsewhere{0};
    KvForEachBand(0, (long)seen.size(), 1, [&](long from, long to) {
        if (ThreadId() != caller)
            ++elsewhere;
        for (long i = from; i < to; ++i)
            ++seen[(size_t)i];
    });
    const bool whole = std::all_of(seen.begin(), seen.end(), [](const std::atomic<int>& n) { return n == 1; });
    KvWorkerSlot slot;
    const bool held = (bool)slot;
    const bool slotRan = slot.Start([] {});
    KvSideWorker side;
    const bool sideRan = side.Start();
    std::fprintf(stderr, "whole %d, on another thread %d, worker held %d, held worker started %d, side worker started %d\n",
                 whole, elsewhere.load(), held, slotRan, sideRan);
    std::_Exit(whole && elsewhere == 0 && held && !slotRan && !sideRan ? 0 : 1);
}

}  // namespace

// Where no thread can be started (no memory for its stack), the work is still done, whole, on the
// caller's thread, and a held worker and a side worker say they could not start: never a throw
// out of the call, never a band left undone.
TEST(KvWorkers, WhereNoThreadCanBeStartedTheCallerDoesAllTheWork)
{
#if defined(__SANITIZE_ADDRESS__) || defined(KV_TEST_THREAD_SANITIZER)
    GTEST_SKIP() << "the sanitizer reserves more address space than the cap leaves";
#endif
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "the sanitizer reserves more address space than the cap leaves";
#endif
#endif
    if (KvWorkerCount() < 2)
        GTEST_SKIP() << "one thread: no worker to start";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(WorkWhereNoThreadCanStart(), testing::ExitedWithCode(0),
                "whole 1, on another thread 0, worker held 1, held worker started 0, side worker started 0");
}
