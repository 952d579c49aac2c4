// How a pen lays its stroke along a path, apart from width and paint: the style kind, the dash
// pattern with its offset and units, the pen scale and the cap flags, with its byte records in
// the standard layout and in the word layout of older polyline blocks.
#pragma once

#include <vector>

#include "KvVector/KvVectorDrawPen.h"
#include "platform/win32/KvWinTypes.h"

class KvVectorPenStyle {
public:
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

    bool operator==(const KvVectorPenStyle& o) const;

private:
    // Three empty item blocks of 4 bytes each.
    DWORD GetSizeStandard() const { return 46 + 4 * static_cast<DWORD>(m_pattern.size()); }
    DWORD GetSizeWordLayout() const { return 28 + 4 * static_cast<DWORD>(m_pattern.size()); }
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
