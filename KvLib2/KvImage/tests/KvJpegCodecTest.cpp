/*
 * Checks the JPEG encoder and decoder against each other and against libjpeg, from small pictures
 * built in memory. A test typically fills a DIB with a gradient, encodes it to a file in a
 * temporary folder, reads the bytes back and decodes them, comparing pixels within a tolerance
 * because JPEG is lossy. Damaged, truncated or unsupported streams are made by patching bytes at
 * offsets found from the markers of a good file. Grey and CMYK inputs come from calling libjpeg
 * directly. Decoder limits and status are set and read on a named decoder, while tests that need
 * just success or failure use a temporary one.
 */
#include "KvImage/KvJpegDecoder.h"
#include "KvImage/KvJpegEncoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "KvImage/KvDIBBuffer.h"
#include "KvPngTestFiles.h"

namespace {

using Bytes = std::vector<unsigned char>;

// A smooth picture (JPEG's good case) with distinct channels, so channel order shows.
void FillGradient(KvDIBBuffer& dib) {
    // Top-down buffers carry a negative height, so the loop needs its absolute value.
    const LONG height = LONG(KvDIBBuffer::AbsHeight(dib.GetHeight()));
    const int bytes = dib.GetBitCount() / 8;
    for (LONG y = 0; y < height; ++y) {
        BYTE* p = dib.GetImageRow(y);
        for (LONG x = 0; x < dib.GetWidth(); ++x, p += bytes) {
            // The casts wrap modulo 256. At 61 x 47 no channel wraps (blue ends at 160, green at
            // 108, red at 196), but at 120 x 100 blue passes 255 from x = 108 on and jumps back to
            // 0, which puts a hard edge in the picture. A close pixel comparison therefore belongs
            // with the small sizes.
            p[0] = BYTE(40 + x * 2);   // blue
            p[1] = BYTE(200 - y * 2);  // green
            p[2] = BYTE(90 + x + y);   // red
            // The filler differs from the 0xFF that the decoder stores, and it must not influence
            // what the encoder writes.
            if (bytes == 4) p[3] = 0x55;
        }
    }
}

// Largest difference of any channel between the two pictures' image rows.
int MaxDifference(const KvDIBBuffer& a, const KvDIBBuffer& b) {
    // The size is taken from `a`, so `b` must be at least as large. Going through GetPixel lets
    // buffers of different depth or row order be compared.
    int worst = 0;
    const LONG height = LONG(KvDIBBuffer::AbsHeight(a.GetHeight()));
    for (LONG y = 0; y < height; ++y)
        for (LONG x = 0; x < a.GetWidth(); ++x) {
            COLORREF p = a.GetPixel(x, y), q = b.GetPixel(x, y);
            // A COLORREF holds red, green and blue in its low 24 bits, so shifts of 0, 8 and 16
            // cover the three channels.
            for (int shift = 0; shift < 24; shift += 8)
                worst = std::max(worst, std::abs(int((p >> shift) & 255) - int((q >> shift) & 255)));
        }
    return worst;
}

// Allows 3 levels per channel for the loss of JPEG coding, which suits flat areas of colour.
void ExpectNear(COLORREF got, COLORREF want) {
    EXPECT_NEAR(GetRValue(got), GetRValue(want), 3);
    EXPECT_NEAR(GetGValue(got), GetGValue(want), 3);
    EXPECT_NEAR(GetBValue(got), GetBValue(want), 3);
}

// libjpeg-made files of the kinds our encoder never writes (grey, CMYK).
Bytes EncodeRaw(int width, int height, J_COLOR_SPACE space, int components, const Bytes& pixels) {
    jpeg_compress_struct cinfo;
    // The standard error manager ends the process on a fatal error, so a wrong parameter here
    // stops the whole test program rather than failing one test.
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    // Starting from a null pointer and size 0 makes libjpeg allocate the output with malloc and
    // grow it as needed.
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = components;
    cinfo.in_color_space = space;
    // The defaults depend on in_color_space, so it has to be set first. Quality comes after them,
    // since the defaults would overwrite it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 95, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    for (int y = 0; y < height; ++y) {
        // libjpeg's row type is not const, though compression just reads the samples. The rows are
        // packed, with no padding between them.
        JSAMPROW row = const_cast<unsigned char*>(&pixels[size_t(y) * width * components]);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    // Finishing flushes the last data and stores the final pointer and size in `out` and `size`,
    // so the copy below must come after it.
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    Bytes result(out, out + size);
    // Destroying the compressor does not release the memory destination's buffer; it belongs to
    // the caller.
    free(out);
    return result;
}

// GoogleTest builds a new fixture for each test, so files are not shared between tests. Within one
// test, each Encode call overwrites the same image.jpg.
class KvJpegCodecTest : public ::testing::Test {
protected:
    // Encodes `source` and answers the file's bytes.
    Bytes Encode(KvDIBBuffer& source, int quality, bool progressive, LONG resolution = -1) {
        // A resolution of -1 leaves the density at the codec's default. The checks are EXPECTs
        // because ASSERT cannot be used in a function that returns a value; after a failure the
        // test goes on with whatever bytes were read.
        KvJpegEncoder encoder;
        encoder.SetProgressive(progressive);
        encoder.SetResolution(resolution);
        const std::string path = m_folder.File("image.jpg");
        EXPECT_TRUE(encoder.Encode(&source, quality, path.c_str()));
        EXPECT_EQ(encoder.GetError(), 0);
        return kvtest::ReadBytes(path);
    }

    kvtest::TempFolder m_folder;
};

TEST_F(KvJpegCodecTest, RoundTripsWithinToleranceAndRereadsIdentically) {
    for (bool progressive : {false, true}) {
        SCOPED_TRACE(progressive ? "progressive" : "baseline");
        KvDIBBuffer source;
        // Neither side is a multiple of 8, so the last blocks are partly outside the picture, and
        // a 24-bit row of 183 bytes needs padding to 184.
        source.Create(61, 47, 24, nullptr);
        FillGradient(source);
        Bytes file = Encode(source, 95, progressive);

        KvDIBBuffer first, second;
        ASSERT_TRUE(KvJpegDecoder().Decode(file.data(), DWORD(file.size()), &first));
        EXPECT_EQ(first.GetBitCount(), 24);
        EXPECT_EQ(first.GetWidth(), 61);
        EXPECT_EQ(first.GetHeight(), 47) << "an empty buffer becomes bottom-up";
        EXPECT_LE(MaxDifference(first, source), 8);
        ASSERT_TRUE(KvJpegDecoder().Decode(file.data(), DWORD(file.size()), &second));
        // Comparing raw memory demands exact equality between two decodes of the same bytes,
        // unlike the tolerance against the source above.
        EXPECT_EQ(0, memcmp(first.GetBits(), second.GetBits(), first.GetImageSize()));

        // An independent decoder reads the file that Encode just left in the folder. The step is
        // skipped where the tool is not installed.
        if (kvtest::ToolInstalled("djpeg")) {
            std::string output;
            EXPECT_EQ(kvtest::RunTool("djpeg -outfile /dev/null " + kvtest::ShellWord(m_folder.File("image.jpg")),
                                      &output), 0)
                << output;
            EXPECT_EQ(output, "") << "djpeg warns about nothing";
        }
    }
}

TEST_F(KvJpegCodecTest, DecodesIntoExistingBuffersInTheirFormat) {
    KvDIBBuffer source;
    source.Create(16, 8, 24, nullptr);
    FillGradient(source);
    Bytes file = Encode(source, 90, false);
    // An empty buffer lets the decoder choose the format. The result serves as the reference, so
    // the comparisons below see no JPEG loss and can demand a difference of 0.
    KvDIBBuffer reference;
    ASSERT_TRUE(KvJpegDecoder().Decode(file.data(), DWORD(file.size()), &reference));

    KvDIBBuffer topDown;
    // The negative height asks for top-down rows, and the decoder must keep that order instead of
    // replacing the buffer.
    topDown.Create(16, -8, 24, nullptr);
    ASSERT_TRUE(KvJpegDecoder().Decode(file.data(), DWORD(file.size()), &topDown));
    EXPECT_EQ(MaxDifference(topDown, reference), 0);

    KvDIBBuffer wide;
    wide.Create(16, 8, 32, nullptr);
    ASSERT_TRUE(KvJpegDecoder().Decode(file.data(), DWORD(file.size()), &wide));
    EXPECT_EQ(MaxDifference(wide, reference), 0);
    // The fourth byte of pixel 5 in row 3: a 32-bit target comes out opaque.
    EXPECT_EQ(wide.GetImageRow(3)[4 * 5 + 3], 0xFF);

    KvDIBBuffer grey;
    kvtest::CreatePaletted(grey, 16, 8);
    ASSERT_TRUE(KvJpegDecoder().Decode(file.data(), DWORD(file.size()), &grey));
    COLORREF c = reference.GetPixel(7, 2);
    // The usual luma weights in integer arithmetic. The source pixel at (7, 2) has red 99, green
    // 196 and blue 54, giving 150809 / 1000 = 150; the decoded one lies close to that. The
    // tolerance of 2 covers rounding.
    int luma = (299 * GetRValue(c) + 587 * GetGValue(c) + 114 * GetBValue(c)) / 1000;
    EXPECT_NEAR(grey.GetImageRow(2)[7], luma, 2);

    struct Mismatch {
        LONG width, height;
        int bitCount;
    } mismatches[] = {{15, 8, 24}, {16, 9, 24}, {16, -7, 24}, {16, 8, 16}, {16, 8, 1}};
    for (const Mismatch& m : mismatches) {
        KvDIBBuffer other;
        other.Create(m.width, m.height, m.bitCount, nullptr);
        // The copy proves that a refusal happens before a pixel is written, so a caller's buffer
        // survives a failed decode.
        std::vector<BYTE> before(other.GetBits(), other.GetBits() + other.GetImageSize());
        EXPECT_FALSE(KvJpegDecoder().Decode(file.data(), DWORD(file.size()), &other))
            << m.width << "x" << m.height << "x" << m.bitCount;
        EXPECT_EQ(0, memcmp(before.data(), other.GetBits(), before.size()));
    }
}

TEST_F(KvJpegCodecTest, GreyAndCmykFilesDecodeToBlueGreenRed) {
    Bytes greyPixels(24 * 16);
    // % and * bind equally and from the left, so this is (i % 24) * 3: each row is the same ramp
    // from 100 to 169.
    for (size_t i = 0; i < greyPixels.size(); ++i) greyPixels[i] = BYTE(100 + i % 24 * 3);
    Bytes grey = EncodeRaw(24, 16, JCS_GRAYSCALE, 1, greyPixels);
    KvDIBBuffer out;
    ASSERT_TRUE(KvJpegDecoder().Decode(grey.data(), DWORD(grey.size()), &out));
    ASSERT_EQ(out.GetBitCount(), 24);
    for (LONG y = 0; y < 16; ++y)
        for (LONG x = 0; x < 24; ++x) {
            const BYTE* p = out.GetImageRow(y) + 3 * x;
            // ASSERT stops at the first bad pixel instead of reporting hundreds of them.
            ASSERT_TRUE(p[0] == p[1] && p[1] == p[2]) << x << "," << y;
            ASSERT_NEAR(p[0], greyPixels[size_t(y) * 24 + x], 3) << x << "," << y;
        }

    // Adobe's convention, which libjpeg follows for CMYK files: stored values are inverted,
    // 255 meaning no ink. No cyan, full magenta, no yellow, no black: magenta.
    Bytes cmykPixels;
    for (int i = 0; i < 16 * 16; ++i) cmykPixels.insert(cmykPixels.end(), {255, 0, 255, 255});
    Bytes cmyk = EncodeRaw(16, 16, JCS_CMYK, 4, cmykPixels);
    KvDIBBuffer magenta;
    ASSERT_TRUE(KvJpegDecoder().Decode(cmyk.data(), DWORD(cmyk.size()), &magenta));
    ExpectNear(magenta.GetPixel(8, 8), RGB(255, 0, 255));
}

// Into a rows target the picture comes red first with exactly the values of the buffer decode,
// for colour (baseline and progressive), grey and CMYK files, and a truncated stream is still
// refused where the limits say so.
TEST_F(KvJpegCodecTest, DecodesStraightIntoARowsTargetRedFirst) {
    KvDIBBuffer source;
    source.Create(37, 21, 24, nullptr);
    FillGradient(source);
    Bytes greyPixels(24 * 16), cmykPixels;
    for (size_t i = 0; i < greyPixels.size(); ++i) greyPixels[i] = BYTE(100 + i % 24 * 3);
    // Magenta varies per pixel and the other inks differ from one another, so a mix-up of channels
    // would show.
    for (int i = 0; i < 16 * 16; ++i) cmykPixels.insert(cmykPixels.end(), {255, BYTE(i), 200, 230});
    const Bytes files[] = {Encode(source, 90, false), Encode(source, 80, true),
                           EncodeRaw(24, 16, JCS_GRAYSCALE, 1, greyPixels),
                           EncodeRaw(16, 16, JCS_CMYK, 4, cmykPixels)};
    for (const Bytes& file : files) {
        const std::string path = m_folder.File("rows.jpg");
        FILE* f = fopen(path.c_str(), "wb");
        ASSERT_TRUE(f);
        fwrite(file.data(), 1, file.size(), f);
        fclose(f);
        KvDIBBuffer want;
        ASSERT_TRUE(KvJpegDecoder().Decode(file.data(), DWORD(file.size()), &want));
        std::vector<BYTE> rows;
        ptrdiff_t rowStride = 0;
        // The decoder passes the size and channel count; the target answers with the first row's
        // address and sets the stride. The memory stays the test's own, and `rowStride` keeps the
        // stride for the comparison below.
        KvImageRowsTarget target = [&](LONG w, LONG h, int channels, ptrdiff_t& stride) -> BYTE* {
            EXPECT_EQ(channels, 3);
            // The extra byte gives a stride that the decoder has to take from the target: 73 for
            // width 24 and 49 for width 16, neither packed (72, 48) nor a multiple of 4.
            stride = rowStride = ptrdiff_t(w) * 3 + 1;
            rows.assign(size_t(stride) * size_t(h), 0);
            return rows.data();
        };
        f = fopen(path.c_str(), "rb");
        KvJpegDecoder decoder;
        const bool ok = decoder.DecodeFileInto(f, target);
        // DecodeFileInto leaves the file open for the caller to close. It is closed before the
        // ASSERT, which would return from the test and leak it.
        fclose(f);
        ASSERT_TRUE(ok);
        int mismatches = 0;
        for (LONG y = 0; y < LONG(KvDIBBuffer::AbsHeight(want.GetHeight())); ++y)
            for (LONG x = 0; x < want.GetWidth(); ++x) {
                const BYTE* p = want.GetImageRow(y) + 3 * x;
                const BYTE* q = rows.data() + size_t(y) * size_t(rowStride) + 3 * size_t(x);
                // The DIB stores blue first and the target red first, so the outer channels are
                // compared crosswise.
                mismatches += q[0] != p[2] || q[1] != p[1] || q[2] != p[0];
            }
        EXPECT_EQ(mismatches, 0);
    }

    const std::string path = m_folder.File("half.jpg");
    FILE* f = fopen(path.c_str(), "wb");
    // Half of the baseline file: its headers are whole and the scan data breaks off.
    fwrite(files[0].data(), 1, files[0].size() / 2, f);
    fclose(f);
    std::vector<BYTE> rows;
    KvImageRowsTarget target = [&](LONG w, LONG h, int, ptrdiff_t& stride) -> BYTE* {
        stride = ptrdiff_t(w) * 3;
        rows.assign(size_t(stride) * size_t(h), 0);
        return rows.data();
    };
    KvImageReadLimits strict;
    strict.refuseTruncated = true;
    KvJpegDecoder decoder;
    decoder.SetLimits(strict);
    f = fopen(path.c_str(), "rb");
    EXPECT_FALSE(decoder.DecodeFileInto(f, target));
    fclose(f);
    EXPECT_EQ(decoder.GetStatus().error, KvImageReadError::Truncated);

    // A target that returns null declines the picture, and the decode must then fail rather than
    // write through the pointer.
    KvImageRowsTarget refusing = [](LONG, LONG, int, ptrdiff_t&) -> BYTE* { return nullptr; };
    f = fopen(path.c_str(), "rb");
    EXPECT_FALSE(KvJpegDecoder().DecodeFileInto(f, refusing));
    fclose(f);
}

// Scan data that a marker or a bad code breaks into decodes under the default limits, the codec
// filling the lost rows in itself, and is refused as corrupt, in the codec's words, where the
// limits refuse a truncated stream; padding before the end marker is no damage.
TEST_F(KvJpegCodecTest, DamagedScanDataIsRefusedWhereTruncationIs) {
    KvDIBBuffer source;
    source.Create(120, 100, 24, nullptr);
    FillGradient(source);
    const Bytes file = Encode(source, 90, false);
    // The search starts after the two bytes of the start-of-image marker and stops at FF DA, the
    // start of scan.
    size_t sos = 2;
    while (sos + 4 < file.size() && !(file[sos] == 0xFF && file[sos + 1] == 0xDA)) ++sos;
    ASSERT_LT(sos + 4, file.size());
    // The big-endian length counts its own two bytes but not the marker. With three components it
    // is 12, so the compressed data begins at sos + 14.
    const size_t scan = sos + 2 + (size_t(file[sos + 2]) << 8 | file[sos + 3]);
    // Keeps the patches below, which reach as far as scan + 101, inside the file.
    ASSERT_LT(scan + 200, file.size());
    Bytes marker = file, code = file, padded = file;
    marker[scan + 100] = 0xFF, marker[scan + 101] = 0xD3;  // a restart marker the scan has no place for
    // In scan data FF 00 stands for one data byte of 0xFF, so these 20 pairs feed the decoder 160
    // one bits without forming a marker.
    for (size_t i = scan + 20; i < scan + 60; i += 2) code[i] = 0xFF, code[i + 1] = 0;  // ones, no code has
    // The last two bytes are the end-of-image marker, so the zeros go in front of it.
    padded.insert(padded.end() - 2, {0, 0, 0, 0});
    struct Case {
        const char* name;
        const Bytes& bytes;
        const char* refusal;  // nullptr: read under the strict limits too
    } cases[] = {{"marker in the scan", marker, "premature end of data segment"},
                 {"bad Huffman codes", code, "bad Huffman code"},
                 {"padding before the end", padded, nullptr}};
    KvImageReadLimits strict;
    strict.refuseTruncated = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KvDIBBuffer lenient;
        EXPECT_TRUE(KvJpegDecoder().Decode(c.bytes.data(), DWORD(c.bytes.size()), &lenient));
        EXPECT_EQ(lenient.GetWidth(), 120);
        KvJpegDecoder decoder;
        decoder.SetLimits(strict);
        KvDIBBuffer out;
        const bool read = decoder.Decode(c.bytes.data(), DWORD(c.bytes.size()), &out);
        if (!c.refusal) {
            EXPECT_TRUE(read);
            // The status has to be clean as well: harmless padding must not be recorded as an
            // error on a successful read.
            EXPECT_EQ(decoder.GetStatus().error, KvImageReadError::None);
            continue;
        }
        EXPECT_FALSE(read);
        // Corrupt, not Truncated: the limit is named for truncation, yet damage inside the scan is
        // reported under its own error.
        EXPECT_EQ(decoder.GetStatus().error, KvImageReadError::Corrupt);
        EXPECT_EQ(decoder.GetStatus().detail, c.refusal);
    }
}

// Kinds of JPEG that the standard has and the codec does not decode (12-bit samples, the
// lossless process) are refused as such, in the codec's words; a frame of no kind at all is a
// malformed header.
TEST_F(KvJpegCodecTest, KindsThatAreNotDecodedAreNamed) {
    KvDIBBuffer source;
    source.Create(16, 8, 24, nullptr);
    FillGradient(source);
    const Bytes file = Encode(source, 90, false);
    size_t sof = 2;
    while (sof + 4 < file.size() && !(file[sof] == 0xFF && file[sof + 1] == 0xC0)) ++sof;
    ASSERT_LT(sof + 4, file.size());
    Bytes deep = file, lossless = file, none = file;
    // After the marker and the two length bytes, the frame header starts with the sample
    // precision, here changed from 8 to 12 bits.
    deep[sof + 4] = 12;
    // Changing C0 to C3 turns the baseline frame into a lossless one; the rest of the header stays
    // as it was.
    lossless[sof + 1] = 0xC3;
    none[sof + 4] = 7;
    const struct {
        const char* name;
        const Bytes& bytes;
        KvImageReadError error;
        const char* detail;
    } cases[] = {{"12-bit", deep, KvImageReadError::Unsupported, "Unsupported JPEG data precision 12"},
                 {"lossless", lossless, KvImageReadError::Unsupported, "Unsupported JPEG process: SOF type 0xc3"},
                 {"7-bit", none, KvImageReadError::BadHeader, "Unsupported JPEG data precision 7"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KvJpegDecoder decoder;
        KvDIBBuffer out;
        EXPECT_FALSE(decoder.Decode(c.bytes.data(), DWORD(c.bytes.size()), &out));
        EXPECT_EQ(decoder.GetStatus().error, c.error);
        EXPECT_EQ(decoder.GetStatus().detail, c.detail);
    }
}

TEST_F(KvJpegCodecTest, TruncatedStreamsDecodeAsFarAsTheDataGoes) {
    KvDIBBuffer source;
    source.Create(120, 100, 24, nullptr);
    FillGradient(source);
    for (bool progressive : {false, true}) {
        SCOPED_TRACE(progressive ? "progressive" : "baseline");
        Bytes file = Encode(source, 90, progressive);
        // Every prefix in a block of its own size: no read may leave it.
        int decoded = 0;
        // The step limits the work to at most 200 prefixes: a file of 3000 bytes is cut every 16
        // bytes, giving 188. The first prefix is empty. Cuts inside the headers may fail, so a
        // refusal is not an error here.
        for (size_t n = 0; n < file.size(); n += file.size() / 200 + 1) {
            Bytes prefix(file.begin(), file.begin() + long(n));
            KvDIBBuffer out;
            if (KvJpegDecoder().Decode(prefix.data(), DWORD(prefix.size()), &out)) {
                ++decoded;
                EXPECT_EQ(out.GetWidth(), 120);
                EXPECT_EQ(out.GetHeight(), 100) << "a complete-height image";
            }
        }
        EXPECT_GT(decoded, 0);
        // Half of the file lies beyond the headers, so this cut, unlike the loop's, must decode.
        Bytes half(file.begin(), file.begin() + long(file.size() / 2));
        KvDIBBuffer out;
        EXPECT_TRUE(KvJpegDecoder().Decode(half.data(), DWORD(half.size()), &out));
    }
}

TEST_F(KvJpegCodecTest, RefusesGarbageAndOversizedHeaders) {
    Bytes garbage(500, 0x5A);
    KvDIBBuffer out;
    EXPECT_FALSE(KvJpegDecoder().Decode(garbage.data(), DWORD(garbage.size()), &out));
    // Zero length, null data and a null destination must be refused without a crash.
    EXPECT_FALSE(KvJpegDecoder().Decode(garbage.data(), 0, &out));
    EXPECT_FALSE(KvJpegDecoder().Decode(nullptr, 10, &out));
    EXPECT_FALSE(KvJpegDecoder().Decode(garbage.data(), 10, nullptr));

    KvDIBBuffer source;
    source.Create(8, 8, 24, nullptr);
    Bytes file = Encode(source, 90, false);
    // Patch the frame header to ask for 60000 x 60000 pixels (10 GB).
    size_t sof = 2;
    while (sof + 9 < file.size() && !(file[sof] == 0xFF && file[sof + 1] == 0xC0)) ++sof;
    ASSERT_LT(sof + 9, file.size());
    // Height comes first, then width, both big-endian: 0xEA60 is 60000. At 3 bytes a pixel that
    // makes 10.8 billion bytes, more than 32 bits can count, so a size computed in 32 bits would
    // wrap to a smaller one.
    file[sof + 5] = 0xEA, file[sof + 6] = 0x60, file[sof + 7] = 0xEA, file[sof + 8] = 0x60;
    KvDIBBuffer huge;
    EXPECT_FALSE(KvJpegDecoder().Decode(file.data(), DWORD(file.size()), &huge));
    // A refused picture must not leave a buffer behind.
    EXPECT_TRUE(huge.IsEmpty());

    KvJpegDecoder limited;
    // A row takes 8 x 3 = 24 bytes, already a multiple of 4, so the picture needs 192 bytes
    // against a limit of 191.
    limited.SetMaxImageBytes(8 * 24 - 1);  // one byte short of an 8 x 8 24-bit image
    Bytes small = Encode(source, 90, false);
    EXPECT_FALSE(limited.Decode(small.data(), DWORD(small.size()), &out));
}

// Offset of the first marker `code` in a JPEG stream, or 0.
size_t FindMarker(const Bytes& file, unsigned char code) {
    // Starting at 2 skips the start-of-image marker, which also leaves 0 free to mean that nothing
    // was found.
    for (size_t i = 2; i + 1 < file.size(); ++i)
        if (file[i] == 0xFF && file[i + 1] == code) return i;
    return 0;
}

TEST_F(KvJpegCodecTest, EncoderWritesDensityProgressionAndQuality) {
    KvDIBBuffer source;
    source.Create(20, 20, 24, nullptr);
    FillGradient(source);

    Bytes file = Encode(source, 100, false, 96);
    size_t app0 = FindMarker(file, 0xE0);
    ASSERT_NE(app0, 0u);
    // Offsets count from the marker: two bytes of marker, two of length, then the identifier with
    // its closing zero. Version, density unit and the two big-endian densities follow.
    ASSERT_EQ(0, memcmp(&file[app0 + 4], "JFIF", 5));
    EXPECT_EQ(file[app0 + 11], 1);  // dots per inch
    EXPECT_EQ(file[app0 + 12] << 8 | file[app0 + 13], 96);
    EXPECT_EQ(file[app0 + 14] << 8 | file[app0 + 15], 96);
    // C0 marks a baseline frame and C2 a progressive one; exactly one of the two is expected in
    // each file.
    EXPECT_NE(FindMarker(file, 0xC0), 0u);
    EXPECT_EQ(FindMarker(file, 0xC2), 0u);
    // Quality 100 scales every quantisation step down to 1.
    size_t dqt = FindMarker(file, 0xDB);
    ASSERT_NE(dqt, 0u);
    // The 64 steps follow the marker, the length and one byte for precision and table number,
    // hence offset 5. Their zigzag order does not matter, as they are all 1.
    for (int i = 0; i < 64; ++i) EXPECT_EQ(file[dqt + 5 + i], 1) << i;

    file = Encode(source, 50, true, -1);
    app0 = FindMarker(file, 0xE0);
    ASSERT_NE(app0, 0u);
    EXPECT_EQ(file[app0 + 11], 0);  // the codec's default: aspect ratio only, 1:1
    EXPECT_EQ(file[app0 + 12] << 8 | file[app0 + 13], 1);
    EXPECT_NE(FindMarker(file, 0xC2), 0u);
    EXPECT_EQ(FindMarker(file, 0xC0), 0u);
}

TEST_F(KvJpegCodecTest, OtherSourcesEncodeAsTheir24BitCopy) {
    KvDIBBuffer topDown32, bottomUp24;
    topDown32.Create(19, -11, 32, nullptr);
    FillGradient(topDown32);
    bottomUp24.Create(19, 11, 24, nullptr);
    for (LONG y = 0; y < 11; ++y)
        for (LONG x = 0; x < 19; ++x) memcpy(bottomUp24.GetImageRow(y) + 3 * x, topDown32.GetImageRow(y) + 4 * x, 3);
    // Byte equality holds only if depth, row order and filler leave no trace in the file; the
    // quality, mode and density are the same for both.
    EXPECT_EQ(Encode(topDown32, 85, true, 96), Encode(bottomUp24, 85, true, 96));

    KvDIBBuffer paletted;
    kvtest::CreatePaletted(paletted, 16, 16);
    // Palette entries are stored blue, green, red, so this one is RGB(50, 100, 200), the colour
    // expected back.
    paletted.GetBitmapInfo()->bmiColors[3] = {200, 100, 50, 0};
    memset(paletted.GetBits(), 3, paletted.GetImageSize());
    Bytes file = Encode(paletted, 95, false);
    KvDIBBuffer back;
    ASSERT_TRUE(KvJpegDecoder().Decode(file.data(), DWORD(file.size()), &back));
    ExpectNear(back.GetPixel(8, 8), RGB(50, 100, 200));
}

TEST_F(KvJpegCodecTest, EncoderFailuresReportFalse) {
    KvDIBBuffer source;
    source.Create(8, 8, 24, nullptr);
    KvJpegEncoder encoder;
    EXPECT_FALSE(encoder.Encode(&source, 85, m_folder.File("no/such/folder.jpg").c_str()));
    KvDIBBuffer empty;
    EXPECT_FALSE(encoder.Encode(&empty, 85, m_folder.File("empty.jpg").c_str()));
    EXPECT_FALSE(encoder.Encode(nullptr, 85, m_folder.File("null.jpg").c_str()));
    if (std::filesystem::exists("/dev/full")) {
        // This Linux device opens normally but fails writes for lack of space, so checking that
        // the file could be opened is not enough.
        EXPECT_FALSE(encoder.Encode(&source, 85, "/dev/full")) << "a failed write is not success";
    }
    // The error code stays 0 after these failures, so a caller has to go by the return value of
    // Encode.
    EXPECT_EQ(encoder.GetError(), 0);
}

}  // namespace
