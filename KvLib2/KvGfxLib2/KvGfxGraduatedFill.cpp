/*
 * Uses the same slot function and table as KvGfxGradientMapper, so equal arguments give the same
 * renderer in both.
 */
#include "KvGfxLib2/KvGfxGraduatedFill.h"

bool KvGfxGraduatedFill::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<IKvGfxGraduatedFill>(this, iid, IID_IKvGfxGraduatedFill, out))
        return true;
    return KvUnknown::QueryInterface(iid, out);
}

int KvGfxGraduatedFill::GetSpanIndex(LONG depth, LONG shape, bool destAlpha, bool constantOpacity)
{
    return KvGfxGradSpanSlot(shape, destAlpha, constantOpacity, KvGfxGetFormatIndex(depth));
}

KvGfxMapSpanRenderer KvGfxGraduatedFill::GetSpanRenderer(LONG depth, LONG shape, bool destAlpha, bool constantOpacity)
{
    const int index = GetSpanIndex(depth, shape, destAlpha, constantOpacity);
    // A negative slot has to become null here, as it would index before the table's start.
    return index < 0 ? nullptr : KvGfxGradSpanTable[index];
}
