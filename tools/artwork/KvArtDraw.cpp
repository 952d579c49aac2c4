/*
 * Builds grey pictures by two routes. In one, a float field is filled from noise or cell
 * distances, which both draw on one integer hash, and is then mapped to bytes by range or by rank.
 * In the other, strokes and spots are mixed straight into an existing picture through a shared box
 * walker. Finished pictures can then be turned, scaled or inverted into new ones. Nothing is kept
 * between calls except the state inside a random generator, so the order of draws from one
 * generator affects its results.
 */
#include "tools/artwork/KvArtDraw.h"

#include <algorithm>
#include <cmath>

// f receives whole pixel indices, so a caller that wants the pixel's centre adds 0.5 itself.
void KvArtField::Fill(const std::function<float(int x, int y)>& f)
{
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            values[size_t(y) * width + x] = f(x, y);
}

float KvArtHash(int x, int y, uint32_t seed)
{
    uint32_t h = uint32_t(x) * 0x8DA6B343u ^ uint32_t(y) * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    // Dropping to 24 bits lets a float hold the number exactly; the largest result is
    // 16777215/16777216, so it never rounds up to 1.
    return (h >> 8) * (1.0f / 16777216.0f);
}

uint32_t KvArtRandom::Next()
{
    // Each xorshift step can be undone, so a nonzero state never turns into zero, where the
    // sequence would stick. Changing a shift changes every picture placed with this generator.
    m_state ^= m_state << 13;
    m_state ^= m_state >> 17;
    m_state ^= m_state << 5;
    return m_state;
}

namespace {

int Wrap(int v, int period)
{
    // The remainder takes the sign of v, so -1 with period 5 gives -1 here and 4 after the
    // correction.
    int r = v % period;
    return r < 0 ? r + period : r;
}

float Fade(float t) { return t * t * (3.0f - 2.0f * t); }

}  // namespace

float KvArtValueNoise(float x, float y, int periodX, int periodY, uint32_t seed)
{
    // Floor rather than a plain cast keeps the fractions in 0 to 1 for negative input: -0.25 lies
    // in cell -1 at fraction 0.75.
    float fx = std::floor(x), fy = std::floor(y);
    int ix = int(fx), iy = int(fy);
    float tx = Fade(x - fx), ty = Fade(y - fy);
    // Both corners are wrapped, so the last cell blends into the first: with period 4, x = 3.5
    // mixes columns 3 and 0.
    int x0 = Wrap(ix, periodX), x1 = Wrap(ix + 1, periodX);
    int y0 = Wrap(iy, periodY), y1 = Wrap(iy + 1, periodY);
    float a = KvArtHash(x0, y0, seed), b = KvArtHash(x1, y0, seed);
    float c = KvArtHash(x0, y1, seed), d = KvArtHash(x1, y1, seed);
    float top = a + (b - a) * tx, bottom = c + (d - c) * tx;
    return top + (bottom - top) * ty;
}

namespace {

// Octaves of noise, each twice the frequency and half the weight of the one before, each
// shaped by `shape` before it is summed.
template <typename Shape>
float Octaves(float x, float y, int periodX, int periodY, int octaves, uint32_t seed, Shape shape)
{
    float sum = 0.0f, weight = 1.0f, total = 0.0f;
    for (int i = 0; i < octaves; ++i) {
        // The seed moves with each octave so that they don't share lattice values.
        sum += weight * shape(KvArtValueNoise(x, y, periodX, periodY, seed + uint32_t(i) * 101u));
        total += weight;
        weight *= 0.5f;
        x *= 2.0f;
        y *= 2.0f;
        // The periods double along with the coordinates, so each octave still repeats over the
        // same stretch of the picture.
        periodX *= 2;
        periodY *= 2;
    }
    // Dividing by the summed weights, 1.75 for three octaves, keeps the range of the shaped noise.
    // At least one octave is needed, or this is 0/0.
    return sum / total;
}

}  // namespace

float KvArtFbm(float x, float y, int periodX, int periodY, int octaves, uint32_t seed)
{
    return Octaves(x, y, periodX, periodY, octaves, seed, [](float n) { return n; });
}

float KvArtTurbulence(float x, float y, int periodX, int periodY, int octaves, uint32_t seed)
{
    // Noise of 0.5 gives 0, while 0 and 1 both give 1.
    return Octaves(x, y, periodX, periodY, octaves, seed, [](float n) { return std::fabs(2.0f * n - 1.0f); });
}

KvArtCellDistances KvArtCells(float x, float y, int periodX, int periodY, uint32_t seed, float jitter)
{
    int cx = int(std::floor(x)), cy = int(std::floor(y));
    float best = 1e9f, second = 1e9f;
    uint32_t bestCell = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            int gx = cx + dx, gy = cy + dy;
            // The hash takes the wrapped cell but the position below uses the unwrapped one. With
            // period 10, column 10 repeats the point of column 0 yet lies beyond column 9, so
            // distances run on across the seam.
            int wx = Wrap(gx, periodX), wy = Wrap(gy, periodY);
            float px = gx + 0.5f + jitter * (KvArtHash(wx, wy, seed) - 0.5f);
            float py = gy + 0.5f + jitter * (KvArtHash(wx, wy, seed + 7u) - 0.5f);
            float d = std::hypot(px - x, py - y);
            if (d < best) {
                // The old nearest becomes the second nearest; otherwise a point found early would
                // be lost from the pair.
                second = best;
                best = d;
                bestCell = uint32_t(wy * periodX + wx);
            } else if (d < second) {
                second = d;
            }
        }
    return {best, second, bestCell};
}

uint8_t KvArtGrey(float t, int lo, int hi)
{
    t = std::clamp(t, 0.0f, 1.0f);
    return uint8_t(std::lround(lo + (hi - lo) * t));
}

float KvArtSmoothStep(float e0, float e1, float x)
{
    // The edges must differ, since their distance is the divisor.
    float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

KvArtImage KvArtStretch(const KvArtField& field, int lo, int hi)
{
    auto [mn, mx] = std::minmax_element(field.values.begin(), field.values.end());
    // The field must not be empty. The floor on the span stops a constant field from dividing by
    // zero; it comes out as lo throughout.
    float a = *mn, span = std::max(*mx - *mn, 1e-6f);
    KvArtImage image(field.width, field.height);
    for (size_t i = 0; i < field.values.size(); ++i)
        image.pixels[i] = KvArtGrey((field.values[i] - a) / span, lo, hi);
    return image;
}

KvArtImage KvArtEqualise(const KvArtField& field, int lo, int hi)
{
    std::vector<uint32_t> order(field.values.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = uint32_t(i);
    // Sorting indices leaves the field untouched and turns each value into a rank. Equal values
    // still get separate ranks, so a flat area doesn't come out as one grey.
    std::sort(order.begin(), order.end(),
              [&](uint32_t a, uint32_t b) { return field.values[a] < field.values[b]; });
    KvArtImage image(field.width, field.height);
    // At least 1, so that a single pixel doesn't divide 0 by 0.
    float n = float(std::max<size_t>(order.size() - 1, 1));
    for (size_t rank = 0; rank < order.size(); ++rank)
        image.pixels[order[rank]] = KvArtGrey(rank / n, lo, hi);
    return image;
}

void KvArtQuantise(KvArtImage& image, int lo, int hi, int levels)
{
    // Needs two levels or more and hi above lo. For 124 to 212 in 12 levels the step is 8, so 130
    // goes to 0.75 steps, rounds to 1 and becomes 132.
    float step = float(hi - lo) / float(levels - 1);
    for (uint8_t& p : image.pixels) {
        float k = std::round((std::clamp(int(p), lo, hi) - lo) / step);
        p = uint8_t(std::lround(lo + k * step));
    }
}

namespace {

void Mix(uint8_t& p, uint8_t grey, float amount)
{
    if (amount <= 0.0f)
        return;
    amount = std::min(amount, 1.0f);
    p = uint8_t(std::lround(p + (grey - p) * amount));
}

// Runs plot(x, y, px, py) for every pixel of the box, wrapped into the picture when asked;
// px, py are the unwrapped pixel centre.
template <typename Plot>
void ForBox(KvArtImage& image, float minX, float minY, float maxX, float maxY, bool wrap, Plot plot)
{
    int x0 = int(std::floor(minX)), x1 = int(std::ceil(maxX));
    int y0 = int(std::floor(minY)), y1 = int(std::ceil(maxY));
    // Without wrapping the box is clipped to the picture, and a shape wholly outside leaves an
    // empty loop. With wrapping, a box larger than the picture visits some pixels more than once,
    // and each visit mixes again.
    if (!wrap) {
        x0 = std::max(x0, 0);
        y0 = std::max(y0, 0);
        x1 = std::min(x1, image.width - 1);
        y1 = std::min(y1, image.height - 1);
    }
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            plot(image.At(Wrap(x, image.width), Wrap(y, image.height)), x + 0.5f, y + 0.5f);
}

}  // namespace

void KvArtStroke(KvArtImage& image, float x0, float y0, float x1, float y1, float width, uint8_t grey,
                 float opacity, bool wrap)
{
    float r = width * 0.5f;
    float dx = x1 - x0, dy = y1 - y0;
    // The floor lets a stroke of no length come out as a round dot instead of dividing by zero.
    float len2 = std::max(dx * dx + dy * dy, 1e-6f);
    ForBox(image, std::min(x0, x1) - r - 1, std::min(y0, y1) - r - 1, std::max(x0, x1) + r + 1,
           std::max(y0, y1) + r + 1, wrap, [&](uint8_t& p, float px, float py) {
               // Clamping the projection to the segment makes distances beyond an end count from
               // the end point, which rounds it. For width 3, coverage is then 1 up to distance 1,
               // 0.5 at 1.5 and 0 from 2, inside the box's margin.
               float t = std::clamp(((px - x0) * dx + (py - y0) * dy) / len2, 0.0f, 1.0f);
               float d = std::hypot(px - (x0 + t * dx), py - (y0 + t * dy));
               // Thin strokes keep at least a faint pixel rather than vanishing.
               float coverage = std::clamp(r + 0.5f - d, 0.0f, 1.0f) * std::min(1.0f, width);
               Mix(p, grey, coverage * opacity);
           });
}

void KvArtSpot(KvArtImage& image, float cx, float cy, float radius, float soft, uint8_t grey, bool wrap)
{
    float outer = radius + soft;
    ForBox(image, cx - outer - 1, cy - outer - 1, cx + outer + 1, cy + outer + 1, wrap,
           [&](uint8_t& p, float px, float py) {
               float d = std::hypot(px - cx, py - cy);
               // A zero `soft` would give the smooth step equal edges, so a hard disc takes a ramp
               // one pixel wide instead.
               float amount = soft > 0 ? 1.0f - KvArtSmoothStep(radius, outer, d)
                                       : std::clamp(radius + 0.5f - d, 0.0f, 1.0f);
               Mix(p, grey, amount);
           });
}

KvArtImage KvArtTurnClockwise(const KvArtImage& image)
{
    // Width and height swap; the top left pixel comes from the source's bottom left.
    KvArtImage out(image.height, image.width);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            out.At(x, y) = image.At(y, image.height - 1 - x);
    return out;
}

KvArtImage KvArtTurnAnticlockwise(const KvArtImage& image)
{
    // The inverse of the clockwise turn: the top left pixel comes from the source's top right.
    KvArtImage out(image.height, image.width);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            out.At(x, y) = image.At(image.width - 1 - y, x);
    return out;
}

KvArtImage KvArtShrink(const KvArtImage& image, int factor)
{
    KvArtImage out(image.width / factor, image.height / factor);
    int n = factor * factor;
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            int sum = 0;
            for (int j = 0; j < factor; ++j)
                for (int i = 0; i < factor; ++i)
                    sum += image.At(x * factor + i, y * factor + j);
            // Adding half the divisor rounds to nearest: a 2 x 2 block summing to 10 gives (10 +
            // 2) / 4 = 3. Columns and rows left over after the last whole block are dropped.
            out.At(x, y) = uint8_t((sum + n / 2) / n);
        }
    return out;
}

KvArtImage KvArtResample(const KvArtImage& image, int width, int height)
{
    KvArtImage out(width, height);
    float sx = float(image.width) / width, sy = float(image.height) / height;
    for (int y = 0; y < height; ++y) {
        float top = y * sy, bottom = top + sy;
        for (int x = 0; x < width; ++x) {
            float left = x * sx, right = left + sx;
            float sum = 0.0f, area = 0.0f;
            // The upper bound is capped because rounding in the scaled edge can pass the last
            // source row.
            for (int j = int(top); j < std::min(int(std::ceil(bottom)), image.height); ++j) {
                float wy = std::min(bottom, j + 1.0f) - std::max(top, float(j));
                for (int i = int(left); i < std::min(int(std::ceil(right)), image.width); ++i) {
                    // The weight is the part of the source pixel under the target one. Going from
                    // 3 columns to 2, the first target pixel takes all of column 0 and half of
                    // column 1.
                    float w = wy * (std::min(right, i + 1.0f) - std::max(left, float(i)));
                    sum += w * image.At(i, j);
                    area += w;
                }
            }
            out.At(x, y) = uint8_t(std::lround(sum / area));
        }
    }
    return out;
}

KvArtImage KvArtNegative(const KvArtImage& image, int total)
{
    // The clamp matters for totals other than 255: with 256, grey 4 becomes 252, but 0 would
    // overflow the byte and is held at 255.
    KvArtImage out = image;
    for (uint8_t& p : out.pixels)
        p = uint8_t(std::clamp(total - int(p), 0, 255));
    return out;
}
