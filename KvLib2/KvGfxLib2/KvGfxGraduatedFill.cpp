#include "KvGfxLib2/KvGfxGraduatedFill.h"

#include <array>
#include <string>

// Every slot is a stub until the gradient families are generated; the layout is final.
const KvGfxMapSpanRenderer KvGfxGradSpanTable[KvGfxGradSpanCount] = {
#define KV_STUB8 KvGfxMapSpanStub, KvGfxMapSpanStub, KvGfxMapSpanStub, KvGfxMapSpanStub, \
                 KvGfxMapSpanStub, KvGfxMapSpanStub, KvGfxMapSpanStub, KvGfxMapSpanStub
#define KV_STUB72 KV_STUB8, KV_STUB8, KV_STUB8, KV_STUB8, KV_STUB8, KV_STUB8, KV_STUB8, KV_STUB8, KV_STUB8
    KV_STUB72, KV_STUB72,
#undef KV_STUB72
#undef KV_STUB8
};

const char* KvGfxGradSpanName(int index)
{
    static const std::array<std::string, KvGfxGradSpanCount> names = [] {
        static const char* const shapes[9] = {"Linear", "Box", "Radial", "Angular", "AngleSine",
                                              "Spiral", "Twirl", "Rings", "SquaredRings"};
        static const char* const formats[4] = {"555", "565", "24", "32"};
        std::array<std::string, KvGfxGradSpanCount> n;
        for (int i = 0; i < KvGfxGradSpanCount; ++i) {
            const int opacity = i / 72, shape = (i % 72) / 8, alpha = (i % 8) / 4, format = i % 4;
            n[size_t(i)] = std::string("GradSpan") + shapes[shape] + (opacity ? "Opacity" : "") +
                           (alpha ? "DstAlpha" : "") + formats[format] + "X87";
        }
        return n;
    }();
    return index >= 0 && index < KvGfxGradSpanCount ? names[size_t(index)].c_str() : "";
}

bool KvGfxGraduatedFill::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<IKvGfxGraduatedFill>(this, iid, IID_IKvGfxGraduatedFill, out))
        return true;
    return KvUnknown::QueryInterface(iid, out);
}

int KvGfxGraduatedFill::GetSpanIndex(LONG depth, LONG shape, bool destAlpha, bool constantOpacity)
{
    const int format = depth == 15 ? 0 : depth == 16 ? 1 : depth == 24 ? 2 : depth == 32 ? 3 : -1;
    // Shapes come from saved records: one outside the table has no renderer.
    if (format < 0 || shape < 0 || shape > 8)
        return -1;
    return (constantOpacity ? 72 : 0) + int(shape) * 8 + (destAlpha ? 4 : 0) + format;
}

KvGfxMapSpanRenderer KvGfxGraduatedFill::GetSpanRenderer(LONG depth, LONG shape, bool destAlpha, bool constantOpacity)
{
    const int index = GetSpanIndex(depth, shape, destAlpha, constantOpacity);
    return index < 0 ? nullptr : KvGfxGradSpanTable[index];
}
