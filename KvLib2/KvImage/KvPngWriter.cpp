#include "KvImage/KvPngWriter.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <vector>

#include <png.h>

#include "KvImage/KvDIBBuffer.h"
#include "KvImage/KvImageFileWriter.h"
#include "KvImage/KvImageFormat.h"
#include "KvImage/KvImageMetadata.h"
#include "platform/win32/KvWinPath.h"

#include <cstring>
#include <string>

namespace {

constexpr int kFlushRows = 25;

// Everything a write hands libpng, as plain data (see KvPngReadJob).
struct KvPngWriteJob {
    png_structp png;
    png_infop info;
    FILE* file;
    png_uint_32 width;
    png_uint_32 height;
    int colourType;
    bool stripFiller;      // 32-bit rows written as RGB
    const BYTE* firstRow;  // image row 0 (top), when rows go to libpng as stored
    ptrdiff_t stride;
    const KvDIBBuffer* convertFrom;           // otherwise each row is converted into `scratch`
    const KvPngWriter::RowSource* rowSource;  // or asked of the caller into `scratch`
    BYTE* scratch;
    KvPngWriter::ProgressCallback progress;
    png_uint_32 xPelsPerMeter;
    png_uint_32 yPelsPerMeter;
    char creationTime[32];
    char message[128];
    const KvImageMetadata* meta;
    const std::vector<KvImageTextChunk>* chunks;  // written after the header: text, eXIf
    bool iccRefused;
    bool srgbLeftOut;  // a profile is written in its place
    char warning[128];
};

void OnError(png_structp png, png_const_charp message)
{
    KvPngWriteJob* job = static_cast<KvPngWriteJob*>(png_get_error_ptr(png));
    snprintf(job->message, sizeof job->message, "%s", message ? message : "");
    png_longjmp(png, 1);
}

// libpng's last word, for the note when it refuses the profile.
void OnWarning(png_structp png, png_const_charp message)
{
    KvPngWriteJob* job = static_cast<KvPngWriteJob*>(png_get_error_ptr(png));
    snprintf(job->warning, sizeof job->warning, "%s", message ? message : "");
}

bool ValidUtf8(const std::string& s)
{
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size())
            return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        i += n;
    }
    return true;
}

// The chunks that follow the header: the EXIF, the text chunks as the reader kept them (less
// the two this writer makes), and the comments as text where no text chunk carried them:
// plain for ASCII and Latin-1, international for UTF-8.
std::vector<KvImageTextChunk> ChunksOf(const KvImageMetadata& meta)
{
    std::vector<KvImageTextChunk> chunks;
    if (!meta.exif.empty())
        chunks.push_back({"eXIf", meta.exif});
    bool haveComment = false;
    for (const KvImageTextChunk& text : meta.pngTexts) {
        const std::string key = text.Keyword();
        if (key == "Software" || key == "Creation Time")
            continue;
        haveComment = haveComment || text.IsComment();
        chunks.push_back(text);
    }
    if (haveComment)
        return chunks;
    for (const std::string& comment : meta.comments) {
        std::string body;
        for (char c : comment)
            if (c != '\0')
                body += c;  // text chunks end at a zero
        bool ascii = true;
        for (char c : body)
            ascii = ascii && static_cast<unsigned char>(c) < 0x80;
        const bool international = !ascii && ValidUtf8(body);
        // Keyword, its zero; for iTXt no compression, method 0, no language nor translation.
        std::string data = international ? std::string("Comment\0\0\0\0\0", 12) : std::string("Comment\0", 8);
        data += body;
        chunks.push_back({international ? "iTXt" : "tEXt", std::vector<uint8_t>(data.begin(), data.end())});
    }
    return chunks;
}

// One image row of a source that libpng cannot take as stored, as blue, green, red bytes.
void ConvertRow(const KvDIBBuffer& source, LONG y, BYTE* out)
{
    const LONG width = source.GetWidth();
    for (LONG x = 0; x < width; ++x, out += 3) {
        COLORREF c = source.GetPixel(x, y);
        out[0] = GetBValue(c);
        out[1] = GetGValue(c);
        out[2] = GetRValue(c);
    }
}

png_uint_32 PelsPerMeter(LONG value)
{
    return value > 0 ? static_cast<png_uint_32>(value) : 0;
}

// 0: written; 1: libpng failed; 2: cancelled by the callback.
int WriteImage(KvPngWriteJob* job)
{
    png_structp png = job->png;
    png_infop info = job->info;
    if (setjmp(png_jmpbuf(png)))
        return 1;
    png_init_io(png, job->file);
    png_set_filter(png, 0, PNG_FILTER_NONE | PNG_FILTER_SUB | PNG_FILTER_PAETH);
    png_set_compression_level(png, -1);
    png_set_compression_mem_level(png, 8);
    png_set_compression_strategy(png, 0);
    png_set_compression_window_bits(png, 15);
    png_set_compression_method(png, 8);
    png_set_IHDR(png, info, job->width, job->height, 8, job->colourType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_text texts[2] = {};
    texts[0].compression = PNG_TEXT_COMPRESSION_NONE;
    texts[0].key = const_cast<png_charp>("Software");
    texts[0].text = const_cast<png_charp>("Brindlemoor PNG Library");
    texts[1].compression = PNG_TEXT_COMPRESSION_NONE;
    texts[1].key = const_cast<png_charp>("Creation Time");
    texts[1].text = job->creationTime;
    png_set_text(png, info, texts, 2);
    if (!job->meta) {
        png_set_pHYs(png, info, job->xPelsPerMeter, job->yPelsPerMeter, PNG_RESOLUTION_METER);
    } else {
        // A profile or chunk libpng finds wrong is left out (a warning), not the whole file.
        png_set_benign_errors(png, 1);
        const KvImageMetadata& meta = *job->meta;
        // libpng's reader refuses an iCCP chunk under 92 bytes ("too short"), which a small
        // profile compressed can give: small ones are stored as they are.
        if (!meta.icc.empty() && meta.icc.size() < 1024)
            png_set_text_compression_level(png, 0);
        if (!meta.icc.empty()) {
            job->warning[0] = '\0';
            png_set_iCCP(png, info, "ICC Profile", PNG_COMPRESSION_TYPE_BASE, meta.icc.data(),
                         static_cast<png_uint_32>(meta.icc.size()));
            job->iccRefused = !png_get_valid(png, info, PNG_INFO_iCCP);
        }
        const KvImageResolution& r = meta.resolution;
        if (r.Known() && r.unit == KvImageResolution::Unit::Aspect)
            png_set_pHYs(png, info, r.x, r.y, PNG_RESOLUTION_UNKNOWN);
        else if (r.Known() && r.XPerMetre() > 0 && r.YPerMetre() > 0)
            png_set_pHYs(png, info, r.XPerMetre(), r.YPerMetre(), PNG_RESOLUTION_METER);
        if (!meta.pngColour.empty()) {
            // The colour chunks as the reader kept them, beside the profile, before the image
            // data. A file has the profile or sRGB, not both (as libpng writes them).
            png_write_info_before_PLTE(png, info);
            const bool profile = png_get_valid(png, info, PNG_INFO_iCCP) != 0;
            for (const KvImagePngChunk& chunk : meta.pngColour) {
                if (chunk.type == "sRGB" && profile) {
                    job->srgbLeftOut = true;
                    continue;
                }
                png_write_chunk(png, reinterpret_cast<png_const_bytep>(chunk.type.c_str()), chunk.data.data(),
                                chunk.data.size());
            }
        }
    }
    png_write_info(png, info);
    if (job->chunks)
        for (const KvImageTextChunk& chunk : *job->chunks)
            png_write_chunk(png, reinterpret_cast<png_const_bytep>(chunk.type.c_str()), chunk.data.data(),
                            chunk.data.size());
    png_set_bgr(png);
    if (job->stripFiller)
        png_set_filler(png, 0, PNG_FILLER_AFTER);
    png_set_flush(png, kFlushRows);
    for (png_uint_32 i = 0; i < job->height; ++i) {
        const BYTE* row = job->firstRow + job->stride * static_cast<ptrdiff_t>(i);
        if (job->convertFrom) {
            ConvertRow(*job->convertFrom, static_cast<LONG>(i), job->scratch);
            row = job->scratch;
        } else if (job->rowSource) {
            (*job->rowSource)(static_cast<LONG>(i), job->scratch);
            row = job->scratch;
        }
        png_write_row(png, row);
        if (job->progress && job->progress(static_cast<int>(uint64_t(i) * 100 / job->height)) == 0)
            return 2;
    }
    png_write_end(png, info);
    return 0;
}

struct KvPngWriteGuard {
    KvPngWriteJob* job;
    ~KvPngWriteGuard()
    {
        if (job->png)
            png_destroy_write_struct(&job->png, job->info ? &job->info : nullptr);
        if (job->file)
            fclose(job->file);
    }
};

// Opens the file and writes the job's image; the caller's guard frees what this made.
bool WriteJob(KvPngWriteJob& job, const char* path, const KvImageMetadata* meta, std::vector<std::string>* notes)
{
    // A fixed creation time is shown in UTC, so that the file is the same wherever it is made.
    time_t now = meta && meta->creationTime ? static_cast<time_t>(*meta->creationTime) : time(nullptr);
    tm when{};
    const bool shown =
        meta && meta->creationTime ? gmtime_r(&now, &when) != nullptr : localtime_r(&now, &when) != nullptr;
    if (!shown || !asctime_r(&when, job.creationTime))
        job.creationTime[0] = '\0';
    std::vector<KvImageTextChunk> chunks;
    if (meta) {
        chunks = ChunksOf(*meta);
        job.meta = meta;
        job.chunks = &chunks;
    }

    // Larger than libpng writes (its limits a side): refused before a file is made or replaced.
    if (job.width > PNG_USER_WIDTH_MAX || job.height > PNG_USER_HEIGHT_MAX) {
        errno = EFBIG;
        return false;
    }
    job.file = fopen(path, "wb");
    if (!job.file)
        return false;
    job.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &job, OnError, OnWarning);
    if (!job.png)
        return false;
    job.info = png_create_info_struct(job.png);
    if (!job.info)
        return false;
    const int written = WriteImage(&job);
    if (job.iccRefused && notes)
        notes->push_back(std::string("the colour profile was left out: ") + job.warning);
    if (job.srgbLeftOut && notes)
        notes->push_back("the sRGB chunk was left out: the colour profile is written in its place");
    if (written != 0)
        return false;
    FILE* file = job.file;
    job.file = nullptr;
    return fclose(file) == 0;
}

}  // namespace

bool KvPngWriter::Write(const char* path, ProgressCallback progress)
{
    if (m_rows)
        return WriteRows(path, progress);
    const BITMAPINFO* info = m_info;
    const BYTE* bits = m_bits;
    if (!info && bits) {
        info = reinterpret_cast<const BITMAPINFO*>(bits);
        bits = bits + KvDIBBuffer::HeaderSizeOf(info->bmiHeader);
    }
    if (!info || !bits || !path)
        return false;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biWidth <= 0 || h.biHeight == 0)
        return false;
    if (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS)
        return false;
    switch (h.biBitCount) {
    case 1:
    case 2:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        break;
    default:
        return false;
    }

    // A view of the caller's pixels, for row addresses and for converting other depths.
    KvDIBBuffer source;
    source.Attach(const_cast<BITMAPINFO*>(info), const_cast<BYTE*>(bits));

    KvPngWriteJob job{};
    KvPngWriteGuard guard{&job};
    job.width = static_cast<png_uint_32>(h.biWidth);
    job.height = KvDIBBuffer::AbsHeight(h.biHeight);
    job.progress = progress;
    job.xPelsPerMeter = PelsPerMeter(h.biXPelsPerMeter);
    job.yPelsPerMeter = PelsPerMeter(h.biYPelsPerMeter);
    job.firstRow = source.GetImageRow(0);
    job.stride =
        h.biHeight > 0 ? -static_cast<ptrdiff_t>(source.GetRowBytes()) : static_cast<ptrdiff_t>(source.GetRowBytes());
    std::vector<BYTE> scratch;
    if (h.biBitCount == 32) {
        job.colourType = m_alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
        job.stripFiller = !m_alpha;
    } else {
        job.colourType = PNG_COLOR_TYPE_RGB;
        if (h.biBitCount != 24) {
            scratch.resize(size_t(job.width) * 3);
            job.scratch = scratch.data();
            job.convertFrom = &source;
        }
    }

    return WriteJob(job, path, m_metadata, m_notes);
}

bool KvPngWriter::WriteRows(const char* path, ProgressCallback progress)
{
    if (!path || m_rowWidth <= 0 || m_rowHeight <= 0 || (m_rowBitCount != 24 && m_rowBitCount != 32))
        return false;
    KvPngWriteJob job{};
    KvPngWriteGuard guard{&job};
    job.width = static_cast<png_uint_32>(m_rowWidth);
    job.height = static_cast<png_uint_32>(m_rowHeight);
    job.progress = progress;
    job.colourType = m_rowBitCount == 32 && m_alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
    job.stripFiller = m_rowBitCount == 32 && !m_alpha;
    std::vector<BYTE> scratch(KvDIBBuffer::RowBytesOf(m_rowWidth, m_rowBitCount));
    job.scratch = scratch.data();
    job.rowSource = m_rows;
    return WriteJob(job, path, m_metadata, m_notes);
}

// ---- the format table's entry point (KvImageFormat) ----

bool KvWritePngImage(KvImageFileWriter& w, const char* path)
{
    KvPngWriter writer;
    writer.SetAlpha(w.GetAlpha());
    writer.SetMetadata(w.GetMetadata(), w.GetNotes());
    const std::string native = KvToNativePath(path);
    if (!w.GetDib()) {
        writer.SetRows(w.GetWidth(), w.GetHeight(), w.GetBitCount(), &w.GetRows());
        return writer.Write(native.c_str(), KvImageFileWriter::GetProgress());
    }
    KvImageDibLock lock(w.GetDib());
    if (!lock.p)
        return false;
    KvDIBBuffer view;
    view.AttachPacked(reinterpret_cast<BITMAPINFO*>(lock.p));
    writer.SetBitmap(view.GetBitmapInfo(), view.GetBits());
    return writer.Write(native.c_str(), KvImageFileWriter::GetProgress());
}
