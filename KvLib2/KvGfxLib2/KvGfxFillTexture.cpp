/*
 * Gives each copied texture fill a surface of its own: CopyFrom clones the source's surface,
 * whereas SetSurface shares the one it is given. Clone builds on CopyFrom.
 */
#include "KvGfxLib2/KvGfxFillTexture.h"

KvInterfacePtr<IKvGfxSurface> KvGfxCloneSurface(const KvInterfacePtr<IKvGfxSurface>& surface)
{
    KvInterfacePtr<IKvGfxSurface> copy;
    if (surface)
        surface->Clone(copy);
    return copy;
}

bool KvGfxFillTexture::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<IKvGfxFillTexture>(this, iid, IID_IKvGfxFillTexture, out))
        return true;
    return KvGfxFill::QueryInterface(iid, out);
}

void KvGfxFillTexture::CopyFrom(IKvGfxFill* source)
{
    KvGfxFill::CopyFrom(source);
    // A source of another fill type passes on its base settings only, and copying onto itself
    // skips the surface clone.
    if (auto* s = dynamic_cast<KvGfxFillTexture*>(source); s && s != this)
        surface = KvGfxCloneSurface(s->surface);
}

KvInterfacePtr<IKvGfxFill> KvGfxFillTexture::Clone()
{
    KvInterfacePtr<IKvGfxFill> copy;
    auto* fill = new KvGfxFillTexture;
    copy.Attach(fill);
    fill->CopyFrom(this);
    return copy;
}

bool KvGfxFillTexture::IsEqual(IKvGfxFill* other)
{
    return KvGfxFill::IsEqual(other) && dynamic_cast<KvGfxFillTexture*>(other) != nullptr;
}
