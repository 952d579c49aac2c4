// The solid-colour fill: one COLORREF and how the paint meets the destination's alpha plane.
#pragma once

#include "KvGfxLib2/KvGfxFill.h"

class KvGfxFillColour : public KvGfxFill, public virtual IKvGfxFillColour {
public:
    KvGfxFillColour() { legacyFormat = 0; }
    ~KvGfxFillColour() override = default;

    // Record operations: the legacy form {class word, size word, 16-byte block} and the
    // current one (class 1, version 3).
    void ReadLegacyBase(const BYTE** cursor) override { ReadLegacy(cursor); }
    virtual void ReadLegacy(const BYTE** cursor) { ReadLegacyWithin(cursor, RecordEnd(*cursor, true)); }
    virtual DWORD GetLegacySize() { return 24; }
    virtual void WriteLegacy(BYTE** cursor);
    virtual DWORD GetRecordSize() { return 25; }
    virtual void WriteRecord(BYTE** cursor);
    virtual void ReadRecord(const BYTE** cursor) { ReadRecordWithin(cursor, RecordEnd(*cursor, false)); }

    bool QueryInterface(const GUID& iid, void** out) override;

    void CopyFrom(IKvGfxFill* source) override;
    KvInterfacePtr<IKvGfxFill> Clone() override;
    bool IsEqual(IKvGfxFill* other) override;
    KvInterfacePtr<IKvGfxBrush> CreateBrush() override;

    void SetColour(COLORREF value) override { colour = value; }
    COLORREF GetColour() override { return colour; }
    void SetAlpha(DWORD value) override { alpha = value; }
    DWORD GetAlpha() override { return alpha; }

    DWORD GetSize() override { return legacyFormat ? GetLegacySize() : GetRecordSize(); }
    void Write(BYTE** cursor) override
    {
        if (legacyFormat)
            WriteLegacy(cursor);
        else
            WriteRecord(cursor);
    }
    void Read(const BYTE** cursor) override
    {
        if (legacyFormat)
            ReadLegacy(cursor);
        else
            ReadRecord(cursor);
    }
    void ReadWithin(const BYTE** cursor, const BYTE* end) override
    {
        if (legacyFormat)
            ReadLegacyWithin(cursor, end);
        else
            ReadRecordWithin(cursor, end);
    }

    void ReadLegacyWithin(const BYTE** cursor, const BYTE* end);
    void ReadRecordWithin(const BYTE** cursor, const BYTE* end);

    COLORREF colour = 0;
    DWORD alpha = 0;      // carried to and from a graduated fill's first alpha; no brush reads it
    LONG alphaMode = 0;   // 2: leave the destination plane; 1 with blend kind 1: replace it
};
