// The base of every text effect: a named list of layer recipes, bottom layer first. An effect
// class's constructor stores its thumbnail id and display name and runs its own Build, which
// appends the descriptors (AddDescriptor); the catalogue's objects are prototypes that are only
// cloned, and a clone is a plain KvPSTextEffect that renders exactly like its prototype.
#pragma once

#include "KvPSLayerDescriptor.h"
#include "KvUtil2/KvList.h"
#include "KvUtil2/KvString.h"

class KvPSTextEffect {
public:
    KvPSTextEffect();
    KvPSTextEffect(const KvPSTextEffect&) = delete;
    KvPSTextEffect& operator=(const KvPSTextEffect&) = delete;
    // Deletes the descriptors from the top layer down.
    virtual ~KvPSTextEffect();

    // Appends the effect's descriptors; the base appends none.
    virtual void Build();
    // A plain KvPSTextEffect with the same name, thumbnail, random table and copies of every
    // descriptor; null when allocation fails.
    virtual KvPSTextEffect* Clone();

    // The descriptors from the bottom layer to the top one.
    KvPosition GetHeadPosition() const { return m_descriptors.GetHeadPosition(); }
    KvPSLayerDescriptor* GetNext(KvPosition& pos) const { return m_descriptors.GetNext(pos); }
    LONG GetDescriptorCount() const { return m_descriptors.GetCount(); }

    // Which user inputs the effect uses, for the dialog's controls.
    bool UsesPrimaryColour();
    bool UsesSecondaryColour();
    bool UsesCustomImage();

    // A table of n random values r / 32767.0 of the 15-bit generator (none for n = 0).
    void SetRandomCount(int n);
    LONG GetRandomCount() const { return m_randomCount; }
    const float* GetRandomValues() const { return m_randomValues; }

    const KvString& GetDisplayName() const { return m_displayName; }
    LONG GetThumbnailId() const { return m_thumbnailId; }
    void SetDisplayName(const char* name) { m_displayName = name; }
    void SetThumbnailId(LONG id) { m_thumbnailId = id; }
    // Appends a descriptor on top; the effect owns it from then on.
    void AddDescriptor(KvPSLayerDescriptor* descriptor) { m_descriptors.AddTail(descriptor); }

protected:
    // True when the query answers true for any descriptor, bottom layer first.
    bool AnyDescriptor(bool (KvPSLayerDescriptor::*query)());

    KvList<KvPSLayerDescriptor*> m_descriptors;
    KvString m_displayName;
    LONG m_thumbnailId = 0;
    float* m_randomValues = nullptr;
    LONG m_randomCount = 0;
};
