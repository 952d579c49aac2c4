// The artwork as the module's resource store holds it: every id at its size and layout, the
// pictures given by rule exactly so, the derived ones exactly their sources transformed, the
// textures seamless and the looks within their grey ranges.
#include "tools/artwork/KvArtwork.h"

#include "platform/gdi/KvGdiImage.h"
#include "platform/win32/KvWinKernel.h"
#include "platform/win32/KvWinResource.h"
#include "platform/win32/tests/KvWinProcessRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

namespace {

struct Size { int id, width, height; };

// Every picture the effects and the custom-image fall-back name, with its size.
const Size kSizes[] = {
    {1016, 100, 100}, {1018, 300, 300}, {1052, 22, 38}, {1053, 100, 100}, {1054, 36, 24},
    {1055, 250, 62}, {1056, 171, 156}, {1057, 156, 171}, {1058, 78, 70}, {1059, 519, 521},
    {1060, 259, 260}, {1061, 225, 225}, {1104, 126, 125}, {1106, 31, 31}, {1107, 193, 193},
    {1108, 58, 39}, {1109, 53, 53}, {1110, 100, 99}, {1111, 50, 49}, {1113, 42, 42},
    {1114, 87, 52}, {1115, 248, 153}, {1116, 125, 125}, {1117, 125, 125}, {1118, 137, 102},
    {1119, 100, 100}, {1120, 319, 71}, {1121, 319, 71}, {1122, 320, 124}, {1123, 320, 129},
    {1124, 320, 137}, {1125, 320, 137}, {1126, 98, 102}, {1127, 16, 8}, {1128, 30, 11},
    {1129, 20, 20}, {1130, 160, 160}, {1131, 84, 60}, {1132, 84, 60}, {1133, 454, 80},
    {1134, 102, 98}, {1204, 802, 156}, {1206, 802, 156}, {1208, 336, 56}, {1209, 336, 56},
    {1210, 336, 56}, {1211, 504, 112}, {1214, 260, 130}, {1215, 260, 130}, {1218, 756, 212},
    {1223, 6, 12}, {1229, 226, 84}, {1230, 65, 65}, {1234, 265, 74}, {1241, 44, 32},
    {1243, 260, 130}, {1247, 137, 102}, {1270, 11, 16}, {1271, 16, 16}, {1272, 461, 94},
    {1273, 50, 50}, {1274, 33, 48}, {1275, 50, 33}, {1276, 24, 50}, {1277, 50, 24},
    {1278, 16, 11}, {1298, 90, 100}, {1299, 180, 180}, {1308, 920, 276}, {1309, 1168, 360},
    {1310, 1005, 277}, {1311, 984, 386}, {1312, 914, 282}, {1313, 502, 138}, {1314, 251, 69},
    {1315, 1768, 547}, {1316, 1768, 547}, {1318, 1768, 547}, {1319, 1767, 547}, {1321, 1767, 547},
    {1322, 1767, 547}, {1324, 1767, 547}, {1325, 1768, 547}, {1327, 976, 297}, {1328, 930, 283},
    {1329, 784, 156}, {1330, 1000, 300}, {1331, 976, 297}, {1332, 400, 73}, {1333, 755, 267},
    {1334, 1904, 382}, {1335, 1500, 273}, {1336, 800, 146}, {1338, 1495, 349}, {1340, 1768, 499},
    {1341, 1768, 499}, {1342, 1750, 421}, {1350, 256, 256},
};

uint32_t Get32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

// Reads bitmap resource id of this program back into a top-down picture, checking the layout
// that the pattern loader relies on; an empty picture when anything is off.
KvArtImage Resource(int id)
{
    HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(id), RT_BITMAP);
    if (!found)
        return {};
    const auto* p = static_cast<const uint8_t*>(LockResource(LoadResource(nullptr, found)));
    const int w = int(Get32(p + 4)), h = int(Get32(p + 8));
    const uint32_t stride = (uint32_t(w) + 3) & ~3u;
    EXPECT_EQ(Get32(p), 40u) << id;
    EXPECT_GT(h, 0) << id << ": rows must run bottom first";
    EXPECT_EQ(p[12] | p[13] << 8, 1) << id;
    EXPECT_EQ(p[14] | p[15] << 8, 8) << id;
    EXPECT_EQ(Get32(p + 16), 0u) << id << ": uncompressed";
    EXPECT_EQ(SizeofResource(nullptr, found), 40 + 1024 + stride * uint32_t(h)) << id;
    for (int i = 0; i < 256; ++i)
        if (p[40 + 4 * i] != i || p[41 + 4 * i] != i || p[42 + 4 * i] != i) {
            ADD_FAILURE() << id << ": palette entry " << i << " is not grey " << i;
            return {};
        }
    KvArtImage im(w, h);
    for (int y = 0; y < h; ++y)
        std::memcpy(&im.At(0, y), p + 40 + 1024 + size_t(h - 1 - y) * stride, w);
    return im;
}

// The loaded plug-in keeps its settings out of the user's registry, to the process's end.
const bool kRegistry = KvWinProcessRegistry::Install("kvartwork");

TEST(Artwork, EveryIdResolvesAtItsSizeAsAnEightBitGreyBottomUpBitmap)
{
    EXPECT_EQ(KvArtworkTable().size(), std::size(kSizes)) << "a picture that no effect names, or one missing";
    for (const Size& s : kSizes) {
        KvArtImage im = Resource(s.id);
        EXPECT_EQ(im.width, s.width) << s.id;
        EXPECT_EQ(im.height, s.height) << s.id;
    }
    EXPECT_EQ(FindResourceA(nullptr, MAKEINTRESOURCEA(1017), RT_BITMAP), nullptr);
}

TEST(Artwork, ThePluginModuleCarriesEveryPictureForTheLoader)
{
    HMODULE module = LoadLibraryA(KV_MODULE_PATH);
    ASSERT_NE(module, nullptr) << KvLastModuleError();
    for (const Size& s : kSizes) {
        HANDLE image = LoadImageA(module, MAKEINTRESOURCEA(s.id), IMAGE_BITMAP, 0, 0,
                                  LR_CREATEDIBSECTION | LR_DEFAULTSIZE);
        DIBSECTION ds{};
        ASSERT_EQ(GetObjectA(image, sizeof ds, &ds), int(sizeof ds)) << s.id;
        EXPECT_EQ(ds.dsBm.bmWidth, s.width) << s.id;
        EXPECT_EQ(ds.dsBm.bmHeight, s.height) << s.id;
        EXPECT_EQ(ds.dsBm.bmBitsPixel, 8) << s.id;
        DeleteObject(image);
    }
    FreeLibrary(module);
}

// Pictures given by a rule for every pixel: the rule as a function of (x, y).
struct Rule {
    int id;
    int (*grey)(int x, int y);
};

const uint8_t kScreenFine[8][16] = {
    {252, 140, 4, 140, 244, 252, 252, 252, 252, 140, 4, 140, 244, 252, 252, 252},
    {212, 4, 4, 4, 204, 252, 252, 252, 236, 4, 4, 4, 204, 252, 252, 252},
    {244, 140, 4, 140, 244, 252, 252, 252, 244, 140, 4, 140, 244, 252, 252, 252},
    {252, 244, 204, 244, 252, 252, 212, 252, 252, 244, 236, 244, 252, 252, 212, 252},
    {244, 252, 252, 252, 252, 140, 4, 140, 244, 252, 252, 252, 252, 140, 4, 140},
    {188, 252, 252, 252, 212, 4, 4, 4, 220, 252, 252, 252, 212, 4, 4, 4},
    {244, 252, 252, 252, 244, 140, 4, 140, 244, 252, 252, 252, 244, 140, 4, 140},
    {252, 252, 212, 252, 252, 244, 204, 244, 252, 252, 212, 252, 252, 244, 204, 244},
};

// The diagonal stripes: each row is the one above it moved one pixel left.
const uint8_t kDiagonalRow0[16] = {0, 0, 15, 94, 207, 239, 255, 255, 255, 239, 160, 47, 0, 0, 0, 0};
const uint8_t kDiagonalRow4[16] = {207, 239, 255, 255, 255, 239, 176, 78, 15, 0, 0, 0, 0, 0, 15, 47};
const uint8_t kDiagonalRow15[16] = {0, 0, 0, 0, 47, 160, 239, 255, 255, 255, 239, 207, 94, 15, 0, 0};

const Rule kRules[] = {
    {1119, [](int x, int y) { return y % 2 == 0 && x % 2 == 1 ? 4 : 252; }},
    {1127, [](int x, int y) { return int(kScreenFine[y][x]); }},
    {1223, [](int, int y) { return y % 4 < 2 ? 252 : 4; }},
    {1270, [](int, int y) { return y % 4 < 2 ? 0 : 255; }},
    {1278, [](int x, int) { return x % 4 < 2 ? 0 : 255; }},
    {1275, [](int, int y) { return y < 32 && y % 8 < 4 ? 0 : 255; }},
    {1274, [](int x, int) { return x < 32 && x % 8 < 4 ? 0 : 255; }},
    {1277, [](int, int y) { return y < 12 ? 0 : 255; }},
    {1276, [](int x, int) { return x < 12 ? 0 : 255; }},
};

TEST(Artwork, PicturesGivenByRuleMatchThemPixelForPixel)
{
    for (const Rule& r : kRules) {
        KvArtImage im = Resource(r.id);
        ASSERT_FALSE(im.pixels.empty()) << r.id;
        int wrong = 0;
        for (int y = 0; y < im.height; ++y)
            for (int x = 0; x < im.width; ++x)
                wrong += im.At(x, y) != r.grey(x, y);
        EXPECT_EQ(wrong, 0) << r.id;
    }
    KvArtImage diagonal = Resource(1271);
    ASSERT_EQ(diagonal.width, 16);
    EXPECT_EQ(std::memcmp(&diagonal.At(0, 0), kDiagonalRow0, 16), 0);
    EXPECT_EQ(std::memcmp(&diagonal.At(0, 4), kDiagonalRow4, 16), 0);
    EXPECT_EQ(std::memcmp(&diagonal.At(0, 15), kDiagonalRow15, 16), 0);
}

// The ramps hold one grey per row, only greys 4 + 8k, with the rows the description fixes.
struct RampRows { int id; std::vector<std::pair<int, int>> fixed; int direction; };  // (row, grey)

TEST(Artwork, RampsClimbThroughTheGivenRows)
{
    const RampRows ramps[] = {
        {1120, {{0, 4}, {2, 4}, {57, 252}, {70, 252}}, +1},
        {1121, {{0, 252}, {13, 252}, {68, 4}, {70, 4}}, -1},
        {1122, {{0, 12}, {14, 252}, {109, 252}, {123, 20}}, 0},
        {1123, {{0, 252}, {1, 252}, {16, 4}, {111, 4}, {126, 252}, {128, 252}}, 0},
        {1124, {{0, 4}, {57, 252}, {75, 252}, {131, 4}, {136, 4}}, 0},
        {1125, {{0, 252}, {57, 4}, {75, 4}, {131, 252}, {136, 252}}, 0},
    };
    for (const RampRows& r : ramps) {
        KvArtImage im = Resource(r.id);
        ASSERT_FALSE(im.pixels.empty()) << r.id;
        for (int y = 0; y < im.height; ++y) {
            for (int x = 1; x < im.width; ++x)
                ASSERT_EQ(im.At(x, y), im.At(0, y)) << r.id << " row " << y;
            EXPECT_EQ(im.At(0, y) % 8, 4) << r.id << " row " << y;
            if (y == 0)
                continue;
            if (r.direction) {
                EXPECT_GE((im.At(0, y) - im.At(0, y - 1)) * r.direction, 0) << r.id << " row " << y;
            }
            // A steady climb: no row jumps more than a few steps.
            EXPECT_LE(std::abs(im.At(0, y) - im.At(0, y - 1)), 24) << r.id << " row " << y;
        }
        for (auto [row, grey] : r.fixed)
            EXPECT_EQ(im.At(0, row), grey) << r.id << " row " << row;
    }
    // Between the fixed rows of 1120 the ramp passes through all 32 greys.
    std::set<int> greys;
    KvArtImage g1 = Resource(1120);
    for (int y = 0; y < g1.height; ++y)
        greys.insert(g1.At(0, y));
    EXPECT_EQ(greys.size(), 32u);
}

TEST(Artwork, MonitorLinesKeepSixRowPeriodsInTheScreenGreys)
{
    KvArtImage im = Resource(1118);
    ASSERT_FALSE(im.pixels.empty());
    for (int y = 0; y < im.height; ++y)
        for (int x = 0; x < im.width; ++x) {
            int v = im.At(x, y);
            ASSERT_EQ(v % 8, 4) << x << "," << y;
            if (y % 6 == 2 || y % 6 == 3)
                ASSERT_GE(v, 220) << x << "," << y;
            else
                ASSERT_LE(v, 76) << x << "," << y;
        }
}

bool Same(const KvArtImage& a, const KvArtImage& b)
{
    return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
}

TEST(Artwork, DerivedPicturesAreTheirSourcesTransformed)
{
    EXPECT_TRUE(Same(Resource(1125), KvArtNegative(Resource(1124), 256)));
    EXPECT_TRUE(Same(Resource(1247), KvArtNegative(Resource(1118), 256)));
    EXPECT_TRUE(Same(Resource(1057), KvArtTurnAnticlockwise(Resource(1056))));
    EXPECT_TRUE(Same(Resource(1126), KvArtTurnClockwise(Resource(1134))));

    // Turning is checked against corners too, so a turn the wrong way round cannot pass.
    KvArtImage h = Resource(1134), v = Resource(1126);
    EXPECT_EQ(v.At(0, 0), h.At(0, h.height - 1));
    EXPECT_EQ(v.At(v.width - 1, 0), h.At(0, 0));

    KvArtImage wood = Resource(1117), turned = Resource(1104);
    ASSERT_EQ(turned.width, wood.height + 1);
    for (int y = 0; y < turned.height; ++y) {
        for (int x = 0; x < wood.height; ++x)
            ASSERT_EQ(turned.At(x, y), wood.At(y, wood.height - 1 - x)) << x << "," << y;
        ASSERT_EQ(turned.At(turned.width - 1, y), 4) << y;
    }

    KvArtImage large = Resource(1310);
    for (int factor : {2, 4}) {
        KvArtImage small = Resource(factor == 2 ? 1313 : 1314);
        ASSERT_EQ(small.width, large.width / factor);
        int worst = 0;
        for (int y = 0; y < small.height; ++y)
            for (int x = 0; x < small.width; ++x) {
                int sum = 0;
                for (int j = 0; j < factor; ++j)
                    for (int i = 0; i < factor; ++i)
                        sum += large.At(x * factor + i, y * factor + j);
                worst = std::max(worst, std::abs(small.At(x, y) * factor * factor - sum));
            }
        EXPECT_LE(worst, factor * factor / 2) << "1310 at 1/" << factor;
    }
}

TEST(Artwork, EachRimIsBrightestOnTheFirstGroundRowOfItsHorizon)
{
    const std::pair<int, int> pairs[] = {{1204, 1206}, {1318, 1316}, {1321, 1319}, {1324, 1322}, {1315, 1325}};
    for (auto [horizonId, rimId] : pairs) {
        KvArtImage horizon = Resource(horizonId), rim = Resource(rimId);
        ASSERT_TRUE(horizon.width == rim.width && horizon.height == rim.height) << rimId;
        int misses = 0;
        for (int x = 0; x < rim.width; ++x) {
            int line = KvArtHorizonRow(horizonId, x);
            // The sky is light just above the line and the ground dark on it.
            EXPECT_GE(horizon.At(x, line - 1), 160) << horizonId << " column " << x;
            EXPECT_LE(horizon.At(x, line), 64) << horizonId << " column " << x;
            int brightest = 0;
            for (int y = 0; y < rim.height - 4; ++y)  // 1206 also lights its last rows
                if (rim.At(x, y) > rim.At(x, brightest))
                    brightest = y;
            misses += brightest != line;
        }
        EXPECT_EQ(misses, 0) << rimId;
    }
}

// A tile's wrap from its last column to its first (and last row to first) must be no rougher
// than the steps inside it. Small tiles with hard dots sample their lattice at another phase at
// the wrap, hence the margin; a real seam in a noise texture is several times the largest step.
double Step(const KvArtImage& im, bool columns, int a, int b)
{
    double sum = 0;
    int n = columns ? im.height : im.width;
    for (int i = 0; i < n; ++i)
        sum += columns ? std::abs(im.At(a, i) - im.At(b, i)) : std::abs(im.At(i, a) - im.At(i, b));
    return sum / n;
}

TEST(Artwork, TiledTexturesHaveNoSeams)
{
    const int tiled[] = {1018, 1052, 1053, 1054, 1055, 1056, 1058, 1059, 1060, 1061, 1106, 1107, 1108, 1109,
                         1113, 1114, 1116, 1117, 1119, 1128, 1129, 1130, 1131, 1132, 1134, 1209, 1230, 1273,
                         1298, 1299, 1310, 1331, 1336, 1350};
    for (int id : tiled) {
        KvArtImage im = Resource(id);
        ASSERT_FALSE(im.pixels.empty()) << id;
        for (bool columns : {true, false}) {
            int n = columns ? im.width : im.height;
            double inside = 0;
            for (int i = 1; i < n; ++i)
                inside = std::max(inside, Step(im, columns, i - 1, i));
            EXPECT_LE(Step(im, columns, n - 1, 0), inside * 1.25 + 2.0) << id << (columns ? " across" : " down");
        }
    }
}

// The share of pixels at least mid grey in the blocks of a grid over the picture: the smallest
// block's, and the whole picture's.
std::pair<double, double> Ink(const KvArtImage& im, int across, int down)
{
    double least = 1.0;
    long all = 0;
    for (int by = 0; by < down; ++by)
        for (int bx = 0; bx < across; ++bx) {
            long ink = 0, n = 0;
            for (int y = by * im.height / down; y < (by + 1) * im.height / down; ++y)
                for (int x = bx * im.width / across; x < (bx + 1) * im.width / across; ++x, ++n)
                    ink += im.pixels[(size_t)y * im.width + x] >= 128;
            least = std::min(least, double(ink) / n);
            all += ink;
        }
    return {least, double(all) / im.pixels.size()};
}

// Stretched over a headline, the even scribbles ink every part of every letter, so no stretch
// of a stroke (a block of the picture's 24 x 8 grid) is bare: the loops as well as the pen
// strokes, the fine hatching and the cross-hatching (the crayon is patchy by design). The
// blossoms are tiled at their own size and at a half and a quarter: a letter anywhere on the
// picture meets flowers, so no block of 8 x 2 is bare either.
TEST(Artwork, ScribblesAndBlossomsLeaveNoBarePatches)
{
    for (int id : {1338, 1340, 1341, 1342}) {
        auto [least, all] = Ink(Resource(id), 24, 8);
        EXPECT_GE(least, 0.08) << id;
        EXPECT_GE(all, 0.2) << id;
    }
    auto [least, all] = Ink(Resource(1310), 8, 2);
    EXPECT_GE(least, 0.15);
    EXPECT_NEAR(all, 0.35, 0.1);
}

// The share of light pixels (at least mid grey) in columns x0..x1 and rows y0..y1, ends excluded.
double LightShare(const KvArtImage& im, int x0, int y0, int x1, int y1)
{
    long light = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            light += im.At(x, y) >= 128;
    return double(light) / (double(x1 - x0) * (y1 - y0));
}

// A stretched blend picture covers the layer from edge to edge, and its light parts keep the
// letters: a crayon block with a margin cuts off the ends of the first and last letters, and
// goo whose shore stands high cuts away the lower half of every letter.
TEST(Artwork, StretchedBlendsKeepTheLettersTheyCover)
{
    KvArtImage crayon = Resource(1311);
    ASSERT_FALSE(crayon.pixels.empty());
    const double all = LightShare(crayon, 0, 0, crayon.width, crayon.height);
    const int cw = crayon.width / 50, rh = crayon.height / 50;
    EXPECT_GE(LightShare(crayon, 0, 0, cw, crayon.height), all * 0.7) << "first columns";
    EXPECT_GE(LightShare(crayon, crayon.width - cw, 0, crayon.width, crayon.height), all * 0.7) << "last columns";
    EXPECT_GE(LightShare(crayon, 0, 0, crayon.width, rh), all * 0.7) << "first rows";
    EXPECT_GE(LightShare(crayon, 0, crayon.height - rh, crayon.width, crayon.height), all * 0.7) << "last rows";

    // Where the white mass ends in each column of the goo: never above the middle, mostly in the
    // lower third where the letters stand on their baseline; the bottom row is black. A thin
    // letter sees one narrow slice: in nearly every slice as wide as a thin stroke (2% of the
    // picture) the edge drops by a drip's length somewhere, or the letter reads as cut along a
    // wavy line rather than melting.
    KvArtImage goo = Resource(1330);
    ASSERT_FALSE(goo.pixels.empty());
    std::vector<int> shore;
    for (int x = 0; x < goo.width; ++x) {
        int y = 0;
        while (y < goo.height && goo.At(x, y) >= 128)
            ++y;
        shore.push_back(y);
    }
    const int slice = goo.width / 50;
    int dripping = 0, slices = 0;
    for (int x0 = 0; x0 + slice <= goo.width; x0 += slice / 2, ++slices) {
        auto [lo, hi] = std::minmax_element(shore.begin() + x0, shore.begin() + x0 + slice);
        dripping += *hi - *lo >= goo.height / 12;
    }
    EXPECT_GE(double(dripping) / slices, 0.8);
    std::sort(shore.begin(), shore.end());
    EXPECT_GE(shore.front(), goo.height * 0.55);
    EXPECT_GE(shore[shore.size() / 2], goo.height * 0.7);
    EXPECT_LE(LightShare(goo, 0, goo.height - 1, goo.width, goo.height), 0.1);
}

// The scribbles are stretched over the layer and seen through at every size; on a small
// headline the pattern's lines merge and what is left is its mean grey. The crayon and the fine
// hatching are light enough on the whole for small letters to read in colour 1, not faint.
TEST(Artwork, StretchedScribblesAreLightEnoughToReadSmall)
{
    for (int id : {1311, 1340}) {
        const KvArtImage im = Resource(id);
        ASSERT_FALSE(im.pixels.empty()) << id;
        double mean = 0;
        for (uint8_t p : im.pixels)
            mean += p;
        EXPECT_GE(mean / im.pixels.size() / 255.0, 0.4) << id;
    }
}

// The soft streaks are stretched over the layer, ten times or more in height: a streak that ran
// the picture's width would lie across every letter as a band. Each row passes through light and
// dark streaks alike, so the rows' means explain little of the picture's variance.
TEST(Artwork, StretchedStreaksDoNotBandTheLetters)
{
    for (int id : {1208, 1209, 1210}) {
        const KvArtImage im = Resource(id);
        ASSERT_FALSE(im.pixels.empty()) << id;
        double mean = 0;
        for (uint8_t p : im.pixels)
            mean += p;
        mean /= double(im.pixels.size());
        double total = 0, rows = 0;
        for (int y = 0; y < im.height; ++y) {
            double row = 0;
            for (int x = 0; x < im.width; ++x) {
                row += im.At(x, y);
                total += (im.At(x, y) - mean) * (im.At(x, y) - mean);
            }
            row /= im.width;
            rows += (row - mean) * (row - mean) * im.width;
        }
        EXPECT_LE(rows / total, 0.25) << id;
    }
}

// The light blotches of a picture, 4-connected, across the wrap for a tile.
struct Blotches {
    int count = 0;
    double largest = 0, share = 0;  // fractions of the picture
};

Blotches LightBlotches(const KvArtImage& im, bool wrap)
{
    Blotches b;
    std::vector<bool> seen(im.pixels.size());
    std::vector<size_t> stack;
    long light = 0;
    for (size_t start = 0; start < im.pixels.size(); ++start) {
        if (im.pixels[start] < 128 || seen[start])
            continue;
        long size = 0;
        seen[start] = true;
        stack.push_back(start);
        while (!stack.empty()) {
            const size_t i = stack.back();
            stack.pop_back();
            ++size;
            const int x = int(i % im.width), y = int(i / im.width);
            const std::pair<int, int> around[] = {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}};
            for (auto [nx, ny] : around) {
                if (wrap) {
                    nx = (nx + im.width) % im.width;
                    ny = (ny + im.height) % im.height;
                } else if (nx < 0 || ny < 0 || nx >= im.width || ny >= im.height) {
                    continue;
                }
                const size_t j = size_t(ny) * im.width + nx;
                if (im.pixels[j] >= 128 && !seen[j]) {
                    seen[j] = true;
                    stack.push_back(j);
                }
            }
        }
        ++b.count;
        light += size;
        b.largest = std::max(b.largest, double(size) / im.pixels.size());
    }
    b.share = double(light) / im.pixels.size();
    return b;
}

// Blend pictures whose light parts alone keep a layer must keep enough of the letters to read:
// the clouds are many and small (a handful of large ones turns whole letters white), the
// scratches dense, the spots large.
TEST(Artwork, LightBlotchesAreManyAndCoverEnough)
{
    const Blotches clouds = LightBlotches(Resource(1211), false);
    EXPECT_GE(clouds.count, 25);
    EXPECT_LE(clouds.largest, 0.12);
    EXPECT_NEAR(clouds.share, 0.37, 0.08);

    const Blotches scratches = LightBlotches(Resource(1334), false);
    EXPECT_GE(scratches.share, 0.25);
    EXPECT_LE(scratches.share, 0.55) << "scratches, not a solid face";

    const Blotches spots = LightBlotches(Resource(1131), true);
    EXPECT_EQ(spots.count, 6) << "six round spots per tile, apart";
    EXPECT_GE(spots.share, 0.4);
}

// The camouflage tile repeats at its own size across every letter, so it must hold no shape large
// or regular enough to mark out the repeat: shifted by more than a blotch's width, in any
// direction, the tile hardly correlates with itself, and it has next to no coarse structure.
TEST(Artwork, CamouflageTileShowsNoPeriodOfItsOwn)
{
    KvArtImage im = Resource(1273);
    ASSERT_FALSE(im.pixels.empty());
    double mean = 0, variance = 0;
    for (uint8_t p : im.pixels)
        mean += p;
    mean /= double(im.pixels.size());
    for (uint8_t p : im.pixels)
        variance += (p - mean) * (p - mean);
    double worst = 0;
    for (int dy = 0; dy <= im.height / 2; ++dy)
        for (int dx = -im.width / 2; dx <= im.width / 2; ++dx) {
            if (std::max(std::abs(dx), dy) < 10)
                continue;
            double sum = 0;
            for (int y = 0; y < im.height; ++y)
                for (int x = 0; x < im.width; ++x)
                    sum += (im.At(x, y) - mean) *
                           (im.At((x + dx + im.width) % im.width, (y + dy) % im.height) - mean);
            worst = std::max(worst, std::fabs(sum / variance));
        }
    EXPECT_LT(worst, 0.3);

    // Coarse structure is what comes back at every repeat: a darker half, a large blotch, a bare
    // patch. The waves of one or two periods across the tile hold almost none of its variance.
    double coarse = 0, all = 0;
    for (int ky = -im.height / 2; ky < im.height / 2; ++ky)
        for (int kx = -im.width / 2; kx < im.width / 2; ++kx) {
            if (kx == 0 && ky == 0)
                continue;
            double re = 0, imag = 0;
            for (int y = 0; y < im.height; ++y)
                for (int x = 0; x < im.width; ++x) {
                    const double a = 2 * 3.14159265358979 * (double(kx) * x / im.width + double(ky) * y / im.height);
                    re += (im.At(x, y) - mean) * std::cos(a);
                    imag -= (im.At(x, y) - mean) * std::sin(a);
                }
            all += re * re + imag * imag;
            if (std::max(std::abs(kx), std::abs(ky)) <= 2)
                coarse += re * re + imag * imag;
        }
    EXPECT_LT(coarse / all, 0.06);
}

struct Range { int id, lo, hi; int levels; };  // levels 0: any number of greys

TEST(Artwork, LooksStayWithinTheirGreyRanges)
{
    const Range ranges[] = {
        {1055, 124, 212, 12}, {1117, 36, 196, 0}, {1058, 76, 228, 0}, {1208, 4, 100, 13},
        {1209, 60, 212, 20}, {1210, 60, 172, 15}, {1229, 38, 246, 0}, {1298, 52, 220, 0},
        {1299, 4, 252, 0}, {1272, 28, 252, 0},
    };
    for (const Range& r : ranges) {
        KvArtImage im = Resource(r.id);
        ASSERT_FALSE(im.pixels.empty()) << r.id;
        auto [mn, mx] = std::minmax_element(im.pixels.begin(), im.pixels.end());
        EXPECT_EQ(*mn, r.lo) << r.id;
        EXPECT_EQ(*mx, r.hi) << r.id;
        if (r.levels) {
            std::set<int> greys(im.pixels.begin(), im.pixels.end());
            EXPECT_EQ(greys.size(), size_t(r.levels)) << r.id;
        }
    }
    // The camouflage is about half dark and half light.
    KvArtImage camo = Resource(1273);
    long dark = std::count_if(camo.pixels.begin(), camo.pixels.end(), [](uint8_t p) { return p < 128; });
    EXPECT_NEAR(double(dark) / camo.pixels.size(), 0.5, 0.05);
}

// Every picture byte for byte as the module has always carried it, whatever compiler built the
// generator: the effects' pixels rest on these, and an argument evaluated in another order, a
// contraction or a value left unset moves a picture (the specks behind Glass once moved under
// clang). A picture meant to change gets its new digest here.
TEST(Artwork, PicturesAreTheSameWhicheverCompilerDrewThem)
{
    struct Pinned { int id; uint32_t digest; };
    const Pinned pinned[] = {
        {1016, 0xb48e1fcb}, {1018, 0x40e53774}, {1052, 0xea6e8ee5}, {1053, 0x737c41cd}, {1054, 0xcd670ea8},
        {1055, 0xd2b18eb5}, {1056, 0x520a86cd}, {1057, 0x26083b13}, {1058, 0xb9fd83eb}, {1059, 0xa390c293},
        {1060, 0x739e0aec}, {1061, 0xdfbde1b0}, {1104, 0x462ca511}, {1106, 0xc6f1e2de}, {1107, 0x8ceeb4c9},
        {1108, 0x6df6d96e}, {1109, 0x986e22a5}, {1110, 0x8020e228}, {1111, 0x5cb59251}, {1113, 0x8a139a2b},
        {1114, 0xe1d52dec}, {1115, 0xdfbab44d}, {1116, 0xe3eb7723}, {1117, 0x2f29e4f7}, {1118, 0xee737115},
        {1119, 0x6398a545}, {1120, 0xf2ba380b}, {1121, 0x4bcf976b}, {1122, 0x04d771c5}, {1123, 0x34c8f1c5},
        {1124, 0x4c2715c5}, {1125, 0xef889bc5}, {1126, 0x39945995}, {1127, 0x4b8163bd}, {1128, 0x1d141a83},
        {1129, 0x700bf395}, {1130, 0xd31fba93}, {1131, 0x40fc9245}, {1132, 0x7852584d}, {1133, 0x673bd785},
        {1134, 0x4053e67f}, {1204, 0x615e741f}, {1206, 0xc8c5ba3b}, {1208, 0x78589335}, {1209, 0x7cce9145},
        {1210, 0xb88413e5}, {1211, 0x6c75a0c8}, {1214, 0xb7f31b1d}, {1215, 0x38fdd581}, {1218, 0x708d8945},
        {1223, 0x68e533a5}, {1229, 0x0154990d}, {1230, 0x1e34029f}, {1234, 0x78a575e3}, {1241, 0xa3f9886e},
        {1243, 0xf8351152}, {1247, 0x8ea202c5}, {1270, 0x15cf42cd}, {1271, 0x9b178509}, {1272, 0x816eeb15},
        {1273, 0xb50f875b}, {1274, 0xd7573d55}, {1275, 0x0f6cf293}, {1276, 0x9bdcf4ed}, {1277, 0x87dd952d},
        {1278, 0x24a48f0d}, {1298, 0x9e2f8db5}, {1299, 0x74466fed}, {1308, 0x5b8580ad}, {1309, 0x453684b5},
        {1310, 0x6f6cac7d}, {1311, 0x9b05c378}, {1312, 0x7903f028}, {1313, 0x8cf3ca78}, {1314, 0x0caff262},
        {1315, 0xc8db2f11}, {1316, 0x7de88929}, {1318, 0xdf8e0689}, {1319, 0x2fbd82d4}, {1321, 0xc719cdfe},
        {1322, 0x786246a4}, {1324, 0xb3b36070}, {1325, 0xd937c34d}, {1327, 0xab4ee599}, {1328, 0x859f9b39},
        {1329, 0x9fe87d0a}, {1330, 0x01f30bef}, {1331, 0xca8bd6e0}, {1332, 0x87b22783}, {1333, 0x19edefaf},
        {1334, 0x11dbc5cb}, {1335, 0x1a547351}, {1336, 0x7f4f77ee}, {1338, 0xa4cfdb44}, {1340, 0xef8ff222},
        {1341, 0x7a9bfd36}, {1342, 0x9c9d5069}, {1350, 0xa96bc81b},
    };
    std::set<int> seen;
    for (const Pinned& p : pinned) {
        const KvArtImage& im = KvDrawArtwork(p.id);
        uint32_t h = 2166136261u;  // FNV-1a
        for (uint8_t b : im.pixels)
            h = (h ^ b) * 16777619u;
        EXPECT_EQ(h, p.digest) << p.id;
        seen.insert(p.id);
    }
    for (const KvArtworkEntry& e : KvArtworkTable())
        EXPECT_TRUE(seen.count(e.id)) << e.id << " has no pinned digest";
}

}  // namespace
