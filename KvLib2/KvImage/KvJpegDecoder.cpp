#include "KvImage/KvJpegDecoder.h"

#include <cstdint>
#include <new>
#include <vector>

#include "KvImage/KvDIBBuffer.h"
#include "KvImage/KvImage2.h"
#include "KvImage/KvImageFormat.h"
#include "KvImage/KvImageMetadata.h"
#include "KvImage/KvJpegSystem.h"

#include <cstring>
#include <string>

#include <jerror.h>

namespace {

// The codec's source record followed by what it reads: memory handed over whole, or a file
// read a block at a time up to a limit. When the data runs out, the codec is handed an
// end-of-image marker, so a truncated stream ends the image instead of reading on.
struct KvJpegSource {
    jpeg_source_mgr pub;
    const JOCTET* data;
    size_t size;
    FILE* file;
    uint64_t consumed;   // bytes handed to the codec
    uint64_t readLimit;  // bytes the file may give
    int firstByte;       // of the data, -1 while none was seen
    bool ended;
    JOCTET block[16384];
};

const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

// What a header may take before the frame says the image's size: application segments of
// 64 KiB each, tables, comments.
constexpr uint64_t kHeaderAllowance = uint64_t(16) << 20;

KvJpegSource* SourceOf(j_decompress_ptr cinfo)
{
    return reinterpret_cast<KvJpegSource*>(cinfo->src);
}

void InitSource(j_decompress_ptr cinfo)
{
    KvJpegSource* src = SourceOf(cinfo);
    src->pub.next_input_byte = src->file ? src->block : src->data;
    src->pub.bytes_in_buffer = src->file ? 0 : src->size;
    src->consumed = src->file ? 0 : src->size;
    src->firstByte = src->file || src->size == 0 ? -1 : src->data[0];
    src->ended = false;
}

boolean FillInputBuffer(j_decompress_ptr cinfo)
{
    KvJpegSource* src = SourceOf(cinfo);
    if (src->file && !src->ended && src->consumed < src->readLimit) {
        uint64_t room = src->readLimit - src->consumed;
        size_t n = fread(src->block, 1, room < sizeof src->block ? size_t(room) : sizeof src->block, src->file);
        if (n > 0) {
            if (src->consumed == 0)
                src->firstByte = src->block[0];
            src->consumed += n;
            src->pub.next_input_byte = src->block;
            src->pub.bytes_in_buffer = n;
            return TRUE;
        }
    }
    src->pub.next_input_byte = kEndOfImage;
    src->pub.bytes_in_buffer = sizeof kEndOfImage;
    src->ended = true;
    return TRUE;
}

void SkipInputData(j_decompress_ptr cinfo, long count)
{
    if (count <= 0)
        return;
    KvJpegSource* src = SourceOf(cinfo);
    size_t n = static_cast<size_t>(count);
    while (n > src->pub.bytes_in_buffer && !src->ended) {
        n -= src->pub.bytes_in_buffer;
        FillInputBuffer(cinfo);
    }
    if (n > src->pub.bytes_in_buffer)
        n = src->pub.bytes_in_buffer;
    src->pub.next_input_byte += n;
    src->pub.bytes_in_buffer -= n;
}

void TermSource(j_decompress_ptr)
{
}

// Everything a decode hands the codec, as plain data: the frames that arm the error jump hold
// nothing else, so returning through the jump skips no destructor.
struct KvJpegDecodeJob {
    jpeg_decompress_struct cinfo;
    KvJpegErrorManager err;
    KvJpegSource src;
    bool created;
    bool cmyk;  // rows come as CMYK and are converted through `scratch`
    BYTE* scratch;
    BYTE* firstRow;    // image row 0
    ptrdiff_t stride;  // from one image row to the next
    int targetBytes;   // bytes per pixel of the destination
    bool redFirst;     // the destination takes red, green, blue
    bool saveMarkers;  // the markers that carry metadata are kept
};

// Adobe writes CMYK inverted (0 = full ink); other writers store it plainly. Blue first unless
// redFirst.
void CmykRowToBgr(const BYTE* in, BYTE* out, JDIMENSION width, int outBytes, bool inverted, bool redFirst)
{
    const int blue = redFirst ? 2 : 0, red = 2 - blue;
    for (JDIMENSION x = 0; x < width; ++x, in += 4, out += outBytes) {
        unsigned c = in[0], m = in[1], y = in[2], k = in[3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        out[blue] = static_cast<BYTE>(y * k / 255);
        out[1] = static_cast<BYTE>(m * k / 255);
        out[red] = static_cast<BYTE>(c * k / 255);
        if (outBytes == 4)
            out[3] = 0xFF;
    }
}

bool ReadHeader(KvJpegDecodeJob* job, int targetBits)
{
    j_decompress_ptr cinfo = &job->cinfo;
    cinfo->err = KvJpegInitErrorManager(&job->err);
    if (setjmp(job->err.jump))
        return false;
    jpeg_create_decompress(cinfo);
    job->created = true;
    job->src.pub.init_source = InitSource;
    job->src.pub.fill_input_buffer = FillInputBuffer;
    job->src.pub.skip_input_data = SkipInputData;
    job->src.pub.resync_to_restart = jpeg_resync_to_restart;
    job->src.pub.term_source = TermSource;
    job->src.pub.next_input_byte = nullptr;
    job->src.pub.bytes_in_buffer = 0;
    job->src.readLimit = kHeaderAllowance;
    cinfo->src = &job->src.pub;
    if (job->saveMarkers) {
        jpeg_save_markers(cinfo, JPEG_APP0 + 1, 0xFFFF);
        jpeg_save_markers(cinfo, JPEG_APP0 + 2, 0xFFFF);
        jpeg_save_markers(cinfo, JPEG_COM, 0xFFFF);
        // Only its signature: the block is not carried, its leaving out is told.
        jpeg_save_markers(cinfo, JPEG_APP0 + 13, 16);
    }
    jpeg_read_header(cinfo, TRUE);

    job->cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
    if (job->cmyk) {
        if (targetBits == 8)
            return false;
        cinfo->out_color_space = JCS_CMYK;
    } else if (targetBits == 8) {
        cinfo->out_color_space = JCS_GRAYSCALE;
    } else {
        cinfo->out_color_space = job->redFirst ? JCS_EXT_RGB : targetBits == 32 ? JCS_EXT_BGRX : JCS_EXT_BGR;
    }
    jpeg_calc_output_dimensions(cinfo);
    return true;
}

bool ReadPixels(KvJpegDecodeJob* job)
{
    j_decompress_ptr cinfo = &job->cinfo;
    if (setjmp(job->err.jump))
        return false;
    jpeg_start_decompress(cinfo);
    while (cinfo->output_scanline < cinfo->output_height) {
        BYTE* row = job->firstRow + job->stride * static_cast<ptrdiff_t>(cinfo->output_scanline);
        JSAMPROW target = job->cmyk ? job->scratch : row;
        if (jpeg_read_scanlines(cinfo, &target, 1) != 1)
            return false;
        if (job->cmyk)
            CmykRowToBgr(job->scratch, row, cinfo->output_width, job->targetBytes, cinfo->saw_Adobe_marker,
                         job->redFirst);
    }
    jpeg_finish_decompress(cinfo);
    return true;
}

// Whether data other than padding (zeros, 0xFF fill) follows the image's end marker: what the
// codec's buffer holds past it, then the rest of the file, within kKvImageTrailScanBytes.
bool DataFollowsTheEnd(KvJpegSource& src)
{
    auto data = [](const JOCTET* p, size_t n) {
        for (size_t i = 0; i < n; ++i)
            if (p[i] != 0 && p[i] != 0xFF)
                return true;
        return false;
    };
    if (src.ended)
        return false;
    if (data(src.pub.next_input_byte, src.pub.bytes_in_buffer))
        return true;
    if (!src.file)
        return false;
    for (size_t scanned = 0; scanned < kKvImageTrailScanBytes; scanned += sizeof src.block) {
        const size_t n = fread(src.block, 1, sizeof src.block, src.file);
        if (n == 0)
            return false;
        if (data(src.block, n))
            return true;
    }
    return false;
}

// Destroys the codec object however the decode ends.
struct KvJpegDecodeGuard {
    KvJpegDecodeJob* job;
    ~KvJpegDecodeGuard()
    {
        if (job->created)
            jpeg_destroy_decompress(&job->cinfo);
    }
};

// Why a decode that jumped out failed, from where the data stood.
KvImageReadError FailureOf(const KvJpegDecodeJob& job, bool inHeader)
{
    if (KvJpegIsTemporaryFileError(job.err.pub.msg_code))
        return KvImageReadError::TemporaryFile;
    if (job.src.ended && job.src.consumed == 0)
        return KvImageReadError::Empty;
    // A lone 0xFF is the start of a JPEG cut short; any other first bytes are not one.
    if (inHeader && job.err.pub.msg_code == JERR_NO_SOI &&
        !(job.src.ended && job.src.consumed == 1 && job.src.firstByte == 0xFF))
        return KvImageReadError::NotThisFormat;
    if (job.src.ended)
        return KvImageReadError::Truncated;
    // Kinds of JPEG that the standard has and the codec does not decode (12-bit samples,
    // lossless and hierarchical processes).
    const int code = job.err.pub.msg_code, precision = job.err.pub.msg_parm.i[0];
    if ((code == JERR_BAD_PRECISION && (precision == 12 || precision == 16)) || code == JERR_SOF_UNSUPPORTED ||
        code == JERR_NOT_COMPILED || code == JERR_ARITH_NOTIMPL)
        return KvImageReadError::Unsupported;
    return inHeader ? KvImageReadError::BadHeader : KvImageReadError::Corrupt;
}

// The codec's words for the failure, or where and why its temporary file failed.
std::string FailureText(const KvJpegDecodeJob& job)
{
    return KvJpegIsTemporaryFileError(job.err.pub.msg_code) ? KvJpegTemporaryFileFailure()
                                                             : std::string(job.err.message);
}

bool Starts(const jpeg_marker_struct* m, const char* tag, size_t n)
{
    return m->data_length >= n && memcmp(m->data, tag, n) == 0;
}

// The metadata of the markers the header kept: the first EXIF block, the profile put together
// from its numbered pieces, every comment, and the JFIF density; an EXIF block after the first,
// an XMP or Photoshop (IPTC) block and a multi-picture index, whose pictures are not carried
// either, get a note.
void CollectMetadata(const jpeg_decompress_struct& cinfo, KvImageMetadata& meta)
{
    static const char kExif[] = "Exif\0";      // and a pad byte
    static const char kIcc[] = "ICC_PROFILE";  // with its terminating zero
    static const char kXmp[] = "http://ns.adobe.com/xap/1.0/";
    static const char kXmpMore[] = "http://ns.adobe.com/xmp/extension/";
    static const char kPhotoshop[] = "Photoshop 3.0";
    static const char kPictures[] = "MPF";  // a multi-picture file's index of its further pictures
    std::vector<const jpeg_marker_struct*> pieces;
    bool iccBroken = false, xmp = false, photoshop = false, moreExif = false, pictures = false;
    size_t text = 0;
    for (const jpeg_marker_struct* m = cinfo.marker_list; m; m = m->next) {
        if (m->marker == JPEG_APP0 + 1 && Starts(m, kExif, 6) && meta.exif.empty()) {
            meta.exif.assign(m->data + 6, m->data + m->data_length);
        } else if (m->marker == JPEG_APP0 + 1 && Starts(m, kExif, 6)) {
            moreExif = true;
        } else if (m->marker == JPEG_APP0 + 1 && (Starts(m, kXmp, sizeof kXmp) || Starts(m, kXmpMore, sizeof kXmpMore))) {
            xmp = true;
        } else if (m->marker == JPEG_APP0 + 13 && Starts(m, kPhotoshop, sizeof kPhotoshop)) {
            photoshop = true;
        } else if (m->marker == JPEG_APP0 + 2 && Starts(m, kPictures, sizeof kPictures)) {
            pictures = true;
        } else if (m->marker == JPEG_APP0 + 2 && Starts(m, kIcc, sizeof kIcc)) {
            if (m->data_length < sizeof kIcc + 2)
                iccBroken = true;
            else
                pieces.push_back(m);
        } else if (m->marker == JPEG_COM) {
            size_t n = m->data_length;
            while (n > 0 && m->data[n - 1] == 0)
                --n;  // C strings' terminators, as some writers add
            if (n > 0 && text + n <= kKvImageTextBudget) {
                meta.comments.emplace_back(reinterpret_cast<const char*>(m->data), n);
                text += n;
            }
        }
    }
    if (!pieces.empty()) {
        // Pieces 1..count, each once, all saying the same count.
        const unsigned count = pieces[0]->data[sizeof kIcc + 1];
        std::vector<const jpeg_marker_struct*> order(count + 1, nullptr);
        for (const jpeg_marker_struct* m : pieces) {
            unsigned seq = m->data[sizeof kIcc], of = m->data[sizeof kIcc + 1];
            if (of != count || seq == 0 || seq > count || order[seq])
                iccBroken = true;
            else
                order[seq] = m;
        }
        for (unsigned i = 1; i <= count && !iccBroken; ++i)
            iccBroken = !order[i];
        if (count == 0)
            iccBroken = true;
        if (!iccBroken)
            for (unsigned i = 1; i <= count; ++i)
                meta.icc.insert(meta.icc.end(), order[i]->data + sizeof kIcc + 2,
                                order[i]->data + order[i]->data_length);
    }
    if (iccBroken) {
        meta.icc.clear();
        meta.notes.push_back("the colour profile's pieces do not fit together; it was left out");
    }
    if (moreExif)
        meta.notes.push_back("the EXIF goes on in a second block, which is not carried; it was left out");
    if (xmp)
        meta.notes.push_back("the XMP block is not carried from a JPEG; it was left out");
    if (pictures)
        meta.notes.push_back("the further pictures the file holds after its image (a phone's previews, depth or "
                             "gain maps) are not carried; they were left out");
    if (photoshop)
        meta.notes.push_back("the Photoshop block (IPTC caption, keywords, copyright ...) is not carried; it was left out");
    if (cinfo.saw_JFIF_marker && cinfo.X_density > 0 && cinfo.Y_density > 0 && cinfo.density_unit <= 2 &&
        (cinfo.density_unit != 0 || cinfo.X_density != cinfo.Y_density)) {
        meta.resolution.unit = cinfo.density_unit == 1   ? KvImageResolution::Unit::Inch
                               : cinfo.density_unit == 2 ? KvImageResolution::Unit::Centimetre
                                                         : KvImageResolution::Unit::Aspect;
        meta.resolution.x = cinfo.X_density;
        meta.resolution.y = cinfo.Y_density;
    }
}

}  // namespace

bool KvJpegDecoder::Decode(const BYTE* data, DWORD size, KvDIBBuffer* out)
{
    return Run(data, size, nullptr, out, nullptr);
}

bool KvJpegDecoder::DecodeFile(FILE* file, KvDIBBuffer* out)
{
    return Run(nullptr, 0, file, out, nullptr);
}

bool KvJpegDecoder::DecodeFileInto(FILE* file, const KvImageRowsTarget& target)
{
    return Run(nullptr, 0, file, nullptr, &target);
}

bool KvJpegDecoder::Run(const BYTE* data, size_t size, FILE* file, KvDIBBuffer* out, const KvImageRowsTarget* target)
{
    m_status = KvImageReadStatus{};
    m_truncated = false;
    if ((!data && !file) || (!out && !target)) {
        m_status.Fail(KvImageReadError::CannotOpen);
        return false;
    }
    int targetBits = target || out->IsEmpty() ? 24 : out->GetBitCount();
    if (targetBits != 8 && targetBits != 24 && targetBits != 32) {
        m_status.Fail(KvImageReadError::BadHeader, "unsupported target format");
        return false;
    }

    KvJpegDecodeJob job{};
    KvJpegDecodeGuard guard{&job};
    job.redFirst = target != nullptr;
    job.src.data = data;
    job.src.size = size;
    job.src.file = file;
    job.saveMarkers = m_metadata != nullptr;
    if (!ReadHeader(&job, targetBits)) {
        m_status.Fail(FailureOf(job, true), FailureText(job));
        return false;
    }
    if (m_metadata) {
        try {
            CollectMetadata(job.cinfo, *m_metadata);
        } catch (const std::bad_alloc&) {
            *m_metadata = KvImageMetadata{};
            m_metadata->notes.push_back("not enough memory for the file's metadata; it was left out");
        }
    }

    const JDIMENSION width = job.cinfo.output_width, height = job.cinfo.output_height;
    m_status.width = width;
    m_status.height = height;
    const uint64_t rowBytes = (uint64_t(width) * uint64_t(targetBits) + 31) / 32 * 4;
    if (!m_limits.Allows(width, height, rowBytes * height)) {
        m_status.Fail(KvImageReadError::TooLarge);
        return false;
    }
    // Compressed data hardly ever passes the raw size; four times it is more than any coder
    // needs, progressive scans included.
    const uint64_t rawBytes = uint64_t(width) * height * uint64_t(job.cinfo.num_components);
    job.src.readLimit = job.src.consumed + 4 * rawBytes + kHeaderAllowance;
    ptrdiff_t targetStride = 0;
    BYTE* targetTop = nullptr;
    try {
        if (target) {
            targetTop = (*target)(static_cast<LONG>(width), static_cast<LONG>(height), 3, targetStride);
            if (!targetTop) {
                m_status.Fail(KvImageReadError::NoMemory);
                return false;
            }
        } else if (out->IsEmpty()) {
            out->Create(static_cast<LONG>(width), static_cast<LONG>(height), 24, nullptr);
        } else if (out->GetWidth() != static_cast<LONG>(width) || KvDIBBuffer::AbsHeight(out->GetHeight()) != height) {
            m_status.Fail(KvImageReadError::BadHeader, "the image's size differs from the buffer's");
            return false;
        }
    } catch (const std::bad_alloc&) {
        m_status.Fail(KvImageReadError::NoMemory);
        return false;
    }
    job.targetBytes = targetBits / 8;
    const uint64_t codecRowBytes = uint64_t(width) * uint64_t(job.cinfo.output_components);
    if (!target && !job.cmyk && codecRowBytes > out->GetRowBytes()) {
        m_status.Fail(KvImageReadError::BadHeader);
        return false;
    }

    std::vector<BYTE> scratch;
    if (job.cmyk) {
        scratch.resize(codecRowBytes);
        job.scratch = scratch.data();
    }
    if (target) {
        job.firstRow = targetTop;
        job.stride = targetStride;
    } else {
        job.firstRow = out->GetImageRow(0);
        job.stride = out->GetHeight() > 0 ? -static_cast<ptrdiff_t>(out->GetRowBytes())
                                          : static_cast<ptrdiff_t>(out->GetRowBytes());
    }
    if (!ReadPixels(&job)) {
        m_status.Fail(FailureOf(job, false), FailureText(job));
        return false;
    }
    if (m_metadata && DataFollowsTheEnd(job.src)) {
        // A multi-picture file's further pictures lie there, and have their note already.
        static const char kPictures[] = "the further pictures the file holds";
        bool named = false;
        for (const std::string& note : m_metadata->notes)
            named = named || note.compare(0, sizeof kPictures - 1, kPictures) == 0;
        if (!named)
            m_metadata->notes.push_back("the data after the image's end (a motion photo's video, another picture "
                                        "appended) is not carried; it was left out");
    }
    m_truncated = job.src.ended;
    if (m_truncated && m_limits.refuseTruncated) {
        m_status.Fail(KvImageReadError::Truncated, job.err.warning);
        return false;
    }
    if (job.err.damage[0] != '\0' && m_limits.refuseTruncated) {
        // The codec's words begin "Corrupt JPEG data: ", which the caller's line says already.
        static const char kPrefix[] = "Corrupt JPEG data: ";
        const char* why = job.err.damage;
        if (strncmp(why, kPrefix, sizeof kPrefix - 1) == 0)
            why += sizeof kPrefix - 1;
        m_status.Fail(KvImageReadError::Corrupt, why);
        return false;
    }
    return true;
}

// ---- the format table's entry points (KvImageFormat) ----

bool KvReadJpegImage(FILE* f, KvImage2* image, const KvImageReadLimits& limits, KvImageReadStatus& status)
{
    image->Reset();
    KvJpegDecoder decoder;
    decoder.SetLimits(limits);
    bool ok = decoder.DecodeFile(f, image);
    status = decoder.GetStatus();
    if (!ok)
        return false;
    if (image->KvDIBBuffer::GetHeight() > 0)
        image->MakeTopDown();
    return true;
}

bool KvReadJpegImageInto(FILE* f, const KvImageRowsTarget& target, KvImage2*, bool& direct,
                         const KvImageReadLimits& limits, KvImageReadStatus& status, KvImageMetadata* metadata)
{
    KvJpegDecoder decoder;
    decoder.SetLimits(limits);
    decoder.SetMetadata(metadata);
    bool ok = decoder.DecodeFileInto(f, target);
    status = decoder.GetStatus();
    direct = ok;
    return ok;
}
