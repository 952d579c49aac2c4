// A headline for the programs that render effects outside the plug-in: a registry with the
// libraries the plug-in registers, a started font engine, a font read from a file and a text
// item holding the text.
#pragma once

#include "KvApp/KvStandaloneApp.h"
#include "KvText/KvDraw.h"
#include "plugin/headline/KvPSTextItem.h"

struct KvEffectHeadline {
    KvStandaloneApp app{true};
    KvDraw* draw = nullptr;  // lives to the end of the program, as the plug-in's does
    KvInterfacePtr<IKvTextFont> font;
    KvInterfacePtr<KvPSTextItem> item;

    // False when the file cannot be read as a font (item stays null).
    bool Open(const char* fontPath, const char16_t* text);
};
