#include "platform/gdi/KvGdiFontFile.h"

#include "platform/win32/KvWinPath.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include FT_MULTIPLE_MASTERS_H

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

// The stream record and what it maps, freed together when FreeType closes the stream (at
// FT_Done_Face, or before FT_Open_Face returns an error).
struct FileStream {
    FT_StreamRec stream;
    std::string path;
    unsigned char* bytes = nullptr;
    size_t size = 0;
    bool mapped = false;
};

void CloseStream(FT_Stream stream)
{
    auto* s = static_cast<FileStream*>(stream->descriptor.pointer);
    if (s->mapped)
        munmap(s->bytes, s->size);
    else
        std::free(s->bytes);
    delete s;
}

// The whole file in memory, for file systems that cannot map it and for faces drawn from.
unsigned char* ReadAll(int fd, size_t size)
{
    auto* bytes = static_cast<unsigned char*>(std::malloc(size));
    if (!bytes)
        return nullptr;
    size_t done = 0;
    while (done < size) {
        const ssize_t n = pread(fd, bytes + done, size - done, (off_t)done);
        if (n <= 0) {
            std::free(bytes);
            return nullptr;
        }
        done += (size_t)n;
    }
    return bytes;
}

// Sets a named instance's face at the coordinates its record names where FreeType set it at
// others (a negative coordinate read without its sign and clamped): Inter.var.ttf's "Italic"
// would otherwise be drawn upright.
void SetNamedInstanceCoordinates(FT_Library library, FT_Face face)
{
    const FT_Long instance = face->face_index >> 16;
    FT_MM_Var* mm = nullptr;
    if (instance <= 0 || !FT_HAS_MULTIPLE_MASTERS(face) || FT_Get_MM_Var(face, &mm) != 0 || !mm)
        return;
    if ((FT_ULong)instance <= mm->num_namedstyles && mm->num_axis > 0) {
        const FT_Fixed* stored = mm->namedstyle[instance - 1].coords;
        std::vector<FT_Fixed> coords(stored, stored + mm->num_axis);
        bool resigned = false;
        for (FT_Fixed& c : coords) {
            const FT_Fixed right = KvNamedInstanceCoordinate(c);
            resigned = resigned || right != c;
            c = right;
        }
        if (resigned)
            FT_Set_Var_Design_Coordinates(face, mm->num_axis, coords.data());
    }
    FT_Done_MM_Var(library, mm);
}

}  // namespace

FT_Fixed KvNamedInstanceCoordinate(FT_Fixed coordinate)
{
    return (FT_Fixed)(int32_t)(uint32_t)(uint64_t)coordinate;
}

FT_Error KvOpenFontFace(FT_Library library, const std::string& nativePath, FT_Long index, FT_Face* face, bool copy)
{
    *face = nullptr;
    const int fd = KvOpenRegularFile(nativePath);
    if (fd < 0)
        return FT_Err_Cannot_Open_Resource;
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_size <= 0) {
        close(fd);
        return FT_Err_Cannot_Open_Resource;
    }
    auto* s = new (std::nothrow) FileStream;
    if (!s) {
        close(fd);
        return FT_Err_Out_Of_Memory;
    }
    s->size = (size_t)st.st_size;
    void* map = copy && s->size <= kKvFontCopyBytes ? MAP_FAILED : mmap(nullptr, s->size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (map != MAP_FAILED) {
        s->bytes = static_cast<unsigned char*>(map);
        s->mapped = true;
    } else {
        s->bytes = ReadAll(fd, s->size);
    }
    close(fd);
    if (!s->bytes) {
        delete s;
        return FT_Err_Cannot_Open_Stream;
    }
    s->path = nativePath;
    std::memset(&s->stream, 0, sizeof s->stream);
    s->stream.base = s->bytes;
    s->stream.size = (unsigned long)s->size;
    s->stream.descriptor.pointer = s;
    s->stream.pathname.pointer = s->path.data();
    s->stream.close = CloseStream;
    FT_Open_Args args;
    std::memset(&args, 0, sizeof args);
    args.flags = FT_OPEN_STREAM;
    args.stream = &s->stream;
    // FreeType closes the stream (and so frees s) itself when the open fails.
    const FT_Error error = FT_Open_Face(library, &args, index, face);
    if (error)
        *face = nullptr;
    else
        SetNamedInstanceCoordinates(library, *face);
    return error;
}
