// A draw style: the engine's paint for text output (effect, parameter, transparency, colour),
// kept in step with the engine's style table; and the manager of one KvDraw's styles.
#pragma once

#include "KvText/KvDrawObject.h"

class KvDraw;

class KvDrawStyle : public KvDrawObject, public virtual IKvDrawStyle {
public:
    // Null when the engine refuses the style, also when there is no engine.
    static IKvDrawStyle* Create(KvDraw* draw, const SHORT& effect, const SHORT& parameter, const DWORD& colour,
                                const SHORT& transparency);
    ~KvDrawStyle() override;

    void GetEffect(SHORT& effect, SHORT& parameter) override
    {
        effect = m_effect;
        parameter = m_parameter;
    }
    SHORT& EffectRef() override { return m_effect; }
    SHORT& ParameterRef() override { return m_parameter; }
    DWORD& ColourRef() override { return m_colour; }
    void GetColour(DWORD& out) override { out = m_colour; }
    SHORT& TransparencyRef() override { return m_transparency; }
    void GetTransparency(SHORT& out) override { out = m_transparency; }
    void SetEffect(const SHORT& effect, const SHORT& parameter) override;
    void SetEffectCode(const SHORT& effect) override;
    void SetParameter(const SHORT& parameter) override;
    void SetColour(const DWORD& colour) override;
    void SetTransparency(const SHORT& transparency) override;

    void Apply() override;
    void Update() override;
    bool IsEqual(IKvUnknown* other) override;
    bool QueryInterface(const GUID& iid, void** out) override;

private:
    explicit KvDrawStyle(KvDraw* draw) : m_effect(0), m_parameter(0), m_transparency(0), m_colour(0), m_draw(draw) {}
    SHORT AddToEngine();

    SHORT m_effect;
    SHORT m_parameter;
    SHORT m_transparency;
    DWORD m_colour;
    KvDraw* m_draw;  // not counted: the KvDraw owns the manager that owns its styles
};

class KvDrawStyleMan : public KvDrawObjectMan, public virtual IKvDrawStyleMan {
public:
    static IKvDrawStyleMan* Create(KvDraw* draw);

    SHORT Add(IKvUnknown* object) override;
    void RemoveAll() override;
    IKvDrawStyle* CreateStyle(SHORT effect, const SHORT& parameter, const DWORD& colour,
                              const SHORT& transparency) override;
    bool QueryInterface(const GUID& iid, void** out) override;

private:
    explicit KvDrawStyleMan(KvDraw* draw) : m_draw(draw) {}
    KvDraw* m_draw;
};
