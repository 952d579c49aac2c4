// Which files the font engine takes for fonts: a file opened without waiting (a named pipe in a
// font's place is refused), of a kind the caller asks for, whose tables all lie inside it.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_FONT_FORMATS_H

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "KvText/KvFontEngineShared.h"
#include "platform/gdi/KvGdiFontFile.h"
#include "platform/win32/KvWinPath.h"

namespace KvFontEngineShared {

// True when every table that the directory of the font file's face lists lies inside the file.
// FreeType opens an sfnt font (TrueType, OpenType, a face of a collection) from its directory and
// reads the tables only when they are needed, so a file cut short after them still opens, gives
// its names and then draws nothing: such a face is no font.
bool SfntTablesInFile(const std::string& native, long long fileSize, long face)
{
    FILE* f = KvOpenRegularFileStream(native);
    if (!f)
        return false;
    auto u32 = [](const unsigned char* p) {
        return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | (uint32_t)p[3];
    };
    unsigned char head[12];
    bool ok = fread(head, 1, sizeof head, f) == sizeof head;
    uint32_t directory = 0;
    if (ok && memcmp(head, "ttcf", 4) == 0) {
        // The header's offsets, one a face, follow its count.
        unsigned char offset[4];
        ok = face >= 0 && u32(head + 8) > (uint32_t)face && fseek(f, 12 + 4 * face, SEEK_SET) == 0 &&
             fread(offset, 1, 4, f) == 4;
        directory = ok ? u32(offset) : 0;
        ok = ok && fseek(f, (long)directory, SEEK_SET) == 0 && fread(head, 1, sizeof head, f) == sizeof head;
    }
    const uint32_t version = ok ? u32(head) : 0;
    if (ok && version != 0x00010000u && memcmp(head, "OTTO", 4) != 0 && memcmp(head, "true", 4) != 0) {
        fclose(f);
        return true;  // not an sfnt file (Type 1): FreeType read the whole of it as it opened
    }
    const unsigned tables = ok ? (unsigned)(head[4] << 8 | head[5]) : 0;
    for (unsigned i = 0; ok && i < tables; ++i) {
        unsigned char record[16];
        ok = fread(record, 1, sizeof record, f) == sizeof record &&
             (long long)u32(record + 8) + (long long)u32(record + 12) <= fileSize;
    }
    fclose(f);
    return ok && tables > 0;
}

bool KindAccepted(const char* kind, SHORT value)
{
    if (!kind)
        return false;
    if (value == -2)
        return strcmp(kind, "Type 1") == 0;
    if (value == -3 || value == 1 || value == 4)
        return strcmp(kind, "TrueType") == 0 || strcmp(kind, "CFF") == 0;
    return false;
}

bool FormatAccepted(FT_Face face, SHORT value)
{
    return KindAccepted(FT_Get_Font_Format(face), value);
}

FT_Face OpenFile(FT_Library lib, const char* path, long index)
{
    if (!path || !*path || index < 0)
        return nullptr;
    // FreeType's own open would wait for ever on a named pipe put in a font's place. The face
    // is drawn from: a small file is held in memory, safe from a copy over it meanwhile.
    FT_Face face = nullptr;
    if (KvOpenFontFace(lib, KvOpenablePath(path), index, &face, true) != 0)
        return nullptr;
    return face;
}

}  // namespace KvFontEngineShared
