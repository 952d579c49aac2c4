// The layer fill callbacks effects install in their layer descriptors: fixed colours into a colour
// fill, lightness bands of the main colour and fixed colour ramps into a gradient fill.
#pragma once

#include "KvPSLayerDescriptor.h"

#define KV_PS_FILL_CALLBACK(name) \
    void name(COLORREF mainColour, COLORREF otherColour, KvInterfacePtr<IKvGfxFill> fill, LONG letterCount)

// Solid colours.
KV_PS_FILL_CALLBACK(KvPSFillWhite);
KV_PS_FILL_CALLBACK(KvPSFillBlack);
KV_PS_FILL_CALLBACK(KvPSFillGrey);
KV_PS_FILL_CALLBACK(KvPSFillLightGrey);
KV_PS_FILL_CALLBACK(KvPSFillCyan);
KV_PS_FILL_CALLBACK(KvPSFillMagenta);
KV_PS_FILL_CALLBACK(KvPSFillYellow);
KV_PS_FILL_CALLBACK(KvPSFillOrange);
KV_PS_FILL_CALLBACK(KvPSFillGreen);
KV_PS_FILL_CALLBACK(KvPSFillNavy);
KV_PS_FILL_CALLBACK(KvPSFillRed);
KV_PS_FILL_CALLBACK(KvPSFillLightGreen);
KV_PS_FILL_CALLBACK(KvPSFillLightBlue);

// Bands of the main colour at scaled lightness, one band per letter (or per two or three).
KV_PS_FILL_CALLBACK(KvPSFillTriBands080to120);
KV_PS_FILL_CALLBACK(KvPSFillBands090to120);
KV_PS_FILL_CALLBACK(KvPSFillBands080to120);
KV_PS_FILL_CALLBACK(KvPSFillBands065to135);
KV_PS_FILL_CALLBACK(KvPSFillBands050to150);
KV_PS_FILL_CALLBACK(KvPSFillBands020to180);
KV_PS_FILL_CALLBACK(KvPSFillBands030to170);
KV_PS_FILL_CALLBACK(KvPSFillBands030to150);
KV_PS_FILL_CALLBACK(KvPSFillMetalBands);
KV_PS_FILL_CALLBACK(KvPSFillMetalBandsPerPair);
KV_PS_FILL_CALLBACK(KvPSFillGoldMetalBands);

// Fixed ramps.
KV_PS_FILL_CALLBACK(KvPSFillGoldGradient);
KV_PS_FILL_CALLBACK(KvPSFillSteelGradient);
KV_PS_FILL_CALLBACK(KvPSFillPaleSteelGradient);
KV_PS_FILL_CALLBACK(KvPSFillBrassGradient);
KV_PS_FILL_CALLBACK(KvPSFillChromeGradient);
KV_PS_FILL_CALLBACK(KvPSFillDarkWoodGradient);
KV_PS_FILL_CALLBACK(KvPSFillLightWoodGradient);
KV_PS_FILL_CALLBACK(KvPSFillCrystalGradient);
KV_PS_FILL_CALLBACK(KvPSFillDarkRedGradient);
KV_PS_FILL_CALLBACK(KvPSFillAgedGradient);
KV_PS_FILL_CALLBACK(KvPSFillStripesWide);
KV_PS_FILL_CALLBACK(KvPSFillStripesNarrow);

#undef KV_PS_FILL_CALLBACK

// The same callbacks under the names some effect recipes know them by.
inline constexpr KvPSLayerFillCallback KvPSFillGoldRamp = KvPSFillGoldGradient;
inline constexpr KvPSLayerFillCallback KvPSFillSteelRamp = KvPSFillSteelGradient;
inline constexpr KvPSLayerFillCallback KvPSFillBrightSteelRamp = KvPSFillPaleSteelGradient;
inline constexpr KvPSLayerFillCallback KvPSFillBrassRamp = KvPSFillBrassGradient;
inline constexpr KvPSLayerFillCallback KvPSFillChromeRamp = KvPSFillChromeGradient;
inline constexpr KvPSLayerFillCallback KvPSFillDarkWoodRamp = KvPSFillDarkWoodGradient;
inline constexpr KvPSLayerFillCallback KvPSFillLightWoodRamp = KvPSFillLightWoodGradient;
inline constexpr KvPSLayerFillCallback KvPSFillCrystalRamp = KvPSFillCrystalGradient;
inline constexpr KvPSLayerFillCallback KvPSFillStripesThickRamp = KvPSFillStripesWide;
inline constexpr KvPSLayerFillCallback KvPSFillStripesThinRamp = KvPSFillStripesNarrow;
inline constexpr KvPSLayerFillCallback KvPSFillOldBookRamp = KvPSFillAgedGradient;
inline constexpr KvPSLayerFillCallback KvPSFillShadeRamp = KvPSFillBands080to120;
inline constexpr KvPSLayerFillCallback KvPSFillShadeRampWide = KvPSFillBands065to135;
inline constexpr KvPSLayerFillCallback KvPSFillGoldEdge = KvPSFillGoldMetalBands;
