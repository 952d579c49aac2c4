// The solid-colour brush: packs the fill's colour into the destination format once per call and
// has the polygon renderer call one colour span routine per scan line.
#pragma once

#include "KvGfxLib2/KvGfxBrush.h"
#include "KvGfxSpans/colour/KvGfxColourSpan.h"

class KvGfxFillColour;

class KvGfxBrushColour : public KvGfxBrush, public virtual IKvGfxBrushColour {
public:
    KvGfxBrushColour() = default;
    ~KvGfxBrushColour() override = default;

    // The routine for a destination, or null for a depth the table has no column for.
    virtual KvGfxSpanCallback GetSpanRenderer(const KvGfxSurfaceDib* destination, bool destinationAlpha,
                                              bool replace, bool constantOpacity, const LONG* blendKind);
    // The slot GetSpanRenderer takes, or -1.
    static int GetSpanSlot(int depth, bool destinationAlpha, bool replace, bool constantOpacity, LONG blendKind,
                           bool mmx);

    bool QueryInterface(const GUID& iid, void** out) override;
    void SetFill(const KvInterfacePtr<IKvGfxFill>& fill) override;
    bool FillPolygon(IKvGfxDrawTarget* target, IKvPolygon* polygon, BYTE rendererFlag, const KvMatrixList* transform,
                     const KvGfxDrawParams* params, IKvAlphaSurface* mask, const KvPoint* maskOffset) override;
    bool FillLineData(IKvGfxDrawTarget* target, IKvAlphaSurface* coverage, const KvPoint* offset,
                      const KvGfxDrawParams* params) override;

    const KvGfxColourSpanContext& GetContext() const { return m_context; }

private:
    bool Fill(IKvGfxDrawTarget* target, IKvPolygon* polygon, BYTE rendererFlag, const KvMatrixList* transform,
              const KvGfxDrawParams* params, IKvAlphaSurface* mask, const KvPoint* maskOffset,
              IKvAlphaSurface* coverage, const KvPoint* offset);

    KvGfxColourSpanContext m_context;
    KvGfxFillColour* m_colourFill = nullptr;
};
