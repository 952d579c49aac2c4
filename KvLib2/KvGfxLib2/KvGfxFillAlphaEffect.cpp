/*
 * Copies, compares and clones the mask fill. CopyFrom gives the target its own clone of the mask
 * surface, so the two fills do not share one afterwards, and Clone is CopyFrom on a new object.
 */
#include "KvGfxLib2/KvGfxFillAlphaEffect.h"

#include "KvGfxLib2/KvGfxFillTexture.h"

bool KvGfxFillAlphaEffect::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<IKvGfxFillAlphaEffect>(this, iid, IID_IKvGfxFillAlphaEffect, out))
        return true;
    return KvGfxFill::QueryInterface(iid, out);
}

void KvGfxFillAlphaEffect::CopyFrom(IKvGfxFill* source)
{
    KvGfxFill::CopyFrom(source);
    // Copying a fill onto itself must not replace its surface with a clone.
    if (auto* s = dynamic_cast<KvGfxFillAlphaEffect*>(source); s && s != this) {
        value = s->value;
        value2 = s->value2;
        pairFirst = s->pairFirst;
        pairSecond = s->pairSecond;
        surface = KvGfxCloneSurface(s->surface);
    }
}

KvInterfacePtr<IKvGfxFill> KvGfxFillAlphaEffect::Clone()
{
    KvInterfacePtr<IKvGfxFill> copy;
    auto* fill = new KvGfxFillAlphaEffect;
    copy.Attach(fill);
    fill->CopyFrom(this);
    return copy;
}

bool KvGfxFillAlphaEffect::IsEqual(IKvGfxFill* other)
{
    auto* o = dynamic_cast<KvGfxFillAlphaEffect*>(other);
    return KvGfxFill::IsEqual(other) && o && o->value == value && o->value2 == value2 && o->pairFirst == pairFirst &&
           o->pairSecond == pairSecond;
}
