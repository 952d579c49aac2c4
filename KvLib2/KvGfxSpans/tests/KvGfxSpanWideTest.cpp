// The AVX2 composites on their own, over their whole input domain where it is small: the divisor
// for every composited alpha, and both composites for every weight and destination alpha with
// every destination channel value, against the scalar rules they stand for. The row steps around
// them are checked by the colour and blit span comparisons.
#include <gtest/gtest.h>

#include "KvGfxSpans/blit/KvGfxBlitSpanArithmetic.h"
#include "KvGfxSpans/blit/KvGfxBlitSpanWide.h"
#include "KvGfxSpans/core/KvGfxReciprocalTable.h"
#include "KvGfxSpans/core/KvGfxSpanBlend.h"
#include "KvGfxSpans/core/KvGfxSpanWide512.h"
#include "platform/win32/KvWinCpu.h"

#if KV_GFX_BLIT_SPAN_WIDE

namespace {

using namespace KvGfxSpanFormat;
namespace W = KvGfxSpanWide;
namespace BW = KvGfxBlitSpanWide;

struct Lanes16 {
    WORD v[16];
};

#pragma GCC push_options
#pragma GCC target("avx2")

__m256i Load(const Lanes16& l) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(l.v)); }
Lanes16 Store(__m256i v)
{
    Lanes16 l;
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(l.v), v);
    return l;
}

Lanes16 Reciprocals(const Lanes16& a) { return Store(W::CompositeReciprocal(Load(a))); }

// Channel planes b, g, r of source and destination; w: weights; ad: destination alphas.
struct CompositeIn {
    Lanes16 s[3], d[3], w, ad;
};
struct CompositeOut {
    Lanes16 c[3], alpha;
};

CompositeOut Composite(const CompositeIn& in, bool packed)
{
    const __m256i sb = Load(in.s[0]), sg = Load(in.s[1]), sr = Load(in.s[2]), w = Load(in.w);
    const __m256i db = Load(in.d[0]), dg = Load(in.d[1]), dr = Load(in.d[2]), ad = Load(in.ad);
    const W::Composited out = packed ? BW::CompositePacked(sb, sg, sr, w, db, dg, dr, ad) : W::CompositeOver(sb, sg, sr, w, db, dg, dr, ad);
    return {{Store(out.b), Store(out.g), Store(out.r)}, Store(out.alpha)};
}

#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("avx2,avx512f,avx512bw,avx512vl,avx512vbmi")

namespace W512 = KvGfxSpanWide512;

// The same sixteen lanes twice over the thirty-two of an AVX-512 step, and the first sixteen back.
W512::V Load512(const Lanes16& l) { return _mm512_broadcast_i64x4(Load(l)); }
Lanes16 Store512(W512::V v) { return Store(_mm512_castsi512_si256(v)); }

CompositeOut Composite512(const CompositeIn& in, bool packed)
{
    static const W512::Reciprocals reciprocal;
    const W512::V sb = Load512(in.s[0]), sg = Load512(in.s[1]), sr = Load512(in.s[2]), w = Load512(in.w);
    const W512::V db = Load512(in.d[0]), dg = Load512(in.d[1]), dr = Load512(in.d[2]), ad = Load512(in.ad);
    const W512::Composited out = packed ? W512::CompositePacked(reciprocal, sb, sg, sr, w, db, dg, dr, ad)
                                        : W512::CompositeOver(reciprocal, sb, sg, sr, w, db, dg, dr, ad);
    return {{Store512(out.b), Store512(out.g), Store512(out.r)}, Store512(out.alpha)};
}

#pragma GCC pop_options

TEST(KvGfxSpanWide, CompositeReciprocalIsTheTableEntryForEveryAlpha)
{
    if (!KvWinCpuExecutesAvx2())
        GTEST_SKIP() << "no AVX2";
    for (int first = 0; first < 256; first += 16) {
        Lanes16 a;
        for (int k = 0; k < 16; ++k)
            a.v[k] = WORD(first + k);
        const Lanes16 r = Reciprocals(a);
        for (int k = 0; k < 16; ++k) {
            const int alpha = first + k;
            if (alpha == 0)
                continue;  // no composite divides by 0
            EXPECT_EQ(r.v[k], alpha == 255 ? 256u : KvGfxReciprocalTable[alpha]) << "alpha " << alpha;
        }
    }
}

// Every weight, destination alpha and destination channel value (sixteen a step), under source
// values that run the other way or scattered, against the x87 composite
// (KvGfxSpanBlend::Composite) and the MMX half's packed one, with AVX2 and, where the processor
// has it, AVX-512.
TEST(KvGfxSpanWide, CompositesMatchThePixelRulesOverTheirWholeDomain)
{
    if (!KvWinCpuExecutesAvx2())
        GTEST_SKIP() << "no AVX2";
    using Mmx = KvGfxBlitSpanArithmetic::Arithmetic<KvGfxSpanCpu::MMX>;
    int failures = 0;
    // The AVX2 composites, then the AVX-512 ones (the AVX2 ones again without them).
    for (const bool wider : {false, KvWinCpuExecutesAvx512()})
        for (const bool packed : {false, true})
            for (int w = 0; w < 256; ++w)
                for (int ad = 0; ad < 256; ++ad)
                    for (int first = 0; first < 256; first += 16) {
                        CompositeIn in;
                        DWORD source[16], destination[16];
                        for (int k = 0; k < 16; ++k) {
                            const int d = first + k;
                            in.w.v[k] = WORD(w);
                            in.ad.v[k] = WORD(ad);
                            destination[k] = source[k] = 0;
                            for (int c = 0; c < 3; ++c) {
                                const int dc = (d + 85 * c) & 255;
                                const int sc = ad % 2 ? 255 - dc : (dc * 37 + 11 * c + w) & 255;
                                in.d[c].v[k] = WORD(dc);
                                in.s[c].v[k] = WORD(sc);
                                destination[k] |= DWORD(dc) << (8 * c);
                                source[k] |= DWORD(sc) << (8 * c);
                            }
                        }
                        const CompositeOut out = wider ? Composite512(in, packed) : Composite(in, packed);
                        for (int k = 0; k < 16 && failures < 10; ++k) {
                            DWORD want;
                            BYTE wantAlpha;
                            if (packed) {
                                BYTE s[4], d[4];
                                memcpy(s, &source[k], 4);
                                memcpy(d, &destination[k], 4);
                                wantAlpha = BYTE(ad);
                                Mmx::Composite<Pixel32>(s, d, &wantAlpha, DWORD(w));
                                memcpy(&want, d, 4);
                            } else {
                                const DWORD aPrime = KvGfxSpanBlend::CompositeAlpha(DWORD(w), DWORD(ad));
                                if (aPrime == 0)
                                    continue;  // the composite is left out there
                                want = KvGfxSpanBlend::Composite<Pixel32>(source[k], DWORD(w), destination[k], DWORD(ad), aPrime);
                                wantAlpha = BYTE(aPrime);
                            }
                            const DWORD got = DWORD(out.c[0].v[k]) | DWORD(out.c[1].v[k]) << 8 | DWORD(out.c[2].v[k]) << 16;
                            const bool lanesAreBytes = out.c[0].v[k] < 256 && out.c[1].v[k] < 256 && out.c[2].v[k] < 256;
                            if (!lanesAreBytes || got != (want & 0xFFFFFF) || out.alpha.v[k] != wantAlpha) {
                                ++failures;
                                ADD_FAILURE() << (wider ? "AVX-512 " : "AVX2 ") << (packed ? "packed" : "over") << " weight " << w << " alpha " << ad << " source " << std::hex
                                              << source[k] << " destination " << destination[k] << ": " << got << " alpha " << std::dec
                                              << out.alpha.v[k] << ", want " << std::hex << want << " alpha " << std::dec << int(wantAlpha);
                            }
                        }
                    }
    EXPECT_EQ(failures, 0);
}

}  // namespace

#endif
