// Reading the pen styles from "Styles\Pens.ini": a file just under its size limit made of some
// 550,000 tiny sections, against a file of a few styles. The file's time stamp is put in the
// future, so that the profile reader takes it for one still changing and never keeps it parsed:
// every iteration reads and parses it whole, as the first read of an installed one does.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>

#include "plugin/styles/KvPSVectorPenStyleManager.h"
#include "plugin/styles/tests/KvPSMadeProfiles.h"

namespace {

std::string MakeFolder(const std::string& text)
{
    char pattern[] = "/tmp/kvpens-bench-XXXXXX";
    if (!mkdtemp(pattern))
        std::abort();
    const std::string folder = std::string(pattern) + "/";
    if (std::system(("mkdir -p '" + folder + "Styles/Shapes'").c_str()) != 0)
        std::abort();
    const std::string path = folder + "Styles/Pens.ini";
    std::ofstream(path, std::ios::binary) << text;
    struct timespec later[2] = {{time(nullptr) + 3600, 0}, {time(nullptr) + 3600, 0}};
    if (utimensat(AT_FDCWD, path.c_str(), later, 0) != 0)
        std::abort();
    return folder;
}

// Args: 0 a few styles, 1 tiny sections up to the size limit.
void BM_ReadPenStyles(benchmark::State& state)
{
    std::string text;
    for (int i = 0; i < 20; ++i)
        text += "[Style" + std::to_string(i) + "]\nVersion=1\nStyle=4\nSpace0=2\nSpace1=-1\nPenScale=1.5\n";
    if (state.range(0) == 1)
        text = KvPSMakeProfile(text, KvPSVectorPenStyleManager::kMaxProfileBytes, KvPSShortSectionLine);
    const std::string folder = MakeFolder(text);
    for (auto _ : state) {
        KvPSVectorPenStyleManager library;
        library.Load(folder);
        benchmark::DoNotOptimize(library.GetCount());
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)text.size());
    std::system(("rm -rf '" + folder + "'").c_str());
}
BENCHMARK(BM_ReadPenStyles)->Arg(0)->Arg(1)->ArgName("tinySections")->Unit(benchmark::kMillisecond);

}  // namespace
