/*
 * Turns a depth, shape and two alpha options into a gradient span renderer by computing a slot in
 * the shared table.
 */
#include "KvGfxLib2/KvGfxGradientMapper.h"

bool KvGfxGradientMapper::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<IKvGfxGradientMapper>(this, iid, IID_IKvGfxGradientMapper, out))
        return true;
    return KvUnknown::QueryInterface(iid, out);
}

int KvGfxGradientMapper::GetSpanIndex(LONG depth, LONG shape, bool destAlpha, bool constantOpacity)
{
    return KvGfxGradSpanSlot(shape, destAlpha, constantOpacity, KvGfxGetFormatIndex(depth));
}

KvGfxMapSpanRenderer KvGfxGradientMapper::GetSpanRenderer(LONG depth, LONG shape, bool destAlpha, bool constantOpacity)
{
    const int index = GetSpanIndex(depth, shape, destAlpha, constantOpacity);
    // Null stands for an unsupported combination; KvGfxMapBase::Render then draws nothing.
    return index < 0 ? nullptr : KvGfxGradSpanTable[index];
}
