/*
 * Owns an effect's layer descriptors and its optional table of random values, and frees both with
 * the effect. Cloning copies them deeply, so a clone can outlive its source. The questions about
 * colours and the custom image are passed to the descriptors in turn, and the first yes settles
 * the answer.
 */
#include "KvPSTextEffect.h"

#include "platform/win32/KvWinKernel.h"
#include <new>

KvPSTextEffect::KvPSTextEffect() = default;

KvPSTextEffect::~KvPSTextEffect()
{
    while (m_descriptors.GetCount() > 0)
        delete m_descriptors.RemoveTail();
    delete[] m_randomValues;
}

void KvPSTextEffect::Build()
{
}

KvPSTextEffect* KvPSTextEffect::Clone()
{
    KvPSTextEffect* copy = new (std::nothrow) KvPSTextEffect;
    if (!copy)
        return nullptr;
    copy->m_displayName = m_displayName;
    copy->m_thumbnailId = m_thumbnailId;
    if (m_randomCount > 0 && m_randomValues) {
        // The values are copied rather than drawn again, so the clone looks the same. The count is
        // set only once the table exists, so a failed allocation leaves a clone with count 0 and
        // no table.
        copy->m_randomValues = new (std::nothrow) float[(size_t)m_randomCount];
        if (copy->m_randomValues) {
            copy->m_randomCount = m_randomCount;
            for (LONG i = 0; i < m_randomCount; ++i)
                copy->m_randomValues[i] = m_randomValues[i];
        }
    }
    // A descriptor that could not be copied is left out: a null entry would reach the layers.
    for (KvPosition pos = m_descriptors.GetHeadPosition(); pos;) {
        KvPSLayerDescriptor* d = m_descriptors.GetNext(pos);
        KvPSLayerDescriptor* c = d ? d->Clone() : nullptr;
        if (c)
            copy->m_descriptors.AddTail(c);
    }
    return copy;
}

bool KvPSTextEffect::AnyDescriptor(bool (KvPSLayerDescriptor::*query)())
{
    for (KvPosition pos = m_descriptors.GetHeadPosition(); pos;) {
        KvPSLayerDescriptor* d = m_descriptors.GetNext(pos);
        if (d && (d->*query)())
            return true;
    }
    return false;
}

bool KvPSTextEffect::UsesPrimaryColour()
{
    return AnyDescriptor(&KvPSLayerDescriptor::UsesColour1);
}

bool KvPSTextEffect::UsesSecondaryColour()
{
    return AnyDescriptor(&KvPSLayerDescriptor::UsesColour2);
}

bool KvPSTextEffect::UsesCustomImage()
{
    return AnyDescriptor(&KvPSLayerDescriptor::UsesCustomImage);
}

void KvPSTextEffect::SetRandomCount(int n)
{
    // The old table goes first and the count is cleared, so a zero or negative n leaves no table.
    delete[] m_randomValues;
    m_randomValues = nullptr;
    m_randomCount = 0;
    if (n <= 0)
        return;
    m_randomValues = new float[(size_t)n];
    m_randomCount = n;
    for (int i = 0; i < n; ++i)
        m_randomValues[i] = (float)((double)KvRand() / 32767.0);
}
