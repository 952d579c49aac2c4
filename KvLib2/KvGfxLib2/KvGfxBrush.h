// Base of every brush kind: the fill it paints and the thread's shared polygon renderer.
#pragma once

#include <memory>

#include "KvGfxLib2/KvGfxFillInterfaces.h"

class IKvPolygonRenderer;

class KvGfxBrush : public KvUnknown, public virtual IKvGfxBrush {
public:
    KvGfxBrush();
    ~KvGfxBrush() override;

    bool QueryInterface(const GUID& iid, void** out) override;
    KvInterfacePtr<IKvGfxFill>* GetBrushObject() override { return std::addressof(m_fill); }

    // Effective opacity of one fill: the draw opacity applies once, and 255 is exact.
    static BYTE EffectiveOpacity(BYTE fillOpacity, LONG drawOpacity)
    {
        if (drawOpacity == 255)
            return fillOpacity;
        // Out-of-range opacities from callers are held to the scale rather than wrapped.
        const LONG p = drawOpacity < 0 ? 0 : drawOpacity > 255 ? 255 : drawOpacity;
        return BYTE((LONG(fillOpacity) * p) >> 8);
    }

protected:
    KvInterfacePtr<IKvPolygonRenderer> m_renderer;
    KvInterfacePtr<IKvGfxFill> m_fill;
};
