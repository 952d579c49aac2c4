#include "KvText/KvTextStyle2.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "KvGfxLib2/KvDIBAlphaSurface.h"
#include "KvGfxLib2/KvGfxDrawParams.h"
#include "KvText/KvFontEngine.h"
#include "KvText/KvRichTextChain.h"
#include "KvText/KvTextItem2.h"
#include "KvUtil2/KvMatrixList.h"

KV_DEFINE_GUID(IID_IKvTextStyle2, 0x4B0E2747, 0xC111, 0x4DAC, 0xA2, 0x68, 0xCC, 0xB6, 0xDD, 0x97, 0xAD, 0x23);
KV_DEFINE_GUID(IID_IKvTextStyle2Access, 0xB22F6910, 0xBA95, 0x41F5, 0xB4, 0x90, 0x9A, 0x35, 0x9D, 0x3C, 0x68, 0x91);
KV_DEFINE_GUID(IID_IKvLetterRenderItem, 0x65413B80, 0x8494, 0x42E4, 0xA1, 0x41, 0x0A, 0xC5, 0xBF, 0x75, 0x7F, 0x8E);

IKvUnknown* KvTextStyle2::Create(LONG_PTR)
{
    return KvHandOverInterface<IKvUnknown>(new (std::nothrow) KvTextStyle2, IID_IKvUnknown);
}

bool KvTextStyle2::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<IKvTextStyle2>(this, iid, IID_IKvTextStyle2, out))
        return true;
    if (KvAnswerInterface<IKvTextStyle2Access>(this, iid, IID_IKvTextStyle2Access, out))
        return true;
    return KvUnknown::QueryInterface(iid, out);
}

IKvTextStyle2* KvTextStyle2::CopyFromItem(IKvTextItem2* item)
{
    KvTextItem2* run = KvChainObject<KvTextItem2>(item);
    if (!run)
        return this;
    // A copy without characters keeps the run's font, size, scale, bold, italic, outline,
    // script position and glyph mode, and shares the font's transform.
    m_format.Attach(static_cast<KvTextItem2*>(new (std::nothrow) KvTextItem2(run, false)));
    if (m_format)
        m_format->SetStyleWords(run->GetStyleWord1(), run->GetStyleWord2());
    return this;
}

bool KvTextStyle2::UpdateFont()
{
    if (!m_format || !m_format->GetFont())
        return false;
    m_format->UpdateTransform(false);
    return m_format->GetTransform().Get() != nullptr;
}

void KvTextStyle2::GetGlyphBox(const SHORT& character, KvFloatRect* box)
{
    if (!box || !UpdateFont())
        return;
    IKvTextTransform* t = m_format->GetTransform();
    KvDrawGlyphMetrics* metrics = nullptr;
    t->GetCharAdvance(character, &metrics);
    if (!metrics)
        return;
    KvInterfacePtr<IKvTextFont> font = m_format->GetFont();
    float left = (float)metrics->left, right = (float)metrics->right;
    float top = -(float)font->GetAscentUnits(), bottom = -(float)font->GetDescentUnits();
    t->MultiplyByXSize(left);
    t->MultiplyByXSize(right);
    t->MultiplyByYSize(top);
    t->MultiplyByYSize(bottom);
    float margin = 2.0f;
    if (m_format->IsOutline())
        margin += t->GetSize() * 0.0416666f;
    if (m_format->IsItalic())
        right += top * -0.23f;
    *box = KvFloatRect(left - margin, top - margin, right + margin, bottom + margin);
}

void KvTextStyle2::DrawGlyph(IKvAlphaSurface* surface, const SHORT& character, const KvMatrix4x4* placement,
                             const KvFloatPoint* offset)
{
    if (!surface || !UpdateFont())
        return;
    IKvTextTransform* t = m_format->GetTransform();
    KvInterfacePtr<IKvDrawText> engine(t->GetDrawText());
    if (!engine)
        return;
    KvInterfacePtr<IKvTextTransformMan> man(m_format->GetFont()->GetTransformMan());
    // The glyph is drawn under the placement's turn, scale and slant. The engine's matrix takes
    // design units, y up, to pixels counted with y up, and flips the rows itself; the placement
    // works on the page, y down. Handed over as it is, a turn would go the other way (a quarter
    // turn puts the glyph on the far side of its origin, outside the coverage made for it): the
    // turn is given in the engine's sense, its two cross terms negated. Only the 2x2 part is read.
    bool placed = false;
    if (placement) {
        KvMatrix4x4 engineSense(*placement);
        float* m = engineSense.GetData();
        m[1] = -m[1];
        m[4] = -m[4];
        placed = t->SetTransform(engineSense);
    }
    if (man)
        man->SelectObject(t);
    else
        engine->SelectType(t->GetId());
    const float px = placement ? placement->GetData()[3] : 0.0f, py = placement ? placement->GetData()[7] : 0.0f;
    const KvRect area = *surface->GetRect();
    surface->FillRect(area, 255);
    if (KvGfxSurfaceDib* dib = surface->LockDib(&area, false, false)) {
        const LONG rows = area.bottom - area.top;
        KvDrawSurfaceRecord record{dib->bits, dib->pitch, rows, dib->pitch};
        const SHORT zero = 0, format = 8, option = 1;
    SHORT right, down;
    KvWholeSurfaceClip(dib->pitch, rows, right, down);
        engine->SetOutputSurface(&record, zero, zero, right, down, format, option);
        const SHORT rasterMode = 2;
        engine->SetRasterMode(rasterMode);
        // The glyph's origin lies at minus the offset from the box centre, at the sub-pixel part
        // of the placement's translation.
        const float ox = offset ? offset->x : 0.0f, oy = offset ? offset->y : 0.0f;
        const float x = px - std::floor(px) - (float)area.left - ox, y = py - std::floor(py) - (float)area.top - oy;
        engine->DrawGlyphEx(x, y, character, m_format->GetGlyphMode());
        surface->UnlockDib();
    }
    // The transform is shared by every run and style of the font: it is given back its own
    // matrix, so that what is measured or drawn next is not turned by this letter's placement.
    if (placed && t->UpdateMatrix() && man)
        man->SelectObject(t);
}

KvInterfacePtr<IKvTextFont> KvTextStyle2::GetFont()
{
    return m_format ? m_format->GetFont() : KvInterfacePtr<IKvTextFont>();
}

SHORT* KvTextStyle2::GetFlags(BYTE& bold, BYTE& italic, BYTE& outline, SHORT& scriptPosition)
{
    bold = m_format && m_format->IsBold();
    italic = m_format && m_format->IsItalic();
    outline = m_format && m_format->IsOutline();
    scriptPosition = m_format ? m_format->GetScriptPosition() : 0;
    return &scriptPosition;
}

float KvTextStyle2::GetSize()
{
    return m_format ? m_format->GetSize() : 0.0f;
}

KvLetterRenderItem::KvLetterRenderItem()
    : m_coverage(static_cast<IKvAlphaSurface*>(new (std::nothrow) KvDIBAlphaSurface), false)
{
    if (m_coverage)
        m_coverage->SetOption(1);
}

KvLetterRenderItem::~KvLetterRenderItem() = default;

IKvUnknown* KvLetterRenderItem::Create(LONG_PTR)
{
    return KvHandOverInterface<IKvUnknown>(new (std::nothrow) KvLetterRenderItem, IID_IKvUnknown);
}

bool KvLetterRenderItem::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<IKvLetterRenderItem>(this, iid, IID_IKvLetterRenderItem, out))
        return true;
    return KvUnknown::QueryInterface(iid, out);
}

void KvLetterRenderItem::Set(const SHORT& character, const KvInterfacePtr<IKvTextStyle2>& style)
{
    m_character = character;
    m_style = style;
    if (m_style)
        m_style->GetGlyphBox(character, &m_box);
    m_position.Set((m_box.left + m_box.right) * 0.5f, (m_box.top + m_box.bottom) * 0.5f);
    m_box = KvFloatRect(m_box.left - m_position.x, m_box.top - m_position.y, m_box.right - m_position.x,
                        m_box.bottom - m_position.y);
    if (m_coverage)
        m_coverage->CreateAligned(m_box.GetOuterRect(), 255);
    m_dirty = true;
}

void KvLetterRenderItem::GetCharacter(SHORT* character, KvInterfacePtr<IKvTextStyle2>* style)
{
    if (character)
        *character = m_character;
    if (style)
        *style = m_style;
}

void KvLetterRenderItem::Render(IKvGfxDrawTarget* target, const KvMatrix4x4* placement, const KvGfxDrawParams* params,
                                IKvPolygon* shape)
{
    if (!target || !placement || !m_style || !m_fill || !m_coverage)
        return;
    if (!m_dirty && !(m_placement == *placement))
        m_dirty = true;
    const float* m = placement->GetData();
    const KvFloatPoint t(m[3], m[7]);
    const KvPoint origin((LONG)std::floor(t.x), (LONG)std::floor(t.y));
    const KvMatrixList list(*placement);
    if (m_dirty) {
        KvFloatPoint corners[4] = {{m_box.left, m_box.top}, {m_box.right, m_box.top}, {m_box.right, m_box.bottom},
                                   {m_box.left, m_box.bottom}};
        list.TransformPoints(corners, 4);
        KvFloatRect bounds(corners[0].x - t.x, corners[0].y - t.y, corners[0].x - t.x, corners[0].y - t.y);
        for (const KvFloatPoint& c : corners) {
            bounds.left = std::min(bounds.left, c.x - t.x), bounds.right = std::max(bounds.right, c.x - t.x);
            bounds.top = std::min(bounds.top, c.y - t.y), bounds.bottom = std::max(bounds.bottom, c.y - t.y);
        }
        bool recreated = false;
        m_coverage->Resize(bounds.GetOuterRect(), &recreated);
        KvFloatPoint p = m_position;
        list.TransformPoints(&p, 1);
        p.Set(p.x - t.x, p.y - t.y);
        m_style->DrawGlyph(m_coverage, m_character, placement, &p);
        m_placement = *placement;
        ++m_drawCount;
    }
    KvInterfacePtr<IKvGfxFill> fill = m_fill->Clone();
    if (!fill)
        return;
    // The coverage holds ink towards 0, as the runs' masks do.
    fill->SetFillRule(1);
    KvInterfacePtr<IKvGfxBrush> brush = fill->CreateBrush();
    if (brush) {
        if (shape)
            brush->FillPolygon(target, shape, 0, nullptr, params, m_coverage, &origin);
        else
            brush->FillLineData(target, m_coverage, &origin, params);
    }
    m_dirty = false;
}
