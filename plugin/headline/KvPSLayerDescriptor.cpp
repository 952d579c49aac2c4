/*
 * Holds the settings of one layer as plain values and turns them into answers for the layer: its
 * reach, its table entries and its callback calls. Setters only store what they are given, so
 * nothing is drawn or rebuilt when they run. Copying is the involved part: values, callbacks and
 * the table pointer carry over, while the fills and the pen are duplicated so that two descriptors
 * can render independently.
 */
#include "KvPSLayerDescriptor.h"

#include <new>

KvPSLayerDescriptor::KvPSLayerDescriptor() = default;

// The member list is written by hand, so a new field must be added here too; otherwise clones
// silently fall back to its default.
KvPSLayerDescriptor::KvPSLayerDescriptor(const KvPSLayerDescriptor& source)
    : m_usesColour1(source.m_usesColour1),
      m_usesColour2(source.m_usesColour2),
      m_primaryFirst(source.m_primaryFirst),
      m_adjustColour1(source.m_adjustColour1),
      m_adjustColour2(source.m_adjustColour2),
      m_bounds(source.m_bounds),
      m_penWidth(source.m_penWidth),
      m_textureId(source.m_textureId),
      m_textureTile(source.m_textureTile),
      m_textureDepth(source.m_textureDepth),
      m_blendId(source.m_blendId),
      m_blendTile(source.m_blendTile),
      m_blendInvert(source.m_blendInvert),
      m_filled(source.m_filled),
      m_letterCallback(source.m_letterCallback),
      m_groupCallback(source.m_groupCallback),
      m_fillCallback(source.m_fillCallback),
      m_hueShift(source.m_hueShift),
      m_lightnessFactor(source.m_lightnessFactor),
      m_saturationFactor(source.m_saturationFactor),
      m_glowSpread(source.m_glowSpread),
      m_glowBlur(source.m_glowBlur),
      m_glowStrength(source.m_glowStrength),
      m_opacity(source.m_opacity),
      m_penKind(source.m_penKind),
      m_penParameter(source.m_penParameter),
      m_penStyleName(source.m_penStyleName),
      m_floatTable(source.m_floatTable),
      m_floatCount(source.m_floatCount)
{
    // A copy never shares a drawing object with its source: rendering one must not repaint the
    // other. The blend and texture fills are made again on first use.
    if (source.m_fill)
        m_fill = source.m_fill->Clone();
    // This has to come before the pen, which is tied to the copy's own alpha fill below.
    if (source.m_alphaFill)
        m_alphaFill = source.m_alphaFill->Clone();
    if (source.m_pen) {
        // Copying the pen properties copies only their pointers, so style and fill would still be
        // the source's objects; both are replaced next.
        m_pen = std::make_shared<KvVectorPenProperties2>(*source.m_pen);
        if (source.m_pen->style)
            m_pen->style = std::make_shared<KvVectorPenStyle>(*source.m_pen->style);
        m_pen->fill = m_alphaFill;
    }
}

KvPSLayerDescriptor::~KvPSLayerDescriptor() = default;

// Virtual because a derived kind must produce its own type: this version would cut a kind down to
// the base recipe.
KvPSLayerDescriptor* KvPSLayerDescriptor::Clone()
{
    return new (std::nothrow) KvPSLayerDescriptor(*this);
}

// Half the pen width counts, as the stroke straddles the outline, then the full spread and blur.
// Width 4, spread 3 and blur 2 give 2 + 5 = 7; an offset pen with parameter 1.5 makes it 8.5. The
// parameter of other pen kinds adds nothing.
float KvPSLayerDescriptor::GetExtent()
{
    float extent = m_penWidth * 0.5f + (float)(m_glowSpread + m_glowBlur);
    if (m_penKind == KvPenKindOffset)
        extent += m_penParameter;
    return extent;
}

void KvPSLayerDescriptor::SetPrimaryFirst(bool primaryFirst)
{
    m_primaryFirst = primaryFirst;
}

void KvPSLayerDescriptor::SetWidth(float width)
{
    m_penWidth = width;
}

// Leaves any stored style name in place, so a kind that takes its style by name still finds the
// one set earlier.
void KvPSLayerDescriptor::SetPenStyle(LONG kind, float parameter)
{
    m_penKind = kind;
    m_penParameter = parameter;
}

void KvPSLayerDescriptor::SetPenStyleName(const char* name)
{
    m_penKind = KvPenKindNamed;
    // A null name is stored as an empty string.
    m_penStyleName = name ? name : "";
    m_penParameter = 0.0f;
}

void KvPSLayerDescriptor::SetPen(KvPSPenPtr pen)
{
    m_pen = std::move(pen);
}

void KvPSLayerDescriptor::SetFillCallback(KvPSLayerFillCallback callback)
{
    m_fillCallback = callback;
}

// Keeps the caller's object itself, not a clone; only copying the descriptor separates the two.
void KvPSLayerDescriptor::SetFill(KvInterfacePtr<IKvGfxFill> fill)
{
    m_fill = fill;
}

void KvPSLayerDescriptor::SetTexture(LONG id, bool tile, LONG depth)
{
    m_textureId = id;
    m_textureTile = tile;
    m_textureDepth = depth;
}

void KvPSLayerDescriptor::SetBlend(LONG id, bool tile, bool invert)
{
    m_blendId = id;
    m_blendTile = tile;
    m_blendInvert = invert;
}

void KvPSLayerDescriptor::SetBounds(const KvRect& bounds)
{
    m_bounds = bounds;
}

void KvPSLayerDescriptor::SetHueShift(LONG degrees)
{
    m_hueShift = degrees;
}

void KvPSLayerDescriptor::SetLightnessFactor(float factor)
{
    m_lightnessFactor = factor;
}

void KvPSLayerDescriptor::SetSaturationFactor(float factor)
{
    m_saturationFactor = factor;
}

// Both descriptor and clones read through this pointer, so the table must outlive them all.
void KvPSLayerDescriptor::SetFloatArray(float* values, LONG count)
{
    m_floatTable = values;
    m_floatCount = count;
}

void KvPSLayerDescriptor::SetGroupCallback(KvPSGroupCallback callback)
{
    m_groupCallback = callback;
}

void KvPSLayerDescriptor::SetLetterCallback(KvPSLetterCallback callback)
{
    m_letterCallback = callback;
}

bool KvPSLayerDescriptor::HasFloatArray()
{
    return m_floatCount != 0;
}

float KvPSLayerDescriptor::GetFloat(LONG i)
{
    // A table given with a count of 0 or below is treated as none: no division by zero.
    if (!m_floatTable || m_floatCount <= 0)
        return 0.0f;
    // The remainder takes the sign of i, so negative indexes need the count added: with 4 entries,
    // 5 gives 1, while -1 stays -1 and becomes 3.
    LONG k = i % m_floatCount;
    if (k < 0)
        k += m_floatCount;
    return m_floatTable[k];
}

// Spread and blur also enter GetExtent, so changing them changes the layer's bounds as well as its
// glow.
void KvPSLayerDescriptor::SetGlow(LONG spread, LONG blur, LONG strength)
{
    m_glowSpread = spread;
    m_glowBlur = blur;
    m_glowStrength = strength;
}

void KvPSLayerDescriptor::SetUsesColour1(bool uses)
{
    m_usesColour1 = uses;
}

void KvPSLayerDescriptor::SetUsesColour2(bool uses)
{
    m_usesColour2 = uses;
}

bool KvPSLayerDescriptor::UsesColour1()
{
    return m_usesColour1;
}

bool KvPSLayerDescriptor::UsesColour2()
{
    return m_usesColour2;
}

bool KvPSLayerDescriptor::UsesCustomImage()
{
    return m_textureId == KvPSCustomImageId || m_blendId == KvPSCustomImageId;
}

void KvPSLayerDescriptor::SetOpacity(BYTE opacity)
{
    m_opacity = opacity;
}

// Passes this descriptor along, so one callback can serve several layers and read each one's own
// table through GetFloat. Without a callback the letter keeps its transform.
void KvPSLayerDescriptor::CallLetterCallback(IKvPSPolygon* letter, LONG index, LONG count,
                                             const KvFloatRect* textBounds)
{
    if (m_letterCallback)
        m_letterCallback(letter, (DWORD)index, (DWORD)count, textBounds, this);
}

void KvPSLayerDescriptor::CallGroupCallback(KvPSTransformedPolygonGroup* group)
{
    if (m_groupCallback)
        m_groupCallback(group);
}
