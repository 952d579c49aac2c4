/*
 * Wraps a template vector picture as an interface object, forwarding measuring and drawing to the
 * picture it holds; without one, the bounds are empty and nothing is drawn.
 */
#include "KvGfxLib2/KvTemplateVectorObject.h"

IKvUnknown* KvTemplateVectorObject::Create(LONG_PTR)
{
    // The non-throwing new turns a failed allocation into a null return.
    auto* object = new (std::nothrow) KvTemplateVectorObject;
    return object ? static_cast<IKvUnknown*>(static_cast<KvUnknown*>(object)) : nullptr;
}

bool KvTemplateVectorObject::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<IKvTemplateVector>(this, iid, IID_IKvTemplateVector, out))
        return true;
    return KvUnknown::QueryInterface(iid, out);
}

void KvTemplateVectorObject::GetBounds(KvFloatRect* out)
{
    if (out)
        *out = m_picture ? m_picture->GetBounds() : KvFloatRect();
}

void KvTemplateVectorObject::Draw(IKvGfxDrawTarget* target, const KvMatrixList& transform,
                                  const KvGfxDrawParams& params, const COLORREF* colours, LONG colourCount)
{
    if (!target || !m_picture)
        return;
    // Without colours the count is passed as 0, so a null palette never comes with a length.
    m_picture->Draw(KvInterfacePtr<IKvGfxDrawTarget>(target, true), transform, params, colours, colours ? colourCount : 0);
}
