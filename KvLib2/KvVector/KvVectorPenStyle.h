// How a pen lays its stroke along a path, apart from width and paint: the style kind, the dash
// pattern with its offset and units, the pen scale and the cap flags, with its byte records in
// the standard layout and in the word layout of older polyline blocks.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "KvVector/KvVectorDrawPen.h"
#include "KvVector/KvVectorPenItem.h"
#include "platform/win32/KvWinTypes.h"

// Style flags with a meaning of the style's own: the item is stamped (and recorded), and the
// pattern belongs to the style (and is copied).
constexpr LONG KV_PEN_STYLE_ITEM_FLAGS = 0x48;
constexpr LONG KV_PEN_STYLE_PATTERN_FLAGS = 0x4E;
// Cap flags: the cap shape item holds a start shape (at index 0) and an end shape.
constexpr LONG KV_PEN_CAP_START = 0x01;
constexpr LONG KV_PEN_CAP_END = 0x02;

class KvVectorPenStyle {
public:
    // Name, flags, then the pattern.
    void Init(const std::string& name, LONG flags, const float* values, LONG count, float offset, LONG units);
    const std::string& GetName() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }
    const std::string& GetPath() const { return m_path; }
    LONG GetVersion() const { return m_version; }
    DWORD GetTag() const { return m_tag; }
    void SetTag(DWORD tag) { m_tag = tag; }

    // Items are shared with the caller.
    void SetItem(const KvInterfacePtr<IKvVectorPenItem>& item) { m_item = item; }
    IKvVectorPenItem* GetItem() const { return m_item.Get(); }
    void SetCapShapeItem(const KvInterfacePtr<IKvVectorPenItem>& item) { m_capItem = item; }
    IKvVectorPenItem* GetCapShapeItem() const { return m_capItem.Get(); }
    void SetSecondItem(const KvInterfacePtr<IKvVectorPenItem>& item) { m_secondItem = item; }
    IKvVectorPenItem* GetSecondItem() const { return m_secondItem.Get(); }
    LONG GetSecondItemKind() const { return m_secondItemKind; }

    // The direction of a path at point index, measured from +y towards +x in [0, 2pi): mode 1
    // follows the chord to the next point, 2 the chord from the previous one, 3 the chord from
    // the previous to the next; 0 when the style has no cap flags.
    float GetCapAngle(const float* xs, const float* ys, LONG index, LONG count, LONG mode) const;
    // The other style's start (end) shape becomes this style's; without one, this style's goes.
    void SetStartCapFrom(const KvVectorPenStyle* other);
    void SetEndCapFrom(const KvVectorPenStyle* other);

    // Everything but the cap data and the layout flag; items are copied, not shared.
    void CopySettings(const KvVectorPenStyle& other);
    // CopySettings and the cap data.
    void Assign(const KvVectorPenStyle& other);
    std::shared_ptr<KvVectorPenStyle> Clone() const;
    // A style holding any item equals no style, itself included: items never compare equal.
    bool IsEqual(const KvVectorPenStyle& other) const;

    // The style's own ".vps" file: version, name, flags and pattern. Load answers false when the
    // file cannot be opened or is cut short; Save writes folder/<name>.vps and answers false when
    // the name would leave the folder or the file cannot be written whole.
    bool LoadFromFile(const char* path);
    bool SaveToFile(const char* folder);
    // Adds the shape of a vector shape file to the style's polygon item; a missing file, one that
    // does not read, or a style without a polygon item changes nothing.
    void LoadShape(const char* path);

    void SetFlags(LONG flags) { m_flags = flags; }
    LONG GetFlags() const { return m_flags; }
    void SetCapFlags(LONG flags) { m_capFlags = flags; }
    LONG GetCapFlags() const { return m_capFlags; }
    void SetPenScale(float scale) { m_penScale = scale; }
    float GetPenScale() const { return m_penScale; }
    void SetPatternOffset(float offset) { m_patternOffset = offset; }
    float GetPatternOffset() const { return m_patternOffset; }
    LONG GetPatternUnits() const { return m_patternUnits; }
    const std::vector<float>& GetPattern() const { return m_pattern; }
    void SetSecondItemKind(LONG kind) { m_secondItemKind = kind; }

    void SetPattern(const float* values, LONG count, float offset, LONG units);
    // The pattern {length, -length}.
    void SetDash(float length, float offset, LONG units);
    // The pattern and offset in the units asked for, scale being the pen width.
    void GetScaledPattern(std::vector<float>& values, float& offset, float scale, LONG units) const;

    // What the stroking engine reads of a pen with this style.
    KvVDPStrokeSettings GetStrokeSettings(float width, LONG joinKind, float joinExtent) const;

    void SetWordLayout(bool word) { m_wordLayout = word; }
    bool GetWordLayout() const { return m_wordLayout; }

    // The record in the layout the word layout flag selects. Read starts at the version byte in
    // the standard layout (the holder has read size and class code) and at the first word in the
    // word layout; it answers false, with the cursor at end, when the record runs past end.
    DWORD GetSize() const;
    void Write(BYTE** cursor) const;
    bool Read(const BYTE** cursor, const BYTE* end);

    // Same settings (items not compared); for tests of records.
    bool operator==(const KvVectorPenStyle& o) const;

private:
    // Three empty item blocks of 4 bytes each.
    DWORD GetSizeStandard() const;
    DWORD GetSizeWordLayout() const;
    bool RecordsItem() const { return (m_flags & KV_PEN_STYLE_ITEM_FLAGS) && m_item; }
    bool RecordsCapItem() const { return m_capFlags != 0 && m_capItem; }
    bool RecordsSecondItem() const { return m_secondItemKind == 8 && m_secondItem; }
    void WriteStandard(BYTE** cursor) const;
    void WriteWordLayout(BYTE** cursor) const;
    bool ReadStandard(const BYTE** cursor, const BYTE* end);
    bool ReadWordLayout(const BYTE** cursor, const BYTE* end);
    bool ReadPattern(const BYTE** cursor, const BYTE* end);

    bool m_wordLayout = false;
    LONG m_flags = 1;
    LONG m_capFlags = 0;
    LONG m_secondItemKind = 0;
    LONG m_patternUnits = 0;
    std::vector<float> m_pattern;
    float m_patternOffset = 0.0f;
    float m_penScale = 1.0f;
    KvInterfacePtr<IKvVectorPenItem> m_item;
    KvInterfacePtr<IKvVectorPenItem> m_capItem;
    KvInterfacePtr<IKvVectorPenItem> m_secondItem;
    std::string m_name;
    std::string m_path;
    LONG m_version = 1;
    DWORD m_tag = 0;
};

// Little-endian fields of byte records, each refusing to read past end.
namespace KvRecordBytes {
void PutU32(BYTE** cursor, DWORD v);
void PutF32(BYTE** cursor, float v);
bool GetU32(const BYTE** cursor, const BYTE* end, DWORD& v);
bool GetF32(const BYTE** cursor, const BYTE* end, float& v);
// A nested block led by its u32 size (this word included; 0: no block, 4 bytes). On success the
// cursor stands behind the block and blockEnd is where it ends (null for no block); a size
// below minSize or past end fails with the cursor at end.
bool GetBlock(const BYTE** cursor, const BYTE* end, DWORD minSize, const BYTE** blockStart, const BYTE** blockEnd);
}  // namespace KvRecordBytes
