/*
 * Expands the KV_BLEND_FAMILIES list twice, into a lookup table and into one effect per family and
 * kind, whose build looks up its family's row and passes bitmap and placement on to the kind's
 * recipe.
 */
#include "KvTextEffectsBlend.h"

namespace {

// Indexed by KvBlendFamilyId, which expands from the same list, so rows and ids keep the same
// order.
const KvBlendFamily kFamilies[] = {
#define KV_BLEND_FAMILY_ROW(Family, blendId, placement) {blendId, KvBlendPlacement::placement},
    KV_BLEND_FAMILIES(KV_BLEND_FAMILY_ROW)
#undef KV_BLEND_FAMILY_ROW
};

void AppendMemberLayers(KvPSTextEffect& effect, KvBlendFamilyId familyId, KvBlendKind kind)
{
    const KvBlendFamily& family = KvGetBlendFamily(familyId);
    KvAppendBlendKindLayers(effect, kind, family.blendId, family.Tiles(kind));
}

}  // namespace

// Spring, for example, tiles in BlendFlat but stretches in BlendFlatDuo.
bool KvBlendFamily::Tiles(KvBlendKind kind) const
{
    switch (placement) {
    case KvBlendPlacement::Tile:
        return true;
    case KvBlendPlacement::Stretch:
        return false;
    case KvBlendPlacement::TileFlatOnly:
        return kind == KvBlendKind::BlendFlat;
    }
    return true;
}

// The id is not range-checked; it must be one of the enumerators.
const KvBlendFamily& KvGetBlendFamily(KvBlendFamilyId family)
{
    return kFamilies[static_cast<int>(family)];
}

#define KV_DEFINE_BLEND_MEMBER(Family, Kind) \
    KV_TEXT_EFFECT_BUILD(Family##Kind, AppendMemberLayers(*this, KvBlendFamilyId::Family, KvBlendKind::Kind))
#define KV_DEFINE_BLEND_FAMILY(Family, ...) KV_BLEND_MEMBERS_OF(KV_DEFINE_BLEND_MEMBER, Family)
KV_BLEND_FAMILIES(KV_DEFINE_BLEND_FAMILY)
