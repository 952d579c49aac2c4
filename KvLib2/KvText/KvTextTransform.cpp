/*
 * Turns a font's size, resolution, stretch, slant and shear settings into a 2x2 matrix from design
 * units to pixels, and registers the font under that matrix as a type of the draw engine. The
 * setters store a value and mark the object modified; Update then rebuilds the matrix, registers
 * the type and keeps its id, and Apply selects that type. SetTransform and SetTransform3x3
 * multiply an outer transform into the matrix instead, so they belong after the setters and before
 * Update. The text measuring calls use the id as it stands and do not update it first. The manager
 * hands out transforms that have already been updated once.
 */
#include "KvText/KvTextTransform.h"

#include <cmath>

#include "KvText/KvFontEngine.h"

KV_DEFINE_GUID(IID_IKvTextTransform, 0xA6AEE542, 0x8215, 0x4A88, 0x86, 0x6D, 0x00, 0xFD, 0x69, 0x73, 0x9A, 0x33);
KV_DEFINE_GUID(IID_IKvTextTransformMan, 0xC92A61C6, 0x98FE, 0x4912, 0x88, 0x81, 0x25, 0x40, 0xEE, 0x6A, 0x8A, 0xE3);

// Starts at 12 points. With 96 dpi and 2048 units per em the unit scale is 96 / (2048 * 72) =
// 1/1536 and the size scale 12/1536 = 1/128, so the em is 16 pixels high. The zero matrix makes
// the first UpdateMatrix report a change for any size but zero.
KvTextTransform::KvTextTransform(IKvDrawText* drawText, SHORT fontId, SHORT unitsPerEm, SHORT dpi)
    : m_fontId(fontId),
      m_typeValue(0),
      m_unitsPerEm(unitsPerEm),
      m_slant(0),
      m_unitScale((float)dpi / ((float)unitsPerEm * 72.0f)),
      m_sizeScale(12.0f * m_unitScale),
      m_auxValue(0),
      m_shearX(0),
      m_shearY(0),
      m_scaleX(1),
      m_scaleY(1),
      m_widthFactor(1),
      m_matrix{0, 0, 0, 0},
      m_adjustXCopy(0),
      m_adjustYCopy(0),
      m_drawText(drawText, true),
      m_cachedTransform{1, 0, 0, 0, 1, 0, 0, 0, 1},
      m_cacheValid(false),
      m_stepValue(0),
      m_adjustY(0),
      m_adjustX(0),
      m_heightFactor(1),
      m_xSize(m_sizeScale),
      m_ySize(m_sizeScale)
{
}

// Gives the engine type back; an id of -1 means none was registered.
KvTextTransform::~KvTextTransform()
{
    if (m_id != -1 && m_drawText)
        m_drawText->RemoveType(m_id);
}

bool KvTextTransform::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<IKvTextTransform>(this, iid, IID_IKvTextTransform, out))
        return true;
    return KvDrawObject::QueryInterface(iid, out);
}

// Falls as the size grows: a size scale of 1/128 gives sqrt(2048) = 45.25, cut to 45.
LONG KvTextTransform::ComputeStepValue()
{
    return (LONG)std::sqrt(16.0 / m_sizeScale);
}

// Takes a two-hundredth of the negated type value, rounded to the nearest whole number: -156 gives
// floor(0.78 + 0.5) = 1, while -39 gives 0.
void KvTextTransform::ComputeAdjust(float& x, float& y)
{
    x = 0;
    y = (float)std::floor(-m_typeValue / 200.0 + 0.5);
}

// The negative sign marks a value derived from the size. A size scale of 1/32 gives 156.25, stored
// as -156.
void KvTextTransform::ComputeTypeValue()
{
    m_typeValue = (SHORT) - (SHORT)(m_sizeScale * 5000.0f);
}

// Shrinks the em by the y adjustment at both ends: 64 pixels with an adjustment of 1 give 62/64 =
// 0.96875.
void KvTextTransform::ComputeHeightFactor()
{
    const float h = m_unitsPerEm * m_sizeScale;
    m_heightFactor = (h - 2 * m_adjustY) / h;
    m_cacheValid = false;
}

void KvTextTransform::SetModified()
{
    KvDrawObject::SetModified();
    // Without this, SetTransform called again with the same elements would return early and keep a
    // matrix built from the old settings.
    m_cacheValid = false;
}

void KvTextTransform::Apply()
{
    Update();
    if (m_drawText)
        m_drawText->SelectType(m_id);
}

void KvTextTransform::SetResolution(const SHORT& dpi)
{
    const float old = m_unitScale;
    m_unitScale = (float)dpi / ((float)m_unitsPerEm * 72.0f);
    // Dividing by the old unit scale gives the points back, so the size in points survives the
    // change of resolution.
    m_sizeScale = m_sizeScale / old * m_unitScale;
    SetModified();
}

void KvTextTransform::SetSize(const float& points)
{
    m_sizeScale = points * m_unitScale;
    SetModified();
}

void KvTextTransform::SetTypeValue(const SHORT& value)
{
    // A derived value brought a step value, adjustments and a height factor with it; they are
    // reset before the caller's own value replaces it.
    if (m_typeValue < 0)
        ClearNegativeTypeValue();
    m_typeValue = value;
    SetModified();
}

void KvTextTransform::SetWidthFactor(const float& factor)
{
    m_widthFactor = factor;
    SetModified();
}

void KvTextTransform::SetAuxValue(const float& value)
{
    m_auxValue = value;
    SetModified();
}

void KvTextTransform::SetScale(const float& x, const float& y)
{
    m_scaleX = x;
    m_scaleY = y;
    SetModified();
}

void KvTextTransform::SetShear(const float& x, const float& y)
{
    m_shearX = x;
    m_shearY = y;
    SetModified();
}

// The order matters: the adjustment reads the new type value, and the height factor reads the new
// adjustment. SetSize and SetResolution do not repeat this, so call it again after them.
void KvTextTransform::SetTypeValueFromSize()
{
    ComputeTypeValue();
    m_stepValue = (SHORT)ComputeStepValue();
    m_adjustY = m_adjustX = 0;
    ComputeAdjust(m_adjustX, m_adjustY);
    ComputeHeightFactor();
    SetModified();
}

void KvTextTransform::ClearNegativeTypeValue()
{
    if (m_typeValue < 0) {
        m_typeValue = 0;
        m_stepValue = 0;
        m_adjustY = m_adjustX = 0;
        m_heightFactor = 1;
    }
    SetModified();
}

void KvTextTransform::ClearSlant()
{
    m_slant = 0;
    SetModified();
}

void KvTextTransform::SetSlant(const float& slant)
{
    m_slant = slant;
    SetModified();
}

// Measures with the type registered last, so changed settings count only after Update. Without an
// adapter the result is 0 and the box stays as it was.
LONG KvTextTransform::MeasureTextW(const BYTE& flag, const LONG& value, const char16_t* text, KvRect& box)
{
    return m_drawText ? m_drawText->MeasureTextW(flag, value, m_id, text, box) : 0;
}

LONG KvTextTransform::MeasureText(const BYTE& flag, const LONG& value, const char* text, KvRect& box)
{
    return m_drawText ? m_drawText->MeasureText(flag, value, m_id, text, box) : 0;
}

// Asks by font id, not by engine type, so the size and matrix are not passed on. The caller's
// record pointer is cleared first and stays null when there is no adapter.
SHORT KvTextTransform::GetCharAdvance(SHORT code, KvDrawGlyphMetrics** out)
{
    KvDrawGlyphMetrics* local = nullptr;
    KvDrawGlyphMetrics** record = out ? out : &local;
    *record = nullptr;
    if (!m_drawText)
        return 0;
    m_drawText->GetCharMetrics(m_fontId, code, record);
    return *record ? (*record)->advance : 0;
}

// Without a record it returns 0 and leaves the box untouched.
SHORT KvTextTransform::GetCharBox(SHORT code, KvRect& box)
{
    KvDrawGlyphMetrics* record = nullptr;
    SHORT advance = GetCharAdvance(code, &record);
    if (!record)
        return 0;
    box = KvRect(record->left, record->top, record->right, record->bottom);
    return advance;
}

void KvTextTransform::TransformPoint(float& x, float& y)
{
    const float m0 = (float)m_matrix[0], m1 = (float)m_matrix[1], m2 = (float)m_matrix[2], m3 = (float)m_matrix[3];
    // Both results are computed before either is stored, because each needs the old x and y.
    const float nx = m0 * x + m1 * y, ny = m2 * x + m3 * y;
    x = nx;
    y = ny;
}

// The caller gets a reference of its own and must release it; null when there is no adapter.
IKvDrawText* KvTextTransform::GetDrawText()
{
    IKvDrawText* p = m_drawText.Get();
    if (p)
        p->AddRef();
    return p;
}

bool KvTextTransform::UpdateMatrix()
{
    bool changed = false;
    const float sx = (float)((long double)m_scaleX * m_sizeScale * m_widthFactor);
    const float sy = (float)((long double)m_scaleY * m_sizeScale * m_heightFactor);
    if (m_xSize != sx) {
        m_xSize = sx;
        changed = true;
    }
    if (m_ySize != sy) {
        m_ySize = sy;
        changed = true;
    }
    // The getters return these copies, so a new adjustment becomes visible together with the
    // matrix that goes with it.
    m_adjustXCopy = m_adjustX;
    m_adjustYCopy = m_adjustY;
    const double a = (double)m_ySize * ((double)m_shearX + m_slant);
    const double b = -((double)m_xSize * m_shearY);
    // The matrix is compared too, not just the sizes: a slant or shear change leaves both sizes
    // alone, and an outer transform overwrites the matrix without touching them.
    if (changed || m_matrix[0] != m_xSize || m_matrix[1] != a || m_matrix[2] != b || m_matrix[3] != m_ySize) {
        m_matrix[0] = m_xSize;
        m_matrix[1] = a;
        m_matrix[2] = b;
        m_matrix[3] = m_ySize;
        changed = true;
        m_cacheValid = false;
    }
    m_modified = false;
    return changed;
}

bool KvTextTransform::ApplyOuter(const float* t)
{
    const float d = m_sizeScale * m_heightFactor;
    // Only size, width factor, height factor and slant enter here; the scale and shear settings do
    // not.
    const float s[9] = {m_sizeScale * m_widthFactor, m_slant * d, 0, 0, d, 0, 0, 0, 1};
    float p[9];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            p[r * 3 + c] = t[r * 3] * s[c] + t[r * 3 + 1] * s[3 + c] + t[r * 3 + 2] * s[6 + c];
    m_modified = false;
    // Elements 2 and 5 of the product, the translation, are dropped, since the matrix holds just
    // the 2x2 part.
    if (p[0] == m_matrix[0] && p[1] == m_matrix[1] && p[3] == m_matrix[2] && p[4] == m_matrix[3])
        return false;
    m_matrix[0] = p[0];
    m_matrix[1] = p[1];
    m_matrix[2] = p[3];
    m_matrix[3] = p[4];
    return true;
}

bool KvTextTransform::SetTransform(const KvMatrix4x4& transform)
{
    const float* t = transform.GetData();
    // Elements 0, 1, 4 and 5 are the upper left 2x2 of the 4x4 matrix; a change elsewhere, such as
    // in the translation, causes no rebuild.
    if (m_cacheValid && t[0] == m_cachedTransform[0] && t[1] == m_cachedTransform[1] &&
        t[4] == m_cachedTransform[3] && t[5] == m_cachedTransform[4]) {
        m_modified = false;
        return false;
    }
    m_cachedTransform[0] = t[0];
    m_cachedTransform[1] = t[1];
    m_cachedTransform[3] = t[4];
    m_cachedTransform[4] = t[5];
    m_cacheValid = true;
    return ApplyOuter(m_cachedTransform);
}

bool KvTextTransform::SetTransform3x3(const float* matrix)
{
    return matrix ? ApplyOuter(matrix) : false;
}

void KvTextTransform::Update()
{
    const SHORT old = m_id;
    if (!IsUpToDate())
        UpdateMatrix();
    SHORT v = 0;
    if (m_typeValue != 0) {
        double a = std::abs((int)m_typeValue);
        // The design length that spans the type value in pixels along x. It is sent through the
        // matrix along both axes and the shorter result counts: for -156 at size scale 1/32 and
        // height factor 0.96875 it is 4992, which maps to 156 and 151.125, so -151 goes to the
        // engine.
        const float f = (float)(a / (m_sizeScale * m_widthFactor));
        float x1 = f, y1 = 0;
        TransformPoint(x1, y1);
        if (x1 != f || y1 != 0) {
            float x2 = 0, y2 = f;
            TransformPoint(x2, y2);
            const double l1 = (double)x1 * x1 + (double)y1 * y1, l2 = (double)x2 * x2 + (double)y2 * y2;
            a = std::floor(std::sqrt(std::min(l1, l2)));
        }
        // Keeps the cast to SHORT in range; the sign is put back afterwards.
        a = std::min(a, 32767.0);
        v = (SHORT)(m_typeValue < 0 ? -a : a);
    }
    SHORT newId = m_drawText ? m_drawText->SetTypeTransform(m_fontId, v, m_matrix, true) : -1;
    // The new type is requested before the old one is removed. If the engine answers with the same
    // id, that type is still in use and must stay.
    if (newId != old) {
        SetId(newId);
        if (m_drawText && old != -1)
            m_drawText->RemoveType(old);
    }
    m_modified = false;
}

bool KvTextTransform::IsEqual(IKvUnknown* other)
{
    KvTextTransform* o = other ? dynamic_cast<KvTextTransform*>(other) : nullptr;
    return o && o->m_fontId == m_fontId && o->m_typeValue == m_typeValue && o->m_unitsPerEm == m_unitsPerEm &&
           o->m_slant == m_slant && o->m_unitScale == m_unitScale && o->m_sizeScale == m_sizeScale &&
           o->m_auxValue == m_auxValue && o->m_shearX == m_shearX && o->m_shearY == m_shearY &&
           o->m_scaleX == m_scaleX && o->m_scaleY == m_scaleY;
}

bool KvTextTransform::IsEngineTypeCurrent()
{
    if (m_id < 0 || !m_drawText || m_id != m_drawText->GetCurrentType())
        return false;
    SHORT font = 0, p1 = 0, p2 = 0, p3 = 0, p4 = 0, p5 = 0, p6 = 0;
    m_drawText->GetType(m_id, font, p1, p2, p3, p4, p5, p6);
    // The sixth value is the negative divisor of the matrix elements, so refusing zero and above
    // also prevents a division by zero when the call fills nothing in.
    if (p1 != m_typeValue || p6 >= 0)
        return false;
    const double d = p6;
    // The engine holds the elements as SHORT fractions, hence the tolerance. With p2 = 16 and p6 =
    // -2048 the element is 16/2048 = 0.0078125.
    return std::fabs(-p2 / d - m_matrix[0]) <= 0.0001 && std::fabs(-p3 / d - m_matrix[3]) <= 0.0001 &&
           std::fabs(-p4 / d - m_matrix[1]) <= 0.0001 && std::fabs(-p5 / d - m_matrix[2]) <= 0.0001;
}

IKvTextTransform* KvTextTransformMan::CreateTransform(const float& points, const SHORT& typeValue, const SHORT& dpi)
{
    if (!m_font)
        return nullptr;
    // A font of no units per em (never loaded) would divide by zero in every size.
    const SHORT unitsPerEm = (SHORT)m_font->GetEmHeight();
    if (!m_drawText || unitsPerEm <= 0)
        return nullptr;
    KvTextTransform* t = new KvTextTransform(m_drawText, m_font->GetId(), unitsPerEm, dpi);
    t->SetSize(points);
    t->SetTypeValue(typeValue);
    IKvTextTransform* result = static_cast<IKvTextTransform*>(t);
    result->AddRef();
    // Registers the engine type now, so the caller can measure at once. The reference taken above
    // is the caller's; the one from construction is dropped below.
    result->Update();
    t->Release();
    return result;
}

bool KvTextTransformMan::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<IKvTextTransformMan>(this, iid, IID_IKvTextTransformMan, out))
        return true;
    return KvDrawObjectMan::QueryInterface(iid, out);
}
