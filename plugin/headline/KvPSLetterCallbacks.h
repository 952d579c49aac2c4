// The letter callbacks effects install in their layer descriptors: each sets parameters of one
// letter's 3D transform from the letter's index, the letter count, the text height or random draws.
#pragma once

#include "KvPSLayerDescriptor.h"

// The aliases below initialise KvPSLetterCallback constants from many of these functions, so a
// changed parameter list must still fit that type.
#define KV_PS_LETTER_CALLBACK(name)                                                                        \
    void name(IKvPSPolygon* letter, DWORD letterIndex, DWORD letterCount, const KvFloatRect* textBounds, \
              KvPSLayerDescriptor* descriptor)

KV_PS_LETTER_CALLBACK(KvPSLetterRandomRise);
KV_PS_LETTER_CALLBACK(KvPSLetterRandomRiseShrink);
// Needs a letter count above zero; with zero the letter is left as it was.
KV_PS_LETTER_CALLBACK(KvPSLetterCosineScale);
KV_PS_LETTER_CALLBACK(KvPSLetterOffset1);
KV_PS_LETTER_CALLBACK(KvPSLetterOffset2);
// The sign in the name is that of the vertical offset; both nudges also enlarge the letter by 3
// percent.
KV_PS_LETTER_CALLBACK(KvPSLetterNudgeMinus1);
KV_PS_LETTER_CALLBACK(KvPSLetterNudgePlus1);
KV_PS_LETTER_CALLBACK(KvPSLetterStretchY110);
KV_PS_LETTER_CALLBACK(KvPSLetterStretchY120);
KV_PS_LETTER_CALLBACK(KvPSLetterStretchY130);
KV_PS_LETTER_CALLBACK(KvPSLetterStretchY150);
KV_PS_LETTER_CALLBACK(KvPSLetterStretchY180);
KV_PS_LETTER_CALLBACK(KvPSLetterScale080);
KV_PS_LETTER_CALLBACK(KvPSLetterScale110);
KV_PS_LETTER_CALLBACK(KvPSLetterShear020);
KV_PS_LETTER_CALLBACK(KvPSLetterShear030);
KV_PS_LETTER_CALLBACK(KvPSLetterOffsetMinus2);
KV_PS_LETTER_CALLBACK(KvPSLetterShiftPlus1);
KV_PS_LETTER_CALLBACK(KvPSLetterShiftPlus1Shear020);
// The number is the whole spread in degrees, so the turn reaches half of it, and it depends on
// index and count. A zero count changes nothing.
KV_PS_LETTER_CALLBACK(KvPSLetterFan60);
KV_PS_LETTER_CALLBACK(KvPSLetterFan40);
KV_PS_LETTER_CALLBACK(KvPSLetterFan20);
// Unlike the fans, the tilts turn every letter by the same angle, whatever its index.
KV_PS_LETTER_CALLBACK(KvPSLetterTilt30);
KV_PS_LETTER_CALLBACK(KvPSLetterTilt20);
KV_PS_LETTER_CALLBACK(KvPSLetterTilt10);
KV_PS_LETTER_CALLBACK(KvPSLetterEchoMinus20);
KV_PS_LETTER_CALLBACK(KvPSLetterEchoMinus15);
KV_PS_LETTER_CALLBACK(KvPSLetterEchoMinus10);
KV_PS_LETTER_CALLBACK(KvPSLetterEchoPlus20);
KV_PS_LETTER_CALLBACK(KvPSLetterEchoPlus15);
KV_PS_LETTER_CALLBACK(KvPSLetterEchoPlus10);
KV_PS_LETTER_CALLBACK(KvPSLetterShiftXMinus13);
KV_PS_LETTER_CALLBACK(KvPSLetterShiftXMinus9);
KV_PS_LETTER_CALLBACK(KvPSLetterShiftXMinus5);
KV_PS_LETTER_CALLBACK(KvPSLetterShiftXMinus2);
KV_PS_LETTER_CALLBACK(KvPSLetterRandomJumble);
KV_PS_LETTER_CALLBACK(KvPSLetterRandomTilt);
// The three offsets, (0.75, -0.5), (0, 0.75) and (-0.75, -0.5), lie around the unmoved position;
// the second sets the vertical one alone.
KV_PS_LETTER_CALLBACK(KvPSLetterMisregister1);
KV_PS_LETTER_CALLBACK(KvPSLetterMisregister2);
KV_PS_LETTER_CALLBACK(KvPSLetterMisregister3);
// Sets no parameter, so the letter keeps the transform it has.
KV_PS_LETTER_CALLBACK(KvPSLetterKeep);

#undef KV_PS_LETTER_CALLBACK

// The same callbacks under the names some effect recipes know them by.
inline constexpr KvPSLetterCallback KvPSLetterShift1 = KvPSLetterOffset1;
inline constexpr KvPSLetterCallback KvPSLetterShift2 = KvPSLetterOffset2;
// These names take negative Y as up: this one moves by -1 and its drop counterpart by +1.
inline constexpr KvPSLetterCallback KvPSLetterRiseGrow = KvPSLetterNudgeMinus1;
inline constexpr KvPSLetterCallback KvPSLetterDropGrow = KvPSLetterNudgePlus1;
inline constexpr KvPSLetterCallback KvPSLetterTall110 = KvPSLetterStretchY110;
inline constexpr KvPSLetterCallback KvPSLetterTall120 = KvPSLetterStretchY120;
inline constexpr KvPSLetterCallback KvPSLetterTall130 = KvPSLetterStretchY130;
// Stands for the 0.2 shear; the 0.3 one has no second name here.
inline constexpr KvPSLetterCallback KvPSLetterItalic = KvPSLetterShear020;
inline constexpr KvPSLetterCallback KvPSLetterShiftBack2 = KvPSLetterOffsetMinus2;
inline constexpr KvPSLetterCallback KvPSLetterNudgeRight = KvPSLetterShiftPlus1;
inline constexpr KvPSLetterCallback KvPSLetterNudgeItalic = KvPSLetterShiftPlus1Shear020;
// The twist names give the largest turn, not the spread, so 30 goes with the 60 degree fan. It is
// not the constant 30 degree tilt.
inline constexpr KvPSLetterCallback KvPSLetterTwist30 = KvPSLetterFan60;
inline constexpr KvPSLetterCallback KvPSLetterTwist20 = KvPSLetterFan40;
inline constexpr KvPSLetterCallback KvPSLetterTwist10 = KvPSLetterFan20;
// Up is the negative offset again, here -20.
inline constexpr KvPSLetterCallback KvPSLetterEchoUp20 = KvPSLetterEchoMinus20;
inline constexpr KvPSLetterCallback KvPSLetterEchoUp15 = KvPSLetterEchoMinus15;
inline constexpr KvPSLetterCallback KvPSLetterEchoUp10 = KvPSLetterEchoMinus10;
inline constexpr KvPSLetterCallback KvPSLetterEchoDown20 = KvPSLetterEchoPlus20;
inline constexpr KvPSLetterCallback KvPSLetterEchoDown15 = KvPSLetterEchoPlus15;
inline constexpr KvPSLetterCallback KvPSLetterEchoDown10 = KvPSLetterEchoPlus10;
// The trail numbers drop the sign: 13 shifts X by -13.
inline constexpr KvPSLetterCallback KvPSLetterTrail13 = KvPSLetterShiftXMinus13;
inline constexpr KvPSLetterCallback KvPSLetterTrail9 = KvPSLetterShiftXMinus9;
inline constexpr KvPSLetterCallback KvPSLetterTrail5 = KvPSLetterShiftXMinus5;
inline constexpr KvPSLetterCallback KvPSLetterTrail2 = KvPSLetterShiftXMinus2;
// This is the full jumble of scale, offset and turn, not the random tilt.
inline constexpr KvPSLetterCallback KvPSLetterRandomJitter = KvPSLetterRandomJumble;
inline constexpr KvPSLetterCallback KvPSLetterMisregisterA = KvPSLetterMisregister1;
inline constexpr KvPSLetterCallback KvPSLetterMisregisterB = KvPSLetterMisregister2;
inline constexpr KvPSLetterCallback KvPSLetterMisregisterC = KvPSLetterMisregister3;
