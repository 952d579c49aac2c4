// Drawing routines for the grey artwork: a one-byte-per-pixel canvas, tileable noise fields,
// cells, strokes and the geometric steps (turns, scaling, negatives) that derive one picture
// from another. Everything is deterministic: a picture depends only on its seeds, so the
// generated resources are the same on every build.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

// A grey picture, rows top first.
struct KvArtImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;

    KvArtImage() = default;
    KvArtImage(int w, int h, uint8_t fill = 0) : width(w), height(h), pixels(size_t(w) * h, fill) {}
    uint8_t& At(int x, int y) { return pixels[size_t(y) * width + x]; }
    uint8_t At(int x, int y) const { return pixels[size_t(y) * width + x]; }
    const uint8_t* Row(int y) const { return &pixels[size_t(y) * width]; }
};

// A float field over the picture, filled and then mapped to greys.
struct KvArtField {
    int width = 0;
    int height = 0;
    std::vector<float> values;

    KvArtField(int w, int h) : width(w), height(h), values(size_t(w) * h, 0.0f) {}
    float& At(int x, int y) { return values[size_t(y) * width + x]; }
    float At(int x, int y) const { return values[size_t(y) * width + x]; }
    // Evaluates f at every pixel centre.
    void Fill(const std::function<float(int x, int y)>& f);
};

// A number in [0, 1) from integer coordinates and a seed.
float KvArtHash(int x, int y, uint32_t seed);

// A small generator for placing things (strokes, spots, blossoms).
class KvArtRandom {
public:
    explicit KvArtRandom(uint32_t seed) : m_state(seed * 2654435761u + 0x9E3779B9u) {}
    uint32_t Next();
    float Uniform() { return (Next() >> 8) * (1.0f / 16777216.0f); }
    float Range(float lo, float hi) { return lo + (hi - lo) * Uniform(); }

private:
    uint32_t m_state;
};

// Value noise in [0, 1] on a lattice that repeats every periodX by periodY cells; x and y are in
// lattice cells. Sampling a picture at (x / width * periodX, y / height * periodY) makes it tile.
float KvArtValueNoise(float x, float y, int periodX, int periodY, uint32_t seed);
// Sums of octaves of the above, each twice the frequency and half the weight of the one before,
// normalised to [0, 1]. The turbulence sums |2n - 1| and so has creases where the noise
// crosses its middle.
float KvArtFbm(float x, float y, int periodX, int periodY, int octaves, uint32_t seed);
float KvArtTurbulence(float x, float y, int periodX, int periodY, int octaves, uint32_t seed);

// Distances to the nearest and second nearest of one random point per lattice cell, the
// lattice repeating every periodX by periodY cells; in cell units.
struct KvArtCellDistances {
    float nearest;
    float second;
    uint32_t cell;  // a number that tells the nearest point's cell from its neighbours
};
KvArtCellDistances KvArtCells(float x, float y, int periodX, int periodY, uint32_t seed, float jitter = 1.0f);

// Maps a field's smallest value to lo and its largest to hi.
KvArtImage KvArtStretch(const KvArtField& field, int lo, int hi);
// The same after a histogram equalisation, so the greys spread evenly over lo..hi.
KvArtImage KvArtEqualise(const KvArtField& field, int lo, int hi);
// Rounds every pixel to the nearest of `levels` greys evenly spaced from lo to hi.
void KvArtQuantise(KvArtImage& image, int lo, int hi, int levels);

// Clamps and rounds a value in [0, 1] to lo..hi.
uint8_t KvArtGrey(float t, int lo = 0, int hi = 255);
float KvArtSmoothStep(float e0, float e1, float x);

// A round-ended stroke from (x0, y0) to (x1, y1), anti-aliased, mixed towards `grey` by its
// coverage times opacity. With wrap set the stroke continues across the edges, for tiles.
void KvArtStroke(KvArtImage& image, float x0, float y0, float x1, float y1, float width, uint8_t grey,
                 float opacity = 1.0f, bool wrap = false);
// A soft disc: full grey inside radius, fading to nothing over `soft` pixels.
void KvArtSpot(KvArtImage& image, float cx, float cy, float radius, float soft, uint8_t grey, bool wrap = false);

// Derived pictures.
KvArtImage KvArtTurnClockwise(const KvArtImage& image);
KvArtImage KvArtTurnAnticlockwise(const KvArtImage& image);
// Each pixel the mean of a factor x factor block (rounded); the size is the floor of the quotient.
KvArtImage KvArtShrink(const KvArtImage& image, int factor);
// Area-weighted scaling to any smaller size.
KvArtImage KvArtResample(const KvArtImage& image, int width, int height);
// v becomes total - v.
KvArtImage KvArtNegative(const KvArtImage& image, int total);
