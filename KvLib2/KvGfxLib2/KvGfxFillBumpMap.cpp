/*
 * Copies, compares and clones the bump-map fill. A copy carries the strength over and clones the
 * height surface, so the copy does not depend on the source's surface; sources of other kinds go
 * through the base copy alone.
 */
#include "KvGfxLib2/KvGfxFillBumpMap.h"

#include "KvGfxLib2/KvGfxFillTexture.h"

bool KvGfxFillBumpMap::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<IKvGfxFillBumpMap>(this, iid, IID_IKvGfxFillBumpMap, out))
        return true;
    return KvGfxFill::QueryInterface(iid, out);
}

void KvGfxFillBumpMap::CopyFrom(IKvGfxFill* source)
{
    KvGfxFill::CopyFrom(source);
    if (auto* s = dynamic_cast<KvGfxFillBumpMap*>(source); s && s != this) {
        strength = s->strength;
        surface = KvGfxCloneSurface(s->surface);
    }
}

KvInterfacePtr<IKvGfxFill> KvGfxFillBumpMap::Clone()
{
    KvInterfacePtr<IKvGfxFill> copy;
    auto* fill = new KvGfxFillBumpMap;
    copy.Attach(fill);
    fill->CopyFrom(this);
    return copy;
}

bool KvGfxFillBumpMap::IsEqual(IKvGfxFill* other)
{
    auto* o = dynamic_cast<KvGfxFillBumpMap*>(other);
    return KvGfxFill::IsEqual(other) && o && o->strength == strength;
}
