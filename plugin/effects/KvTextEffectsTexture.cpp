#include "plugin/effects/KvTextEffectsTexture.h"

// The four recipes of every family, bottom layer first: the face lies over the bevel rim.
#define KV_DEFINE_TEXTURE_FAMILY(family, texture, thumbnail, flatSuffix)                                  \
    KV_DEFINE_TEXT_EFFECT(family##TextureFlat, #family "TextureFlat" flatSuffix, thumbnail,               \
                          KvTexturedFace(texture))                                                        \
    KV_DEFINE_TEXT_EFFECT(family##TextureFlatOutline, #family "TextureFlatOutline" flatSuffix, thumbnail, \
                          KvTexturedFace(texture), KvSecondColourRim())                                   \
    KV_DEFINE_TEXT_EFFECT(family##TextureOutline, #family "TextureOutline", thumbnail, KvTexturedRim(texture)) \
    KV_DEFINE_TEXT_EFFECT(family##TextureBevel, #family "TextureBevel", thumbnail, KvBevelRim(texture),   \
                          KvGraduatedFace(texture))

KV_TEXTURE_FAMILIES(KV_DEFINE_TEXTURE_FAMILY)
