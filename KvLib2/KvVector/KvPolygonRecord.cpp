/*
 * Converts between contour arrays and the packed bytes of a polygon record. Writing runs from
 * KvFlattenContours, which folds the contours into one point list with ranges, to
 * KvWritePolygonRecord, which packs coordinates as biased differences of one fixed width per
 * stream. Reading runs the other way: KvDecodePolygonRecord checks the sizes and unpacks the
 * arrays, and KvPlanContours turns codes and ranges back into steps for building contours. The bit
 * reader and writer must agree on bit order and on where a stream is padded to a whole byte, so a
 * change to one side needs the same change on the other.
 */
#include "KvVector/KvPolygonRecord.h"

#include <cmath>

namespace {

uint32_t LowMask(unsigned bits)
{
    // Shifting a 32-bit value by 32 is undefined in C++, so the full mask is a separate case.
    return bits >= 32 ? 0xFFFFFFFFu : ((1u << bits) - 1u);
}

uint32_t ReadU32(const uint8_t* p)
{
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

uint16_t ReadU16(const uint8_t* p)
{
    return (uint16_t)(p[0] | (p[1] << 8));
}

void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back((uint8_t)(v >> (8 * i)));
}

void PutU16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back((uint8_t)v);
    out.push_back((uint8_t)(v >> 8));
}

}  // namespace

uint8_t KvRecordBitReader::CurrentByte()
{
    if (m_cursor >= m_end) {
        m_overrun = true;
        return 0;
    }
    return *m_cursor;
}

uint32_t KvRecordBitReader::Read(unsigned bits)
{
    if (bits > 8) {
        // The two reads must stay in this order because each moves the cursor. A 12-bit field is
        // its low 8 bits followed by its high 4.
        uint32_t low = Read(8);
        uint32_t high = Read(bits - 8);
        return low | (high << 8);
    }
    uint8_t byte = CurrentByte();
    // m_bitsLeft stays between 1 and 8, and 8 means the current byte is untouched. From 0xB4
    // (10110100), Read(3) gives 5 and leaves 5 bits, and Read(5) then gives 20.
    if (bits <= m_bitsLeft) {
        uint32_t v = ((uint32_t)byte >> (m_bitsLeft - bits)) & LowMask(bits);
        m_bitsLeft -= bits;
        if (m_bitsLeft == 0) {
            if (m_cursor < m_end)
                ++m_cursor;
            m_bitsLeft = 8;
        }
        return v;
    }
    // The field straddles two bytes. With 3 bits left and 5 wanted, the last 3 bits of this byte
    // become the high part and the top 2 of the next byte the low part, which leaves 6.
    unsigned r = m_bitsLeft;
    uint32_t high = ((uint32_t)byte & LowMask(r)) << (bits - r);
    if (m_cursor < m_end)
        ++m_cursor;
    uint32_t low = (uint32_t)CurrentByte() >> (8 - (bits - r));
    m_bitsLeft = 8 - (bits - r);
    return high | low;
}

void KvRecordBitReader::AlignToByte()
{
    if (m_bitsLeft != 8) {
        if (m_cursor < m_end)
            ++m_cursor;
        else
            m_overrun = true;
        m_bitsLeft = 8;
    }
}

void KvRecordBitWriter::Write(uint32_t value, unsigned bits)
{
    if (bits > 8) {
        Write(value & 0xFF, 8);
        Write(value >> 8, bits - 8);
        return;
    }
    value &= LowMask(bits);
    // A new byte is opened only when a bit is about to go into it, so aligning just resets the
    // count and adds no padding byte. Until then the partial byte must remain the last one in
    // m_out, since later bits are merged into back().
    if (m_bitsLeft == 8)
        m_out.push_back(0);
    if (bits > m_bitsLeft) {
        unsigned r = m_bitsLeft;
        unsigned rest = bits - r;
        m_out.back() |= (uint8_t)(value >> rest);
        m_out.push_back((uint8_t)((value & LowMask(rest)) << (8 - rest)));
        m_bitsLeft = 8 - rest;
        return;
    }
    m_out.back() |= (uint8_t)(value << (m_bitsLeft - bits));
    m_bitsLeft -= bits;
    if (m_bitsLeft == 0)
        m_bitsLeft = 8;
}

bool KvReadPolygonRecordHeader(const uint8_t* record, size_t available, KvPolygonRecordHeader& out)
{
    if (!record || available < kPolygonRecordHeaderSize)
        return false;
    out.length = ReadU32(record);
    // On success the length lies between 24 and available, so callers may use record + length as
    // the end of the data.
    if (out.length < kPolygonRecordHeaderSize || out.length > available)
        return false;
    out.penIndex = (int16_t)ReadU16(record + 4);
    out.fillIndex = (int16_t)ReadU16(record + 6);
    out.closed = record[8];
    out.xOffset = (int32_t)ReadU32(record + 12);
    out.yOffset = (int32_t)ReadU32(record + 16);
    out.pointCount = ReadU16(record + 20);
    out.rangeCount = ReadU16(record + 22);
    return true;
}

bool KvDecodeCoordinates(KvRecordBitReader& reader, uint32_t n, float* out)
{
    // The first value is a plain i32 that starts on a byte boundary.
    uint32_t first = 0;
    for (int i = 0; i < 4; ++i)
        first |= reader.Read(8) << (8 * i);
    float value = (float)(int32_t)first / 256.0f;
    // Written without a check, so n must be at least 1.
    out[0] = value;
    unsigned width = reader.Read(5) + 1;
    // Steps are stored with a bias to keep them non-negative. With width 4 the bias is 8, so a
    // field of 11 means a step of +3, or 3/256 in coordinate units, and a field of 3 means -5.
    int64_t bias = (int64_t)1 << (width - 1);
    for (uint32_t i = 1; i < n; ++i) {
        int64_t step = (int64_t)reader.Read(width) - bias;
        value = value + (float)step / 256.0f;
        out[i] = value;
    }
    reader.AlignToByte();
    return !reader.Overrun();
}

bool KvDecodePolygonRecord(const uint8_t* record, size_t available, KvDecodedPolygonRecord& out)
{
    if (!KvReadPolygonRecordHeader(record, available, out.header))
        return false;
    const uint8_t* end = record + out.header.length;
    uint32_t n = out.header.pointCount;
    uint32_t m = out.header.rangeCount;
    out.xs.clear();
    out.ys.clear();
    out.codes.clear();
    out.ranges.clear();
    out.tailOffset = kPolygonRecordHeaderSize;
    if (n == 0)
        return true;

    // Every coordinate takes at least one bit, every code two: refuse counts the record cannot
    // hold before sizing any array by them.
    size_t body = out.header.length - kPolygonRecordHeaderSize;
    // The 10 is twice the smallest stream: 4 bytes for the first value plus the 5-bit width padded
    // to a byte. For 100 points the codes add 25 bytes, so a body under 35 is refused.
    if (body < 10 + ((size_t)n * 2 + 7) / 8 || (size_t)n - 1 > body * 8)
        return false;

    KvRecordBitReader reader(record + kPolygonRecordHeaderSize, end);
    out.xs.resize(n);
    out.ys.resize(n);
    if (!KvDecodeCoordinates(reader, n, out.xs.data()) || !KvDecodeCoordinates(reader, n, out.ys.data()))
        return false;
    out.codes.resize(n);
    for (uint32_t i = 0; i < n; ++i)
        out.codes[i] = (uint8_t)reader.Read(2);
    reader.AlignToByte();
    if (reader.Overrun())
        return false;
    // The cursor marks the next unread byte only because the reader has just been aligned.
    const uint8_t* cursor = reader.Cursor();
    if (m > 0) {
        if ((size_t)(end - cursor) < (size_t)m * 4)
            return false;
        out.ranges.resize(m);
        for (uint32_t i = 0; i < m; ++i, cursor += 4)
            out.ranges[i] = {ReadU16(cursor), ReadU16(cursor + 2)};
    }
    // The flag bits start here; their presence is not checked.
    out.tailOffset = (size_t)(cursor - record);
    return true;
}

bool KvPlanContours(const uint8_t* codes, uint32_t n, uint32_t start, uint32_t end,
                    const std::vector<KvSubPathRange>& ranges, std::vector<KvContourPlanStep>& steps)
{
    steps.clear();
    if (end == 0)
        end = n;
    if (end > n || start > end || (n > 0 && !codes))
        return false;

    // The first range (in file order) for each opening index, found once instead of per point.
    constexpr uint32_t kNone = 0xFFFFFFFFu;
    std::vector<uint32_t> rangeAt;
    if (!ranges.empty()) {
        rangeAt.assign(n, kNone);
        // Walking backwards lets the earliest range in the file overwrite later ones with the same
        // first index.
        for (size_t r = ranges.size(); r-- > 0;)
            if (ranges[r].first < n)
                rangeAt[ranges[r].first] = ranges[r].second;
    }

    struct Frame {
        uint32_t i;
        uint32_t end;
        bool first;
        uint32_t contour;
    };
    std::vector<Frame> stack;
    uint32_t contours = 0;
    stack.push_back({start, end, true, contours++});
    steps.push_back({KvContourPlanStep::NewContour, 0, false, 0, 0});
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.i >= f.end) {
            stack.pop_back();
            continue;
        }
        uint32_t i = f.i;
        if (codes[i] == kRecordCodeSubPath) {
            uint32_t b = rangeAt.empty() ? kNone : rangeAt[i];
            // The nested stretch must lie strictly inside this one and the walk must move on,
            // otherwise the data would lead back to the same point for ever.
            if (b == kNone || b < i + 2 || b > f.end) {
                steps.clear();
                return false;
            }
            // Must come before the push below, which may reallocate the stack and leave f
            // dangling. The enclosing stretch resumes at b, after the nested one is finished.
            f.i = b;
            steps.push_back({KvContourPlanStep::NewContour, 0, false, 0, contours});
            stack.push_back({i + 1, b - 1, true, contours++});
            continue;
        }
        if (f.first) {
            steps.push_back({KvContourPlanStep::AddPoint, kPointMoveClosed, true, i, f.contour});
            f.first = false;
        } else if (codes[i] == kRecordCodeControl) {
            steps.push_back({KvContourPlanStep::AddPoint, kPointCubic, false, i, f.contour});
        } else {
            steps.push_back({KvContourPlanStep::AddPoint, kPointLine, true, i, f.contour});
        }
        ++f.i;
    }
    return true;
}

int32_t KvToFixed248(float value)
{
    constexpr double kLimit = 1073741824.0;  // 2^30
    double v = std::floor((double)value * 256.0);
    // Tested first because NaN fails both limit comparisons and would reach the integer cast,
    // which is undefined for it. Infinities are caught by the limits. Flooring rounds towards
    // minus infinity, so 1.5 gives 384 but -0.001 gives -1.
    if (std::isnan(v))
        return 0;
    if (v < -kLimit)
        return (int32_t)-kLimit;
    if (v > kLimit - 1)
        return (int32_t)(kLimit - 1);
    return (int32_t)v;
}

void KvFlattenContours(const std::vector<KvRecordContourSource>& contours, KvFlattenedPolygon& out)
{
    out.x.clear();
    out.y.clear();
    out.codes.clear();
    out.ranges.clear();

    struct Pending {
        const KvRecordContourSource* contour;
        uint32_t s;     // array length after the contour's own points
        uint32_t held;  // points held back behind the nested contours
    };
    std::vector<Pending> pending;
    auto append = [&](const KvRecordContourSource& c, uint32_t j) {
        out.x.push_back(KvToFixed248(c.x[j]));
        out.y.push_back(KvToFixed248(c.y[j]));
        out.codes.push_back(c.types[j] == kPointCubic ? kRecordCodeControl : kRecordCodePoint);
    };

    // Each contour nests in the one before it; unrolled, the own points of every contour come
    // first, and the closing work runs from the innermost contour outwards.
    for (const KvRecordContourSource& c : contours) {
        if (c.count == 0 || !c.x || !c.y || !c.types)
            continue;
        // Two points are held back only from three or more, so each contour kept here has at least
        // one own point before s. The bridging code below relies on that when it uses s - 1.
        uint32_t held = (c.types[c.count - 1] == kPointCubic && c.count >= 3) ? 2 : 0;
        uint32_t p = c.count - held;
        for (uint32_t j = 0; j < p; ++j)
            append(c, j);
        pending.push_back({&c, (uint32_t)out.x.size(), held});
    }
    for (size_t k = pending.size(); k-- > 0;) {
        const Pending& pk = pending[k];
        // With A of 3 points and B of 4, s = 3 and e = 7. Copies of points 3 and 2 go to indexes 7
        // and 8, code 2 is set at 2 and 7, and the ranges are {2, 8} and {7, 3}. KvPlanContours
        // then jumps from 2 to 8, giving B indexes 3 to 6 and A indexes 0, 1 and 8; index 7 is
        // never visited.
        if (k + 1 < pending.size()) {
            uint32_t s = pk.s;
            uint32_t e = (uint32_t)out.x.size();
            out.x.push_back(out.x[s]);
            out.y.push_back(out.y[s]);
            out.codes.push_back(kRecordCodeSubPath);
            out.x.push_back(out.x[s - 1]);
            out.y.push_back(out.y[s - 1]);
            out.codes.push_back(kRecordCodePoint);
            out.codes[s - 1] = kRecordCodeSubPath;
            out.ranges.push_back({s - 1, e + 1});
            out.ranges.push_back({e, s});
        }
        for (uint32_t j = pk.contour->count - pk.held; j < pk.contour->count; ++j)
            append(*pk.contour, j);
    }
}

void KvEncodeCoordinates(const int32_t* values, uint32_t n, std::vector<uint8_t>& out)
{
    int64_t largest = 0;
    for (uint32_t i = 1; i < n; ++i) {
        int64_t d = (int64_t)values[i] - values[i - 1];
        if (d < 0)
            d = -d;
        if (d > largest)
            largest = d;
    }
    unsigned k = 0;
    // Finds the smallest k with 2^k above the largest step, so step + 2^k is positive and fits k +
    // 1 bits. A largest step of 5 gives k = 3, storing -5 as 3 and +5 as 13. Values must keep the
    // limits of KvToFixed248: their widest step, 2^31 - 1, gives k = 31, the most that the 5-bit
    // field holds.
    while (k < 32 && ((int64_t)1 << k) <= largest)
        ++k;
    PutU32(out, (uint32_t)values[0]);
    KvRecordBitWriter writer(out);
    writer.Write(k, 5);
    for (uint32_t i = 1; i < n; ++i)
        writer.Write((uint32_t)((int64_t)values[i] - values[i - 1] + ((int64_t)1 << k)), k + 1);
}

size_t KvCoordinateStreamSize(uint32_t n, unsigned width)
{
    // The 12 is the 5-bit width field plus 7 to round up to whole bytes. Four values at width 4
    // take 17 bits, hence 3 bytes, and 7 with the first value. For n = 0 the subtraction would
    // wrap.
    return 4 + ((size_t)(n - 1) * width + 12) / 8;
}

bool KvWritePolygonRecord(const KvFlattenedPolygon& shape, int16_t penIndex, int16_t fillIndex,
                          uint8_t closed, int32_t xOffset, int32_t yOffset,
                          const std::vector<uint8_t>& flags, std::vector<uint8_t>& out)
{
    size_t n = shape.x.size();
    size_t m = shape.ranges.size();
    // Refused before out is cleared, so a false result leaves the caller's buffer as it was.
    if (n > 0xFFFF || m > 0xFFFF || shape.y.size() != n || shape.codes.size() != n || flags.size() != n)
        return false;
    out.clear();
    PutU32(out, 0);  // length, filled in at the end
    PutU16(out, (uint16_t)penIndex);
    PutU16(out, (uint16_t)fillIndex);
    out.push_back(closed);
    out.insert(out.end(), 3, 0);
    PutU32(out, (uint32_t)xOffset);
    PutU32(out, (uint32_t)yOffset);
    PutU16(out, (uint16_t)n);
    PutU16(out, (uint16_t)m);
    // The encoder reads values[0], so an empty shape must skip it; the record is then just the
    // 24-byte header and any ranges.
    if (n > 0) {
        KvEncodeCoordinates(shape.x.data(), (uint32_t)n, out);
        KvEncodeCoordinates(shape.y.data(), (uint32_t)n, out);
        // A fresh writer starts on a new byte, which matches the reader's alignment after the y
        // stream. Nine codes take 18 bits and so fill 3 bytes.
        KvRecordBitWriter codes(out);
        for (uint8_t c : shape.codes)
            codes.Write(c, 2);
    }
    for (const KvSubPathRange& r : shape.ranges) {
        PutU16(out, (uint16_t)r.first);
        PutU16(out, (uint16_t)r.second);
    }
    KvRecordBitWriter bits(out);
    for (uint8_t f : flags)
        bits.Write(f ? 1 : 0, 1);
    // The size is known only now, so it replaces the zero placeholder and covers the flag bytes
    // too.
    uint32_t length = (uint32_t)out.size();
    for (int i = 0; i < 4; ++i)
        out[i] = (uint8_t)(length >> (8 * i));
    return true;
}
