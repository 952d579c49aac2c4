// Pins the exact bytes the scan converter hands over for real glyph outlines, so that speed work
// on the sweep and the coverage loops cannot change a single delivered pixel. Each digest covers
// the whole delivery: row order, every run and the coverage of every weighted run.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "KvGlyphOutlines.h"
#include "KvVector/KvPolygonRenderer.h"

namespace {

struct Digest {
    uint64_t h = 1469598103934665603ull;
    void Add(const void* p, size_t n)
    {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i)
            h = (h ^ b[i]) * 1099511628211ull;
    }
    static void Callback(void* context, KvGfxScanLine* line)
    {
        auto* d = static_cast<Digest*>(context);
        d->Add(&line->y, sizeof line->y);
        for (LONG i = 0; i < line->spanCount; ++i) {
            const KvGfxSpan& s = line->spans[i];
            d->Add(&s, sizeof s);
            if (s.kind == KV_SPAN_COVERAGE && s.x1 > s.x0)
                d->Add(line->coverage + s.x0, static_cast<size_t>(s.x1 - s.x0));
        }
    }
};

long FileSize(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return -1;
    std::fseek(f, 0, SEEK_END);
    const long n = std::ftell(f);
    std::fclose(f);
    return n;
}

}  // namespace

TEST(KvGlyphPixelHash, DeliveredRowsMatchTheRecordedDigests)
{
    // Digests belong to one font file: a different build of the font skips its rows.
    struct Case {
        const char* font;
        long fileSize;
        int size;
        bool nonZero;
        uint64_t digest;
    };
    static const Case cases[] = {
#include "KvGlyphPixelHashes.inc"
    };
    const std::string text = "Lumvero styled text: Ag&@ 0369";
    int checked = 0;
    KvPolygonRenderer renderer;  // one renderer for all, as a brush reuses it
    for (const Case& c : cases) {
        const std::string path = std::string("/usr/share/fonts/truetype/") + c.font;
        if (FileSize(path) != c.fileSize)
            continue;
        KvTextOutlines outlines(path.c_str(), text, c.size, false);
        ASSERT_TRUE(outlines.ok) << c.font;
        KvInterfacePtr<IKvPolygon> poly = outlines.ToPolygon();
        const KvRect clip(0, 0, outlines.width, outlines.height);
        Digest d;
        renderer.RenderClipped(&Digest::Callback, &d, poly, nullptr, &clip, 1, c.nonZero ? 1 : 0, 0);
        EXPECT_EQ(d.h, c.digest) << c.font << " " << c.size << " " << c.nonZero;
        ++checked;
    }
    if (!checked)
        GTEST_SKIP() << "none of the recorded font files is installed";
}
