#include "tools/artwork/KvArtwork.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 2.0f * kPi;

using Entry = KvArtworkEntry;

// Tileable noise over a w x h picture with px by py lattice cells across it.
float Noise(int x, int y, int w, int h, int px, int py, int octaves, uint32_t seed)
{
    return KvArtFbm((x + 0.5f) * px / w, (y + 0.5f) * py / h, px, py, octaves, seed);
}

float Turb(int x, int y, int w, int h, int px, int py, int octaves, uint32_t seed)
{
    return KvArtTurbulence((x + 0.5f) * px / w, (y + 0.5f) * py / h, px, py, octaves, seed);
}

float Frac(float v) { return v - std::floor(v); }

// A picture whose grey at every pixel is f(x, y) in [0, 1].
template <typename F>
KvArtImage Shade(const Entry& e, F f)
{
    KvArtImage im(e.width, e.height);
    for (int y = 0; y < e.height; ++y)
        for (int x = 0; x < e.width; ++x)
            im.At(x, y) = KvArtGrey(f(x, y));
    return im;
}

// ---- exact pictures --------------------------------------------------------------------------

// Stripes `band` pixels wide, black (0) first, along rows (horizontal) or columns.
KvArtImage Stripes(const Entry& e, int band, bool horizontal, int blackCount)
{
    KvArtImage im(e.width, e.height);
    for (int y = 0; y < e.height; ++y)
        for (int x = 0; x < e.width; ++x) {
            int i = horizontal ? y : x;
            bool black = i / band % 2 == 0 && i / band / 2 < blackCount;
            im.At(x, y) = black ? 0 : 255;
        }
    return im;
}

KvArtImage StripeSmallH(const Entry& e) { return Stripes(e, 2, true, 4); }
KvArtImage StripeSmallV(const Entry& e) { return Stripes(e, 2, false, 4); }
KvArtImage StripeMediumH(const Entry& e) { return Stripes(e, 4, true, 4); }
KvArtImage StripeMediumV(const Entry& e) { return Stripes(e, 4, false, 4); }
KvArtImage StripeLargeH(const Entry& e) { return Stripes(e, 12, true, 1); }
KvArtImage StripeLargeV(const Entry& e) { return Stripes(e, 12, false, 1); }

// A picture given pixel by pixel, rows top first.
template <int W, int H>
KvArtImage FromRows(const uint8_t (&rows)[H][W])
{
    KvArtImage im(W, H);
    for (int y = 0; y < H; ++y)
        std::memcpy(&im.At(0, y), rows[y], W);
    return im;
}

KvArtImage Diagonal(const Entry&)
{
    static const uint8_t rows[16][16] = {
        {0, 0, 15, 94, 207, 239, 255, 255, 255, 239, 160, 47, 0, 0, 0, 0},
        {0, 15, 78, 176, 239, 255, 255, 255, 239, 176, 78, 15, 0, 0, 0, 0},
        {15, 78, 176, 239, 255, 255, 255, 239, 176, 78, 15, 0, 0, 0, 0, 0},
        {94, 176, 239, 255, 255, 255, 239, 176, 78, 15, 0, 0, 0, 0, 0, 0},
        {207, 239, 255, 255, 255, 239, 176, 78, 15, 0, 0, 0, 0, 0, 15, 47},
        {239, 255, 255, 255, 239, 176, 78, 15, 0, 0, 0, 0, 0, 15, 78, 160},
        {255, 255, 255, 239, 176, 78, 15, 0, 0, 0, 0, 0, 15, 78, 176, 239},
        {255, 255, 239, 176, 78, 15, 0, 0, 0, 0, 0, 15, 78, 176, 239, 255},
        {255, 239, 176, 78, 15, 0, 0, 0, 0, 0, 15, 78, 176, 239, 255, 255},
        {239, 176, 78, 15, 0, 0, 0, 0, 0, 15, 78, 176, 239, 255, 255, 255},
        {160, 78, 15, 0, 0, 0, 0, 0, 15, 78, 176, 239, 255, 255, 255, 239},
        {47, 15, 0, 0, 0, 0, 0, 15, 78, 176, 239, 255, 255, 255, 239, 207},
        {0, 0, 0, 0, 0, 0, 15, 78, 176, 239, 255, 255, 255, 239, 176, 94},
        {0, 0, 0, 0, 0, 15, 78, 176, 239, 255, 255, 255, 239, 176, 78, 15},
        {0, 0, 0, 0, 15, 78, 176, 239, 255, 255, 255, 239, 176, 78, 15, 0},
        {0, 0, 0, 0, 47, 160, 239, 255, 255, 255, 239, 207, 94, 15, 0, 0},
    };
    return FromRows(rows);
}

KvArtImage ScreenFine(const Entry&)
{
    static const uint8_t rows[8][16] = {
        {252, 140, 4, 140, 244, 252, 252, 252, 252, 140, 4, 140, 244, 252, 252, 252},
        {212, 4, 4, 4, 204, 252, 252, 252, 236, 4, 4, 4, 204, 252, 252, 252},
        {244, 140, 4, 140, 244, 252, 252, 252, 244, 140, 4, 140, 244, 252, 252, 252},
        {252, 244, 204, 244, 252, 252, 212, 252, 252, 244, 236, 244, 252, 252, 212, 252},
        {244, 252, 252, 252, 252, 140, 4, 140, 244, 252, 252, 252, 252, 140, 4, 140},
        {188, 252, 252, 252, 212, 4, 4, 4, 220, 252, 252, 252, 212, 4, 4, 4},
        {244, 252, 252, 252, 244, 140, 4, 140, 244, 252, 252, 252, 244, 140, 4, 140},
        {252, 252, 212, 252, 252, 244, 204, 244, 252, 252, 212, 252, 252, 244, 204, 244},
    };
    return FromRows(rows);
}

KvArtImage FinePrint(const Entry& e)
{
    KvArtImage im(e.width, e.height, 252);
    for (int y = 0; y < e.height; y += 2)
        for (int x = 1; x < e.width; x += 2)
            im.At(x, y) = 4;
    return im;
}

KvArtImage PopStripes(const Entry& e)
{
    KvArtImage im(e.width, e.height);
    for (int y = 0; y < e.height; ++y)
        for (int x = 0; x < e.width; ++x)
            im.At(x, y) = y / 2 % 2 == 0 ? 252 : 4;
    return im;
}

// The ramps hold only the greys 4 + 8k; each is given as k for every row.
KvArtImage Ramp(const Entry& e, int (*level)(int row))
{
    KvArtImage im(e.width, e.height);
    for (int y = 0; y < e.height; ++y)
        std::memset(&im.At(0, y), 4 + 8 * std::clamp(level(y), 0, 31), e.width);
    return im;
}

int Climb(int row, int from, int to, int kFrom, int kTo)
{
    return int(std::lround(kFrom + double(kTo - kFrom) * (row - from) / (to - from)));
}

KvArtImage Gradient1(const Entry& e)
{
    return Ramp(e, [](int r) { return r <= 2 ? 0 : r >= 57 ? 31 : Climb(r, 2, 57, 0, 31); });
}

KvArtImage Gradient2(const Entry&)
{
    const KvArtImage& up = KvDrawArtwork(1120);
    KvArtImage im(up.width, up.height);
    for (int y = 0; y < up.height; ++y)
        std::memcpy(&im.At(0, y), up.Row(up.height - 1 - y), up.width);
    return im;
}

KvArtImage GradientEdge(const Entry& e)
{
    return Ramp(e, [](int r) { return r <= 14 ? Climb(r, 0, 14, 1, 31) : r <= 109 ? 31 : Climb(r, 109, 123, 31, 2); });
}

KvArtImage GradientEdge2(const Entry& e)
{
    return Ramp(e, [](int r) {
        return r <= 1 ? 31 : r <= 16 ? Climb(r, 1, 16, 31, 0) : r <= 111 ? 0 : r <= 126 ? Climb(r, 111, 126, 0, 31) : 31;
    });
}

KvArtImage HBand1(const Entry& e)
{
    return Ramp(e, [](int r) {
        return r <= 2 ? 0 : r <= 57 ? Climb(r, 2, 57, 0, 31) : r <= 75 ? 31 : r <= 131 ? Climb(r, 75, 131, 31, 0) : 0;
    });
}

KvArtImage HBand2(const Entry&) { return KvArtNegative(KvDrawArtwork(1124), 256); }

// Scan lines every six rows; the two light rows of each period stay near 252 and the four dark
// ones keep a faint texture, both only in the greys 4 + 8k.
KvArtImage MonitorLines(const Entry& e)
{
    KvArtImage im(e.width, e.height);
    for (int y = 0; y < e.height; ++y)
        for (int x = 0; x < e.width; ++x) {
            int phase = y % 6;
            float n = Noise(x, y, e.width, e.height, 17, 51, 3, 11);
            float wave = 0.5f + 0.5f * std::sin(kTwoPi * (x * 3.0f / e.width + y * 0.07f));
            int k;
            if (phase == 2 || phase == 3)
                k = 31 - int(n * 3.0f * wave);
            else if (phase == 1 || phase == 4)
                k = 4 + int(n * 5.5f);
            else
                k = int(n * 3.5f);
            im.At(x, y) = uint8_t(4 + 8 * std::clamp(k, 0, 31));
        }
    return im;
}

KvArtImage MonitorNegative(const Entry&) { return KvArtNegative(KvDrawArtwork(1118), 256); }

// ---- derived pictures ------------------------------------------------------------------------

KvArtImage CardboardV(const Entry&) { return KvArtTurnAnticlockwise(KvDrawArtwork(1056)); }
KvArtImage WaveV(const Entry&) { return KvArtTurnClockwise(KvDrawArtwork(1134)); }
KvArtImage FloralMedium(const Entry&) { return KvArtShrink(KvDrawArtwork(1310), 2); }
KvArtImage FloralSmall(const Entry&) { return KvArtShrink(KvDrawArtwork(1310), 4); }
KvArtImage SmallSwirls(const Entry& e) { return KvArtResample(KvDrawArtwork(1218), e.width, e.height); }

KvArtImage WoodgrainV(const Entry& e)
{
    KvArtImage turned = KvArtTurnClockwise(KvDrawArtwork(1117));
    KvArtImage im(e.width, e.height, 4);
    for (int y = 0; y < e.height; ++y)
        std::memcpy(&im.At(0, y), turned.Row(y), turned.width);
    return im;
}

// ---- textures --------------------------------------------------------------------------------

// Staggered courses of bricks with mortar joints; rows must be even so the stagger tiles.
KvArtImage Bricks(const Entry& e, int rows, int cols, float mortar, uint32_t seed)
{
    KvArtField f(e.width, e.height);
    float rowH = float(e.height) / rows, brickW = float(e.width) / cols;
    f.Fill([&](int x, int y) {
        int row = int((y + 0.5f) / rowH);
        float ly = y + 0.5f - row * rowH;
        float u = (x + 0.5f) / brickW + (row % 2) * 0.5f;
        int col = int(std::floor(u)) % cols;
        float lx = (u - std::floor(u)) * brickW;
        float edge = std::min({lx, brickW - lx, ly, rowH - ly});
        float grain = Noise(x, y, e.width, e.height, e.width / 3, e.height / 3, 2, seed);
        float tone = 0.55f + 0.3f * KvArtHash(col, row, seed);
        if (edge < mortar)
            return 0.15f + 0.1f * grain;
        // A rounded brick face: lit from the top left, shaded towards the bottom right.
        float bevel = std::min(1.0f, (edge - mortar) / 2.0f);
        float light = (lx < ly ? 0.0f : 0.08f) * (1.0f - bevel);
        return tone * (0.6f + 0.4f * bevel) + 0.2f * grain + light;
    });
    return KvArtStretch(f, 20, 235);
}

KvArtImage BricksLarge(const Entry& e) { return Bricks(e, 4, 2, 2.5f, 21); }
KvArtImage BricksSmall(const Entry& e) { return Bricks(e, 2, 2, 1.2f, 22); }
KvArtImage CustomBricks(const Entry& e) { return Bricks(e, 8, 4, 1.5f, 23); }

// Streaks: noise stretched far along one axis, spread evenly over the grey range.
KvArtImage Streaks(const Entry& e, int px, int py, int octaves, uint32_t seed, int lo, int hi)
{
    KvArtField f(e.width, e.height);
    f.Fill([&](int x, int y) { return Noise(x, y, e.width, e.height, px, py, octaves, seed); });
    return KvArtEqualise(f, lo, hi);
}

KvArtImage BrushedSteel(const Entry& e)
{
    KvArtImage im = Streaks(e, 2, 62, 3, 31, 124, 212);
    KvArtQuantise(im, 124, 212, 12);
    return im;
}

KvArtImage BrushedGrain(const Entry& e) { return Streaks(e, 3, 100, 2, 32, 52, 220); }

// Stretched over the whole layer, a streak that runs the picture's width becomes a band across
// every letter. So the streaks are a tenth to a third of the width long and drift up and down
// along their length, and each row of the picture passes through light and dark streaks alike.
KvArtImage SoftStreaks(const Entry& e, int lo, int hi)
{
    KvArtField f(e.width, e.height);
    f.Fill([&](int x, int y) {
        const float drift = Noise(x, y, e.width, e.height, 3, 1, 2, 34) - 0.5f;
        const float u = (x + 0.5f) * 9 / e.width, v = (y + 0.5f) * 14 / e.height + 6.0f * drift;
        return KvArtFbm(u, v, 9, 14, 4, 33);
    });
    KvArtImage im = KvArtEqualise(f, lo, hi);
    KvArtQuantise(im, lo, hi, (hi - lo) / 8 + 1);
    return im;
}

KvArtImage DarkStreaks(const Entry& e) { return SoftStreaks(e, 4, 100); }
KvArtImage LightStreaks(const Entry& e) { return SoftStreaks(e, 60, 212); }
KvArtImage MiddleStreaks(const Entry& e) { return SoftStreaks(e, 60, 172); }
KvArtImage VerticalStreaks(const Entry& e) { return Streaks(e, 45, 2, 3, 34, 38, 246); }

KvArtImage Cardboard(const Entry& e)
{
    KvArtField f(e.width, e.height);
    f.Fill([&](int x, int y) {
        float ridge = 0.5f + 0.5f * std::sin(kTwoPi * 12.0f * (y + 0.5f) / e.height);
        return ridge + 0.35f * Noise(x, y, e.width, e.height, 57, 26, 3, 41);
    });
    return KvArtStretch(f, 70, 210);
}

KvArtImage CheckerPlate(const Entry& e)
{
    // Height of raised bars, two per direction, then lit from the top left.
    KvArtField height(e.width, e.height);
    float cw = e.width / 2.0f, ch = e.height / 2.0f;
    height.Fill([&](int x, int y) {
        float best = 0.0f;
        for (int j = -1; j <= 2; ++j)
            for (int i = -1; i <= 2; ++i) {
                float cx = (i + 0.5f) * cw, cy = (j + 0.5f) * ch;
                float dir = (i + j) % 2 == 0 ? 1.0f : -1.0f;
                float ax = 11.0f, ay = 11.0f * dir;
                float px = x + 0.5f - cx, py = y + 0.5f - cy;
                float t = std::clamp((px * ax + py * ay) / (ax * ax + ay * ay), -1.0f, 1.0f);
                float d = std::hypot(px - t * ax, py - t * ay);
                best = std::max(best, std::clamp(1.0f - d / 4.5f, 0.0f, 1.0f));
            }
        return std::sqrt(best);
    });
    // The light comes from above and a little to the left: from the top left exactly it would
    // graze the bars that run that way, and half the bars would lie flat in the plate.
    KvArtField lit(e.width, e.height);
    lit.Fill([&](int x, int y) {
        auto h = [&](int i, int j) { return height.At((i + e.width) % e.width, (j + e.height) % e.height); };
        float slope = 0.8f * (h(x, y - 1) - h(x, y + 1)) + 0.35f * (h(x - 1, y) - h(x + 1, y));
        return 0.5f + 0.8f * slope + 0.25f * h(x, y) + 0.06f * Noise(x, y, e.width, e.height, 26, 23, 2, 51);
    });
    return KvArtStretch(lit, 76, 228);
}

KvArtImage CrackedPaint(const Entry& e, int cells, uint32_t seed)
{
    KvArtField f(e.width, e.height);
    f.Fill([&](int x, int y) {
        float u = (x + 0.5f) * cells / e.width, v = (y + 0.5f) * cells / e.height;
        float wob = Noise(x, y, e.width, e.height, cells * 2, cells * 2, 2, seed + 1) - 0.5f;
        KvArtCellDistances c = KvArtCells(u + 0.3f * wob, v - 0.3f * wob, cells, cells, seed);
        KvArtCellDistances fine = KvArtCells(u * 3.0f, v * 3.0f, cells * 3, cells * 3, seed + 2);
        float crack = KvArtSmoothStep(0.0f, 0.06f, c.second - c.nearest);
        float hair = 0.6f + 0.4f * KvArtSmoothStep(0.0f, 0.05f, fine.second - fine.nearest);
        float flake = 0.75f + 0.15f * KvArtHash(int(c.cell), 0, seed) +
                      0.1f * Noise(x, y, e.width, e.height, cells * 4, cells * 4, 2, seed + 3);
        // Flakes lift a little at their edges, so the rim of each reads lighter.
        float lift = 0.08f * (1.0f - KvArtSmoothStep(0.06f, 0.2f, c.second - c.nearest));
        return crack * hair * (flake + lift);
    });
    return KvArtStretch(f, 25, 235);
}

KvArtImage CrackedLarge(const Entry& e) { return CrackedPaint(e, 20, 61); }
KvArtImage CrackedSmall(const Entry& e) { return CrackedPaint(e, 10, 62); }

// Crumpled foil: a height of creased noise (turbulence folds sharply where the noise crosses
// its middle) lit from the top left, so every fold shows a bright and a dark face.
KvArtImage Foil(const Entry& e)
{
    KvArtField height(e.width, e.height);
    height.Fill([&](int x, int y) {
        float u = (x + 0.5f) * 5 / e.width, v = (y + 0.5f) * 5 / e.height;
        KvArtCellDistances c = KvArtCells(u * 2, v * 2, 10, 10, 71);
        return KvArtTurbulence(u, v, 5, 5, 5, 72) + 0.15f * c.nearest;
    });
    KvArtField lit(e.width, e.height);
    lit.Fill([&](int x, int y) {
        auto h = [&](int i, int j) { return height.At((i + e.width) % e.width, (j + e.height) % e.height); };
        return h(x - 1, y - 1) - h(x + 1, y + 1) + 0.3f * h(x, y);
    });
    return KvArtEqualise(lit, 25, 245);
}

KvArtImage Honeycomb(const Entry& e)
{
    // Cell centres on a hexagonal lattice whose repeat is the tile.
    const float centres[][2] = {{0, 0}, {22, 0}, {0, 38}, {22, 38}, {11, 19}};
    KvArtField f(e.width, e.height);
    f.Fill([&](int x, int y) {
        float px = x + 0.5f, py = y + 0.5f, best = 1e9f, second = 1e9f;
        for (auto& c : centres)
            for (int oy = -1; oy <= 1; ++oy)
                for (int ox = -1; ox <= 1; ++ox) {
                    float d = std::hypot(px - c[0] - ox * 22.0f, py - c[1] - oy * 38.0f);
                    if (d < best) {
                        second = best;
                        best = d;
                    } else if (d < second) {
                        second = d;
                    }
                }
        float wall = KvArtSmoothStep(0.5f, 2.5f, second - best);
        return (1.0f - wall) * 0.9f + wall * (0.35f + 0.25f * best / 11.0f);
    });
    return KvArtStretch(f, 40, 225);
}

// A raised dome lit from the top left on a plate with a faint grain.
float Dome(float px, float py, float cx, float cy, float r)
{
    float d = std::hypot(px - cx, py - cy);
    if (d >= r)
        return 0.0f;
    float z = std::sqrt(1.0f - (d / r) * (d / r));
    float nx = (px - cx) / r, ny = (py - cy) / r;
    return 0.5f + 0.5f * (-0.6f * nx - 0.6f * ny + 0.5f * z);
}

KvArtImage Metallica(const Entry& e)
{
    KvArtField f(e.width, e.height);
    f.Fill([&](int x, int y) {
        float px = x + 0.5f, py = y + 0.5f;
        // A diamond boss in the middle of each tile.
        float d = (std::fabs(px - 15.5f) + std::fabs(py - 15.5f)) / 12.0f;
        float grain = Noise(x, y, e.width, e.height, 2, 31, 2, 81);
        if (d < 1.0f) {
            bool lit = (px - 15.5f) + (py - 15.5f) < 0;
            return (lit ? 0.85f : 0.3f) + 0.15f * (1.0f - d) + 0.05f * grain;
        }
        return 0.5f + 0.15f * grain;
    });
    return KvArtStretch(f, 40, 230);
}

KvArtImage Paper(const Entry& e)
{
    KvArtField f(e.width, e.height);
    f.Fill([&](int x, int y) {
        return Noise(x, y, e.width, e.height, 24, 24, 4, 91) + 0.5f * Noise(x, y, e.width, e.height, 96, 96, 2, 92);
    });
    KvArtImage im = KvArtStretch(f, 160, 240);
    KvArtRandom rnd(93);
    for (int i = 0; i < 50; ++i) {
        float x = rnd.Range(0, e.width), y = rnd.Range(0, e.height), a = rnd.Range(0, kTwoPi), l = rnd.Range(6, 20);
        KvArtStroke(im, x, y, x + l * std::cos(a), y + l * std::sin(a), 0.8f, 140, 0.5f, true);
    }
    return im;
}

KvArtImage Quilted(const Entry& e)
{
    KvArtField f(e.width, e.height);
    f.Fill([&](int x, int y) {
        float u = Frac((x + 0.5f) / e.width + (y + 0.5f) / e.height);
        float v = Frac((x + 0.5f) / e.width - (y + 0.5f) / e.height);
        float pillow = std::pow(std::sin(kPi * u) * std::sin(kPi * v), 0.5f);
        // Light falls from the top: the upper half of each pillow is brighter.
        float shade = 0.15f * (v - u);
        return pillow + shade + 0.05f * Noise(x, y, e.width, e.height, 29, 13, 2, 101);
    });
    return KvArtStretch(f, 30, 230);
}

KvArtImage Rivets(const Entry& e)
{
    KvArtField f(e.width, e.height);
    f.Fill([&](int x, int y) {
        float px = x + 0.5f, py = y + 0.5f, c = e.width / 2.0f;
        float grain = Noise(x, y, e.width, e.height, 3, 53, 2, 111);
        float dome = Dome(px, py, c, c, 10.0f);
        if (dome > 0)
            return 0.15f + 0.85f * dome;
        // A shadow to the bottom right of the head.
        float shadow = std::hypot(px - c - 2.0f, py - c - 2.0f) < 11.5f ? 0.2f : 0.0f;
        return 0.45f + 0.1f * grain - shadow;
    });
    return KvArtStretch(f, 30, 235);
}

KvArtImage SteelPanel(const Entry& e, float scale, uint32_t seed)
{
    KvArtField f(e.width, e.height);
    f.Fill([&](int x, int y) {
        float px = x + 0.5f, py = y + 0.5f;
        float grain = Noise(x, y, e.width, e.height, 3, e.height / 2, 2, seed);
        float dl = px, dr = e.width - px, dt = py, db = e.height - py;
        float d = std::min({dl, dr, dt, db});
        float groove = 1.5f * scale, bevel = 5.0f * scale;
        if (d < groove)
            return 0.1f;
        float base = 0.55f + 0.12f * grain;
        if (d < bevel) {
            bool lit = std::min(dl, dt) < std::min(dr, db);
            base += lit ? 0.3f : -0.25f;
        }
        const float inset = 10.0f * scale, r = 3.2f * scale;
        for (float cx : {inset, e.width - inset})
            for (float cy : {inset, e.height - inset})
                if (float dome = Dome(px, py, cx, cy, r); dome > 0)
                    return 0.1f + 0.9f * dome;
        return base;
    });
    return KvArtStretch(f, 30, 230);
}

KvArtImage SteelPanelLarge(const Entry& e) { return SteelPanel(e, 2.0f, 121); }
KvArtImage SteelPanelSmall(const Entry& e) { return SteelPanel(e, 1.0f, 122); }

// Over-and-under threads: cell (i, j) shows the horizontal thread when i + j is even. Both
// counts must be even so the tile repeats.
KvArtImage Woven(const Entry& e, int across, int down, float gap, float fibre, uint32_t seed)
{
    KvArtField f(e.width, e.height);
    float cw = float(e.width) / across, chh = float(e.height) / down;
    f.Fill([&](int x, int y) {
        float u = (x + 0.5f) / cw, v = (y + 0.5f) / chh;
        int i = int(u), j = int(v);
        float lu = u - i, lv = v - j;
        bool horizontal = (i + j) % 2 == 0;
        float side = horizontal ? lv : lu, along = horizontal ? lu : lv;
        float round = std::sin(kPi * side);
        // The thread dips where it passes under its neighbours.
        float dip = 0.75f + 0.25f * std::sin(kPi * along);
        float edge = KvArtSmoothStep(0.0f, gap, std::min(side, 1.0f - side));
        // Fibres run along each thread.
        float n = Noise(x, y, e.width, e.height, horizontal ? e.width / 4 : e.width / 2,
                        horizontal ? e.height / 2 : e.height / 4, 2, seed);
        return edge * (round * dip + fibre * n);
    });
    return KvArtStretch(f, 30, 225);
}

KvArtImage Weave(const Entry& e) { return Woven(e, 6, 6, 0.12f, 0.25f, 131); }
KvArtImage Wicker(const Entry& e) { return Woven(e, 6, 4, 0.08f, 0.35f, 132); }
KvArtImage Cloth(const Entry& e) { return Woven(e, 32, 32, 0.15f, 0.4f, 133); }

// Growth rings across the rows, bent by noise, with fine fibres along the grain.
KvArtImage Woodgrain(const Entry& e, int rings, float bend, uint32_t seed, int lo, int hi)
{
    KvArtField f(e.width, e.height);
    f.Fill([&](int x, int y) {
        float warp = Noise(x, y, e.width, e.height, 2, 3, 3, seed);
        float ring = Frac((y + 0.5f) * rings / e.height + bend * warp);
        float late = std::pow(ring, 4.0f);  // dark late wood at the end of each ring
        float fibre = Noise(x, y, e.width, e.height, 3, e.height / 2, 3, seed + 1);
        return 0.8f - 0.55f * late + 0.25f * fibre;
    });
    return KvArtStretch(f, lo, hi);
}

KvArtImage WoodgrainH(const Entry& e) { return Woodgrain(e, 9, 1.6f, 141, 36, 196); }
KvArtImage Woodgrain02(const Entry& e) { return Woodgrain(e, 14, 2.5f, 142, 40, 210); }

KvArtImage WoodPanel(const Entry& e)
{
    const int planks = 3;
    float plankH = float(e.height) / planks;
    KvArtField f(e.width, e.height);
    f.Fill([&](int x, int y) {
        int p = int((y + 0.5f) / plankH);
        float ly = y + 0.5f - p * plankH;
        // Each plank has its own joint along its length and its own grain.
        float joint = Frac(0.31f * p + 0.17f) * e.width;
        float dx = std::fabs(x + 0.5f - joint);
        if (ly < 1.5f || std::min(dx, e.width - dx) < 1.0f)
            return 0.05f;
        float warp = Noise(x, y, e.width, e.height, 2, 3, 3, 151 + p);
        float ring = Frac(ly * 5 / plankH + 1.5f * warp + 0.37f * p);
        float fibre = Noise(x, y, e.width, e.height, 4, e.height / 2, 3, 155);
        return 0.75f - 0.45f * std::pow(ring, 4.0f) + 0.2f * fibre + 0.06f * p;
    });
    return KvArtStretch(f, 25, 215);
}

KvArtImage Marble(const Entry& e)
{
    KvArtField f(e.width, e.height);
    f.Fill([&](int x, int y) {
        float t = Turb(x, y, e.width, e.height, 4, 4, 5, 161);
        float phase = kTwoPi * (2.0f * (x + 0.5f) / e.width + (y + 0.5f) / e.height) + 7.0f * t;
        float vein = std::pow(std::fabs(std::sin(phase)), 0.3f);
        return vein + 0.2f * Noise(x, y, e.width, e.height, 12, 12, 3, 162);
    });
    return KvArtStretch(f, 35, 245);
}

KvArtImage Pebbled(const Entry& e)
{
    KvArtField f(e.width, e.height);
    f.Fill([&](int x, int y) {
        float u = (x + 0.5f) * 30 / e.width, v = (y + 0.5f) * 30 / e.height;
        float wob = Noise(x, y, e.width, e.height, 60, 60, 2, 171) - 0.5f;
        KvArtCellDistances c = KvArtCells(u + wob, v - wob, 30, 30, 172);
        return (1.0f - c.nearest) + 0.6f * Noise(x, y, e.width, e.height, 45, 45, 3, 173);
    });
    return KvArtEqualise(f, 4, 252);
}

// ---- blend patterns --------------------------------------------------------------------------

// Soft dots of `grey` on `ground` centred on a staggered lattice: `across` dots per row, `rows`
// rows (even, so the stagger tiles), every other row shifted by half a step.
KvArtImage DotScreen(const Entry& e, int across, int rows, float radius, float soft, uint8_t grey, uint8_t ground)
{
    KvArtImage im(e.width, e.height, ground);
    float sx = float(e.width) / across, sy = float(e.height) / rows;
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < across; ++i)
            KvArtSpot(im, (i + 0.5f + (j % 2) * 0.5f) * sx, (j + 0.5f) * sy, radius, soft, grey, true);
    return im;
}

KvArtImage ScreenLarge(const Entry& e) { return DotScreen(e, 2, 2, 2.6f, 1.6f, 0, 255); }
KvArtImage ScreenPrint(const Entry& e) { return DotScreen(e, 2, 4, 1.4f, 1.3f, 0, 255); }
// Only the white spots keep the layer, so they cover over a third of it, leaving narrow black
// gaps, and a headline drawn through them still reads as its letters; six to the tile keep
// them small enough for small letters as well.
KvArtImage Spotted(const Entry& e) { return DotScreen(e, 3, 2, 10.0f, 2.0f, 255, 0); }
KvArtImage SpottedSmall(const Entry& e) { return DotScreen(e, 4, 4, 3.6f, 1.6f, 255, 0); }

// Smoke: thin bands along a few level lines of a twisted noise field, brighter where a slow
// mask is high, so the wisps thin out and fade rather than stopping.
KvArtImage Smoke(const Entry& e)
{
    KvArtField f(e.width, e.height);
    f.Fill([&](int x, int y) {
        float qx = Noise(x, y, e.width, e.height, 3, 3, 3, 181), qy = Noise(x, y, e.width, e.height, 3, 3, 3, 182);
        float u = (x + 0.5f) * 3 / e.width + 2.0f * qx, v = (y + 0.5f) * 3 / e.height + 2.0f * qy;
        float n = KvArtFbm(u, v, 3, 3, 3, 183);
        float wisps = 0.0f;
        for (float level : {0.38f, 0.5f, 0.62f})
            wisps += std::exp(-std::pow((n - level) / 0.025f, 2.0f));
        float mask = KvArtSmoothStep(0.3f, 0.7f, Noise(x, y, e.width, e.height, 2, 2, 2, 184));
        return wisps * (0.25f + 0.75f * mask) + 0.15f * mask * n;
    });
    return KvArtStretch(f, 0, 255);
}

KvArtImage Spring(const Entry& e)
{
    KvArtImage im(e.width, e.height);
    const int lines = 91;
    for (int y = 0; y < e.height; ++y) {
        float mid = 1.0f - std::fabs(y + 0.5f - e.height / 2.0f) / (e.height / 2.0f);
        float ramp = 0.15f + 0.85f * std::min(1.0f, mid * 1.6f);
        for (int x = 0; x < e.width; ++x) {
            float u = Frac((x + 0.5f) * lines / e.width);
            float line = 1.0f - 0.55f * (1.0f - KvArtSmoothStep(0.0f, 0.22f, std::min(u, 1.0f - u)));
            im.At(x, y) = KvArtGrey(ramp * line);
        }
    }
    return im;
}

KvArtImage WaveH(const Entry& e)
{
    return Shade(e, [&](int x, int y) {
        float s = std::sin(kTwoPi * (7.0f * (y + 0.5f) / e.height +
                                     0.18f * std::sin(kTwoPi * 2.0f * (x + 0.5f) / e.width)));
        return KvArtSmoothStep(-0.35f, 0.35f, s);
    });
}

KvArtImage Clouds(const Entry& e)
{
    KvArtField f(e.width, e.height);
    // Stretched over the whole headline, so the blotches are small enough that every letter
    // meets clouds and sky both: a couple of dozen across, not a handful. The clouds keep a
    // white layer over the sky's colour, so they take a little over a third of the picture.
    f.Fill([&](int x, int y) { return Noise(x, y, e.width, e.height, 22, 5, 4, 191); });
    KvArtImage im = KvArtEqualise(f, 0, 255);
    for (uint8_t& p : im.pixels)
        p = KvArtGrey(KvArtSmoothStep(0.5f, 0.78f, p / 255.0f));
    return im;
}

KvArtImage Swirls(const Entry& e)
{
    KvArtField f(e.width, e.height);
    f.Fill([&](int x, int y) {
        float qx = Noise(x, y, e.width, e.height, 7, 2, 3, 201), qy = Noise(x, y, e.width, e.height, 7, 2, 3, 202);
        float u = (x + 0.5f) * 7 / e.width + 3.0f * qx, v = (y + 0.5f) * 2 / e.height + 3.0f * qy;
        return std::sin(9.0f * KvArtFbm(u, v, 7, 2, 3, 203));
    });
    KvArtImage im(e.width, e.height);
    for (size_t i = 0; i < im.pixels.size(); ++i)
        im.pixels[i] = KvArtGrey(KvArtSmoothStep(-0.4f, 0.4f, f.values[i]));
    return im;
}

// Many random strokes of lengths lo..hi around an angle, for streaks and scratches.
struct StrokeSet {
    int count;
    float minLength, maxLength;
    float angle, spread;  // radians
    float minWidth, maxWidth;
    int minGrey, maxGrey;
    float minOpacity, maxOpacity;
    bool wrap;
};

void DrawStrokes(KvArtImage& im, const StrokeSet& s, uint32_t seed)
{
    KvArtRandom rnd(seed);
    for (int i = 0; i < s.count; ++i) {
        float x = rnd.Range(0, im.width), y = rnd.Range(0, im.height);
        float a = s.angle + rnd.Range(-s.spread, s.spread);
        float l = rnd.Range(s.minLength, s.maxLength);
        float w = rnd.Range(s.minWidth, s.maxWidth);
        auto grey = uint8_t(rnd.Range(float(s.minGrey), float(s.maxGrey)));
        float o = rnd.Range(s.minOpacity, s.maxOpacity);
        KvArtStroke(im, x, y, x + l * std::cos(a), y + l * std::sin(a), w, grey, o, s.wrap);
    }
}

KvArtImage Strokes(const Entry& e, uint8_t ground, const StrokeSet& s, uint32_t seed)
{
    KvArtImage im(e.width, e.height, ground);
    DrawStrokes(im, s, seed);
    return im;
}

KvArtImage DarkStrokes(const Entry& e)
{
    return Strokes(e, 255, {260, 15, 110, 0.0f, 0.06f, 1.0f, 3.0f, 0, 50, 0.6f, 1.0f, false}, 211);
}

KvArtImage LightStrokes(const Entry& e)
{
    return Strokes(e, 0, {700, 20, 140, 0.0f, 0.05f, 1.5f, 4.0f, 170, 255, 0.6f, 1.0f, false}, 212);
}

KvArtImage Wisps(const Entry& e)
{
    KvArtImage im(e.width, e.height, 0);
    DrawStrokes(im, {60, 40, 200, 0.0f, 0.04f, 5.0f, 12.0f, 160, 255, 0.08f, 0.25f, false}, 213);
    DrawStrokes(im, {160, 10, 120, 0.0f, 0.04f, 0.8f, 2.5f, 180, 255, 0.4f, 1.0f, false}, 214);
    return im;
}

KvArtImage Specks(const Entry& e)
{
    KvArtImage im(e.width, e.height, 0);
    KvArtRandom rnd(221);
    for (int i = 0; i < 70; ++i) {
        // One value a statement, taken grey first and x last as the pinned pictures were made:
        // the order in which a call's arguments are evaluated is the compiler's choice.
        const uint8_t grey = uint8_t(rnd.Range(150, 255));
        const float soft = rnd.Range(0.3f, 1.2f);
        const float radius = rnd.Range(0.2f, 1.1f);
        const float y = rnd.Range(0, e.height);
        const float x = rnd.Range(0, e.width);
        KvArtSpot(im, x, y, radius, soft, grey, true);
    }
    return im;
}

// Eight triangles from a point near the middle to the corners and edge midpoints, each its own
// grey, supersampled for their edges.
KvArtImage Facets(const Entry& e)
{
    const float cx = e.width * 0.53f, cy = e.height * 0.46f, w = float(e.width), h = float(e.height);
    const float rim[8][2] = {{0, 0}, {w / 2, 0}, {w, 0}, {w, h / 2}, {w, h}, {w / 2, h}, {0, h}, {0, h / 2}};
    const uint8_t greys[8] = {255, 110, 0, 200, 255, 40, 160, 0};
    KvArtImage im(e.width, e.height);
    for (int y = 0; y < e.height; ++y)
        for (int x = 0; x < e.width; ++x) {
            int sum = 0;
            for (int s = 0; s < 16; ++s) {
                float px = x + (s % 4 + 0.5f) / 4, py = y + (s / 4 + 0.5f) / 4;
                for (int k = 0; k < 8; ++k) {
                    const float* a = rim[k];
                    const float* b = rim[(k + 1) % 8];
                    float c1 = (a[0] - cx) * (py - cy) - (a[1] - cy) * (px - cx);
                    float c2 = (px - cx) * (b[1] - cy) - (py - cy) * (b[0] - cx);
                    if (c1 >= 0 && c2 > 0) {
                        sum += greys[k];
                        break;
                    }
                }
            }
            im.At(x, y) = uint8_t(sum / 16);
        }
    return im;
}

KvArtImage ZigZag(const Entry& e)
{
    const int teeth = 10;
    KvArtImage im(e.width, e.height);
    for (int y = 0; y < e.height; ++y)
        for (int x = 0; x < e.width; ++x) {
            int dark = 0;
            for (int s = 0; s < 16; ++s) {
                float px = x + (s % 4 + 0.5f) / 4, py = y + (s / 4 + 0.5f) / 4;
                float t = Frac(px * teeth / e.width);
                float edge = 1.0f + (e.height - 2.0f) * (1.0f - std::fabs(2.0f * t - 1.0f));
                dark += py < edge;
            }
            im.At(x, y) = uint8_t(std::lround(252 - (252 - 28) * dark / 16.0f));
        }
    return im;
}

// The tile is small and repeats at its own size over letters many times its height. What makes a
// repeat read is the tile's coarse structure: a side darker than the other, a large blotch, a
// clear patch, each coming back every 50 pixels. So the field is a sum of waves that fit the
// tile and have between three and six periods across it, nothing coarser: the blotches are a
// dozen pixels across, as many light as dark, and every quarter of the tile holds its share of
// both. The outline is where the field crosses its median, softened over a pixel or two.
KvArtImage Camouflage(const Entry& e)
{
    struct Wave { int kx, ky; float amplitude, phase; };
    KvArtRandom rnd(233);
    std::vector<Wave> waves;
    for (int ky = 0; ky <= 6; ++ky)
        for (int kx = -6; kx <= 6; ++kx) {
            if (ky == 0 && kx <= 0)
                continue;  // one of each pair of opposite waves
            const float k = std::sqrt(float(kx * kx + ky * ky));
            if (k < 3.0f || k > 6.0f)
                continue;
            const float phase = rnd.Range(0, kTwoPi);
            const float amplitude = rnd.Range(0.6f, 1.0f) / k;
            waves.push_back({kx, ky, amplitude, phase});
        }
    KvArtField f(e.width, e.height);
    f.Fill([&](int x, int y) {
        const float u = (x + 0.5f) / e.width, v = (y + 0.5f) / e.height;
        float sum = 0.0f;
        for (const Wave& w : waves)
            sum += w.amplitude * std::cos(kTwoPi * (w.kx * u + w.ky * v) + w.phase);
        return sum;
    });
    std::vector<float> sorted = f.values;
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    const float median = sorted[sorted.size() / 2];
    // The grey edge is a pixel or two wide: the band of the field around its median that the
    // mean slope of the field crosses in that distance.
    double slope = 0;
    for (int y = 0; y < e.height; ++y)
        for (int x = 0; x < e.width; ++x)
            slope += std::fabs(f.At((x + 1) % e.width, y) - f.At(x, y));
    const float soft = float(slope / f.values.size()) * 0.9f;
    KvArtImage im(e.width, e.height);
    for (size_t i = 0; i < im.pixels.size(); ++i)
        im.pixels[i] = KvArtGrey(KvArtSmoothStep(median - soft, median + soft, f.values[i]));
    return im;
}

KvArtImage WaveBands(const Entry& e)
{
    return Shade(e, [&](int x, int y) {
        float fy = (y + 0.5f) / e.height;
        float band = KvArtSmoothStep(0.3f, 0.4f, fy + 0.03f * std::sin(kTwoPi * 2.0f * x / e.width));
        float wave = 0.5f + 0.5f * std::sin(kTwoPi * (9.0f * fy + 0.25f * std::sin(kTwoPi * 3.0f * x / e.width)));
        float light = 0.55f + 0.45f * KvArtSmoothStep(0.2f, 0.6f, wave);
        return 0.08f + band * (light - 0.08f);
    });
}

KvArtImage Blossoms(const Entry& e)
{
    KvArtImage im(e.width, e.height, 0);
    KvArtRandom rnd(241);
    // One blossom in each cell of a grid, placed at random within it: scattered, yet without the
    // bare patches and heaps that wholly random places leave, so any stretch of a letter shows
    // some flowers at every size the family tiles the picture at.
    const int columns = 15, rows = 4;
    const float cellW = float(e.width) / columns, cellH = float(e.height) / rows;
    for (int i = 0; i < columns * rows; ++i) {
        float cx = (i % columns + rnd.Range(0.15f, 0.85f)) * cellW;
        float cy = (i / columns + rnd.Range(0.15f, 0.85f)) * cellH;
        float r = rnd.Range(14, 38);
        int petals = 5 + int(rnd.Next() % 4);
        float turn = rnd.Range(0, kTwoPi), sharp = rnd.Range(0.3f, 1.2f);
        int inner = int(rnd.Next() % 3);  // 0 plain centre, 1 a white dot, 2 a white ring
        for (int y = int(cy - r - 2); y <= int(cy + r + 2); ++y)
            for (int x = int(cx - r - 2); x <= int(cx + r + 2); ++x) {
                float dx = x + 0.5f - cx, dy = y + 0.5f - cy, d = std::hypot(dx, dy);
                float a = std::atan2(dy, dx) + turn;
                float outline = r * (0.45f + 0.55f * std::pow(std::fabs(std::cos(petals * a / 2)), sharp));
                float v = 1.0f - KvArtSmoothStep(outline - 1.0f, outline + 0.5f, d);
                float centre = 0.28f * r;
                v *= KvArtSmoothStep(centre - 1.0f, centre + 1.0f, d);
                if (inner == 1)
                    v = std::max(v, 1.0f - KvArtSmoothStep(0.08f * r, 0.08f * r + 1.0f, d));
                else if (inner == 2)
                    v = std::max(v, 1.0f - KvArtSmoothStep(0.8f, 1.6f, std::fabs(d - 0.16f * r)));
                uint8_t& p = im.At((x % e.width + e.width) % e.width, (y % e.height + e.height) % e.height);
                if (v > 0.0f && d < outline + 1.0f)
                    p = KvArtGrey(v);
            }
    }
    return im;
}

// The crayon is stretched over the whole layer, so its hatching runs out to every edge: a margin
// would cut away the ends of the first and last letters. The marks are drawn on a larger sheet
// and cut down, so strokes that start outside the picture ink its edges as densely as its middle.
KvArtImage Crayon(const Entry& e)
{
    const int margin = 60;
    KvArtImage marks(e.width + 2 * margin, e.height + 2 * margin, 0);
    const int count = int(3400.0f * marks.width * marks.height / (float(e.width) * e.height));
    DrawStrokes(marks, {count, 30, 110, -1.05f, 0.12f, 2.0f, 4.5f, 190, 255, 0.6f, 1.0f, false}, 251);
    KvArtImage im(e.width, e.height);
    for (int y = 0; y < e.height; ++y)
        for (int x = 0; x < e.width; ++x) {
            float grain = Noise(x, y, e.width, e.height, 300, 120, 1, 253);
            float wax = KvArtSmoothStep(0.15f, 0.5f, grain);
            im.At(x, y) = KvArtGrey(wax * marks.At(x + margin, y + margin) / 255.0f);
        }
    return im;
}

KvArtImage Breakup(const Entry& e)
{
    KvArtImage im(e.width, e.height);
    const int px = e.width / 4, py = e.height / 4;
    for (int y = 0; y < e.height; ++y)
        for (int x = 0; x < e.width; ++x) {
            KvArtCellDistances c = KvArtCells((x + 0.5f) * px / e.width, (y + 0.5f) * py / e.height, px, py, 261);
            float bias = Noise(x, y, e.width, e.height, 12, 4, 2, 262);
            bool white = KvArtHash(int(c.cell), 3, 261) < bias;
            float edge = KvArtSmoothStep(0.0f, 0.15f, c.second - c.nearest);
            im.At(x, y) = KvArtGrey(white ? edge : 0.0f);
        }
    return im;
}

KvArtImage Core(const Entry& e)
{
    KvArtImage im(e.width, e.height, 0);
    DrawStrokes(im, {140, 80, 500, 0.0f, 0.03f, 4.0f, 10.0f, 120, 255, 0.06f, 0.2f, false}, 271);
    DrawStrokes(im, {500, 30, 400, 0.0f, 0.07f, 0.6f, 2.2f, 170, 255, 0.4f, 1.0f, false}, 272);
    DrawStrokes(im, {60, 15, 80, 0.0f, 1.5f, 0.6f, 1.5f, 160, 255, 0.4f, 0.9f, false}, 273);
    return im;
}

KvArtImage GlassBands(const Entry& e)
{
    return Shade(e, [&](int x, int y) {
        float fy = (y + 0.5f) / e.height;
        float n = Noise(x, y, e.width, e.height, 6, 20, 2, 281);
        float v;
        if (fy < 0.45f) {
            v = 0.72f + 0.14f * std::sin(kTwoPi * 5.0f * fy + 1.5f * n) + 0.06f * n;
        } else {
            float depth = (fy - 0.45f) / 0.55f;
            v = (0.55f - 0.45f * depth) * (0.8f + 0.2f * std::sin(kTwoPi * 9.0f * fy + n));
        }
        // The row of short rippled dashes just under the light part.
        float ripple = 0.5f + 0.02f * std::sin(kTwoPi * 40.0f * x / e.width);
        float dash = Frac((x + 0.5f) / 18.0f);
        if (std::fabs(fy - ripple) < 0.025f && dash < 0.65f)
            v = 0.06f;
        return v;
    });
}

// Goo: a white mass above a wavy shore, with drips that hang from it and end in a bead, and drops
// fallen from some of them, all run together as metaballs do, so they meet in soft curves. The
// picture is stretched over the layer, and the white keeps the letters: the shore lies low,
// about where the letters stand on their baseline. A thin letter sees only a narrow slice of the
// picture, in which a plain shore is a straight cut; the drips are close enough that nearly
// every slice as wide as a thin stroke holds one, so a thin letter still looks as if it were
// melting. A headline is wider for its height than the picture, so the stretch widens what it
// shows: the drips and drops are drawn narrower than they are long, to come out round.
KvArtImage Gloob(const Entry& e)
{
    struct Goo { float x, y, length, radius, weight; };  // a drip from (x, y) down by length; 0 for a drop
    auto shore = [&](float x) { return e.height * (0.68f + 0.2f * (KvArtFbm(x * 9 / e.width, 0.5f, 9, 1, 3, 292) - 0.5f)); };
    KvArtRandom rnd(293);
    std::vector<Goo> goo;
    // One drip to each of 40 equal stretches of the shore, anywhere within it: spread out, so
    // that no stretch of a headline melts while the next stays cut.
    const int drips = 40;
    for (int i = 0; i < drips; ++i) {
        const float x = (i + rnd.Range(0.1f, 0.9f)) * e.width / drips, length = rnd.Range(0.1f, 0.26f) * e.height;
        const float radius = rnd.Range(6, 11);
        const float top = shore(x);
        goo.push_back({x, top, length, radius, 0.5f});
        goo.push_back({x, top + length, 0, radius * 1.3f, 0.6f});  // the bead at its end
        if (rnd.Uniform() < 0.5f) {
            const float gap = rnd.Range(2.4f, 3.6f) * radius, r = rnd.Range(0.8f, 1.1f) * radius;
            goo.push_back({x + rnd.Range(-2, 2), top + length + gap, 0, r, 0.7f});
        }
    }
    constexpr float kNarrow = 1.0f / 0.6f;  // across a drip, distances count this much more
    return Shade(e, [&](int x, int y) {
        float px = x + 0.5f, py = y + 0.5f;
        float field = std::exp((shore(px) - py) / 10.0f);
        for (const Goo& g : goo) {
            float dx = (px - g.x) * kNarrow, dy = py - std::clamp(py, g.y, g.y + g.length);
            field += g.radius * g.radius / std::max(dx * dx + dy * dy, 1.0f) * g.weight;
        }
        return KvArtSmoothStep(0.8f, 1.3f, field);
    });
}

KvArtImage Lava(const Entry& e)
{
    const int px = 81, py = 25;
    KvArtField height(e.width, e.height);
    height.Fill([&](int x, int y) {
        KvArtCellDistances c = KvArtCells((x + 0.5f) * px / e.width, (y + 0.5f) * py / e.height, px, py, 301);
        float bubble = std::max(0.0f, 1.0f - c.nearest * 1.6f);
        float ridge = 1.0f - Turb(x, y, e.width, e.height, 30, 10, 3, 302);
        return 0.7f * std::sqrt(bubble) + 0.5f * ridge * ridge;
    });
    KvArtImage im(e.width, e.height);
    for (int y = 0; y < e.height; ++y)
        for (int x = 0; x < e.width; ++x) {
            auto h = [&](int i, int j) { return height.At((i + e.width) % e.width, (j + e.height) % e.height); };
            im.At(x, y) = KvArtGrey(0.5f + 1.4f * (h(x - 1, y - 1) - h(x + 1, y + 1)));
        }
    return im;
}

// One design of claw slashes, in fractions of the picture, drawn at any size: three swipes of
// four tapering, slightly curved strokes, black on white.
KvArtImage Claws(const Entry& e)
{
    KvArtImage im(e.width, e.height, 255);
    const float swipes[3][3] = {{0.12f, 0.5f, -1.05f}, {0.45f, 0.45f, -0.85f}, {0.78f, 0.55f, -1.15f}};
    const float s = e.height / 273.0f;
    for (const auto& sw : swipes)
        for (int k = 0; k < 4; ++k) {
            float ox = sw[0] * e.width + (k - 1.5f) * 34.0f * s, oy = sw[1] * e.height;
            float len = (200.0f - std::fabs(k - 1.5f) * 35.0f) * s;
            const int steps = 40;
            for (int i = 0; i < steps; ++i) {
                auto point = [&](float t, float& x, float& y) {
                    float along = (t - 0.5f) * len, bow = 18.0f * s * (1.0f - 4.0f * (t - 0.5f) * (t - 0.5f));
                    x = ox + along * std::cos(sw[2]) - bow * std::sin(sw[2]);
                    y = oy + along * std::sin(sw[2]) + bow * std::cos(sw[2]);
                };
                float t0 = float(i) / steps, t1 = float(i + 1) / steps, x0, y0, x1, y1;
                point(t0, x0, y0);
                point(t1, x1, y1);
                float width = 16.0f * s * std::sin(kPi * (t0 + t1) / 2) + 0.6f;
                KvArtStroke(im, x0, y0, x1, y1, width, 0, 1.0f, true);
            }
        }
    return im;
}

KvArtImage DarkScratches(const Entry& e)
{
    return Strokes(e, 255, {650, 20, 260, 0.0f, kPi, 0.6f, 1.6f, 0, 90, 0.35f, 1.0f, false}, 311);
}

// Only the light scratches keep the layer that this picture blends, so they are drawn densely
// enough that the letters read as a mass of scratches rather than a few stray lines.
KvArtImage LightScratches(const Entry& e)
{
    return Strokes(e, 0, {4000, 20, 360, 0.0f, kPi, 0.6f, 1.6f, 170, 255, 0.45f, 1.0f, false}, 312);
}

KvArtImage PenStrokes(const Entry& e)
{
    return Strokes(e, 0, {5200, 30, 150, -0.8f, 0.25f, 1.5f, 3.0f, 200, 255, 0.6f, 1.0f, false}, 321);
}

// Fine parallel hatching at one slant over the whole picture, as a pen lays it: each line a run
// of strokes of its own length and pressure with small gaps, each stroke a little off the line
// and off its slant, so the lines stay parallel without looking ruled.
KvArtImage Hatching(const Entry& e)
{
    KvArtImage im(e.width, e.height, 0);
    KvArtRandom rnd(331);
    const float a = -0.8f, dx = std::cos(a), dy = std::sin(a), nx = -dy, ny = dx;
    const float spacing = 6.5f;
    // The lines' offsets along the normal and their extent along the slant, so that together
    // they cover every corner of the picture.
    const float corners[4][2] = {{0, 0}, {float(e.width), 0}, {0, float(e.height)}, {float(e.width), float(e.height)}};
    float lo = 1e9f, hi = -1e9f, from = 1e9f, to = -1e9f;
    for (const auto& c : corners) {
        lo = std::min(lo, c[0] * nx + c[1] * ny);
        hi = std::max(hi, c[0] * nx + c[1] * ny);
        from = std::min(from, c[0] * dx + c[1] * dy);
        to = std::max(to, c[0] * dx + c[1] * dy);
    }
    for (float k = lo - spacing; k <= hi + spacing; k += spacing) {
        for (float t = from - rnd.Range(0, 60); t < to;) {
            const float length = rnd.Range(40, 170), shift = rnd.Range(-1.2f, 1.2f), tilt = rnd.Range(-0.04f, 0.04f);
            const float x0 = (k + shift) * nx + t * dx, y0 = (k + shift) * ny + t * dy;
            const float x1 = x0 + length * std::cos(a + tilt), y1 = y0 + length * std::sin(a + tilt);
            const float width = rnd.Range(3.0f, 3.8f);
            const auto grey = uint8_t(rnd.Range(210, 255));
            KvArtStroke(im, x0, y0, x1, y1, width, grey, rnd.Range(0.85f, 1.0f));
            t += length + rnd.Range(-6, 10);
        }
    }
    return im;
}

KvArtImage CrossHatching(const Entry& e)
{
    KvArtImage im(e.width, e.height, 0);
    DrawStrokes(im, {2600, 40, 140, 0.0f, 0.06f, 1.2f, 2.2f, 190, 255, 0.5f, 1.0f, false}, 341);
    DrawStrokes(im, {2600, 30, 100, kPi / 2, 0.06f, 1.2f, 2.2f, 190, 255, 0.5f, 1.0f, false}, 342);
    return im;
}

KvArtImage Loops(const Entry& e)
{
    // A pen run along in overlapping bands of loops, each band of its own loop size and pace, and
    // drawn over twice, so that the stretched picture fills a letter as densely as the other
    // scribbles do and the loops still read one by one.
    KvArtImage im(e.width, e.height, 0);
    const int bands = 16;
    KvArtRandom rnd(351);
    for (int pass = 0; pass < 2; ++pass)
        for (int b = 0; b < bands; ++b) {
            const float y0 = (b + 0.5f + 0.5f * pass) * e.height / bands + rnd.Range(-6, 6);
            const float radius = rnd.Range(16, 28), speed = rnd.Range(7, 11), phase = rnd.Range(0, kTwoPi);
            const float width = rnd.Range(2.6f, 4.2f), opacity = rnd.Range(0.75f, 1.0f);
            const uint8_t grey = uint8_t(rnd.Range(205, 255));
            float px = 0, py = 0;
            for (float t = 0; px < e.width + 60; t += 0.07f) {
                const float wob = 9.0f * std::sin(t * 0.11f + phase) + 4.0f * std::sin(t * 0.37f + b);
                const float r = radius * (0.8f + 0.2f * std::sin(t * 0.23f + phase));
                const float x = t * speed + r * std::cos(t + phase) - 60.0f;
                const float y = y0 + r * std::sin(t + phase) + wob;
                if (t > 0)
                    KvArtStroke(im, px, py, x, y, width, grey, opacity);
                px = x;
                py = y;
            }
        }
    return im;
}

// ---- horizons and rims ---------------------------------------------------------------------

struct Horizon {
    int id;
    int rimId;
    float (*curve)(float fx);  // the horizon's height, in fractions of the picture, at fx
};

const Horizon kHorizons[] = {
    {1204, 1206, [](float fx) { return 0.56f + 0.03f * std::sin(kTwoPi * 2 * fx) + 0.012f * std::sin(kTwoPi * 5 * fx + 1); }},
    {1309, 0, [](float fx) { return 0.5f + 0.035f * std::sin(kTwoPi * 3 * fx) + 0.015f * std::sin(kTwoPi * 7 * fx + 2); }},
    {1312, 0, [](float fx) { return 0.58f - 0.07f * std::pow(std::fabs(std::sin(kPi * 3 * fx + 0.4f)), 1.5f); }},
    {1318, 1316, [](float fx) {
         float chop = std::fabs(Frac(fx * 38.0f) * 2.0f - 1.0f);
         return 0.55f + 0.018f * chop + 0.01f * std::sin(kTwoPi * 3 * fx);
     }},
    {1321, 1319, [](float fx) { return 0.66f - 0.04f * (0.5f + 0.5f * std::sin(kTwoPi * 2.5f * fx + 0.7f)) - 0.015f * std::sin(kTwoPi * 6 * fx); }},
    {1324, 1322, [](float fx) { return 0.55f + 0.06f * std::sin(kTwoPi * fx + 0.5f); }},
    {1315, 1325, [](float fx) {
         float hills = 0.48f - 0.06f * std::cos(kTwoPi * 2 * fx);
         return hills + 0.16f * std::exp(-std::pow((fx - 0.5f) / 0.09f, 2.0f));
     }},
};

const Horizon* FindHorizon(int id)
{
    for (const Horizon& h : kHorizons)
        if (h.id == id)
            return &h;
    return nullptr;
}

const Horizon* FindRim(int rimId)
{
    for (const Horizon& h : kHorizons)
        if (h.rimId == rimId)
            return &h;
    return nullptr;
}

KvArtImage HorizonPicture(const Entry& e)
{
    KvArtImage im(e.width, e.height);
    const float H = float(e.height);
    for (int x = 0; x < e.width; ++x) {
        int line = KvArtHorizonRow(e.id, x);
        for (int y = 0; y < e.height; ++y) {
            float fy = (y + 0.5f) / H, v;
            bool sky = y < line;
            float below = (y - line) / H;  // fraction of the height under the line
            switch (e.id) {
            case 1204:  // white sky greying in its top rows; black ground lightening to the bottom
                v = sky ? 0.55f + 0.45f * KvArtSmoothStep(0.0f, 0.18f, fy)
                        : float(y - line) / std::max(1, e.height - 1 - line);
                break;
            case 1309:  // mid grey to white by a third; a black band fading to white in a quarter
                v = sky ? 0.5f + 0.5f * KvArtSmoothStep(0.0f, 0.33f, fy)
                        : KvArtSmoothStep(0.05f, 0.25f, below);
                break;
            case 1312:  // dark grey to white above the hills; ground white by four fifths, then grey
                v = sky ? 0.25f + 0.75f * std::pow(fy * H / line, 2.0f)
                        : 0.25f + 0.75f * KvArtSmoothStep(line / H, 0.8f, fy) - 0.4f * KvArtSmoothStep(0.85f, 1.0f, fy);
                break;
            default: {  // the large pictures: black to white above, dark grey to white below
                float white = e.id == 1321 ? 0.9f : 0.75f;
                v = sky ? std::pow(std::min(1.0f, fy / 0.5f), 1.6f)
                        : 0.15f + 0.85f * KvArtSmoothStep(line / H, white, fy) - 0.35f * KvArtSmoothStep(white + 0.05f, 1.0f, fy);
                break;
            }
            }
            im.At(x, y) = KvArtGrey(v);
        }
    }
    return im;
}

KvArtImage RimPicture(const Entry& e)
{
    const Horizon* h = FindRim(e.id);
    KvArtImage im(e.width, e.height, 4);
    const bool small = e.id == 1206;
    const float fall = small ? 4.0f : e.height * 0.1f;
    for (int x = 0; x < e.width; ++x) {
        int line = KvArtHorizonRow(h->id, x);
        for (int y = 0; y < e.height; ++y) {
            float t;
            if (y < line)
                t = std::max(0.0f, 1.0f - (line - y) / 2.5f) * 0.7f;
            else
                t = std::pow(std::max(0.0f, 1.0f - (y - line) / fall), 2.0f);
            if (small && y >= e.height - 3)  // the light rows along the bottom edge
                t = std::max(t, 0.75f);
            im.At(x, y) = KvArtGrey(t, 4, small ? 236 : 252);
        }
    }
    return im;
}

// ---- the table ------------------------------------------------------------------------------

const std::vector<Entry> kTable = {
    {1016, 100, 100, "placeholder: bricks", CustomBricks},
    {1018, 300, 300, "marble", Marble},
    {1052, 22, 38, "honeycomb", Honeycomb},
    {1053, 100, 100, "large bricks", BricksLarge},
    {1054, 36, 24, "small bricks", BricksSmall},
    {1055, 250, 62, "brushed steel, 12 greys 124-212", BrushedSteel},
    {1056, 171, 156, "cardboard, horizontal", Cardboard},
    {1057, 156, 171, "cardboard, 1056 turned anticlockwise", CardboardV},
    {1058, 78, 70, "checker plate 76-228", CheckerPlate},
    {1059, 519, 521, "cracked paint, large", CrackedLarge},
    {1060, 259, 260, "cracked paint, small", CrackedSmall},
    {1061, 225, 225, "foil", Foil},
    {1104, 126, 125, "wood grain V: 1117 turned + grey 4 column", WoodgrainV},
    {1106, 31, 31, "metallica", Metallica},
    {1107, 193, 193, "paper", Paper},
    {1108, 58, 39, "quilted", Quilted},
    {1109, 53, 53, "rivet", Rivets},
    {1110, 100, 99, "steel panel, large", SteelPanelLarge},
    {1111, 50, 49, "steel panel, small", SteelPanelSmall},
    {1113, 42, 42, "weave", Weave},
    {1114, 87, 52, "wicker", Wicker},
    {1115, 248, 153, "wood panel", WoodPanel},
    {1116, 125, 125, "wood grain 02", Woodgrain02},
    {1117, 125, 125, "wood grain H 36-196", WoodgrainH},
    {1118, 137, 102, "monitor lines", MonitorLines},
    {1119, 100, 100, "fine print dots", FinePrint},
    {1120, 319, 71, "gradient 1", Gradient1},
    {1121, 319, 71, "gradient 2: 1120 upside down", Gradient2},
    {1122, 320, 124, "gradient edge", GradientEdge},
    {1123, 320, 129, "gradient edge 2", GradientEdge2},
    {1124, 320, 137, "light band", HBand1},
    {1125, 320, 137, "dark band: 256 - 1124", HBand2},
    {1126, 98, 102, "wave V: 1134 turned clockwise", WaveV},
    {1127, 16, 8, "fine screen", ScreenFine},
    {1128, 30, 11, "large screen", ScreenLarge},
    {1129, 20, 20, "screen print", ScreenPrint},
    {1130, 160, 160, "smoke", Smoke},
    {1131, 84, 60, "spots", Spotted},
    {1132, 84, 60, "small spots", SpottedSmall},
    {1133, 454, 80, "spring lines over a ramp", Spring},
    {1134, 102, 98, "wave H", WaveH},
    {1204, 802, 156, "horizon", HorizonPicture},
    {1206, 802, 156, "rim of 1204", RimPicture},
    {1208, 336, 56, "dark streaks 4-100", DarkStreaks},
    {1209, 336, 56, "light streaks 60-212", LightStreaks},
    {1210, 336, 56, "middle streaks 60-172", MiddleStreaks},
    {1211, 504, 112, "cloud blotches", Clouds},
    {1214, 260, 130, "black strokes on white", DarkStrokes},
    {1215, 260, 130, "light strokes, black gaps", LightStrokes},
    {1218, 756, 212, "swirls", Swirls},
    {1223, 6, 12, "two-row stripes 252/4", PopStripes},
    {1229, 226, 84, "vertical streaks 38-246", VerticalStreaks},
    {1230, 65, 65, "light specks", Specks},
    {1234, 265, 74, "1218 at about a third", SmallSwirls},
    {1241, 44, 32, "facets", Facets},
    {1243, 260, 130, "white wisps on black", Wisps},
    {1247, 137, 102, "256 - 1118", MonitorNegative},
    {1270, 11, 16, "stripes SML H", StripeSmallH},
    {1271, 16, 16, "diagonal", Diagonal},
    {1272, 461, 94, "zigzag 28/252", ZigZag},
    {1273, 50, 50, "camouflage", Camouflage},
    {1274, 33, 48, "stripes MED V", StripeMediumV},
    {1275, 50, 33, "stripes MED H", StripeMediumH},
    {1276, 24, 50, "stripes LG V", StripeLargeV},
    {1277, 50, 24, "stripes LG H", StripeLargeH},
    {1278, 16, 11, "stripes SML V", StripeSmallV},
    {1298, 90, 100, "brushed grain 52-220", BrushedGrain},
    {1299, 180, 180, "pebbled book cloth 4-252", Pebbled},
    {1308, 920, 276, "dark band over wavy bands", WaveBands},
    {1309, 1168, 360, "horizon, black band", HorizonPicture},
    {1310, 1005, 277, "blossoms", Blossoms},
    {1311, 984, 386, "crayon hatching block", Crayon},
    {1312, 914, 282, "horizon, hills", HorizonPicture},
    {1313, 502, 138, "1310 at half", FloralMedium},
    {1314, 251, 69, "1310 at a quarter", FloralSmall},
    {1315, 1768, 547, "horizon, valley", HorizonPicture},
    {1316, 1768, 547, "rim of 1318", RimPicture},
    {1318, 1768, 547, "horizon, choppy", HorizonPicture},
    {1319, 1767, 547, "rim of 1321", RimPicture},
    {1321, 1767, 547, "horizon, low hills", HorizonPicture},
    {1322, 1767, 547, "rim of 1324", RimPicture},
    {1324, 1767, 547, "horizon, long wave", HorizonPicture},
    {1325, 1768, 547, "rim of 1315", RimPicture},
    {1327, 976, 297, "breakup speckle", Breakup},
    {1328, 930, 283, "core streaks", Core},
    {1329, 784, 156, "glass bands", GlassBands},
    {1330, 1000, 300, "gloob", Gloob},
    {1331, 976, 297, "lava relief", Lava},
    {1332, 400, 73, "claws, small", Claws},
    {1333, 755, 267, "dark scratches on white", DarkScratches},
    {1334, 1904, 382, "white scratches on black", LightScratches},
    {1335, 1500, 273, "claws, large", Claws},
    {1336, 800, 146, "claws, medium", Claws},
    {1338, 1495, 349, "diagonal pen strokes", PenStrokes},
    {1340, 1768, 499, "fine diagonal hatching", Hatching},
    {1341, 1768, 499, "cross-hatching", CrossHatching},
    {1342, 1750, 421, "looping scribbles", Loops},
    {1350, 256, 256, "woven cloth", Cloth},
};

}  // namespace

const std::vector<KvArtworkEntry>& KvArtworkTable() { return kTable; }

const KvArtworkEntry* KvFindArtwork(int id)
{
    auto it = std::lower_bound(kTable.begin(), kTable.end(), id, [](const Entry& e, int i) { return e.id < i; });
    return it != kTable.end() && it->id == id ? &*it : nullptr;
}

const KvArtImage& KvDrawArtwork(int id)
{
    static std::map<int, KvArtImage> drawn;
    static const KvArtImage none;
    auto it = drawn.find(id);
    if (it != drawn.end())
        return it->second;
    const Entry* e = KvFindArtwork(id);
    if (!e)
        return none;
    return drawn.emplace(id, e->draw(*e)).first->second;
}

int KvArtHorizonRow(int horizonId, int x)
{
    const Horizon* h = FindHorizon(horizonId);
    const Entry* e = KvFindArtwork(horizonId);
    if (!h || !e)
        return -1;
    return int(std::lround(h->curve((x + 0.5f) / e->width) * e->height));
}

std::vector<uint8_t> KvArtworkPackedDib(const KvArtImage& image)
{
    const uint32_t stride = (uint32_t(image.width) + 3) & ~3u;
    std::vector<uint8_t> out(40 + 256 * 4 + size_t(stride) * image.height, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out[at + i] = uint8_t(v >> (8 * i));
    };
    put32(0, 40);
    put32(4, uint32_t(image.width));
    put32(8, uint32_t(image.height));  // positive: bottom-up
    out[12] = 1;                       // planes
    out[14] = 8;                       // bits per pixel
    put32(20, stride * uint32_t(image.height));
    put32(24, 2835);  // 72 dots per inch
    put32(28, 2835);
    for (int i = 0; i < 256; ++i)
        out[40 + 4 * i] = out[41 + 4 * i] = out[42 + 4 * i] = uint8_t(i);
    uint8_t* bits = out.data() + 40 + 1024;
    for (int y = 0; y < image.height; ++y)
        std::memcpy(bits + size_t(image.height - 1 - y) * stride, image.Row(y), image.width);
    return out;
}
