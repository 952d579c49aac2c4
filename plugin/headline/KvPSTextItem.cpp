/*
 * Turns a text and a font into one letter polygon per character. Measure adds up the advances,
 * LayOut scales them into positions and BuildLetters gives each member its outline there; the
 * group's Update then finds the ink bounds and centres the letters. SetFont and SetText decide
 * what is stale through the updated count and the kept outlines, and must match the member count
 * to the text before they update. Until a font supplies a transform, a text is only stored.
 */
#include "KvPSTextItem.h"

#include "KvApp/KvApp.h"
#include "KvText/KvFontEngine.h"
#include "KvUtil2/KvTransform.h"
#include "KvVector/KvPolygon.h"
#include "platform/win32/KvWinCodePage.h"

namespace {

const SHORT kRasterMode = 2;

}  // namespace

KvPSTextItem::~KvPSTextItem() = default;

void KvPSTextItem::SetFont(IKvTextFont* font)
{
    // A null font leaves the current one in place.
    if (!font)
        return;
    // The user count is separate from the reference, so the old font must lose its user while the
    // pointer still holds it.
    if (m_font)
        m_font->RemoveUser();
    m_font = KvInterfacePtr<IKvTextFont>(font, true);
    m_font->AddUser();
    // Kept outlines belong to the old font. With the updated count at zero, the Update below lays
    // out the whole text again.
    m_outlines.clear();
    SetUpdatedCount(0);
    // This comes before SetCount and Update, since measuring and building do nothing without a
    // transform.
    PrepareFontTransform();
    // A text given before the first font has had no letters yet.
    if (GetCount() != (int)m_text.size())
        SetCount((int)m_text.size());
    Update();
}

void KvPSTextItem::SetText(const char16_t* text)
{
    size_t n = 0;
    if (text)
        while (text[n])
            ++n;
    if (n == 0) {
        m_text.clear();
        m_outlines.clear();
        SetUpdatedCount(0);
    } else {
        // Going from HEAD to HEAT gives a common prefix of 3: three outlines are kept and only the
        // T is fetched.
        size_t k = 0;
        const size_t shorter = m_text.size() < n ? m_text.size() : n;
        while (k < shorter && m_text[k] == text[k])
            ++k;
        // Letters already waiting for a rebuild stay waiting: if the updated count is 0, setting
        // the same text again keeps it at 0.
        if (k == n && k == m_text.size()) {
            // The same text: nothing to build.
            if ((int)k > GetUpdatedCount())
                k = (size_t)GetUpdatedCount();
            SetUpdatedCount((int)k);
        } else {
            // The outlines of the common prefix are kept; every letter is laid out again from
            // them, as a text set at once is, rather than left where earlier centrings moved it.
            if (m_outlines.size() > k)
                m_outlines.resize(k);
            SetUpdatedCount(0);
        }
        // The text is stored before SetCount, which measures it when the headline shrinks.
        m_text.assign(text, n);
    }
    if (!m_transform) {
        // No font yet: nothing can be measured or outlined; the text waits for SetFont.
        if (n == 0)
            SetCount(0);
        return;
    }
    SetCount((int)n);
    Update();
}

void KvPSTextItem::SetAspect(bool aspect)
{
    if (aspect == m_aspect)
        return;
    m_aspect = aspect;
    // The letters are only marked stale here; the next Update lays them out from the outlines
    // already kept.
    SetUpdatedCount(0);
}

void KvPSTextItem::SetCount(int n)
{
    // Must be read before the base call, which changes the count.
    const bool shrinking = n < GetCount();
    KvPSTransformedPolygonGroup::SetCount(n);
    if (shrinking && m_transform) {
        KvFloatRect r;
        Measure(r);
        const float m0 = MatrixScale();
        m_measured = KvFloatRect(r.left * m0, r.top * m0, r.right * m0, r.bottom * m0);
    }
}

KvInterfacePtr<IKvPSPolygon> KvPSTextItem::CreateMember()
{
    KvPSTransformedPolygon* letter = new KvPSTransformedPolygon;
    IKvPSPolygon* p = nullptr;
    // The letter's creation reference is dropped once QueryInterface has taken another, which the
    // returned pointer adopts without adding one.
    letter->QueryInterface(IID_IKvPSPolygon, reinterpret_cast<void**>(&p));
    letter->Release();
    return KvInterfacePtr<IKvPSPolygon>(p);
}

void KvPSTextItem::PrepareFontTransform()
{
    // Released first, so each early return leaves it null, which the other methods read as having
    // no usable font.
    m_transform.Release();
    if (!m_font)
        return;
    KvInterfacePtr<IKvTextTransformMan> man(m_font->GetTransformMan());
    if (!man)
        return;
    KvPosition pos = nullptr;
    KvInterfacePtr<IKvUnknown> first(man->GetFirst(pos));  // the manager hands out a reference
    if (first) {
        first->QueryInterface(IID_IKvTextTransform, &m_transform);
    } else {
        const float points = 72.0f;
        const SHORT typeValue = 0, dpi = 96;
        // 72 points at 96 dots per inch make an em of 72 * 96 / 72 = 96 units.
        m_transform.Attach(man->CreateTransform(points, typeValue, dpi));
    }
    if (!m_transform)
        return;
    m_transform->UpdateMatrix();
    man->SelectObject(m_transform);
}

float KvPSTextItem::MatrixScale()
{
    const double* m = m_transform ? m_transform->GetMatrix() : nullptr;
    // The first matrix element is the horizontal scale that takes design units to outline units;
    // without a matrix the scale is 1.
    return m ? (float)m[0] : 1.0f;
}

char16_t KvPSTextItem::SpaceCharacter()
{
    const LONG requested = 0;
    char16_t space = u' ';
    // The Windows symbol code page maps its characters into the private use area, so the space of
    // a symbol font is U+F020, not U+0020.
    if (m_font && m_font->GetCodePage(requested) == (LONG)CP_SYMBOL)
        MultiByteToWideChar(CP_SYMBOL, 0, " ", 1, &space, 1);
    return space;
}

float KvPSTextItem::Measure(KvFloatRect& r)
{
    r = KvFloatRect();
    float total = 0.0f;
    const size_t n = m_text.size();
    if (n == 0 || !m_transform || !m_font)
        return 0.0f;
    m_advances.resize(n);
    // One x, y pair for the start of each letter and one more for the end of the text.
    m_positions.resize(2 * n + 2);
    const SHORT extra = m_transform->GetStepValue();
    const float slant = m_transform->GetSlant();
    const float spaceAdvance = (float)((USHORT)m_font->GetSpaceAdvance(nullptr) + extra);
    const char16_t space = SpaceCharacter();
    for (size_t i = 0; i < n; ++i) {
        const char16_t c = m_text[i];
        KvDrawGlyphMetrics* metrics = nullptr;
        USHORT advance = 0;
        if (c != space)
            advance = (USHORT)m_transform->GetCharAdvance((SHORT)c, &metrics);
        // A character without metrics takes the width of a space and leaves the top and bottom
        // alone.
        if (c == space || !metrics) {
            if (i == 0)
                r.left = 0.0f;
            r.right += spaceAdvance;
            total += spaceAdvance;
        } else {
            const float adv = (float)(advance + extra);
            if (i == 0) {
                r.left = metrics->left;
                r.top = metrics->top;
                r.bottom = metrics->bottom;
            } else {
                r.top = r.top < metrics->top ? r.top : metrics->top;
                r.bottom = r.bottom > metrics->bottom ? r.bottom : metrics->bottom;
            }
            // Letters before the last add their full advance, the last only its right edge:
            // advances 600 and 500 with a last right edge of 450 and no extra step give a right
            // side of 1050, while the total is 1100.
            if (i + 1 < n) {
                r.right += adv;
            } else {
                r.right += metrics->right;
                if (slant != 0.0f) {
                    r.right += slant * r.top;
                    r.left += slant * r.bottom;
                }
            }
            total += adv;
        }
        // Each entry is where the letter ends, and so where the next one starts.
        m_advances[i] = (LONG)total;
    }
    return total;
}

void KvPSTextItem::LayOut()
{
    // Needs the advances from Measure. With a scale of 0.05, advances of 600 and 1100 give x
    // positions 0, 30 and 55, the last being the end of the text.
    const float m0 = MatrixScale();
    m_positions[0] = 0.0f;
    m_positions[1] = 0.0f;
    for (size_t i = 0; i < m_text.size(); ++i) {
        m_positions[2 * i + 2] = m0 * (float)m_advances[i];
        m_positions[2 * i + 3] = 0.0f;
    }
}

void KvPSTextItem::BuildLetters()
{
    const int n = (int)m_text.size();
    if (n == 0 || !m_transform)
        return;
    KvInterfacePtr<IKvTextTransformMan> man(m_font->GetTransformMan());
    KvInterfacePtr<IKvDrawText> engine(m_transform->GetDrawText());  // handed out with a reference
    if (engine)
        engine->SetRasterMode(kRasterMode);
    const float one = 1.0f, minusOne = -1.0f;
    const float slant = m_transform->GetSlant();
    // The vertical scale is turned over only while outlines are fetched, and the slant changes
    // sign with it; both are set back after the loop.
    m_transform->SetScale(one, minusOne);
    if (m_transform->HasSlant()) {
        const float mirrored = -slant;
        m_transform->SetSlant(mirrored);
    }
    if (man)
        man->SelectObject(m_transform);

    KvPosition pos = m_members.GetHeadPosition();
    const char16_t space = SpaceCharacter();
    KvTransform mirror;
    mirror.Scale(1.0f, -1.0f, 1.0f);
    const KvMatrixList mirrorList = mirror.GetMatrixList();
    for (int i = 0; i < n && pos; ++i) {
        IKvPSPolygon* member = m_members.GetNext(pos);
        const KvFloatPoint p(m_positions[2 * (size_t)i], 0.0f);
        // Outlines are added in step with the letters, and a space adds a null, so an index means
        // the same letter in both lists. With 3 of 4 kept, only index 3 reaches the font.
        if ((size_t)i == m_outlines.size()) {
            // A letter not kept: its outline from the font, once.
            const char16_t c = m_text[(size_t)i];
            KvInterfacePtr<IKvPolygon> outline;
            KvApp* app = KvGetApp();
            if (c != space && engine && app && app->CreateInstance(CLSID_KvPolygon, IID_IKvPolygon, &outline, 0) &&
                outline) {
                engine->GetGlyphOutline((SHORT)c, outline);
                // Flips the sign of y: a point at (10, 40) moves to (10, -40).
                outline->Transform(mirrorList);
            } else {
                outline.Release();
            }
            m_outlines.push_back(outline);
        }
        // The member takes a copy: the kept outline stays as the font gave it.
        member->SetPolygon(m_outlines[(size_t)i].Get(), p);
    }

    const float unit = 1.0f;
    m_transform->SetScale(unit, unit);
    if (m_transform->HasSlant() || slant != 0.0f)
        m_transform->SetSlant(slant);
    // The matrix is brought up to date after the scale and slant are put back, because MatrixScale
    // reads it next in OnUpdate.
    m_transform->UpdateMatrix();
    if (man)
        man->SelectObject(m_transform);
    if (engine)
        engine->SetRasterMode(kRasterMode);
}

void KvPSTextItem::OnUpdate()
{
    KvFloatRect r;
    Measure(r);
    // Measure returns before sizing the position array when the text is empty, so LayOut would
    // have no element to write to.
    if (!m_text.empty()) {
        LayOut();
        BuildLetters();
    }
    const float m0 = MatrixScale();
    m_measured = KvFloatRect(r.left * m0, r.top * m0, r.right * m0, r.bottom * m0);
}

void KvPSTextItem::CentreOnOrigin()
{
    // Replaces the base version, which only offsets the transformed position; such an offset is
    // lost when the result is built from clones.
    const KvFloatPoint c = m_inkBounds.GetCenter();
    m_groupPosition = c;
    m_inkBounds.Offset(-c.x, -c.y);
    for (KvPosition pos = m_members.GetHeadPosition(); pos;) {
        IKvPSPolygon* member = m_members.GetNext(pos);
        KvInterfacePtr<IKvPS3DTransform> t;
        if (!member->QueryInterface(IID_IKvPS3DTransform, &t))
            continue;
        // The shift is set as a translation, and Update applies it to a copy of the outline. A
        // member without an outline keeps its position.
        t->SetTranslateX(-c.x);
        t->SetTranslateY(-c.y);
        member->Update();
        KvInterfacePtr<IKvPSTransformedPolygon> tp;
        if (member->QueryInterface(IID_IKvPSTransformedPolygon, &tp)) {
            KvFloatPoint p;
            tp->GetTransformedPosition(p);
            // Makes the moved outline the letter's source, so clones carry the centring with them.
            // SetPolygon also resets the parameters; otherwise the translation would be applied a
            // second time.
            tp->SetPolygon(tp->GetTransformedPolygon(), p);
        }
    }
}
