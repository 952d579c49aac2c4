// The texture, alpha-mask and bump-map renderers against a per-pixel model of their rules: every
// table slot over random textures, coordinates, coverage and destinations, every run kind,
// empty and ending runs, guard bytes after the row; then the worked values the rules pin.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "KvGfxSpans/core/KvGfxReciprocalTable.h"
#include "KvGfxSpans/texture/KvGfxTexSpanTwins.h"
#include "KvGfxSpans/texture/KvGfxTextureSpanTable.h"
#include "KvGfxSpanTestReference.h"
#include "KvGfxTexSpanTestNames.h"

namespace {

// Computes, pixel by pixel, what a span renderer should leave in a destination row and compares
// the real routines with it. ModelPixels turns a scan line into a list of painted pixels,
// following the coordinate stepping of each processor family; ModelPixel weighs and mixes one of
// them, calling ModelBilinear where the kind filters. ExpectRule copies a random Scene before
// rendering, because the renderer writes straight into the scene's buffers, and runs the model on
// that copy. Other tests match names to routines, check literal values, or paint one run by two
// paths. A format is an index: two 16-bit layouts, then 24 and 32 bits, with the bytes per pixel
// given here.
const int kBytes[4] = {2, 2, 3, 4};

// ---- the model ----------------------------------------------------------------------------

struct Field {
    DWORD mask;
    int shift, bits;
};
// Derives a field's position from its mask alone. The mask must be non-zero, since __builtin_ctz
// is undefined for 0, and its bits must be adjacent for the bit count to serve as a width.
Field FieldOf(int f, int k)
{
    const DWORD m = kMasks[f].m[k];
    const int shift = __builtin_ctz(m);
    return {m, shift, __builtin_popcount(m)};
}
DWORD Get(int f, int k, DWORD p) { return (p & FieldOf(f, k).mask) >> FieldOf(f, k).shift; }
DWORD Put(int f, int k, DWORD v) { return (v << FieldOf(f, k).shift) & FieldOf(f, k).mask; }
// Moves a field to the top of a byte without filling the low bits, so a 5-bit 31 becomes 248 and
// not 255. Packed arithmetic on 16-bit formats therefore works with a lower maximum.
DWORD Widen(int f, int k, DWORD p) { return Get(f, k, p) << (8 - FieldOf(f, k).bits); }
// The inverse of Widen: the low bits of the byte are dropped, so 255 and 248 both give 31 in a
// 5-bit field.
DWORD Narrow(int f, int k, DWORD v) { return Put(f, k, v >> (8 - FieldOf(f, k).bits)); }
// Only the 32-bit format has a fourth byte to keep. The spare top bit of a 15-bit pixel is not
// kept, which is why a bump over 0xFFFF is expected to leave 0x7FFF.
DWORD Fourth(int f, DWORD p) { return f == 3 ? p & 0xFF000000u : 0; }

// floor((d * (256 - w) + t * w) / 256) on each field's value; the x87 form writes the other
// bits 0, the packed form keeps the destination's fourth byte.
DWORD ModelBlend(int f, bool packed, DWORD t, DWORD d, DWORD w)
{
    // Callers pass weights from 1 to 254 only, as 0 and 255 are settled before a blend. With 0x10
    // under 0xF0 at weight 128, a field gives (16 * 128 + 240 * 128) / 256 = 128, that is 0x80.
    DWORD out = packed ? Fourth(f, d) : 0;
    for (int k = 0; k < 3; ++k)
        out |= Put(f, k, (Get(f, k, d) * (256 - w) + Get(f, k, t) * w) / 256);
    return out;
}

// The packed composite on channels widened to bytes.
DWORD ModelPackedComposite(int f, DWORD t, DWORD w, DWORD d, DWORD da, DWORD na)
{
    // The destination's share k and the halved reciprocal r of the new alpha. For w = 128, da =
    // 128 and na = 192, k = 127 * 128 / 256 = 63 and r = 341 / 2 = 170. The test for na below 2
    // avoids a division by zero and holds the reciprocal at 65535, within 16 bits.
    const DWORD k = ((255 - w) * da) / 256, r = (na < 2 ? 65535 : 65536 / na) / 2;
    DWORD out = 0;
    // Sum and reciprocal were both halved, so the factor 4 restores the scale and leaves the two
    // low bits 0. With the numbers above, red 255 over 0 gives 255 * 128 / 2 = 16320, times 170,
    // shifted by 16 is 42, and times 4 is 168; blue 0 over 255 gives 80.
    for (int c = 0; c < 3; ++c)
        out |= Narrow(f, c, 4 * (((Widen(f, c, t) * w + Widen(f, c, d) * k) / 2 * r) >> 16));
    return out;
}

// A small random texture with a separate 8-bit alpha plane. Both pitches are wider than their
// rows, so a routine that confuses width with pitch reads the wrong texels.
struct Texture {
    int width = 13, height = 9;
    int bytes;
    std::vector<BYTE> colour, alpha;  // rows end exactly at the end of their storage
    LONG pitch, alphaPitch;
    Texture(int f, std::mt19937& rng) : bytes(kBytes[f])
    {
        // The three extra bytes make the pitch odd or otherwise unequal to the row size, so rows
        // of the wider formats do not all start on aligned addresses.
        pitch = width * bytes + 3;
        alphaPitch = width + 1;
        // The last row gets no padding, so its final texel is also the final byte of the vector.
        // Sizing it as pitch * height would hide a read past that texel from a memory checker.
        colour.resize(size_t(pitch) * (height - 1) + size_t(width) * bytes);
        alpha.resize(size_t(alphaPitch) * (height - 1) + width);
        for (BYTE& b : colour)
            b = BYTE(rng());
        for (BYTE& b : alpha) {
            // A quarter of the alphas are forced to 0 and a quarter to 255, because the weight
            // rules branch on those values and uniform random bytes would seldom reach them.
            const int pick = int(rng() % 4);
            b = pick == 0 ? 0 : pick == 1 ? 255 : BYTE(rng());
        }
    }
    // Assembles the texel from single bytes, lowest first. This needs no alignment and never
    // touches a byte beyond a 3-byte texel, and it keeps bits outside the three fields, which a
    // whole copy must carry over.
    DWORD Texel(int i, int j) const
    {
        DWORD v = 0;
        for (int b = 0; b < bytes; ++b)
            v |= DWORD(colour[size_t(j) * pitch + size_t(i) * bytes + b]) << (8 * b);
        return v;
    }
    DWORD Alpha(int i, int j) const { return alpha[size_t(j) * alphaPitch + i]; }
};

// The ways of stepping coordinates across a run: one float chain per pixel, two lanes, four lanes,
// or a whole-texel count from a truncated start. They differ in rounding, so the same run can
// select different texels.
enum FrameKind { kScalar, kPairs, kQuads, kTranslate };

// One pixel the renderer should paint, already resolved to a texel. Pixels with zero coverage are
// not put in the list, so c is at least 1.
struct Pixel {
    LONG x;
    // Class 1 comes only from the translation frame, for coverage 255 inside a coverage run. It is
    // kept apart from class 2 because the opacity rule gives it a different weight.
    int cls;  // 0 full run, 1 full stretch, 2 covered
    DWORD c;
    LONG iu, iv;
    // The coordinates after clamping. The scalar frame keeps their fractions for ModelBilinear;
    // the other frames store the whole index here, so no fraction is left.
    double u, v;
};

// Inclusive bounds in texels. The minimum may exceed the maximum, and then the order in which a
// frame applies the two bounds decides which one wins.
struct Clamp {
    LONG uMin, vMin, uMax, vMax;
};

// The texel each frame gives a coordinate, written from its rule.
LONG ScalarIndex(float c, LONG lo, LONG hi, double* clamped)
{
    // A coordinate that is not a number fails both comparisons below, so it has to be replaced by
    // the low bound first. Working in double keeps large bounds exact.
    double d = std::isnan(c) ? lo : c;
    if (d < lo)
        d = lo;
    // The high bound is applied last and so wins in an empty rectangle: 0.5 with bounds 5 and 2
    // becomes 5, then 2.
    if (d > hi)
        d = hi;
    *clamped = d;
    // Converting after the clamp matters, since an infinite coordinate has no integer value until
    // a bound has replaced it.
    return LONG(std::trunc(d));
}
LONG PairIndex(float c, LONG lo, LONG hi)
{
    // fmin and fmax return the other operand when one is not a number, so without this test such a
    // coordinate would end at the high bound instead of the low one.
    if (std::isnan(c))
        return lo;
    // Here the low bound is applied last, the reverse of ScalarIndex: 0.5 with bounds 5 and 2
    // becomes 0.5, then 5.
    return LONG(std::trunc(std::fmax(std::fmin(c, float(hi)), float(lo))));
}
// Clamps like the scalar rule, high bound last, but rounds instead of truncating. Under the
// default rounding mode ties go to the even index, so 2.5 gives 2 and 3.5 gives 4.
LONG QuadIndex(float c, LONG lo, LONG hi)
{
    const float v = std::isnan(c) ? float(lo) : std::fmin(std::fmax(c, float(lo)), float(hi));
    return LONG(std::nearbyint(v));
}

// Walks the runs in order and returns the pixels to paint, left to right within a run. Each run
// computes its start afresh from its distance to originX, so no rounding error passes from one run
// to the next. The arithmetic mixes double and float on purpose: each cast marks a place where the
// value is rounded, and moving one can change a texel.
std::vector<Pixel> ModelPixels(FrameKind frame, const Clamp& r, const KvGfxScanLine& line, LONG originX, float u0,
                               float v0, float du, float dv)
{
    std::vector<Pixel> out;
    for (LONG i = 0; i < line.spanCount; ++i) {
        const KvGfxSpan& run = line.spans[i];
        // Unknown kinds, empty runs and reversed runs give no pixels, though the renderer still
        // counts them in its return value.
        if ((run.kind != 1 && run.kind != 2) || run.x1 <= run.x0)
            continue;
        const bool full = run.kind == 1;
        // The start is worked out in double and rounded to float once. A run may begin left of the
        // origin, which makes the distance negative.
        float u = float(double(run.x0 - originX) * du + u0), v = float(double(run.x0 - originX) * dv + v0);
        const BYTE* cov = line.coverage;
        if (frame == kTranslate) {
            // Translation fixes the texel once per run and then counts whole columns, so du and dv
            // matter only for the start of the run.
            const LONG iu = std::isnan(u) ? r.uMin : LONG(std::trunc(u));
            const LONG iv = std::min(std::max(std::isnan(v) ? r.vMin : LONG(std::trunc(v)), r.vMin), r.vMax);
            for (LONG x = run.x0; x < run.x1; ++x) {
                // The clamp is applied to each column and not to the start. From -2 with bounds 1
                // to 7 the columns are -2, -1, 0, 1 and so 1, 1, 1, 1; clamping the start first
                // would give 1, 2, 3, 4.
                const LONG col = std::min(std::max(iu + (x - run.x0), r.uMin), r.uMax);
                const DWORD c = full ? 255 : cov[x];
                if (full || c != 0)
                    out.push_back({x, full ? 0 : c == 255 ? 1 : 2, c, col, iv, double(col), double(iv)});
            }
            continue;
        }
        if (frame == kScalar) {
            // Zero coverage is counted and not stepped over at once. The jump happens at the next
            // covered pixel, and zeros that end the run are dropped.
            LONG zeros = 0;
            for (LONG x = run.x0; x < run.x1; ++x) {
                if (!full && cov[x] == 0) {
                    ++zeros;
                    continue;
                }
                if (zeros) {
                    // One multiplication in double with a single rounding replaces a chain of
                    // float additions, so a pixel after a gap can get another texel than it would
                    // after covered pixels.
                    u = float(double(zeros) * du + u);
                    v = float(double(zeros) * dv + v);
                    zeros = 0;
                }
                // Coverage 255 stays class 2 here; the scalar frame has no class 1.
                Pixel p{x, full ? 0 : 2, full ? 255u : cov[x], 0, 0, 0, 0};
                p.iu = ScalarIndex(u, r.uMin, r.uMax, &p.u);
                p.iv = ScalarIndex(v, r.vMin, r.vMax, &p.v);
                out.push_back(p);
                // The unclamped coordinate is what advances. Stepping the clamped copy would delay
                // a run that starts outside the rectangle, and the float addition must stay as it
                // is so that its rounding errors build up as the rule says.
                u += du;
                v += dv;
            }
            continue;
        }
        const int lanes = frame == kPairs ? 2 : 4;
        std::vector<float> lu(lanes), lv(lanes);
        for (int k = 0; k < lanes; ++k) {
            // Lane 1 uses du as it is, while lanes 2 and 3 take a product made in double and
            // rounded to float before it is added to the start.
            const float ou = k == 0 ? 0.0f : k == 1 ? du : float(double(du) * k);
            const float ov = k == 0 ? 0.0f : k == 1 ? dv : float(double(dv) * k);
            lu[k] = u + ou;
            lv[k] = v + ov;
        }
        const float su = lanes == 2 ? du + du : float(double(du) * 4), sv = lanes == 2 ? dv + dv : float(double(dv) * 4);
        // The loop has no step of its own, because a gap advances by its own length and a group by
        // the number of lanes.
        for (LONG x = run.x0; x < run.x1;) {
            // A gap is looked for only at the head of a group. The next group then starts at the
            // first covered pixel, so groups are not tied to multiples of the lane count.
            if (!full && cov[x] == 0) {
                LONG k = 0;
                while (x + k < run.x1 && cov[x + k] == 0)
                    ++k;
                for (int l = 0; l < lanes; ++l) {
                    // Unlike the scalar jump, the product is rounded to float before the addition,
                    // which makes two roundings instead of one.
                    lu[l] += float(k) * du;
                    lv[l] += float(k) * dv;
                }
                x += k;
                continue;
            }
            // The last group of a run may be cut short: five pixels in four lanes make one whole
            // group and one of a single pixel.
            for (int l = 0; l < lanes && x + l < run.x1; ++l) {
                const DWORD c = full ? 255 : cov[x + l];
                // A zero inside a group only leaves its pixel unpainted. The lane keeps its place,
                // and all lanes advance together below.
                if (c == 0)
                    continue;
                const LONG iu = lanes == 2 ? PairIndex(lu[l], r.uMin, r.uMax) : QuadIndex(lu[l], r.uMin, r.uMax);
                const LONG iv = lanes == 2 ? PairIndex(lv[l], r.vMin, r.vMax) : QuadIndex(lv[l], r.vMin, r.vMax);
                out.push_back({x + l, full ? 0 : 2, c, iu, iv, double(iu), double(iv)});
            }
            for (int l = 0; l < lanes; ++l) {
                lu[l] += su;
                lv[l] += sv;
            }
            x += lanes;
        }
    }
    return out;
}

// The filtered colour and alpha of a bilinear sample, on field values.
struct Filtered {
    DWORD colour, alpha;
};
// Samples the four texels around a coordinate in 256ths. When alpha takes part, each colour is
// weighted by its alpha and the sum is then scaled back by the filtered alpha, so transparent
// neighbours do not tint the result.
Filtered ModelBilinear(int f, const Texture& tex, const Clamp& r, const Pixel& p, bool withAlpha)
{
    // The right and lower neighbours are held at the bounds. At the last column both columns are
    // the same texel, so nothing outside the rectangle is read.
    const LONG i0 = p.iu, j0 = p.iv, i1 = std::min(i0 + 1, r.uMax), j1 = std::min(j0 + 1, r.vMax);
    const int fu = std::clamp(int(std::trunc((p.u - i0) * 256)), 0, 256), fv = std::clamp(int(std::trunc((p.v - j0) * 256)), 0, 256);
    DWORD w[4] = {DWORD((256 - fu) * (256 - fv) / 256), DWORD(fu * (256 - fv) / 256), DWORD((256 - fu) * fv / 256),
                  DWORD(fu * fv / 256)};
    // The four divisions truncate, and the first weight takes what was lost so that the sum is
    // 256. For fu = 1 and fv = 128 the weights are 127, 0, 127, 0, and the first becomes 129.
    w[0] += 256 - (w[0] + w[1] + w[2] + w[3]);
    const LONG ci[4] = {i0, i1, i0, i1}, cj[4] = {j0, j0, j1, j1};
    DWORD a[4], t[4];
    for (int k = 0; k < 4; ++k) {
        a[k] = withAlpha ? tex.Alpha(ci[k], cj[k]) : 255;
        t[k] = tex.Texel(ci[k], cj[k]);
    }
    // Since the weights sum to 256, the mean cannot exceed 255. Alphas 255, 0, 0, 0 at fu = 128
    // and fv = 0 have weights 128, 128, 0, 0 and give 255 * 128 / 256 = 127.
    DWORD A = 255;
    if (withAlpha)
        A = (a[0] == a[1] && a[0] == a[2] && a[0] == a[3]) ? a[0] : std::min<DWORD>(255, (a[0] * w[0] + a[1] * w[1] + a[2] * w[2] + a[3] * w[3]) / 256);
    // A fraction of 0 or 1 counts as none and one of 255 or more as whole, so coordinates within a
    // 256th of a texel avoid the mix.
    const bool uNone = fu <= 1, uWhole = fu >= 255, vNone = fv <= 1, vWhole = fv >= 255;
    std::vector<int> used;
    // With both fractions at an edge one texel is returned untouched, including the bits outside
    // its fields. With only the horizontal one there, two texels of a column are mixed. A vertical
    // edge alone still goes through all four.
    if (uNone || uWhole) {
        const int left = uNone ? 0 : 1;
        if (vNone || vWhole)
            return {t[left + (vNone ? 0 : 2)], A};
        used = {left, left + 2};
    } else {
        used = {0, 1, 2, 3};
    }
    DWORD out = 0;
    for (int c = 0; c < 3; ++c) {
        DWORD sum = 0;
        for (int k : used) {
            // An alpha of 255 leaves the weight alone, because 128 * 255 / 256 would already lose
            // one and give 127.
            const DWORD wk = !withAlpha || a[k] == 255 ? w[k] : w[k] * a[k] / 256;
            // Each product is truncated on its own, so four equal texels can come out darker: 255
            // at four weights of 64 gives 63 each, 252 in total.
            sum += Get(f, c, t[k]) * wk / 256;
        }
        // Undoes the alpha weighting through the reciprocal table and holds the result at the
        // field's maximum, since an overflow would be cut off by the mask in Put. For a filtered
        // alpha of 0 the colour does not matter, as ModelPixel then finds weight 0.
        if (withAlpha && A < 255)
            sum = std::min<DWORD>((sum * KvGfxReciprocalTable[A]) / 256, (1u << FieldOf(f, c).bits) - 1);
        out |= Put(f, c, sum);
    }
    return {out, A};
}

// The axes that select a rule. Mode 0 uses no alpha plane, 1 the texture's, 2 the destination's
// and 3 both.
struct Slot {
    KvGfxTexSpanKind kind;
    int mode, format;
    KvGfxCpuVariant cpu;
};

bool HasOpacity(KvGfxTexSpanKind k)
{
    return k == KvGfxTexSpanNearestOpacity || k == KvGfxTexSpanTranslateOpacity || k == KvGfxTexSpanBilinearOpacity;
}

// Translation is tested first because it steps the same way on each processor. The stub falls
// through to the scalar frame, but ExpectRule asks for pixels of a stub only when the kind is a
// translation.
FrameKind FrameOf(const Slot& s)
{
    if (s.kind == KvGfxTexSpanTranslate || s.kind == KvGfxTexSpanTranslateOpacity)
        return kTranslate;
    return s.cpu == KvGfxCpu3DNow ? kPairs : s.cpu == KvGfxCpuSSE ? kQuads : kScalar;
}

// One pixel by the family's weight rule and the destination-alpha rule.
void ModelPixel(const Slot& s, const Texture& tex, const Clamp& r, const Pixel& p, DWORD o, DWORD& d, BYTE* da)
{
    const int f = s.format;
    const bool packed = s.cpu != KvGfxCpuX87, src = s.mode == 1 || s.mode >= 3, dst = s.mode >= 2;
    const bool opacity = HasOpacity(s.kind);
    // Only the X87 and MMX routines mix four texels. A bilinear kind on another processor keeps
    // the single texel its frame chose.
    const bool filter = (s.kind == KvGfxTexSpanBilinear || s.kind == KvGfxTexSpanBilinearOpacity) &&
                        (s.cpu == KvGfxCpuX87 || s.cpu == KvGfxCpuMMX);
    Filtered sample{tex.Texel(p.iu, p.iv), src ? tex.Alpha(p.iu, p.iv) : 255};
    if (filter)
        sample = ModelBilinear(f, tex, r, p, src);
    DWORD w;
    const DWORD a = sample.alpha;
    if (!opacity) {
        // Classes 0 and 1 both weigh 255 without opacity. A texture alpha is taken as it is at
        // full weight, since 255 * 255 / 256 would turn it into 254; partial products truncate, so
        // alpha 1 at coverage 200 weighs 0.
        const DWORD base = p.cls == 2 ? p.c : 255;
        w = !src ? base : base == 255 ? a : a * base / 256;
    } else if (!src) {
        // Coverage 255 in class 2 still goes through the product: with an opacity of 200 it weighs
        // 255 * 200 / 256 = 199, where a full run weighs 200.
        w = p.cls == 2 ? p.c * o / 256 : o;
    } else if (p.cls == 2) {
        // Coverage and opacity are combined and truncated first, then the texture alpha. Another
        // order of the products can differ by one.
        w = a * (p.c * o / 256) / 256;
    } else {
        // Class 1 with an opaque texel takes the opacity itself, while a full run multiplies:
        // opacity 200 gives 200 in the first case and 199 in the second.
        w = p.cls == 1 && a == 255 ? o : o == 255 ? a : a * o / 256;
    }
    // This must come before the destination alpha is looked at, or a weight of 0 over an empty
    // destination would still copy the colour.
    if (w == 0)
        return;
    if (!dst) {
        // Weight 255 copies the whole pixel, fourth byte or spare bit included; a blend rebuilds
        // it from its fields.
        d = w == 255 ? sample.colour : ModelBlend(f, packed, sample.colour, d, w);
        return;
    }
    // An empty destination has no colour to mix, so the source is taken unblended whatever its
    // weight, and the weight becomes the new alpha.
    if (w == 255 || *da == 0) {
        d = sample.colour;
        *da = BYTE(w);
    } else if (*da == 255) {
        // An opaque destination stays opaque, so the plain blend is enough and its alpha is not
        // written.
        d = ModelBlend(f, packed, sample.colour, d, w);
    } else {
        DWORD na;
        // Called for the packed processors too, because it also yields the new alpha in na, which
        // the packed form needs for its reciprocal.
        const DWORD x87 = RefComposite(f, sample.colour, w, d, *da, na);
        d = packed ? ModelPackedComposite(f, sample.colour, w, d, *da, na) : x87;
        *da = BYTE(na);
    }
}

// ---- the scene --------------------------------------------------------------------------

constexpr LONG kRow = 48;   // pixels of the destination row; a guard pixel follows
// Non-zero so that runs start on either side of the origin; the first run begins at 0 to 4.
constexpr LONG kOrigin = 3;

// The buffers and inputs of one render call. Copying it copies the vectors, which lets the model
// paint one copy and the renderer the other.
struct Scene {
    std::vector<BYTE> dest, destAlpha, coverage;
    std::vector<KvGfxSpan> runs;
    float u0, v0, du, dv;
    BYTE transparency;
};

// Draws everything from the caller's generator, so the order of the draws is part of what the seed
// fixes. Adding or moving a draw changes the scenes that follow.
Scene MakeScene(int f, std::mt19937& rng, bool translate, bool opacity)
{
    Scene s;
    s.dest.resize(size_t(kRow + 1) * kBytes[f]);
    for (BYTE& b : s.dest)
        b = BYTE(rng());
    s.destAlpha.resize(kRow + 1);
    for (BYTE& b : s.destAlpha) {
        const int pick = int(rng() % 4);
        b = pick == 0 ? 0 : pick == 1 ? 255 : BYTE(rng());
    }
    s.coverage.resize(kRow);
    for (LONG x = 0; x < kRow;) {
        // Coverage comes in stretches of 1 to 6 pixels that are all 0, all 255 or random, so gaps
        // and solid parts begin and end inside two-lane and four-lane groups.
        const int pick = int(rng() % 4);
        const LONG n = 1 + LONG(rng() % 6);
        for (LONG k = 0; k < n && x < kRow; ++k, ++x)
            s.coverage[size_t(x)] = pick == 0 ? 0 : pick == 1 ? 255 : BYTE(rng());
    }
    // Every run kind: full, coverage, ignored, empty, reversed, one ending at the row's end.
    const LONG a = LONG(rng() % 5), b = a + 1 + LONG(rng() % 9), c = b + LONG(rng() % 12), d = c + 1 + LONG(rng() % 15);
    // By their ranges a, b, c and d are at most 4, 13, 24 and 39, so the last run always has
    // pixels and ends at the row's end. The run of kind 7 spans the whole row and would spoil it
    // visibly if it were painted.
    s.runs = {{a, b, KV_SPAN_FULL}, {b, c, KV_SPAN_COVERAGE}, {0, kRow, 7}, {c, c, KV_SPAN_FULL},
              {d, d - 3, KV_SPAN_COVERAGE}, {c, d, KV_SPAN_COVERAGE}, {d, kRow, rng() % 2 ? KV_SPAN_FULL : KV_SPAN_COVERAGE}};
    std::uniform_real_distribution<float> start(-4.0f, 16.0f), step(-1.3f, 1.7f);
    s.u0 = start(rng);
    s.v0 = start(rng) * 0.6f;
    // Translation kinds get the unit step they stand for; other kinds get slopes of either sign.
    s.du = translate ? 1.0f : step(rng);
    s.dv = translate ? 0.0f : step(rng) * 0.3f;
    if (!translate && rng() % 8 == 0)
        s.du = float(int(rng() % 5) - 2) * 0.5f;  // coordinates on exact halves and integers
    // Reaches 255, where the opacity is 0 and the row must stay as it was. Kinds without opacity
    // get 0.
    s.transparency = opacity ? BYTE(1 + rng() % 255) : 0;
    return s;
}

// The context holds bare pointers into the texture and the scene, so both must outlive it and
// their vectors must not be resized. Rendering through it changes the scene in place.
KvGfxMapRenderContext MakeContext(Texture& tex, Scene& s, const Clamp& r)
{
    KvGfxMapRenderContext ctx;
    ctx.uMin = r.uMin;
    ctx.vMin = r.vMin;
    ctx.uMax = r.uMax;
    ctx.vMax = r.vMax;
    ctx.originX = kOrigin;
    ctx.destRow = s.dest.data();
    ctx.destAlphaRow = s.destAlpha.data();
    ctx.texBits = tex.colour.data();
    ctx.texPitch = tex.pitch;
    ctx.texAlphaBits = tex.alpha.data();
    ctx.texAlphaPitch = tex.alphaPitch;
    ctx.transparency = s.transparency;
    return ctx;
}

DWORD LoadPixel(const std::vector<BYTE>& row, int f, LONG x)
{
    DWORD v = 0;
    for (int b = 0; b < kBytes[f]; ++b)
        v |= DWORD(row[size_t(x) * kBytes[f] + b]) << (8 * b);
    return v;
}
// Writes only the bytes of the format, so a 24-bit pixel leaves the first byte of its neighbour
// alone.
void StorePixel(std::vector<BYTE>& row, int f, LONG x, DWORD v)
{
    for (int b = 0; b < kBytes[f]; ++b)
        row[size_t(x) * kBytes[f] + b] = BYTE(v >> (8 * b));
}

// For the 13 by 9 texture: a rectangle inside it, the whole of it, and a single texel at column 4,
// row 2.
const Clamp kClamps[] = {{1, 1, 10, 7}, {0, 0, 12, 8}, {4, 2, 4, 2}};

// ---- the tests --------------------------------------------------------------------------

void ExpectRule(const KvGfxTexSpanAxes& axes, KvGfxMapSpanRenderer render, const char* name, std::mt19937& rng)
{
    const Slot s{axes.kind, axes.mode, axes.format, axes.cpu};
    const bool translate = s.kind == KvGfxTexSpanTranslate || s.kind == KvGfxTexSpanTranslateOpacity;
    const bool opacity = HasOpacity(s.kind);
    const bool paints = s.cpu != KvGfxCpuStub || translate;  // the translation kinds' empty slot is their MMX code
    // With three rectangles taken in turn, each one gets eight of the 24 trials.
    for (int trial = 0; trial < 24; ++trial) {
        const int f = s.format;
        Texture tex(f, rng);
        Scene scene = MakeScene(f, rng, translate, opacity);
        const Clamp& r = kClamps[trial % 3];
        // Taken before the render call, so that the model and the renderer start from the same
        // bytes.
        Scene want = scene;
        KvGfxScanLine line{scene.coverage.data(), 0, scene.runs.data(), LONG(scene.runs.size())};
        if (paints)
            for (const Pixel& p : ModelPixels(FrameOf(s), r, line, kOrigin, scene.u0, scene.v0, scene.du, scene.dv)) {
                DWORD d = LoadPixel(want.dest, f, p.x);
                // The context carries a transparency, while the model wants an opacity:
                // transparency 55 is opacity 200.
                ModelPixel(s, tex, r, p, 255u - scene.transparency, d, &want.destAlpha[size_t(p.x)]);
                StorePixel(want.dest, f, p.x, d);
            }
        KvGfxMapRenderContext ctx = MakeContext(tex, scene, r);
        // The return value counts each run handed in, the ignored, empty and reversed ones too, so
        // it is 7 for these scenes.
        EXPECT_EQ(render(&ctx, &line, scene.u0, scene.v0, &scene.du, &scene.dv), LONG(scene.runs.size())) << name;
        // The loop includes index kRow, the guard pixel, which neither side may change.
        for (LONG x = 0; x <= kRow; ++x) {
            ASSERT_EQ(LoadPixel(scene.dest, f, x), LoadPixel(want.dest, f, x)) << name << " trial " << trial << " x " << x;
            ASSERT_EQ(scene.destAlpha[size_t(x)], want.destAlpha[size_t(x)]) << name << " trial " << trial << " alpha x " << x;
        }
    }
}

TEST(KvGfxTexSpans, EverySlotPaintsItsRuleOverEveryRunKind)
{
    // One generator serves all slots in turn, so a slot's scenes depend on the slots before it.
    // Skipping slots to narrow down a failure changes the inputs.
    std::mt19937 rng(16);
    for (int slot = 0; slot < KvGfxTexSpanCount; ++slot)
        ExpectRule(KvGfxTexSpanSlotAxes[slot], KvGfxTexSpanTable[slot], KvGfxTexSpanName(slot), rng);
}

TEST(KvGfxTexSpans, MembersOutsideTheTablePaintTheirRules)
{
    std::mt19937 rng(17);
    const char* const cpus[] = {"X87", "MMX", "3DNow", "Stub", "SSE"};
    const char* const modes[] = {"", "SrcAlpha", "DstAlpha", "SrcDstAlpha"};
    // Indexed by the kind's enum value, as the two lists above are by mode and processor, so their
    // order has to follow the enums.
    const char* const kinds[] = {"Nearest", "NearestOpacity", "TranslateNearest", "TranslateNearestOpacity", "Bilinear",
                                 "BilinearOpacity"};
    for (int m = 0; m < KvGfxTexSpanMemberCount; ++m) {
        const KvGfxTexSpanAxes& a = KvGfxTexSpanMemberAxes[m];
        EXPECT_EQ(std::string("TexSpan") + kinds[a.kind] + modes[a.mode] + KvGfxFormatNames[a.format] + cpus[a.cpu],
                  KvGfxTexSpanMemberNames[m]);
        ExpectRule(a, KvGfxTexSpanMembers[m], KvGfxTexSpanMemberNames[m], rng);
    }
    // Every name of every kind, mode, format and processor is bound once, in a slot or here.
    std::set<std::string> names(std::begin(KvGfxTexSpanMemberNames), std::end(KvGfxTexSpanMemberNames));
    for (int s = 0; s < KvGfxTexSpanCount; ++s)
        names.insert(KvGfxTexSpanName(s));
    // The five kinds in every processor slot, and the filtered opacity kind on the two processors
    // that filter with it.
    EXPECT_EQ(names.size(), size_t(5 * 4 * 4 * 5 + 4 * 4 * 2));
}

TEST(KvGfxTexSpans, MaskAndBumpSlotsPaintTheirRules)
{
    std::mt19937 rng(18);
    // The mask slots come first, one per processor, followed by one bump slot for each format. A
    // mask does not depend on the format, so it takes 32-bit rows that must come through
    // unchanged.
    for (int slot = 0; slot < KvGfxMaskSpanCount + KvGfxBumpSpanCount; ++slot) {
        const bool mask = slot < KvGfxMaskSpanCount;
        const int f = mask ? 3 : slot - KvGfxMaskSpanCount;
        const KvGfxCpuVariant cpu = mask ? (slot == 0 ? KvGfxCpuX87 : slot == 1 ? KvGfxCpuMMX : slot == 2 ? KvGfxCpu3DNow : KvGfxCpuSSE) : KvGfxCpuX87;
        const FrameKind frame = cpu == KvGfxCpu3DNow ? kPairs : cpu == KvGfxCpuSSE ? kQuads : kScalar;
        const KvGfxMapSpanRenderer render = mask ? KvGfxMaskSpanTable[slot] : KvGfxBumpSpanTable[f];
        const char* name = mask ? KvGfxMaskSpanNames[slot] : KvGfxBumpSpanNames[f];
        for (int trial = 0; trial < 24; ++trial) {
            Texture tex(f, rng);
            Scene scene = MakeScene(f, rng, false, false);
            const Clamp& r = kClamps[trial % 3];
            float strength = std::uniform_real_distribution<float>(-2.5f, 2.5f)(rng);
            // Two trials are reserved for strengths a random draw would not produce: one that is
            // not a number and one that overshoots any channel.
            if (trial == 5)
                strength = std::numeric_limits<float>::quiet_NaN();
            if (trial == 6)
                strength = 1e30f;
            Scene want = scene;
            KvGfxScanLine line{scene.coverage.data(), 0, scene.runs.data(), LONG(scene.runs.size())};
            for (const Pixel& p : ModelPixels(frame, r, line, kOrigin, scene.u0, scene.v0, scene.du, scene.dv)) {
                const DWORD h = tex.Alpha(p.iu, p.iv);
                if (mask) {
                    BYTE& a = want.destAlpha[size_t(p.x)];
                    // Two truncating products, so even a full mask lowers the alpha: 255 * 255 /
                    // 256 = 254. At coverage 254 the weight is 253 and the result 252.
                    const DWORD w = p.cls == 2 ? h * p.c / 256 : h;
                    a = BYTE(a * w / 256);
                    continue;
                }
                // Height 128 is level ground and gives no change. Coverage is not part of the
                // product, so coverage 1 moves a pixel as far as 255 does.
                const double product = (double(h) - 128) * strength;
                // The product is clamped while still a double, because 1e30 does not fit in a
                // LONG. The conversion then truncates towards zero.
                const LONG step = std::isnan(product) ? 0 : LONG(std::clamp(product, -255.0, 255.0));
                const DWORD d = LoadPixel(want.dest, f, p.x);
                DWORD out = Fourth(f, d);
                // Channels are stepped at byte scale and held to 0..255. In 565 a step of 8 over
                // 0xF800 takes red from 248 to 255, which narrows back to 31, green from 0 to 8 or
                // field value 2, and blue to 1, giving 0xF841.
                for (int c = 0; c < 3; ++c)
                    out |= Narrow(f, c, DWORD(std::clamp<LONG>(LONG(Widen(f, c, d)) + step, 0, 255)));
                StorePixel(want.dest, f, p.x, out);
            }
            KvGfxMapRenderContext ctx = MakeContext(tex, scene, r);
            ctx.params = &strength;
            ctx.texBits = nullptr;  // the effects read only the 8-bit plane
            EXPECT_EQ(render(&ctx, &line, scene.u0, scene.v0, &scene.du, &scene.dv), LONG(scene.runs.size())) << name;
            ASSERT_EQ(scene.dest, want.dest) << name << " trial " << trial;
            ASSERT_EQ(scene.destAlpha, want.destAlpha) << name << " trial " << trial;
        }
    }
}

KvGfxMapSpanRenderer Named(const std::string& name) { return TexSpanNamed(name); }

// A name that is another member's routine calls that very routine and paints its rule; every
// name of the unselected blocks is bound once, in a slot, a member line or a twin line.
TEST(KvGfxTexSpans, TwinNamesAreTheirTwinsRoutines)
{
    std::mt19937 rng(19);
    std::set<std::string> names(std::begin(KvGfxTexSpanMemberNames), std::end(KvGfxTexSpanMemberNames));
    for (int s = 0; s < KvGfxTexSpanCount; ++s)
        names.insert(KvGfxTexSpanName(s));
    // The number of names before the twins are added. The set grows by the full twin count only if
    // each twin name is new, both to the tables and among the twins.
    const size_t bound = names.size();
    for (const KvGfxTexSpanTwin& t : KvGfxTexSpanTwins) {
        // Compares the function pointers themselves, which is stricter than painting alike: the
        // twin's name must lead to the same routine.
        ASSERT_EQ(t.routine, Named(t.twinName)) << t.name;
        ExpectRule(t.twinAxes, t.routine, t.name, rng);
        names.insert(t.name);
    }
    EXPECT_EQ(names.size(), bound + size_t(KvGfxTexSpanTwinCount));
    // Four modes, five processor slots and four formats in each of the three translation and
    // filtered opacity blocks: every one of their names is bound.
    const char* const cpus[] = {"X87", "MMX", "3DNow", "Stub", "SSE"};
    for (const char* family : {"TexSpanTranslateBilinear", "TexSpanBilinearOpacity", "TexSpanTranslateBilinearOpacity"})
        for (const char* mode : {"", "SrcAlpha", "DstAlpha", "SrcDstAlpha"})
            for (const char* cpu : cpus)
                for (int f = 0; f < 4; ++f) {
                    const std::string name = std::string(family) + mode + KvGfxFormatNames[f] + cpu;
                    EXPECT_EQ(names.count(name), 1u) << name;
                }
    // The names are callable under their own spelling.
    EXPECT_EQ(TexSpanTranslateBilinearSrcDstAlpha32SSE, &TexSpanTranslateNearestSrcDstAlpha32SSE);
    EXPECT_EQ(TexSpanBilinearOpacityDstAlpha565Stub, &TexSpanNearestOpacityDstAlpha565Stub);
    EXPECT_EQ(TexSpanTranslateBilinearOpacity243DNow, &TexSpanTranslateNearestOpacity243DNow);
}

int FormatOfName(const std::string& name) { return TexSpanFormatOfName(name); }

// One pixel painted by a named routine: a 2 x 2 texture of one texel value and alpha (four
// texels for the bilinear cases), the destination pixel and alpha, coverage 255 as a full run.
struct OnePixel {
    // The field order is fixed by the braced rows of the worked values below.
    const char* name;
    // Row by row: top left, top right, bottom left, bottom right.
    DWORD texel[4];
    BYTE texAlpha[4];
    DWORD dest;
    BYTE destAlpha;
    BYTE coverage;
    BYTE transparency;
    float u, v;
    DWORD wantDest;
    BYTE wantAlpha;
};

// Runs one routine over a single pixel and hands back the colour and alpha it left. The row and
// alpha buffers are local, so cases cannot affect each other.
void Paint(const OnePixel& c, DWORD* dest, BYTE* destAlpha)
{
    const int f = FormatOfName(c.name);
    std::vector<BYTE> texels(size_t(4) * 4), alpha(c.texAlpha, c.texAlpha + 4), row(8), alphaRow{c.destAlpha, 0};
    // Rows are 8 bytes apart in each format, matching texPitch below. Copying the low bytes of a
    // DWORD relies on a little-endian machine.
    for (int k = 0; k < 4; ++k)
        memcpy(texels.data() + size_t(k % 2) * kBytes[f] + size_t(k / 2) * 8, &c.texel[k], size_t(kBytes[f]));
    memcpy(row.data(), &c.dest, size_t(kBytes[f]));
    BYTE coverage[1] = {c.coverage};
    KvGfxSpan run{0, 1, c.coverage == 255 ? KV_SPAN_FULL : KV_SPAN_COVERAGE};
    KvGfxScanLine line{coverage, 0, &run, 1};
    KvGfxMapRenderContext ctx;
    // The bounds reach the second column and row, so the bilinear cases can use all four texels.
    ctx.uMax = ctx.vMax = 1;
    ctx.destRow = row.data();
    ctx.destAlphaRow = alphaRow.data();
    ctx.texBits = texels.data();
    ctx.texPitch = 8;
    ctx.texAlphaBits = alpha.data();
    ctx.texAlphaPitch = 2;
    ctx.transparency = c.transparency;
    // With strength 1 the bump step is simply the height less 128: height 255 adds 127, so channel
    // 0x64 becomes 0xE3.
    float strength = 1.0f, du = 1, dv = 0;
    ctx.params = &strength;
    Named(c.name)(&ctx, &line, c.u, c.v, &du, &dv);
    *dest = 0;
    // Only the format's bytes are copied over the zero set above, so the unused high bytes compare
    // equal to the short literals in the table.
    memcpy(dest, row.data(), size_t(kBytes[f]));
    *destAlpha = alphaRow[0];
}

// Equal texels and alphas make the sampling position irrelevant, so such a case checks the weights
// and the mixing alone.
#define T1(t) {t, t, t, t}
#define A1(a) {a, a, a, a}

TEST(KvGfxTexSpans, EffectMembersOutsideTheTables)
{
    std::mt19937 rng(19);
    for (int m = 0; m < KvGfxEffectSpanMemberCount; ++m) {
        const std::string name = KvGfxEffectSpanMemberNames[m];
        const bool stub = name.find("Stub") != std::string::npos;
        // Member 0 is the mask and the rest are bump members cycling through the four formats; the
        // prefix check on the name below guards this layout.
        const int f = m == 0 ? 3 : (m - 1) % 4;
        // The bump members of other processors are the X87 member under their own names.
        const KvGfxMapSpanRenderer twin = m == 0 ? KvGfxMaskSpanTable[0] : KvGfxBumpSpanTable[f];
        EXPECT_EQ(name.rfind(m == 0 ? std::string("MaskSpan") : std::string("BumpSpan") + KvGfxFormatNames[f], 0), 0u) << name;
        Texture tex(f, rng);
        // The second scene is copied from the first in the same declaration, so the routine and
        // its counterpart start from identical rows.
        Scene scene = MakeScene(f, rng, false, false), want = scene;
        KvGfxScanLine line{scene.coverage.data(), 0, scene.runs.data(), LONG(scene.runs.size())};
        float strength = 1.5f;
        KvGfxMapRenderContext ctx = MakeContext(tex, scene, kClamps[0]), twinCtx = MakeContext(tex, want, kClamps[0]);
        ctx.params = twinCtx.params = &strength;
        EXPECT_EQ(KvGfxEffectSpanMembers[m](&ctx, &line, scene.u0, scene.v0, &scene.du, &scene.dv), LONG(scene.runs.size()));
        // A stub must paint nothing, so the untouched copy is already the expected result.
        if (!stub)
            twin(&twinCtx, &line, want.u0, want.v0, &want.du, &want.dv);
        EXPECT_EQ(scene.dest, want.dest) << name;
        EXPECT_EQ(scene.destAlpha, want.destAlpha) << name;
    }
}

TEST(KvGfxTexSpans, WorkedValuesOfTheRules)
{
    // Columns are name, texels, texture alphas, destination, its alpha, coverage, transparency, u,
    // v, and the expected pair. In the 555 row at coverage 128, fields of 31 under 0 become 31 *
    // 128 / 256 = 15, hence 0x3DEF, and the texel's spare top bit is lost in the blend.
    const OnePixel cases[] = {
        // The plain blend and copy, in place and packed.
        {"TexSpanNearest32X87", T1(0x00F0E0D0), A1(255), 0x00102030, 9, 128, 0, 0, 0, 0x00808080, 9},
        {"TexSpanNearest32X87", T1(0xAA112233), A1(255), 0x55000000, 9, 255, 0, 0, 0, 0xAA112233, 9},
        {"TexSpanNearest555X87", T1(0x8000), A1(255), 0x7FFF, 9, 128, 0, 0, 0, 0x3DEF, 9},
        {"TexSpanNearest555SSE", T1(0x8000), A1(255), 0x1234, 9, 255, 0, 0, 0, 0x8000, 9},
        {"TexSpanNearest32MMX", T1(0x07FAFAFA), A1(255), 0x631E140A, 9, 128, 0, 0, 0, 0x638C8782, 9},
        {"TexSpanNearest32SSE", T1(0x55F0E0D0), A1(255), 0xAA102030, 9, 128, 0, 0, 0, 0xAA808080, 9},
        // The texture alpha: 0 leaves the pixel, 255 at coverage 200 weighs 199.
        {"TexSpanNearestSrcAlpha32X87", T1(0x00FFFFFF), A1(0), 0x12345678, 9, 255, 0, 0, 0, 0x12345678, 9},
        {"TexSpanNearestSrcAlpha24X87", T1(0xFFFFFF), A1(255), 0x000000, 9, 200, 0, 0, 0, 0xC6C6C6, 9},
        // A weight of 0 touches nothing, whatever the mode and processor.
        {"TexSpanNearestSrcAlpha32X87", T1(0x00FFFFFF), A1(1), 0xAA123456, 9, 200, 0, 0, 0, 0xAA123456, 9},
        {"TexSpanNearestSrcDstAlpha32SSE", T1(0x00000000), A1(1), 0xAAFFFFFF, 128, 200, 0, 0, 0, 0xAAFFFFFF, 128},
        {"TexSpanNearestOpacity32X87", T1(0x00FFFFFF), A1(255), 0xAA123456, 9, 255, 255, 0, 0, 0xAA123456, 9},
        {"TexSpanNearestOpacityDstAlpha32MMX", T1(0x00FFFFFF), A1(255), 0xAA123456, 100, 255, 255, 0, 0, 0xAA123456, 100},
        // The x87 composite over a destination alpha.
        {"TexSpanNearestDstAlpha32X87", T1(0x00FF0000), A1(255), 0x000000FF, 128, 128, 0, 0, 0, 0x00A90053, 192},
        {"TexSpanNearestDstAlpha32X87", T1(0x00FFFFFF), A1(255), 0x00FFFFFF, 1, 1, 0, 0, 0, 0x00FEFE7F, 2},
        {"TexSpanNearestDstAlpha32X87", T1(0x00FF0000), A1(255), 0x000000FF, 100, 254, 0, 0, 0, 0x00FD0000, 255},
        {"TexSpanNearestDstAlpha32X87", T1(0xAA112233), A1(255), 0x00000000, 0, 100, 0, 0, 0, 0xAA112233, 100},
        {"TexSpanNearestDstAlpha555X87", T1(0x7C00), A1(255), 0x001F, 128, 128, 0, 0, 0, 0x5009, 192},
        {"TexSpanNearestDstAlpha555X87", T1(0xFC00), A1(255), 0x0000, 250, 254, 0, 0, 0, 0x7800, 255},
        {"TexSpanNearestSrcDstAlpha32X87", T1(0x00FF0000), A1(128), 0x000000FF, 128, 255, 0, 0, 0, 0x00A90053, 192},
        // The packed composite: multiples of 4, at most 252.
        {"TexSpanNearestDstAlpha32MMX", T1(0x00FF0000), A1(255), 0x000000FF, 128, 128, 0, 0, 0, 0x00A80050, 192},
        {"TexSpanNearestDstAlpha32SSE", T1(0x00FF0000), A1(255), 0x000000FF, 100, 254, 0, 0, 0, 0x00FC0000, 255},
        {"TexSpanNearestDstAlpha323DNow", T1(0x00FFFFFF), A1(255), 0x00FFFFFF, 1, 1, 0, 0, 0, 0x007C7C7C, 2},
        {"TexSpanNearestDstAlpha555MMX", T1(0x7C00), A1(255), 0x001F, 128, 128, 0, 0, 0, 0x500A, 192},
        {"TexSpanNearestDstAlpha32SSE", T1(0x00FFFFFF), A1(255), 0x00FFFFFF, 254, 200, 0, 0, 0, 0x00FCFCFC, 255},
        // Constant opacity, plain, texture alpha and over a destination alpha.
        {"TexSpanNearestOpacity32X87", T1(0x00F0C0A0), A1(255), 0xAA102030, 9, 255, 127, 0, 0, 0x00807068, 9},
        {"TexSpanNearestOpacity32MMX", T1(0x00F0C0A0), A1(255), 0xAA102030, 9, 255, 127, 0, 0, 0xAA807068, 9},
        {"TexSpanNearestOpacity24X87", T1(0x0000FF), A1(255), 0x000000, 9, 255, 1, 0, 0, 0x0000FD, 9},
        {"TexSpanNearestOpacity24SSE", T1(0x0000C8), A1(255), 0x000064, 9, 2, 1, 0, 0, 0x000064, 9},
        {"TexSpanNearestOpacity24SSE", T1(0x000032), A1(255), 0x000064, 9, 2, 1, 0, 0, 0x000063, 9},
        {"TexSpanNearestOpacitySrcAlpha24X87", T1(0x0000FF), A1(128), 0x000000, 9, 255, 55, 0, 0, 0x000063, 9},
        {"TexSpanNearestOpacityDstAlpha32X87", T1(0x00C86432), A1(255), 0x000A141E, 128, 255, 127, 0, 0, 0x0088492B, 192},
        {"TexSpanNearestOpacityDstAlpha32MMX", T1(0x00C86432), A1(255), 0x000A141E, 128, 255, 127, 0, 0, 0x00884828, 192},
        {"TexSpanTranslateNearestOpacity24X87", T1(0x000000FF), A1(255), 0x000000, 9, 255, 55, 0, 0, 0x0000C7, 9},
        {"TexSpanTranslateNearestOpacitySrcAlpha32MMX", T1(0x22A0C0E0), A1(128), 0x11604020, 9, 255, 127, 0, 0, 0x11706050, 9},
        // Bilinear: the four-texel sum, the two-texel column, the filtered alpha.
        {"TexSpanBilinear32X87", T1(0x00FFFFFF), A1(255), 0, 9, 255, 0, 0.5f, 0.5f, 0x00FCFCFC, 9},
        {"TexSpanBilinear32X87", T1(0xAA112233), A1(255), 0, 9, 255, 0, 0.0f, 0.0f, 0xAA112233, 9},
        {"TexSpanBilinear24X87", {0x000000, 0x000000, 0x0000FF, 0x000000}, A1(255), 0, 9, 255, 0, 0.004f, 0.5f, 0x00007E, 9},
        {"TexSpanBilinearDstAlpha32X87", T1(0x00FFFFFF), A1(255), 0, 128, 128, 0, 0.0f, 0.0f, 0x00A9A9A9, 192},
        {"TexSpanBilinearSrcAlpha32X87", {0x00FF0000, 0x0000FF00, 0, 0}, {255, 0, 0, 0}, 0, 9, 255, 0, 0.5f, 0.0f, 0x007E0000, 9},
        {"TexSpanBilinearSrcDstAlpha32X87", T1(0x00FFFFFF), A1(128), 0x00FFFFFF, 128, 255, 0, 0.0f, 0.0f, 0x00FEFEFD, 192},
        // Alpha mask and bump map.
        {"MaskSpanX87", T1(0), A1(255), 0x1234, 255, 255, 0, 0, 0, 0x1234, 254},
        {"MaskSpanSSE", T1(0), A1(128), 0x1234, 200, 255, 0, 0, 0, 0x1234, 100},
        {"MaskSpan3DNow", T1(0), A1(255), 0x1234, 255, 254, 0, 0, 0, 0x1234, 252},
        {"MaskSpanMMX", T1(0), A1(255), 0x1234, 200, 128, 0, 0, 0, 0x1234, 99},
        {"BumpSpan32X87", T1(0), A1(255), 0x07C86432, 9, 255, 0, 0, 0, 0x07FFE3B1, 9},
        {"BumpSpan32X87", T1(0), A1(0), 0x07C86432, 9, 1, 0, 0, 0, 0x07480000, 9},
        {"BumpSpan555X87", T1(0), A1(136), 0x7C00, 9, 255, 0, 0, 0, 0x7C21, 9},
        {"BumpSpan565X87", T1(0), A1(136), 0xF800, 9, 255, 0, 0, 0, 0xF841, 9},
        {"BumpSpan555X87", T1(0), A1(128), 0xFFFF, 9, 255, 0, 0, 0, 0x7FFF, 9},
    };
    for (const OnePixel& c : cases) {
        DWORD d;
        BYTE a;
        Paint(c, &d, &a);
        EXPECT_EQ(d, c.wantDest) << c.name << " dest " << std::hex << c.dest << " coverage " << std::dec << int(c.coverage);
        EXPECT_EQ(a, c.wantAlpha) << c.name << " coverage " << int(c.coverage);
    }
}

// The columns a full run of 32-bit texels valued by their column takes.
std::vector<LONG> Columns(const std::string& name, LONG width, LONG uMin, LONG uMax, float u0, float du, LONG n,
                          const std::vector<BYTE>& cov = {})
{
    // One row of texels that hold their own column number, so the painted colours show which texel
    // each pixel took. The context gets no texture alpha, so only names that do not read it may be
    // passed.
    std::vector<DWORD> texels(static_cast<size_t>(width));
    for (LONG i = 0; i < width; ++i)
        texels[size_t(i)] = DWORD(i) | 0x01000000u;
    // All ones marks a pixel as unpainted, which no texel value equals; it is reported as -1. One
    // pixel beyond the run serves as a guard.
    std::vector<DWORD> row(size_t(n) + 1, 0xFFFFFFFFu);
    std::vector<BYTE> alpha(size_t(n) + 1, 255), coverage = cov.empty() ? std::vector<BYTE>(size_t(n), 255) : cov;
    KvGfxSpan run{0, n, cov.empty() ? KV_SPAN_FULL : KV_SPAN_COVERAGE};
    KvGfxScanLine line{coverage.data(), 0, &run, 1};
    KvGfxMapRenderContext ctx;
    ctx.uMin = uMin;
    ctx.uMax = uMax;
    ctx.destRow = reinterpret_cast<BYTE*>(row.data());
    ctx.destAlphaRow = alpha.data();
    ctx.texBits = reinterpret_cast<BYTE*>(texels.data());
    ctx.texPitch = width * 4;
    float dv = 0;
    Named(name)(&ctx, &line, u0, 0.5f, &du, &dv);
    EXPECT_EQ(row[size_t(n)], 0xFFFFFFFFu) << name << " wrote past the run";
    std::vector<LONG> out;
    // The column is read back from the low 16 bits, which strips the marker bit and limits the
    // width to 65536.
    for (LONG x = 0; x < n; ++x)
        out.push_back(row[size_t(x)] == 0xFFFFFFFFu ? -1 : LONG(row[size_t(x)] & 0xFFFF));
    return out;
}

TEST(KvGfxTexSpans, EachProcessorFrameChoosesItsTexels)
{
    using V = std::vector<LONG>;
    // Truncation, rounding to nearest with ties to even, and the pair stepping.
    EXPECT_EQ(Columns("TexSpanNearest32X87", 8, 0, 7, 0.6f, 0.5f, 4), (V{0, 1, 1, 2}));
    EXPECT_EQ(Columns("TexSpanNearest32SSE", 8, 0, 7, 0.6f, 0.5f, 4), (V{1, 1, 2, 2}));
    EXPECT_EQ(Columns("TexSpanNearestOpacity32SSE", 8, 0, 7, 0.6f, 0.5f, 1), (V{1}));
    // The coordinates run 0, 0.5, 1, 1.5 and so on. Ties go to the even column, so 1.5 and 2.5
    // both take column 2 and even columns come up three times, while truncation below takes each
    // column twice.
    EXPECT_EQ(Columns("TexSpanNearest32SSE", 10, 0, 9, 0.0f, 0.5f, 12), (V{0, 0, 1, 2, 2, 2, 3, 4, 4, 4, 5, 6}));
    EXPECT_EQ(Columns("TexSpanNearest323DNow", 10, 0, 9, 0.0f, 0.5f, 12), (V{0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5}));
    // The bilinear members of 3DNow! and SSE are their processor's nearest code: one texel, not four.
    EXPECT_EQ(Columns("TexSpanBilinear323DNow", 8, 3, 4, 3.5f, 0.0f, 3), (V{3, 3, 3}));
    EXPECT_EQ(Columns("TexSpanBilinear32SSE", 8, 3, 4, 3.5f, 0.0f, 3), (V{4, 4, 4}));
    EXPECT_EQ(Columns("TexSpanBilinear32Stub", 8, 3, 4, 3.5f, 0.0f, 3), (V{-1, -1, -1}));
    // The pair chain departs from the per-pixel chain at one pixel of this run.
    const V x87 = Columns("TexSpanNearest32X87", 400, 0, 399, 76.2408447265625f, 1.7565966844558716f, 160);
    const V pairs = Columns("TexSpanNearest323DNow", 400, 0, 399, 76.2408447265625f, 1.7565966844558716f, 160);
    // Pixel 153 lies at about 345.0001. The scalar chain gets there by 153 float additions and has
    // sunk below 345; the second lane needs only 76 additions of the doubled step and stays above
    // it.
    for (LONG x = 0; x < 160; ++x)
        EXPECT_EQ(pairs[size_t(x)], x87[size_t(x)] + (x == 153 ? 1 : 0)) << x;
    EXPECT_EQ(pairs[153], 345);
    // An empty clamp rectangle: the maximum wins except where the high bound is applied first.
    EXPECT_EQ(Columns("TexSpanNearest32X87", 8, 5, 2, 0.5f, 1.0f, 3), (V{2, 2, 2}));
    EXPECT_EQ(Columns("TexSpanNearest323DNow", 8, 5, 2, 0.5f, 1.0f, 3), (V{5, 5, 5}));
    EXPECT_EQ(Columns("TexSpanNearest32SSE", 8, 5, 3, 0.5f, 1.0f, 3), (V{3, 3, 3}));
    // Coordinates that are no numbers or infinite read inside the rectangle on every processor.
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (const char* name : {"TexSpanNearest32X87", "TexSpanNearest32MMX", "TexSpanNearest323DNow", "TexSpanNearest32SSE",
                             "TexSpanBilinear32X87", "TexSpanNearestOpacity32SSE"}) {
        // Adding a step to a value that is not a number or is infinite leaves it so, hence the low
        // bound repeats for the whole run.
        EXPECT_EQ(Columns(name, 8, 2, 6, nan, 1.0f, 3), (V{2, 2, 2})) << name;
        EXPECT_EQ(Columns(name, 8, 2, 6, -inf, 1.0f, 2), (V{2, 2})) << name;
    }
    EXPECT_EQ(Columns("TexSpanNearest32SSE", 8, 2, 6, 0.0f, nan, 5), (V{2, 2, 2, 2, 2}));
    // (A run start of 0 * infinity is no number either.)
    EXPECT_EQ(Columns("TexSpanNearest32X87", 8, 2, 6, 0.0f, inf, 3), (V{2, 2, 2}));
    // Only the start falls back to the low bound here. The columns are then counted as integers
    // and move on, unlike the repeated column of the stepping frames.
    EXPECT_EQ(Columns("TexSpanTranslateNearest32X87", 8, 2, 6, nan, 1.0f, 3), (V{2, 3, 4}));
    // A gap of ten zero coverage bytes is jumped in one step: 10 * 0.7 is 7, ten float steps
    // stay below it.
    std::vector<BYTE> gap(11, 255), none(11, 255);
    std::fill(gap.begin(), gap.begin() + 10, 0);
    EXPECT_EQ(Columns("TexSpanNearest32X87", 12, 0, 11, 0.0f, 0.7f, 11, gap)[10], 7);
    EXPECT_EQ(Columns("TexSpanNearest32X87", 12, 0, 11, 0.0f, 0.7f, 11, none)[10], 6);
    // Translation: one texel per pixel from the truncated start, held inside the rectangle.
    EXPECT_EQ(Columns("TexSpanTranslateNearest32SSE", 8, 0, 7, 3.7f, 1.0f, 7), (V{3, 4, 5, 6, 7, 7, 7}));
    // The start -2.5 truncates to -2, and the columns -2 to 1 are all held at 1. The step of 2 has
    // no effect, as translation moves one column per pixel.
    EXPECT_EQ(Columns("TexSpanTranslateNearestOpacity32X87", 8, 1, 7, -2.5f, 2.0f, 4), (V{1, 1, 1, 1}));
}

// Rows wider than 32767 bytes and byte offsets beyond 2^24 address the clamped texel exactly on
// every processor (the pair and quad arithmetic alone would wrap or round there), and a texture
// whose last row ends at the end of its storage is read to its last byte and no further: every
// 32-bit routine that paints, in the table, among the members and under the twin names.
TEST(KvGfxTexSpans, WideAndTallTexturesAddressTheirTexels)
{
    // Collected first so that each routine runs against both pitches; the names are kept only for
    // the failure messages.
    std::vector<std::pair<std::string, KvGfxMapSpanRenderer>> routines;
    for (int slot = 0; slot < KvGfxTexSpanCount; ++slot)
        if (KvGfxTexSpanSlotAxes[slot].format == Format32)
            routines.emplace_back(KvGfxTexSpanName(slot), KvGfxTexSpanTable[slot]);
    for (int m = 0; m < KvGfxTexSpanMemberCount; ++m) {
        const KvGfxTexSpanAxes& a = KvGfxTexSpanMemberAxes[m];
        // Stubs are left out because the checks below expect painted pixels.
        if (a.format == Format32 && !TexSpanPaintsNothing(a))
            routines.emplace_back(KvGfxTexSpanMemberNames[m], KvGfxTexSpanMembers[m]);
    }
    for (const KvGfxTexSpanTwin& t : KvGfxTexSpanTwins) {
        if (t.twinAxes.format == Format32 && !TexSpanPaintsNothing(t.twinAxes))
            routines.emplace_back(t.name, t.routine);
    }
    // An odd pitch past 2^24 puts row 1 where a float offset cannot hold it.
    for (const LONG pitch : {LONG(40000), LONG(17000001)}) {
        const LONG rows = 2, width = 4;
        std::vector<BYTE> storage(size_t(pitch) * (rows - 1) + size_t(width) * 4);
        // Checked indexes: gcc 12 at -O3 cannot bound storage.data() + offset here and warns falsely.
        for (LONG j = 0; j < rows; ++j)
            for (LONG i = 0; i < width; ++i) {
                const DWORD t = DWORD(j * 16 + i);
                memcpy(&storage.at(size_t(j) * pitch + size_t(i) * 4), &t, 4);
            }
        std::vector<BYTE> alpha(size_t(pitch) * (rows - 1) + width, 255);
        for (const auto& [name, routine] : routines) {
            DWORD row[3] = {0, 0, 0xEEEEEEEE};
            BYTE destAlpha[3] = {0, 0, 0xEE};  // empty: every mode takes the texel whole
            KvGfxSpan run{0, 2, KV_SPAN_FULL};
            // A full run has no use for coverage, so a null pointer must be accepted.
            KvGfxScanLine line{nullptr, 0, &run, 1};
            KvGfxMapRenderContext ctx;
            ctx.uMax = width - 1;
            ctx.vMax = rows - 1;
            ctx.destRow = reinterpret_cast<BYTE*>(row);
            ctx.destAlphaRow = destAlpha;
            ctx.texBits = storage.data();
            ctx.texPitch = pitch;
            ctx.texAlphaBits = alpha.data();
            ctx.texAlphaPitch = pitch;
            float du = 1, dv = 0;
            // Starts at column 2 of row 1, so the two pixels take texels 18 and 19, the last two
            // of the storage. Whole coordinates leave the filtered kinds no neighbour to mix in.
            routine(&ctx, &line, 2.0f, 1.0f, &du, &dv);
            EXPECT_EQ(row[0], 1u * 16 + 2) << name << " pitch " << pitch;
            EXPECT_EQ(row[1], 1u * 16 + 3) << name << " pitch " << pitch;
            EXPECT_EQ(row[2], 0xEEEEEEEEu) << name;
            EXPECT_EQ(destAlpha[2], 0xEE) << name;
        }
    }
}

// A fully covered run of the filtered 32-bit renderers is painted four pixels a step; the same
// run given as coverage 255 is painted pixel by pixel through the rule the model above checks.
// The two must agree byte for byte, fourth bytes and destination alpha included, over long runs:
// fractions on every 256th (the no-share and whole-share edges), coordinates that are no numbers
// or infinite, clamp rectangles that are empty or cut the texture, rows stored bottom up, and
// bounds too large for float lanes.
TEST(KvGfxTexSpans, FilteredFullRunsMatchThePixelRule)
{
    constexpr LONG kW = 64, kH = 40, kLine = 300;
    std::mt19937 rng(32);
    std::vector<DWORD> texels(size_t(kW) * kH);
    for (DWORD& t : texels)
        t = DWORD(rng());
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case {
        // May be empty or reach beyond the texture; in the latter case the coordinates must stay
        // inside by themselves.
        Clamp clamp;
        float u0, v0, du, dv;
        bool bottomUp;
    };
    // In the case with uMax at 2^24 the run covers at most 296 steps of 0.17 from 1.5, so u stays
    // near 52 and below the width of 64. Lengthening the line or the step there would read outside
    // the texels.
    std::vector<Case> cases = {
        {{0, 0, kW - 1, kH - 1}, 3.0f, 2.0f, 1.0f / 256, 1.0f / 128, false},
        {{0, 0, kW - 1, kH - 1}, 7.99f, 1.0f, -1.0f / 256, 3.0f / 256, true},
        {{5, 3, 20, 30}, -6.0f, 40.0f, 0.43f, -0.12f, false},
        {{30, 20, 10, 5}, 12.5f, 7.25f, 0.3f, 0.2f, false},
        {{2, 2, 2, 9}, 0.0f, 0.0f, 0.05f, 0.07f, true},
        {{0, 0, kW - 1, kH - 1}, nan, 4.5f, 0.2f, 0.1f, false},
        {{0, 0, kW - 1, kH - 1}, 3.5f, -inf, 0.2f, 0.0f, false},
        {{0, 0, kW - 1, kH - 1}, 1.0f, 1.0f, inf, 0.1f, false},
        {{0, 0, 1 << 24, kH - 1}, 1.5f, 2.5f, 0.17f, 0.1f, false},
    };
    std::uniform_real_distribution<float> start(-8.0f, 70.0f), step(-0.9f, 0.9f);
    for (int k = 0; k < 24; ++k)
        cases.push_back({{0, 0, kW - 1, kH - 1}, start(rng), start(rng) * 0.5f, step(rng), step(rng) * 0.5f, k % 2 == 1});
    for (const char* name : {"TexSpanBilinear32X87", "TexSpanBilinearDstAlpha32X87", "TexSpanBilinear32MMX",
                             "TexSpanBilinearDstAlpha32MMX"}) {
        const KvGfxMapSpanRenderer render = Named(name);
        for (size_t n = 0; n < cases.size(); ++n) {
            const Case& c = cases[n];
            // The start is 0 to 6 and the end at most 298, so pixels remain on the right that
            // neither path may touch.
            const LONG x0 = LONG(rng() % 7), x1 = x0 + 1 + LONG(rng() % (kLine - 8));
            std::vector<DWORD> fast(kLine + 1), slow(kLine + 1);
            std::vector<BYTE> fastAlpha(kLine + 1), slowAlpha(kLine + 1), coverage(kLine, 255);
            for (LONG x = 0; x <= kLine; ++x) {
                fast[size_t(x)] = slow[size_t(x)] = DWORD(rng());
                // A third of the alphas are forced to 255, since opaque, empty and partial
                // destinations follow different branches.
                fastAlpha[size_t(x)] = slowAlpha[size_t(x)] = BYTE(rng() % 3 == 0 ? 255 : rng());
            }
            // Both paths share this setup and differ only in the run's kind, so a difference in
            // the output comes from the renderer's two ways of painting.
            const auto paint = [&](std::vector<DWORD>& row, std::vector<BYTE>& alpha, BYTE kind) {
                KvGfxSpan run{x0, x1, kind};
                KvGfxScanLine line{coverage.data(), 0, &run, 1};
                KvGfxMapRenderContext ctx;
                ctx.uMin = c.clamp.uMin;
                ctx.vMin = c.clamp.vMin;
                ctx.uMax = c.clamp.uMax;
                ctx.vMax = c.clamp.vMax;
                ctx.originX = 2;
                ctx.destRow = reinterpret_cast<BYTE*>(row.data());
                ctx.destAlphaRow = alpha.data();
                // Bottom-up rows use a negative pitch with the base at the start of the last
                // stored row, so texture row 0 is stored last.
                ctx.texPitch = c.bottomUp ? -kW * 4 : kW * 4;
                ctx.texBits = reinterpret_cast<BYTE*>(texels.data() + (c.bottomUp ? size_t(kH - 1) * kW : 0));
                float du = c.du, dv = c.dv;
                render(&ctx, &line, c.u0, c.v0, &du, &dv);
            };
            // The comparison holds because these kinds have no constant opacity. With one,
            // coverage 255 could weigh one less than a full run and the rows would differ.
            paint(fast, fastAlpha, KV_SPAN_FULL);
            paint(slow, slowAlpha, KV_SPAN_COVERAGE);
            for (LONG x = 0; x <= kLine; ++x) {
                ASSERT_EQ(fast[size_t(x)], slow[size_t(x)]) << name << " case " << n << " x " << x;
                ASSERT_EQ(fastAlpha[size_t(x)], slowAlpha[size_t(x)]) << name << " case " << n;
            }
        }
    }
}

// A texture whose last texel ends its storage, with no readable byte after it: runs held at the
// last column and row read that texel and nothing past it (a read past it would fault).
TEST(KvGfxTexSpans, FilteredFullRunsReadNothingPastTheLastTexel)
{
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    void* const map = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(map, MAP_FAILED);
    // The second page is made inaccessible, so touching a byte there ends the test with a fault
    // instead of passing unnoticed.
    ASSERT_EQ(mprotect(static_cast<BYTE*>(map) + page, page, PROT_NONE), 0);
    constexpr LONG kW = 8, kH = 4;
    // Counts 32 texels, or 128 bytes, back from the page boundary, so the last texel ends exactly
    // where access stops.
    DWORD* const texels = reinterpret_cast<DWORD*>(static_cast<BYTE*>(map) + page) - kW * kH;
    for (LONG i = 0; i < kW * kH; ++i)
        texels[i] = 0x01020304u * DWORD(i + 1);
    for (const char* name : {"TexSpanBilinear32X87", "TexSpanBilinearDstAlpha32MMX"}) {
        std::vector<DWORD> row(41, 0xEEEEEEEEu);
        // Zero alphas make the destination-alpha routine take the colour whole, so both names can
        // be checked against the bare texel.
        std::vector<BYTE> alpha(41, 0);
        KvGfxSpan run{0, 40, KV_SPAN_FULL};
        KvGfxScanLine line{nullptr, 0, &run, 1};
        KvGfxMapRenderContext ctx;
        ctx.uMax = kW - 1;
        ctx.vMax = kH - 1;
        ctx.destRow = reinterpret_cast<BYTE*>(row.data());
        ctx.destAlphaRow = alpha.data();
        ctx.texBits = reinterpret_cast<BYTE*>(texels);
        ctx.texPitch = kW * 4;
        // The row coordinate starts on the last row and u reaches the last column after four
        // pixels. From there on the right and lower neighbours would lie past the texture, and the
        // clamp has to hold them at the final texel.
        float du = 0.25f, dv = 0.125f;
        Named(name)(&ctx, &line, 6.0f, 3.0f, &du, &dv);
        EXPECT_EQ(row[39], texels[kW * kH - 1]) << name;
        EXPECT_EQ(row[40], 0xEEEEEEEEu) << name;
    }
    munmap(map, 2 * page);
}

}  // namespace
