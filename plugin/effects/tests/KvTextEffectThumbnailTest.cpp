// The thumbnails the build renders into the module: every catalogued effect's id names a 24-bit
// bitmap of the effect's size, and it shows a picture, not an empty field.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>

#include "KvTextEffectTestSupport.h"
#include "platform/win32/KvWinResource.h"
#include "plugin/effects/KvPSTextEffectCatalogue.h"

// Walks each category table up to its null entry, builds the effect and looks up its bitmap by
// thumbnail id; header checks run for every entry, the pixel scan once per id.
TEST(KvTextEffectThumbnails, EveryCataloguedEffectHasItsBitmapAtItsSize)
{
    KvEffectTestApp env;
    // These count catalogue entries, not distinct ids, so an effect listed twice would count twice
    // in the totals checked at the end.
    int narrow = 0, low = 0;
    std::set<LONG> checked;
    for (int i = 0; i < KvPSTextEffectCategoryCount; ++i) {
        for (const TextEffectCreator* c = TextEffectCategoryTables[i]; *c; ++c) {
            KvEffectPtr effect((*c)());
            const std::string name = effect->GetDisplayName().GetText();
            const LONG id = effect->GetThumbnailId();
            SCOPED_TRACE(name + " " + std::to_string(id));
            // A null module means the running executable, so the bitmaps must be linked into the
            // test program itself.
            HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(id), RT_BITMAP);
            ASSERT_TRUE(found);
            const auto* header = static_cast<const BITMAPINFOHEADER*>(LockResource(LoadResource(nullptr, found)));
            ASSERT_TRUE(header);
            const bool isNarrow = name == "Fresnel" || name == "Dot" || name == "Dash" || name == "Sewing Machine";
            const bool isLow = name == "OldBookFlat" || name == "OldBookRolled" || name == "OldBookEmbossed";
            narrow += isNarrow, low += isLow;
            EXPECT_EQ(header->biWidth, isNarrow ? 126 : 128);
            EXPECT_EQ(header->biHeight, isLow ? 32 : 41);  // bottom-up
            EXPECT_EQ(header->biBitCount, 24);
            EXPECT_EQ(header->biCompression, DWORD(BI_RGB));
            // Rows are padded to a multiple of four bytes: 126 pixels take 378 bytes, padded to
            // 380, while 128 take 384 as they are.
            const DWORD stride = (DWORD(header->biWidth) * 3 + 3) & ~3u;
            // Must stop the test on failure, since the scan below reads every row straight from
            // the resource. A 126 by 41 bitmap needs 40 + 380 * 41 = 15620 bytes.
            ASSERT_GE(SizeofResource(nullptr, found), 40 + stride * DWORD(header->biHeight));
            if (!checked.insert(id).second)
                continue;
            // The word is drawn: some pixels stand out from the ground, the commonest colour.
            const auto* bits = reinterpret_cast<const BYTE*>(header) + header->biSize;
            std::map<DWORD, int> counts;
            auto colour = [&](LONG x, LONG y) {
                const BYTE* p = bits + y * stride + x * 3;
                return DWORD(p[0] | p[1] << 8 | p[2] << 16);
            };
            for (LONG y = 0; y < header->biHeight; ++y)
                for (LONG x = 0; x < header->biWidth; ++x)
                    ++counts[colour(x, y)];
            // On a tie the lowest colour value wins, because the map is ordered and only a larger
            // count replaces the ground.
            DWORD ground = 0;
            int most = 0;
            for (const auto& [c, n] : counts)
                if (n > most)
                    ground = c, most = n;
            int inked = 0;
            for (LONG y = 0; y < header->biHeight; ++y)
                for (LONG x = 0; x < header->biWidth; ++x) {
                    const DWORD c = colour(x, y);
                    int d = 0;
                    // Sums the differences of the three channels: 10 in each gives 30, which still
                    // counts as ground, and 31 counts as ink.
                    for (int k = 0; k < 24; k += 8)
                        d += std::abs(int((c >> k) & 0xFF) - int((ground >> k) & 0xFF));
                    inked += d > 30;
                }
            EXPECT_GT(inked, 40);
        }
    }
    EXPECT_EQ(narrow, 4);
    EXPECT_EQ(low, 3);
}
