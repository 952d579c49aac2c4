// Rendering a run into its 8-bit coverage mask through the font engine. The mask has a margin
// of 1 pixel left and right and 5 above and below the glyphs, starts at 255 everywhere and is
// inked towards 0; it is used again while it covers what is asked.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "KvGfxLib2/KvDIBAlphaSurface.h"
#include "KvGfxLib2/KvTemplateVector.h"
#include "KvText/KvFontEngine.h"
#include "KvText/KvTextItem2.h"
#include "KvUtil2/KvTransform.h"
#include "platform/win32/KvWinCodePage.h"

namespace {

// Positions 1 .. length - 1 from the advance table: x + a·d, y + c·d in single precision.
void PlaceAll(KvTextItem2& run, float x, float y, float a, float c, float* positions, const LONG* advances, LONG n)
{
    positions[0] = x;
    positions[1] = y;
    const bool horizontal = a != 0.0f && c == 0.0f;
    for (LONG i = 1; i < n; ++i) {
        const float d = (float)advances[i - 1];
        positions[2 * i] = x + a * d;
        positions[2 * i + 1] = horizontal ? y : y + c * d;
    }
    (void)run;
}

void Position(KvTextItem2& run, float x, float y, KvRefPairList* list)
{
    IKvTextTransform* t = run.GetTransform();
    const LONG n = run.GetText() ? (LONG)std::char_traits<char16_t>::length(run.GetText()) : 0;
    if (n > 0 && t && run.GetAdvanceTable() && run.GetGlyphPositions()) {
        const double* m = t->GetMatrix();
        PlaceAll(run, x, y, (float)m[0], (float)m[2], const_cast<float*>(run.GetGlyphPositions()),
                 run.GetAdvanceTable(), n);
        run.DrawGlyphs(list);
    }
    // A run without characters still underlines its trailing spaces.
    if (IKvLineItem2* line = run.GetLine())
        run.DrawUnderline(std::max(1.0f, line->GetUnderlineThickness()), list);
}

}  // namespace

// The packed forms compute each position with the same single-precision multiply and add as
// the x87 member, so all three give the same positions.
void KvTextGlyphPositionerX87(KvTextItem2& run, float x, float y, KvRefPairList* list)
{
    Position(run, x, y, list);
}

void KvTextGlyphPositioner3DNow(KvTextItem2& run, float x, float y, KvRefPairList* list)
{
    Position(run, x, y, list);
}

void KvTextGlyphPositionerSSE(KvTextItem2& run, float x, float y, KvRefPairList* list)
{
    Position(run, x, y, list);
}

IKvAlphaSurface* KvTextItem2::GetMask()
{
    IKvAlphaSurface* mask = m_mask.Get();
    if (mask)
        mask->AddRef();
    return mask;
}

float KvTextItem2::GetUnderlineLength()
{
    if (!m_underlinePen)
        return 0.0f;
    for (KvTextItem2* run = m_next; run; run = run->m_next)
        if (run->m_length != 0)
            return GetWidth();
    return m_textWidth + m_spacingTotal;
}

void KvTextItem2::GetMaskExtent(float& width, float& height)
{
    height = (float)m_boxHeight - m_inkAscent;
    width = (float)m_boxWidth;
    if (m_outline) {
        const float outlineExtra = m_transform ? m_transform->GetSize() * 0.0416666f : 0.0f;
        height += outlineExtra;
        width += outlineExtra;
    }
    if (m_italic)
        width += 0.23f * (float)m_boxHeight;
}

void KvTextItem2::UpdateMask()
{
    const float u = GetUnderlineLength();
    float w, h;
    GetMaskExtent(w, h);
    if (m_underlinePen && m_line) {
        float t = std::ceil(m_line->GetUnderlineThickness() + m_line->GetUnderlineOffset() + 5.0f + 5.0f);
        if (m_scriptPosition == 2)
            t -= m_offset.y;
        h = std::max(h, t);
        w = std::max(w, std::ceil(u));
    }
    DrawMask(KvRect(0, 0, (LONG)(std::ceil(w) + 1.0f + 1.0f), (LONG)(std::ceil(h + m_inkAscent) + 5.0f + 5.0f)));
}

void KvTextItem2::DrawMask(const KvRect& rect)
{
    if (!m_transform)
        return;
    KvInterfacePtr<IKvDrawText> engine(m_transform->GetDrawText());
    if (!engine)
        return;
    bool reuse = false;
    if (m_mask) {
        KvRect common;
        reuse = common.IntersectRects(*m_mask->GetRect(), rect) && common == rect;
    }
    if (!reuse) {
        KvInterfacePtr<IKvAlphaSurface> mask(static_cast<IKvAlphaSurface*>(new (std::nothrow) KvDIBAlphaSurface));
        if (!mask || !mask->CreateAligned(rect, 255)) {
            m_mask.Release();
            return;
        }
        mask->SetOption(1);
        m_mask = mask;
    }
    KvGfxSurfaceDib* dib = m_mask->LockDib(&rect, false, false);
    if (!dib) {
        m_mask.Release();
        return;
    }
    const KvRect* area = m_mask->GetRect();
    const LONG bottom = area->bottom;
    if (reuse)
        std::memset(dib->bits, 255, (size_t)bottom * (size_t)dib->pitch);
    KvDrawSurfaceRecord surface{dib->bits, dib->pitch, bottom, dib->pitch};
    const SHORT zero = 0, format = 8, option = 1;
    SHORT right, down;
    KvWholeSurfaceClip(dib->pitch, bottom, right, down);
    engine->SetOutputSurface(&surface, zero, zero, right, down, format, option);
    m_mask->UnlockDib();
}

void KvTextItem2::PlaceGlyphs(float& x, float& y)
{
    UpdateMask();
    m_glyphPositioner(*this, x + 1.0f, y + 5.0f, nullptr);
}

KvPoint KvTextItem2::Prepare(float& x, float& y, const KvFloatRect& clip, float extraWidth)
{
    // Runs of one font share its transform: it is brought to this run's size and style, and
    // made the engine's current type, before the glyphs are placed with its matrix.
    UpdateTransform(true);
    Measure();
    const float u = GetUnderlineLength();
    float w, h;
    GetMaskExtent(w, h);
    if (m_underlinePen && m_line) {
        h = std::max(h, std::ceil(m_line->GetUnderlineThickness() + m_line->GetUnderlineOffset() + m_inkAscent));
        w = std::max(w, std::ceil(GetWidth()));
    }
    const float minX = 0, minY = -m_inkAscent, maxX = w, maxY = h;
    const KvFloatPoint f(x - std::floor(x + minX), y - std::floor(y + minY));
    if (m_underlinePen && m_line) {
        m_underlineStart.Set(1.0f, std::ceil(m_line->GetUnderlineOffset()) + 5.0f + m_line->GetUnderlineThickness() / 2.0f);
        m_underlineEnd.Set(std::ceil(u + 1.0f) + 1.0f, m_underlineStart.y);
        m_underlineStart += f;
        m_underlineEnd += f;
    }
    m_maskPosition = KvPoint((LONG)(x - f.x - 1.0f), (LONG)(y - f.y - 5.0f));
    const KvRect rect(0, 0, (LONG)(std::ceil(maxX) - std::floor(minX)) + 3, (LONG)(std::ceil(maxY) - std::floor(minY)) + 11);
    // A run measured anew holds a reset record, which a drawing at (0, 0) without underline
    // would match: the mask's own flag tells the two apart, so that a run the text around it
    // only moved keeps its mask.
    if (m_maskCurrent && m_mask && !m_renderInfo.OffsetDiffers(f) && !m_renderInfo.WidthDiffers(u))
        return m_maskPosition;
    m_renderInfo.SetOffset(f).SetWidth(u);
    if (m_highlightFill)
        BuildBoxPolygon(f, x, clip, extraWidth);
    DrawMask(rect);
    m_glyphPositioner(*this, f.x + 1.0f, f.y + 5.0f, nullptr);
    m_rendered = true;
    m_maskCurrent = m_mask.Get() != nullptr;
    return m_maskPosition;
}

void KvTextItem2::DrawGlyphs(KvRefPairList* list)
{
    if (!m_text || !m_transform || !m_glyphPositions)
        return;
    const char16_t space = m_spaceString ? m_spaceString[0] : u' ';
    KvInterfacePtr<IKvDrawText> engine(m_transform->GetDrawText());
    if (!engine)
        return;
    m_firstGlyphPosition.Set(m_glyphPositions[0], m_glyphPositions[1]);
    const SHORT rasterMode = 2;
    if (list) {
        DrawGlyphOutlines(*engine, *list);
        return;
    }
    // Another run's transform may have become the engine's current type since this run was
    // measured: its glyphs are drawn in its own.
    engine->SelectType(m_transform->GetId());
    engine->SetRasterMode(rasterMode);
    for (LONG i = 0; i < m_length; ++i) {
        if (m_text[i] == space)
            continue;
        engine->DrawGlyphEx(m_glyphPositions[2 * i], m_glyphPositions[2 * i + 1], (SHORT)m_text[i], m_glyphMode);
    }
}

void KvTextItem2::DrawGlyphOutlines(IKvDrawText& engine, KvRefPairList& list)
{
    KvInterfacePtr<IKvTextTransformMan> man(m_font ? m_font->GetTransformMan() : nullptr);
    IKvTextTransform* t = m_transform.Get();
    const SHORT rasterMode = 2;
    engine.SetRasterMode(rasterMode);
    // The engine's outlines come out with y up: the transform draws them mirrored, and each
    // outline is mirrored back onto the pen position below.
    const float one = 1.0f, minusOne = -1.0f;
    const bool slanted = t->HasSlant();
    const float slant = t->GetSlant();
    t->SetScale(one, minusOne);
    if (slanted)
        t->SetSlant(-slant);
    if (man)
        man->SelectObject(t);

    KvVectorDraw& draw = KvSharedVectorDraw();
    std::shared_ptr<KvVectorPenProperties2> outlinePen;
    KvInterfacePtr<IKvGfxFill> glyphFill = m_textFill ? m_textFill->Clone() : KvInterfacePtr<IKvGfxFill>();
    if (glyphFill)
        glyphFill->SetFillRule(0);
    if (m_outline) {
        // Outline weight strokes each glyph with a pen as wide as the engine's effect value.
        outlinePen = KvVectorDraw::CreatePenProperties();
        outlinePen->SetStyle(std::make_shared<KvVectorPenStyle>());
        outlinePen->SetFill(glyphFill);
        outlinePen->SetWidth((float)t->GetTypeValue() / 100.0f);
        draw.SetPen(outlinePen);
        draw.SetBrush(KvInterfacePtr<IKvGfxFill>());
        draw.SetTargetDrawContext(&list);
    }
    const char16_t space = m_spaceString ? m_spaceString[0] : u' ';
    for (LONG i = 0; i < m_length; ++i) {
        if (m_text[i] == space)
            continue;
        KvInterfacePtr<IKvPolygon> glyph(static_cast<IKvPolygon*>(new (std::nothrow) KvPolygon()));
        if (!glyph)
            continue;
        engine.GetGlyphOutline((SHORT)m_text[i], glyph);
        KvTransform place;
        const float zero = 0.0f;
        place.Scale(one, minusOne, one);
        place.Translate(m_glyphPositions[2 * i], m_glyphPositions[2 * i + 1], zero);
        const KvMatrixList placeList = place.GetMatrixList();
        char name[2] = {0, 0};
        WideCharToMultiByte(0, 0, reinterpret_cast<LPCWSTR>(&m_text[i]), 1, name, 1, nullptr, nullptr);
        const size_t before = list.size();
        if (m_outline) {
            draw.Draw(glyph, placeList, KvGfxDrawParams());
            // A glyph without outline (an empty one) strokes nothing: no entry takes its name.
            if (list.size() > before && list.back().polygon)
                list.back().polygon->RenewPointIds();
        } else {
            glyph->Transform(placeList);
            KvRefPairEntry entry;
            entry.polygon = glyph;
            entry.fill = glyphFill ? glyphFill->Clone() : KvInterfacePtr<IKvGfxFill>();
            list.push_back(entry);
        }
        if (list.size() > before)
            list.back().name = name[0] ? std::string(1, name[0]) : std::string();
    }
    if (m_outline)
        KvReleaseVectorDraw(draw);
    t->SetScale(one, one);
    if (slanted)
        t->SetSlant(slant);
    t->UpdateMatrix();
    if (man)
        man->SelectObject(t);
    engine.SetRasterMode(rasterMode);
}
