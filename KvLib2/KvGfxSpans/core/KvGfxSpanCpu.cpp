/*
 * Forwards each question about the spans' processor directory to KvCpu and keeps no choice of its
 * own here.
 */
#include "KvGfxSpans/core/KvGfxSpanCpu.h"

#include "KvUtil2/KvCpu.h"

KvGfxCpuVariant KvGfxChooseCpuVariant(DWORD features) { return KvCpuChoose(features).spans; }

KvGfxCpuVariant KvGfxChooseCpuVariant() { return KvGfxChooseCpuVariant(KvGetCpuFeatures()); }

KvGfxCpuVariant KvGfxSpanVariant() { return KvCpuChosen().spans; }

bool KvGfxSpanUsesMMX() { return KvCpuChosen().spansMMX; }
