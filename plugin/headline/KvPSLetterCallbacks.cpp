/*
 * Poses one letter per call by writing offsets, scales, shears and turns into the 3D transform the
 * letter object hands out. A callback first asks for that transform and leaves without effect when
 * there is none. Its values are constants, follow from the letter's place in the text, or come
 * from a draw or table entry. Draws are taken in sequence, so the order of letters and setters
 * decides which value lands where.
 */
#include "KvPSLetterCallbacks.h"

#include <cmath>
#include "platform/win32/KvWinKernel.h"

#include "KvPS3DTransform.h"
#include "KvPSPolygon.h"

namespace {

// Degrees to radians in single precision, as every turning callback converts.
const float kDegrees = 0.017453292f;

// One draw of the run time's 15-bit generator (0 to 32767, whatever the C library's rand
// gives), so r lies in 0.0 to 1.0 inclusive.
float KvPSRandom()
{
    // Dividing by 32767, not 32768, lets the top draw give exactly 1.0, so the centred ranges
    // built on it reach both ends.
    return (float)KvRand() / 32767.0f;
}

KvInterfacePtr<IKvPS3DTransform> KvPSTransformOf(IKvPSPolygon* letter)
{
    KvInterfacePtr<IKvPS3DTransform> t;
    if (letter)
        letter->QueryInterface(IID_IKvPS3DTransform, &t);
    return t;
}

// Random rise of a letter by up to half the text height; t from the descriptor's table when it
// has one.
float KvPSRiseValue(DWORD index, KvPSLayerDescriptor* descriptor)
{
    // A table value is passed on without a clamp and uses up no random draw. Callers subtract 0.5,
    // so an entry of 0.5 means no movement.
    if (descriptor && descriptor->HasFloatArray())
        return descriptor->GetFloat((LONG)index);
    return KvPSRandom();
}

// The fan: the first letter turns by step - half, the last by exactly +half.
float KvPSFanAngle(DWORD index, DWORD count, float spread)
{
    // The count must not be zero; the fan callbacks return first when it is. Five letters over 60
    // degrees give a step of 12 and turns of -18, -6, 6, 18 and 30; a single letter turns by +30.
    float step = spread / (float)count;
    float degrees = (float)(index + 1) * step - spread * 0.5f;
    return degrees * kDegrees;
}

}  // namespace

// The header undefines its own macro of this name, so this one can add the unused marks. The
// parameter types must match the header's, or these bodies become overloads and the declared
// functions stay undefined.
#define KV_PS_LETTER_CALLBACK(name)                                                                             \
    void name(IKvPSPolygon* letter, [[maybe_unused]] DWORD letterIndex, [[maybe_unused]] DWORD letterCount, \
              [[maybe_unused]] const KvFloatRect* textBounds, [[maybe_unused]] KvPSLayerDescriptor* descriptor)

// The fixed-value callbacks: each sets its parameters in the listed order.
#define KV_PS_FIXED_LETTER(name, body)                     \
    KV_PS_LETTER_CALLBACK(name)                            \
    {                                                      \
        KvInterfacePtr<IKvPS3DTransform> t = KvPSTransformOf(letter); \
        if (!t)                                            \
            return;                                        \
        body;                                              \
    }

KV_PS_LETTER_CALLBACK(KvPSLetterRandomRise)
{
    KvInterfacePtr<IKvPS3DTransform> t = KvPSTransformOf(letter);
    if (!t)
        return;
    float h = textBounds ? textBounds->Height() : 0.0f;
    float v = KvPSRiseValue(letterIndex, descriptor);
    // With a height of 40, a value of 0.75 moves the letter by +10 and 0.0 by -20. Without bounds
    // the offset is set to 0.
    t->SetTranslateY((v - 0.5f) * h);
}

KV_PS_LETTER_CALLBACK(KvPSLetterRandomRiseShrink)
{
    KvInterfacePtr<IKvPS3DTransform> t = KvPSTransformOf(letter);
    if (!t)
        return;
    float h = textBounds ? textBounds->Height() : 0.0f;
    // One value drives both move and shrink, so the letters moved furthest are the smallest:
    // height 40 and value 0.25 give d = -0.25, an offset of -10 and scales of 0.75. Without bounds
    // the shrink still applies.
    float d = KvPSRiseValue(letterIndex, descriptor) - 0.5f;
    t->SetTranslateY(h * d);
    t->SetScaleX(1.0f - std::fabs(d));
    t->SetScaleY(1.0f - std::fabs(d));
}

KV_PS_LETTER_CALLBACK(KvPSLetterCosineScale)
{
    KvInterfacePtr<IKvPS3DTransform> t = KvPSTransformOf(letter);
    if (!t || letterCount == 0)
        return;
    // 3.14, not pi; the letter index and count are read as unsigned.
    double a = 3.14 * ((double)(2.0 * letterIndex) - (double)letterCount) / ((double)letterCount * 4.0);
    // The angle runs from about -45 degrees to just under +45, so the middle is largest: of four
    // letters, the first gets about 1.06, the second and fourth 1.39 and the third 1.5.
    float s = (float)(1.5 * std::cos(a));
    t->SetScaleX(s);
    t->SetScaleY(s);
}

// A parameter that a body does not name is left alone. Setters are separated by semicolons because
// a bare comma would split the macro argument. The return in a fan body leaves the whole callback.
// Each tilt repeats the scales and the last letter's turn of the fan with twice its angle, in
// radians: 0.5235988 is 30 degrees, half of 60.
KV_PS_FIXED_LETTER(KvPSLetterOffset1, t->SetTranslateX(1.0f); t->SetTranslateY(1.0f))
KV_PS_FIXED_LETTER(KvPSLetterOffset2, t->SetTranslateX(2.0f); t->SetTranslateY(2.0f))
KV_PS_FIXED_LETTER(KvPSLetterNudgeMinus1, t->SetTranslateY(-1.0f); t->SetScaleX(1.03f); t->SetScaleY(1.03f))
KV_PS_FIXED_LETTER(KvPSLetterNudgePlus1, t->SetTranslateY(1.0f); t->SetScaleX(1.03f); t->SetScaleY(1.03f))
KV_PS_FIXED_LETTER(KvPSLetterStretchY110, t->SetScaleY(1.1f))
KV_PS_FIXED_LETTER(KvPSLetterStretchY120, t->SetScaleY(1.2f))
KV_PS_FIXED_LETTER(KvPSLetterStretchY130, t->SetScaleY(1.3f))
KV_PS_FIXED_LETTER(KvPSLetterStretchY150, t->SetScaleY(1.5f))
KV_PS_FIXED_LETTER(KvPSLetterStretchY180, t->SetScaleY(1.8f))
KV_PS_FIXED_LETTER(KvPSLetterScale080, t->SetScaleY(0.8f); t->SetScaleX(0.8f))
KV_PS_FIXED_LETTER(KvPSLetterScale110, t->SetScaleY(1.1f); t->SetScaleX(1.1f))
KV_PS_FIXED_LETTER(KvPSLetterShear020, t->SetShearX(0.2f))
KV_PS_FIXED_LETTER(KvPSLetterShear030, t->SetShearX(0.3f))
KV_PS_FIXED_LETTER(KvPSLetterOffsetMinus2, t->SetTranslateX(-2.0f); t->SetTranslateY(-2.0f))
KV_PS_FIXED_LETTER(KvPSLetterShiftPlus1, t->SetTranslateX(1.0f))
KV_PS_FIXED_LETTER(KvPSLetterShiftPlus1Shear020, t->SetTranslateX(1.0f); t->SetShearX(0.2f))
KV_PS_FIXED_LETTER(KvPSLetterFan60, if (letterCount == 0) return; t->SetScaleY(1.8f); t->SetScaleX(1.3f);
                   t->SetRotateZ(KvPSFanAngle(letterIndex, letterCount, 60.0f)))
KV_PS_FIXED_LETTER(KvPSLetterFan40, if (letterCount == 0) return; t->SetScaleY(1.5f); t->SetScaleX(1.2f);
                   t->SetRotateZ(KvPSFanAngle(letterIndex, letterCount, 40.0f)))
KV_PS_FIXED_LETTER(KvPSLetterFan20, if (letterCount == 0) return; t->SetScaleY(1.2f); t->SetScaleX(1.1f);
                   t->SetRotateZ(KvPSFanAngle(letterIndex, letterCount, 20.0f)))
KV_PS_FIXED_LETTER(KvPSLetterTilt30, t->SetScaleY(1.8f); t->SetScaleX(1.3f); t->SetRotateZ(0.5235988f))
KV_PS_FIXED_LETTER(KvPSLetterTilt20, t->SetScaleY(1.5f); t->SetScaleX(1.2f); t->SetRotateZ(0.34906584f))
KV_PS_FIXED_LETTER(KvPSLetterTilt10, t->SetScaleY(1.2f); t->SetScaleX(1.1f); t->SetRotateZ(0.17453292f))
KV_PS_FIXED_LETTER(KvPSLetterEchoMinus20, t->SetScaleY(2.0f); t->SetScaleX(0.8f); t->SetTranslateY(-20.0f))
KV_PS_FIXED_LETTER(KvPSLetterEchoMinus15, t->SetScaleY(1.7f); t->SetScaleX(0.8f); t->SetTranslateY(-15.0f))
KV_PS_FIXED_LETTER(KvPSLetterEchoMinus10, t->SetScaleY(1.4f); t->SetScaleX(0.8f); t->SetTranslateY(-10.0f))
KV_PS_FIXED_LETTER(KvPSLetterEchoPlus20, t->SetScaleY(2.0f); t->SetScaleX(0.8f); t->SetTranslateY(20.0f))
KV_PS_FIXED_LETTER(KvPSLetterEchoPlus15, t->SetScaleY(1.7f); t->SetScaleX(0.8f); t->SetTranslateY(15.0f))
KV_PS_FIXED_LETTER(KvPSLetterEchoPlus10, t->SetScaleY(1.4f); t->SetScaleX(0.8f); t->SetTranslateY(10.0f))
KV_PS_FIXED_LETTER(KvPSLetterShiftXMinus13, t->SetTranslateX(-13.0f))
KV_PS_FIXED_LETTER(KvPSLetterShiftXMinus9, t->SetTranslateX(-9.0f))
KV_PS_FIXED_LETTER(KvPSLetterShiftXMinus5, t->SetTranslateX(-5.0f))
KV_PS_FIXED_LETTER(KvPSLetterShiftXMinus2, t->SetTranslateX(-2.0f))
KV_PS_FIXED_LETTER(KvPSLetterMisregister1, t->SetTranslateX(0.75f); t->SetTranslateY(-0.5f))
KV_PS_FIXED_LETTER(KvPSLetterMisregister2, t->SetTranslateY(0.75f))
KV_PS_FIXED_LETTER(KvPSLetterMisregister3, t->SetTranslateX(-0.75f); t->SetTranslateY(-0.5f))
KV_PS_FIXED_LETTER(KvPSLetterKeep, (void)0)

KV_PS_LETTER_CALLBACK(KvPSLetterRandomJumble)
{
    KvInterfacePtr<IKvPS3DTransform> t = KvPSTransformOf(letter);
    if (!t)
        return;
    // Five draws, one per setter, in this order.
    t->SetScaleY(0.4f * KvPSRandom() - 0.2f + 1.0f);
    // Width has its own draw, so proportions change too. Both scales lie in 0.8 to 1.2: a draw of
    // 0.75 gives 1.1.
    t->SetScaleX(0.4f * KvPSRandom() - 0.2f + 1.0f);
    t->SetTranslateX(6.0f * KvPSRandom() - 3.0f);
    t->SetTranslateY(6.0f * KvPSRandom() - 3.0f);
    // The turn is at most 8 degrees either way; a draw of 0.75 gives +4 degrees, converted because
    // the transform is given radians.
    t->SetRotateZ((16.0f * KvPSRandom() - 8.0f) * kDegrees);
}

KV_PS_LETTER_CALLBACK(KvPSLetterRandomTilt)
{
    KvInterfacePtr<IKvPS3DTransform> t = KvPSTransformOf(letter);
    if (!t)
        return;
    // The same range of turn as the jumble, but for one draw per letter instead of five.
    t->SetRotateZ((16.0f * KvPSRandom() - 8.0f) * kDegrees);
}
