// A headline for the programs that render effects outside the plug-in: a registry with the
// libraries the plug-in registers, a started font engine, a font read from a file and a text
// item holding the text.
#pragma once

#include "KvApp/KvStandaloneApp.h"
#include "KvText/KvDraw.h"
#include "plugin/headline/KvPSTextItem.h"

struct KvEffectHeadline {
    KvStandaloneApp app{true};
    KvDraw* draw = nullptr;  // outlives the registry's shared objects, which may still call it
    KvInterfacePtr<IKvTextFont> font;
    KvInterfacePtr<KvPSTextItem> item;

    KvEffectHeadline() = default;
    KvEffectHeadline(const KvEffectHeadline&) = delete;
    KvEffectHeadline& operator=(const KvEffectHeadline&) = delete;
    ~KvEffectHeadline();

    // False when the file cannot be read as a font (item stays null).
    bool Open(const char* fontPath, const char16_t* text);
};
