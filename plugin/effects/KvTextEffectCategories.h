// The catalogue: one list per category, in the order the application builds the categories,
// each list in the order of the dialog's list. A line names one effect:
//
//   X(Name, "display name", thumbnail id)
//
// Name gives the class KvTextEffect<Name> and its creator CreateTextEffect<Name>; the display name
// is also the effect's identity in the settings. Every effect class's declaration, its constructor
// and creator, and the catalogue's creator tables come from these lists; an effect's family file
// gives only its recipe (KV_DEFINE_TEXT_EFFECT). The catalogue test and Effects.txt pin the order.
#pragma once

#include "plugin/effects/KvTextEffectClass.h"

// "Special"
#define KV_CATALOGUE_SPECIAL(X)                           \
    X(SimpleOutline,        "SimpleOutline",        1249) \
    X(Contoured,            "Contoured",            1250) \
    X(Tobrel,               "Tobrel",               1252) \
    X(Rainbow,              "Rainbow",              1253) \
    X(PopArt2,              "PopArt2",              1219) \
    X(Bevelled,             "Bevelled Text",        1023) \
    X(Shaders,              "Shaders",              1212) \
    X(Sketchy,              "Sketchy",              1216) \
    X(Fresnel,              "Fresnel",              1388) \
    X(Shivers,              "Shivers",              1217) \
    X(Wendle,               "Wendle",               1233) \
    X(Neon,                 "Neon Text",            1015) \
    X(NeonFilled,           "NeonFilled",           1235) \
    X(Quenmira,             "Quenmira",             1251) \
    X(Pipe,                 "Pipe",                 1389) \
    X(PipeFilled,           "Pipe Filled",          1390) \
    X(Plastic,              "Plastic",              1254) \
    X(EtchedPlastic,        "EtchedPlastic",        1256) \
    X(FlaredText,           "Plain Flared",         1269) \
    X(Fire,                 "Fire",                 1221) \
    X(Fire2,                "Fire2",                1222) \
    X(MarbleBevelledGilded, "MarbleBevelledGilded", 1268) \
    X(Steel,                "Steel",                1236) \
    X(SteelPlate,           "SteelPlate",           1085) \
    X(Ghost,                "Ghost",                1220) \
    X(Sky,                  "Sky",                  1225) \
    X(Ice,                  "Ice",                  1232) \
    X(Glass,                "Glass",                1231) \
    X(Crystal,              "Crystal",              1245) \
    X(LightWood,            "LightWood",            1237) \
    X(DarkWood,             "DarkWood",             1239) \
    X(Misprint,             "Misprint",             1244) \
    X(ComicBook,            "ComicBook",            1246) \
    X(GreenMonitor,         "GreenMonitor",         1248) \
    X(Bobble,               "Bobble",               1224) \
    X(Racer,                "Racer",                1281) \
    X(Mist,                 "Mist",                 1280) \
    X(Cow,                  "Cow",                  1284)

// "More Special"
#define KV_CATALOGUE_MORE_SPECIAL(X)                     \
    X(FloralLarge,          "Flower Power Large",  1357) \
    X(FloralMedium,         "Flower Power Medium", 1358) \
    X(FloralSmall,          "Flower Power Small",  1359) \
    X(Scribble1,            "Scribble 1",          1360) \
    X(Scribble2,            "Scribble 2",          1361) \
    X(Scribble2Random,      "Scribble 2 Random",   1362) \
    X(Scribble2Outline,     "Scribble 2 Outline",  1365) \
    X(Scribble3,            "Scribble 3",          1363) \
    X(Scribble3Outline,     "Scribble 3 Outline",  1366) \
    X(Scribble4,            "Scribble 4",          1364) \
    X(Scribble5,            "Scribble 5",          1367) \
    X(Scribble5Outline,     "Scribble 5 Outline",  1368) \
    X(ScribbleSketch1,      "Scribble Sketch 1",   1369) \
    X(ScribbleSketch2,      "Scribble Sketch 2",   1370) \
    X(ScribbleSketch3,      "Scribble Sketch 3",   1371) \
    X(Waves,                "Waves",               1372) \
    X(OldBookFlat,          "OldBookFlat",         1354) \
    X(OldBookRolled,        "OldBookRolled",       1355) \
    X(OldBookEmbossed,      "OldBookEmbossed",     1353) \
    X(Twister,              "Twister",             1303) \
    X(Echo,                 "Echo",                1304) \
    X(InMotion,             "InMotion",            1380) \
    X(Ransom,               "Ransom",              1301) \
    X(RansomOutline,        "RansomOutline",       1302) \
    X(RansomNormalised,     "Ransom Normalised",   1464) \
    X(OutlineDot,           "Dot",                 1383) \
    X(OutlineDotFill,       "Dot Fill",            1384) \
    X(OutlineDash,          "Dash",                1382) \
    X(OutlineDashFill,      "Dash Fill",           1385) \
    X(OutlineBlobby,        "Blobby",              1381) \
    X(PrintError,           "Print Error",         1387) \
    X(PlainGradient,        "PlainGradient",       1386) \
    X(XMen,                 "Edged",               1415) \
    X(XMenWooden,           "Edged Wooden",        1416) \
    X(XMenWoodenSteel,      "Edged Wooden Steel",  1417) \
    X(StitchUp,             "Stitch Up",           1391) \
    X(StitchUpWaved,        "Sewing Machine",      1393) \
    X(StitchUpCorded,       "StitchUp Corded",     1392) \
    X(StitchUpZulu,         "Zulu",                1394) \
    X(PatchUpGood,          "Neat Patch Up",       1352) \
    X(PatchUpBad,           "Messy Patch Up",      1351) \
    X(BlobbyEdge,           "Ink Blot",            1395) \
    X(CandyCane,            "Candy Cane",          1356) \
    X(Scratches1,           "Scratches 1",         1396) \
    X(Scratches2,           "Scratches 2",         1397) \
    X(ClawsLarge,           "Claws Large",         1399) \
    X(ClawsMedium,          "Claws Medium",        1400) \
    X(ClawsSmall,           "Claws Small",         1401) \
    X(ClawsMediumBlack,     "Claws Black",         1398) \
    X(ClawsMediumWhite,     "Claws White",         1402) \
    X(Nodule,               "Nodule",              1403) \
    X(AlternateDots,        "AlternateDots",       1404) \
    X(HappyFeet,            "Happy Feet",          1405) \
    X(Edgy1,                "Edgy1",               1406) \
    X(Edgy2,                "Edgy2",               1407) \
    X(Furry1,               "Furry1",              1408) \
    X(Furry2,               "Furry2",              1409) \
    X(Stars,                "Stars",               1411) \
    X(StarsGalaxy,          "Galaxy",              1410) \
    X(StarsAndStripesThick, "Spangle Thick",       1348) \
    X(StarsAndStripesThin,  "Spangle Thin",        1349) \
    X(Arrows1,              "Arrows1",             1412) \
    X(Arrows2,              "Arrows2",             1413) \
    X(Hearts,               "Hearts",              1414)

// "Flat"
#define KV_CATALOGUE_FLAT(X)                                          \
    X(Plain,                      "Plain Text",                 1011) \
    X(BricksLGTextureFlat,        "BricksLGTextureFlatStretch", 1064) \
    X(BricksSMLTextureFlat,       "BricksSMLTextureFlat",       1068) \
    X(BrushedSteelTextureFlat,    "BrushedSteelTextureFlat",    1073) \
    X(CardboardHTextureFlat,      "CardboardHTextureFlat",      1077) \
    X(CardboardVTextureFlat,      "CardboardVTextureFlat",      1081) \
    X(CheckerPlateTextureFlat,    "CheckerPlateTextureFlat",    1085) \
    X(CrackedPaintLGTextureFlat,  "CrackedPaintLGTextureFlat",  1089) \
    X(CrackedPaintSMLTextureFlat, "CrackedPaintSMLTextureFlat", 1093) \
    X(FoilTextureFlat,            "FoilTextureFlat",            1096) \
    X(HoneycombTextureFlat,       "HoneycombTextureFlat",       1100) \
    X(MarbleFlat,                 "MarbleFlat",                 1021) \
    X(MetallicaTextureFlat,       "MetallicaTextureFlat",       1258) \
    X(PaperTextureFlat,           "PaperTextureFlat",           1259) \
    X(QuiltedTextureFlat,         "QuiltedTextureFlat",         1261) \
    X(RivetsTextureFlat,          "RivetsTextureFlat",          1257) \
    X(SteelPanelSMLTextureFlat,   "SteelPanelSMLTextureFlat",   1260) \
    X(WeaveTextureFlat,           "WeaveTextureFlat",           1263) \
    X(WickerTextureFlat,          "WickerTextureFlat",          1264) \
    X(Woodgrain02HTextureFlat,    "Woodgrain02HTextureFlat",    1265) \
    X(WoodgrainHTextureFlat,      "WoodgrainHTextureFlat",      1266) \
    X(WoodgrainVTextureFlat,      "WoodgrainVTextureFlat",      1267) \
    X(WoodPanelTextureFlat,       "WoodPanelTextureFlat",       1262) \
    X(CamouflageTextureFlat,      "CamouflageTextureFlat",      1285) \
    X(StripeSMLHTextureFlat,      "StripeSMLHTextureFlat",      1282) \
    X(StripeSMLVTextureFlat,      "StripeSMLVTextureFlat",      1291) \
    X(StripeMEDHTextureFlat,      "StripeMEDHTextureFlat",      1290) \
    X(StripeMEDVTextureFlat,      "StripeMEDVTextureFlat",      1289) \
    X(StripeLGHTextureFlat,       "StripeLGHTextureFlat",       1288) \
    X(StripeLGVTextureFlat,       "StripeLGVTextureFlat",       1287) \
    X(DiagonalTextureFlat,        "DiagonalTextureFlat",        1286)

// "Lined"
#define KV_CATALOGUE_LINED(X)                                                       \
    X(BricksLGTextureFlatOutline,        "BricksLGTextureFlatOutlineStretch", 1064) \
    X(BricksSMLTextureFlatOutline,       "BricksSMLTextureFlatOutline",       1068) \
    X(BrushedSteelTextureFlatOutline,    "BrushedSteelTextureFlatOutline",    1073) \
    X(CardboardHTextureFlatOutline,      "CardboardHTextureFlatOutline",      1077) \
    X(CardboardVTextureFlatOutline,      "CardboardVTextureFlatOutline",      1081) \
    X(CheckerPlateTextureFlatOutline,    "CheckerPlateTextureFlatOutline",    1085) \
    X(CrackedPaintLGTextureFlatOutline,  "CrackedPaintLGTextureFlatOutline",  1089) \
    X(CrackedPaintSMLTextureFlatOutline, "CrackedPaintSMLTextureFlatOutline", 1093) \
    X(FoilTextureFlatOutline,            "FoilTextureFlatOutline",            1096) \
    X(HoneycombTextureFlatOutline,       "HoneycombTextureFlatOutline",       1100) \
    X(MarbleFlatOutline,                 "MarbleFlatOutline",                 1021) \
    X(MetallicaTextureFlatOutline,       "MetallicaTextureFlatOutline",       1258) \
    X(PaperTextureFlatOutline,           "PaperTextureFlatOutline",           1259) \
    X(QuiltedTextureFlatOutline,         "QuiltedTextureFlatOutline",         1261) \
    X(RivetsTextureFlatOutline,          "RivetsTextureFlatOutline",          1257) \
    X(SteelPanelSMLTextureFlatOutline,   "SteelPanelSMLTextureFlatOutline",   1260) \
    X(WeaveTextureFlatOutline,           "WeaveTextureFlatOutline",           1263) \
    X(WickerTextureFlatOutline,          "WickerTextureFlatOutline",          1264) \
    X(Woodgrain02HTextureFlatOutline,    "Woodgrain02HTextureFlatOutline",    1265) \
    X(WoodgrainHTextureFlatOutline,      "WoodgrainHTextureFlatOutline",      1266) \
    X(WoodgrainVTextureFlatOutline,      "WoodgrainVTextureFlatOutline",      1267) \
    X(WoodPanelTextureFlatOutline,       "WoodPanelTextureFlatOutline",       1262) \
    X(CamouflageTextureFlatOutline,      "CamouflageTextureFlatOutline",      1285) \
    X(StripeSMLHTextureFlatOutline,      "StripeSMLHTextureFlatOutline",      1282) \
    X(StripeSMLVTextureFlatOutline,      "StripeSMLVTextureFlatOutline",      1291) \
    X(StripeMEDHTextureFlatOutline,      "StripeMEDHTextureFlatOutline",      1290) \
    X(StripeMEDVTextureFlatOutline,      "StripeMEDVTextureFlatOutline",      1289) \
    X(StripeLGHTextureFlatOutline,       "StripeLGHTextureFlatOutline",       1288) \
    X(StripeLGVTextureFlatOutline,       "StripeLGVTextureFlatOutline",       1287) \
    X(DiagonalTextureFlatOutline,        "DiagonalTextureFlatOutline",        1286)

// "Outline"
#define KV_CATALOGUE_OUTLINE(X)                                             \
    X(Outline,                       "Outline Text",                  1010) \
    X(BricksLGTextureOutline,        "BricksLGTextureOutline",        1064) \
    X(BricksSMLTextureOutline,       "BricksSMLTextureOutline",       1068) \
    X(BrushedSteelTextureOutline,    "BrushedSteelTextureOutline",    1073) \
    X(CardboardHTextureOutline,      "CardboardHTextureOutline",      1077) \
    X(CardboardVTextureOutline,      "CardboardVTextureOutline",      1081) \
    X(CheckerPlateTextureOutline,    "CheckerPlateTextureOutline",    1085) \
    X(CrackedPaintLGTextureOutline,  "CrackedPaintLGTextureOutline",  1089) \
    X(CrackedPaintSMLTextureOutline, "CrackedPaintSMLTextureOutline", 1093) \
    X(FoilTextureOutline,            "FoilTextureOutline",            1096) \
    X(MarbleOutline,                 "MarbleOutline",                 1021) \
    X(MetallicaTextureOutline,       "MetallicaTextureOutline",       1258) \
    X(PaperTextureOutline,           "PaperTextureOutline",           1259) \
    X(QuiltedTextureOutline,         "QuiltedTextureOutline",         1261) \
    X(RivetsTextureOutline,          "RivetsTextureOutline",          1257) \
    X(WeaveTextureOutline,           "WeaveTextureOutline",           1263) \
    X(WickerTextureOutline,          "WickerTextureOutline",          1264) \
    X(Woodgrain02HTextureOutline,    "Woodgrain02HTextureOutline",    1265) \
    X(WoodgrainHTextureOutline,      "WoodgrainHTextureOutline",      1266) \
    X(WoodgrainVTextureOutline,      "WoodgrainVTextureOutline",      1267) \
    X(WoodPanelTextureOutline,       "WoodPanelTextureOutline",       1262)

// "Bevel"
#define KV_CATALOGUE_BEVEL(X)                                           \
    X(BricksLGTextureBevel,        "BricksLGTextureBevel",        1064) \
    X(BricksSMLTextureBevel,       "BricksSMLTextureBevel",       1068) \
    X(BrushedSteelTextureBevel,    "BrushedSteelTextureBevel",    1073) \
    X(CardboardHTextureBevel,      "CardboardHTextureBevel",      1077) \
    X(CardboardVTextureBevel,      "CardboardVTextureBevel",      1081) \
    X(CheckerPlateTextureBevel,    "CheckerPlateTextureBevel",    1085) \
    X(CrackedPaintLGTextureBevel,  "CrackedPaintLGTextureBevel",  1089) \
    X(CrackedPaintSMLTextureBevel, "CrackedPaintSMLTextureBevel", 1093) \
    X(FoilTextureBevel,            "FoilTextureBevel",            1096) \
    X(HoneycombTextureBevel,       "HoneycombTextureBevel",       1100) \
    X(MarbleBevel,                 "MarbleBevel",                 1021) \
    X(MetallicaTextureBevel,       "MetallicaTextureBevel",       1258) \
    X(PaperTextureBevel,           "PaperTextureBevel",           1259) \
    X(QuiltedTextureBevel,         "QuiltedTextureBevel",         1261) \
    X(RivetsTextureBevel,          "RivetsTextureBevel",          1257) \
    X(SteelPanelLGTextureBevel,    "SteelPanelLGTextureBevel",    1260) \
    X(WeaveTextureBevel,           "WeaveTextureBevel",           1263) \
    X(WickerTextureBevel,          "WickerTextureBevel",          1264) \
    X(Woodgrain02HTextureBevel,    "Woodgrain02HTextureBevel",    1265) \
    X(WoodgrainHTextureBevel,      "WoodgrainHTextureBevel",      1266) \
    X(WoodgrainVTextureBevel,      "WoodgrainVTextureBevel",      1267) \
    X(WoodPanelTextureBevel,       "WoodPanelTextureBevel",       1262)

// "Blend"
#define KV_CATALOGUE_BLEND(X)                               \
    X(FinePrintBlendFlat,    "FinePrintBlendFlat",    1136) \
    X(MonitorLinesBlendFlat, "MonitorLinesBlendFlat", 1137) \
    X(ScreenFineBlendFlat,   "ScreenFineBlendFlat",   1138) \
    X(ScreenLargeBlendFlat,  "ScreenLargeBlendFlat",  1139) \
    X(ScreenPrintBlendFlat,  "ScreenPrintBlendFlat",  1140) \
    X(SmokeBlendFlat,        "SmokeBlendFlat",        1141) \
    X(SpottedBlendFlat,      "SpottedBlendFlat",      1142) \
    X(SpottedSmallBlendFlat, "SpottedSmallBlendFlat", 1144) \
    X(SpringBlendFlat,       "SpringBlendFlat",       1145) \
    X(WaveHBlendFlat,        "WaveHBlendFlat",        1143) \
    X(WaveVBlendFlat,        "WaveVBlendFlat",        1135) \
    X(CamouflageBlendFlat,   "CamouflageBlendFlat",   1285) \
    X(StripeSMLHBlendFlat,   "StripeSMLHBlendFlat",   1282) \
    X(StripeSMLVBlendFlat,   "StripeSMLVBlendFlat",   1291) \
    X(StripeMEDHBlendFlat,   "StripeMEDHBlendFlat",   1290) \
    X(StripeMEDVBlendFlat,   "StripeMEDVBlendFlat",   1289) \
    X(StripeLGHBlendFlat,    "StripeLGHBlendFlat",    1288) \
    X(StripeLGVBlendFlat,    "StripeLGVBlendFlat",    1287) \
    X(DiagonalBlendFlat,     "DiagonalBlendFlat",     1286) \
    X(BreakupBlendFlat,      "BreakupBlendFlat",      1430) \
    X(CoreBlendFlat,         "CoreBlendFlat",         1436) \
    X(GlassBlendFlat,        "GlassBlendFlat",        1442) \
    X(GloobBlendFlat,        "GloobBlendFlat",        1448) \
    X(LavaBlendFlat,         "LavaBlendFlat",         1454)

// "BlendLined"
#define KV_CATALOGUE_BLEND_LINED(X)                                       \
    X(FinePrintBlendFlatOutline,    "FinePrintBlendFlatOutline",    1136) \
    X(MonitorLinesBlendFlatOutline, "MonitorLinesBlendFlatOutline", 1137) \
    X(ScreenFineBlendFlatOutline,   "ScreenFineBlendFlatOutline",   1138) \
    X(ScreenLargeBlendFlatOutline,  "ScreenLargeBlendFlatOutline",  1139) \
    X(ScreenPrintBlendFlatOutline,  "ScreenPrintBlendFlatOutline",  1140) \
    X(SmokeBlendFlatOutline,        "SmokeBlendFlatOutline",        1141) \
    X(SpottedBlendFlatOutline,      "SpottedBlendFlatOutline",      1142) \
    X(SpottedSmallBlendFlatOutline, "SpottedSmallBlendFlatOutline", 1144) \
    X(SpringBlendFlatOutline,       "SpringBlendFlatOutline",       1145) \
    X(WaveHBlendFlatOutline,        "WaveHBlendFlatOutline",        1143) \
    X(WaveVBlendFlatOutline,        "WaveVBlendFlatOutline",        1135) \
    X(CamouflageBlendFlatOutline,   "CamouflageBlendFlatOutline",   1285) \
    X(StripeSMLHBlendFlatOutline,   "StripeSMLHBlendFlatOutline",   1282) \
    X(StripeSMLVBlendFlatOutline,   "StripeSMLVBlendFlatOutline",   1291) \
    X(StripeMEDHBlendFlatOutline,   "StripeMEDHBlendFlatOutline",   1290) \
    X(StripeMEDVBlendFlatOutline,   "StripeMEDVBlendFlatOutline",   1289) \
    X(StripeLGHBlendFlatOutline,    "StripeLGHBlendFlatOutline",    1288) \
    X(StripeLGVBlendFlatOutline,    "StripeLGVBlendFlatOutline",    1287) \
    X(DiagonalBlendFlatOutline,     "DiagonalBlendFlatOutline",     1286) \
    X(BreakupBlendFlatOutline,      "BreakupBlendFlatOutline",      1432) \
    X(CoreBlendFlatOutline,         "CoreBlendFlatOutline",         1438) \
    X(GlassBlendFlatOutline,        "GlassBlendFlatOutline",        1444) \
    X(GloobBlendFlatOutline,        "GloobBlendFlatOutline",        1450) \
    X(LavaBlendFlatOutline,         "LavaBlendFlatOutline",         1456)

// "BlendOutline"
#define KV_CATALOGUE_BLEND_OUTLINE(X)                             \
    X(FinePrintBlendOutline,    "FinePrintBlendOutline",    1136) \
    X(MonitorLinesBlendOutline, "MonitorLinesBlendOutline", 1137) \
    X(ScreenFineBlendOutline,   "ScreenFineBlendOutline",   1138) \
    X(ScreenLargeBlendOutline,  "ScreenLargeBlendOutline",  1139) \
    X(ScreenPrintBlendOutline,  "ScreenPrintBlendOutline",  1140) \
    X(SmokeBlendOutline,        "SmokeBlendOutline",        1141) \
    X(SpottedBlendOutline,      "SpottedBlendOutline",      1142) \
    X(SpottedSmallBlendOutline, "SpottedSmallBlendOutline", 1144) \
    X(SpringBlendOutline,       "SpringBlendOutline",       1145) \
    X(WaveHBlendOutline,        "WaveHBlendOutline",        1143) \
    X(WaveVBlendOutline,        "WaveVBlendOutline",        1135) \
    X(CamouflageBlendOutline,   "CamouflageBlendOutline",   1285) \
    X(StripeSMLHBlendOutline,   "StripeSMLHBlendOutline",   1282) \
    X(StripeSMLVBlendOutline,   "StripeSMLVBlendOutline",   1291) \
    X(StripeMEDHBlendOutline,   "StripeMEDHBlendOutline",   1290) \
    X(StripeMEDVBlendOutline,   "StripeMEDVBlendOutline",   1289) \
    X(StripeLGHBlendOutline,    "StripeLGHBlendOutline",    1288) \
    X(StripeLGVBlendOutline,    "StripeLGVBlendOutline",    1287) \
    X(DiagonalBlendOutline,     "DiagonalBlendOutline",     1286) \
    X(BreakupBlendOutline,      "BreakupBlendOutline",      1434) \
    X(CoreBlendOutline,         "CoreBlendOutline",         1440) \
    X(GlassBlendOutline,        "GlassBlendOutline",        1446) \
    X(GloobBlendOutline,        "GloobBlendOutline",        1452) \
    X(LavaBlendOutline,         "LavaBlendOutline",         1458)

// "BlendDuo"
#define KV_CATALOGUE_BLEND_DUO(X)                                 \
    X(FinePrintBlendFlatDuo,    "FinePrintBlendFlatDuo",    1136) \
    X(MonitorLinesBlendFlatDuo, "MonitorLinesBlendFlatDuo", 1137) \
    X(ScreenFineBlendFlatDuo,   "ScreenFineBlendFlatDuo",   1138) \
    X(ScreenLargeBlendFlatDuo,  "ScreenLargeBlendFlatDuo",  1139) \
    X(ScreenPrintBlendFlatDuo,  "ScreenPrintBlendFlatDuo",  1140) \
    X(SmokeBlendFlatDuo,        "SmokeBlendFlatDuo",        1141) \
    X(SpottedBlendFlatDuo,      "SpottedBlendFlatDuo",      1142) \
    X(SpottedSmallBlendFlatDuo, "SpottedSmallBlendFlatDuo", 1144) \
    X(SpringBlendFlatDuo,       "SpringBlendFlatDuo",       1145) \
    X(WaveHBlendFlatDuo,        "WaveHBlendFlatDuo",        1143) \
    X(WaveVBlendFlatDuo,        "WaveVBlendFlatDuo",        1135) \
    X(CamouflageBlendFlatDuo,   "CamouflageBlendFlatDuo",   1285) \
    X(StripeSMLHBlendFlatDuo,   "StripeSMLHBlendFlatDuo",   1282) \
    X(StripeSMLVBlendFlatDuo,   "StripeSMLVBlendFlatDuo",   1291) \
    X(StripeMEDHBlendFlatDuo,   "StripeMEDHBlendFlatDuo",   1290) \
    X(StripeMEDVBlendFlatDuo,   "StripeMEDVBlendFlatDuo",   1289) \
    X(StripeLGHBlendFlatDuo,    "StripeLGHBlendFlatDuo",    1288) \
    X(StripeLGVBlendFlatDuo,    "StripeLGVBlendFlatDuo",    1287) \
    X(DiagonalBlendFlatDuo,     "DiagonalBlendFlatDuo",     1286) \
    X(BreakupBlendFlatDuo,      "BreakupBlendFlatDuo",      1431) \
    X(CoreBlendFlatDuo,         "CoreBlendFlatDuo",         1437) \
    X(GlassBlendFlatDuo,        "GlassBlendFlatDuo",        1443) \
    X(GloobBlendFlatDuo,        "GloobBlendFlatDuo",        1449) \
    X(LavaBlendFlatDuo,         "LavaBlendFlatDuo",         1455)

// "BlendDuoLined"
#define KV_CATALOGUE_BLEND_DUO_LINED(X)                                         \
    X(FinePrintBlendFlatOutlineDuo,    "FinePrintBlendFlatOutlineDuo",    1136) \
    X(MonitorLinesBlendFlatOutlineDuo, "MonitorLinesBlendFlatOutlineDuo", 1137) \
    X(ScreenFineBlendFlatOutlineDuo,   "ScreenFineBlendFlatOutlineDuo",   1138) \
    X(ScreenLargeBlendFlatOutlineDuo,  "ScreenLargeBlendFlatOutlineDuo",  1139) \
    X(ScreenPrintBlendFlatOutlineDuo,  "ScreenPrintBlendFlatOutlineDuo",  1140) \
    X(SmokeBlendFlatOutlineDuo,        "SmokeBlendFlatOutlineDuo",        1141) \
    X(SpottedBlendFlatOutlineDuo,      "SpottedBlendFlatOutlineDuo",      1142) \
    X(SpottedSmallBlendFlatOutlineDuo, "SpottedSmallBlendFlatOutlineDuo", 1144) \
    X(SpringBlendFlatOutlineDuo,       "SpringBlendFlatOutlineDuo",       1145) \
    X(WaveHBlendFlatOutlineDuo,        "WaveHBlendFlatOutlineDuo",        1143) \
    X(WaveVBlendFlatOutlineDuo,        "WaveVBlendFlatOutlineDuo",        1135) \
    X(CamouflageBlendFlatOutlineDuo,   "CamouflageBlendFlatOutlineDuo",   1285) \
    X(StripeSMLHBlendFlatOutlineDuo,   "StripeSMLHBlendFlatOutlineDuo",   1282) \
    X(StripeSMLVBlendFlatOutlineDuo,   "StripeSMLVBlendFlatOutlineDuo",   1291) \
    X(StripeMEDHBlendFlatOutlineDuo,   "StripeMEDHBlendFlatOutlineDuo",   1290) \
    X(StripeMEDVBlendFlatOutlineDuo,   "StripeMEDVBlendFlatOutlineDuo",   1289) \
    X(StripeLGHBlendFlatOutlineDuo,    "StripeLGHBlendFlatOutlineDuo",    1288) \
    X(StripeLGVBlendFlatOutlineDuo,    "StripeLGVBlendFlatOutlineDuo",    1287) \
    X(DiagonalBlendFlatOutlineDuo,     "DiagonalBlendFlatOutlineDuo",     1286) \
    X(BreakupBlendFlatOutlineDuo,      "BreakupBlendFlatOutlineDuo",      1433) \
    X(CoreBlendFlatOutlineDuo,         "CoreBlendFlatOutlineDuo",         1439) \
    X(GlassBlendFlatOutlineDuo,        "GlassBlendFlatOutlineDuo",        1445) \
    X(GloobBlendFlatOutlineDuo,        "GloobBlendFlatOutlineDuo",        1451) \
    X(LavaBlendFlatOutlineDuo,         "LavaBlendFlatOutlineDuo",         1457)

// "BlendDuoOutline"
#define KV_CATALOGUE_BLEND_DUO_OUTLINE(X)                               \
    X(FinePrintBlendOutlineDuo,    "FinePrintBlendOutlineDuo",    1136) \
    X(MonitorLinesBlendOutlineDuo, "MonitorLinesBlendOutlineDuo", 1137) \
    X(ScreenFineBlendOutlineDuo,   "ScreenFineBlendOutlineDuo",   1138) \
    X(ScreenLargeBlendOutlineDuo,  "ScreenLargeBlendOutlineDuo",  1139) \
    X(ScreenPrintBlendOutlineDuo,  "ScreenPrintBlendOutlineDuo",  1140) \
    X(SmokeBlendOutlineDuo,        "SmokeBlendOutlineDuo",        1141) \
    X(SpottedBlendOutlineDuo,      "SpottedBlendOutlineDuo",      1142) \
    X(SpottedSmallBlendOutlineDuo, "SpottedSmallBlendOutlineDuo", 1144) \
    X(SpringBlendOutlineDuo,       "SpringBlendOutlineDuo",       1145) \
    X(WaveHBlendOutlineDuo,        "WaveHBlendOutlineDuo",        1143) \
    X(WaveVBlendOutlineDuo,        "WaveVBlendOutlineDuo",        1135) \
    X(CamouflageBlendOutlineDuo,   "CamouflageBlendOutlineDuo",   1285) \
    X(StripeSMLHBlendOutlineDuo,   "StripeSMLHBlendOutlineDuo",   1282) \
    X(StripeSMLVBlendOutlineDuo,   "StripeSMLVBlendOutlineDuo",   1291) \
    X(StripeMEDHBlendOutlineDuo,   "StripeMEDHBlendOutlineDuo",   1290) \
    X(StripeMEDVBlendOutlineDuo,   "StripeMEDVBlendOutlineDuo",   1289) \
    X(StripeLGHBlendOutlineDuo,    "StripeLGHBlendOutlineDuo",    1288) \
    X(StripeLGVBlendOutlineDuo,    "StripeLGVBlendOutlineDuo",    1287) \
    X(DiagonalBlendOutlineDuo,     "DiagonalBlendOutlineDuo",     1286) \
    X(BreakupBlendOutlineDuo,      "BreakupBlendOutlineDuo",      1435) \
    X(CoreBlendOutlineDuo,         "CoreBlendOutlineDuo",         1441) \
    X(GlassBlendOutlineDuo,        "GlassBlendOutlineDuo",        1447) \
    X(GloobBlendOutlineDuo,        "GloobBlendOutlineDuo",        1453) \
    X(LavaBlendOutlineDuo,         "LavaBlendOutlineDuo",         1459)

// "Custom"
#define KV_CATALOGUE_CUSTOM(X)                                            \
    X(AlphaFlaredText,              "Alpha Flared",                 1050) \
    X(AlphaGlowText,                "Alpha Glow",                   1051) \
    X(CustomTextureFlat,            "CustomTextureFlat",            1044) \
    X(CustomTextureFlatOutline,     "CustomTextureFlatOutline",     1045) \
    X(CustomTextureOutline,         "CustomTextureOutline",         1038) \
    X(CustomTextureBevel,           "CustomTextureBevel",           1043) \
    X(CustomTextureBevelledEdge,    "CustomTextureBevelledEdge",    1462) \
    X(CustomTextureBevelledGilded,  "CustomTextureBevelledGilded",  1463) \
    X(CustomTextureGradient,        "CustomTextureGradient",        1460) \
    X(CustomTextureGradientOutline, "CustomTextureGradientOutline", 1461) \
    X(CustomBlendFlat,              "CustomBlendFlat",              1040) \
    X(CustomBlendFlatOutline,       "CustomBlendFlatOutline",       1041) \
    X(CustomBlendOutline,           "CustomBlendOutline",           1042) \
    X(CustomBlendFlatDuo,           "CustomBlendFlatDuo",           1048) \
    X(CustomBlendFlatOutlineDuo,    "CustomBlendFlatOutlineDuo",    1049) \
    X(CustomBlendOutlineDuo,        "CustomBlendOutlineDuo",        1046)

// "Metallic". BraxSteelScratchedBevel is listed and stored under its class name, unlike its
// neighbours.
#define KV_CATALOGUE_METALLIC(X)                                                \
    X(SoftChrome,                  "SoftChrome",                          1205) \
    X(HardChrome,                  "HardChrome",                          1207) \
    X(HardChromeLined,             "HardChromeLined",                     1213) \
    X(GoldPlated,                  "GoldPlated",                          1240) \
    X(BrushedChrome,               "BrushedChrome",                       1238) \
    X(BrushedChromeGold,           "BrightGold",                          1418) \
    X(Chrome4,                     "Chrome 4",                            1419) \
    X(Chrome4Gold,                 "Chrome 4 Gold",                       1420) \
    X(Chrome5,                     "Chrome 5",                            1421) \
    X(Chrome5Steel,                "Chrome 5 Steel",                      1423) \
    X(Chrome5Brass,                "Chrome 5 Brass",                      1422) \
    X(HardChromeLined04,           "Chrome 6",                            1425) \
    X(HardChromeLined05,           "Chrome 7",                            1426) \
    X(HardChromeLined06,           "Chrome 8",                            1427) \
    X(HardChromeLined07,           "Chrome 9",                            1428) \
    X(HardChromeLined04Gold,       "HardChrome Gold",                     1424) \
    X(HardChromeLined04Brass,      "HardChrome Brass",                    1429) \
    X(BraxSteelFlat,               "BraxBrushedSteel",                    1374) \
    X(BraxSteelFlatScratchedBlack, "BraxBrushedSteelScratchedBlack",      1373) \
    X(BraxSteelFlatScratchedWhite, "BraxBrushedSteelScratchedWhite",      1375) \
    X(BraxSteelBevel,              "BraxBrushedSteelBevel",               1376) \
    X(BraxSteelScratchedBevel,     "KvTextEffectBraxSteelScratchedBevel", 1377) \
    X(BraxBrassFlat,               "BraxBrushedBrassFlat",                1379) \
    X(BraxBrassBevel,              "BraxBrushedBrassBevel",               1378)

// "Working": known as a key, offered by nothing.
#define KV_CATALOGUE_WORKING(X)

// The categories in catalogue order: the table, its key in the settings and the dialog, its list.
#define KV_TEXT_EFFECT_CATEGORIES(C)                                               \
    C(kSpecialEffects,          "Special",         KV_CATALOGUE_SPECIAL)           \
    C(kMoreSpecialEffects,      "More Special",    KV_CATALOGUE_MORE_SPECIAL)      \
    C(kFlatEffects,             "Flat",            KV_CATALOGUE_FLAT)              \
    C(kLinedEffects,            "Lined",           KV_CATALOGUE_LINED)             \
    C(kOutlineEffects,          "Outline",         KV_CATALOGUE_OUTLINE)           \
    C(kBevelEffects,            "Bevel",           KV_CATALOGUE_BEVEL)             \
    C(kBlendEffects,            "Blend",           KV_CATALOGUE_BLEND)             \
    C(kBlendLinedEffects,       "BlendLined",      KV_CATALOGUE_BLEND_LINED)       \
    C(kBlendOutlineEffects,     "BlendOutline",    KV_CATALOGUE_BLEND_OUTLINE)     \
    C(kBlendDuoEffects,         "BlendDuo",        KV_CATALOGUE_BLEND_DUO)         \
    C(kBlendDuoLinedEffects,    "BlendDuoLined",   KV_CATALOGUE_BLEND_DUO_LINED)   \
    C(kBlendDuoOutlineEffects,  "BlendDuoOutline", KV_CATALOGUE_BLEND_DUO_OUTLINE) \
    C(kCustomEffects,           "Custom",          KV_CATALOGUE_CUSTOM)            \
    C(kMetallicEffects,         "Metallic",        KV_CATALOGUE_METALLIC)          \
    C(kWorkingEffects,          "Working",         KV_CATALOGUE_WORKING)

// Complete effects that no category offers: the catalogue never creates them, the tests do.
#define KV_UNCATALOGUED_EFFECTS(X)                                                \
    X(MarbleGradient,                   "MarbleGradient",                   1021) \
    X(MarbleGradientOutline,            "MarbleGradientOutline",            1021) \
    X(MarbleBevelledEdge,               "MarbleBevelledEdge",               1021) \
    X(HoneycombTextureOutline,          "HoneycombTextureOutline",          1100) \
    X(SteelPanelLGTextureFlat,          "SteelPanelLGTextureFlat",          1260) \
    X(SteelPanelLGTextureFlatOutline,   "SteelPanelLGTextureFlatOutline",   1260) \
    X(SteelPanelLGTextureOutline,       "SteelPanelLGTextureOutline",       1260) \
    X(SteelPanelSMLTextureOutline,      "SteelPanelSMLTextureOutline",      1260) \
    X(SteelPanelSMLTextureBevel,        "SteelPanelSMLTextureBevel",        1260) \
    X(ZigZagTextureFlat,                "ZigZagTextureFlat",                1044) \
    X(ZigZagTextureFlatOutline,         "ZigZagTextureFlatOutline",         1045) \
    X(ZigZagBlendFlat,                  "ZigZagBlendFlat",                  1040) \
    X(ZigZagBlendFlatOutline,           "ZigZagBlendFlatOutline",           1041) \
    X(ZigZagBlendOutline,               "ZigZagBlendOutline",               1042) \
    X(ZigZagBlendFlatDuo,               "ZigZagBlendFlatDuo",               1048) \
    X(ZigZagBlendFlatOutlineDuo,        "ZigZagBlendFlatOutlineDuo",        1049) \
    X(ZigZagBlendOutlineDuo,            "ZigZagBlendOutlineDuo",            1046) \
    X(Gradient1BlendFlat,               "Gradient1BlendFlat",               1040) \
    X(Gradient1BlendFlatOutline,        "Gradient1BlendFlatOutline",        1041) \
    X(Gradient1BlendOutline,            "Gradient1BlendOutline",            1042) \
    X(Gradient1BlendFlatDuo,            "Gradient1BlendFlatDuo",            1048) \
    X(Gradient1BlendFlatOutlineDuo,     "Gradient1BlendFlatOutlineDuo",     1049) \
    X(Gradient1BlendOutlineDuo,         "Gradient1BlendOutlineDuo",         1046) \
    X(Gradient2BlendFlat,               "Gradient2BlendFlat",               1040) \
    X(Gradient2BlendFlatOutline,        "Gradient2BlendFlatOutline",        1041) \
    X(Gradient2BlendOutline,            "Gradient2BlendOutline",            1042) \
    X(Gradient2BlendFlatDuo,            "Gradient2BlendFlatDuo",            1048) \
    X(Gradient2BlendFlatOutlineDuo,     "Gradient2BlendFlatOutlineDuo",     1049) \
    X(Gradient2BlendOutlineDuo,         "Gradient2BlendOutlineDuo",         1046) \
    X(GradientEdgeBlendFlat,            "GradientEdgeBlendFlat",            1040) \
    X(GradientEdgeBlendFlatOutline,     "GradientEdgeBlendFlatOutline",     1041) \
    X(GradientEdgeBlendOutline,         "GradientEdgeBlendOutline",         1042) \
    X(GradientEdgeBlendFlatDuo,         "GradientEdgeBlendFlatDuo",         1048) \
    X(GradientEdgeBlendFlatOutlineDuo,  "GradientEdgeBlendFlatOutlineDuo",  1049) \
    X(GradientEdgeBlendOutlineDuo,      "GradientEdgeBlendOutlineDuo",      1046) \
    X(GradientEdge2BlendFlat,           "GradientEdge2BlendFlat",           1040) \
    X(GradientEdge2BlendFlatOutline,    "GradientEdge2BlendFlatOutline",    1041) \
    X(GradientEdge2BlendOutline,        "GradientEdge2BlendOutline",        1042) \
    X(GradientEdge2BlendFlatDuo,        "GradientEdge2BlendFlatDuo",        1048) \
    X(GradientEdge2BlendFlatOutlineDuo, "GradientEdge2BlendFlatOutlineDuo", 1049) \
    X(GradientEdge2BlendOutlineDuo,     "GradientEdge2BlendOutlineDuo",     1046) \
    X(HBand1BlendFlat,                  "HBand1BlendFlat",                  1040) \
    X(HBand1BlendFlatOutline,           "HBand1BlendFlatOutline",           1041) \
    X(HBand1BlendOutline,               "HBand1BlendOutline",               1042) \
    X(HBand1BlendFlatDuo,               "HBand1BlendFlatDuo",               1048) \
    X(HBand1BlendFlatOutlineDuo,        "HBand1BlendFlatOutlineDuo",        1049) \
    X(HBand1BlendOutlineDuo,            "HBand1BlendOutlineDuo",            1046) \
    X(HBand2BlendFlat,                  "HBand2BlendFlat",                  1040) \
    X(HBand2BlendFlatOutline,           "HBand2BlendFlatOutline",           1041) \
    X(HBand2BlendOutline,               "HBand2BlendOutline",               1042) \
    X(HBand2BlendFlatDuo,               "HBand2BlendFlatDuo",               1048) \
    X(HBand2BlendFlatOutlineDuo,        "HBand2BlendFlatOutlineDuo",        1049) \
    X(HBand2BlendOutlineDuo,            "HBand2BlendOutlineDuo",            1046)

// The declarations of every class the lists name.
#define KV_DECLARE_CATEGORY(table, key, list) list(KV_DECLARE_TEXT_EFFECT)
// Each category hands its list to KV_DECLARE_CATEGORY, which drops the table and key and applies
// the list to KV_DECLARE_TEXT_EFFECT: the "Flat" entry becomes
// KV_CATALOGUE_FLAT(KV_DECLARE_TEXT_EFFECT), whose first line gives KV_DECLARE_TEXT_EFFECT(Plain,
// "Plain Text", 1011). "Working" expands to nothing. A Name must be unique across all the lists,
// the uncatalogued one included, because it names a class and a creator; thumbnail ids may repeat,
// as 1064 does in Flat, Lined, Outline and Bevel. A category added to or taken from the master
// list also needs KvPSTextEffectCategoryCount changed, or the catalogue's static_assert stops the
// build.
KV_TEXT_EFFECT_CATEGORIES(KV_DECLARE_CATEGORY)
KV_UNCATALOGUED_EFFECTS(KV_DECLARE_TEXT_EFFECT)
#undef KV_DECLARE_CATEGORY
