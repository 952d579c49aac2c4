/*
 * Copies, compares and measures pen settings, turns them into stroke settings and stores them as
 * byte records. One flag selects between two record layouts, and SetWordLayout hands it on to the
 * fill and style so that the nested records match the outer one. GetSize, Write and the reader of
 * each layout describe the same bytes and have to be changed together.
 */
#include "KvGfxLib2/KvVectorPenProperties2.h"

#include "KvGfxLib2/KvGfxFill.h"
#include "KvGfxLib2/KvVectorBrushProperties.h"

using namespace KvRecordBytes;

namespace {

// Null when there is no fill or the fill offers no byte record; size and writing both treat the
// two cases as no fill.
KvInterfacePtr<IKvFileBuffer> FillBuffer(const KvInterfacePtr<IKvGfxFill>& fill)
{
    KvInterfacePtr<IKvFileBuffer> buffer;
    if (fill)
        fill->QueryInterface(IID_IKvFileBuffer, &buffer);
    return buffer;
}

// A word-layout record of no fill: a class code that names no fill and the 8 bytes of the frame,
// which the reader passes over.
constexpr DWORD kNoFillCode = 0xFFFFFFFFu;
constexpr DWORD kNoFillSize = 8;

}  // namespace

// Reaches only the fill and style held at this moment, so call it after they are set and before
// GetSize or Write.
void KvVectorPenProperties2::SetWordLayout(bool word)
{
    m_wordLayout = word;
    if (style)
        style->SetWordLayout(word);
    if (fill)
        fill->SetLegacyFormat(word ? 1 : 0);
}

float KvVectorPenProperties2::GetExtent() const
{
    float e = width * 0.5f;
    // Join kind 3 answers at once, without looking at the caps: width 4 and join extent 3 give 2 +
    // 3 = 5.
    if (joinKind == 3)
        return e + joinExtent;
    if (style && style->GetCapFlags() != 0 && style->GetCapShapeItem()) {
        float w = width;
        // With width 4, pen scale 2 and a cap item size of 6, w becomes 2 and the caps reach 6 * 2
        // * 0.5 = 6, more than the half width of 2. A zero scale is left out to avoid dividing by
        // it.
        if (style->GetItem() && style->GetPenScale() != 0.0f)
            w /= style->GetPenScale();
        const float s = style->GetCapShapeItem()->GetItemSize() * w * 0.5f;
        if (s > e)
            e = s;
    }
    return e;
}

std::shared_ptr<KvVectorPenProperties2> KvVectorPenProperties2::Clone() const
{
    // The layout flag is not copied, so the new object starts in the standard layout.
    auto copy = std::make_shared<KvVectorPenProperties2>();
    copy->width = width;
    copy->joinExtent = joinExtent;
    copy->joinKind = joinKind;
    if (fill)
        copy->fill = fill->Clone();
    if (style)
        copy->style = style->Clone();
    return copy;
}

void KvVectorPenProperties2::CopyFrom(const KvVectorPenProperties2& o)
{
    if (&o == this)
        return;
    width = o.width;
    joinExtent = o.joinExtent;
    joinKind = o.joinKind;
    KvCopyFillSettings(fill, o.fill);
    if (!o.style)
        style.reset();
    else if (!style)
        style = o.style->Clone();
    else
        style->Assign(*o.style);
}

bool KvVectorPenProperties2::IsEqual(const KvVectorPenProperties2& o) const
{
    // Presence is compared first, so the fills are compared only when both exist; the style check
    // works the same way. The layout flag plays no part in equality.
    if (fill.IsValid() != o.fill.IsValid() || (fill && !fill->IsEqual(o.fill)))
        return false;
    if (bool(style) != bool(o.style) || (style && !style->IsEqual(*o.style)))
        return false;
    return joinExtent == o.joinExtent && width == o.width && joinKind == o.joinKind;
}

void KvVectorPenProperties2::SetDashFromWidth()
{
    if (style)
        style->SetDash(width + width, 0.0f, 0);
}

KvVDPStrokeSettings KvVectorPenProperties2::GetStrokeSettings() const
{
    if (style)
        return style->GetStrokeSettings(width, joinKind, joinExtent);
    KvVDPStrokeSettings s;
    s.width = width;
    s.joinKind = joinKind;
    s.joinExtent = joinExtent;
    return s;
}

DWORD KvVectorPenProperties2::GetFillSize() const
{
    KvInterfacePtr<IKvFileBuffer> buffer = FillBuffer(fill);
    if (buffer)
        return buffer->GetSize();
    // A missing fill takes a single zero word in the standard layout, and a code and a size word
    // in the word layout.
    return m_wordLayout ? kNoFillSize : 4;
}

DWORD KvVectorPenProperties2::GetSize() const
{
    // The word layout always carries a style record (its reader expects one): a missing style
    // is written as the default style.
    const DWORD styleSize = style ? style->GetSize() : (m_wordLayout ? 28 : 4);
    // The fixed part is 18 bytes (size 4, class code 1, version 1, three values of 4) or 20 with a
    // 4-byte version and no class code. With neither fill nor style the record takes 18 + 4 + 4 =
    // 26 bytes, or 20 + 8 + 28 = 56.
    return (m_wordLayout ? 20 : 18) + GetFillSize() + styleSize;
}

// Nothing here checks for room: the caller provides GetSize() bytes at the cursor.
void KvVectorPenProperties2::Write(BYTE** cursor) const
{
    PutU32(cursor, GetSize());
    if (m_wordLayout) {
        PutU32(cursor, 1);
    } else {
        *(*cursor)++ = 1;  // class code
        *(*cursor)++ = 1;  // version
    }
    PutF32(cursor, width);
    PutF32(cursor, joinExtent);
    PutU32(cursor, static_cast<DWORD>(joinKind));
    if (KvInterfacePtr<IKvFileBuffer> buffer = FillBuffer(fill)) {
        buffer->Write(cursor);
    } else if (m_wordLayout) {
        PutU32(cursor, kNoFillCode);
        PutU32(cursor, kNoFillSize);
    } else {
        PutU32(cursor, 0);
    }
    if (style) {
        style->Write(cursor);
    } else if (m_wordLayout) {
        KvVectorPenStyle plain;
        plain.SetWordLayout(true);
        plain.Write(cursor);
    } else {
        PutU32(cursor, 0);
    }
}

bool KvVectorPenProperties2::Read(const BYTE** cursor, const BYTE* end)
{
    return m_wordLayout ? ReadWordLayout(cursor, end) : ReadStandard(cursor, end);
}

bool KvVectorPenProperties2::ReadStandard(const BYTE** cursor, const BYTE* end)
{
    if (*cursor >= end)
        return false;
    ++*cursor;  // version: any is accepted
    DWORD kind;
    // Read straight into the members, so a record that fails further on has already changed width
    // and join extent.
    if (!GetF32(cursor, end, width) || !GetF32(cursor, end, joinExtent) || !GetU32(cursor, end, kind))
        return false;
    // A stored 0xFFFFFFFF turns into -1 and so becomes the default join, as does 4 or more.
    joinKind = static_cast<LONG>(kind) >= 0 && static_cast<LONG>(kind) <= 3 ? static_cast<LONG>(kind)
                                                                            : KV_JOIN_DEFAULT;
    // The fill block; u32 0 keeps the held fill.
    if (end - *cursor >= 4 && **cursor == 0 && (*cursor)[1] == 0 && (*cursor)[2] == 0 && (*cursor)[3] == 0) {
        *cursor += 4;
    } else {
        KvInterfacePtr<IKvGfxFill> read;
        if (!KvGfxReadFillRecord(cursor, end, read))
            return false;
        if (read)
            fill = read;
    }
    // The style block: u32 0 keeps the held style, otherwise a new style reads it.
    const BYTE* start;
    const BYTE* blockEnd;
    // The minimum of 6 covers size, class code and one more byte, so the body at offset 5 lies
    // inside the block.
    if (!GetBlock(cursor, end, 6, &start, &blockEnd))
        return false;
    if (!blockEnd)
        return true;
    auto read = std::make_shared<KvVectorPenStyle>();
    const BYTE* body = start + 5;  // behind the size and the class code
    if (!read->Read(&body, blockEnd))
        return false;
    // Installed only after a complete read, so a failure leaves the held style in place.
    style = read;
    return true;
}

bool KvVectorPenProperties2::ReadWordLayout(const BYTE** cursor, const BYTE* end)
{
    // Kept because the record's size counts from its own size word.
    const BYTE* start = *cursor;
    DWORD size, version, kind;
    if (!GetU32(cursor, end, size) || !GetU32(cursor, end, version) || !GetF32(cursor, end, width) ||
        !GetF32(cursor, end, joinExtent) || !GetU32(cursor, end, kind))
        return false;
    // Smaller than the 20 fixed bytes or larger than what is left cannot be a record; the cursor
    // goes to the end so that nothing further is read from these bytes.
    if (size > static_cast<size_t>(end - start) || size < 20) {
        *cursor = end;
        return false;
    }
    const BYTE* recordEnd = start + size;
    joinKind = static_cast<LONG>(kind);
    KvInterfacePtr<IKvGfxFill> read;
    if (!KvGfxReadLegacyFillRecord(cursor, recordEnd, read, false))
        return false;
    // A record of no fill leaves the held fill as it was.
    if (read)
        fill = read;
    auto readStyle = std::make_shared<KvVectorPenStyle>();
    // Must precede Read, which parses by the style's own layout flag.
    readStyle->SetWordLayout(true);
    if (!readStyle->Read(cursor, recordEnd))
        return false;
    // The cursor then moves to the end the size word gave, passing over bytes the style did not
    // use.
    style = readStyle;
    *cursor = recordEnd;
    return true;
}
