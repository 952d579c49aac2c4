// What fontconfig, the font configuration every Linux program shares, says about fonts: the
// folders that hold them, the families it substitutes for a name and its best match for a name.
// libfontconfig is opened the first time one of these is asked (it is optional): without it
// every answer is empty, and callers keep to their own fixed rules. The font folders and a name's
// substitutes are kept between runs beside the font name cache (its name with ".fontconfig"
// added; an empty KV_FONT_NAME_CACHE keeps none): while every configuration file fontconfig read
// them from stands as it was, a run has them without loading fontconfig.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// True when libfontconfig could be loaded.
bool KvFontconfigAvailable();

// The user's configured font folders (FcConfigGetFontDirs: fonts.conf's folders, ~/.fonts and
// ~/.local/share/fonts among them), in fontconfig's order; empty without fontconfig.
std::vector<std::string> KvFontconfigFontFolders();

// The families fontconfig substitutes for a name, best first, without the machine's defaults
// that every name falls back to ("Arial" gives "Liberation Sans"; an unknown name gives none).
std::vector<std::string> KvFontconfigSubstitutes(const char* name);

// fontconfig's choices among the installed fonts for a family name, best first, as every program
// here would draw it (for a name that is not installed, the machine's default face first): each
// font's family, file and face within the file (a collection's). While a named pipe, a device or a socket lies in its font folders (on
// which its scan of the fonts would wait), the families its rules substitute for the name, the
// machine's defaults last, stand in for the list, without files.
struct KvFontconfigMatch {
    std::string family;
    std::string file;
    long face = 0;
    bool outline = true;  // false for a face of pictures only (colour bitmaps), with no outlines
};
std::vector<KvFontconfigMatch> KvFontconfigBestMatches(const char* name);

// The installed face that fontconfig lists under a family name (one of the face's family names,
// the case not counted, as fc-list shows them: "TeX Gyre Heros", "Latin Modern Roman"), whatever
// family name the face's own name table gives it first: the face of the style (one of its style
// names, "12 Regular") where the family has one, else fontconfig's choice among the family's
// faces for the style, or for none when the style is empty. Nothing when fontconfig lists no face
// under the name (a name it only substitutes another family for has none), without fontconfig
// and while its list is not to be read. A face that `usable` refuses is passed over as if
// fontconfig did not list it (a second copy of a font in another folder, of which the caller's
// list holds the first).
struct KvFontconfigFace {
    std::string file;
    long face = 0;             // the face within a collection
    long instance = 0;         // a variable font's named instance (1 up), 0 for the font itself
    bool styleListed = false;  // the face lists the style asked for
};
std::optional<KvFontconfigFace> KvFontconfigFaceOf(const char* family, const char* style,
                                                   const std::function<bool(const KvFontconfigFace&)>& usable = {});

// The installed families whose fonts have every one of the characters (Unicode code points),
// each once, those fontconfig likes best for the name first; empty without fontconfig, and while
// a named pipe, a device or a socket lies in its font folders.
std::vector<std::string> KvFontconfigFamiliesWith(const char* name, const std::vector<uint32_t>& characters);

// The family names fontconfig reads of the file's face (a collection's face, a variable font's
// instance in the high 16 bits) as the file stands now, not as its cache of the file's folder
// holds them: fontconfig reads a folder again only when the folder changes, so a font file
// replaced in place (copied over, its folder's entries unchanged) stays listed under the names of
// the font it held. None when the file holds no font there any more; nothing without fontconfig.
std::optional<std::vector<std::string>> KvFontconfigFamiliesNow(const std::string& file, long index);

// True unless fontconfig, reading the file now, names its face by none of its family names the
// family (the case not counted) that its list gives it: such a listing is stale. True where
// fontconfig cannot tell.
bool KvFontconfigStillNames(const std::string& file, long index, const std::string& family);

// Whether `family` (the case not counted) is one of `families`, as KvFontconfigFamiliesNow gives them.
bool KvFontconfigNamesAmong(const std::vector<std::string>& families, const std::string& family);

// True when the user's own configuration (fonts.conf under the user's configuration folder,
// ~/.fonts.conf, local.conf) holds rules that reject fonts (<selectfont><rejectfont>) and
// fontconfig's list of fonts holds none of the file: a font this program reads from the font
// folders all the same. False without fontconfig and while its list is not to be read.
bool KvFontconfigUserRejectsFile(const std::string& file);
