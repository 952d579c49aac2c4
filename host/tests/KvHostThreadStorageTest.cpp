// What the program and the plug-in keep per thread, read from the built files: nothing that the C
// library makes lazily, on a thread's first touch, where it ends the process when no memory is
// left (a run under a memory cap would die instead of saying "out of memory").
#include "host/tests/KvHostRunSupport.h"

#include <gtest/gtest.h>

#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The parts of a 64-bit ELF file these checks read.
struct KvElfFacts {
    bool read = false;
    bool hasTls = false;
    uint64_t tlsBytes = 0;
    bool staticTls = false;  // DF_STATIC_TLS: the loader lays out the storage with every thread
    std::set<std::string> undefined;  // dynamic symbols the file takes from others
};

template <class T>
bool At(const std::string& bytes, uint64_t offset, T& out)
{
    if (offset > bytes.size() || bytes.size() - offset < sizeof(T))
        return false;
    std::memcpy(&out, bytes.data() + offset, sizeof(T));
    return true;
}

KvElfFacts ReadElf(const std::string& path)
{
    KvElfFacts facts;
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Elf64_Ehdr header;
    if (!At(bytes, 0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64)
        return facts;
    for (int i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr p;
        if (!At(bytes, header.e_phoff + (uint64_t)i * header.e_phentsize, p))
            return facts;
        if (p.p_type == PT_TLS) {
            facts.hasTls = true;
            facts.tlsBytes = p.p_memsz;
        }
        if (p.p_type == PT_DYNAMIC)
            for (uint64_t at = p.p_offset; at + sizeof(Elf64_Dyn) <= p.p_offset + p.p_filesz; at += sizeof(Elf64_Dyn)) {
                Elf64_Dyn d;
                if (!At(bytes, at, d) || d.d_tag == DT_NULL)
                    break;
                if (d.d_tag == DT_FLAGS && (d.d_un.d_val & DF_STATIC_TLS))
                    facts.staticTls = true;
            }
    }
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    for (int i = 0; i < header.e_shnum; ++i)
        if (!At(bytes, header.e_shoff + (uint64_t)i * header.e_shentsize, sections[(size_t)i]))
            return facts;
    for (const Elf64_Shdr& s : sections) {
        if (s.sh_type != SHT_DYNSYM || s.sh_link >= sections.size() || s.sh_entsize != sizeof(Elf64_Sym))
            continue;
        const Elf64_Shdr& names = sections[s.sh_link];
        for (uint64_t at = s.sh_offset; at + sizeof(Elf64_Sym) <= s.sh_offset + s.sh_size; at += sizeof(Elf64_Sym)) {
            Elf64_Sym sym;
            if (!At(bytes, at, sym) || sym.st_name >= names.sh_size)
                return facts;
            if (sym.st_shndx == SHN_UNDEF && sym.st_name)
                facts.undefined.insert(bytes.c_str() + names.sh_offset + sym.st_name);
        }
    }
    facts.read = true;
    return facts;
}

// The files of the libraries the loader finds for a program or module, by ldd.
std::set<std::string> Libraries(const std::string& path)
{
    std::set<std::string> found;
    std::istringstream lines(KvRunHostCommand("ldd " + KvShellWord(path)).output);
    for (std::string line; std::getline(lines, line);) {
        const size_t arrow = line.find("=> /");
        if (arrow != std::string::npos)
            found.insert(line.substr(arrow + 3, line.find(' ', arrow + 3) - (arrow + 3)));
    }
    return found;
}

const std::string kPlugin = std::string(KV_BIN_DIR) + "/Lumvero.8bf";

}  // namespace

// A thread_local with a destructor registers it on each thread's first touch, in memory that may
// not be there: neither file may ask the C runtime to do that.
TEST(KvHostThreadStorage, NoThreadStorageRegistersADestructorOnFirstTouch)
{
    for (const std::string& file : {kPlugin, std::string(KV_HOST_PROGRAM)}) {
        const KvElfFacts facts = ReadElf(file);
        ASSERT_TRUE(facts.read) << file;
        EXPECT_EQ(facts.undefined.count("__cxa_thread_atexit"), 0u) << file;
        EXPECT_EQ(facts.undefined.count("__cxa_thread_atexit_impl"), 0u) << file;
    }
}

// The plug-in is loaded at run time: its thread storage, if any, lies in the static block made
// with every thread (and it is only the few bytes the JPEG archive keeps), and every library it
// needs that keeps thread storage is one the program loads as it starts, whose storage is laid out
// so too.
TEST(KvHostThreadStorage, ThePluginsThreadStorageIsMadeWithEachThread)
{
    const KvElfFacts plugin = ReadElf(kPlugin);
    ASSERT_TRUE(plugin.read) << kPlugin;
    if (plugin.hasTls) {
        EXPECT_TRUE(plugin.staticTls) << "the plug-in's thread storage would be made on each thread's first touch";
        EXPECT_LE(plugin.tlsBytes, 64u) << "thread storage of our own in the plug-in";
    }
    const std::set<std::string> atStart = Libraries(KV_HOST_PROGRAM);
    ASSERT_FALSE(atStart.empty());
    for (const std::string& library : Libraries(kPlugin)) {
        if (atStart.count(library))
            continue;
        const KvElfFacts facts = ReadElf(library);
        EXPECT_TRUE(facts.read) << library;
        EXPECT_TRUE(!facts.hasTls || facts.staticTls) << library << " keeps thread storage made on first touch";
    }
}
