#include "KvVector/KvVectorPenStyle.h"

#include <cstring>

using namespace KvRecordBytes;

namespace {

constexpr BYTE kClassCode = 1;
constexpr BYTE kVersion = 2;
// Flags whose style stamps its own item; the item block is recorded for them.
constexpr LONG kItemFlags = 0x48;

// An item block: u32 0, or an item's record of that many bytes. No item class is held yet, so a
// block is passed over whole by its size.
bool SkipItemBlock(const BYTE** cursor, const BYTE* end)
{
    const BYTE* start;
    const BYTE* blockEnd;
    return GetBlock(cursor, end, 5, &start, &blockEnd);
}

}  // namespace

namespace KvRecordBytes {

void PutU32(BYTE** cursor, DWORD v)
{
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
    if (size < minSize || size > static_cast<size_t>(end - *blockStart)) {
        *cursor = end;
        return false;
    }
    *blockEnd = *blockStart + size;
    *cursor = *blockEnd;
    return true;
}

}  // namespace KvRecordBytes

void KvVectorPenStyle::SetPattern(const float* values, LONG count, float offset, LONG units)
{
    m_pattern.assign(values, values + (count > 0 ? count : 0));
    m_patternOffset = offset;
    m_patternUnits = units;
}

void KvVectorPenStyle::SetDash(float length, float offset, LONG units)
{
    const float values[2] = {length, -length};
    SetPattern(values, 2, offset, units);
}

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

void KvVectorPenStyle::WriteStandard(BYTE** cursor) const
{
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
    PutU32(cursor, 0);  // item
    PutU32(cursor, static_cast<DWORD>(m_capFlags));
    PutU32(cursor, 0);  // cap shape item
    PutU32(cursor, static_cast<DWORD>(m_secondItemKind));
    PutU32(cursor, 0);  // second item
}

void KvVectorPenStyle::WriteWordLayout(BYTE** cursor) const
{
    PutU32(cursor, 1);
    PutU32(cursor, GetSizeWordLayout());
    PutU32(cursor, static_cast<DWORD>(m_flags));
    PutU32(cursor, static_cast<DWORD>(m_pattern.size()));
    for (float v : m_pattern)
        PutF32(cursor, v);
    PutU32(cursor, static_cast<DWORD>(m_patternUnits));
    PutF32(cursor, m_patternOffset);
    PutU32(cursor, 0);  // item kind: none
}

bool KvVectorPenStyle::ReadPattern(const BYTE** cursor, const BYTE* end)
{
    DWORD count;
    if (!GetU32(cursor, end, count))
        return false;
    if (count > static_cast<size_t>(end - *cursor) / 4) {
        *cursor = end;
        return false;
    }
    m_pattern.resize(count);
    for (float& v : m_pattern)
        GetF32(cursor, end, v);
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
    DWORD flags, capFlags, secondKind;
    if (!GetU32(cursor, end, flags) || !SkipItemBlock(cursor, end) || !GetU32(cursor, end, capFlags) ||
        !SkipItemBlock(cursor, end) || !GetU32(cursor, end, secondKind) || !SkipItemBlock(cursor, end))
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
    // An item after the kind word is passed over by the record's size.
    if (kind != 0 && size >= static_cast<DWORD>(*cursor - start)) {
        if (size > static_cast<size_t>(end - start)) {
            *cursor = end;
            return false;
        }
        *cursor = start + size;
    }
    return true;
}

bool KvVectorPenStyle::operator==(const KvVectorPenStyle& o) const
{
    return m_flags == o.m_flags && m_capFlags == o.m_capFlags && m_secondItemKind == o.m_secondItemKind &&
           m_patternUnits == o.m_patternUnits && m_pattern == o.m_pattern && m_patternOffset == o.m_patternOffset &&
           m_penScale == o.m_penScale;
}
