/*
 * Builds a one-layer text effect from a name and a thumbnail id, reporting lack of memory as null
 * instead of an exception.
 */
#include "plugin/effects/KvPSPendingTextEffect.h"

#include <memory>
#include <new>

KvPSPendingTextEffect::KvPSPendingTextEffect(const char* displayName, LONG thumbnailId)
{
    SetThumbnailId(thumbnailId);
    SetDisplayName(displayName);
    auto face = std::make_unique<KvPSLayerDescriptor>();
    face->SetFilled(true);
    // The unique_ptr keeps the layer until AddDescriptor has returned, so an exception there still
    // frees it; release then leaves it to the effect.
    AddDescriptor(face.get());
    face.release();
}

KvPSTextEffect* KvPSPendingTextEffect::Create(const char* displayName, LONG thumbnailId) noexcept
{
    // The nothrow form covers only the effect's own allocation; make_unique in the constructor can
    // still throw bad_alloc, which must not leave a noexcept function.
    try {
        return new (std::nothrow) KvPSPendingTextEffect(displayName, thumbnailId);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
