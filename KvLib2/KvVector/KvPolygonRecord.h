// The polygon record: the compact byte form of one polygon shared by the "POLD" polyline blocks,
// the polygon file writer and the polygon file readers.
//
// Layout (little-endian, offsets from the record's first byte):
//   0 i32 length (this field included)   4 i16 pen index   6 i16 fill index   8 u8 closed flag
//   9 3 reserved bytes   12 i32 x offset (16.16)   16 i32 y offset (16.16)
//   20 u16 point count n   22 u16 sub-path range count m   24 x stream, y stream, codes, ranges, tail
//
// Records come from files that anyone can replace, so everything here decodes against an explicit
// byte limit and reports a malformed record instead of reading past it. The nesting of sub-paths
// is checked and planned before any contour is built, so a bad record never leaves half a shape
// behind and never loops.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr size_t kPolygonRecordHeaderSize = 24;

// Point codes of the record's 2-bit code stream.
constexpr uint8_t kRecordCodePoint = 0;
constexpr uint8_t kRecordCodeControl = 1;
constexpr uint8_t kRecordCodeSubPath = 2;

// Point type bytes of the contour model.
constexpr uint8_t kPointMoveClosed = 0x10;
constexpr uint8_t kPointMoveOpen = 0x11;
constexpr uint8_t kPointLine = 0x14;
constexpr uint8_t kPointCubic = 0x18;

// Reads fields of 1 to 32 bits: fields up to 8 bits most significant bit first within a byte,
// wider fields as 8-bit groups, least significant group first. Reading past the limit yields 0
// and latches Overrun(), so a caller checks once after a run of fields.
class KvRecordBitReader {
public:
    KvRecordBitReader(const uint8_t* cursor, const uint8_t* end) : m_cursor(cursor), m_end(end) {}

    uint32_t Read(unsigned bits);
    // Moves to the next byte when the stream stopped inside one.
    void AlignToByte();
    const uint8_t* Cursor() const { return m_cursor; }
    bool Overrun() const { return m_overrun; }

private:
    uint8_t CurrentByte();

    const uint8_t* m_cursor;
    const uint8_t* m_end;
    unsigned m_bitsLeft = 8;
    bool m_overrun = false;
};

// The mirror of KvRecordBitReader; the unused bits of the last byte stay 0.
class KvRecordBitWriter {
public:
    explicit KvRecordBitWriter(std::vector<uint8_t>& out) : m_out(out) {}

    void Write(uint32_t value, unsigned bits);
    void AlignToByte() { m_bitsLeft = 8; }

private:
    std::vector<uint8_t>& m_out;
    unsigned m_bitsLeft = 8;
};

struct KvSubPathRange {
    uint32_t first;
    uint32_t second;
};

struct KvPolygonRecordHeader {
    uint32_t length = 0;
    int16_t penIndex = -1;
    int16_t fillIndex = -1;
    uint8_t closed = 0;
    int32_t xOffset = 0;
    int32_t yOffset = 0;
    uint16_t pointCount = 0;
    uint16_t rangeCount = 0;
};

// Reads the 24-byte header; false when fewer bytes are available, when the length field is
// shorter than the header or reaches past the available bytes.
bool KvReadPolygonRecordHeader(const uint8_t* record, size_t available, KvPolygonRecordHeader& out);

// A record's geometry as decoded arrays, before it becomes contours.
struct KvDecodedPolygonRecord {
    KvPolygonRecordHeader header;
    std::vector<float> xs;
    std::vector<float> ys;
    std::vector<uint8_t> codes;
    std::vector<KvSubPathRange> ranges;
    size_t tailOffset = kPolygonRecordHeaderSize;  // offset of the record tail from the record start
};

// Decodes a whole record within min(available, its length field). False for a truncated or
// inconsistent record; `out` is then unspecified.
bool KvDecodePolygonRecord(const uint8_t* record, size_t available, KvDecodedPolygonRecord& out);

// Decodes n coordinates (i32 first value in 24.8, 5-bit width field, n - 1 steps); the reader is
// left on the byte after the stream.
bool KvDecodeCoordinates(KvRecordBitReader& reader, uint32_t n, float* out);

// One step of building contours from decoded arrays.
struct KvContourPlanStep {
    enum Kind : uint8_t { NewContour, AddPoint } kind;
    uint8_t type;     // point type for AddPoint
    bool notify;      // the reader's OnPointAdded hook follows (start and ordinary points)
    uint32_t index;   // source index for AddPoint
    uint32_t contour; // AddPoint: which contour (counting NewContour steps from 0) takes the point
};

// Plans the contours of arrays with sub-paths (the walk of BuildContours over [start, end), end 0
// meaning n). A code-2 point opens the nested sub-path of the first range (in file order) whose
// first index is that point; the nested contour holds first + 1 .. second - 2 and the enclosing
// one goes on at second. False, with `steps` cleared, when a code-2 point has no range, when a
// range does not lie strictly inside the stretch that reaches it, or when the arrays are shorter
// than n. Nesting is walked with an explicit stack, so depth costs no call stack.
bool KvPlanContours(const uint8_t* codes, uint32_t n, uint32_t start, uint32_t end,
                    const std::vector<KvSubPathRange>& ranges, std::vector<KvContourPlanStep>& steps);

// One source contour for the writer.
struct KvRecordContourSource {
    const float* x = nullptr;
    const float* y = nullptr;
    const uint8_t* types = nullptr;
    uint32_t count = 0;
};

// The flattened arrays of a polygon as the record stores them.
struct KvFlattenedPolygon {
    std::vector<int32_t> x;  // 24.8 fixed point
    std::vector<int32_t> y;
    std::vector<uint8_t> codes;
    std::vector<KvSubPathRange> ranges;
};

// Converts a coordinate to 24.8 (the floor of value x 256), kept within +-2^30 so that every step
// between two values fits the 32-bit step fields; NaN becomes 0.
int32_t KvToFixed248(float value);

// Flattens contours, each after the first nested in the one before it. Contours without points
// are passed over. A contour whose last point is a cubic control point has its last two points
// held back behind its nested contours, when it has at least three points.
void KvFlattenContours(const std::vector<KvRecordContourSource>& contours, KvFlattenedPolygon& out);

// Appends the coordinate stream of n >= 1 values.
void KvEncodeCoordinates(const int32_t* values, uint32_t n, std::vector<uint8_t>& out);

// Writes a whole record: header, both coordinate streams, the codes, the ranges and one flag bit
// per point (`flags` holds n entries, non-zero = set). False when the point or range count does
// not fit the record's 16-bit fields: such a polygon has no record form.
bool KvWritePolygonRecord(const KvFlattenedPolygon& shape, int16_t penIndex, int16_t fillIndex,
                          uint8_t closed, int32_t xOffset, int32_t yOffset,
                          const std::vector<uint8_t>& flags, std::vector<uint8_t>& out);

// Size in bytes of a coordinate stream of n >= 1 values whose largest step needs `width` bits.
size_t KvCoordinateStreamSize(uint32_t n, unsigned width);
