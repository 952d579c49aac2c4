// One font at one size and shape: the settings, the 2x2 matrix from design units to output
// pixels built from them, and the engine type of the font under that matrix; and the manager
// each font owns for its transforms.
#pragma once

#include "KvText/KvDrawObject.h"
#include "KvText/KvTextInterfaces.h"

// The setters change settings only. The matrix, the x and y sizes and the engine type id lag
// behind them until Update runs.
class KvTextTransform : public KvDrawObject, public virtual IKvTextTransform {
public:
    // Units per em must not be zero, since the scales divide by it; CreateTransform checks this
    // beforehand.
    KvTextTransform(IKvDrawText* drawText, SHORT fontId, SHORT unitsPerEm, SHORT dpi);
    ~KvTextTransform() override;

    // The four Compute steps are virtual, so a derived class can replace one formula while
    // SetTypeValueFromSize keeps their order.
    virtual LONG ComputeStepValue();
    virtual void ComputeAdjust(float& x, float& y);
    virtual void ComputeTypeValue();
    virtual void ComputeHeightFactor();

    void SetModified() override;
    void Apply() override;
    void Update() override;
    bool IsEqual(IKvUnknown* other) override;
    bool QueryInterface(const GUID& iid, void** out) override;

    void SetResolution(const SHORT& dpi) override;
    void SetSize(const float& points) override;
    void SetTypeValue(const SHORT& value) override;
    void SetWidthFactor(const float& factor) override;
    void SetAuxValue(const float& value) override;
    void SetScale(const float& x, const float& y) override;
    void SetShear(const float& x, const float& y) override;
    void SetTypeValueFromSize() override;
    bool HasNegativeTypeValue() override { return m_typeValue < 0; }
    void ClearNegativeTypeValue() override;
    void ClearSlant() override;
    void SetSlant(const float& slant) override;
    bool HasSlant() override { return m_slant != 0; }
    float GetSlant() override { return m_slant; }
    SHORT GetTypeValue() override { return m_typeValue; }
    // Returns points: 1/128 divided by 1/1536 is 12.
    float GetSize() override { return m_sizeScale / m_unitScale; }
    float GetWidthFactor() override { return m_widthFactor; }
    LONG MeasureTextW(const BYTE& flag, const LONG& value, const char16_t* text, KvRect& box) override;
    LONG MeasureText(const BYTE& flag, const LONG& value, const char* text, KvRect& box) override;
    SHORT GetCharAdvance(SHORT code, KvDrawGlyphMetrics** out) override;
    SHORT GetCharBox(SHORT code, KvRect& box) override;
    // Uses the x size of the last UpdateMatrix, with scale and width factor but without shear or
    // an outer transform.
    void MultiplyByXSize(float& value) override { value *= m_xSize; }
    // Uses the bare size scale, before any stretch, and follows SetSize at once.
    void MultiplyBySizeScale(float& value) override { value *= m_sizeScale; }
    // Needs an x size other than zero, so neither the scale nor the width factor may be 0.
    void DivideByXSize(float& value) override { value /= m_xSize; }
    void MultiplyByYSize(float& value) override { value *= m_ySize; }
    void DivideByYSize(float& value) override { value /= m_ySize; }
    bool SetTransform(const KvMatrix4x4& transform) override;
    bool SetTransform3x3(const float* matrix) override;
    void TransformPoint(float& x, float& y) override;
    // Gives the same result as TransformPoint, by the same plain arithmetic.
    void TransformPoint3DNow(float& x, float& y) override { TransformPoint(x, y); }
    SHORT GetStepValue() override { return m_stepValue; }
    float GetAdjustX() override { return m_adjustXCopy; }
    float GetAdjustY() override { return m_adjustYCopy; }
    const double* GetMatrix() override { return m_matrix; }
    IKvDrawText* GetDrawText() override;
    // The factor comes to dpi / 72: at 96 dpi 12 points become 16 pixels, whatever the font size.
    void PointsToPixels(float& value) override { value *= m_unitsPerEm * m_unitScale; }
    void PixelsToPoints(float& value) override { value /= m_unitsPerEm * m_unitScale; }
    bool UpdateMatrix() override;
    // Null from any settings change until the next SetTransform.
    const float* GetCachedTransform() override { return m_cacheValid ? m_cachedTransform : nullptr; }
    bool IsEngineTypeCurrent() override;

    float GetHeightFactor() const { return m_heightFactor; }
    float GetAdjustYSetting() const { return m_adjustY; }

private:
    // P = T x S with S built from the size, width and height factors and the slant.
    bool ApplyOuter(const float* t);

    SHORT m_fontId;
    // Zero means none, and negative values are what SetTypeValueFromSize derives; Update adapts
    // the number to the matrix before it goes to the engine.
    SHORT m_typeValue;
    SHORT m_unitsPerEm;
    // Added to the x shear in UpdateMatrix, so the two can cancel each other out.
    float m_slant;
    // Pixels per design unit at a size of one point.
    float m_unitScale;
    // Pixels per design unit at the current size, before scale, width and height factors.
    float m_sizeScale;
    float m_auxValue;
    float m_shearX, m_shearY;
    float m_scaleX, m_scaleY;
    float m_widthFactor;
    // Row by row: x' = m[0] * x + m[1] * y and y' = m[2] * x + m[3] * y. All zero until first
    // built.
    double m_matrix[4];
    float m_adjustXCopy, m_adjustYCopy;
    KvInterfacePtr<IKvDrawText> m_drawText;  // counted: a caller may keep a transform past its font
    // A 3x3 matrix by rows, of which SetTransform writes elements 0, 1, 3 and 4; the others keep
    // their identity values.
    float m_cachedTransform[9];
    bool m_cacheValid;
    SHORT m_stepValue;
    float m_adjustY, m_adjustX;
    // Stays 1 unless the type value is derived from the size.
    float m_heightFactor;
    float m_xSize, m_ySize;
};

class KvTextTransformMan : public KvDrawObjectMan, public virtual IKvTextTransformMan {
public:
    // Takes no references, so the manager must not be used once its font is gone.
    KvTextTransformMan(IKvTextFont* font, IKvDrawText* drawText) : m_font(font), m_drawText(drawText) {}
    IKvTextTransform* CreateTransform(const float& points, const SHORT& typeValue, const SHORT& dpi) override;
    bool QueryInterface(const GUID& iid, void** out) override;

private:
    IKvTextFont* m_font;       // the owning font, not counted
    IKvDrawText* m_drawText;  // the font's adapter; the font holds the reference
};
