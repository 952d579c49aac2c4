/*
 * Converts image resolutions between units, reads the keywords of text chunks, checks colour
 * profiles, and reads and patches EXIF blocks. The EXIF functions wrap the caller's bytes in a
 * Tiff and call Parse first, which settles the byte order and proves that the directories lie
 * within the data; only then may entries be looked up. Find gives an entry's offset or 0 for none,
 * and Number and Rational fail on that 0, so lookups chain without checks between them. Patching
 * never changes a block's size, so the offsets stored in it stay true.
 */
#include "KvImage/KvImageMetadata.h"

#include <cmath>
#include <cstring>
#include <strings.h>

uint32_t KvImageResolution::PerMetre(uint32_t v) const
{
    // An inch is 0.0254 metres, so 72 per inch gives 2834.6, rounded to 2835. Per centimetre, a
    // value above 42949672 would overflow when multiplied by 100 and is held at UINT32_MAX. A bare
    // ratio has no size and gives 0.
    switch (unit) {
    case Unit::Inch: return (uint32_t)std::lround(v / 0.0254);
    case Unit::Centimetre: return v > UINT32_MAX / 100 ? UINT32_MAX : v * 100;
    case Unit::Metre: return v;
    case Unit::Aspect: break;
    }
    return 0;
}

// On failure jx and jy are untouched but jfifUnit may already be set, so use the three only when
// the result is true.
bool KvImageResolution::ToJfif(uint8_t& jfifUnit, uint16_t& jx, uint16_t& jy) const
{
    if (!Known())
        return false;
    uint64_t ux = x, uy = y;
    switch (unit) {
    case Unit::Aspect: {
        jfifUnit = 0;
        // Only the ratio counts: reduced until it fits.
        uint64_t a = ux, b = uy;
        // Euclid's algorithm leaves the greatest common divisor in a: 100000 by 50000 gives 50000,
        // so the ratio becomes 2 by 1. One that cannot shrink enough, such as 70001 by 70000, is
        // refused below.
        while (b) {
            uint64_t t = a % b;
            a = b;
            b = t;
        }
        ux /= a;
        uy /= a;
        break;
    }
    case Unit::Inch: jfifUnit = 1; break;
    case Unit::Centimetre: jfifUnit = 2; break;
    case Unit::Metre:
        // Exactly per centimetre where it divides, else the nearest whole dots per inch.
        if (ux % 100 == 0 && uy % 100 == 0) {
            jfifUnit = 2;
            ux /= 100;
            uy /= 100;
        } else {
            // 3780 per metre is no multiple of 100 and becomes 96 per inch, from 96.01.
            jfifUnit = 1;
            ux = (uint64_t)std::llround(ux * 0.0254);
            uy = (uint64_t)std::llround(uy * 0.0254);
        }
        break;
    }
    // JFIF stores each density in 16 bits. Rounding can also reach zero: 10 per metre is 0.25 per
    // inch, which is refused.
    if (ux == 0 || uy == 0 || ux > 65535 || uy > 65535)
        return false;
    jx = (uint16_t)ux;
    jy = (uint16_t)uy;
    return true;
}

std::string KvImageTextChunk::Keyword() const
{
    if (data.empty())
        return std::string();
    // Without a NUL the whole chunk counts as the keyword.
    const void* nul = memchr(data.data(), 0, data.size());
    size_t n = nul ? (size_t)((const uint8_t*)nul - data.data()) : data.size();
    return std::string((const char*)data.data(), n);
}

bool KvImageTextChunk::IsComment() const
{
    const std::string key = Keyword();
    // The length test makes this a whole-word match: "COMMENT" passes, "Comments" does not.
    return key.size() == 7 && strncasecmp(key.c_str(), "Comment", 7) == 0;
}

namespace {

uint32_t Be32(const uint8_t* p) { return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3]; }

}  // namespace

bool KvIccProfileFitsRgb(const std::vector<uint8_t>& profile, std::string& why)
{
    const size_t size = profile.size();
    const uint8_t* p = profile.data();
    // The 128-byte header and the 4-byte tag count must be there before any fixed offset below is
    // read; this also turns away an empty profile.
    if (size < 132) {
        why = "it is too short to be a colour profile";
        return false;
    }
    if (Be32(p) != size) {
        why = "its stated length (" + std::to_string(Be32(p)) + " bytes) is not its size (" + std::to_string(size) +
              " bytes)";
        return false;
    }
    if (memcmp(p + 36, "acsp", 4) != 0) {
        why = "it is not a colour profile";
        return false;
    }
    const uint32_t count = Be32(p + 128);
    // Dividing the room left, rather than multiplying the count, cannot overflow: 156 bytes leave
    // 24, room for two 12-byte tags.
    if (count > (size - 132) / 12) {
        why = "its tag table runs past its end";
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* tag = p + 132 + 12 * (size_t)i;
        // Held in 64 bits so that the sum of two large 32-bit values cannot wrap round and pass
        // the test.
        const uint64_t offset = Be32(tag + 4), length = Be32(tag + 8);
        if (offset + length > size) {
            why = "a tag runs past its end";
            return false;
        }
    }
    if (memcmp(p + 16, "RGB ", 4) != 0) {
        why = "it describes " + std::string((const char*)p + 16, 4) + " colours, and the image is written as RGB";
        return false;
    }
    static const char* const kClasses[] = {"scnr", "mntr", "prtr", "spac"};
    bool known = false;
    for (const char* c : kClasses)
        known = known || memcmp(p + 12, c, 4) == 0;
    if (!known) {
        why = "it is a \"" + std::string((const char*)p + 12, 4) + "\" profile, not one of a device";
        return false;
    }
    return true;
}

namespace {

// The TIFF structure inside EXIF, every read held to its bytes.
class Tiff {
public:
    // Only pointers are kept, so the vector must outlive this object and must not be resized
    // meanwhile.
    explicit Tiff(const std::vector<uint8_t>& data) : m_d(data.data()), m_size(data.size()) {}
    explicit Tiff(std::vector<uint8_t>& data) : m_d(data.data()), m_size(data.size()), m_w(data.data()) {}

    bool Header() const
    {
        if (m_size < 8)
            return false;
        // The byte order has to be set before the 42 is read, since U16 depends on it.
        if (m_d[0] == 'I' && m_d[1] == 'I')
            m_big = false;
        else if (m_d[0] == 'M' && m_d[1] == 'M')
            m_big = true;
        else
            return false;
        return U16(2) == 42;
    }
    uint32_t FirstIfd() const { return U32(4); }

    bool Has(uint64_t at, uint64_t n) const { return at + n <= m_size; }
    // The read and write helpers check no bounds themselves; offsets must first have passed
    // Header, Ifd or Has.
    uint16_t U16(size_t at) const
    {
        const uint8_t* p = m_d + at;
        return m_big ? (uint16_t)(p[0] << 8 | p[1]) : (uint16_t)(p[1] << 8 | p[0]);
    }
    uint32_t U32(size_t at) const
    {
        const uint8_t* p = m_d + at;
        return m_big ? Be32(p) : (uint32_t)p[3] << 24 | (uint32_t)p[2] << 16 | (uint32_t)p[1] << 8 | p[0];
    }
    void Put16(size_t at, uint16_t v)
    {
        uint8_t* p = m_w + at;
        p[m_big ? 0 : 1] = (uint8_t)(v >> 8);
        p[m_big ? 1 : 0] = (uint8_t)v;
    }
    void Put32(size_t at, uint32_t v)
    {
        uint8_t* p = m_w + at;
        for (int i = 0; i < 4; ++i)
            p[m_big ? 3 - i : i] = (uint8_t)(v >> (8 * i));
    }

    // A directory at `at` whose entries and next link lie within the data.
    bool Ifd(uint32_t at, uint16_t& count) const
    {
        // Offsets below 8 would fall in the header. A directory at 8 with two entries needs 2 + 24
        // + 4 bytes, so the data must reach 38.
        if (at < 8 || !Has(at, 2))
            return false;
        count = U16(at);
        return Has(at + 2, 12ull * count + 4);
    }
    // The entry of `tag` in the directory at `at`, 0 when none.
    size_t Find(uint32_t at, uint16_t tag) const
    {
        uint16_t count;
        if (!Ifd(at, count))
            return 0;
        for (uint16_t i = 0; i < count; ++i) {
            // An entry is 12 bytes: tag, type, count, then value or offset at byte 8. It starts at
            // 10 or later, which leaves 0 free to mean none. Of duplicate tags the first is taken.
            size_t e = at + 2 + 12 * (size_t)i;
            if (U16(e) == tag)
                return e;
        }
        return 0;
    }
    // The single SHORT or LONG of an entry.
    bool Number(size_t e, uint32_t& v) const
    {
        if (!e || U32(e + 4) != 1)
            return false;
        uint16_t type = U16(e + 2);
        // A SHORT fills the first two bytes of the value field in either byte order, so it is read
        // at e + 8 like a LONG.
        if (type == 3)
            v = U16(e + 8);
        else if (type == 4)
            v = U32(e + 8);
        else
            return false;
        return true;
    }
    void SetNumber(size_t e, uint32_t v)
    {
        // Keeps the entry's own type, so a SHORT is capped: 70000 is stored as 65535. Call it only
        // after Number has accepted the entry.
        if (U16(e + 2) == 3)
            Put16(e + 8, (uint16_t)(v > 65535 ? 65535 : v));
        else
            Put32(e + 8, v);
    }
    // Where the single RATIONAL of an entry lies, 0 when it does not.
    size_t Rational(size_t e) const
    {
        if (!e || U16(e + 2) != 5 || U32(e + 4) != 1)
            return 0;
        // Eight bytes do not fit the value field, so it holds the offset of the numerator and
        // denominator.
        size_t at = U32(e + 8);
        return Has(at, 8) ? at : 0;
    }
    // The EXIF directory, 0 when there is none; false when its link leads outside.
    bool ExifIfd(uint32_t ifd0, uint32_t& exif) const
    {
        exif = 0;
        size_t e = Find(ifd0, 0x8769);
        if (!e)
            return true;
        uint32_t at;
        uint16_t count;
        if (!Number(e, at) || !Ifd(at, count))
            return false;
        exif = at;
        return true;
    }

private:
    const uint8_t* m_d;
    size_t m_size;
    uint8_t* m_w = nullptr;  // null for a structure that is only read
    mutable bool m_big = false;  // set by Header
};

// Run before any lookup: it sets the byte order and checks both directories. A missing EXIF
// directory is no error and leaves exif at 0.
bool Parse(const Tiff& t, uint32_t& ifd0, uint32_t& exif, std::string& why)
{
    if (!t.Header()) {
        why = "it does not begin as EXIF does";
        return false;
    }
    ifd0 = t.FirstIfd();
    uint16_t count;
    if (!t.Ifd(ifd0, count)) {
        why = "its first directory lies outside it";
        return false;
    }
    if (!t.ExifIfd(ifd0, exif)) {
        why = "its EXIF directory lies outside it";
        return false;
    }
    return true;
}

}  // namespace

bool KvExifCheck(const std::vector<uint8_t>& tiff, std::string& why)
{
    const Tiff t(tiff);
    uint32_t ifd0, exif;
    return Parse(t, ifd0, exif, why);
}

int KvExifOrientation(const std::vector<uint8_t>& tiff)
{
    const Tiff t(tiff);
    uint32_t ifd0, exif, v;
    std::string why;
    if (!Parse(t, ifd0, exif, why) || !t.Number(t.Find(ifd0, 0x0112), v))
        return 0;
    // Absent, unreadable and out-of-range values all come back as 0.
    return v >= 1 && v <= 8 ? (int)v : 0;
}

bool KvExifResolution(const std::vector<uint8_t>& tiff, KvImageResolution& resolution)
{
    const Tiff t(tiff);
    uint32_t ifd0, exif, unit = 2;  // inches unless said otherwise
    std::string why;
    if (!Parse(t, ifd0, exif, why))
        return false;
    size_t xr = t.Rational(t.Find(ifd0, 0x011A)), yr = t.Rational(t.Find(ifd0, 0x011B));
    size_t ue = t.Find(ifd0, 0x0128);
    // A unit entry that is present but unreadable fails the call; only a missing one means inches.
    if (ue && !t.Number(ue, unit))
        return false;
    if (!xr || !yr || (unit != 2 && unit != 3))
        return false;
    auto value = [&](size_t at, uint32_t& out) {
        uint32_t num = t.U32(at), den = t.U32(at + 4);
        if (den == 0)
            return false;
        // Adding half the denominator rounds to nearest: 721/10 gives 726 / 10 = 72. A value that
        // rounds to 0, such as 1/3, is refused.
        uint64_t v = ((uint64_t)num + den / 2) / den;
        out = (uint32_t)(v > 0xFFFFFFFFu ? 0 : v);
        return out > 0;
    };
    KvImageResolution r;
    r.unit = unit == 2 ? KvImageResolution::Unit::Inch : KvImageResolution::Unit::Centimetre;
    if (!value(xr, r.x) || !value(yr, r.y))
        return false;
    resolution = r;
    return true;
}

// Patches entries in place and adds none, so a change whose entry is missing is skipped and the
// result is still true. False means the block could not be parsed and was not touched.
bool KvExifRewrite(std::vector<uint8_t>& tiff, const KvExifChanges& changes)
{
    Tiff t(tiff);
    uint32_t ifd0, exif;
    std::string why;
    if (!Parse(t, ifd0, exif, why))
        return false;
    uint32_t v;
    if (changes.upright) {
        size_t e = t.Find(ifd0, 0x0112);
        if (t.Number(e, v))
            t.SetNumber(e, 1);
    }
    if (changes.swapResolution) {
        size_t xr = t.Rational(t.Find(ifd0, 0x011A)), yr = t.Rational(t.Find(ifd0, 0x011B));
        if (xr && yr) {
            uint8_t x[8];
            memcpy(x, tiff.data() + xr, 8);
            // memmove because the two entries may point at the same or overlapping bytes.
            memmove(tiff.data() + xr, tiff.data() + yr, 8);
            memcpy(tiff.data() + yr, x, 8);
        }
    }
    if (changes.width && changes.height) {
        const struct {
            uint32_t ifd;
            uint16_t tag;
            uint32_t value;
        } sizes[] = {{ifd0, 0x0100, changes.width},
                     {ifd0, 0x0101, changes.height},
                     {exif, 0xA002, changes.width},
                     {exif, 0xA003, changes.height}};
        for (const auto& s : sizes) {
            // Without an EXIF directory s.ifd is 0, and the entry offset 0 makes Number skip that
            // size.
            size_t e = s.ifd ? t.Find(s.ifd, s.tag) : 0;
            if (t.Number(e, v))
                t.SetNumber(e, s.value);
        }
    }
    if (changes.dropThumbnail) {
        uint16_t count = 0;
        // The link after the last entry leads to the next directory, where EXIF keeps the
        // thumbnail. With two entries at 8 it lies at 34. Zeroing it ends the chain; the
        // thumbnail's bytes stay in the block.
        if (t.Ifd(ifd0, count))
            t.Put32(ifd0 + 2 + 12 * (size_t)count, 0);
    }
    return true;
}
