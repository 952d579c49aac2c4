// Whole runs of the host program over a 10000 x 7500 picture at 1, 2, 4 and 8 threads: Plain
// Text, Neon Text and Echo, with the picture read from and written to BMP, and to PNG and JPEG
// beside them for the codecs' own share. Each run is the program itself (build/bin/lumvero),
// timed from outside: the wall time, the processor time of all its threads, and that of its
// main thread alone (from the system's count of the time each thread ran, read while it runs),
// so that the part of the work the workers do not share shows. "xOneThread" is the wall time at
// one thread over this count's, from the same run of the benchmark; "sameBytes" is 1 when the
// BMP written matches the one written at one thread byte for byte.
//   bin/KvHostThreadsBench --benchmark_filter=Bmp
// KV_BENCH_HOST names another build's program (its plug-in beside it) to run in its place.
// On a machine that others share, the wall times say how many processors the run had more than
// how fast it is: the processor times say more. Each count starts with one run that is not
// timed, so that no count pays for pages the system has not handed the process since the one
// before (a virtual machine may take back freed memory, and the first run after a pause then
// spends half its time taking pages). The runs keep their settings in a folder of the bench's
// own: they neither read nor change the look the user has stored. Every run writes OUTPUT
// anew, the one before it removed untimed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "KvImage/KvImageFileWriter.h"

namespace {

constexpr long kWidth = 10000, kHeight = 7500;

// The picture: a smooth mix of the three channels, with a little texture so that the codecs
// have something to do.
void FillRow(long y, BYTE* row)
{
    for (long x = 0; x < kWidth; ++x, row += 3) {
        row[0] = (BYTE)(x * 255 / kWidth);
        row[1] = (BYTE)(y * 255 / kHeight);
        row[2] = (BYTE)(((x >> 3) ^ (y >> 3)) & 0x3F) + 96;
    }
}

struct Folder {
    std::string path;
    Folder()
    {
        // TMPDIR may name a folder in memory: the host writes its output to the disk in full
        // before it ends, which a disk's wait then adds to every wall time.
        const char* tmp = std::getenv("TMPDIR");
        std::string name = std::string(tmp && *tmp ? tmp : "/tmp") + "/kv-host-threads-XXXXXX";
        if (!mkdtemp(name.data())) {
            ok = false;
            return;
        }
        path = name;
        // The look each run stores goes here, not over the user's.
        const std::string settings = path + "/settings";
        ok = mkdir(settings.c_str(), 0700) == 0 && setenv("KV_REGISTRY_DIR", settings.c_str(), 1) == 0;
        for (const char* ext : {"bmp", "png", "jpg"}) {
            KvImageFileWriter writer(kWidth, kHeight, 24, [](LONG y, BYTE* row) { FillRow(y, row); });
            writer.SetProgressive(false);
            ok = ok && writer.Save((path + "/in." + ext).c_str());
        }
    }
    ~Folder()
    {
        std::error_code ignored;
        if (!path.empty())
            std::filesystem::remove_all(path, ignored);
    }
    bool ok = true;
};

Folder& Pictures()
{
    static Folder folder;
    return folder;
}

// The nanoseconds the thread has run, from the system's schedule statistics; -1 once it is gone.
long long RunNanoseconds(pid_t pid, pid_t tid)
{
    char name[64];
    std::snprintf(name, sizeof name, "/proc/%d/task/%d/schedstat", (int)pid, (int)tid);
    FILE* f = std::fopen(name, "r");
    if (!f)
        return -1;
    long long ns = -1;
    if (std::fscanf(f, "%lld", &ns) != 1)
        ns = -1;
    std::fclose(f);
    return ns;
}

struct Run {
    double wall = 0, cpu = 0, main = 0;
    bool ok = false;
};

// One run of the program; its main thread's time is read every two milliseconds while it runs.
Run RunHost(const std::vector<std::string>& args)
{
    Run r;
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr))
            _exit(127);
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (pid < 0)
        return r;
    long long mainNs = 0;
    int status = 0;
    rusage usage{};
    for (;;) {
        const pid_t done = wait4(pid, &status, WNOHANG, &usage);
        if (done == pid)
            break;
        const long long ns = RunNanoseconds(pid, pid);
        if (ns > mainNs)
            mainNs = ns;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    r.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const auto seconds = [](const timeval& t) { return (double)t.tv_sec + (double)t.tv_usec * 1e-6; };
    r.cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    r.main = (double)mainNs * 1e-9;
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return r;
}

std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Host(benchmark::State& state, const char* effect, const char* ext)
{
    Folder& folder = Pictures();
    if (!folder.ok) {
        state.SkipWithError("the pictures could not be written");
        return;
    }
    const long threads = state.range(0);
    const std::string in = folder.path + "/in." + ext;
    const std::string out = folder.path + "/out-" + std::to_string(threads) + "." + ext;
    const char* other = std::getenv("KV_BENCH_HOST");
    const std::vector<std::string> args = {other && *other ? other : KV_BIN_FOLDER "lumvero", "--text", "Lumvero", "--effect", effect,
                                           "--threads", std::to_string(threads), in, out};
    if (!RunHost(args).ok) {
        state.SkipWithError("the host failed");
        return;
    }
    double cpu = 0, main = 0, wall = 0;
    for (auto _ : state) {
        // Each run writes a new file: replacing the one before would add the system's freeing of
        // its pages (some 70 ms for a 225 MB file in memory) to the host's time.
        unlink(out.c_str());
        const Run r = RunHost(args);
        if (!r.ok) {
            state.SkipWithError("the host failed");
            return;
        }
        state.SetIterationTime(r.wall);
        wall += r.wall;
        cpu += r.cpu;
        main += r.main;
    }
    const double n = (double)state.iterations();
    state.counters["cpuSeconds"] = cpu / n;
    state.counters["mainSeconds"] = main / n;
    state.counters["workerSeconds"] = (cpu - main) / n;
    // The mean wall time at one thread, for the speed-up of the counts after it.
    static std::map<std::string, double> oneThread;
    const std::string key = std::string(effect) + "/" + ext;
    if (threads == 1)
        oneThread[key] = wall / n;
    else if (oneThread.count(key))
        state.counters["xOneThread"] = oneThread[key] / (wall / n);
    const std::string one = folder.path + "/out-1." + ext;
    if (std::string(ext) == "bmp" && threads != 1 && access(one.c_str(), R_OK) == 0)
        state.counters["sameBytes"] = Slurp(one) == Slurp(out) ? 1 : 0;
}

}  // namespace

#define KV_HOST_BENCH(name, effect, ext)                                                                 \
    BENCHMARK_CAPTURE(Host, name, effect, ext)                                                           \
        ->Arg(1)                                                                                         \
        ->Arg(2)                                                                                         \
        ->Arg(4)                                                                                         \
        ->Arg(8)                                                                                         \
        ->ArgName("threads")                                                                             \
        ->UseManualTime()                                                                                \
        ->Unit(benchmark::kMillisecond)                                                                  \
        ->Iterations(2)

KV_HOST_BENCH(Bmp_PlainText, "Plain Text", "bmp");
KV_HOST_BENCH(Bmp_NeonText, "Neon Text", "bmp");
KV_HOST_BENCH(Bmp_Echo, "Echo", "bmp");
KV_HOST_BENCH(Png_PlainText, "Plain Text", "png");
KV_HOST_BENCH(Png_NeonText, "Neon Text", "png");
KV_HOST_BENCH(Png_Echo, "Echo", "png");
KV_HOST_BENCH(Jpeg_PlainText, "Plain Text", "jpg");
KV_HOST_BENCH(Jpeg_NeonText, "Neon Text", "jpg");
KV_HOST_BENCH(Jpeg_Echo, "Echo", "jpg");
