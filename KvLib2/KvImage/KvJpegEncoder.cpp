#include "KvImage/KvJpegEncoder.h"

#include "KvImage/KvDIBBuffer.h"
#include "KvImage/KvImageFileWriter.h"
#include "KvImage/KvImageFormat.h"
#include "KvImage/KvImageMetadata.h"
#include "KvImage/KvJpegSystem.h"
#include "platform/win32/KvWinPath.h"

#include <cerrno>
#include <string>
#include <vector>

namespace {

// Everything an encode hands the codec, as plain data (see KvJpegDecodeJob).
struct KvJpegEncodeJob {
    jpeg_compress_struct cinfo;
    KvJpegErrorManager err;
    bool created;
    FILE* file;
    const char* path;
    const BYTE* firstRow;  // image row 0, written first
    ptrdiff_t stride;
    const std::function<void(LONG, BYTE*)>* rows;  // or each row asked for into `scratch`
    BYTE* scratch;
    int sourceBytes;  // bytes a pixel of the rows asked for
    JDIMENSION width;
    JDIMENSION height;
    int quality;
    bool progressive;
    LONG resolution;
    const KvImageMetadata* meta;
};

// APP1 and COM hold at most this much.
constexpr size_t kMarkerBytes = 65533;

// The metadata's markers, after the JFIF header: EXIF first, as its readers look for it, then
// the profile in numbered pieces, then the comments (a long one over several markers).
void WriteMetadataMarkers(j_compress_ptr cinfo, const KvImageMetadata& meta)
{
    static const JOCTET kExif[6] = {'E', 'x', 'i', 'f', 0, 0};
    if (!meta.exif.empty() && meta.exif.size() + sizeof kExif <= kMarkerBytes) {
        jpeg_write_m_header(cinfo, JPEG_APP0 + 1, static_cast<unsigned>(sizeof kExif + meta.exif.size()));
        for (JOCTET b : kExif)
            jpeg_write_m_byte(cinfo, b);
        for (uint8_t b : meta.exif)
            jpeg_write_m_byte(cinfo, b);
    }
    if (!meta.icc.empty())
        jpeg_write_icc_profile(cinfo, meta.icc.data(), static_cast<unsigned>(meta.icc.size()));
    for (const std::string& comment : meta.comments)
        for (size_t at = 0; at < comment.size(); at += kMarkerBytes) {
            size_t n = comment.size() - at < kMarkerBytes ? comment.size() - at : kMarkerBytes;
            jpeg_write_marker(cinfo, JPEG_COM, reinterpret_cast<const JOCTET*>(comment.data() + at),
                              static_cast<unsigned>(n));
        }
}

// 0: written; 1: the file could not be created; 2: the codec failed.
int Compress(KvJpegEncodeJob* job)
{
    j_compress_ptr cinfo = &job->cinfo;
    cinfo->err = KvJpegInitErrorManager(&job->err);
    if (setjmp(job->err.jump))
        return 2;
    jpeg_create_compress(cinfo);
    job->created = true;
    job->file = fopen(job->path, "wb");
    if (!job->file)
        return 1;
    jpeg_stdio_dest(cinfo, job->file);
    cinfo->image_width = job->width;
    cinfo->image_height = job->height;
    cinfo->input_components = 3;
    // The codec reads the DIB's own blue, green, red order, so rows go in unconverted.
    cinfo->in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(cinfo);
    jpeg_set_quality(cinfo, job->quality, TRUE);
    uint8_t unit;
    uint16_t x, y;
    if (job->meta) {
        if (job->meta->resolution.ToJfif(unit, x, y)) {
            cinfo->write_JFIF_header = TRUE;
            cinfo->density_unit = unit;
            cinfo->X_density = x;
            cinfo->Y_density = y;
        }
    } else if (job->resolution != -1) {
        cinfo->write_JFIF_header = TRUE;
        cinfo->density_unit = 1;
        cinfo->X_density = static_cast<UINT16>(job->resolution);
        cinfo->Y_density = static_cast<UINT16>(job->resolution);
    }
    if (job->progressive)
        jpeg_simple_progression(cinfo);
    jpeg_start_compress(cinfo, TRUE);
    if (job->meta)
        WriteMetadataMarkers(cinfo, *job->meta);
    while (cinfo->next_scanline < cinfo->image_height) {
        JSAMPROW row = const_cast<BYTE*>(job->firstRow) + job->stride * static_cast<ptrdiff_t>(cinfo->next_scanline);
        if (job->rows) {
            (*job->rows)(static_cast<LONG>(cinfo->next_scanline), job->scratch);
            row = job->scratch;
            // A 32-bit row gives the codec its first three bytes a pixel, as GetPixel reads them.
            if (job->sourceBytes == 4)
                for (JDIMENSION x = 0; x < job->width; ++x)
                    for (int c = 0; c < 3; ++c)
                        row[3 * x + c] = row[4 * x + c];
        }
        jpeg_write_scanlines(cinfo, &row, 1);
    }
    jpeg_finish_compress(cinfo);
    return 0;
}

struct KvJpegEncodeGuard {
    KvJpegEncodeJob* job;
    ~KvJpegEncodeGuard()
    {
        if (job->created)
            jpeg_destroy_compress(&job->cinfo);
        if (job->file)
            fclose(job->file);
    }
};

// A 24-bit copy of any other source, same width and stored height, through GetPixel.
void CopyTo24Bits(const KvDIBBuffer& source, KvDIBBuffer& copy)
{
    copy.Create(source.GetWidth(), source.GetHeight(), 24, nullptr);
    const LONG width = source.GetWidth();
    const LONG height = static_cast<LONG>(KvDIBBuffer::AbsHeight(source.GetHeight()));
    for (LONG y = 0; y < height; ++y) {
        BYTE* out = copy.GetImageRow(y);
        for (LONG x = 0; x < width; ++x, out += 3) {
            COLORREF c = source.GetPixel(x, y);
            out[0] = GetBValue(c);
            out[1] = GetGValue(c);
            out[2] = GetRValue(c);
        }
    }
}

// Compresses the job's rows at these settings and closes the file.
bool Finish(KvJpegEncodeJob& job, int quality, bool progressive, LONG resolution, const KvImageMetadata* meta)
{
    job.meta = meta;
    job.quality = quality;
    job.progressive = progressive;
    job.resolution = resolution;
    // Larger than a JPEG holds (its limit a side): refused before a file is made or replaced.
    if (job.width > JPEG_MAX_DIMENSION || job.height > JPEG_MAX_DIMENSION) {
        errno = EFBIG;
        return false;
    }
    if (Compress(&job) != 0)
        return false;
    FILE* file = job.file;
    job.file = nullptr;
    return fclose(file) == 0;
}

}  // namespace

bool KvJpegEncoder::EncodeRows(LONG width, LONG height, int bitCount,
                               const std::function<void(LONG y, BYTE* row)>& rows, int quality, const char* path)
{
    if (!rows || !path || width <= 0 || height <= 0 || (bitCount != 24 && bitCount != 32))
        return false;
    std::vector<BYTE> scratch(KvDIBBuffer::RowBytesOf(width, bitCount));
    KvJpegEncodeJob job{};
    KvJpegEncodeGuard guard{&job};
    job.path = path;
    job.width = static_cast<JDIMENSION>(width);
    job.height = static_cast<JDIMENSION>(height);
    job.rows = &rows;
    job.scratch = scratch.data();
    job.sourceBytes = bitCount / 8;
    return Finish(job, quality, m_progressive != 0, m_resolution, m_metadata);
}

bool KvJpegEncoder::Encode(KvDIBBuffer* source, int quality, const char* path)
{
    if (!source || source->IsEmpty() || !path || source->GetWidth() <= 0 || source->GetHeight() == 0)
        return false;
    KvDIBBuffer converted;
    const KvDIBBuffer* rows = source;
    if (source->GetBitCount() != 24 || source->GetBitmapInfo()->bmiHeader.biCompression != BI_RGB) {
        CopyTo24Bits(*source, converted);
        rows = &converted;
    }

    KvJpegEncodeJob job{};
    KvJpegEncodeGuard guard{&job};
    job.path = path;
    job.width = static_cast<JDIMENSION>(rows->GetWidth());
    job.height = KvDIBBuffer::AbsHeight(rows->GetHeight());
    job.firstRow = rows->GetImageRow(0);
    job.stride = rows->GetHeight() > 0 ? -static_cast<ptrdiff_t>(rows->GetRowBytes())
                                       : static_cast<ptrdiff_t>(rows->GetRowBytes());
    return Finish(job, quality, m_progressive != 0, m_resolution, m_metadata);
}

// ---- the format table's entry point (KvImageFormat) ----

bool KvWriteJpegImage(KvImageFileWriter& w, const char* path)
{
    KvJpegEncoder encoder;
    encoder.SetProgressive(w.IsProgressive() ? 1 : 0);
    encoder.SetResolution(w.GetResolution());
    encoder.SetMetadata(w.GetMetadata());
    const std::string native = KvToNativePath(path);
    bool ok;
    if (!w.GetDib()) {
        ok = encoder.EncodeRows(w.GetWidth(), w.GetHeight(), w.GetBitCount(), w.GetRows(), w.GetQuality(),
                                native.c_str());
    } else {
        KvImageDibLock lock(w.GetDib());
        if (!lock.p)
            return false;
        KvDIBBuffer view;
        view.AttachPacked(reinterpret_cast<BITMAPINFO*>(lock.p));
        ok = encoder.Encode(&view, w.GetQuality(), native.c_str());
    }
    if (!ok)
        w.SetError(encoder.GetError());
    return ok;
}
