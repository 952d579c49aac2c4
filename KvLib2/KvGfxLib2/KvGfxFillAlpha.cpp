/*
 * Copies, compares and clones the settings of the alpha fill on top of what the base class
 * handles. The base copy runs for every source, while the mask and threshold settings follow only
 * from another alpha fill; Clone relies on this by running CopyFrom on a new object.
 */
#include "KvGfxLib2/KvGfxFillAlpha.h"

bool KvGfxFillAlpha::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<IKvGfxFillAlpha>(this, iid, IID_IKvGfxFillAlpha, out))
        return true;
    return KvGfxFill::QueryInterface(iid, out);
}

void KvGfxFillAlpha::CopyFrom(IKvGfxFill* source)
{
    KvGfxFill::CopyFrom(source);
    if (auto* s = dynamic_cast<KvGfxFillAlpha*>(source)) {
        invert = s->invert;
        outsideRuns = s->outsideRuns;
        high = s->high;
        low = s->low;
        mode = s->mode;
        subMode = s->subMode;
    }
}

KvInterfacePtr<IKvGfxFill> KvGfxFillAlpha::Clone()
{
    KvInterfacePtr<IKvGfxFill> copy;
    auto* fill = new KvGfxFillAlpha;
    copy.Attach(fill);
    fill->CopyFrom(this);
    return copy;
}

bool KvGfxFillAlpha::IsEqual(IKvGfxFill* other)
{
    auto* o = dynamic_cast<KvGfxFillAlpha*>(other);
    return KvGfxFill::IsEqual(other) && o && o->invert == invert && o->outsideRuns == outsideRuns &&
           o->high == high && o->low == low && o->mode == mode && o->subMode == subMode;
}
