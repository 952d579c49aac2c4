// Brush settings: the fill that paints the inside of a polygon (null: not filled), and the brush
// slot that holds the settings the drawing engine fills with.
#pragma once

#include <memory>

#include "KvGfxLib2/KvGfxFillInterfaces.h"

// Settings copied from others take the other's fill: none drops this one; into a holder without
// one it is copied, so a later change of the other's fill does not reach here; otherwise this
// fill object stays and takes the other's settings.
inline void KvCopyFillSettings(KvInterfacePtr<IKvGfxFill>& to, const KvInterfacePtr<IKvGfxFill>& from)
{
    if (!from)
        to.Release();
    else if (!to)
        to = from->Clone();
    else if (to.Get() != from.Get())
        to->CopyFrom(from);
}

struct KvVectorBrushProperties {
    KvInterfacePtr<IKvGfxFill> fill;

    KvInterfacePtr<IKvGfxFill> GetFill() const { return fill; }
    KvInterfacePtr<IKvGfxFill>& GetFillRef() { return fill; }
    // Shared with the caller, not copied; a null fill removes it.
    void SetFill(KvInterfacePtr<IKvGfxFill> value) { fill = value; }
    void CopyFrom(const KvVectorBrushProperties& other) { KvCopyFillSettings(fill, other.fill); }
    // A copy with its own fill.
    std::shared_ptr<KvVectorBrushProperties> Clone() const
    {
        auto copy = std::make_shared<KvVectorBrushProperties>();
        copy->CopyFrom(*this);
        return copy;
    }
    // Equal fills; a missing fill equals only a missing one.
    bool IsEqual(const KvVectorBrushProperties& other) const
    {
        if (!fill || !other.fill)
            return !fill && !other.fill;
        return fill->IsEqual(other.fill);
    }
};

struct KvVectorDrawBrush {
    // The settings the engine fills with; a null holder turns filling off.
    std::shared_ptr<KvVectorBrushProperties> properties = std::make_shared<KvVectorBrushProperties>();
    // A fill of the brush's own, which no drawing reads.
    KvInterfacePtr<IKvGfxFill> ownFill;

    const std::shared_ptr<KvVectorBrushProperties>& GetProperties() const { return properties; }
    void SetProperties(const std::shared_ptr<KvVectorBrushProperties>& value) { properties = value; }
    KvInterfacePtr<IKvGfxFill>& GetFillRef() { return ownFill; }
    const KvInterfacePtr<IKvGfxFill>& GetFillRefConst() const { return ownFill; }
    void SetFill(const KvInterfacePtr<IKvGfxFill>& fill) { ownFill = fill; }
    // The own fill takes the other's settings; nothing happens when either has none.
    void CopyFrom(const KvVectorDrawBrush& other)
    {
        if (ownFill && other.ownFill && &other != this)
            ownFill->CopyFrom(other.ownFill);
    }
};

// Gives the vector library's class table the creators of the drawing classes that live here.
void KvInstallVectorDrawingClasses();
