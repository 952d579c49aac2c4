// The file library's block codec beside zlib's compress/uncompress at its default level, on the
// same real bytes (this project's sources and the BMP test suite's images), one block at a time
// at the archive's default block size; and a 50 MB archive member read through the compressed
// stream beside the same bytes read from a plain file. Bytes per second are of uncompressed data;
// the "ratio" counter is compressed size / original size.
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

#include "KvFile2/KvCodec.h"
#include "KvFile2/KvCompiledFile.h"
#include "KvFile2/KvCompressedFileStream.h"
#include "KvFile2/KvWin32File.h"

namespace {

const std::string kRoot = std::string(__FILE__).substr(0, std::string(__FILE__).rfind("/bench/"));
constexpr DWORD kBlock = 524288;  // level 6, the archive's default

void AddFiles(const std::string& folder, const std::vector<std::string>& suffixes, std::vector<BYTE>& out)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name, path = folder + "/" + name;
        if (name[0] == '.')
            continue;
        struct stat status;
        if (stat(path.c_str(), &status) != 0)
            continue;
        if (S_ISDIR(status.st_mode)) {
            if (name != "build" && name.rfind("build-", 0) != 0)
                AddFiles(path, suffixes, out);
            continue;
        }
        for (const std::string& suffix : suffixes) {
            if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
                std::ifstream in(path, std::ios::binary);
                out.insert(out.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            }
        }
    }
    closedir(dir);
}

// Text and images interleaved in 64 KiB pieces, so that every block holds both kinds.
const std::vector<BYTE>& Corpus()
{
    static const std::vector<BYTE> corpus = [] {
        std::vector<BYTE> text, images, mixed;
        AddFiles(kRoot + "/KvLib2", {".cpp", ".h"}, text);
        AddFiles(kRoot + "/../shared/testdata/bmpsuite", {".bmp"}, images);
        for (size_t t = 0, i = 0; t < text.size() || i < images.size(); t += 65536, i += 65536) {
            if (t < text.size())
                mixed.insert(mixed.end(), text.begin() + t, text.begin() + std::min(text.size(), t + 65536));
            if (i < images.size())
                mixed.insert(mixed.end(), images.begin() + i, images.begin() + std::min(images.size(), i + 65536));
        }
        mixed.resize(mixed.size() / kBlock * kBlock);
        return mixed;
    }();
    return corpus;
}

void* Allocate(DWORD n)
{
    return malloc(n);
}
void Release(void* p)
{
    free(p);
}

void BM_CodecCompress(benchmark::State& state)
{
    const std::vector<BYTE>& in = Corpus();
    std::vector<BYTE> out(KvCodecWorstCase(kBlock + 10));
    size_t compressed = 0;
    for (auto _ : state) {
        compressed = 0;
        for (size_t at = 0; at < in.size(); at += kBlock) {
            DWORD n = KvCodecCompress(in.data() + at, kBlock, out.data(), kBlock + 1, Allocate, Release, nullptr);
            compressed += n ? n + 4 : kBlock + 6;
        }
    }
    state.SetBytesProcessed((int64_t)state.iterations() * in.size());
    state.counters["ratio"] = (double)compressed / in.size();
}

void BM_CodecDecompress(benchmark::State& state)
{
    const std::vector<BYTE>& in = Corpus();
    std::vector<std::vector<BYTE>> blocks;
    for (size_t at = 0; at < in.size(); at += kBlock) {
        std::vector<BYTE> out(KvCodecWorstCase(kBlock + 10));
        out.resize(KvCodecCompress(in.data() + at, kBlock, out.data(), kBlock + 1, Allocate, Release, nullptr));
        blocks.push_back(out);
    }
    std::vector<BYTE> back(kBlock);
    for (auto _ : state) {
        for (const auto& block : blocks)
            if (!block.empty())
                benchmark::DoNotOptimize(KvCodecDecompress(block.data(), (DWORD)block.size(), back.data(), kBlock));
    }
    state.SetBytesProcessed((int64_t)state.iterations() * in.size());
}

void BM_ZlibCompress(benchmark::State& state)
{
    const std::vector<BYTE>& in = Corpus();
    std::vector<BYTE> out(compressBound(kBlock));
    size_t compressed = 0;
    for (auto _ : state) {
        compressed = 0;
        for (size_t at = 0; at < in.size(); at += kBlock) {
            uLongf n = out.size();
            compress(out.data(), &n, in.data() + at, kBlock);
            compressed += n;
        }
    }
    state.SetBytesProcessed((int64_t)state.iterations() * in.size());
    state.counters["ratio"] = (double)compressed / in.size();
}

void BM_ZlibUncompress(benchmark::State& state)
{
    const std::vector<BYTE>& in = Corpus();
    std::vector<std::vector<BYTE>> blocks;
    for (size_t at = 0; at < in.size(); at += kBlock) {
        std::vector<BYTE> out(compressBound(kBlock));
        uLongf n = out.size();
        compress(out.data(), &n, in.data() + at, kBlock);
        out.resize(n);
        blocks.push_back(out);
    }
    std::vector<BYTE> back(kBlock);
    for (auto _ : state) {
        for (const auto& block : blocks) {
            uLongf n = kBlock;
            uncompress(back.data(), &n, block.data(), block.size());
        }
    }
    state.SetBytesProcessed((int64_t)state.iterations() * in.size());
}

constexpr DWORD kMemberSize = 50u << 20;

struct MemberFiles {
    std::string folder, archive, plain;
    MemberFiles()
    {
        char pattern[] = "/tmp/kvfile-bench-XXXXXX";
        folder = mkdtemp(pattern);
        archive = folder + "/member.qzv";
        plain = folder + "/member.bin";
        std::vector<BYTE> body;
        while (body.size() < kMemberSize)
            body.insert(body.end(), Corpus().begin(), Corpus().end());
        body.resize(kMemberSize);
        std::ofstream(plain, std::ios::binary).write((const char*)body.data(), body.size());

        std::string data = folder + "/data";
        KvInterfacePtr<KvWin32File> file(new KvWin32File(data.c_str()));
        KvInterfacePtr<KvCompiledFile> writer(new KvCompiledFile(file, 0, kKvTypeTagTemplateVector));
        writer->SetCompression(6, 1);  // block mode: the member keeps a block index
        writer->Open(true, true);
        DWORD index = 0;
        writer->OpenMember(&index, 4, true, false, false);
        writer->BeginMemberBody(kMemberSize, nullptr);
        for (size_t at = 0; at < body.size(); at += 1u << 20)
            writer->Write(body.data() + at, 1u << 20);
        writer->CloseMember();
        writer->Close();
        writer->Save(archive.c_str(), data.c_str(), nullptr, nullptr);
        unlink(data.c_str());
    }
    ~MemberFiles()
    {
        unlink(archive.c_str());
        unlink(plain.c_str());
        rmdir(folder.c_str());
    }
};

MemberFiles& Files()
{
    static MemberFiles files;
    return files;
}

void BM_ArchiveMemberRead(benchmark::State& state)
{
    MemberFiles& files = Files();
    std::vector<BYTE> buffer(1u << 20);
    for (auto _ : state) {
        KvInterfacePtr<KvWin32File> file(new KvWin32File(files.archive.c_str()));
        KvInterfacePtr<KvCompiledFile> archive(new KvCompiledFile(file, 0, kKvTypeTagTemplateVector));
        archive->Open(false, false);
        DWORD index = 0, size = 0;
        archive->OpenMember(&index, 4, false, false, true);
        archive->GetBodySize(&size);
        for (DWORD at = 0; at < size; at += (DWORD)buffer.size())
            archive->ReadExact(buffer.data(), std::min<DWORD>((DWORD)buffer.size(), size - at));
        archive->Close();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * kMemberSize);
    struct stat status;
    stat(files.archive.c_str(), &status);
    state.counters["ratio"] = (double)status.st_size / kMemberSize;
}

void BM_PlainFileRead(benchmark::State& state)
{
    MemberFiles& files = Files();
    std::vector<BYTE> buffer(1u << 20);
    for (auto _ : state) {
        KvInterfacePtr<KvWin32File> file(new KvWin32File(files.plain.c_str()));
        file->Open(KV_FILE_READ);
        DWORD got = 0;
        while (file->Read(buffer.data(), (DWORD)buffer.size(), &got) && got) {
        }
        file->Close();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * kMemberSize);
}

}  // namespace

BENCHMARK(BM_CodecCompress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibCompress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CodecDecompress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibUncompress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArchiveMemberRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainFileRead)->Unit(benchmark::kMillisecond);
