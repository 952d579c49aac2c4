/*
 * Pairs style objects with entries in the engine's style table. Creating a style adds its entry,
 * destroying it removes the entry, and setters only mark the object until Update() replaces the
 * entry. The manager makes styles for one KvDraw and admits nothing but styles to its list.
 */
#include "KvText/KvDrawStyle.h"

#include "KvText/KvDraw.h"

KV_DEFINE_GUID(IID_IKvDrawStyle, 0x6E930999, 0xD86F, 0x4379, 0xA7, 0xF0, 0xCB, 0x34, 0x57, 0x6B, 0xB3, 0x6A);
KV_DEFINE_GUID(IID_IKvDrawStyleMan, 0xBBD49CC2, 0x7EC5, 0x49A9, 0x90, 0xE5, 0xC7, 0x9B, 0xC0, 0xB6, 0x54, 0xC5);

IKvDrawStyle* KvDrawStyle::Create(KvDraw* draw, const SHORT& effect, const SHORT& parameter, const DWORD& colour,
                                  const SHORT& transparency)
{
    if (!draw)
        return nullptr;
    KvDrawStyle* style = new KvDrawStyle(draw);
    style->m_effect = effect;
    style->m_parameter = parameter;
    style->m_transparency = transparency;
    style->m_colour = colour;
    IKvDrawStyle* result = nullptr;
    SHORT id = style->AddToEngine();
    if (id >= 0) {
        style->SetId(id);
        style->m_modified = false;
        result = static_cast<IKvDrawStyle*>(style);
        // The caller's reference is taken before the construction reference is dropped below.
        // After a refusal that release is the last one and destroys the style.
        result->AddRef();
    }
    style->Release();
    return result;
}

KvDrawStyle::~KvDrawStyle()
{
    // A refused style still has id -1 and has no entry to remove.
    if (m_id >= 0 && m_draw)
        m_draw->RemoveStyle(m_id);
}

SHORT KvDrawStyle::AddToEngine()
{
    // Red is the lowest byte: colour 0x00FF8040 gives r = 64, g = 128, b = 255.
    const BYTE r = m_colour & 0xFF, g = (m_colour >> 8) & 0xFF, b = (m_colour >> 16) & 0xFF;
    return m_draw->AddStyle(m_effect, m_parameter, m_transparency, r, g, b);
}

void KvDrawStyle::SetEffect(const SHORT& effect, const SHORT& parameter)
{
    m_effect = effect;
    m_parameter = parameter;
    SetModified();
}
void KvDrawStyle::SetEffectCode(const SHORT& effect)
{
    m_effect = effect;
    SetModified();
}
void KvDrawStyle::SetParameter(const SHORT& parameter)
{
    m_parameter = parameter;
    SetModified();
}
void KvDrawStyle::SetColour(const DWORD& colour)
{
    m_colour = colour;
    SetModified();
}
void KvDrawStyle::SetTransparency(const SHORT& transparency)
{
    m_transparency = transparency;
    SetModified();
}

void KvDrawStyle::Apply()
{
    m_draw->SelectStyle(m_id);
}

void KvDrawStyle::Update()
{
    if (!m_modified)
        return;
    m_draw->RemoveStyle(m_id);
    // The engine may give a different id, and nothing is selected here, so a style in use needs
    // Apply() again.
    SetId(AddToEngine());
    m_modified = false;
}

bool KvDrawStyle::IsEqual(IKvUnknown* other)
{
    // The id stays out of the comparison, so a style not yet listed can match a listed one.
    KvDrawStyle* o = other ? dynamic_cast<KvDrawStyle*>(other) : nullptr;
    return o && o->m_effect == m_effect && o->m_parameter == m_parameter && o->m_transparency == m_transparency &&
           o->m_colour == m_colour;
}

bool KvDrawStyle::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<IKvDrawStyle>(this, iid, IID_IKvDrawStyle, out))
        return true;
    return KvDrawObject::QueryInterface(iid, out);
}

IKvDrawStyleMan* KvDrawStyleMan::Create(KvDraw* draw)
{
    KvDrawStyleMan* man = new KvDrawStyleMan(draw);
    IKvDrawStyleMan* result = static_cast<IKvDrawStyleMan*>(man);
    result->AddRef();
    man->Release();
    return result;
}

SHORT KvDrawStyleMan::Add(IKvUnknown* object)
{
    // Asked for only as a test of the type; the list keeps the IKvUnknown pointer.
    KvInterfacePtr<IKvDrawStyle> style;
    if (!object || !object->QueryInterface(IID_IKvDrawStyle, &style))
        return -1;
    return KvDrawObjectMan::Add(object);
}

void KvDrawStyleMan::RemoveAll()
{
    // The objects go first, while the ids their destructors pass to RemoveStyle still stand for
    // their own entries; the engine's table is emptied after that.
    KvDrawObjectMan::RemoveAll();
    if (m_draw)
        m_draw->RemoveAllStyles();
}

IKvDrawStyle* KvDrawStyleMan::CreateStyle(SHORT effect, const SHORT& parameter, const DWORD& colour,
                                          const SHORT& transparency)
{
    return KvDrawStyle::Create(m_draw, effect, parameter, colour, transparency);
}

bool KvDrawStyleMan::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<IKvDrawStyleMan>(this, iid, IID_IKvDrawStyleMan, out))
        return true;
    return KvDrawObjectMan::QueryInterface(iid, out);
}
