/*
 * Checks that bitmaps written as PNG come back with the same pixels and that the bytes on disk
 * have the expected structure. Most tests fill a buffer with a computed pattern and write it
 * through the Write helper into a temporary folder. They then either decode the file with
 * KvPngReader and compare pixels, or split it into chunks and inspect those, which shows what
 * decoding hides, such as row filters, flush points and text. The failure cases cover cancelling,
 * unwritable paths and refused sources. The call counter used for cancelling outlives a test, so
 * it must be zeroed before the write that uses it.
 */
#include "KvImage/KvPngWriter.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "KvImage/KvDIBBuffer.h"
#include "KvImage/KvPngReader.h"
#include "KvPngTestFiles.h"

namespace {

struct Chunk {
    std::string type;
    std::vector<unsigned char> data;
};

// PNG stores its integers high byte first: 00 00 0E C4 gives 3780. Each byte is widened before the
// shift so that a top byte of 0x80 or more does not overflow an int.
uint32_t Get32(const unsigned char* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Walks the file from offset 8, past the PNG signature. A chunk takes 12 bytes besides its data
// (length, type, CRC), so an IHDR of 13 bytes at offset 8 puts the next chunk at 33. The CRC is
// skipped, not checked.
std::vector<Chunk> ChunksOf(const std::vector<unsigned char>& file) {
    std::vector<Chunk> chunks;
    for (size_t at = 8; at + 12 <= file.size();) {
        uint32_t length = Get32(&file[at]);
        Chunk c{std::string(file.begin() + long(at) + 4, file.begin() + long(at) + 8), {}};
        c.data.assign(file.begin() + long(at) + 8, file.begin() + long(at + 8 + length));
        chunks.push_back(c);
        at += 12 + length;
    }
    return chunks;
}

// Gives the text of the first tEXt chunk with this key. The placeholder for an absent key keeps it
// distinct from a key whose text is empty.
std::string TextOf(const std::vector<Chunk>& chunks, const std::string& key) {
    for (const Chunk& c : chunks) {
        if (c.type != "tEXt") continue;
        std::string all(c.data.begin(), c.data.end());
        // The zero byte that ends the key is compared too, so a longer key that merely starts with
        // this one does not match. It is built by count because a "\0" literal would append
        // nothing.
        if (all.compare(0, key.size() + 1, key + std::string(1, '\0')) == 0)
            return all.substr(key.size() + 1);
    }
    return "<missing>";
}

// A picture whose every pixel differs from its neighbours, so row order and channel order show.
void FillPattern(KvDIBBuffer& dib) {
    const int bytes = dib.GetBitCount() / 8;
    // Top-down buffers have a negative height, which would end the loop at once.
    const LONG height = LONG(KvDIBBuffer::AbsHeight(dib.GetHeight()));
    for (LONG y = 0; y < height; ++y) {
        BYTE* p = dib.GetImageRow(y);
        // x counts bytes, not pixels, and sums wrap at 256. The first 24-bit pixel of row 0 is 0,
        // 57, 114, and the next pixel starts at 21.
        for (LONG x = 0; x < dib.GetWidth() * bytes; ++x) p[x] = BYTE(x * 7 + y * 31 + (x % bytes) * 50);
    }
}

// Image row y of a buffer as width x bytes-per-pixel bytes.
std::vector<BYTE> RowOf(const KvDIBBuffer& dib, LONG y) {
    // The copy stops at the last pixel: a 24-bit row 13 pixels wide gives 39 bytes, without the
    // padding, whose content is not part of the picture.
    const BYTE* p = dib.GetImageRow(y);
    return std::vector<BYTE>(p, p + dib.GetWidth() * (dib.GetBitCount() / 8));
}

bool Write(const KvDIBBuffer& dib, bool alpha, const std::string& path,
           KvPngWriter::ProgressCallback progress = nullptr) {
    KvPngWriter writer;
    writer.SetBitmap(dib.GetBitmapInfo(), dib.GetBits());
    writer.SetAlpha(alpha);
    return writer.Write(path.c_str(), progress);
}

class KvPngWriterTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so every test gets its own folder, removed
    // when the fixture is destroyed.
    kvtest::TempFolder m_folder;
};

TEST_F(KvPngWriterTest, RoundTripsExactlyAndIsValidForPngcheck) {
    struct Case {
        LONG width, height;
        int bitCount;
        bool alpha;
    } cases[] = {
        {13, 7, 24, false},    // odd width: padded rows
        {13, -7, 32, true},    // top-down RGBA
        {70000, 3, 24, false}, // wider than 16-bit sizes
        {5, 60, 32, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "x" << c.bitCount);
        KvDIBBuffer source;
        source.Create(c.width, c.height, c.bitCount, nullptr);
        FillPattern(source);
        const std::string path = m_folder.File("round.png");
        ASSERT_TRUE(Write(source, c.alpha, path));

        KvPngReader reader;
        ASSERT_TRUE(reader.ReadFile(path.c_str()));
        const KvDIBBuffer& back = *reader.GetDIB();
        ASSERT_EQ(back.GetBitCount(), c.bitCount);
        EXPECT_EQ(reader.HasAlpha(), c.alpha);
        ASSERT_EQ(back.GetWidth(), c.width);
        const LONG rows = LONG(KvDIBBuffer::AbsHeight(c.height));
        // The reader delivers bottom-up buffers, so the source of height -7 comes back as 7. Rows
        // are then compared by image position, not by storage order.
        ASSERT_EQ(back.GetHeight(), rows);
        for (LONG y = 0; y < rows; ++y) ASSERT_EQ(RowOf(back, y), RowOf(source, y)) << "row " << y;

        // An independent check of the file, skipped on machines without the tool.
        if (kvtest::ToolInstalled("pngcheck")) {
            std::string output;
            EXPECT_EQ(kvtest::RunTool("pngcheck " + kvtest::ShellWord(path), &output), 0) << output;
        }
    }
}

TEST_F(KvPngWriterTest, WritesTextChunksResolutionFiltersAndFlushes) {
    KvDIBBuffer source;
    source.Create(40, 100, 24, nullptr);
    FillPattern(source);
    // The two resolutions differ so that swapped axes would show.
    source.GetBitmapInfo()->bmiHeader.biXPelsPerMeter = 3780;
    source.GetBitmapInfo()->bmiHeader.biYPelsPerMeter = 2835;
    const std::string path = m_folder.File("chunks.png");
    ASSERT_TRUE(Write(source, false, path));
    std::vector<Chunk> chunks = ChunksOf(kvtest::ReadBytes(path));

    ASSERT_FALSE(chunks.empty());
    ASSERT_EQ(chunks[0].type, "IHDR");
    EXPECT_EQ(chunks[0].data[8], 8);   // bit depth
    EXPECT_EQ(chunks[0].data[9], 2);   // RGB
    EXPECT_EQ(chunks[0].data[12], 0);  // not interlaced
    EXPECT_EQ(TextOf(chunks, "Software"), "Brindlemoor PNG Library");
    std::string created = TextOf(chunks, "Creation Time");
    // Only the shape is checked, since the time itself changes: 24 characters and a newline, the
    // length asctime gives.
    EXPECT_EQ(created.size(), 25u) << created;
    EXPECT_EQ(created.back(), '\n');

    // All IDAT chunks together form one zlib stream that may be split anywhere, so they are joined
    // before searching or unpacking.
    std::vector<unsigned char> idat;
    int idatChunks = 0;
    bool sawPhys = false;
    for (const Chunk& c : chunks) {
        if (c.type == "pHYs") {
            sawPhys = true;
            EXPECT_EQ(Get32(&c.data[0]), 3780u);
            EXPECT_EQ(Get32(&c.data[4]), 2835u);
            EXPECT_EQ(c.data[8], 1);  // metre
        }
        if (c.type == "IDAT") {
            ++idatChunks;
            idat.insert(idat.end(), c.data.begin(), c.data.end());
        }
    }
    EXPECT_TRUE(sawPhys);
    EXPECT_GE(idatChunks, 1);
    // The stream is flushed every 25 rows: each sync flush leaves an empty stored block
    // (00 00 FF FF) in the compressed data.
    int syncPoints = 0;
    for (size_t i = 0; i + 4 <= idat.size(); ++i)
        syncPoints += idat[i] == 0 && idat[i + 1] == 0 && idat[i + 2] == 0xFF && idat[i + 3] == 0xFF;
    // A flush every 25 rows puts points after rows 25, 50 and 75, short of the end of the 100
    // rows. Chance matches can only raise the count, hence a lower bound.
    EXPECT_GE(syncPoints, 3);

    // Each row starts with its filter type; only None, Sub and Paeth are allowed.
    std::vector<unsigned char> raw(100 * (1 + 40 * 3));
    // Capacity going in, unpacked size coming out: 100 rows of one filter byte and 120 colour
    // bytes make 12100.
    uLongf rawSize = raw.size();
    ASSERT_EQ(uncompress(raw.data(), &rawSize, idat.data(), idat.size()), Z_OK);
    ASSERT_EQ(rawSize, raw.size());
    for (size_t row = 0; row < 100; ++row) {
        unsigned char filter = raw[row * (1 + 40 * 3)];
        EXPECT_TRUE(filter == 0 || filter == 1 || filter == 4) << "row " << row << ": " << int(filter);
    }
}

TEST_F(KvPngWriterTest, TopDownAndBottomUpSourcesWriteTheSameFile) {
    KvDIBBuffer bottomUp, topDown;
    bottomUp.Create(9, 6, 24, nullptr);
    topDown.Create(9, -6, 24, nullptr);
    // The pattern goes by image row, so both buffers hold the same picture with their rows stored
    // in opposite order.
    FillPattern(bottomUp);
    FillPattern(topDown);
    ASSERT_TRUE(Write(bottomUp, false, m_folder.File("up.png")));
    ASSERT_TRUE(Write(topDown, false, m_folder.File("down.png")));
    std::vector<Chunk> a = ChunksOf(kvtest::ReadBytes(m_folder.File("up.png")));
    std::vector<Chunk> b = ChunksOf(kvtest::ReadBytes(m_folder.File("down.png")));
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].type, b[i].type);
        // The creation time is left out because the two writes may fall in different seconds; the
        // Software text is still compared.
        bool time = a[i].type == "tEXt" && a[i].data[0] == 'C';
        if (!time) {
            EXPECT_EQ(a[i].data, b[i].data) << a[i].type;
        }
    }
}

// Sources that libpng cannot take as stored are written as RGB through their colour table or
// without their fourth byte, never reading past the rows.
TEST_F(KvPngWriterTest, OtherDepthsAreWrittenAsRgb) {
    KvDIBBuffer paletted;
    kvtest::CreatePaletted(paletted, 3, 2);
    // RGBQUAD lists blue first, so this entry is red 30, green 20, blue 10. Pixels not set below
    // stay at index 0, which is black.
    paletted.GetBitmapInfo()->bmiColors[1] = {10, 20, 30, 0};
    paletted.GetBitmapInfo()->bmiColors[2] = {40, 50, 60, 0};
    paletted.GetImageRow(0)[0] = 1;
    paletted.GetImageRow(1)[2] = 2;

    KvDIBBuffer noAlpha;
    noAlpha.Create(3, 2, 32, nullptr);
    FillPattern(noAlpha);

    struct Case {
        const KvDIBBuffer* source;
        bool alphaFlag;
    } cases[] = {{&paletted, false}, {&paletted, true}, {&noAlpha, false}};
    for (const Case& c : cases) {
        const std::string path = m_folder.File("other.png");
        ASSERT_TRUE(Write(*c.source, c.alphaFlag, path));
        KvPngReader reader;
        ASSERT_TRUE(reader.ReadFile(path.c_str()));
        // 24 bits are expected even for the paletted source with the alpha flag set: the flag adds
        // no alpha channel to a source without a fourth byte.
        ASSERT_EQ(reader.GetDIB()->GetBitCount(), 24);
        for (LONG y = 0; y < 2; ++y)
            for (LONG x = 0; x < 3; ++x)
                EXPECT_EQ(reader.GetDIB()->GetPixel(x, y), c.source->GetPixel(x, y));
    }
}

TEST_F(KvPngWriterTest, PackedDibWritesTheSamePixels) {
    KvDIBBuffer source;
    source.Create(4, 3, 24, nullptr);
    FillPattern(source);
    // The packed form passes one pointer to the header with the pixels behind it, so both must lie
    // in one block.
    ASSERT_TRUE(source.IsSameBlock());
    KvPngWriter writer;
    writer.SetBitmap(nullptr, reinterpret_cast<const BYTE*>(source.GetBitmapInfo()));
    const std::string path = m_folder.File("packed.png");
    ASSERT_TRUE(writer.Write(path.c_str()));
    KvPngReader reader;
    ASSERT_TRUE(reader.ReadFile(path.c_str()));
    for (LONG y = 0; y < 3; ++y) EXPECT_EQ(RowOf(*reader.GetDIB(), y), RowOf(source, y));
}

int g_calls = 0;
// Lets two calls pass and cancels on the third. The callback receives only a number, so the count
// has to live outside it.
int StopAtThree(int) { return ++g_calls < 3; }

TEST_F(KvPngWriterTest, FailuresReportFalse) {
    KvDIBBuffer source;
    source.Create(4, 10, 24, nullptr);
    g_calls = 0;
    const std::string path = m_folder.File("cancelled.png");
    EXPECT_FALSE(Write(source, false, path, StopAtThree));
    // Exactly three calls also shows that progress is not reported again after the cancel.
    EXPECT_EQ(g_calls, 3);
    EXPECT_TRUE(std::filesystem::exists(path)) << "the partial file stays for the caller";

    EXPECT_FALSE(Write(source, false, m_folder.File("no/such/folder.png")));
    KvDIBBuffer odd;
    odd.Create(4, 4, 24, nullptr);
    odd.GetBitmapInfo()->bmiHeader.biBitCount = 7;
    EXPECT_FALSE(Write(odd, false, m_folder.File("odd.png"))) << "no such pixel format";
    // Restored so that the compression field alone causes the next refusal.
    odd.GetBitmapInfo()->bmiHeader.biBitCount = 24;
    odd.GetBitmapInfo()->bmiHeader.biCompression = 1;  // run-length encoded
    EXPECT_FALSE(Write(odd, false, m_folder.File("odd.png")));
    KvPngWriter empty;
    EXPECT_FALSE(empty.Write(m_folder.File("empty.png").c_str()));
    // No file may appear, so a missing bitmap has to be noticed before the output is created.
    EXPECT_FALSE(std::filesystem::exists(m_folder.File("empty.png")));
    // On Linux this device opens normally but fails writes for lack of space. With buffered output
    // the error may surface only at the flush or close.
    if (std::filesystem::exists("/dev/full")) {
        EXPECT_FALSE(Write(source, false, "/dev/full")) << "a failed write is not success";
    }
}

}  // namespace
