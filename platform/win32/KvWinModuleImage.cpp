#include "platform/win32/KvWinModuleImage.h"

#include "platform/win32/KvWinPath.h"

#include <cerrno>
#include <cstring>
#include <elf.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// A table of `count` entries of `entrySize` bytes at `offset`, within `size` bytes.
bool Fits(uint64_t offset, uint64_t count, uint64_t entrySize, uint64_t size)
{
    if (offset > size || (entrySize && count > (size - offset) / entrySize))
        return false;
    return true;
}

bool Read(int fd, void* into, size_t bytes, uint64_t at)
{
    return pread(fd, into, bytes, (off_t)at) == (ssize_t)bytes;
}

std::string CutShort(uint64_t needed, uint64_t size)
{
    return "is cut short (its image needs " + std::to_string(needed) + " bytes, the file has " +
           std::to_string(size) + ")";
}

// A header table (program or section headers) and the file bytes each entry describes, which
// `extent` gives as offset and length (length 0 for none), all within `size` bytes.
template <class Entry, class Extent>
bool CheckTable(int fd, uint64_t offset, unsigned count, unsigned entrySize, uint64_t size, const char* what,
                Extent extent, std::string& why)
{
    if (!count)
        return true;
    if (entrySize != sizeof(Entry) || !Fits(offset, count, sizeof(Entry), size)) {
        why = CutShort(offset + (uint64_t)count * entrySize, size);
        return false;
    }
    for (unsigned i = 0; i < count; ++i) {
        Entry e;
        if (!Read(fd, &e, sizeof e, offset + (uint64_t)i * sizeof e)) {
            why = std::string("cannot read its ") + what;
            return false;
        }
        const auto [at, bytes] = extent(e);
        if (bytes && !Fits(at, bytes, 1, size)) {
            why = CutShort(at + bytes, size);
            return false;
        }
    }
    return true;
}

bool CheckImage(int fd, uint64_t size, std::string& why)
{
    Elf64_Ehdr h;
    if (size < sizeof h || !Read(fd, &h, sizeof h, 0) || memcmp(h.e_ident, ELFMAG, SELFMAG) != 0 ||
        h.e_ident[EI_CLASS] != ELFCLASS64)
        return true;
    // The sections are not mapped, but a copy that stopped before the last of them stopped
    // somewhere: a file that is not whole is not run.
    return CheckTable<Elf64_Phdr>(fd, h.e_phoff, h.e_phnum, h.e_phentsize, size, "program headers",
                                  [](const Elf64_Phdr& p) { return std::pair<uint64_t, uint64_t>(p.p_offset, p.p_filesz); },
                                  why) &&
           CheckTable<Elf64_Shdr>(fd, h.e_shoff, h.e_shnum, h.e_shentsize, size, "section headers",
                                  [](const Elf64_Shdr& s) {
                                      return std::pair<uint64_t, uint64_t>(s.sh_offset,
                                                                           s.sh_type == SHT_NOBITS ? 0 : s.sh_size);
                                  },
                                  why);
}

}  // namespace

bool KvCheckModuleImage(const std::string& path, std::string& why)
{
    const int fd = KvOpenRegularFile(path);
    if (fd < 0) {
        // The loader's own words for a missing or unreadable file.
        if (errno != EISDIR && errno != ENXIO)
            return true;
        struct stat st;
        why = stat(path.c_str(), &st) == 0 && KvNonRegularKind(st.st_mode)
                  ? std::string("is ") + KvNonRegularKind(st.st_mode) + ", not a module file"
                  : "is not a regular file";
        return false;
    }
    struct stat st;
    const bool ok = fstat(fd, &st) == 0 && CheckImage(fd, (uint64_t)st.st_size, why);
    close(fd);
    return ok;
}
