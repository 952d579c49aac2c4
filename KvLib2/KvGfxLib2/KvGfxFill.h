// Base of every fill kind: the attributes all kinds share, the common part of IKvGfxFill and the
// 7-byte base block of saved fill records.
#pragma once

#include "KvGfxLib2/KvGfxFillInterfaces.h"
#include "KvGfxLib2/KvGfxFillRecord.h"

// Class codes of saved fill records.
enum : BYTE {
    KvGfxFillRecordColour = 1,
    KvGfxFillRecordGraduated = 2,
};

class KvGfxFill : public KvUnknown, public virtual IKvGfxFill, public virtual IKvFileBuffer {
public:
    KvGfxFill() = default;
    ~KvGfxFill() override = default;

    // Reads the three-byte base block of version-1 records (opacity, fill rule, map flag).
    virtual void ReadLegacyBase(const BYTE** cursor);

    bool QueryInterface(const GUID& iid, void** out) override;

    void CopyFrom(IKvGfxFill* source) override;
    bool IsEqual(IKvGfxFill* other) override;
    void SetBlendKind(const LONG& kind) override { blendKind = kind; }
    LONG GetBlendKind() override { return blendKind; }
    void SetTag(const LONG& value) override { tag = value; }
    LONG GetTag() override { return tag; }
    void SetFillRule(BYTE rule) override { fillRule = rule; }
    bool GetOption() override { return false; }
    void SetOpacity(BYTE value) override
    {
        if (!opacityLock)
            opacity = value;
    }
    BYTE GetOpacity() override { return opacity; }
    void SetOpacityLock(BYTE lock) override { opacityLock = lock; }
    void SetLegacyFormat(BYTE legacy) override { legacyFormat = legacy; }
    void SetMapFlag(BYTE flag) override { mapFlag = flag; }
    BYTE GetMapFlag() override { return mapFlag; }

    // The base block alone: kinds without a record of their own save only this.
    DWORD GetSize() override { return 7; }
    void Write(BYTE** cursor) override;
    void Read(const BYTE** cursor) override;
    // Read with the record's end known; the kinds with records of their own override it. A
    // null end trusts the record.
    virtual void ReadWithin(const BYTE** cursor, const BYTE* end);

    // The end of a record whose version byte is at versionByte, from the size word that comes
    // five bytes before it; for legacy records pass the class word's address and legacy true.
    static const BYTE* RecordEnd(const BYTE* at, bool legacy);

    void WriteBase(KvGfxFillRecordWriter& w) const;
    void ReadBase(KvGfxFillRecordReader& r);

    // Shared by the kinds' CreateBrush: the thread's brush of the class, bound to this fill.
    KvInterfacePtr<IKvGfxBrush> CreateBrushOf(const GUID& brushClass);

    BYTE legacyFormat = 0;
    BYTE opacity = 255;
    BYTE fillRule = 0;
    BYTE mapFlag = 0;
    LONG blendKind = 0;
    LONG tag = 0;
    BYTE opacityLock = 0;
};

// Reads one fill record embedded in other data: a size word (0: no fill), a class code and the
// kind's block. The cursor always moves to the record's start plus its size, so unknown kinds
// and newer layouts are skipped whole. A size that is too small for the frame or runs past end
// stops the walk: false, nothing created, the cursor at end.
bool KvGfxReadFillRecord(const BYTE** cursor, const BYTE* end, KvInterfacePtr<IKvGfxFill>& out);
// Reads one legacy record {class word, size word, block}; class 0 is taken as colour when
// zeroIsColour is set (the layout of template pictures).
bool KvGfxReadLegacyFillRecord(const BYTE** cursor, const BYTE* end, KvInterfacePtr<IKvGfxFill>& out,
                               bool zeroIsColour);
