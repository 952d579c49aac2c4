// Draws out/texture-spans.png: a glyph pair through each texture family the selection rule picks
// on this processor (nearest, bilinear, translation-only, constant opacity, bump map, alpha
// mask), from outlines of a system font through the real scan converter, for a person to look at.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "KvGfxFillTestApp.h"
#include "KvGfxLib2/KvGfxBrushRender.h"
#include "KvGfxLib2/KvGfxDrawParams.h"
#include "KvGfxLib2/KvGfxTextureMapper2.h"
#include "KvGfxSpans/texture/KvGfxTextureSpanTable.h"
#include "KvImage/KvReviewPng.h"
#include "KvUtil2/KvMatrixList.h"
#include "KvVector/tests/KvGlyphOutlines.h"

namespace {

constexpr int kPanelW = 200, kPanelH = 150, kW = kPanelW * 3, kH = kPanelH * 2, kTex = 64;

struct Picture {
    std::vector<DWORD> pixels = std::vector<DWORD>(size_t(kW) * kH);
    std::vector<BYTE> alpha = std::vector<BYTE>(size_t(kW) * kH);
    std::vector<DWORD> texture = std::vector<DWORD>(size_t(kTex) * kTex);
    std::vector<BYTE> heights = std::vector<BYTE>(size_t(kTex) * kTex);
    std::vector<BYTE> bumps = std::vector<BYTE>(size_t(kTex) * kTex);
};

struct Job {
    Picture* picture;
    KvGfxMapSpanRenderer render;
    KvGfxMapRenderContext ctx;
    float a, b, c, d, e, f;  // u = a x + b y + c, v = d x + e y + f
};

void DrawLine(void* context, KvGfxScanLine* line)
{
    auto* job = static_cast<Job*>(context);
    job->ctx.destRow = reinterpret_cast<BYTE*>(job->picture->pixels.data() + size_t(line->y) * kW);
    job->ctx.destAlphaRow = job->picture->alpha.data() + size_t(line->y) * kW;
    job->ctx.originX = 0;
    const float y = float(line->y) + 0.5f;
    float du = job->a, dv = job->d;
    job->render(&job->ctx, line, job->a * 0.5f + job->b * y + job->c, job->d * 0.5f + job->e * y + job->f, &du, &dv);
}

}  // namespace

TEST(KvGfxTexSpanPicture, EachFamilyPaintsAGlyph)
{
    const char* font = KvFindTestFont();
    if (!font)
        GTEST_SKIP() << "no test font";
    KvTextOutlines text(font, "Ag", 96, false);
    ASSERT_TRUE(text.ok);
    KvInterfacePtr<IKvPolygon> glyphs = text.ToPolygon();

    KvGfxFillTestApp env;
    KvInterfacePtr<IKvPolygonRenderer> renderer;
    ASSERT_TRUE(env.app.GetSingleton(CLSID_KvPolygonRenderer, IID_IKvPolygonRenderer, &renderer, 0, true));
    KvGfxRegion clip(KvRect(0, 0, kW, kH));
    KvGfxDrawParams params(&clip);

    Picture pic;
    for (int j = 0; j < kTex; ++j)
        for (int i = 0; i < kTex; ++i) {
            // Marble-like bands of colour and round bumps.
            const double t = std::sin(i * 0.25 + 3.0 * std::sin(j * 0.15));
            const BYTE r = BYTE(150 + 100 * t), g = BYTE(90 + 60 * std::cos(j * 0.3)), b = BYTE(120 - 100 * t);
            pic.texture[size_t(j) * kTex + i] = (DWORD(r) << 16) | (DWORD(g) << 8) | b;
            pic.heights[size_t(j) * kTex + i] = BYTE(128 + 120 * std::sin(i * 0.4) * std::sin(j * 0.4));
            // Round bumps that all stand above the neutral height, so the bump-mapped glyph is
            // lighter than its grey ground everywhere and no stroke of it fades into the ground.
            pic.bumps[size_t(j) * kTex + i] = BYTE(180 + 72 * std::fabs(std::sin(i * 0.4) * std::sin(j * 0.4)));
        }
    // A checked background; the bump-map panel shades a flat grey.
    const auto background = [](int x, int y) -> DWORD {
        if (y >= kPanelH && x >= kPanelW && x < 2 * kPanelW)
            return 0x707070;
        return ((x / 10 + y / 10) % 2) ? 0xE8E8E8 : 0xC8C8D0;
    };
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            pic.pixels[size_t(y) * kW + x] = background(x, y);

    const int dir = KvGfxTexSpanDirectory(KvGfxSpanVariant());
    ASSERT_GE(dir, 0);
    const auto textured = [&](KvGfxTexSpanKind kind) {
        const int slot = KvGfxTexSpanSlot(dir, kind, 0, Format32);
        return slot < 0 ? nullptr : KvGfxTexSpanTable[slot];
    };
    struct Panel {
        KvGfxMapSpanRenderer render;
        bool mask;
    } panels[6] = {
        {textured(KvGfxTexSpanNearest), false},
        {textured(KvGfxTexSpanBilinear), false},
        {textured(KvGfxTexSpanTranslate), false},
        {textured(KvGfxTexSpanNearestOpacity), false},
        {KvGfxBumpSpanTable[KvGfxBumpSpanSlot(Format32)], false},
        {KvGfxMaskSpanTable[KvGfxMaskSpanSlot(dir)], true},
    };
    float strength = 0.8f;
    for (int p = 0; p < 6; ++p) {
        const float ox = float(p % 3 * kPanelW + 30), oy = float(p / 3 * kPanelH - 64);
        KvMatrixList move;
        KvMatrix4x4 step;
        step.SetIdentity();
        step.Translate(ox, oy, 0.0f);
        move.AppendStep(step);
        KvInterfacePtr<IKvPolygon> placed = glyphs->Clone(true);
        placed->Transform(move);
        Job job{&pic, panels[p].render, KvGfxMapRenderContext(), 0, 0, 0, 0, 0, 0};
        job.ctx.uMax = job.ctx.vMax = kTex - 1;
        job.ctx.texBits = reinterpret_cast<BYTE*>(pic.texture.data());
        job.ctx.texPitch = kTex * 4;
        job.ctx.texAlphaBits = p == 4 ? pic.bumps.data() : pic.heights.data();
        job.ctx.texAlphaPitch = kTex;
        job.ctx.params = &strength;
        job.ctx.transparency = p == 3 ? 128 : 0;
        if (p == 2) {
            // One texel per pixel, repeated at the edges beyond the 64 x 64 texture.
            job.a = job.e = 1.0f;
            job.c = -ox - 20.0f;
            job.f = -oy - 30.0f;
        } else {
            // A quarter-turn-ish placement at a third of a texel per pixel (a twelfth for the
            // bilinear panel, so the filtering shows).
            const float s = p == 1 ? 0.12f : 0.33f, r = 0.35f;
            job.a = s * std::cos(r);
            job.b = -s * std::sin(r);
            job.d = s * std::sin(r);
            job.e = s * std::cos(r);
            job.c = -(job.a * ox + job.b * oy) + (p == 1 ? 20.0f : 2.0f);
            job.f = -(job.d * ox + job.e * oy) + (p == 1 ? 14.0f : 4.0f);
        }
        if (panels[p].mask) {
            // A layer over the panel, faded through the mask inside the glyphs; it reaches from
            // above the ascender to below the descender, so no part of a glyph falls outside it.
            for (int y = p / 3 * kPanelH + 8; y < (p / 3 + 1) * kPanelH - 4; ++y)
                for (int x = p % 3 * kPanelW + 10; x < (p % 3 + 1) * kPanelW - 10; ++x)
                    pic.alpha[size_t(y) * kW + x] = 255;
            job.ctx.texAlphaBits = pic.heights.data();
        }
        KvGfxRenderPolygon(renderer, {.polygon = placed, .params = &params}, DrawLine, &job);
        if (panels[p].mask)
            // The masked layer shown as dark blue over the background by its alpha.
            for (int y = p / 3 * kPanelH; y < (p / 3 + 1) * kPanelH; ++y)
                for (int x = p % 3 * kPanelW; x < (p % 3 + 1) * kPanelW; ++x) {
                    DWORD& px = pic.pixels[size_t(y) * kW + x];
                    const DWORD a = pic.alpha[size_t(y) * kW + x];
                    const auto mix = [&](DWORD c, DWORD b) { return (c * a + b * (255 - a)) / 255; };
                    px = (mix(0x20, (px >> 16) & 0xFF) << 16) | (mix(0x30, (px >> 8) & 0xFF) << 8) | mix(0x90, px & 0xFF);
                }
    }
    // Every panel changed pixels inside its glyphs.
    for (int p = 0; p < 6; ++p) {
        int changed = 0;
        for (int y = p / 3 * kPanelH; y < (p / 3 + 1) * kPanelH; ++y)
            for (int x = p % 3 * kPanelW; x < (p % 3 + 1) * kPanelW; ++x)
                changed += pic.pixels[size_t(y) * kW + x] != background(x, y);
        EXPECT_GT(changed, 1500) << p;
    }

    std::vector<uint8_t> rgb;
    rgb.reserve(pic.pixels.size() * 3);
    for (DWORD px : pic.pixels)
        rgb.insert(rgb.end(), {uint8_t(px >> 16), uint8_t(px >> 8), uint8_t(px)});
    EXPECT_TRUE(KvWriteReviewPng(std::string(KV_SOURCE_DIR) + "/out", "texture-spans", kW, kH, rgb.data()));
}
