// The nine parameters of one letter's transform (translation, shear, scale, rotation about three
// axes), a mask of those that differ from neutral, and a change notice to the owner. It is a
// virtual base of the headline's letters and groups; letter callbacks reach it by QueryInterface.
#pragma once

#include "KvUtil2/KvUnknown.h"

class IKvPolygon;

KV_DECLARE_GUID(IID_IKvPS3DTransform);

// Mask bits of the parameters that differ from their neutral value.
enum KvPS3DTransformMask : DWORD {
    KvPS3DTranslateX = 0x1,
    KvPS3DTranslateY = 0x2,
    KvPS3DScaleX = 0x4,
    KvPS3DScaleY = 0x8,
    KvPS3DShearX = 0x10,
    KvPS3DShearY = 0x20,
    KvPS3DRotateZ = 0x40,
    KvPS3DRotateY = 0x80,
    KvPS3DRotateX = 0x100,
};

class IKvPS3DTransform : public virtual IKvUnknown {
public:
    virtual void SetTranslateX(float value) = 0;
    virtual void SetTranslateY(float value) = 0;
    virtual void SetShearX(float value) = 0;
    virtual void SetShearY(float value) = 0;
    virtual void SetScaleX(float value) = 0;
    virtual void SetScaleY(float value) = 0;
    // Radians; about the axis perpendicular to the text.
    virtual void SetRotateZ(float value) = 0;
    virtual void SetRotateX(float value) = 0;
    virtual void SetRotateY(float value) = 0;
    // All parameters neutral, without a change notice.
    virtual void Reset() = 0;

protected:
    ~IKvPS3DTransform() = default;
};

class KvPS3DTransform : public virtual IKvPS3DTransform, public virtual KvUnknown {
public:
    KvPS3DTransform();
    // Takes the source's values through the setters, so the mask follows them.
    KvPS3DTransform(const KvPS3DTransform& source);
    KvPS3DTransform& operator=(const KvPS3DTransform&) = delete;
    ~KvPS3DTransform() override = default;

    bool QueryInterface(const GUID& iid, void** out) override;

    void SetTranslateX(float value) override { Set(m_translateX, value, 0.0f, KvPS3DTranslateX); }
    void SetTranslateY(float value) override { Set(m_translateY, value, 0.0f, KvPS3DTranslateY); }
    void SetShearX(float value) override { Set(m_shearX, value, 0.0f, KvPS3DShearX); }
    void SetShearY(float value) override { Set(m_shearY, value, 0.0f, KvPS3DShearY); }
    void SetScaleX(float value) override { Set(m_scaleX, value, 1.0f, KvPS3DScaleX); }
    void SetScaleY(float value) override { Set(m_scaleY, value, 1.0f, KvPS3DScaleY); }
    void SetRotateZ(float value) override { Set(m_rotateZ, value, 0.0f, KvPS3DRotateZ); }
    void SetRotateX(float value) override { Set(m_rotateX, value, 0.0f, KvPS3DRotateX); }
    void SetRotateY(float value) override { Set(m_rotateY, value, 0.0f, KvPS3DRotateY); }
    void Reset() override;

    // Scale, shear, rotation (with perspective when turned out of the plane), then translation;
    // a transform with every parameter neutral leaves the polygon untouched.
    virtual void Apply(IKvPolygon* polygon);
    // Called after a setter stored a different value; owners flag their cached outline stale.
    virtual void OnChanged() {}

    DWORD GetMask() const { return m_mask; }
    float GetTranslateX() const { return m_translateX; }
    float GetTranslateY() const { return m_translateY; }
    float GetShearX() const { return m_shearX; }
    float GetShearY() const { return m_shearY; }
    float GetScaleX() const { return m_scaleX; }
    float GetScaleY() const { return m_scaleY; }
    float GetRotateX() const { return m_rotateX; }
    float GetRotateY() const { return m_rotateY; }
    float GetRotateZ() const { return m_rotateZ; }

private:
    void Set(float& field, float value, float neutral, DWORD bit)
    {
        // Unordered (NaN) comparisons count as different, and a NaN is never neutral.
        if (!(value == field)) {
            field = value;
            OnChanged();
        }
        if (field == neutral)
            m_mask &= ~bit;
        else
            m_mask |= bit;
    }

    DWORD m_mask = 0;
    float m_translateX = 0.0f;
    float m_translateY = 0.0f;
    float m_shearX = 0.0f;
    float m_shearY = 0.0f;
    float m_scaleX = 1.0f;
    float m_scaleY = 1.0f;
    float m_rotateX = 0.0f;
    float m_rotateY = 0.0f;
    float m_rotateZ = 0.0f;
};
