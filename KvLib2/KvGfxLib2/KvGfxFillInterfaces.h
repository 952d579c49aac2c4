// Interfaces of fills (paint descriptions) and brushes (their painters). Slot order is the
// declaration order.
#pragma once

#include "KvUtil2/KvUnknown.h"
#include "KvUtil2/KvRect.h"
#include "platform/win32/KvWinTypes.h"

// Separates what to paint from how it is painted. A fill holds the description and makes a brush
// for itself with CreateBrush; the brush is bound to a fill with SetFill and then paints a polygon
// or a coverage plane onto a draw target. Each interface reaches IKvUnknown by virtual
// inheritance, so a class implementing several of them still has one shared base. The identifiers
// come in two groups, one for asking an object for an interface and one for creating concrete
// classes.
class KvGfxDrawParams;
class KvMatrixList;
class IKvPolygon;
class IKvAlphaSurface;
class IKvGfxDrawTarget;
class IKvGfxSurface;
class IKvGfxBrush;

// The IID group names interfaces and is what QueryInterface compares against.
KV_DECLARE_GUID(IID_IKvFileBuffer);
KV_DECLARE_GUID(IID_IKvGfxFill);
KV_DECLARE_GUID(IID_IKvGfxFillColour);
KV_DECLARE_GUID(IID_IKvGfxFillGraduated);
KV_DECLARE_GUID(IID_IKvGfxFillTexture);
KV_DECLARE_GUID(IID_IKvGfxFillAlpha);
KV_DECLARE_GUID(IID_IKvGfxFillBumpMap);
KV_DECLARE_GUID(IID_IKvGfxFillAlphaEffect);
KV_DECLARE_GUID(IID_IKvGfxBrush);
KV_DECLARE_GUID(IID_IKvGfxBrushColour);
KV_DECLARE_GUID(IID_IKvGfxBrushAlpha);
KV_DECLARE_GUID(IID_IKvGfxBrushMapBase);
KV_DECLARE_GUID(IID_IKvGfxBrushGraduated);
KV_DECLARE_GUID(IID_IKvGfxBrushTexture);
KV_DECLARE_GUID(IID_IKvGfxBrushBumpMap);
KV_DECLARE_GUID(IID_IKvGfxBrushAlphaEffect);

// The CLSID group names concrete classes; the graphics library's class table pairs each of these
// with a creation function.
KV_DECLARE_GUID(CLSID_KvGfxFillColour);
KV_DECLARE_GUID(CLSID_KvGfxFillGraduated);
KV_DECLARE_GUID(CLSID_KvGfxFillTexture);
KV_DECLARE_GUID(CLSID_KvGfxFillAlpha);
KV_DECLARE_GUID(CLSID_KvGfxFillBumpMap);
KV_DECLARE_GUID(CLSID_KvGfxFillAlphaEffect);
KV_DECLARE_GUID(CLSID_KvGfxBrushColour);
KV_DECLARE_GUID(CLSID_KvGfxBrushAlpha);
KV_DECLARE_GUID(CLSID_KvGfxBrushGraduated);
KV_DECLARE_GUID(CLSID_KvGfxBrushTexture);
KV_DECLARE_GUID(CLSID_KvGfxBrushBumpMap);
KV_DECLARE_GUID(CLSID_KvGfxBrushAlphaEffect);

// Objects that write themselves into a caller's byte buffer and read themselves back.
class IKvFileBuffer : public virtual IKvUnknown {
public:
    // Tells the caller how large a buffer Write needs, so nothing that affects the layout may
    // change between the two calls.
    virtual DWORD GetSize() = 0;
    // Takes the address of the caller's cursor, so an implementation can move it on and records
    // can follow one another in one buffer.
    virtual void Write(BYTE** cursor) = 0;
    virtual void Read(const BYTE** cursor) = 0;

protected:
    // Protected, here and in the interfaces below, so that deleting an object through an interface
    // pointer does not compile; lifetime goes through the reference count.
    ~IKvFileBuffer() = default;
};

// The part common to the fills. The texture, alpha, bump map and alpha effect interfaces extend
// it, while the colour and gradient interfaces derive from IKvUnknown alone, so holders of those
// two must query for this interface to reach cloning, opacity or brush creation.
class IKvGfxFill : public virtual IKvUnknown {
public:
    virtual void CopyFrom(IKvGfxFill* source) = 0;
    virtual KvInterfacePtr<IKvGfxFill> Clone() = 0;
    virtual bool IsEqual(IKvGfxFill* other) = 0;
    virtual KvInterfacePtr<IKvGfxBrush> CreateBrush() = 0;
    virtual void SetBlendKind(const LONG& kind) = 0;
    virtual LONG GetBlendKind() = 0;
    virtual void SetTag(const LONG& tag) = 0;
    virtual LONG GetTag() = 0;
    virtual void SetFillRule(BYTE rule) = 0;
    virtual bool GetOption() = 0;
    virtual void SetOpacity(BYTE opacity) = 0;
    virtual BYTE GetOpacity() = 0;
    virtual void SetOpacityLock(BYTE lock) = 0;
    // Has no matching getter here. In the gradient fill it decides the layout for sizing, writing
    // and reading, so set it before those calls.
    virtual void SetLegacyFormat(BYTE legacy) = 0;
    virtual void SetMapFlag(BYTE flag) = 0;
    virtual BYTE GetMapFlag() = 0;

protected:
    ~IKvGfxFill() = default;
};

class IKvGfxFillColour : public virtual IKvUnknown {
public:
    virtual void SetColour(COLORREF colour) = 0;
    virtual COLORREF GetColour() = 0;
    virtual void SetAlpha(DWORD alpha) = 0;
    virtual DWORD GetAlpha() = 0;

protected:
    ~IKvGfxFillColour() = default;
};

// Colours come first, since the number of stops follows from them; positions and alphas are then
// given for those stops.
class IKvGfxFillGraduated : public virtual IKvUnknown {
public:
    virtual void PrepareDescriptor(const KvRect* rect) = 0;
    virtual void BuildRamp() = 0;
    virtual LONG GetColourCount() = 0;
    virtual void SetColours(const COLORREF* colours, LONG count) = 0;
    virtual void GetColours(COLORREF** colours, LONG* count) = 0;
    virtual void SetAngle(WORD degrees) = 0;
    virtual WORD GetAngle() = 0;
    virtual void SetParam1(double value) = 0;
    virtual float GetParam1() = 0;
    virtual void SetParam2(WORD value) = 0;
    virtual LONG GetParam2() = 0;
    virtual void SetParam3(double value) = 0;
    virtual float GetParam3() = 0;
    virtual void SetCentre(const KvFloatPoint& centre) = 0;
    // The gradient fill stores the centre in the caller's object and returns that same pointer, so
    // the call can be used inside an expression.
    virtual KvFloatPoint* GetCentre(KvFloatPoint* out) = 0;
    virtual void SetReverse(BYTE reverse) = 0;
    virtual BYTE GetReverse() = 0;
    virtual LONG GetShape() = 0;
    virtual LONG GetPresetCode() = 0;
    virtual void SetShape(LONG shape) = 0;
    virtual void SetPreset(LONG preset) = 0;
    // Carries no count: the array must hold one value for each stop last given to SetColours.
    virtual void SetPositions(const LONG* positions) = 0;
    virtual void GetPositions(LONG** positions, LONG* count) = 0;
    virtual KvRect* GetRect() = 0;
    virtual void SetUseAlphas(bool use) = 0;
    virtual bool HasAlphas() = 0;
    // The gradient fill returns null here while HasAlphas is false, so test one or the other
    // before indexing.
    virtual DWORD* GetAlphas() = 0;

protected:
    ~IKvGfxFillGraduated() = default;
};

class IKvGfxFillTexture : public virtual IKvGfxFill {
public:
    virtual void SetSurface(const KvInterfacePtr<IKvGfxSurface>& surface) = 0;

protected:
    ~IKvGfxFillTexture() = default;
};

class IKvGfxFillAlpha : public virtual IKvGfxFill {
public:
    virtual void SetMaskMode(const LONG& subMode) = 0;
    virtual LONG* GetMaskMode() = 0;
    virtual void SetThresholds(LONG low, LONG high) = 0;
    virtual void SetInvert(BYTE invert) = 0;
    virtual void SetOutsideRuns(BYTE outside) = 0;

protected:
    ~IKvGfxFillAlpha() = default;
};

class IKvGfxFillBumpMap : public virtual IKvGfxFill {
public:
    virtual void SetSurface(const KvInterfacePtr<IKvGfxSurface>& surface) = 0;
    virtual void SetStrength(const float& strength) = 0;

protected:
    ~IKvGfxFillBumpMap() = default;
};

class IKvGfxFillAlphaEffect : public virtual IKvGfxFill {
public:
    virtual void SetValue(const LONG& value) = 0;
    virtual LONG GetValue() = 0;
    virtual void SetPair(LONG first, LONG second) = 0;
    virtual void GetPair(LONG* first, LONG* second) = 0;
    virtual void SetSurface(const KvInterfacePtr<IKvGfxSurface>& surface) = 0;

protected:
    ~IKvGfxFillAlphaEffect() = default;
};

// Two ways in for the shape to paint: FillPolygon takes geometry with a transform and a mask,
// FillLineData takes coverage that has already been worked out, with an offset.
class IKvGfxBrush : public virtual IKvUnknown {
public:
    virtual bool FillPolygon(IKvGfxDrawTarget* target, IKvPolygon* polygon, BYTE rendererFlag,
                             const KvMatrixList* transform, const KvGfxDrawParams* params, IKvAlphaSurface* mask,
                             const KvPoint* maskOffset) = 0;
    virtual bool FillLineData(IKvGfxDrawTarget* target, IKvAlphaSurface* coverage, const KvPoint* offset,
                              const KvGfxDrawParams* params) = 0;
    virtual void SetFill(const KvInterfacePtr<IKvGfxFill>& fill) = 0;
    // Returns the address of an interface pointer, which carries no reference of its own; copy the
    // pointer to keep the fill alive.
    virtual KvInterfacePtr<IKvGfxFill>* GetBrushObject() = 0;

protected:
    ~IKvGfxBrush() = default;
};

// Adds no methods; it gives the class an identity that QueryInterface can answer for.
class IKvGfxBrushColour : public virtual IKvGfxBrush {
protected:
    ~IKvGfxBrushColour() = default;
};

class IKvGfxBrushAlpha : public virtual IKvGfxBrush {
protected:
    ~IKvGfxBrushAlpha() = default;
};

// Settings shared by the brushes that lay a source over a rectangle: gradient, texture, bump map
// and alpha effect. The colour and alpha brushes derive from IKvGfxBrush directly.
class IKvGfxBrushMapBase : public virtual IKvGfxBrush {
public:
    virtual void SetFillRule(BYTE rule) = 0;
    virtual void SetFlag(BYTE noTransform) = 0;
    virtual void SetMapRect(const KvRect& rect) = 0;

protected:
    ~IKvGfxBrushMapBase() = default;
};

class IKvGfxBrushGraduated : public virtual IKvGfxBrushMapBase {
protected:
    ~IKvGfxBrushGraduated() = default;
};

class IKvGfxBrushTexture : public virtual IKvGfxBrushMapBase {
public:
    virtual void SetFilter(LONG filter) = 0;

protected:
    ~IKvGfxBrushTexture() = default;
};

class IKvGfxBrushBumpMap : public virtual IKvGfxBrushMapBase {
protected:
    ~IKvGfxBrushBumpMap() = default;
};

class IKvGfxBrushAlphaEffect : public virtual IKvGfxBrushMapBase {
protected:
    ~IKvGfxBrushAlphaEffect() = default;
};
