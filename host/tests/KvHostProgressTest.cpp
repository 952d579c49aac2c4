// The --progress bar: one bar over the filter's first phase and its tiles.
#include "host/KvHostProgress.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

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
