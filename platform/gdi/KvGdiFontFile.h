// Font files handed to FreeType without waiting on them. FreeType's own FT_New_Face opens the
// file by name in blocking mode, so a named pipe put where a font was found would hold the whole
// program in open(); these open the file non-blocking, take it only when fstat says it is a
// regular file, and give FreeType that very descriptor's contents.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>

// Face `index` of the font file at nativePath, as FT_New_Face gives it. A name that is no
// regular file (a named pipe, a device, a socket, a folder) or an empty file gives
// FT_Err_Cannot_Open_Resource at once and leaves *face null. The face keeps the path as its
// stream's pathname, as FT_New_Face's faces do.
// A variable font's named instance (the instance above 16 bits of the index) is set at the
// coordinates its 'fvar' record names, a negative one too (see KvNamedInstanceCoordinate).
// The file is mapped, except that with `copy` one of at most kKvFontCopyBytes is read into
// memory: a face that is drawn from for a whole run then survives its file being cut short or
// copied over in place meanwhile, where a mapped one's reads past the new end would kill the
// program (SIGBUS). Faces opened only to read their names are mapped, as they are short-lived.
constexpr size_t kKvFontCopyBytes = size_t(4) << 20;
FT_Error KvOpenFontFace(FT_Library library, const std::string& nativePath, FT_Long index, FT_Face* face,
                        bool copy = false);

// A named instance's coordinate as FT_Get_MM_Var gives it, with the sign the 'fvar' table stores:
// FreeType 2.12 reads the records' 32-bit numbers without their sign on 64-bit systems, so that a
// negative one (Inter's slant of -10) comes as a large positive one (65526), which it then clamps
// to the axis' maximum. A coordinate that came with its sign is given back as it is.
FT_Fixed KvNamedInstanceCoordinate(FT_Fixed coordinate);
