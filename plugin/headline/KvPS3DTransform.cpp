/*
 * Holds a letter's transform parameters and turns them into a matrix list for a polygon. The
 * setters keep a mask of the non-neutral parameters, and Apply does nothing while that mask is
 * zero.
 */
#include "KvPS3DTransform.h"

#include "KvUtil2/KvTransform.h"
#include "KvVector/KvPolygon.h"

KV_DEFINE_GUID(IID_IKvPS3DTransform, 0x59BFF387, 0x29DE, 0x436C, 0x8C, 0xE1, 0x7F, 0xAD, 0x2A, 0xCD, 0x76, 0x42);

KvPS3DTransform::KvPS3DTransform()
{
    KvPS3DTransform::Reset();
}

// Delegating first makes everything neutral, so the setters compare against known values.
KvPS3DTransform::KvPS3DTransform(const KvPS3DTransform& source) : KvPS3DTransform()
{
    SetTranslateX(source.m_translateX);
    SetTranslateY(source.m_translateY);
    SetShearX(source.m_shearX);
    SetShearY(source.m_shearY);
    SetScaleX(source.m_scaleX);
    SetScaleY(source.m_scaleY);
    SetRotateZ(source.m_rotateZ);
    SetRotateX(source.m_rotateX);
    SetRotateY(source.m_rotateY);
}

bool KvPS3DTransform::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<IKvPS3DTransform>(this, iid, IID_IKvPS3DTransform, out))
        return true;
    return KvUnknown::QueryInterface(iid, out);
}

void KvPS3DTransform::Reset()
{
    // Cleared together with the values, because Apply judges by the mask alone.
    m_mask = 0;
    m_translateX = m_translateY = 0.0f;
    m_shearX = m_shearY = 0.0f;
    m_scaleX = m_scaleY = 1.0f;
    m_rotateX = m_rotateY = m_rotateZ = 0.0f;
}

void KvPS3DTransform::Apply(IKvPolygon* polygon)
{
    if (m_mask == 0 || !polygon)
        return;
    KvTransform t;
    // The order matters, since these steps do not commute: translating last keeps the offset
    // unscaled and unrotated.
    t.Scale(m_scaleX, m_scaleY, 1.0f);
    t.Shear(m_shearX, m_shearY, false);
    t.Rotate(m_rotateX, m_rotateY, m_rotateZ, false);
    t.Translate(m_translateX, m_translateY, 0.0f);
    polygon->Transform(t.GetMatrixList());
}
