/*
 * Turns property descriptions into the flat byte block stored in a module, and turns such a block
 * back into properties and a filter description. Write encodes each spec through ValueOf and
 * appends it after a ten-byte header. Parse walks the same layout with an offset that must not
 * pass the end of the block. Read works on an already parsed list, looking properties up through
 * Find and decoding their values. The two directions share the constants and byte helpers below,
 * so a layout change must be made in both.
 */
#include "platform/filter/KvPropertyList.h"

#include <cstring>

namespace {

constexpr int32 kVendor = KvFourCC("8BIM");
constexpr size_t kHeaderSize = 2 + 4 + 4;
constexpr size_t kPropertyHeaderSize = 16;
constexpr int16 kListKind = 1;

void PutInt32(std::vector<uint8_t>& out, int32 v)
{
    // The shift is done on the unsigned value, so a negative number is stored as its plain bit
    // pattern.
    for (int i = 0; i < 4; ++i)
        out.push_back((uint8_t)((uint32_t)v >> (8 * i)));
}

int32 GetInt32(const uint8_t* p)
{
    return (int32)((uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) |
                   ((uint32_t)p[3] << 24));
}

int32 KeyOf(const char* text)
{
    // A key shorter than four characters is padded with spaces and a longer one is cut, so
    // KvFourCC is given exactly four characters and a terminator.
    char four[5] = {' ', ' ', ' ', ' ', 0};
    for (int i = 0; i < 4 && text[i]; ++i)
        four[i] = text[i];
    return KvFourCC(four);
}

std::vector<uint8_t> ValueOf(const KvPropertySpec& spec)
{
    std::vector<uint8_t> v;
    switch (spec.kind) {
    case KvPropertySpec::FourCC:
        PutInt32(v, KeyOf(spec.text));
        break;
    case KvPropertySpec::PascalString: {
        size_t n = std::strlen(spec.text);
        // The length must fit the single byte in front of the text, so longer text is cut to 255.
        if (n > 255)
            n = 255;
        v.push_back((uint8_t)n);
        v.insert(v.end(), spec.text, spec.text + n);
        break;
    }
    case KvPropertySpec::CString:
        // The terminator is stored as part of the value and counted in its length.
        v.insert(v.end(), spec.text, spec.text + std::strlen(spec.text) + 1);
        break;
    case KvPropertySpec::Version:
        PutInt32(v, spec.number);
        break;
    case KvPropertySpec::Flags16:
        // The first byte holds the high flags, as the interface numbers its mode bits.
        v.push_back((uint8_t)((uint32_t)spec.number >> 8));
        v.push_back((uint8_t)spec.number);
        break;
    case KvPropertySpec::Bytes:
        v.insert(v.end(), spec.bytes, spec.bytes + spec.byteCount);
        break;
    }
    return v;
}

std::string PascalText(const std::vector<uint8_t>& v)
{
    // The length byte comes from the block: a value of 5 bytes that claims 9 characters gives an
    // empty string instead of a read past its end.
    if (v.empty() || (size_t)v[0] + 1 > v.size())
        return std::string();
    return std::string(reinterpret_cast<const char*>(v.data()) + 1, v[0]);
}

}  // namespace

std::vector<uint8_t> KvPropertyList::Write(const KvPropertySpec* specs, size_t count)
{
    std::vector<uint8_t> out;
    out.push_back((uint8_t)kListKind);
    out.push_back(0);
    PutInt32(out, 0);
    PutInt32(out, (int32)count);
    for (size_t i = 0; i < count; ++i) {
        std::vector<uint8_t> value = ValueOf(specs[i]);
        PutInt32(out, kVendor);
        PutInt32(out, KeyOf(specs[i].key));
        PutInt32(out, 0);
        PutInt32(out, (int32)value.size());
        out.insert(out.end(), value.begin(), value.end());
        // The header is 10 bytes, so aligned properties start at offsets that leave 2 when divided
        // by 4. An 11-byte value in the first property ends at 10 + 16 + 11 = 37, and one zero
        // brings it to 38. The stored length stays 11.
        while (out.size() % 4 != kHeaderSize % 4)
            out.push_back(0);
    }
    return out;
}

bool KvPropertyList::Parse(const void* data, size_t size, std::string* error)
{
    auto fail = [&](const char* why) {
        m_properties.clear();
        if (error)
            *error = why;
        return false;
    };
    m_properties.clear();
    const uint8_t* p = static_cast<const uint8_t*>(data);
    if (!p || size < kHeaderSize)
        return fail("property list is too short");
    if ((p[0] | (p[1] << 8)) != kListKind)
        return fail("property list has an unknown kind");
    if (GetInt32(p + 2) != 0)
        return fail("property list has an unknown version");
    int32 count = GetInt32(p + 6);
    // Dividing the space left avoids overflow in count * 16: a 42-byte block can hold at most (42
    // - 10) / 16 = 2 properties. Values take space too, so the loop still checks each property
    // header.
    if (count < 0 || (size_t)count > (size - kHeaderSize) / kPropertyHeaderSize)
        return fail("property list counts more properties than it holds");
    size_t at = kHeaderSize;
    for (int32 i = 0; i < count; ++i) {
        if (size - at < kPropertyHeaderSize)
            return fail("property list ends inside a property");
        KvProperty prop;
        prop.vendor = GetInt32(p + at);
        prop.key = GetInt32(p + at + 4);
        prop.id = GetInt32(p + at + 8);
        int32 length = GetInt32(p + at + 12);
        at += kPropertyHeaderSize;
        // Compared with the bytes left rather than added to the offset, so a huge length cannot
        // wrap round.
        if (length < 0 || (size_t)length > size - at)
            return fail("property value runs past the end of the list");
        prop.value.assign(p + at, p + at + length);
        size_t padded = ((size_t)length + 3) & ~(size_t)3;
        // A length of 5 advances by 8. The step is clamped because the last value may lack its
        // padding; the offset then stops at size and size - at cannot wrap.
        at += padded < size - at ? padded : size - at;
        m_properties.push_back(std::move(prop));
    }
    return true;
}

const KvProperty* KvPropertyList::Find(int32 key) const
{
    // With duplicate keys the first one wins. The returned pointer refers into m_properties, so
    // the next Parse invalidates it.
    for (const KvProperty& prop : m_properties)
        if (prop.vendor == kVendor && prop.key == key)
            return &prop;
    return nullptr;
}

uint8_t KvFilterDescription::CaseFlags(int filterCase) const
{
    // Case 2 reads byte (2 - 1) * 4 + 2 = 6. For case 0 the offset wraps to a huge number, but the
    // range test returns before it is used.
    size_t at = (size_t)(filterCase - 1) * 4 + 2;
    if (filterCase < 1 || filterCase > 7 || at >= filterCaseInfo.size())
        return 0;
    return filterCaseInfo[at];
}

bool KvFilterDescription::Read(const KvPropertyList& list, std::string* error)
{
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    const KvProperty* kind = list.Find(KvFourCC("kind"));
    if (!kind || kind->value.size() < 4 || GetInt32(kind->value.data()) != KvFourCC("8BFM"))
        return fail("module is not a filter (its property list names another kind)");
    const KvProperty* entry = list.Find(KvFourCC("wx86"));
    if (!entry || entry->value.empty())
        return fail("property list names no entry point");
    const char* text = reinterpret_cast<const char*>(entry->value.data());
    // strnlen stops at the end of the value when no terminator was stored; a value that starts
    // with a zero byte gives an empty name and is refused below.
    entryName.assign(text, strnlen(text, entry->value.size()));
    if (entryName.empty())
        return fail("property list names no entry point");
    if (const KvProperty* p = list.Find(KvFourCC("name")))
        name = PascalText(p->value);
    if (const KvProperty* p = list.Find(KvFourCC("catg")))
        category = PascalText(p->value);
    if (const KvProperty* p = list.Find(KvFourCC("vers")); p && p->value.size() >= 4)
        version = GetInt32(p->value.data());
    const KvProperty* mode = list.Find(KvFourCC("mode"));
    // RGB is bit 3 of the interface's mode numbering, the 0x10 bit of the first flag byte.
    supportsRGB = mode && !mode->value.empty() && (mode->value[0] & 0x10) != 0;
    if (const KvProperty* p = list.Find(KvFourCC("fici")))
        filterCaseInfo = p->value;
    return true;
}
