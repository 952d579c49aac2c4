// The file library's block codec beside zlib's compress/uncompress at its default level, on the
// same real bytes (this project's sources and the BMP test suite's images), one block at a time
// at the archive's default block size; and a 50 MB archive member read through the compressed
// stream beside the same bytes read from a plain file. Bytes per second are of uncompressed data;
// the "ratio" counter is compressed size / original size.
//
// BM_CodecBesideZlib/<level> times both compressors block by block in turns, at the block size of
// each archive level, and keeps each block's fastest time, so that the "time" ratio (codec / zlib)
// is measured side by side under the same load. BM_CodecSizes/<level> prints what the archive
// would store (records of codec blocks, or stored blocks) for the test suites and the files the
// build installs, each file on its own, so that a change of the compressor shows its size per level.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <dirent.h>
#include <fstream>
#include <time.h>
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

// Compresses data held in memory block by block to compare speed and size, then reads back a large
// member of an archive that it builds for itself. Corpus() is loaded once and shared, and its
// length is a whole multiple of kBlock, which the fixed-size loops need because they pass kBlock
// as the length of each block. RecordSize turns the codec's result into a stored size for the two
// per-level benchmarks. Files() writes the archive and the plain copy on first use and removes
// them at exit, so a run filtered to the codec benchmarks writes no files.
const std::string kRoot = KV_SOURCE_ROOT;
constexpr DWORD kBlock = 524288;  // level 6, the archive's default

// Calls `use` with the path of every file at or below `path`, build folders passed over.
template <class Use>
void ForEachFile(const std::string& path, const Use& use)
{
    // A path that does not exist is passed over silently, so callers may name optional files and
    // folders; their totals then simply lack those bytes.
    struct stat status;
    if (stat(path.c_str(), &status) != 0)
        return;
    // Whatever is not a directory goes straight to `use`, so a single file can be given as the
    // root, as BM_CodecSizes does with Effects.txt.
    if (!S_ISDIR(status.st_mode)) {
        use(path);
        return;
    }
    DIR* dir = opendir(path.c_str());
    if (!dir)
        return;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        // The dot test also drops "." and "..", without which the recursion would not end. The
        // name tests apply to entries found inside a folder and not to the root itself, so a path
        // that lies within a build folder can still be walked.
        if (name[0] != '.' && name != "build" && name.rfind("build-", 0) != 0)
            ForEachFile(path + "/" + name, use);
    }
    closedir(dir);
}

std::vector<BYTE> Load(const std::string& path)
{
    // Stream buffer iterators take the bytes raw, with no skipping of white space. A file that
    // cannot be opened gives an empty vector.
    std::ifstream in(path, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void AddFiles(const std::string& folder, const std::vector<std::string>& suffixes, std::vector<BYTE>& out)
{
    ForEachFile(folder, [&](const std::string& path) {
        for (const std::string& suffix : suffixes) {
            // The length test comes first because the subtraction is unsigned and would wrap for a
            // path shorter than the suffix. Suffixes that both match one path would add its bytes
            // twice; ".cpp" and ".h" cannot.
            if (path.size() > suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0) {
                const std::vector<BYTE> bytes = Load(path);
                out.insert(out.end(), bytes.begin(), bytes.end());
            }
        }
    });
}

// Text and images interleaved in 64 KiB pieces, so that every block holds both kinds.
const std::vector<BYTE>& Corpus()
{
    static const std::vector<BYTE> corpus = [] {
        std::vector<BYTE> text, images, mixed;
        AddFiles(kRoot + "/KvLib2", {".cpp", ".h"}, text);
        AddFiles(kRoot + "/../shared/testdata/bmpsuite", {".bmp"}, images);
        // Both offsets advance together, and each list drops out when its own bytes end. While
        // both last, a block of 524288 bytes is eight pieces: four of text and four of images.
        for (size_t t = 0, i = 0; t < text.size() || i < images.size(); t += 65536, i += 65536) {
            if (t < text.size())
                mixed.insert(mixed.end(), text.begin() + t, text.begin() + std::min(text.size(), t + 65536));
            if (i < images.size())
                mixed.insert(mixed.end(), images.begin() + i, images.begin() + std::min(images.size(), i + 65536));
        }
        // Cuts the tail to whole blocks: 1300000 bytes would become 2 * 524288 = 1048576.
        // BM_CodecCompress and the other fixed-size loops read kBlock bytes at each step and would
        // run past the end without this.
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

// The archive's block size at each compression level 1 to 9.
DWORD LevelBlock(int level)
{
    // The level is used as an index without a check, so it must lie in 1 to 9, as the
    // DenseRange(1, 9) registrations ensure. Level 6 gives 524288, the same as kBlock.
    static const DWORD sizes[] = {16384, 32768, 65536, 131072, 262144, 524288, 786432, 1048576, 2097152};
    return sizes[level - 1];
}

// What the archive stores for one block: a record of the codec block, or the bytes as they are.
size_t RecordSize(const BYTE* data, DWORD length, DWORD block, std::vector<BYTE>& out)
{
    // A result of 0 means there is no compressed block to keep, and the block is then counted as
    // stored. The 4 and 6 are the bytes added to each kind: a full level 1 block that is stored
    // counts 16384 + 6 = 16390. `out` is the caller's scratch buffer and is overwritten by each
    // call.
    const DWORD n = KvCodecCompress(data, length, out.data(), block + 1, Allocate, Release, nullptr);
    return n ? n + 4 : length + 6;
}

double CpuSeconds()
{
    timespec t;
    // The thread's own CPU time leaves out the time spent waiting while other processes run, which
    // wall-clock time would include.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

void BM_CodecBesideZlib(benchmark::State& state)
{
    const std::vector<BYTE>& in = Corpus();
    const DWORD block = LevelBlock((int)state.range(0));
    std::vector<BYTE> out(KvCodecWorstCase(block + 10)), zout(compressBound(block));
    // Rounds up, because the corpus is a multiple of kBlock but not always of the level's block.
    // With 524288 bytes at level 7 (786432) there is one block, and it is short.
    const size_t blocks = (in.size() + block - 1) / block;
    // The start value is far above a real time, so the first pass always replaces it.
    std::vector<double> ours(blocks, 1e30), theirs(blocks, 1e30);
    size_t oursSize = 0, theirSize = 0;
    for (auto _ : state) {
        // The sizes start again on each pass, so that they describe one pass over the corpus
        // however many iterations run. The fastest times are kept across passes instead.
        oursSize = theirSize = 0;
        for (size_t b = 0; b < blocks; ++b) {
            const BYTE* data = in.data() + b * block;
            const DWORD length = (DWORD)std::min<size_t>(block, in.size() - b * block);
            double t0 = CpuSeconds();
            oursSize += RecordSize(data, length, block, out);
            double t1 = CpuSeconds();
            // compress reads the buffer's capacity from n and writes the compressed length back to
            // it, so n has to be set again for each block.
            uLongf n = zout.size();
            compress(zout.data(), &n, data, length);
            double t2 = CpuSeconds();
            theirSize += n;
            ours[b] = std::min(ours[b], t1 - t0);
            theirs[b] = std::min(theirs[b], t2 - t1);
        }
    }
    // Sums the fastest time of each block, which may come from different passes, so a disturbance
    // in one pass does not spoil the total.
    double oursTime = 0, theirTime = 0;
    for (size_t b = 0; b < blocks; ++b) {
        oursTime += ours[b];
        theirTime += theirs[b];
    }
    // The loop runs both compressors, so the library's own bytes-per-second figure covers their
    // joint time. The speed of each one is in codec_MBps and zlib_MBps.
    state.SetBytesProcessed((int64_t)state.iterations() * in.size());
    // Below 1 the codec is faster than zlib; in the next counter, below 1 means that its output is
    // smaller.
    state.counters["time"] = oursTime / theirTime;
    state.counters["size"] = (double)oursSize / theirSize;
    state.counters["codec_MBps"] = in.size() / oursTime / 1e6;
    state.counters["zlib_MBps"] = in.size() / theirTime / 1e6;
}

std::string BuildFolder()
{
    char path[4096];
    // readlink does not end the text with a zero, so the string is built from the returned length.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n <= 0)
        return kRoot + "/build";
    std::string exe(path, (size_t)n);
    // Cuts at the last "/bin/": "/x/build/bin/bench" gives "/x/build". If there is none, the whole
    // path is returned.
    return exe.substr(0, exe.rfind("/bin/"));
}

void AddEachFile(const std::string& path, std::vector<std::vector<BYTE>>& out)
{
    // Each file keeps a vector of its own, so that no block runs across the border between two
    // files.
    ForEachFile(path, [&](const std::string& file) { out.push_back(Load(file)); });
}

void BM_CodecSizes(benchmark::State& state)
{
    // Loaded on the first call and kept for the other levels, so the nine runs measure the same
    // bytes.
    static const std::vector<std::vector<BYTE>> suites = [] {
        std::vector<std::vector<BYTE>> files;
        AddEachFile(kRoot + "/../shared/testdata", files);
        return files;
    }();
    static const std::vector<std::vector<BYTE>> installed = [] {
        std::vector<std::vector<BYTE>> files;
        const std::string build = BuildFolder();
        for (const char* name : {"/bin/Styles", "/bin/Effects.txt", "/plugin/generated/LumveroArtwork.bin",
                                 "/plugin/generated/LumveroControlArt.bin"})
            AddEachFile(build + name, files);
        AddEachFile(kRoot + "/fuzz/corpus", files);
        AddEachFile(kRoot + "/resources", files);
        return files;
    }();
    const DWORD block = LevelBlock((int)state.range(0));
    std::vector<BYTE> out(KvCodecWorstCase(block + 10));
    // Splits each file at the level's block size and adds up the records, setting `raw` to the
    // plain total. A file of 100000 bytes at level 1 makes six full blocks and one of 1696 bytes;
    // at level 6 it is a single record. An empty file adds nothing.
    auto total = [&](const std::vector<std::vector<BYTE>>& files, size_t& raw) {
        size_t stored = 0;
        raw = 0;
        for (const std::vector<BYTE>& file : files) {
            raw += file.size();
            for (size_t at = 0; at < file.size(); at += block)
                stored += RecordSize(file.data() + at, (DWORD)std::min<size_t>(block, file.size() - at), block, out);
        }
        return stored;
    };
    size_t suitesRaw = 0, installedRaw = 0, mixRaw = Corpus().size(), suitesStored = 0, installedStored = 0, mix = 0;
    for (auto _ : state) {
        suitesStored = total(suites, suitesRaw);
        installedStored = total(installed, installedRaw);
        mix = 0;
        for (size_t at = 0; at < Corpus().size(); at += block)
            mix += RecordSize(Corpus().data() + at, (DWORD)std::min<size_t>(block, mixRaw - at), block, out);
    }
    state.counters["mix"] = (double)mix;
    state.counters["suites"] = (double)suitesStored;
    state.counters["installed"] = (double)installedStored;
    state.counters["mix_raw"] = (double)mixRaw;
    state.counters["suites_raw"] = (double)suitesRaw;
    state.counters["installed_raw"] = (double)installedRaw;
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
        // Trims the buffer to the compressed length. A result of 0 leaves it empty, and the timed
        // loop passes over empty blocks.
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
            // uncompress takes the room in `back` from n and overwrites it with the length
            // produced, so it is set again for each block.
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
        // mkdtemp writes the chosen name into its argument, which therefore has to be a writable
        // array and not a literal.
        char pattern[] = "/tmp/kvfile-bench-XXXXXX";
        folder = mkdtemp(pattern);
        archive = folder + "/member.qzv";
        plain = folder + "/member.bin";
        std::vector<BYTE> body;
        // Repeats the corpus until there is enough, then cuts it to exactly 50 MiB, so both files
        // hold the same bytes.
        while (body.size() < kMemberSize)
            body.insert(body.end(), Corpus().begin(), Corpus().end());
        body.resize(kMemberSize);
        // The temporary stream is closed at the end of this statement, so the plain file is
        // complete before it is read.
        std::ofstream(plain, std::ios::binary).write((const char*)body.data(), body.size());

        std::string data = folder + "/data";
        KvInterfacePtr<KvWin32File> file(new KvWin32File(data.c_str()));
        KvInterfacePtr<KvCompiledFile> writer(new KvCompiledFile(file, 0, kKvTypeTagTemplateVector));
        writer->SetCompression(6, 1);  // block mode: the member keeps a block index
        writer->Open(true, true);
        DWORD index = 0;
        writer->OpenMember(&index, 4, true, false, false);
        writer->BeginMemberBody(kMemberSize, nullptr);
        // 50 MiB is exactly 50 pieces of 1 MiB, so no shorter last piece is needed. Another
        // kMemberSize has to stay a multiple of 1 MiB, or the last write would read past `body`.
        for (size_t at = 0; at < body.size(); at += 1u << 20)
            writer->Write(body.data() + at, 1u << 20);
        writer->CloseMember();
        writer->Close();
        // Save is given the data file's path as well as the archive's, so the data file is removed
        // only after this call.
        writer->Save(archive.c_str(), data.c_str(), nullptr, nullptr);
        unlink(data.c_str());
    }
    ~MemberFiles()
    {
        unlink(archive.c_str());
        unlink(plain.c_str());
        // rmdir removes only an empty folder, so both files have to go first.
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
        // The archive is opened and the member looked up inside the timed loop, so their cost is
        // part of the result, just as BM_PlainFileRead opens its file on each pass.
        KvInterfacePtr<KvWin32File> file(new KvWin32File(files.archive.c_str()));
        KvInterfacePtr<KvCompiledFile> archive(new KvCompiledFile(file, 0, kKvTypeTagTemplateVector));
        archive->Open(false, false);
        DWORD index = 0, size = 0;
        // Looks up the member by the same four-byte index, 0, under which MemberFiles wrote it.
        archive->OpenMember(&index, 4, false, false, true);
        archive->GetBodySize(&size);
        // Reads 1 MiB at a time, and the min shortens the last request to what is left, since
        // ReadExact is asked for an exact count.
        for (DWORD at = 0; at < size; at += (DWORD)buffer.size())
            archive->ReadExact(buffer.data(), std::min<DWORD>((DWORD)buffer.size(), size - at));
        archive->Close();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * kMemberSize);
    // Takes the size of the whole archive file, so the ratio includes what the archive stores
    // besides the member's data.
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
        // Ends when Read fails or delivers no bytes, the latter being the end of the file.
        while (file->Read(buffer.data(), (DWORD)buffer.size(), &got) && got) {
        }
        file->Close();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * kMemberSize);
}

}  // namespace

BENCHMARK(BM_CodecCompress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CodecBesideZlib)->DenseRange(1, 9)->Unit(benchmark::kMillisecond);
// One iteration is enough, because the counters hold sizes that do not change from pass to pass.
BENCHMARK(BM_CodecSizes)->DenseRange(1, 9)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibCompress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CodecDecompress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibUncompress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArchiveMemberRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainFileRead)->Unit(benchmark::kMillisecond);
