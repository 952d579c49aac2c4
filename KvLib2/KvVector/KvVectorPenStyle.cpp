/*
 * Keeps a pen style's dash pattern and flags, hands them to the stroking engine scaled to the pen
 * width, and turns the style into bytes and back in one of two layouts picked by m_wordLayout.
 * Sizing and writing test the same Records conditions, so the sizes match the bytes written. The
 * Put functions do not check for room, so a caller allocates what GetSize answers before calling
 * Write. The Get functions do check, and leave the cursor at end when a read fails.
 */
#include "KvVector/KvVectorPenStyle.h"

#include <cstring>

using namespace KvRecordBytes;

namespace {

constexpr BYTE kClassCode = 1;
// Version 2 records carry the pen scale; for version 1 the reader skips that field and the style
// keeps the scale it has.
constexpr BYTE kVersion = 2;
// An item that is not recorded still takes four bytes, a size word of 0, so the fields behind it
// stay readable.
DWORD ItemBlockSize(bool recorded, IKvVectorPenItem* item)
{
    return recorded ? item->GetSize() : 4;
}

void WriteItemBlock(BYTE** cursor, bool recorded, IKvVectorPenItem* item)
{
    if (recorded)
        item->Write(cursor);
    else
        PutU32(cursor, 0);
}

}  // namespace

namespace KvRecordBytes {

void PutU32(BYTE** cursor, DWORD v)
{
    // Copied bytewise because fields behind single bytes or odd-sized blocks may be unaligned.
    std::memcpy(*cursor, &v, 4);
    *cursor += 4;
}

void PutF32(BYTE** cursor, float v)
{
    std::memcpy(*cursor, &v, 4);
    *cursor += 4;
}

bool GetU32(const BYTE** cursor, const BYTE* end, DWORD& v)
{
    // With three bytes left, for example, nothing is read and the cursor jumps to end, so that
    // later reads fail too.
    if (end - *cursor < 4) {
        *cursor = end;
        return false;
    }
    std::memcpy(&v, *cursor, 4);
    *cursor += 4;
    return true;
}

bool GetF32(const BYTE** cursor, const BYTE* end, float& v)
{
    DWORD bits;
    if (!GetU32(cursor, end, bits))
        return false;
    std::memcpy(&v, &bits, 4);
    return true;
}

bool GetBlock(const BYTE** cursor, const BYTE* end, DWORD minSize, const BYTE** blockStart, const BYTE** blockEnd)
{
    *blockStart = *cursor;
    *blockEnd = nullptr;
    DWORD size;
    if (!GetU32(cursor, end, size))
        return false;
    if (size == 0)
        return true;
    // The size is compared with the room left, counted from the block's own size word, before any
    // pointer is formed from it. With 20 bytes left from there, a size of 23 fails. A minSize of 4
    // or more also keeps the cursor from moving back into the size word.
    if (size < minSize || size > static_cast<size_t>(end - *blockStart)) {
        *cursor = end;
        return false;
    }
    *blockEnd = *blockStart + size;
    *cursor = *blockEnd;
    return true;
}

}  // namespace KvRecordBytes

void KvVectorPenStyle::Init(const std::string& name, LONG flags, const float* values, LONG count, float offset,
                            LONG units)
{
    m_name = name;
    m_flags = flags;
    SetPattern(values, count, offset, units);
}

// Null values or a count of 0 or less empty the pattern, but the offset and units are stored all
// the same.
void KvVectorPenStyle::SetPattern(const float* values, LONG count, float offset, LONG units)
{
    if (values && count > 0)
        m_pattern.assign(values, values + count);
    else
        m_pattern.clear();
    m_patternOffset = offset;
    m_patternUnits = units;
}

void KvVectorPenStyle::SetDash(float length, float offset, LONG units)
{
    const float values[2] = {length, -length};
    SetPattern(values, 2, offset, units);
}

// Units 0 are plain lengths and units 1 are multiples of the pen width. At width 3 a pattern {2,
// -1} in units 1 becomes {6, -3} in units 0; at width 4 a pattern {8, -8} in units 0 becomes {2,
// -2} in units 1, so scale must not be 0 there. Other stored units pass through unscaled.
void KvVectorPenStyle::GetScaledPattern(std::vector<float>& values, float& offset, float scale, LONG units) const
{
    values = m_pattern;
    offset = m_patternOffset;
    if (units == m_patternUnits)
        return;
    float f = 1.0f;
    if (m_patternUnits == 0)
        f = 1.0f / scale;
    else if (m_patternUnits == 1)
        f = scale;
    for (float& v : values)
        v *= f;
    offset *= f;
}

// The settings point back at this style, so they must not outlive it.
KvVDPStrokeSettings KvVectorPenStyle::GetStrokeSettings(float width, LONG joinKind, float joinExtent) const
{
    KvVDPStrokeSettings s;
    s.width = width;
    s.joinKind = joinKind;
    s.joinExtent = joinExtent;
    s.hasStyle = true;
    s.styleFlags = m_flags;
    GetScaledPattern(s.pattern, s.patternOffset, width, 0);
    s.patternUnits = 0;
    // Still in the style's own units, unlike patternOffset, which has been scaled.
    s.rawPatternOffset = m_patternOffset;
    s.item = m_item.Get();
    s.capItem = m_capItem.Get();
    s.capFlags = m_capFlags;
    s.penScale = m_penScale;
    s.style = this;
    return s;
}

DWORD KvVectorPenStyle::GetSize() const
{
    return m_wordLayout ? GetSizeWordLayout() : GetSizeStandard();
}

void KvVectorPenStyle::Write(BYTE** cursor) const
{
    if (m_wordLayout)
        WriteWordLayout(cursor);
    else
        WriteStandard(cursor);
}

bool KvVectorPenStyle::Read(const BYTE** cursor, const BYTE* end)
{
    return m_wordLayout ? ReadWordLayout(cursor, end) : ReadStandard(cursor, end);
}

// The 34 bytes are the size word, class code, version, and seven four-byte fields: pattern count,
// units, offset, pen scale, flags, cap flags and second item kind. A style with two pattern values
// and no items takes 34 + 8 + 12 = 54.
DWORD KvVectorPenStyle::GetSizeStandard() const
{
    return 34 + 4 * static_cast<DWORD>(m_pattern.size()) + ItemBlockSize(RecordsItem(), m_item) +
           ItemBlockSize(RecordsCapItem(), m_capItem) + ItemBlockSize(RecordsSecondItem(), m_secondItem);
}

// Seven words make the 28 bytes. Two pattern values and an 18-byte item record give 28 + 8 + 13 =
// 49.
DWORD KvVectorPenStyle::GetSizeWordLayout() const
{
    // The item's record follows the kind word without its own size and kind, where the reader
    // has always expected its body.
    return 28 + 4 * static_cast<DWORD>(m_pattern.size()) + (RecordsItem() ? m_item->GetSize() - 5 : 0);
}

void KvVectorPenStyle::WriteStandard(BYTE** cursor) const
{
    // This also runs GetSize on each recorded item ahead of its Write, which the polygon item
    // needs because its shape blocks come from its last GetSize.
    PutU32(cursor, GetSizeStandard());
    *(*cursor)++ = kClassCode;
    *(*cursor)++ = kVersion;
    PutU32(cursor, static_cast<DWORD>(m_pattern.size()));
    for (float v : m_pattern)
        PutF32(cursor, v);
    PutU32(cursor, static_cast<DWORD>(m_patternUnits));
    PutF32(cursor, m_patternOffset);
    PutF32(cursor, m_penScale);
    PutU32(cursor, static_cast<DWORD>(m_flags));
    WriteItemBlock(cursor, RecordsItem(), m_item);
    PutU32(cursor, static_cast<DWORD>(m_capFlags));
    WriteItemBlock(cursor, RecordsCapItem(), m_capItem);
    PutU32(cursor, static_cast<DWORD>(m_secondItemKind));
    WriteItemBlock(cursor, RecordsSecondItem(), m_secondItem);
}

void KvVectorPenStyle::WriteWordLayout(BYTE** cursor) const
{
    const DWORD itemSize = RecordsItem() ? m_item->GetSize() : 0;
    PutU32(cursor, 1);
    PutU32(cursor, 28 + 4 * static_cast<DWORD>(m_pattern.size()) + (itemSize ? itemSize - 5 : 0));
    PutU32(cursor, static_cast<DWORD>(m_flags));
    PutU32(cursor, static_cast<DWORD>(m_pattern.size()));
    for (float v : m_pattern)
        PutF32(cursor, v);
    PutU32(cursor, static_cast<DWORD>(m_patternUnits));
    PutF32(cursor, m_patternOffset);
    // Kind 0 tells the reader that no item body follows.
    PutU32(cursor, itemSize ? m_item->GetKind() : 0);
    if (itemSize) {
        // An item can only write its whole record, so it goes to a scratch buffer first and is
        // copied from byte 5 on, without size and kind.
        std::vector<BYTE> record(itemSize);
        BYTE* p = record.data();
        m_item->Write(&p);
        std::memcpy(*cursor, record.data() + 5, itemSize - 5);
        *cursor += itemSize - 5;
    }
}

bool KvVectorPenStyle::ReadPattern(const BYTE** cursor, const BYTE* end)
{
    DWORD count;
    if (!GetU32(cursor, end, count))
        return false;
    // Checked before the resize, so a damaged count cannot ask for a huge allocation; dividing the
    // room avoids overflow in 4 * count. With 40 bytes left, at most 10 values pass.
    if (count > static_cast<size_t>(end - *cursor) / 4) {
        *cursor = end;
        return false;
    }
    m_pattern.resize(count);
    for (float& v : m_pattern)
        GetF32(cursor, end, v);
    // The comma expression below yields true whatever the units are, so units of 0 do not end the
    // chain before the offset is read.
    DWORD units;
    return GetU32(cursor, end, units) && (m_patternUnits = static_cast<LONG>(units), true) &&
           GetF32(cursor, end, m_patternOffset);
}

bool KvVectorPenStyle::ReadStandard(const BYTE** cursor, const BYTE* end)
{
    if (*cursor >= end)
        return false;
    const BYTE version = *(*cursor)++;
    if (!ReadPattern(cursor, end))
        return false;
    if (version > 1 && !GetF32(cursor, end, m_penScale))
        return false;
    // The three words reach the members only once every block has been read; the pattern and pen
    // scale may have changed already when a later field fails.
    DWORD flags, capFlags, secondKind;
    if (!GetU32(cursor, end, flags) || !KvReadPenItemBlock(cursor, end, m_item) || !GetU32(cursor, end, capFlags) ||
        !KvReadPenItemBlock(cursor, end, m_capItem) || !GetU32(cursor, end, secondKind) ||
        !KvReadPenItemBlock(cursor, end, m_secondItem))
        return false;
    m_flags = static_cast<LONG>(flags);
    m_capFlags = static_cast<LONG>(capFlags);
    m_secondItemKind = static_cast<LONG>(secondKind);
    return true;
}

bool KvVectorPenStyle::ReadWordLayout(const BYTE** cursor, const BYTE* end)
{
    const BYTE* start = *cursor;
    DWORD first, size, flags, kind;
    if (!GetU32(cursor, end, first) || !GetU32(cursor, end, size) || !GetU32(cursor, end, flags))
        return false;
    m_flags = static_cast<LONG>(flags);
    if (!ReadPattern(cursor, end) || !GetU32(cursor, end, kind))
        return false;
    // For these kinds the record counts as read, the cursor stays behind the kind word and the
    // current item is kept.
    if (kind < 1 || kind > 4)
        return true;
    // The item's body follows the kind word and ends with the record.
    if (size < static_cast<DWORD>(*cursor - start) || size > static_cast<size_t>(end - start)) {
        *cursor = end;
        return false;
    }
    // Size counts from the first word, and the item may read no further than this even if the
    // buffer goes on.
    const BYTE* recordEnd = start + size;
    // These kinds drop the current item and skip the body unread.
    if (kind == 3 || kind == 4) {
        m_item.Release();
    } else {
        KvInterfacePtr<IKvVectorPenItem> item = KvNewPenItem(static_cast<BYTE>(kind));
        if (!item || !item->Read(cursor, recordEnd)) {
            *cursor = end;
            return false;
        }
        // Taken over only after a full read, so a failed one keeps the old item.
        m_item = item;
    }
    *cursor = recordEnd;
    return true;
}

// The name, tag and version are left out as well. Pattern values compare as floats, so 0.0 equals
// -0.0 here but not in IsEqual.
bool KvVectorPenStyle::operator==(const KvVectorPenStyle& o) const
{
    return m_flags == o.m_flags && m_capFlags == o.m_capFlags && m_secondItemKind == o.m_secondItemKind &&
           m_patternUnits == o.m_patternUnits && m_pattern == o.m_pattern && m_patternOffset == o.m_patternOffset &&
           m_penScale == o.m_penScale;
}
