// Pen settings: width, how corners are joined, the fill that paints the stroke and the pen style,
// with their byte records in the standard layout and the word layout of older polyline blocks.
// They hold a fill, so they live with the fills, above the stroke geometry.
#pragma once

#include <memory>

#include "KvGfxLib2/KvGfxFillInterfaces.h"
#include "KvVector/KvVectorPenStyle.h"

class KvVectorPenProperties2 {
public:
    float width = 1.0f;
    float joinExtent = 0.0f;
    LONG joinKind = KV_JOIN_DEFAULT;
    KvInterfacePtr<IKvGfxFill> fill;
    std::shared_ptr<KvVectorPenStyle> style;

    float& GetWidth() { return width; }
    void SetWidth(const float& value) { width = value; }
    float& GetJoinExtent() { return joinExtent; }
    void SetJoinExtent(const float& value) { joinExtent = value; }
    LONG& GetJoinKind() { return joinKind; }
    // Any value is kept; the stroke takes one outside 0..3 as the default join.
    void SetJoinKind(const LONG& value) { joinKind = value; }
    KvInterfacePtr<IKvGfxFill> GetFill() const { return fill; }
    KvInterfacePtr<IKvGfxFill>& GetFillRef() { return fill; }
    // Fill and style are shared with the caller, not copied.
    void SetFill(KvInterfacePtr<IKvGfxFill> value) { fill = value; }
    void SetStyle(const std::shared_ptr<KvVectorPenStyle>& value) { style = value; }
    KvVectorPenStyle* GetStyle() const { return style.get(); }
    std::shared_ptr<KvVectorPenStyle>& GetStyleRef() { return style; }

    // Passed on to the fill and the style.
    void SetWordLayout(bool word);
    bool GetWordLayout() const { return m_wordLayout; }

    // How far the stroke reaches from the path: half the width, with miter joins how far the
    // corners may reach, or how far the style's cap shapes reach when that is more.
    float GetExtent() const;
    // A deep copy: its own fill and style.
    std::shared_ptr<KvVectorPenProperties2> Clone() const;
    // Takes the other's settings; this object keeps its own fill and style objects where it has
    // them, and gets copies where it has none.
    void CopyFrom(const KvVectorPenProperties2& other);
    // Same fill, style, join extent, width and join kind; a missing fill or style equals only a
    // missing one.
    bool IsEqual(const KvVectorPenProperties2& other) const;
    // True for no pen at all, else whether the pens differ.
    bool IsDifferent(const KvVectorPenProperties2* other) const { return !other || !IsEqual(*other); }
    // The style's pattern becomes {2w, -2w} in drawing units; without a style nothing changes.
    void SetDashFromWidth();
    // What the stroking engine reads; settings without a style stroke as the plain pen.
    KvVDPStrokeSettings GetStrokeSettings() const;

    // The record in the selected layout. Read starts at the version byte in the standard layout
    // (the holder has read size and class code) and at the size word in the word layout; false
    // when the record does not fit in the bytes up to end.
    DWORD GetSize() const;
    void Write(BYTE** cursor) const;
    bool Read(const BYTE** cursor, const BYTE* end);

private:
    DWORD GetFillSize() const;
    bool ReadStandard(const BYTE** cursor, const BYTE* end);
    bool ReadWordLayout(const BYTE** cursor, const BYTE* end);

    bool m_wordLayout = false;
};
