// The interfaces of the draw library: the engine adapter (IKvDraw, IKvDrawShape, IKvDrawText),
// the draw objects that stand for engine entries and their managers, and draw styles.
#pragma once

#include "KvUtil2/KvUnknown.h"
#include "KvUtil2/KvList.h"
#include "KvUtil2/KvRect.h"
#include "KvVector/KvPolygon.h"

// The ids are only declared here. KvDrawLibrary.cpp defines CLSID_KvDraw, KvDrawObject.cpp the two
// draw-object ids and KvDrawStyle.cpp the two style ids, so code that uses those must link with
// them.
KV_DECLARE_GUID(CLSID_KvDraw);
KV_DECLARE_GUID(IID_IKvDraw);
KV_DECLARE_GUID(IID_IKvDrawShape);
KV_DECLARE_GUID(IID_IKvDrawText);
KV_DECLARE_GUID(IID_IKvDrawObject);
KV_DECLARE_GUID(IID_IKvDrawObjectMan);
KV_DECLARE_GUID(IID_IKvDrawStyle);
KV_DECLARE_GUID(IID_IKvDrawStyleMan);

// IKvDraw returns a pointer to this manager before the class is defined at the end of the header.
// The two structs below are passed only through pointers, so incomplete types are enough.
class IKvDrawStyleMan;
struct KvDrawGlyphMetrics;
struct KvDrawFontInfo;

// Virtual bases give an object that is both IKvDrawShape and IKvDrawText a single IKvDraw and a
// single IKvUnknown part. In return, no static_cast leads from IKvUnknown back down; that takes
// QueryInterface or dynamic_cast.
class IKvDraw : public virtual IKvUnknown {
public:
    // 0 started; 2 when an engine runs already; 1 when the engine could not start.
    virtual LONG InitEngineEx(const LONG& setting, void* pathTable) = 0;
    virtual LONG InitEngine(void* source) = 0;
    // The library's shared reference goes too, so a caller that wants to keep the object needs a
    // reference of its own, and the next KvCreateDraw makes a new object.
    virtual void DestroyEngine() = 0;
    virtual LONG SetOutputSize(const SHORT& width, const SHORT& height, const SHORT& depth) = 0;
    virtual LONG SetOutputTarget(void* target, const SHORT& x0, const SHORT& y0, const SHORT& x1, const SHORT& y1) = 0;
    virtual LONG SetOutputSurface(void* surface, const SHORT& x0, const SHORT& y0, const SHORT& x1, const SHORT& y1,
                                  const SHORT& format, const SHORT& option) = 0;
    virtual LONG InvertBuffer(void* buffer, const LONG& length) = 0;
    // The result is the id that SelectStyle takes; KvDrawStyle::Create treats a negative one as a
    // refusal.
    virtual SHORT AddStyle(const SHORT& effect, const SHORT& parameter, const SHORT& transparency, const BYTE& red,
                           const BYTE& green, const BYTE& blue) = 0;
    virtual LONG SelectStyle(const SHORT& id) = 0;
    virtual LONG GetStyle(const SHORT& id, SHORT& effect, SHORT& parameter, SHORT& transparency, BYTE& red,
                          BYTE& green, BYTE& blue) = 0;
    virtual LONG RemoveAllStyles() = 0;
    virtual void CreateStyleManager() = 0;
    // The manager and its styles hold uncounted pointers to their KvDraw, and a style's destructor
    // calls through its pointer, so references to them must be gone before the KvDraw is.
    virtual IKvDrawStyleMan* GetStyleManager() = 0;

protected:
    // Neither public nor virtual: a holder of the interface cannot delete the object and lets go
    // of it with Release().
    ~IKvDraw() = default;
};

class IKvDrawShape : public virtual IKvDraw {
public:
    virtual LONG RenderToBuffer(const SHORT& mode, void* rect, const LONG& x, const LONG& y, void* record,
                                bool flag) = 0;
    virtual LONG FreeBuffer(void* buffer) = 0;

protected:
    ~IKvDrawShape() = default;
};

class IKvDrawText : public virtual IKvDraw {
public:
    virtual LONG SetHorizontalScale(const double& factor) = 0;
    virtual LONG SetRenderValue(const double& value) = 0;
    virtual LONG SetRasterMode(const SHORT& mode) = 0;
    virtual LONG SetQualityFactor(const float& factor) = 0;
    virtual LONG SetEffectDirection(const SHORT& angle, const SHORT& depth) = 0;
    virtual SHORT AddFont(const SHORT& value, const char* path, const SHORT& option) = 0;
    virtual SHORT AddFontFromMemory(SHORT format, const void* data, LONG size, SHORT* keep) = 0;
    virtual SHORT AddFontFace(const SHORT& fontId, LONG face) = 0;
    virtual LONG GetFontInfo(const SHORT& fontId, const char** name, KvDrawFontInfo** info, SHORT& v0, SHORT& v1,
                             SHORT& v2, SHORT& v3, SHORT& v4, SHORT& v5) = 0;
    virtual LONG GetFontValue(const SHORT& fontId, const SHORT& item) = 0;
    virtual LONG ReadFontFileName(const SHORT& format, const char* path, char* buffer512) = 0;
    virtual LONG GetFontFileNameString(const char* path, char* buffer512, LONG nameId) = 0;
    virtual LONG GetFontNameString(const void* data, LONG size, char* buffer512, LONG nameId) = 0;
    virtual LONG RemoveFont(const SHORT& fontId) = 0;
    virtual LONG RemoveAllFonts() = 0;
    virtual SHORT GetCurrentType() = 0;
    virtual SHORT AddType(const SHORT& fontId, const SHORT& p1, const SHORT& p2, const SHORT& p3, const SHORT& p4,
                          const SHORT& p5, const SHORT& p6) = 0;
    virtual SHORT SetTypeTransform(const SHORT& fontId, const SHORT& value, const double* matrix, bool flag) = 0;
    virtual LONG SelectType(const SHORT& typeId) = 0;
    virtual LONG GetType(const SHORT& typeId, SHORT& fontId, SHORT& p1, SHORT& p2, SHORT& p3, SHORT& p4, SHORT& p5,
                         SHORT& p6) = 0;
    virtual LONG RemoveAllTypes() = 0;
    virtual LONG RemoveType(const SHORT& typeId) = 0;
    virtual LONG DrawText(const LONG& x, const LONG& y, const LONG& option, const char* text, const SHORT& typeId) = 0;
    virtual LONG DrawTextW(const LONG& x, const LONG& y, const LONG& option, const char16_t* text,
                           const SHORT& typeId) = 0;
    virtual double DrawTextF(const float& x, const float& y, LONG option, const char16_t* text,
                             const SHORT& typeId) = 0;
    virtual LONG DrawGlyph(const float& x, const float& y, SHORT glyph) = 0;
    virtual KvRect GetGlyphBox(const LONG& x, const LONG& y, SHORT glyph) = 0;
    virtual LONG DrawGlyphEx(const float& x, const float& y, SHORT glyph, BYTE flag) = 0;
    virtual SHORT GetCharMetrics(SHORT fontId, SHORT code, KvDrawGlyphMetrics** out) = 0;
    virtual LONG MeasureTextW(const BYTE& flag, const LONG& value, const SHORT& typeId, const char16_t* text,
                              KvRect& box) = 0;
    virtual LONG MeasureText(const BYTE& flag, const LONG& value, const SHORT& typeId, const char* text,
                             KvRect& box) = 0;
    virtual void GetGlyphOutline(SHORT glyph, KvInterfacePtr<IKvPolygon>& target) = 0;
    virtual void SetCacheMode(BYTE flag) = 0;
    // The faces of a font file: a collection (.ttc, .otc) holds several fonts, each read as a
    // font of its own by its face index; face 0 is what AddFont, ReadFontFileName and
    // GetFontFileNameString read. The count is 1 for a file of one font, 0 for one that is no font,
    // and counts a variable font's named instances too, each a font of its own.
    virtual LONG GetFontFileFaceCount(const char* path) = 0;
    // The face index of the file's face at a place of that count (a named instance's is the
    // instance above 16 bits and its face below, as FreeType takes it); -1 past them.
    virtual LONG GetFontFileFaceIndex(const char* path, LONG slot) = 0;
    // The face is an index from GetFontFileFaceIndex, not a slot of the count: named instance 2 of
    // face 1 is 2 * 65536 + 1 = 131073. To add a whole file, run the slots from 0 to the count
    // less one and translate each.
    virtual SHORT AddFontFileFace(const SHORT& value, const char* path, LONG face, const SHORT& option) = 0;
    virtual LONG ReadFontFileFaceName(const SHORT& format, const char* path, LONG face, char* buffer512) = 0;
    virtual LONG GetFontFileFaceNameString(const char* path, LONG face, char* buffer512, LONG nameId) = 0;

protected:
    ~IKvDrawText() = default;
};

class IKvDrawObject : public virtual IKvUnknown {
public:
    // KvDrawObject starts with -1, which means no engine entry yet; ids in use are 0 and up.
    virtual SHORT GetId() = 0;
    // May change the id: KvDrawStyle removes its old entry and adds a new one, so read GetId()
    // again afterwards.
    virtual void Update() = 0;
    // Compares content, not identity. Two KvDrawStyle objects with the same four values are equal
    // whatever their ids, which is how the manager spots duplicates.
    virtual bool IsEqual(IKvUnknown* other) = 0;
    virtual bool IsUpToDate() = 0;

protected:
    ~IKvDrawObject() = default;
};

// Objects returned by GetById, GetSelected, GetFirst and GetNext carry a reference that the caller
// must release.
class IKvDrawObjectMan : public virtual IKvUnknown {
public:
    // With -1 the current selection is applied again; an id that is not in the list leaves nothing
    // selected.
    virtual void Select(const SHORT& id) = 0;
    // Adds the object to the list first unless an equal one is there; then the equal one is
    // selected in its place.
    virtual void SelectObject(IKvUnknown* object) = 0;
    virtual SHORT Find(IKvUnknown* object) = 0;
    virtual IKvUnknown* GetById(const SHORT& id) = 0;
    virtual bool RemoveById(const SHORT& id) = 0;
    virtual IKvUnknown* GetSelected() = 0;
    virtual SHORT GetSelectedId() = 0;
    // Starts a walk: null means an empty list, otherwise pos already stands for the following
    // entry, so go on with GetNext until it returns null.
    virtual IKvUnknown* GetFirst(KvPosition& pos) = 0;
    virtual IKvUnknown* GetNext(KvPosition& pos) = 0;

protected:
    ~IKvDrawObjectMan() = default;
};

class IKvDrawStyle : public virtual IKvUnknown {
public:
    virtual void GetEffect(SHORT& effect, SHORT& parameter) = 0;
    // KvDrawStyle hands out the field itself here and in the other Ref methods. A write through it
    // does not mark the style modified, so Update() sends it to the engine only if a setter has
    // marked the style.
    virtual SHORT& EffectRef() = 0;
    virtual SHORT& ParameterRef() = 0;
    virtual DWORD& ColourRef() = 0;
    virtual void GetColour(DWORD& out) = 0;
    virtual SHORT& TransparencyRef() = 0;
    virtual void GetTransparency(SHORT& out) = 0;
    virtual void SetEffect(const SHORT& effect, const SHORT& parameter) = 0;
    virtual void SetEffectCode(const SHORT& effect) = 0;
    virtual void SetParameter(const SHORT& parameter) = 0;
    virtual void SetColour(const DWORD& colour) = 0;
    virtual void SetTransparency(const SHORT& transparency) = 0;

protected:
    ~IKvDrawStyle() = default;
};

class IKvDrawStyleMan : public virtual IKvDrawObjectMan {
public:
    // Null when the engine refuses the style. The new style is not in the manager's list yet;
    // SelectObject puts it there.
    virtual IKvDrawStyle* CreateStyle(SHORT effect, const SHORT& parameter, const DWORD& colour,
                                      const SHORT& transparency) = 0;

protected:
    ~IKvDrawStyleMan() = default;
};
