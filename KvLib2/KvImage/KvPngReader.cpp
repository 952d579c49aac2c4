#include "KvImage/KvPngReader.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <png.h>
#include <zlib.h>

#include <string>

#include "KvImage/KvBmpFile.h"
#include "KvImage/KvDIBBuffer.h"
#include "KvImage/KvImage2.h"
#include "KvImage/KvImageFileLoader.h"
#include "KvImage/KvImageFormat.h"
#include "KvImage/KvImageMetadata.h"
#include "platform/win32/KvWinPath.h"

namespace {

// Everything a read hands libpng, as plain data: the frames that arm libpng's error jump hold
// nothing else, so a longjmp out of libpng skips no destructor.
struct KvPngReadJob {
    png_structp png;
    png_infop info;
    FILE* file;
    const BYTE* data;  // memory source
    size_t size;
    size_t offset;
    KvPngReader::ProgressCallback progress;
    size_t maxImageBytes;
    uint32_t maxSide;
    bool keyAsAlpha;  // no colour key: every tRNS is expanded to alpha
    // What was read, and how much may be: until the header is known, enough for any chunks
    // before the image data; after it, what compressed rows of the declared size can take.
    uint64_t consumed;
    uint64_t readLimit;
    KvImageReadError failure;  // set where a step fails for a reason of its own
    // What the header says, after the transformations.
    png_uint_32 width;
    png_uint_32 height;
    int bitCount;
    int passes;
    bool alpha;
    bool paletted;
    // Colour rows go to the caller's target, red first.
    bool wantDirect;
    bool direct;
    LONG transparentIndex;
    size_t codecRowBytes;
    RGBQUAD colours[256];
    // Where the rows go.
    BYTE* firstRow;
    ptrdiff_t stride;
    char message[128];
    // Where the metadata goes, when it is asked for.
    KvImageMetadata* meta;
    int storedBits;  // the header's bit depth
    size_t textBytes;
    bool textOverBudget;
    int warnings;
    char damagedChunk[5];  // the chunk libpng last found with a wrong CRC
};

void OnError(png_structp png, png_const_charp message)
{
    KvPngReadJob* job = static_cast<KvPngReadJob*>(png_get_error_ptr(png));
    snprintf(job->message, sizeof job->message, "%s", message ? message : "");
    png_longjmp(png, 1);
}

// libpng's word on a metadata chunk it refused ("iCCP: ...") becomes a note, as does a tRNS left
// out for a wrong CRC (the image is then read opaque); other warnings, and any past the first
// few, are dropped. A chunk with a wrong CRC ("gAMA: CRC error") reaches
// OnChunk all the same, right after the word: it is marked to be left out there.
void OnWarning(png_structp png, png_const_charp message)
{
    KvPngReadJob* job = static_cast<KvPngReadJob*>(png_get_error_ptr(png));
    if (message && strlen(message) > 4 && !strcmp(message + 4, ": CRC error"))
        snprintf(job->damagedChunk, sizeof job->damagedChunk, "%.4s", message);
    if (!job->meta || !message || job->warnings >= 4)
        return;
    static const char* const kChunks[] = {"iCCP", "pHYs", "eXIf", "tEXt", "zTXt", "iTXt", "gAMA", "cHRM", "sRGB"};
    const bool damagedTransparency = !strcmp(message, "tRNS: CRC error");
    for (const char* chunk : kChunks)
        if (damagedTransparency || strncmp(message, chunk, 4) == 0) {
            ++job->warnings;
            try {
                job->meta->notes.push_back(std::string("left out a chunk: ") + message);
            } catch (const std::bad_alloc&) {
            }
            return;
        }
}

// Inflates at most `cap` bytes; false when the data is damaged or says more.
bool InflateCapped(const BYTE* data, size_t size, size_t cap, std::string& out)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return false;
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(size);
    out.clear();
    int rc = Z_OK;
    char block[16384];
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(block);
        z.avail_out = sizeof block;
        rc = inflate(&z, Z_NO_FLUSH);
        size_t got = sizeof block - z.avail_out;
        if (out.size() + got > cap)
            rc = Z_MEM_ERROR;
        else
            out.append(block, got);
        if (rc == Z_OK && got == 0 && z.avail_in == 0)
            rc = Z_DATA_ERROR;  // ends early
    }
    inflateEnd(&z);
    return rc == Z_STREAM_END;
}

// A "Comment" text chunk's text: tEXt as stored, zTXt and iTXt inflated when compressed.
bool CommentText(const KvImageTextChunk& chunk, size_t cap, std::string& out)
{
    const BYTE* p = chunk.data.data();
    const size_t n = chunk.data.size();
    size_t at = chunk.Keyword().size() + 1;
    if (at > n)
        return false;
    if (chunk.type == "tEXt") {
        out.assign(reinterpret_cast<const char*>(p + at), n - at);
        return out.size() <= cap;
    }
    if (chunk.type == "zTXt")
        return at < n && p[at] == 0 && InflateCapped(p + at + 1, n - at - 1, cap, out);
    // iTXt: compression flag and method, then the language and the translated keyword, each
    // ended by a zero.
    if (at + 2 > n)
        return false;
    const bool compressed = p[at] != 0;
    at += 2;
    for (int field = 0; field < 2; ++field) {
        const void* nul = memchr(p + at, 0, n - at);
        if (!nul)
            return false;
        at = static_cast<size_t>(static_cast<const BYTE*>(nul) - p) + 1;
    }
    if (compressed)
        return InflateCapped(p + at, n - at, cap, out);
    out.assign(reinterpret_cast<const char*>(p + at), n - at);
    return out.size() <= cap;
}

// Why a gAMA, cHRM or sRGB chunk cannot be kept as it is; null when it can. Such a chunk
// comes before the palette and the image data, once, with its fixed length and values a
// decoder takes.
const char* ColourChunkFault(const KvPngReadJob& job, const char* name, const png_unknown_chunk& chunk)
{
    if (job.passes != 0 || png_get_valid(job.png, job.info, PNG_INFO_PLTE))
        return "out of place";
    for (const KvImagePngChunk& kept : job.meta->pngColour)
        if (kept.type == name)
            return "duplicate";
    const BYTE* d = chunk.data;
    if (!strcmp(name, "gAMA")) {
        if (chunk.size != 4)
            return "invalid length";
        // The range libpng's decoder takes.
        const uint32_t gamma = uint32_t(d[0]) << 24 | uint32_t(d[1]) << 16 | uint32_t(d[2]) << 8 | d[3];
        return gamma < 16 || gamma > 625000000 ? "gamma value out of range" : nullptr;
    }
    if (!strcmp(name, "cHRM")) {
        if (chunk.size != 32)
            return "invalid length";
        for (size_t at = 0; at < 32; at += 4)
            if (d[at] & 0x80)
                return "invalid value";
        return nullptr;
    }
    return chunk.size != 1 ? "invalid length" : d[0] > 3 ? "invalid rendering intent" : nullptr;
}

// gAMA, cHRM and sRGB, kept as stored: the host writes them into a PNG again.
void KeepColourChunk(KvPngReadJob* job, const char* name, const png_unknown_chunk& chunk)
{
    try {
        if (const char* fault = ColourChunkFault(*job, name, chunk)) {
            job->meta->notes.push_back(std::string("left out a chunk: ") + name + ": " + fault);
            return;
        }
        job->meta->pngColour.push_back({name, std::vector<uint8_t>(chunk.data, chunk.data + chunk.size)});
    } catch (const std::bad_alloc&) {
    }
}

// Every text chunk comes here as libpng read it, never inflated by libpng (which would
// allocate whatever a chunk claims): kept as stored while the budget lasts. So do the colour
// chunks, which libpng would otherwise judge against each other and the profile.
int OnChunk(png_structp png, png_unknown_chunkp chunk)
{
    KvPngReadJob* job = static_cast<KvPngReadJob*>(png_get_user_chunk_ptr(png));
    const char* name = reinterpret_cast<const char*>(chunk->name);
    const bool text = !strcmp(name, "tEXt") || !strcmp(name, "zTXt") || !strcmp(name, "iTXt");
    const bool colour = !strcmp(name, "gAMA") || !strcmp(name, "cHRM") || !strcmp(name, "sRGB");
    // A critical chunk libpng does not know still fails the read, as it did without the
    // callback; other chunks are dropped here.
    if ((chunk->name[0] & 0x20) == 0)
        return 0;
    const bool damaged = !strcmp(job->damagedChunk, name);
    job->damagedChunk[0] = 0;
    if (damaged)
        return 1;  // left out, as the warning told
    // An animation's frames come in chunks of their own after it: only the still image (the
    // image data every decoder reads) is read, which is told.
    if (job->meta && !strcmp(name, "acTL")) {
        const BYTE* d = chunk->data;
        const uint32_t frames =
            chunk->size >= 4 ? uint32_t(d[0]) << 24 | uint32_t(d[1]) << 16 | uint32_t(d[2]) << 8 | d[3] : 0;
        try {
            job->meta->notes.push_back("left out the animation (" + std::to_string(frames) +
                                       (frames == 1 ? " frame" : " frames") + "): only the still image is read");
        } catch (const std::bad_alloc&) {
        }
        return 1;
    }
    if (job->meta && colour)
        KeepColourChunk(job, name, *chunk);
    if (!job->meta || !text)
        return 1;  // handled: not kept
    if (chunk->size > kKvImageTextBudget - job->textBytes) {
        job->textOverBudget = true;
        return 1;
    }
    try {
        KvImageTextChunk kept;
        kept.type = name;
        kept.data.assign(chunk->data, chunk->data + chunk->size);
        std::string comment;
        if (kept.IsComment() && CommentText(kept, kKvImageTextBudget - job->textBytes - chunk->size, comment)) {
            job->textBytes += comment.size();
            if (!comment.empty())
                job->meta->comments.push_back(std::move(comment));
        }
        job->textBytes += chunk->size;
        job->meta->pngTexts.push_back(std::move(kept));
    } catch (const std::bad_alloc&) {
        job->textOverBudget = true;
    }
    return 1;
}

// The bytes of a raw profile as ImageMagick and exiv2 write it into a text chunk: a line with
// its name, one with its length, then that many bytes in hexadecimal over any lines.
bool RawProfileBytes(const std::string& text, std::vector<uint8_t>& out)
{
    size_t at = text.find_first_not_of('\n');
    at = at == std::string::npos ? at : text.find('\n', at);  // past the name
    if (at == std::string::npos)
        return false;
    char* end = nullptr;
    const unsigned long length = strtoul(text.c_str() + at, &end, 10);
    if (end == text.c_str() + at || length == 0 || length > (text.size() - (size_t)(end - text.c_str())) / 2)
        return false;
    out.clear();
    out.reserve(length);
    int high = -1;
    for (const char* p = end; *p && out.size() < length; ++p) {
        const char c = *p;
        if (c == '\n' || c == '\r' || c == ' ' || c == '\t')
            continue;
        const int v = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
        if (v < 0)
            return false;
        if (high < 0) {
            high = v;
        } else {
            out.push_back((uint8_t)(high << 4 | v));
            high = -1;
        }
    }
    return out.size() == length;
}

// EXIF that ImageMagick and exiv2 (GIMP) keep in a text chunk, "Raw profile type exif" (or
// "APP1" holding EXIF), which viewers read as the picture's EXIF: taken as the EXIF where the
// file has no eXIf chunk, and carried as that, not as text that would say the old orientation.
void TakeRawExifProfile(KvImageMetadata& meta)
{
    static const char kExifHeader[] = "Exif\0";  // and a pad byte
    for (size_t i = 0; i < meta.pngTexts.size();) {
        const std::string key = meta.pngTexts[i].Keyword();
        const bool exifKey = key == "Raw profile type exif", app1Key = key == "Raw profile type APP1";
        std::string text;
        std::vector<uint8_t> bytes;
        if ((exifKey || app1Key) && CommentText(meta.pngTexts[i], kKvImageTextBudget, text) &&
            RawProfileBytes(text, bytes)) {
            const bool headed = bytes.size() > 6 && memcmp(bytes.data(), kExifHeader, 6) == 0;
            if (exifKey || headed) {
                if (headed)
                    bytes.erase(bytes.begin(), bytes.begin() + 6);
                if (meta.exif.empty())
                    meta.exif = std::move(bytes);
                else
                    meta.notes.push_back("left out the text chunk \"" + key + "\": the eXIf chunk's EXIF is carried");
                meta.pngTexts.erase(meta.pngTexts.begin() + (ptrdiff_t)i);
                continue;
            }
        }
        ++i;
    }
}

// The chunks libpng read into `info`: profile, resolution and EXIF.
void CollectMetadata(png_structp png, png_infop info, KvImageMetadata& meta)
{
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 length = 0;
    if (png_get_iCCP(png, info, &name, &compression, &profile, &length) && profile)
        meta.icc.assign(profile, profile + length);
    png_uint_32 x = 0, y = 0;
    int unit = 0;
    if (png_get_pHYs(png, info, &x, &y, &unit) && x > 0 && y > 0) {
        meta.resolution.unit =
            unit == PNG_RESOLUTION_METER ? KvImageResolution::Unit::Metre : KvImageResolution::Unit::Aspect;
        meta.resolution.x = x;
        meta.resolution.y = y;
    }
    png_bytep exif = nullptr;
    png_uint_32 exifLength = 0;
    if (png_get_eXIf_1(png, info, &exifLength, &exif) && exif)
        meta.exif.assign(exif, exif + exifLength);
    TakeRawExifProfile(meta);
}

constexpr uint64_t kChunkAllowance = uint64_t(64) << 20;

// Up to `length` bytes from the file or the memory, never failing; answers how many.
size_t ReadSome(KvPngReadJob* job, png_bytep out, size_t length)
{
    size_t got;
    if (job->file) {
        got = fread(out, 1, length, job->file);
    } else {
        got = length < job->size - job->offset ? length : job->size - job->offset;
        memcpy(out, job->data + job->offset, got);
        job->offset += got;
    }
    job->consumed += got;
    return got;
}

// Whether data other than padding (zeros) follows the image's end chunk, in the file or memory,
// within kKvImageTrailScanBytes of it.
bool DataFollowsTheEnd(KvPngReadJob* job)
{
    BYTE block[16384];
    for (size_t scanned = 0; scanned < kKvImageTrailScanBytes; scanned += sizeof block) {
        size_t n;
        if (job->file) {
            n = fread(block, 1, sizeof block, job->file);
        } else {
            n = std::min(sizeof block, job->size - job->offset);
            memcpy(block, job->data + job->offset, n);
            job->offset += n;
        }
        if (n == 0)
            return false;
        for (size_t i = 0; i < n; ++i)
            if (block[i] != 0)
                return true;
    }
    return false;
}

// libpng allocates what a chunk claims before reading it (an eXIf chunk gets its whole stated
// length): nothing larger than the data the read may still take, and room for libpng's and
// zlib's own state, is handed out, so a small file cannot claim gigabytes. libpng reports a
// refused chunk buffer as a left-out chunk and any other refusal as a failed read.
constexpr uint64_t kAllocationSlack = uint64_t(1) << 20;

png_voidp Allocate(png_structp png, png_alloc_size_t size)
{
    const KvPngReadJob* job = static_cast<const KvPngReadJob*>(png_get_mem_ptr(png));
    if (job && job->readLimit) {
        const uint64_t left = job->readLimit > job->consumed ? job->readLimit - job->consumed : 0;
        if (size > left + kAllocationSlack)
            return nullptr;
    }
    return malloc(size);
}

void Free(png_structp, png_voidp block) { free(block); }

void ReadInput(png_structp png, png_bytep out, size_t length)
{
    KvPngReadJob* job = static_cast<KvPngReadJob*>(png_get_io_ptr(png));
    if (length > job->readLimit - job->consumed) {
        job->failure = job->passes ? KvImageReadError::Corrupt : KvImageReadError::BadHeader;
        png_error(png, "more data than an image of its size can need");
    }
    if (ReadSome(job, out, length) != length) {
        bool failed = job->file && ferror(job->file);
        job->failure = failed ? KvImageReadError::CannotOpen : KvImageReadError::Truncated;
        png_error(png, failed ? strerror(errno) : "PNG data ends early");
    }
}

// Only the last listed non-opaque entry can serve as a colour key; any other transparency is
// expanded to an alpha channel.
LONG FindTransparentIndex(png_structp png, png_infop info)
{
    png_bytep alphas = nullptr;
    int count = 0;
    png_get_tRNS(png, info, &alphas, &count, nullptr);
    LONG index = -1;
    for (int i = 0; i < count; ++i) {
        if (index != -1)
            return -1;
        if (alphas[i] != 255)
            index = i;
    }
    return index;
}

bool ReadHeader(KvPngReadJob* job)
{
    png_structp png = job->png;
    png_infop info = job->info;
    if (setjmp(png_jmpbuf(png))) {
        if (job->failure == KvImageReadError::None)
            job->failure = KvImageReadError::BadHeader;
        return false;
    }
    png_byte signature[8];
    const size_t got = ReadSome(job, signature, sizeof signature);
    if (got == 0 || png_sig_cmp(signature, 0, got) != 0 || got < sizeof signature) {
        job->failure = got == 0                              ? KvImageReadError::Empty
                       : png_sig_cmp(signature, 0, got) != 0 ? KvImageReadError::NotThisFormat
                                                             : KvImageReadError::Truncated;
        return false;
    }
    png_set_sig_bytes(png, sizeof signature);
    job->readLimit = kChunkAllowance;
    png_set_read_fn(png, job, ReadInput);
    // The size limit is ours (checked before allocating), not libpng's default width cap.
    png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    // Only the header, palette and tRNS shape the result. libpng allocates and clears a text
    // chunk's whole stated length before reading it, so a small file claiming a 2 GB text chunk
    // cost seconds and gigabytes; skipped chunks are read through a small buffer instead.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    if (job->meta) {
        // The metadata that libpng reads within its limits as it stands; text comes raw.
        static const png_byte kKnown[] = "iCCP\0pHYs\0eXIf";
        static const png_byte kText[] = "tEXt\0zTXt\0iTXt";
        static const png_byte kColour[] = "gAMA\0cHRM\0sRGB";
        static const png_byte kAnimation[] = "acTL";
        png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_AS_DEFAULT, kKnown, 3);
        png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_ALWAYS, kText, 3);
        png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_ALWAYS, kColour, 3);
        png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_ALWAYS, kAnimation, 1);
        png_set_read_user_chunk_fn(png, job, OnChunk);
    }
    png_read_info(png, info);
    // libpng sizes its own row buffers (up to 8 bytes a pixel) when the transformations are
    // applied, and every result has at least a byte a pixel: refuse what cannot fit before then.
    const uint64_t width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    job->width = png_uint_32(width);
    job->height = png_uint_32(height);
    if (width * 8 > job->maxImageBytes || (width + 3) / 4 * 4 * height > job->maxImageBytes ||
        (job->maxSide && (width > job->maxSide || height > job->maxSide))) {
        job->failure = KvImageReadError::TooLarge;
        return false;
    }
    // Deflate never grows data by more than a few bytes in a thousand; rows carry a filter
    // byte each, seven times over when interlaced.
    const uint64_t rawBytes = (width * 8 + 8) * height;
    job->readLimit = job->consumed + rawBytes + rawBytes / 64 + kChunkAllowance;

    const int colourType = png_get_color_type(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    job->storedBits = bitDepth;
    if (bitDepth < 8)
        png_set_packing(png);
    if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand(png);
    job->transparentIndex = -1;
    const bool hasTrns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (hasTrns && colourType == PNG_COLOR_TYPE_PALETTE && !job->keyAsAlpha)
        job->transparentIndex = FindTransparentIndex(png, info);
    const bool expandTrns = hasTrns && job->transparentIndex == -1;
    if (expandTrns)
        png_set_expand(png);
    if (bitDepth == 16)
        png_set_strip_16(png);
    // Grey with alpha becomes blue, green, red, alpha like every other image with alpha.
    const bool grey = (colourType & PNG_COLOR_MASK_COLOR) == 0;
    const bool alphaOut = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || expandTrns;
    if (grey && alphaOut)
        png_set_gray_to_rgb(png);
    // Every colour result is stored blue first, the DIB's order (expanded palettes too), except
    // where it goes to a target, which takes red first.
    const bool colourOut = !grey && (colourType != PNG_COLOR_TYPE_PALETTE || expandTrns);
    // A palette with a colour key keeps its 8 bits (the key is the index); other grey and
    // paletted pictures reach a target as the colours they stand for.
    job->direct = job->wantDirect && job->transparentIndex == -1;
    if (job->direct && grey && !alphaOut)
        png_set_gray_to_rgb(png);
    if (job->direct && colourType == PNG_COLOR_TYPE_PALETTE && !expandTrns)
        png_set_palette_to_rgb(png);
    if (colourOut && !job->direct)
        png_set_bgr(png);
    if (bitDepth == 16)
        png_set_swap(png);
    job->passes = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE ? png_set_interlace_handling(png) : 1;
    png_read_update_info(png, info);

    job->width = png_get_image_width(png, info);
    job->height = png_get_image_height(png, info);
    const int channels = png_get_channels(png, info);
    job->failure = KvImageReadError::BadHeader;
    if (png_get_bit_depth(png, info) != 8)
        return false;
    if (channels == 1)
        job->bitCount = 8;
    else if (channels == 3)
        job->bitCount = 24;
    else if (channels == 4)
        job->bitCount = 32;
    else
        return false;
    if (job->direct && channels == 1)
        return false;
    const int outType = png_get_color_type(png, info);
    job->alpha = outType == PNG_COLOR_TYPE_RGB_ALPHA;
    job->paletted = outType == PNG_COLOR_TYPE_PALETTE;
    job->codecRowBytes = png_get_rowbytes(png, info);

    if (job->paletted) {
        png_colorp entries = nullptr;
        int count = 0;
        if (!png_get_PLTE(png, info, &entries, &count))
            return false;
        for (int i = 0; i < count && i < 256; ++i)
            job->colours[i] = {entries[i].blue, entries[i].green, entries[i].red, 0};
    } else if (job->bitCount == 8) {
        for (int i = 0; i < 256; ++i)
            job->colours[i] = {BYTE(i), BYTE(i), BYTE(i), 0};
    }
    job->failure = KvImageReadError::None;
    return true;
}

// 1: read; 0: libpng failed; 2: cancelled by the callback.
int ReadRows(KvPngReadJob* job)
{
    if (setjmp(png_jmpbuf(job->png))) {
        if (job->failure == KvImageReadError::None)
            job->failure = KvImageReadError::Corrupt;
        return 0;
    }
    for (int pass = 0; pass < job->passes; ++pass) {
        for (png_uint_32 r = 0; r < job->height; ++r) {
            png_read_row(job->png, job->firstRow + job->stride * static_cast<ptrdiff_t>(r), nullptr);
            if (job->progress) {
                int percent = static_cast<int>((uint64_t(r) * 100 / job->height + pass * 100u) / unsigned(job->passes));
                if (job->progress(percent) == 0)
                    return 2;
            }
        }
    }
    png_read_end(job->png, job->info);
    return 1;
}

// The result's buffer for the header's size; false when memory runs out.
bool CreateBuffer(KvDIBBuffer& dib, const KvPngReadJob& job)
{
    try {
        if (job.bitCount == 8) {
            std::vector<BYTE> header(sizeof(BITMAPINFOHEADER) + sizeof job.colours);
            BITMAPINFOHEADER h{};
            h.biSize = sizeof(BITMAPINFOHEADER);
            h.biWidth = static_cast<LONG>(job.width);
            h.biHeight = static_cast<LONG>(job.height);
            h.biPlanes = 1;
            h.biBitCount = 8;
            memcpy(header.data(), &h, sizeof h);
            memcpy(header.data() + sizeof h, job.colours, sizeof job.colours);
            dib.CreateFromHeader(reinterpret_cast<BITMAPINFO*>(header.data()));
        } else {
            dib.Create(static_cast<LONG>(job.width), static_cast<LONG>(job.height), job.bitCount, nullptr);
        }
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

struct KvPngReadGuard {
    KvPngReadJob* job;
    bool ownsFile;
    ~KvPngReadGuard()
    {
        if (job->png)
            png_destroy_read_struct(&job->png, job->info ? &job->info : nullptr, nullptr);
        if (job->file && ownsFile)
            fclose(job->file);
    }
};

}  // namespace

KvPngReader::KvPngReader() = default;
KvPngReader::~KvPngReader() = default;

bool KvPngReader::ReadFile(const char* path, ProgressCallback progress)
{
    FILE* file = path ? KvOpenRegularFileStream(path) : nullptr;
    if (!file) {
        m_dib.reset();
        m_status = KvImageReadStatus{};
        m_status.Fail(KvImageReadError::CannotOpen, strerror(errno));
        return false;
    }
    return Read(file, true, nullptr, 0, progress);
}

bool KvPngReader::ReadOpenFile(FILE* file, ProgressCallback progress)
{
    if (!file) {
        m_dib.reset();
        m_status = KvImageReadStatus{};
        m_status.Fail(KvImageReadError::CannotOpen);
        return false;
    }
    return Read(file, false, nullptr, 0, progress);
}

bool KvPngReader::ReadMemory(const BYTE* data, size_t size, ProgressCallback progress)
{
    if (!data) {
        m_dib.reset();
        m_status = KvImageReadStatus{};
        m_status.Fail(KvImageReadError::CannotOpen);
        return false;
    }
    return Read(nullptr, false, data, size, progress);
}

bool KvPngReader::Read(FILE* file, bool ownsFile, const BYTE* data, size_t size, ProgressCallback progress)
{
    m_dib.reset();
    m_alpha = false;
    m_direct = false;
    m_transparentIndex = -1;
    m_status = KvImageReadStatus{};

    KvPngReadJob job{};
    KvPngReadGuard guard{&job, ownsFile};
    // Every failure below says why through the status.
    struct Report {
        KvPngReadJob& job;
        KvImageReadStatus& status;
        bool done = false;
        ~Report()
        {
            if (done)
                return;
            status.width = job.width;
            status.height = job.height;
            status.Fail(job.failure == KvImageReadError::None ? KvImageReadError::NoMemory : job.failure, job.message);
        }
    } report{job, m_status};
    job.file = file;
    job.data = data;
    job.size = size;
    job.progress = progress;
    job.maxImageBytes = m_limits.maxImageBytes;
    job.maxSide = m_limits.maxSide;
    job.keyAsAlpha = m_limits.keyAsAlpha;
    job.wantDirect = m_target != nullptr;
    job.meta = m_metadata;
    job.png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &job, OnError, OnWarning, &job, Allocate, Free);
    if (!job.png)
        return false;
    job.info = png_create_info_struct(job.png);
    if (!job.info)
        return false;
    if (!ReadHeader(&job))
        return false;

    const uint64_t rowBytes = (uint64_t(job.width) * unsigned(job.bitCount) + 31) / 32 * 4;
    if (rowBytes * job.height > m_limits.maxImageBytes || job.codecRowBytes > rowBytes) {
        job.failure = KvImageReadError::TooLarge;
        return false;
    }

    std::unique_ptr<KvDIBBuffer> dib;
    job.failure = KvImageReadError::NoMemory;  // until the rows exist
    if (job.direct) {
        ptrdiff_t stride = 0;
        try {
            job.firstRow = (*m_target)(LONG(job.width), LONG(job.height), job.bitCount / 8, stride);
        } catch (const std::bad_alloc&) {
            job.firstRow = nullptr;
        }
        if (!job.firstRow)
            return false;
        job.stride = stride;
    } else {
        dib = std::make_unique<KvDIBBuffer>();
        if (!CreateBuffer(*dib, job))
            return false;
        job.firstRow = dib->GetImageRow(0);
        job.stride = -static_cast<ptrdiff_t>(dib->GetRowBytes());
    }
    job.failure = KvImageReadError::None;
    if (int rows = ReadRows(&job); rows != 1) {
        if (rows == 2)
            job.failure = KvImageReadError::Cancelled;
        return false;
    }

    if (m_metadata) {
        try {
            CollectMetadata(job.png, job.info, *m_metadata);
            if (job.storedBits > 8)
                m_metadata->storedBits = job.storedBits;
            if (job.textOverBudget)
                m_metadata->notes.push_back("left out the text chunks past " +
                                            std::to_string(kKvImageTextBudget >> 20) + " MB");
            if (DataFollowsTheEnd(&job))
                m_metadata->notes.push_back("the data after the image's end (a motion photo's video, another "
                                            "picture appended) is not carried; it was left out");
        } catch (const std::bad_alloc&) {
            *m_metadata = KvImageMetadata{};
            m_metadata->notes.push_back("not enough memory for the file's metadata; it was left out");
        }
    }
    report.done = true;
    m_dib = std::move(dib);
    m_direct = job.direct;
    m_alpha = job.alpha;
    m_transparentIndex = job.transparentIndex;
    return true;
}

// ---- the format table's entry points (KvImageFormat) ----

namespace {

// The reader's buffer becomes the image's, top-down.
bool AdoptPng(KvPngReader& reader, KvImage2* image, KvImageReadStatus& status)
{
    if (!reader.GetDIB() || !reader.GetDIB()->GetBitmapInfo() || !reader.GetDIB()->IsSameBlock() ||
        !reader.GetDIB()->OwnsMemory()) {
        status.Fail(KvImageReadError::NoMemory);
        return false;
    }
    image->AdoptPacked(reader.GetDIB()->GetBitmapInfo());
    reader.GetDIB()->ReleaseOwnership();
    image->SetAlpha(reader.HasAlpha());
    if (image->KvDIBBuffer::GetHeight() > 0)
        image->MakeTopDown();
    return true;
}

}  // namespace

bool KvReadPngImage(FILE* f, KvImage2* image, const KvImageReadLimits& limits, KvImageReadStatus& status)
{
    KvPngReader reader;
    reader.SetLimits(limits);
    bool ok = reader.ReadOpenFile(f);
    status = reader.GetStatus();
    return ok && AdoptPng(reader, image, status);
}

bool KvReadPngImageInto(FILE* f, const KvImageRowsTarget& target, KvImage2* image, bool& direct,
                        const KvImageReadLimits& limits, KvImageReadStatus& status, KvImageMetadata* metadata)
{
    KvPngReader reader;
    reader.SetLimits(limits);
    reader.SetRowsTarget(&target);
    reader.SetMetadata(metadata);
    bool ok = reader.ReadOpenFile(f);
    status = reader.GetStatus();
    direct = ok && reader.IsDirect();
    if (ok && !direct)
        ok = AdoptPng(reader, image, status);
    return ok;
}

bool KvLoadPngPacked(const char* nativePath, KvImagePackedLoad& load)
{
    KvPngReader reader;
    if (!reader.ReadFile(nativePath, load.progress)) {
        // The codes the BMP reader gives: a file that cannot be opened (missing, empty, no
        // regular file), one that is damaged or cut short; none for a stop asked for.
        const KvImageReadError why = reader.GetStatus().error;
        load.error = why == KvImageReadError::Cancelled ? 0
                     : why == KvImageReadError::CannotOpen || why == KvImageReadError::NotAFile ||
                               why == KvImageReadError::Empty
                         ? kKvBmpCannotOpen
                         : kKvBmpBadFile;
        return false;
    }
    load.alpha = reader.HasAlpha();
    const KvDIBBuffer* dib = reader.GetDIB();
    KvCopyPackedDib(load.dib, dib->GetBitmapInfo(), dib->GetBits(), dib->GetImageSize());
    const LONG index = reader.GetTransparentIndex();
    if (index >= 0 && index < 65535)
        load.colourKey = 0x01000000 | index;
    return true;
}
