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
FT_Error KvOpenFontFace(FT_Library library, const std::string& nativePath, FT_Long index, FT_Face* face);
