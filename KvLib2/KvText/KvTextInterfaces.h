// The interfaces of the text library: text transforms and their managers, fonts, font families,
// the font manager, and the counted data a font loaded from memory keeps.
#pragma once

#include "KvText/KvDrawInterfaces.h"
#include "KvUtil2/KvMatrix4x4.h"

// Declares the identifiers and abstract interfaces through which callers reach fonts without
// knowing the classes behind them. Control runs downwards: the font manager finds a family, the
// family picks a face by style, and the font hands out a transform manager whose transforms carry
// size, resolution and matrix and do the measuring. Font bytes held in memory enter at the top as
// a counted block. Drawing and measuring on the font manager take no font argument, so they depend
// on the font that is current at the time of the call.
KV_DECLARE_GUID(IID_IKvTextTransform);
KV_DECLARE_GUID(IID_IKvTextTransformMan);
KV_DECLARE_GUID(IID_IKvTextFont);
KV_DECLARE_GUID(IID_IKvTextFontFamilyMan);
KV_DECLARE_GUID(IID_IKvTextFontMan);
KV_DECLARE_GUID(CLSID_KvTextFontMan);
KV_DECLARE_GUID(IID_IKvReferencedData);
KV_DECLARE_GUID(CLSID_KvReferencedData);

// A counted block of memory and a 32-bit value kept with it. SetData replaces both without
// freeing the block held before; the last reference frees the block with the global delete
// operator, so a block handed over comes from the global new operator.
class IKvReferencedData : public virtual IKvUnknown {
public:
    // To replace a block that is still wanted or must be freed, fetch it with GetData first: after
    // this call the object no longer knows the old one.
    virtual void SetData(void* data, DWORD value) = 0;
    // The pointer is lent, not given: keep a reference to this object for as long as the bytes are
    // read, and do not delete them.
    virtual void* GetData() = 0;
    virtual DWORD GetValue() = 0;

protected:
    // Protected, so that code holding only an interface pointer cannot delete the object; its life
    // ends through its references. The other interfaces here do the same.
    ~IKvReferencedData() = default;
};

class IKvTextTransform : public virtual IKvDrawObject {
public:
    virtual void SetResolution(const SHORT& dpi) = 0;
    virtual void SetSize(const float& points) = 0;
    virtual void SetTypeValue(const SHORT& value) = 0;
    virtual void SetWidthFactor(const float& factor) = 0;
    virtual void SetAuxValue(const float& value) = 0;
    virtual void SetScale(const float& x, const float& y) = 0;
    virtual void SetShear(const float& x, const float& y) = 0;
    virtual void SetTypeValueFromSize() = 0;
    virtual bool HasNegativeTypeValue() = 0;
    virtual void ClearNegativeTypeValue() = 0;
    virtual void ClearSlant() = 0;
    virtual void SetSlant(const float& slant) = 0;
    virtual bool HasSlant() = 0;
    virtual float GetSlant() = 0;
    virtual SHORT GetTypeValue() = 0;
    virtual float GetSize() = 0;
    virtual float GetWidthFactor() = 0;
    virtual LONG MeasureTextW(const BYTE& flag, const LONG& value, const char16_t* text, KvRect& box) = 0;
    virtual LONG MeasureText(const BYTE& flag, const LONG& value, const char* text, KvRect& box) = 0;
    // The code is a signed 16-bit number, so characters from U+8000 up arrive negative: U+AC00
    // (44032) becomes -21504. Convert it to an unsigned 16-bit value before comparing or indexing.
    virtual SHORT GetCharAdvance(SHORT code, KvDrawGlyphMetrics** out) = 0;
    virtual SHORT GetCharBox(SHORT code, KvRect& box) = 0;
    virtual void MultiplyByXSize(float& value) = 0;
    virtual void MultiplyBySizeScale(float& value) = 0;
    virtual void DivideByXSize(float& value) = 0;
    virtual void MultiplyByYSize(float& value) = 0;
    virtual void DivideByYSize(float& value) = 0;
    virtual bool SetTransform(const KvMatrix4x4& transform) = 0;
    virtual bool SetTransform3x3(const float* matrix) = 0;
    virtual void TransformPoint(float& x, float& y) = 0;
    virtual void TransformPoint3DNow(float& x, float& y) = 0;
    virtual SHORT GetStepValue() = 0;
    virtual float GetAdjustX() = 0;
    virtual float GetAdjustY() = 0;
    virtual const double* GetMatrix() = 0;
    virtual IKvDrawText* GetDrawText() = 0;
    // Converts in place and returns nothing, unlike the font manager's method of the same name,
    // which leaves its argument alone and returns the result.
    virtual void PointsToPixels(float& value) = 0;
    virtual void PixelsToPoints(float& value) = 0;
    virtual bool UpdateMatrix() = 0;
    virtual const float* GetCachedTransform() = 0;
    virtual bool IsEngineTypeCurrent() = 0;

protected:
    ~IKvTextTransform() = default;
};

class IKvTextTransformMan : public virtual IKvDrawObjectMan {
public:
    virtual IKvTextTransform* CreateTransform(const float& points, const SHORT& typeValue, const SHORT& dpi) = 0;

protected:
    ~IKvTextTransformMan() = default;
};

class IKvTextFont : public virtual IKvDrawObject {
public:
    virtual const char* GetFileName() = 0;
    virtual const char* GetFullName() = 0;
    virtual const char* GetFamilyName() = 0;
    virtual const char* GetStyleName() = 0;
    // KvTextFont::StyleWordOf builds a style word from a weight of 1 to 9, with 0x10 added for
    // italic or else 0x20 for oblique. "Bold Italic" gives 7 and 0x10, so 0x17; a name without a
    // weight word keeps the start value its caller passed.
    virtual SHORT GetStyleWord() = 0;
    virtual SHORT GetAltNameCount() = 0;
    // The position is the caller's cursor: this call sets it, and the same variable then goes to
    // GetNextAltName.
    virtual const char* GetFirstAltName(KvPosition& pos) = 0;
    virtual const char* GetNextAltName(KvPosition& pos) = 0;
    virtual USHORT GetEmWidth() = 0;
    virtual USHORT GetEmHeight() = 0;
    virtual SHORT GetXMin() = 0;
    virtual SHORT GetYMin() = 0;
    virtual SHORT GetXMax() = 0;
    virtual SHORT GetYMax() = 0;
    virtual SHORT GetSpaceAdvance(void* ignored) = 0;
    virtual IKvTextTransformMan* GetTransformMan() = 0;
    virtual SHORT GetFormat() = 0;
    virtual LONG GetEngineValue0() = 0;
    virtual LONG GetCodePage(LONG requested) = 0;
    virtual bool IsItalicOrOblique() = 0;
    virtual bool IsLoaded() = 0;
    virtual SHORT Reserved21(void*, void*, void*, void*, void*) = 0;
    virtual bool HasGlyph(SHORT code) = 0;
    // Users are counted apart from references. A reference keeps the font object alive, while a
    // font without users may stay loaded in the manager's idle list until it is evicted.
    virtual void AddUser() = 0;
    virtual void RemoveUser() = 0;
    virtual bool Reload() = 0;
    virtual void Unload() = 0;
    virtual LONG GetUserCount() = 0;
    virtual bool IsEngineFontLoaded() = 0;
    // The typographic ascent (positive) and descent (negative, below the baseline), font units.
    virtual SHORT GetAscentUnits() = 0;
    // Because this is negative, the full height is ascent minus descent: 1900 and -500 make 2400
    // font units.
    virtual SHORT GetDescentUnits() = 0;
    // The font's face within its file: a collection (.ttc, .otc) holds several fonts, each a
    // font of its own; 0 for a file of one font and for a font held in memory.
    virtual LONG GetFaceIndex() = 0;

protected:
    ~IKvTextFont() = default;
};

// Both a manager and an object: it holds the faces of one family and can itself be an entry in the
// font manager's list.
class IKvTextFontFamilyMan : public virtual IKvDrawObjectMan, public virtual IKvDrawObject {
public:
    // The style goes in by pointer and can be changed through it, so pass a copy if the requested
    // style is needed afterwards.
    virtual SHORT FindBestMatch(LONG* style, bool exactOnly) = 0;
    virtual const char* GetName() = 0;

protected:
    ~IKvTextFontFamilyMan() = default;
};

class IKvTextFontMan : public virtual IKvDrawObjectMan {
public:
    // A font made from memory keeps its data, so the source is a counted object; freeing the block
    // separately would pull the bytes from under the font.
    virtual IKvTextFont* CreateFontFromMemory(IKvReferencedData* source, SHORT engineFormat, SHORT formatCode) = 0;
    virtual IKvTextFont* CreateFont(const char* path, SHORT* option, bool namesOnly) = 0;
    virtual IKvDrawText* GetDrawText() = 0;
    virtual SHORT AddSystemFontFolder() = 0;
    virtual SHORT AddFontFolder(const char* folder) = 0;
    virtual SHORT AddFontFromMemory(IKvReferencedData* source, SHORT engineFormat, SHORT formatCode) = 0;
    virtual LONG DrawText(const LONG& x, const LONG& y, const char* text) = 0;
    virtual LONG DrawTextW(const LONG& x, const LONG& y, const char16_t* text) = 0;
    virtual float GetDpi() = 0;
    // KvTextFontMan multiplies by one stored factor here and divides by it in PixelsToPoints, so
    // the two undo each other: with a factor of 2, 12 points give 24 pixels and 24 pixels give 12
    // points.
    virtual float PointsToPixels(const float& value) = 0;
    virtual float PixelsToPoints(const float& value) = 0;
    virtual IKvTextFont* GetCurrentFont() = 0;
    virtual IKvTextTransform* GetCurrentTransform(IKvTextFont* font) = 0;
    virtual LONG MeasureTextW(const char16_t* text, KvRect& box, bool flag) = 0;
    virtual LONG MeasureText(const char* text, KvRect& box, bool flag) = 0;
    // Null when no family answers to the name. The result is the base interface, and virtual
    // inheritance rules out a static_cast down to the family, so ask for it through QueryInterface
    // with IID_IKvTextFontFamilyMan.
    virtual IKvUnknown* FindFamily(const char* name) = 0;
    virtual void TraceFamilies() = 0;
    virtual bool LoadFont(KvInterfacePtr<IKvTextFont>& font) = 0;
    // Takes the caller's own smart pointer by reference, as LoadFont does, so the pointer itself
    // can be changed by the call. In KvTextFontMan a release can also unload another font, the one
    // idle longest, once the idle limit is reached.
    virtual void ReleaseFont(KvInterfacePtr<IKvTextFont>& font) = 0;

protected:
    ~IKvTextFontMan() = default;
};
