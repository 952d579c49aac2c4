// Every blend member the blend header declares, with the family and kind its name gives, so that
// the tests walk the same set the header does.
#pragma once

#include <string>
#include <vector>

#include "plugin/effects/KvPSTextEffectCatalogue.h"
#include "plugin/effects/KvTextEffectsBlend.h"

struct KvBlendMember {
    std::string family;
    std::string name;  // the display name its class name promises
    KvBlendKind kind;
    TextEffectCreator create;
};

inline std::vector<KvBlendMember> KvAllBlendMembers()
{
    std::vector<KvBlendMember> members;
#define KV_TEST_MEMBER(Family, Kind) \
    members.push_back({#Family, #Family #Kind, KvBlendKind::Kind, &CreateTextEffect##Family##Kind});
#define KV_TEST_FAMILY(Family, ...) KV_BLEND_MEMBERS_OF(KV_TEST_MEMBER, Family)
    KV_BLEND_FAMILIES(KV_TEST_FAMILY)
#undef KV_TEST_FAMILY
#undef KV_TEST_MEMBER
    return members;
}
