// Pins the exact bytes the scan converter hands over for real glyph outlines, so that speed work
// on the sweep and the coverage loops cannot change a single delivered pixel. Each digest covers
// the whole delivery: row order, every run and the coverage of every weighted run.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "KvGlyphOutlines.h"
#include "KvDeliveryDigest.h"
#include "KvVector/KvPolygonRenderer.h"

namespace {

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
    std::string notChecked;  // each recorded font file that is not here as it was recorded, and why
    KvPolygonRenderer renderer;  // one renderer for all, as a brush reuses it
    for (const Case& c : cases) {
        const std::string path = std::string("/usr/share/fonts/truetype/") + c.font;
        const long size = FileSize(path);
        if (size != c.fileSize) {
            const std::string why = size < 0 ? "not installed"
                                             : std::to_string(size) + " bytes, recorded " + std::to_string(c.fileSize);
            if (notChecked.find(path) == std::string::npos)
                notChecked += "\n  " + path + ": " + why;
            continue;
        }
        KvTextOutlines outlines(path.c_str(), text, c.size, false);
        ASSERT_TRUE(outlines.ok) << c.font;
        KvInterfacePtr<IKvPolygon> poly = outlines.ToPolygon();
        const KvRect clip(0, 0, outlines.width, outlines.height);
        KvDeliveryDigest d;
        renderer.RenderClipped({.polygon = poly, .clipRects = &clip, .clipCount = 1, .nonZeroWinding = c.nonZero},
                               &KvDeliveryDigest::Callback, &d);
        EXPECT_EQ(d.h, c.digest) << c.font << " " << c.size << " " << c.nonZero;
        ++checked;
    }
    if (!checked)
        GTEST_SKIP() << "no digest was checked: none of the recorded font files is installed as recorded"
                     << notChecked;
    if (!notChecked.empty())
        std::printf("[   NOTE   ] %d digests checked; rows of these font files were not:%s\n", checked,
                    notChecked.c_str());
}
