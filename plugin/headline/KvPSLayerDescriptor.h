// The recipe of one layer of a text effect: how its outline is drawn (pen width and kind, filled
// interior), how it is coloured (colour order and adjustment, a fill, a fill callback), its relief
// texture and blend pattern, how its letters move (letter callback), its glow and its opacity.
// Effects set descriptors up in their Build through the setters only; the layer reads them through
// the virtual operations and the descriptor makes its own drawing objects when first needed.
#pragma once

#include <memory>

#include "KvGfxLib2/KvGfxFillInterfaces.h"
#include "KvGfxLib2/KvGfxRegion.h"
#include "KvGfxLib2/KvGfxSurfaceInterfaces.h"
#include "KvGfxLib2/KvVectorPenProperties2.h"
#include "KvPSCircleArray.h"
#include "KvUtil2/KvRect.h"
#include "KvUtil2/KvString.h"
#include "KvUtil2/KvUnknown.h"

class IKvPSPolygon;
class KvPSGlowJob;
class KvPSLayerDescriptor;
class KvPSTransformedPolygonGroup;

// The bitmap id that stands for the user's custom image wherever an effect names a texture or a
// blend pattern.
constexpr LONG KvPSCustomImageId = 1016;

// Pen kinds: how the pen style of a layer's pen is made.
constexpr LONG KvPenKindPlain = 1;
constexpr LONG KvPenKindRoundNib = 2;
constexpr LONG KvPenKindSized = 4;
constexpr LONG KvPenKindNamed = 8;
constexpr LONG KvPenKindNamedItem = 0x40;  // takes its style as KvPenKindNamed does
constexpr LONG KvPenKindSizedFlag = 0x14;
constexpr LONG KvPenKindOffset = 0x20;
constexpr LONG KvPenKindStyleValue = 0x80;

// Sets one letter's 3D transform in the layer's own copy of the headline.
typedef void (*KvPSLetterCallback)(IKvPSPolygon* letter, DWORD letterIndex, DWORD letterCount,
                                   const KvFloatRect* textBounds, KvPSLayerDescriptor* descriptor);
// Receives the layer's whole copy of the headline.
typedef void (*KvPSGroupCallback)(KvPSTransformedPolygonGroup* group);
// Colours the layer's fill or sets its gradient stops.
typedef void (*KvPSLayerFillCallback)(COLORREF mainColour, COLORREF otherColour, KvInterfacePtr<IKvGfxFill> fill,
                                      LONG letterCount);

// The pen of a layer; the vector drawing strokes with these settings.
typedef std::shared_ptr<KvVectorPenProperties2> KvPSPenPtr;

// A layer's opacity on a row of its alpha: 255 becomes the opacity, any other a becomes
// (a x opacity) >> 8, so 0 stays.
void KvPSScaleAlphaBytes(BYTE* alpha, LONG count, BYTE opacity);

// The part of a layer whose pixels can show: within a margin of the letters' boxes, and the
// same as whole rows of the surface, for passes whose pixels depend on where a run starts.
struct KvPSPaintArea {
    KvGfxRegion letters;
    KvGfxRegion rows;
};

class KvPSLayerDescriptor {
public:
    KvPSLayerDescriptor();
    KvPSLayerDescriptor(const KvPSLayerDescriptor& source);
    KvPSLayerDescriptor& operator=(const KvPSLayerDescriptor&) = delete;
    // Effects delete their descriptors through this base, kinds included.
    virtual ~KvPSLayerDescriptor();

    // A copy of the recipe (drawing objects copied, never shared); null when allocation fails.
    virtual KvPSLayerDescriptor* Clone();
    // How far the layer reaches beyond the letters' outlines, in headline units.
    virtual float GetExtent();
    virtual void SetPrimaryFirst(bool primaryFirst);
    virtual void SetWidth(float width);
    virtual void SetPenStyle(LONG kind, float parameter);
    // Kind KvPenKindNamed with a style of the pen style library; the parameter becomes 0.
    virtual void SetPenStyleName(const char* name);
    virtual void SetPen(KvPSPenPtr pen);
    virtual void SetFilled(bool filled);
    virtual void SetFill(KvInterfacePtr<IKvGfxFill> fill);
    virtual void SetFillCallback(KvPSLayerFillCallback callback);
    virtual void SetTexture(LONG id, bool tile, LONG depth);
    virtual void SetBlend(LONG id, bool tile, bool invert);
    virtual void SetBounds(const KvRect& bounds);
    virtual void SetHueShift(LONG degrees);
    virtual void SetLightnessFactor(float factor);
    virtual void SetSaturationFactor(float factor);
    // The table is not owned and not copied: copies share it.
    virtual void SetFloatArray(float* values, LONG count);
    virtual void SetGroupCallback(KvPSGroupCallback callback);
    virtual void SetLetterCallback(KvPSLetterCallback callback);
    virtual bool HasFloatArray();
    // table[i modulo count], or 0.0 without a table.
    virtual float GetFloat(LONG i);
    virtual void SetGlow(LONG spread, LONG blur, LONG strength);
    virtual void SetUsesColour1(bool uses);
    virtual void SetUsesColour2(bool uses);
    virtual bool UsesColour1();
    virtual bool UsesColour2();
    // True when the texture or the blend pattern is the user's custom image.
    virtual bool UsesCustomImage();
    virtual void SetOpacity(BYTE opacity);

    // The drawing objects, built on first need; no reference is handed out with them.
    // The outline pen (null when the pen width is 0); built once, later setter calls do not reach it.
    virtual KvVectorPenProperties2* GetPen();
    // The fill the interior is painted with (the masking alpha fill), null when not filled.
    virtual IKvGfxFill* GetBrush();
    virtual IKvGfxFill* BuildFill(COLORREF colour1, COLORREF colour2, LONG letterCount);
    // The blend pattern laid out over rect; its surface holds only the part of rect within read
    // (all of it without read), where the blend pass is clipped to.
    virtual IKvGfxFill* BuildBlendFill(const KvRect* rect, const KvRect* read = nullptr);
    // The relief's heights laid out over rect, held as the blend pattern is (each pixel reads its
    // own height alone).
    virtual IKvGfxFill* BuildTextureFill(const KvRect* rect, const KvRect* read = nullptr);
    virtual void CallLetterCallback(IKvPSPolygon* letter, LONG index, LONG count, const KvFloatRect* textBounds);
    virtual void CallGroupCallback(KvPSTransformedPolygonGroup* group);
    // The glow: spreads and blurs the layer's alpha; scale is the smaller of the layer's scales.
    virtual void PostProcess(IKvGfxSurface* surface, float scale);
    // How many pixels past the letters' alpha the glow at that scale can carry alpha (0: none).
    LONG GetGlowReach(float scale) const;
    // The same glow, its pixel work left running beside the caller (null when there is none);
    // the surface must not be touched until the job has been waited for. With rows, only those
    // rows of the surface take the glow (the spread still reads the whole surface): the rest
    // are what a band reads beyond its own rows, and nothing shows them. With area, the spread
    // works over area's rows (the surface's columns) as if the surface held them all: the
    // surface need hold only the rows it reads, those at least the radius inside area's edges.
    // With inPlace the work is done before this returns, beside any other glow, and nothing is
    // left running (null).
    std::unique_ptr<KvPSGlowJob> PostProcessLater(IKvGfxSurface* surface, float scale, const KvRect* rows = nullptr,
                                                  const KvRect* area = nullptr, bool inPlace = false);

    // The fill passes (colour, relief texture, blend pattern) over the descriptor's bounds, then
    // the opacity; paint, where given, holds all of the surface whose pixels can show, and the
    // passes paint only there (every pixel there as without it). layout, where given, is the
    // layer's whole rectangle when the surface holds only some of its rows: gradients and
    // patterns are laid out over it, so each row gets the pixels it has over the whole layer.
    void Render(IKvGfxSurface* surface, COLORREF colour1, COLORREF colour2, float scaleX, float scaleY,
                LONG letterCount, const KvPSPaintArea* paint = nullptr, const KvRect* layout = nullptr);

    // The glow's spread radius and blur kernel (0: none, else 1..5) at a scale.
    void GetGlowSteps(float scale, int* spread, int* blur) const;
    // The disc masks the glow's spread weighs its corners by, for the whole process: the mask of
    // radius R at entry R.
    static KvPSCircleArray KvCircleArray;

    // Read access to the recipe.
    bool IsPrimaryFirst() const { return m_primaryFirst; }
    bool IsFilled() const { return m_filled; }
    const KvRect& GetBounds() const { return m_bounds; }
    float GetPenWidth() const { return m_penWidth; }
    LONG GetPenKind() const { return m_penKind; }
    float GetPenParameter() const { return m_penParameter; }
    const KvString& GetPenStyleName() const { return m_penStyleName; }
    LONG GetTextureId() const { return m_textureId; }
    bool GetTextureTile() const { return m_textureTile; }
    LONG GetTextureDepth() const { return m_textureDepth; }
    LONG GetBlendId() const { return m_blendId; }
    bool GetBlendTile() const { return m_blendTile; }
    bool GetBlendInvert() const { return m_blendInvert; }
    LONG GetHueShift() const { return m_hueShift; }
    float GetLightnessFactor() const { return m_lightnessFactor; }
    float GetSaturationFactor() const { return m_saturationFactor; }
    LONG GetGlowSpread() const { return m_glowSpread; }
    LONG GetGlowBlur() const { return m_glowBlur; }
    LONG GetGlowStrength() const { return m_glowStrength; }
    BYTE GetOpacity() const { return m_opacity; }
    KvPSLetterCallback GetLetterCallback() const { return m_letterCallback; }
    KvPSGroupCallback GetGroupCallback() const { return m_groupCallback; }
    KvPSLayerFillCallback GetFillCallback() const { return m_fillCallback; }
    const KvInterfacePtr<IKvGfxFill>& GetFill() const { return m_fill; }
    const float* GetFloatArray() const { return m_floatTable; }
    LONG GetFloatCount() const { return m_floatCount; }

protected:
    // Makes the masking alpha fill that the pen and the brush share, when it is not there yet.
    IKvGfxFill* EnsureAlphaFill();
    // The pen style of the pen kind (the library's style, or a new one).
    std::shared_ptr<KvVectorPenStyle> MakePenStyle();

    bool m_usesColour1 = true;
    bool m_usesColour2 = false;
    bool m_primaryFirst = true;
    bool m_adjustColour1 = true;
    bool m_adjustColour2 = true;
    KvRect m_bounds;
    float m_penWidth = 0.0f;
    LONG m_textureId = 0;
    bool m_textureTile = false;
    LONG m_textureDepth = 0;
    LONG m_blendId = 0;
    bool m_blendTile = false;
    bool m_blendInvert = false;
    KvPSPenPtr m_pen;
    bool m_filled = false;  // the interior brush exists exactly while this is set
    KvInterfacePtr<IKvGfxFillAlphaEffect> m_blendFill;
    KvInterfacePtr<IKvGfxFillBumpMap> m_textureFill;
    KvInterfacePtr<IKvGfxFill> m_fill;
    KvPSLetterCallback m_letterCallback = nullptr;
    KvPSGroupCallback m_groupCallback = nullptr;
    KvPSLayerFillCallback m_fillCallback = nullptr;
    LONG m_hueShift = 0;
    float m_lightnessFactor = 0.0f;
    float m_saturationFactor = 0.0f;
    LONG m_glowSpread = 0;
    LONG m_glowBlur = 0;
    LONG m_glowStrength = 255;
    BYTE m_opacity = 255;
    KvInterfacePtr<IKvGfxFill> m_alphaFill;
    LONG m_penKind = KvPenKindPlain;
    float m_penParameter = 0.0f;
    KvString m_penStyleName;
    float* m_floatTable = nullptr;
    LONG m_floatCount = 0;
};
