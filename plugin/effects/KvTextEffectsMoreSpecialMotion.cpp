// Motion effects: layers whose letters are slanted, fanned, stretched or trailed by letter
// callbacks, under or beside the headline as it stands.
#include "KvTextEffectsMoreSpecial.h"

namespace {

using enum KvLayerPaint;

constexpr LONG kTwoRowStripes = 1270;

// A striped slanted outline with the slanted face moved one unit against it.
constexpr KvLayerRecipe kRacer[] = {
    {.width = 4.0f, .blendId = kTwoRowStripes, .blendTile = true, .letters = KvPSLetterItalic},
    {.filled = true, .letters = KvPSLetterNudgeItalic},
};

// A faint, blurred, transformed copy of the face.
constexpr KvLayerRecipe Ghost(KvLayerPaint paint, LONG blur, BYTE opacity, KvPSLetterCallback letters)
{
    return {.filled = true, .paint = paint, .glowBlur = blur, .opacity = opacity, .letters = letters};
}

constexpr KvLayerRecipe kFace = {.filled = true};

// Less twisted, less blurred and more opaque towards the top.
constexpr KvLayerRecipe kTwister[] = {
    Ghost(Colour2, 5, 64, KvPSLetterTwist30), Ghost(Colour2, 3, 128, KvPSLetterTwist20),
    Ghost(Colour2, 1, 192, KvPSLetterTwist10), kFace,
    {.width = 1.5f, .paint = Colour2},
};

constexpr KvLayerRecipe kEcho[] = {
    Ghost(Colour1, 5, 64, KvPSLetterEchoUp20),   Ghost(Colour1, 5, 64, KvPSLetterEchoUp15),
    Ghost(Colour1, 5, 64, KvPSLetterEchoUp10),   Ghost(Colour1, 5, 64, KvPSLetterEchoDown20),
    Ghost(Colour1, 5, 64, KvPSLetterEchoDown15), Ghost(Colour1, 5, 64, KvPSLetterEchoDown10),
    kFace,
};

// The farthest copy of the trail is the faintest.
constexpr KvLayerRecipe kInMotion[] = {
    Ghost(Colour1, 5, 20, KvPSLetterTrail13), Ghost(Colour1, 5, 64, KvPSLetterTrail9),
    Ghost(Colour1, 5, 64, KvPSLetterTrail5),  Ghost(Colour1, 5, 64, KvPSLetterTrail2),
    kFace,
};

}  // namespace

KV_DEFINE_TEXT_EFFECT_ROWS(Racer, kRacer)
KV_DEFINE_TEXT_EFFECT_ROWS(Twister, kTwister)
KV_DEFINE_TEXT_EFFECT_ROWS(Echo, kEcho)
KV_DEFINE_TEXT_EFFECT_ROWS(InMotion, kInMotion)
