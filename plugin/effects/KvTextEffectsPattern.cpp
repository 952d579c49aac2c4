/*
 * Crosses the header's nine families with its eight kinds to define 72 effects from eight shared
 * layer tables. The tables name KvFamilyBitmap rather than one pattern, and each definition passes
 * its family's bitmap beside the table.
 */
#include "KvTextEffectsPattern.h"

namespace {

using enum KvLayerPaint;

// The kinds' recipes over the family's bitmap, bottom layer first.
constexpr KvLayerRecipe kReliefBody = {
    .filled = true, .textureId = KvFamilyBitmap, .textureTile = true, .textureDepth = 10};
constexpr KvLayerRecipe kBlendBody = {.filled = true, .blendId = KvFamilyBitmap, .blendTile = true};
constexpr KvLayerRecipe kBlendBand = {.width = 6.0f, .blendId = KvFamilyBitmap, .blendTile = true};
constexpr KvLayerRecipe kUnderlay = {.filled = true, .paint = Colour2};
// As wide as kBlendBand, so colour 2 backs the whole band without a rim beyond it.
constexpr KvLayerRecipe kUnderBand = {.width = 6.0f, .paint = Colour2};
constexpr KvLayerRecipe kOutline = {.width = 3.0f, .paint = Colour2};

constexpr KvLayerRecipe kTextureFlat[] = {kReliefBody};
constexpr KvLayerRecipe kTextureFlatOutline[] = {kReliefBody, kOutline};
constexpr KvLayerRecipe kBlendFlat[] = {kBlendBody};
constexpr KvLayerRecipe kBlendFlatOutline[] = {kBlendBody, kOutline};
constexpr KvLayerRecipe kBlendOutline[] = {kBlendBand};
constexpr KvLayerRecipe kBlendFlatDuo[] = {kUnderlay, kBlendBody};
constexpr KvLayerRecipe kBlendFlatOutlineDuo[] = {kUnderlay, kBlendBody, kOutline};
constexpr KvLayerRecipe kBlendOutlineDuo[] = {kUnderBand, kBlendBand};

#define KV_PATTERN_FAMILY_CONSTANTS(family, bitmap) constexpr LONG k##family##Bitmap = bitmap;
KV_PATTERN_FAMILIES(KV_PATTERN_FAMILY_CONSTANTS)
#undef KV_PATTERN_FAMILY_CONSTANTS

}  // namespace

// KV_PATTERN_KINDS passes on no bitmap, so it is found by pasted name: Diagonal with BlendFlat
// defines DiagonalBlendFlat from kBlendFlat and kDiagonalBitmap, 1271. A new kind therefore needs
// a table called k plus its name.
#define KV_PATTERN_DEFINE_MEMBER(family, kind) KV_DEFINE_TEXT_EFFECT_ROWS(family##kind, k##kind, k##family##Bitmap)
#define KV_PATTERN_DEFINE_FAMILY(family, bitmap) KV_PATTERN_KINDS(KV_PATTERN_DEFINE_MEMBER, family)
KV_PATTERN_FAMILIES(KV_PATTERN_DEFINE_FAMILY)
#undef KV_PATTERN_DEFINE_FAMILY
#undef KV_PATTERN_DEFINE_MEMBER
