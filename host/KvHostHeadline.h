// The headline as the plug-in's dialog would hand it over: 8-bit text in the code page of the
// font the plug-in draws it in, which turns it back into characters through that code page. The
// user types UTF-8; the font is the one the plug-in will choose for the family and style.
#pragma once

#include "platform/win32/KvWinTypes.h"

#include <string>

// The most characters (bytes of the font's code page) the dialog's headline field holds.
constexpr size_t kKvHostHeadlineLimit = 999;

// The font a family name and style word give, as the plug-in chooses it, and its code page.
struct KvHostHeadlineFont {
    std::string family;  // empty when no font is installed
    std::string style;
    LONG codePage = 0;   // 0: the font names none (the Western page); 42: a symbol font
};
KvHostHeadlineFont KvFindHostHeadlineFont(const std::string& family, LONG style);

// The UTF-8 text in the font's code page. False with the reason (naming the characters the code
// page lacks, and the font and its code page) when it is not UTF-8, when a character cannot be
// written in the code page, or when it is longer than the headline holds.
bool KvHostHeadlineBytes(const std::string& utf8, const KvHostHeadlineFont& font, std::string& bytes,
                         std::string& error);
