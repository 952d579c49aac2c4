// Five specialised layer recipes that fix in code part of what the general descriptor leaves to
// setters. A layer reaches them only through the base's virtual operations; what they add is
// reachable through their own types.
#pragma once

#include "KvPSLayerDescriptor.h"

// A filled layer that never draws a pen and never moves its letters.
class KvPSLayerDescriptorColourFill : public KvPSLayerDescriptor {
public:
    KvPSLayerDescriptorColourFill() = default;
    KvPSLayerDescriptorColourFill(const KvPSLayerDescriptorColourFill& source);
    ~KvPSLayerDescriptorColourFill() override;

    KvPSLayerDescriptor* Clone() override;
    KvVectorPenProperties2* GetPen() override { return nullptr; }
    IKvGfxFill* GetBrush() override;
    void CallLetterCallback(IKvPSPolygon*, LONG, LONG, const KvFloatRect*) override {}
    void CallGroupCallback(KvPSTransformedPolygonGroup*) override {}

    // A colour fill of colour1 (no reference handed out).
    virtual IKvGfxFill* BuildColourFill(COLORREF colour1, COLORREF colour2);
    virtual void Reserved38(COLORREF, COLORREF) {}
    virtual IKvGfxFill* BuildPatternFill() { return nullptr; }
    virtual LONG Reserved40() { return 0; }

protected:
    KvInterfacePtr<IKvGfxFillColour> m_colourFill;
    KvInterfacePtr<IKvGfxFill> m_kindBrush;  // the masking alpha fill the interior is painted with
};

// A pen-only layer with a pen width of its own (1.0 by default).
class KvPSLayerDescriptorColourPen : public KvPSLayerDescriptor {
public:
    KvPSLayerDescriptorColourPen() = default;
    KvPSLayerDescriptorColourPen(const KvPSLayerDescriptorColourPen& source);
    ~KvPSLayerDescriptorColourPen() override;

    KvPSLayerDescriptor* Clone() override;
    float GetExtent() override { return m_kindPenWidth * 0.5f; }
    void SetWidth(float width) override { m_kindPenWidth = width; }
    KvVectorPenProperties2* GetPen() override;
    IKvGfxFill* GetBrush() override { return nullptr; }
    void CallLetterCallback(IKvPSPolygon*, LONG, LONG, const KvFloatRect*) override {}
    void CallGroupCallback(KvPSTransformedPolygonGroup*) override {}

    virtual IKvGfxFill* BuildColourFill(COLORREF, COLORREF) { return nullptr; }
    virtual void Reserved38(COLORREF, COLORREF) {}
    virtual IKvGfxFill* BuildPatternFill() { return nullptr; }
    virtual LONG Reserved40() { return 0; }

    float GetKindPenWidth() const { return m_kindPenWidth; }

protected:
    KvInterfacePtr<IKvGfxFillColour> m_colourFill;
    KvPSPenPtr m_kindPen;
    float m_kindPenWidth = 1.0f;
};

// The pen-only layer with its own hue, lightness and saturation adjustment of colour 1.
class KvPSLayerDescriptorPrimaryColourPen : public KvPSLayerDescriptorColourPen {
public:
    KvPSLayerDescriptorPrimaryColourPen() = default;
    KvPSLayerDescriptorPrimaryColourPen(const KvPSLayerDescriptorPrimaryColourPen& source);
    ~KvPSLayerDescriptorPrimaryColourPen() override;

    KvPSLayerDescriptor* Clone() override;
    void SetHueShift(LONG degrees) override { m_kindHueShift = degrees; }
    void SetLightnessFactor(float factor) override { m_kindLightnessFactor = factor; }
    void SetSaturationFactor(float factor) override { m_kindSaturationFactor = factor; }
    // The letter and group callbacks are the base's again.
    void CallLetterCallback(IKvPSPolygon* letter, LONG index, LONG count, const KvFloatRect* textBounds) override
    {
        KvPSLayerDescriptor::CallLetterCallback(letter, index, count, textBounds);
    }
    void CallGroupCallback(KvPSTransformedPolygonGroup* group) override
    {
        KvPSLayerDescriptor::CallGroupCallback(group);
    }

    // A colour fill of colour1 after the kind's hue, saturation and lightness adjustment.
    IKvGfxFill* BuildColourFill(COLORREF colour1, COLORREF colour2) override;

protected:
    LONG m_kindHueShift = 0;
    float m_kindLightnessFactor = 0.0f;
    float m_kindSaturationFactor = 0.0f;
};

// The filled layer with a two-colour gradient.
class KvPSLayerDescriptorColourFillGradient : public KvPSLayerDescriptorColourFill {
public:
    KvPSLayerDescriptorColourFillGradient() = default;
    KvPSLayerDescriptorColourFillGradient(const KvPSLayerDescriptorColourFillGradient& source);
    ~KvPSLayerDescriptorColourFillGradient() override;

    KvPSLayerDescriptor* Clone() override;
    // The pen and the letter and group callbacks are the base's again.
    KvVectorPenProperties2* GetPen() override { return KvPSLayerDescriptor::GetPen(); }
    void CallLetterCallback(IKvPSPolygon* letter, LONG index, LONG count, const KvFloatRect* textBounds) override
    {
        KvPSLayerDescriptor::CallLetterCallback(letter, index, count, textBounds);
    }
    void CallGroupCallback(KvPSTransformedPolygonGroup* group) override
    {
        KvPSLayerDescriptor::CallGroupCallback(group);
    }

    // A gradient of the kind's shape and angle from colour1 to colour2.
    IKvGfxFill* BuildColourFill(COLORREF colour1, COLORREF colour2) override;
    virtual void SetGradientShape(int shape) { m_shape = shape; }
    virtual void SetGradientAngle(WORD angle) { m_angle = angle; }

    LONG GetGradientShape() const { return m_shape; }
    WORD GetGradientAngle() const { return m_angle; }

protected:
    KvInterfacePtr<IKvGfxFillGraduated> m_gradientFill;
    LONG m_shape = 0;
    WORD m_angle = 0;
};

// The filled layer with a pattern bitmap.
class KvPSLayerDescriptorColourTexture : public KvPSLayerDescriptorColourFill {
public:
    KvPSLayerDescriptorColourTexture() = default;
    KvPSLayerDescriptorColourTexture(const KvPSLayerDescriptorColourTexture& source);
    ~KvPSLayerDescriptorColourTexture() override;

    KvPSLayerDescriptor* Clone() override;
    // A blend-pattern fill of the pattern bitmap over the selection bounds; null when the bitmap
    // cannot be loaded.
    IKvGfxFill* BuildPatternFill() override;
    virtual void SetPatternId(int id) { m_patternId = id; }
    virtual void SetPatternStretch(bool stretch) { m_stretch = stretch; }
    virtual void SetPatternValue(int value) { m_patternValue1 = value; }
    virtual void SetPatternValues(BYTE second, int third)
    {
        m_patternValue2 = second;
        m_patternValue3 = third;
    }

    LONG GetPatternId() const { return m_patternId; }
    bool GetPatternStretch() const { return m_stretch; }

protected:
    KvInterfacePtr<IKvGfxFillAlphaEffect> m_patternFill;
    LONG m_patternId = 0;
    LONG m_patternValue1 = 0;
    bool m_stretch = false;
    BYTE m_patternValue2 = 0;
    LONG m_patternValue3 = 2;
};
