// The form of every fixed-recipe effect class: KvTextEffect<Name>, derived from KvPSTextEffect
// with no data of its own, whose constructor sets the display name and thumbnail id and runs
// its own Build once, and its creator CreateTextEffect<Name>.
#pragma once

#include <new>

#include "plugin/effects/KvTextEffectLayers.h"
#include "plugin/headline/KvPSTextEffect.h"

// A new, fully built effect, or null when there was no memory for it. A build that runs out
// of memory part way leaves nothing behind (the effect's destructor deletes what it appended),
// so the catalogue only ever sees a whole effect or none.
template <class Effect>
KvPSTextEffect* KvCreateTextEffect() noexcept
{
    try {
        return new (std::nothrow) Effect();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// The class and its creator's declaration, without the closing semicolon.
#define KV_TEXT_EFFECT_CLASS(Name)                     \
    class KvTextEffect##Name : public KvPSTextEffect { \
    public:                                            \
        KvTextEffect##Name();                          \
        void Build() override;                         \
    };                                                 \
    KvPSTextEffect* CreateTextEffect##Name()

#define KV_DECLARE_TEXT_EFFECT(Name) KV_TEXT_EFFECT_CLASS(Name);

// The members and creator of a class declared with KV_TEXT_EFFECT_CLASS; BUILD is the body of
// its Build.
#define KV_TEXT_EFFECT_MEMBERS(Name, displayName, thumbnail, BUILD)       \
    KvTextEffect##Name::KvTextEffect##Name()                              \
    {                                                                     \
        SetThumbnailId(thumbnail);                                        \
        SetDisplayName(displayName);                                      \
        KvTextEffect##Name::Build();                                      \
    }                                                                     \
    void KvTextEffect##Name::Build() { BUILD; }                           \
    KvPSTextEffect* CreateTextEffect##Name() { return KvCreateTextEffect<KvTextEffect##Name>(); }

// The class's members and creator; the variable part is the recipe, its layers bottom first.
#define KV_DEFINE_TEXT_EFFECT(Name, displayName, thumbnail, ...) \
    KV_TEXT_EFFECT_MEMBERS(Name, displayName, thumbnail, KvAppendLayers(*this, {__VA_ARGS__}))

// The same, for a recipe given as an expression: a span of rows, or the rows of a family's shared
// recipe and the family's bitmap (KvAppendLayers).
#define KV_DEFINE_TEXT_EFFECT_ROWS(Name, displayName, thumbnail, ...) \
    KV_TEXT_EFFECT_MEMBERS(Name, displayName, thumbnail, KvAppendLayers(*this, __VA_ARGS__))
