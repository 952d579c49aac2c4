// The samplers of the texture span families: what colour and what texture alpha a pixel takes
// at its texel position. A sampler is made per pixel from the render context and the position
// the frame found; Alpha is asked before Colour, so a transparent texel costs no colour read.
//
//   Nearest         the one texel at the position.
//   Bilinear        the 2 x 2 texels from the position to the right and down, weighted in 256ths
//                   from the fractions; a fraction under 2/256 counts as none, one of 255/256 as
//                   a whole step, and a texel taken whole keeps every byte.
//   BilinearAlpha   the same with the texture's alpha: the alpha filtered by the four weights,
//                   the colour weights scaled by each texel's own alpha and the sum divided by
//                   the filtered alpha, so a transparent texel lends no colour to its neighbours.
//
// No sampler reads outside the clamp rectangle: a neighbour past its edge is the edge texel.
#pragma once

#include <cstddef>

#include "KvGfxSpans/core/KvGfxReciprocalTable.h"
#include "KvGfxSpans/core/KvGfxSpanBlend.h"
#include "KvGfxSpans/core/KvGfxSpanFormat.h"
#include "KvGfxSpans/core/KvGfxTexFrame.h"

namespace KvGfxTexSpan {

using KvGfxTex::TexelPosition;

template <class F>
inline const BYTE* TexelAt(const KvGfxMapRenderContext& c, LONG i, LONG j)
{
    return c.texBits + ptrdiff_t(i) * F::bytes + ptrdiff_t(j) * c.texPitch;
}
inline BYTE TexelAlphaAt(const KvGfxMapRenderContext& c, LONG i, LONG j)
{
    return c.texAlphaBits[ptrdiff_t(i) + ptrdiff_t(j) * c.texAlphaPitch];
}

template <class F>
struct Nearest {
    const KvGfxMapRenderContext& c;
    const TexelPosition& p;
    Nearest(const KvGfxMapRenderContext& context, const TexelPosition& position) : c(context), p(position) {}
    DWORD Alpha() const { return TexelAlphaAt(c, p.iu, p.iv); }
    DWORD Colour() const { return F::Load(TexelAt<F>(c, p.iu, p.iv)); }
};

// The fraction of a clamped coordinate past its index in 256ths, truncated, never below 0 (a
// negative coordinate truncates toward zero and takes no share of its neighbour).
inline int Fraction(double u, LONG i)
{
    const double f = (u - double(i)) * 256.0;
    return f <= 0 ? 0 : f >= 256 ? 256 : int(f);
}

inline LONG Neighbour(LONG i, LONG lo, LONG hi)
{
    const LONG n = i < hi ? i + 1 : i;
    return n < lo && lo <= hi ? lo : n;
}

// The four weights, the remainder of their truncations given to the top-left one.
struct Weights {
    DWORD w00, w10, w01, w11;
    Weights(int fu, int fv)
    {
        w00 = DWORD(((256 - fu) * (256 - fv)) >> 8);
        w10 = DWORD((fu * (256 - fv)) >> 8);
        w01 = DWORD(((256 - fu) * fv) >> 8);
        w11 = DWORD((fu * fv) >> 8);
        w00 += 256 - (w00 + w10 + w01 + w11);
    }
};

inline bool NoShare(int f) { return f <= 1; }
inline bool WholeShare(int f) { return f >= 255; }

// The 2 x 2 neighbourhood of a position.
template <class F>
struct Neighbourhood {
    LONG i0, j0, i1, j1;
    int fu, fv;
    Neighbourhood(const KvGfxMapRenderContext& c, const TexelPosition& p)
        : i0(p.iu), j0(p.iv), i1(Neighbour(p.iu, c.uMin, c.uMax)), j1(Neighbour(p.iv, c.vMin, c.vMax)),
          fu(Fraction(p.u, p.iu)), fv(Fraction(p.v, p.iv))
    {
    }
};

template <class F>
struct Bilinear {
    const KvGfxMapRenderContext& c;
    Neighbourhood<F> n;
    Bilinear(const KvGfxMapRenderContext& context, const TexelPosition& position) : c(context), n(context, position) {}

    DWORD Texel(LONG i, LONG j) const { return F::Load(TexelAt<F>(c, i, j)); }
    // A texel weighted by k in 256ths: each field floored on its own, in place.
    static DWORD Term(DWORD t, DWORD k) { return KvGfxSpanBlend::Weighted<F>(t, k); }
    DWORD Alpha() const { return 255; }
    DWORD Colour() const
    {
        const Weights w(n.fu, n.fv);
        if (NoShare(n.fu)) {
            if (NoShare(n.fv))
                return Texel(n.i0, n.j0);
            if (WholeShare(n.fv))
                return Texel(n.i0, n.j1);
            return Term(Texel(n.i0, n.j0), w.w00) + Term(Texel(n.i0, n.j1), w.w01);
        }
        if (WholeShare(n.fu)) {
            if (NoShare(n.fv))
                return Texel(n.i1, n.j0);
            if (WholeShare(n.fv))
                return Texel(n.i1, n.j1);
            return Term(Texel(n.i1, n.j0), w.w10) + Term(Texel(n.i1, n.j1), w.w11);
        }
        return Term(Texel(n.i0, n.j0), w.w00) + Term(Texel(n.i1, n.j0), w.w10) + Term(Texel(n.i0, n.j1), w.w01) +
               Term(Texel(n.i1, n.j1), w.w11);
    }
};

template <class F>
struct BilinearAlpha {
    const KvGfxMapRenderContext& c;
    Neighbourhood<F> n;
    DWORD a00, a10, a01, a11, filtered;
    Weights w;

    BilinearAlpha(const KvGfxMapRenderContext& context, const TexelPosition& position)
        : c(context), n(context, position), a00(TexelAlphaAt(c, n.i0, n.j0)), a10(TexelAlphaAt(c, n.i1, n.j0)),
          a01(TexelAlphaAt(c, n.i0, n.j1)), a11(TexelAlphaAt(c, n.i1, n.j1)), w(n.fu, n.fv)
    {
        if (a00 == a10 && a00 == a01 && a00 == a11)
            filtered = a00;
        else {
            const DWORD sum = (a00 * w.w00 + a10 * w.w10 + a01 * w.w01 + a11 * w.w11) >> 8;
            filtered = sum > 255 ? 255 : sum;
        }
    }

    DWORD Alpha() const { return filtered; }

    DWORD Texel(LONG i, LONG j) const { return F::Load(TexelAt<F>(c, i, j)); }
    static DWORD Scaled(DWORD weight, DWORD a) { return a == 255 ? weight : (weight * a) >> 8; }

    // The weighted sum of up to four texels, divided by the filtered alpha field by field; a
    // quotient one above its field's maximum (an opaque texel is weighted at 256/256 while the
    // filtered alpha counts it at 255/256) is held at the maximum rather than wrapping to 0.
    DWORD Sum(const DWORD* t, const DWORD* k, int count) const
    {
        const DWORD masks[3] = {F::blue, F::green, F::red};
        DWORD out = 0;
        for (DWORD m : masks) {
            const int shift = __builtin_ctz(m);
            DWORD f = 0;
            for (int i = 0; i < count; ++i)
                f += (((t[i] & m) >> shift) * k[i]) >> 8;
            if (filtered < 255) {
                f = (f * KvGfxReciprocalTable[filtered]) >> 8;
                if (f > (m >> shift))
                    f = m >> shift;
            }
            out |= f << shift;
        }
        return out;
    }

    DWORD Colour() const
    {
        const DWORD k00 = Scaled(w.w00, a00), k10 = Scaled(w.w10, a10), k01 = Scaled(w.w01, a01),
                    k11 = Scaled(w.w11, a11);
        if (NoShare(n.fu)) {
            if (NoShare(n.fv))
                return Texel(n.i0, n.j0);
            if (WholeShare(n.fv))
                return Texel(n.i0, n.j1);
            const DWORD t[2] = {Texel(n.i0, n.j0), Texel(n.i0, n.j1)}, k[2] = {k00, k01};
            return Sum(t, k, 2);
        }
        if (WholeShare(n.fu)) {
            if (NoShare(n.fv))
                return Texel(n.i1, n.j0);
            if (WholeShare(n.fv))
                return Texel(n.i1, n.j1);
            const DWORD t[2] = {Texel(n.i1, n.j0), Texel(n.i1, n.j1)}, k[2] = {k10, k11};
            return Sum(t, k, 2);
        }
        const DWORD t[4] = {Texel(n.i0, n.j0), Texel(n.i1, n.j0), Texel(n.i0, n.j1), Texel(n.i1, n.j1)},
                    k[4] = {k00, k10, k01, k11};
        return Sum(t, k, 4);
    }
};

}  // namespace KvGfxTexSpan
