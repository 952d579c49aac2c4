#include "plugin/effects/KvTextEffectsTexture.h"

// The four recipes of every family, bottom layer first: the face lies over the bevel rim.
#define KV_DEFINE_TEXTURE_FAMILY(family, texture)                                                    \
    KV_DEFINE_TEXT_EFFECT(family##TextureFlat, KvTexturedFace(texture))                              \
    KV_DEFINE_TEXT_EFFECT(family##TextureFlatOutline, KvTexturedFace(texture), KvSecondColourRim())  \
    KV_DEFINE_TEXT_EFFECT(family##TextureOutline, KvTexturedRim(texture))                            \
    KV_DEFINE_TEXT_EFFECT(family##TextureBevel, KvBevelRim(texture), KvGraduatedFace(texture))

KV_TEXTURE_FAMILIES(KV_DEFINE_TEXTURE_FAMILY)
