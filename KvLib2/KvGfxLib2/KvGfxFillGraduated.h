// The gradient fill: colour stops, a shape and its parameters. It builds a 1000-colour ramp from
// the stops and, for the rectangle to paint, the descriptor the gradient renderers read.
#pragma once

#include <vector>

#include "KvGfxLib2/KvGfxFill.h"

enum KvGfxGradientShape : LONG {
    KvGfxGradientLinear = 0,
    KvGfxGradientBox = 1,
    KvGfxGradientRadial = 2,
    KvGfxGradientAngular = 3,
    KvGfxGradientAngleSine = 4,
    KvGfxGradientSpiral = 5,
    KvGfxGradientTwirl = 6,
    KvGfxGradientRings = 7,
    KvGfxGradientSquaredRings = 8,
    KvGfxGradientSingleColour = 9,  // a fill made from one colour; drawn with the linear renderers
};

// Ramp entries are blue, green, red, 0 in memory: b | g << 8 | r << 16.
enum { KvGfxGradientRampLength = 1000, KvGfxGradientRampAllocated = 2000 };

// The geometry the gradient renderers read, word for word as the renderers number it (d[0] to
// d[20]). d[19] holds the ramp's address, which needs a pointer's width here: the record is
// sized by sizeof, never by a count of 32-bit words.
struct KvGfxGradientDescriptor {
    float radialScale = 0;     // d[0]: about 1 / distance from the centre to the farthest corner
    float radialFactor = 0;    // d[1]: parameter 1, or parameter 2 / 10 for rings
    float angularFactor = 0;   // d[2]: parameter 2
    float originX = 0;         // d[3]
    float originY = 0;         // d[4]
    float centreOffsetX = 0;   // d[5]: centre mode 1 only
    float centreOffsetY = 0;   // d[6]
    float angle = 0;           // d[7]: radians
    float linearScale = 0;     // d[8]: linear: 1 / extent along the direction
    float slope = 0;           // d[9]: linear: m; 0 horizontal, 0.1 vertical
    float inverseSlope = 0;    // d[10]: linear: 1 / m; 0 vertical
    float pointX = 0;          // d[11]
    float pointY = 0;          // d[12]
    float slopeFactor = 0;     // d[13]: linear: 1 / (m + 1 / m)
    float inverseWidth = 0;    // d[14]
    float radiusOffset = 0;    // d[15]: parameter 3
    LONG height = 0;           // d[16]
    LONG width = 0;            // d[17]
    LONG unused = 0;           // d[18]
    DWORD* ramp = nullptr;     // d[19]
    BYTE reverse = 0;          // d[20]
    BYTE pad[3] = {0, 0, 0};
};

class KvGfxFillGraduated : public KvGfxFill, public virtual IKvGfxFillGraduated {
public:
    KvGfxFillGraduated() = default;
    ~KvGfxFillGraduated() override;

    virtual void ReadLegacy(const BYTE** cursor) { ReadLegacyWithin(cursor, RecordEnd(*cursor, true)); }
    virtual DWORD GetLegacySize() { return 58 + 8 * StopCount(); }
    virtual void WriteLegacy(BYTE** cursor);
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
    void SetParam2(WORD value) override { param2 = float(value); }
    LONG GetParam2() override { return LONG(param2); }
    void SetParam3(double value) override { param3 = float(value); }
    float GetParam3() override { return param3; }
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
    KvRect* GetRect() override { return &rect; }
    void SetUseAlphas(bool use) override;
    bool HasAlphas() override { return useAlphas != 0; }
    DWORD* GetAlphas() override { return useAlphas ? alphas.data() : nullptr; }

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
