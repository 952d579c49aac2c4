/*
 * Computes the rows for stacks of repeated outlines, each copy's opacity following from its place
 * in the stack.
 */
#include "KvTextEffectsMoreSpecial.h"

#include "platform/win32/KvWinKernel.h"

BYTE KvLoopOpacity(int i, int n)
{
    // The 192.0 keeps the division fractional. With n = 4 the layers get 112, 160, 208 and 256.
    LONG opacity = KvFtol(192.0 / n * i) + 64;
    // Clamped before the cast, because 256 would wrap to 0 in a BYTE.
    return static_cast<BYTE>(opacity < 0 ? 0 : opacity > 255 ? 255 : opacity);
}

std::vector<KvLayerRecipe> KvJitteredOutlines(int n, LONG oddBlend, LONG evenBlend)
{
    std::vector<KvLayerRecipe> rows;
    for (int i = 1; i <= n; ++i) {
        rows.push_back({.width = 1.5f, .paint = KvLayerPaint::Colour2, .blendId = i % 2 ? oddBlend : evenBlend,
                        .opacity = KvLoopOpacity(i, n), .letters = KvPSLetterRandomJitter});
    }
    return rows;
}
