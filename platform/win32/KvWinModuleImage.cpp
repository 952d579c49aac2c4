#include "platform/win32/KvWinModuleImage.h"

#include "platform/win32/KvWinPath.h"

#include <cerrno>
#include <cstring>
#include <elf.h>
#include <sys/stat.h>
#include <unistd.h>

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

bool CheckImage(int fd, uint64_t size, std::string& why)
{
    Elf64_Ehdr h;
    if (size < sizeof h || !Read(fd, &h, sizeof h, 0) || memcmp(h.e_ident, ELFMAG, SELFMAG) != 0 ||
        h.e_ident[EI_CLASS] != ELFCLASS64)
        return true;
    if (h.e_phnum && (h.e_phentsize != sizeof(Elf64_Phdr) || !Fits(h.e_phoff, h.e_phnum, sizeof(Elf64_Phdr), size))) {
        why = CutShort(h.e_phoff + (uint64_t)h.e_phnum * h.e_phentsize, size);
        return false;
    }
    for (unsigned i = 0; i < h.e_phnum; ++i) {
        Elf64_Phdr p;
        if (!Read(fd, &p, sizeof p, h.e_phoff + (uint64_t)i * sizeof p)) {
            why = "cannot read its program headers";
            return false;
        }
        if (p.p_filesz && !Fits(p.p_offset, p.p_filesz, 1, size)) {
            why = CutShort(p.p_offset + p.p_filesz, size);
            return false;
        }
    }
    // The sections are not mapped, but a copy that stopped before the last of them stopped
    // somewhere: a file that is not whole is not run.
    if (h.e_shnum && (h.e_shentsize != sizeof(Elf64_Shdr) || !Fits(h.e_shoff, h.e_shnum, sizeof(Elf64_Shdr), size))) {
        why = CutShort(h.e_shoff + (uint64_t)h.e_shnum * h.e_shentsize, size);
        return false;
    }
    for (unsigned i = 0; i < h.e_shnum; ++i) {
        Elf64_Shdr s;
        if (!Read(fd, &s, sizeof s, h.e_shoff + (uint64_t)i * sizeof s)) {
            why = "cannot read its section headers";
            return false;
        }
        if (s.sh_type != SHT_NOBITS && s.sh_size && !Fits(s.sh_offset, s.sh_size, 1, size)) {
            why = CutShort(s.sh_offset + s.sh_size, size);
            return false;
        }
    }
    return true;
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
