// The font that a saved family name and style word stand for, as the filter takes them when it
// starts: the family of that name (or the one fontconfig substitutes for it), else the family
// holding fontconfig's match for the name, and in it the family's best font for the style word.
#pragma once

#include "KvText/KvTextInterfaces.h"

struct KvTextFontChoice {
    KvInterfacePtr<IKvTextFontFamilyMan> family;  // null without families
    KvInterfacePtr<IKvTextFont> font;             // null when the family has no font for the word
};

KvTextFontChoice KvChooseTextFont(IKvTextFontMan* man, const char* familyName, LONG style);
