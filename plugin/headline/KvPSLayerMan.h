// Turns the current effect, the headline and the user's two colours into one composed image: a
// 24-bit surface with an alpha plane over the target area. It owns the effect copy and one layer
// per descriptor, shares the headline item's group, fits the headline with all its layers into
// the area, renders the layers that need it and composes them bottom-up.
#pragma once

#include "KvPSLayer.h"
#include "KvPSTextEffect.h"
#include "KvUtil2/KvList.h"

class KvPSLayerMan {
public:
    KvPSLayerMan() = default;
    KvPSLayerMan(const KvPSLayerMan&) = delete;
    KvPSLayerMan& operator=(const KvPSLayerMan&) = delete;
    virtual ~KvPSLayerMan();

    // Renders after a change (effect, headline, colours, size, keep aspect) and composes again.
    virtual void Update();
    virtual void SetKeepAspect(bool keep);
    virtual bool GetKeepAspect() { return m_keepAspect; }
    // The composed surface's rectangle; an empty rectangle before SetSize.
    virtual KvRect& GetRect(KvRect& out);

    // Takes ownership of the effect (null allowed) and makes one layer per descriptor.
    void SetEffect(KvPSTextEffect* effect);
    void SetTextItem(KvPSTransformedPolygonGroup* headline);
    void SetPrimaryColour(COLORREF colour);
    void SetSecondaryColour(COLORREF colour);
    // Recreates the composed surface over rect, also when rect is unchanged.
    void SetSize(const KvRect& rect);
    KvInterfacePtr<IKvGfxSurface> GetSurface() { return m_surface; }
    void Clear();
    // The scale that fits the union of the layers' bounds into the surface about its centre.
    void GetFitScale(float* scaleX, float* scaleY);

    KvPSTextEffect* GetEffect() const { return m_effect; }
    LONG GetLayerCount() const { return m_layers.GetCount(); }
    KvPSLayer* GetLayer(LONG index) const;
    bool IsDirty() const { return m_dirty; }

private:
    void RemoveLayers();
    void DestroySurface();
    void Compose();

    KvList<KvPSLayer*> m_layers;
    KvPSTextEffect* m_effect = nullptr;
    KvPSTransformedPolygonGroup* m_headline = nullptr;
    LONG m_headlineChangeCount = -1;
    COLORREF m_colour1 = 0;
    COLORREF m_colour2 = 0;
    bool m_dirty = true;
    // Whether the composed surface stands as the layers last rendered left it, and whether its
    // alpha plane is still as clear as it was made.
    bool m_composed = false;
    bool m_surfaceClear = false;
    KvInterfacePtr<IKvGfxSurface> m_surface;
    bool m_keepAspect = true;
};
