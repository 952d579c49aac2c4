// The gradient brush: a map brush whose map is the graduated fill's prepared rectangle; it hands
// the fill's descriptor to a gradient renderer chosen by the thread's renderer selector.
#pragma once

#include "KvGfxLib2/KvGfxBrushMapBase.h"
#include "KvGfxLib2/KvGfxFillGraduated.h"
#include "KvGfxLib2/KvGfxGradientMapper.h"

class KvGfxFillGraduated;

class KvGfxBrushGraduated : public KvGfxBrushMapBase, public virtual IKvGfxBrushGraduated {
public:
    KvGfxBrushGraduated();
    ~KvGfxBrushGraduated() override;

    bool Render(IKvGfxDrawTarget* target, const KvGfxDrawParams* params, BYTE rendererFlag) override;

    bool QueryInterface(const GUID& iid, void** out) override;
    void SetFill(const KvInterfacePtr<IKvGfxFill>& fill) override;

    // The renderer index of the last Render, or -1 when it painted nothing; for tests.
    int GetLastSpanIndex() const { return m_lastIndex; }

private:
    KvGfxFillGraduated* m_graduatedFill = nullptr;
    KvInterfacePtr<IKvGfxGradientMapper> m_selector;
    KvGfxGradientDescriptor m_descriptor;
    int m_lastIndex = -1;
};
