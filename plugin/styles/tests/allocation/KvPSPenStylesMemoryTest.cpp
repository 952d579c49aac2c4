// Reading "Styles\Pens.ini" costs memory in proportion to the file's bytes, whatever its lines
// are: a file just under the size limit made of hundreds of thousands of tiny sections, blank
// lines or bare keys must not make the reading hold many times its size. Every allocation of
// the program is counted, so this file has a program of its own.
#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "KvLib2/KvUtil2/tests/KvReplacedAllocation.h"
#include "plugin/styles/KvPSVectorPenStyleManager.h"
#include "plugin/styles/tests/KvPSMadeProfiles.h"
#include "platform/win32/KvWinProfile.h"

namespace {

std::atomic<long long> g_live{0}, g_peak{0};

void* Allocate(std::size_t size)
{
    void* p = std::malloc(size ? size : 1);
    if (!p)
        return nullptr;
    const long long live = g_live += (long long)malloc_usable_size(p);
    long long peak = g_peak.load();
    while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
    }
    return p;
}

void Release(void* p)
{
    if (!p)
        return;
    g_live -= (long long)malloc_usable_size(p);
    std::free(p);
}

}  // namespace

KV_REPLACE_GLOBAL_ALLOCATION(Allocate, Release)

namespace {

std::string MakeProfile(long long bytes, const std::function<std::string(long)>& piece)
{
    return KvPSMakeProfile("[Arrow01]\nVersion=1\nStyle=1\n", bytes, piece);
}

class KvPSPenStylesMemory : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kvstyles-memory-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_folder = std::string(pattern) + "/";
    }
    void TearDown() override { std::system(("rm -rf '" + m_folder + "'").c_str()); }

    // Writes a plug-in folder of its own holding the profile.
    std::string Install(const std::string& name, const std::string& text)
    {
        const std::string folder = m_folder + name + "/";
        EXPECT_EQ(std::system(("mkdir -p '" + folder + "Styles/Shapes'").c_str()), 0);
        std::ofstream(folder + "Styles/Pens.ini", std::ios::binary) << text;
        return folder;
    }

    std::string m_folder;
};

}  // namespace

// The pen styles read the section list, then the keys of the sections it holds; the reading
// may take no more than a few times the file's bytes at its peak.
TEST_F(KvPSPenStylesMemory, ReadingAFileOfTinyLinesTakesASmallMultipleOfItsSize)
{
    const long long limit = KvPSVectorPenStyleManager::kMaxProfileBytes;
    struct Case {
        const char* what;
        std::function<std::string(long)> piece;
        long minimumPieces;
    } cases[] = {
        {"tiny sections", KvPSShortSectionLine, 550000},
        {"sections without names", [](long) { return std::string("[]\n"); }, 1000000},
        {"blank lines", [](long) { return std::string("\n"); }, 4000000},
        {"bare keys", [](long) { return std::string("k\r\n"); }, 1000000},
    };
    std::vector<std::string> folders, texts;
    for (const Case& c : cases) {
        long pieces = 0;
        texts.push_back(MakeProfile(limit, [&](long i) {
            pieces = i + 1;
            return c.piece(i);
        }));
        ASSERT_GE(pieces, c.minimumPieces) << c.what;
        folders.push_back(Install(std::to_string(folders.size()), texts.back()));
    }
    // Files unchanged for a while, as installed ones are: the reader may keep them parsed for
    // later reads, and what it keeps counts too.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    for (size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        const std::string& text = texts[k];
        const long long before = g_live.load();
        g_peak = before;
        {
            KvPSVectorPenStyleManager library;
            library.Load(folders[k]);
            ASSERT_TRUE(library.FindStyle("Arrow01")) << c.what;
            EXPECT_EQ(library.FindStyle("zzzz"), nullptr) << c.what;
        }
        const long long peak = g_peak.load() - before, kept = g_live.load() - before;
        EXPECT_LE(peak, 6 * (long long)text.size())
            << c.what << ": " << peak << " bytes at the peak for a file of " << text.size();
        EXPECT_LE(kept, 6 * (long long)text.size()) << c.what << ": " << kept << " bytes kept";
        // The profile reads themselves, key by key and as lists.
        const std::string ini = folders[k] + "Styles\\Pens.ini";
        g_peak = g_live.load();
        const long long start = g_peak.load();
        char value[64], names[1024];
        EXPECT_EQ(GetPrivateProfileIntA("Arrow01", "Version", 0, ini.c_str()), 1u) << c.what;
        EXPECT_EQ(GetPrivateProfileStringA("nowhere", "k", "none", value, sizeof value, ini.c_str()), 4u) << c.what;
        EXPECT_GT(GetPrivateProfileSectionNamesA(names, sizeof names, ini.c_str()), 0u) << c.what;
        EXPECT_STREQ(names, "Arrow01") << c.what;
        EXPECT_LE(g_peak.load() - start, 6 * (long long)text.size()) << c.what;
    }
}
