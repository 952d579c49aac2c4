// The --progress bar: one bar over the filter's first phase and its tiles.
#include "host/KvHostProgress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Captured {
    char* text = nullptr;
    size_t size = 0;
    FILE* file = open_memstream(&text, &size);
    Captured() = default;
    Captured(const Captured&) = delete;
    Captured& operator=(const Captured&) = delete;
    // Closing frees the stream's own state and hands over its last buffer, which is ours to free.
    ~Captured()
    {
        if (file)
            fclose(file);
        free(text);
    }
    std::string Take()
    {
        fflush(file);
        return std::string(text, size);
    }
};

}  // namespace

// A first phase before any tile takes the first half; tiles, reported before they are counted,
// take the second. On a terminal the line is redrawn in place and ended once.
TEST(KvHostProgress, TheLayersTakeTheFirstHalfAndTheTilesTheSecond)
{
    Captured out;
    KvHostProgressBar bar(out.file, true);
    bar.Report(1, 2, 0);
    EXPECT_EQ(bar.Percent(), 25);
    bar.Report(2, 2, 0);
    EXPECT_EQ(bar.Percent(), 50);
    bar.Report(0, 4, 1);
    EXPECT_EQ(bar.Percent(), 62);
    bar.Report(3, 4, 4);
    EXPECT_EQ(bar.Percent(), 100);
    bar.Finish();
    std::string text = out.Take();
    EXPECT_EQ(text.find('\n'), text.size() - 1) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), 4);
    EXPECT_NE(text.find("100%"), std::string::npos);
}

TEST(KvHostProgress, WithoutAFirstPhaseTheTilesFillTheBarAndLogsGetATenthALine)
{
    Captured out;
    KvHostProgressBar bar(out.file, false);
    for (int32 tile = 0; tile < 20; ++tile)
        bar.Report(tile, 20, tile + 1);
    bar.Finish();
    EXPECT_EQ(bar.Percent(), 100);
    EXPECT_EQ(out.Take(),
              "lumvero: 0%\nlumvero: 10%\nlumvero: 20%\nlumvero: 30%\nlumvero: 40%\nlumvero: 50%\n"
              "lumvero: 60%\nlumvero: 70%\nlumvero: 80%\nlumvero: 90%\nlumvero: 100%\n");
}

// Off a terminal each tenth gets its line once and in order, also the tenths a report steps over
// (a first phase that starts past them, tiles that cross two at once), up to 100%.
TEST(KvHostProgress, LogsGiveEveryTenthOnceWhereReportsStepOverSome)
{
    struct Case {
        const char* what;
        std::vector<std::array<int32, 3>> reports;  // done, total, abort tests so far
    };
    const Case cases[] = {
        {"a first phase past 30%, then two tiles", {{3, 5, 0}, {0, 2, 1}, {1, 2, 2}}},
        {"tiles in fifths", {{0, 5, 1}, {1, 5, 2}, {2, 5, 3}, {3, 5, 4}, {4, 5, 5}}},
        {"one tile", {{0, 1, 1}}},
        {"reports again at the same place", {{0, 3, 1}, {0, 3, 2}, {1, 3, 3}, {1, 3, 4}, {2, 3, 5}, {2, 3, 6}}},
    };
    const std::string every = "lumvero: 0%\nlumvero: 10%\nlumvero: 20%\nlumvero: 30%\nlumvero: 40%\nlumvero: 50%\n"
                              "lumvero: 60%\nlumvero: 70%\nlumvero: 80%\nlumvero: 90%\nlumvero: 100%\n";
    for (const Case& c : cases) {
        Captured out;
        KvHostProgressBar bar(out.file, false);
        for (const auto& [done, total, tests] : c.reports)
            bar.Report(done, total, tests);
        bar.Finish();
        EXPECT_EQ(out.Take(), every) << c.what;
    }
}
