// What the effect render tests share: an effect drawn as the dialog draws a picked one (its
// clone through the layer manager over a headline), the digest that pins what it drew, and the
// check of pinned digests under the two processors whose span arithmetic differs.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "KvUtil2/tests/KvForcedProcessorScope.h"
#include "plugin/headline/KvPSLayerMan.h"
#include "plugin/headline/tests/KvPSHeadlineTestSupport.h"

// The composed surface row by row; no pixels when the manager composed none.
struct KvEffectRender {
    LONG width = 0, height = 0;
    std::vector<KvPSPixel> pixels;

    const KvPSPixel& At(LONG x, LONG y) const { return pixels[(size_t)(y * width + x)]; }
    // Pixels with some alpha.
    int Inked() const
    {
        int n = 0;
        for (const KvPSPixel& p : pixels)
            n += p.alpha != 0;
        return n;
    }
    // Pixels with some alpha that are not opaque: edges, glows, patterns that let through.
    int PartlyInked() const
    {
        int n = 0;
        for (const KvPSPixel& p : pixels)
            n += p.alpha != 0 && p.alpha != 255;
        return n;
    }
    // Pixels with some alpha whose colour passes the test.
    template <class Test>
    int Inked(Test test) const
    {
        int n = 0;
        for (const KvPSPixel& p : pixels)
            n += p.alpha != 0 && test(p.colour);
        return n;
    }
};

// A colour's channels (COLORREF keeps red in the lowest byte).
inline int KvRedOf(COLORREF c) { return int(c & 0xFF); }
inline int KvGreenOf(COLORREF c) { return int((c >> 8) & 0xFF); }
inline int KvBlueOf(COLORREF c) { return int((c >> 16) & 0xFF); }
// Within two levels on every channel: what the processors' rounding may make of one colour.
inline bool KvNearColour(COLORREF a, COLORREF b)
{
    const auto near = [](int x, int y) { return x - y <= 2 && y - x <= 2; };
    return near(KvRedOf(a), KvRedOf(b)) && near(KvGreenOf(a), KvGreenOf(b)) && near(KvBlueOf(a), KvBlueOf(b));
}

// A clone of the effect composed by the manager over the headline at width x height.
inline void KvComposeEffect(KvPSLayerMan& man, KvPSTransformedPolygonGroup* headline, KvPSTextEffect& prototype,
                            LONG width, LONG height, COLORREF colour1, COLORREF colour2)
{
    man.SetTextItem(headline);
    man.SetPrimaryColour(colour1);
    man.SetSecondaryColour(colour2);
    man.SetSize(KvRect(0, 0, width, height));
    man.SetEffect(prototype.Clone());
    man.Update();
}

inline KvEffectRender KvRenderEffect(KvPSTransformedPolygonGroup* headline, KvPSTextEffect& prototype, LONG width,
                                     LONG height, COLORREF colour1, COLORREF colour2)
{
    KvPSLayerMan man;
    KvComposeEffect(man, headline, prototype, width, height, colour1, colour2);
    KvEffectRender r;
    if (KvInterfacePtr<IKvGfxSurface> s = man.GetSurface()) {
        r.width = width;
        r.height = height;
        for (LONG y = 0; y < height; ++y)
            for (LONG x = 0; x < width; ++x)
                r.pixels.push_back(KvPSReadPixel(s, x, y));
    }
    man.Clear();
    return r;
}

// FNV-1a over red, green, blue and alpha of every pixel, row by row.
inline uint64_t KvEffectDigest(const KvEffectRender& r)
{
    uint64_t h = 1469598103934665603ull;
    for (const KvPSPixel& p : r.pixels)
        for (BYTE b : {BYTE(p.colour), BYTE(p.colour >> 8), BYTE(p.colour >> 16), p.alpha}) {
            h ^= b;
            h *= 1099511628211ull;
        }
    return h;
}

// An effect and the digests of its pixels under the SSE and the x87 processor.
struct KvPinnedEffect {
    KvPSTextEffect* (*create)();
    uint64_t sse, x87;
};

// Each effect drawn at width x height over the headline must give its digest under each processor.
inline void KvExpectPinnedDigests(KvPSTransformedPolygonGroup* headline, std::initializer_list<KvPinnedEffect> cases,
                                  LONG width, LONG height, COLORREF colour1, COLORREF colour2)
{
    for (KvForcedProcessor processor : {KvProcessorSSE, KvProcessorX87}) {
        KvForcedProcessorScope forced(processor);
        for (const KvPinnedEffect& c : cases) {
            std::unique_ptr<KvPSTextEffect> effect(c.create());
            ASSERT_TRUE(effect);
            const uint64_t digest = KvEffectDigest(KvRenderEffect(headline, *effect, width, height, colour1, colour2));
            EXPECT_EQ(digest, processor == KvProcessorSSE ? c.sse : c.x87)
                << effect->GetDisplayName().GetText() << " processor " << processor << std::hex << " 0x" << digest;
        }
    }
}
