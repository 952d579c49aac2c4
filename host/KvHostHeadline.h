// The headline as the plug-in's dialog would hand it over: 8-bit text in the code page of the
// font the plug-in draws it in, which turns it back into characters through that code page. The
// user types UTF-8; the font is the one the plug-in will choose for the family and style.
#pragma once

#include "KvText/KvHeadlineGlyphs.h"
#include "platform/win32/KvWinTypes.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The most characters (bytes of the font's code page) the dialog's headline field holds.
constexpr size_t kKvHostHeadlineLimit = 999;

// The font a family name and style word give, as the plug-in chooses it, its code page, and the
// headline's characters it does not draw.
using KvHostHeadlineFont = KvHeadlineGlyphs;
// `headline`, when given, is asked for the headline's bytes in the found font's code page; the
// characters they stand for are then looked up among the font's glyphs.
KvHostHeadlineFont KvFindHostHeadlineFont(const std::string& family, LONG style,
                                          const std::function<std::string(const KvHostHeadlineFont&)>& headline = {});

// A face asked for by its family and style as fontconfig lists them, where the font list files it
// as a family of its own, with the style to ask that family for:
// - a style name that reads as no style word, when another face of the family holds its style
//   word (KvTextFontMan::Add): "Zainer Initials 45 mm" for "Zainer" and "Initials 45 mm", the
//   style kept; or when the face's own family name holds it: "Fira Code Retina" in its
//   "Regular" for "Fira Code" and "Retina";
// - a weight the family has no face of, where the face's own family name holds the weight, as
//   fonts of many weights name their faces: "Inter Light" in its "Regular" for "Inter" and
//   "Light", "Inter Black" in its "Italic" for "Inter" and "Black Italic".
// - a face of a family the list files under other names, the face's own first family name
//   ("TeXGyreHeros" for "TeX Gyre Heros", "LM Roman 12" in its "Regular" for "Latin Modern
//   Roman" and "12 Regular"), and a style the face's name table calls otherwise ("Regular" for
//   KacstQurn's "Medium"): the face fontconfig lists under the family and style. With no style
//   asked, the family only: the one of fontconfig's face for the name;
// - a face of a family the list files under other names, where fontconfig lists only some of that
//   family's faces under the name asked and none of them in the style asked (or in Regular, with
//   no style asked): the face fontconfig matches for the name, in its own style, `lacking` the
//   style asked (empty with none asked), and a style with no style asked too: "GFS Artemisia"
//   in "Bold Italic" for "GFS Didot" (in "Regular" or none), which Artemisia's Bold Italic
//   alone names itself by.
// Empty where there is no such family, or the family has a face of the style itself.
struct KvHostFace {
    std::string family, style;
    std::string lacking = std::string();  // the style asked that the name has no face of, `style` drawn for it
    std::string nearest = std::string();  // the style the note of `lacking` names, where not `style`
};
KvHostFace KvHostFaceFamily(const std::string& family, const std::string& style);

// A font's code page as messages name it: the Western page 1252 for a font that names none.
std::string KvHostCodePageName(LONG codePage);

// The lines that tell which characters were not drawn for want of glyphs, and which for an
// outline too complex to draw with what it costs and the bounds (the first few of each), and in which
// font; empty when every one has its glyph.
std::string KvHostMissingGlyphsNote(const KvHostHeadlineFont& font);

// An installed family, other than the font's, in which the plug-in draws every character the
// font has no glyph for: among those fontconfig finds to have them, the first whose font, as the
// plug-in chooses it, reports a code page that holds them and has their glyphs. Empty when there
// is none (or no fontconfig).
std::string KvHostFamilyWithGlyphs(const KvHostHeadlineFont& font, LONG style);

// The line that tells that the font has a glyph for none of the headline's characters, so that
// nothing would be drawn, naming them and the family found for them (when not empty); empty when
// some character has its glyph or none needs one.
std::string KvHostNoGlyphError(const KvHostHeadlineFont& font, const std::string& family);

// The UTF-8 text in the font's code page. False with the reason (naming the characters the code
// page lacks, and the font and its code page) when it is not UTF-8, when a character cannot be
// written in the code page, or when it is longer than the headline holds. `standIn`, where the
// font stands in for a family asked for, gives what follows the font's name in that reason
// (" (in place of ...)"); it is asked only when the code page refuses a character.
bool KvHostHeadlineBytes(const std::string& utf8, const KvHostHeadlineFont& font, std::string& bytes,
                         std::string& error, const std::function<std::string()>& standIn = {});
