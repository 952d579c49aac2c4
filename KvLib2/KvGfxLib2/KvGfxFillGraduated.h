// The gradient fill: colour stops, a shape and its parameters. It builds a 1000-colour ramp from
// the stops and, for the rectangle to paint, the descriptor the gradient renderers read.
#pragma once

#include <vector>

#include "KvGfxLib2/KvGfxFill.h"
#include "KvGfxSpans/gradient/KvGfxGradientDescriptor.h"

// Keeps the gradient as one entry per stop in colours, positions and alphas, next to the shape,
// angle, centre and numeric parameters. The setters written inline here just store their value, so
// ramp and descriptor are brought up to date by separate calls to BuildRamp and PrepareDescriptor.
// Saving supports two record layouts: legacyFlag picks one for GetSize, Write, Read and ReadWithin
// alike, so it has to be set before any of them and stay unchanged between sizing a buffer and
// writing it.
class KvGfxFillGraduated : public KvGfxFill, public virtual IKvGfxFillGraduated {
public:
    KvGfxFillGraduated() = default;
    ~KvGfxFillGraduated() override;

    // The end comes from RecordEnd, so reading with and without a caller's limit runs through the
    // same parser.
    virtual void ReadLegacy(const BYTE** cursor) { ReadLegacyWithin(cursor, RecordEnd(*cursor, true)); }
    // 58 fixed bytes plus 8 for each stop, with no room for alphas: three stops take 58 + 24 = 82.
    virtual DWORD GetLegacySize() { return 58 + 8 * StopCount(); }
    virtual void WriteLegacy(BYTE** cursor);
    // Alphas add 4 bytes per stop only while they are switched on: three stops take 66 + 24 = 90
    // bytes, or 102 with alphas.
    virtual DWORD GetRecordSize() { return 66 + 8 * StopCount() + (useAlphas ? 4 * StopCount() : 0); }
    virtual void WriteRecord(BYTE** cursor);
    virtual void ReadRecord(const BYTE** cursor) { ReadRecordWithin(cursor, RecordEnd(*cursor, false)); }
    virtual KvGfxGradientDescriptor* GetDescriptor() { return &descriptor; }
    // length entries from one colour towards the other, stopping one step short of it.
    virtual void WriteRampSegment(DWORD** cursor, LONG length, COLORREF from, COLORREF to);

    bool QueryInterface(const GUID& iid, void** out) override;

    void CopyFrom(IKvGfxFill* source) override;
    KvInterfacePtr<IKvGfxFill> Clone() override;
    bool IsEqual(IKvGfxFill* other) override;
    KvInterfacePtr<IKvGfxBrush> CreateBrush() override;
    void SetLegacyFormat(BYTE legacy) override { legacyFlag = legacy; }

    DWORD GetSize() override { return legacyFlag ? GetLegacySize() : GetRecordSize(); }
    void Write(BYTE** cursor) override
    {
        if (legacyFlag)
            WriteLegacy(cursor);
        else
            WriteRecord(cursor);
    }
    void Read(const BYTE** cursor) override
    {
        if (legacyFlag)
            ReadLegacy(cursor);
        else
            ReadRecord(cursor);
    }
    void ReadWithin(const BYTE** cursor, const BYTE* end) override
    {
        if (legacyFlag)
            ReadLegacyWithin(cursor, end);
        else
            ReadRecordWithin(cursor, end);
    }
    void ReadLegacyWithin(const BYTE** cursor, const BYTE* end);
    void ReadRecordWithin(const BYTE** cursor, const BYTE* end);

    void PrepareDescriptor(const KvRect* rect) override;
    void BuildRamp() override;
    LONG GetColourCount() override { return StopCount(); }
    void SetColours(const COLORREF* colours, LONG count) override;
    void GetColours(COLORREF** out, LONG* count) override;
    void SetAngle(WORD degrees) override { angle = degrees; }
    WORD GetAngle() override { return angle; }
    void SetParam1(double value) override { param1 = float(value); }
    float GetParam1() override { return param1; }
    // Held as a float, which represents each WORD value exactly, so GetParam2 returns the same
    // whole number.
    void SetParam2(WORD value) override { param2 = float(value); }
    LONG GetParam2() override { return LONG(param2); }
    void SetParam3(double value) override { param3 = float(value); }
    float GetParam3() override { return param3; }
    // Also raises centreMode from its initial 0, so assigning the centre member directly does not
    // have the same effect.
    void SetCentre(const KvFloatPoint& value) override
    {
        centre = value;
        centreMode = 1;
    }
    KvFloatPoint* GetCentre(KvFloatPoint* out) override
    {
        *out = centre;
        return out;
    }
    void SetReverse(BYTE value) override { reverse = value; }
    BYTE GetReverse() override { return reverse; }
    LONG GetShape() override { return shape; }
    LONG GetPresetCode() override;
    void SetShape(LONG value) override { shape = value; }
    void SetPreset(LONG preset) override;
    void SetPositions(const LONG* values) override;
    void GetPositions(LONG** out, LONG* count) override;
    // Hands out the member itself, so a write through the pointer changes the fill.
    KvRect* GetRect() override { return &rect; }
    void SetUseAlphas(bool use) override;
    bool HasAlphas() override { return useAlphas != 0; }
    // Null while alphas are off, even if the array has entries. The pointer goes into the vector,
    // so a resize invalidates it.
    DWORD* GetAlphas() override { return useAlphas ? alphas.data() : nullptr; }

    // colours alone defines the number of stops; the other two arrays have to follow its size.
    LONG StopCount() const { return LONG(colours.size()); }

    BYTE legacyFlag = 0;
    KvGfxGradientDescriptor descriptor;
    // The stop arrays always hold one entry per stop: setting the colours resizes the positions
    // and alphas with them, so a ramp built before the positions are set never reads past them.
    std::vector<COLORREF> colours;
    std::vector<LONG> positions;
    LONG shape = KvGfxGradientSingleColour;
    WORD angle = 0;
    float param1 = 0, param2 = 0, param3 = 0;
    KvRect rect;
    KvFloatPoint centre{0.0f, 0.0f};
    BYTE reverse = 0;
    BYTE useAlphas = 0;
    std::vector<DWORD> alphas;
    LONG centreMode = 0;

private:
    void SanitisePositions();
    DWORD* m_ramp = nullptr;
};
