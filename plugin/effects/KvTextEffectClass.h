// The form of every fixed-recipe effect class: KvTextEffect<Name>, derived from KvPSTextEffect
// with no data of its own, whose constructor sets the display name and thumbnail id and runs
// its own Build once, and its creator CreateTextEffect<Name>. The catalogue's lists
// (KvTextEffectCategories.h) name every class; its family file gives its recipe.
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

// The class and its creator's declaration, from the class's catalogue line.
#define KV_DECLARE_TEXT_EFFECT(Name, displayName, thumbnail) \
    class KvTextEffect##Name : public KvPSTextEffect {      \
    public:                                                 \
        KvTextEffect##Name();                               \
        void Build() override;                              \
    };                                                      \
    KvPSTextEffect* CreateTextEffect##Name();

// The constructor and the creator of a class, from its catalogue line: the constructor sets the
// thumbnail id and display name and runs the class's own Build once.
#define KV_TEXT_EFFECT_MEMBERS(Name, displayName, thumbnail)                                       \
    KvTextEffect##Name::KvTextEffect##Name()                                                       \
    {                                                                                              \
        SetThumbnailId(thumbnail);                                                                 \
        SetDisplayName(displayName);                                                               \
        KvTextEffect##Name::Build();                                                               \
    }                                                                                              \
    KvPSTextEffect* CreateTextEffect##Name() { return KvCreateTextEffect<KvTextEffect##Name>(); }

// The Build of a class declared from the catalogue; BUILD is its body.
#define KV_TEXT_EFFECT_BUILD(Name, BUILD) \
    void KvTextEffect##Name::Build() { BUILD; }

// A class's recipe, its layers bottom first.
#define KV_DEFINE_TEXT_EFFECT(Name, ...) KV_TEXT_EFFECT_BUILD(Name, KvAppendLayers(*this, {__VA_ARGS__}))

// The same, for a recipe given as an expression: a span of rows, or the rows of a family's shared
// recipe and the family's bitmap (KvAppendLayers).
#define KV_DEFINE_TEXT_EFFECT_ROWS(Name, ...) KV_TEXT_EFFECT_BUILD(Name, KvAppendLayers(*this, __VA_ARGS__))
