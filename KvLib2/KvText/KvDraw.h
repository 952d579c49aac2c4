// The one adapter to the font engine. Each method forwards to one engine operation; without an
// engine every method answers its no-engine value and calls nothing.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "KvUtil2/KvUnknown.h"
#include "KvText/KvDrawInterfaces.h"
#include "KvText/KvFontEngine.h"

// Appends the engine's outline points (types 0x10 move, 0x14 line, 0x18 cubic control, 0x19
// quadratic control) to the polygon as closed contours, quadratic segments raised to cubic ones,
// then moves the whole polygon by (originX, -originY). A segment whose control points run past
// the end of its contour is malformed: the contour ends before it, as it does at a type byte
// that means nothing here.
void KvAppendEngineOutline(IKvPolygon* target, const double* x, const double* y, const BYTE* types, LONG n,
                           LONG originX, LONG originY);

// The same conversion in two steps: the contours as flat arrays, then appended to a polygon.
struct KvConvertedOutline {
    std::vector<float> x, y;
    std::vector<BYTE> types;
    std::vector<DWORD> lengths;  // points of each contour, in order
    LONG originX = 0, originY = 0;
};
void KvConvertEngineOutline(const double* x, const double* y, const BYTE* types, LONG n, KvConvertedOutline& out);
void KvAppendConvertedOutline(IKvPolygon* target, const KvConvertedOutline& outline, LONG originX, LONG originY);

class KvDraw : public KvUnknown, public virtual IKvDrawShape, public virtual IKvDrawText {
public:
    KvDraw();
    ~KvDraw() override;

    bool QueryInterface(const GUID& iid, void** out) override;

    virtual void RemoveStyle(const SHORT& id);

    // IKvDraw
    LONG InitEngineEx(const LONG& setting, void* pathTable) override;
    LONG InitEngine(void* source) override;
    void DestroyEngine() override;
    LONG SetOutputSize(const SHORT& width, const SHORT& height, const SHORT& depth) override;
    LONG SetOutputTarget(void* target, const SHORT& x0, const SHORT& y0, const SHORT& x1, const SHORT& y1) override;
    LONG SetOutputSurface(void* surface, const SHORT& x0, const SHORT& y0, const SHORT& x1, const SHORT& y1,
                          const SHORT& format, const SHORT& option) override;
    LONG InvertBuffer(void* buffer, const LONG& length) override;
    SHORT AddStyle(const SHORT& effect, const SHORT& parameter, const SHORT& transparency, const BYTE& red,
                   const BYTE& green, const BYTE& blue) override;
    LONG SelectStyle(const SHORT& id) override;
    LONG GetStyle(const SHORT& id, SHORT& effect, SHORT& parameter, SHORT& transparency, BYTE& red, BYTE& green,
                  BYTE& blue) override;
    LONG RemoveAllStyles() override;
    void CreateStyleManager() override;
    IKvDrawStyleMan* GetStyleManager() override;

    // IKvDrawShape
    LONG RenderToBuffer(const SHORT& mode, void* rect, const LONG& x, const LONG& y, void* record,
                        bool flag) override;
    LONG FreeBuffer(void* buffer) override;

    // IKvDrawText
    LONG SetHorizontalScale(const double& factor) override;
    LONG SetRenderValue(const double& value) override;
    LONG SetRasterMode(const SHORT& mode) override;
    LONG SetQualityFactor(const float& factor) override;
    LONG SetEffectDirection(const SHORT& angle, const SHORT& depth) override;
    SHORT AddFont(const SHORT& value, const char* path, const SHORT& option) override;
    SHORT AddFontFromMemory(SHORT format, const void* data, LONG size, SHORT* keep) override;
    SHORT AddFontFace(const SHORT& fontId, LONG face) override;
    LONG GetFontInfo(const SHORT& fontId, const char** name, KvDrawFontInfo** info, SHORT& v0, SHORT& v1, SHORT& v2,
                     SHORT& v3, SHORT& v4, SHORT& v5) override;
    LONG GetFontValue(const SHORT& fontId, const SHORT& item) override;
    LONG ReadFontFileName(const SHORT& format, const char* path, char* buffer512) override;
    LONG GetFontFileNameString(const char* path, char* buffer512, LONG nameId) override;
    LONG GetFontNameString(const void* data, LONG size, char* buffer512, LONG nameId) override;
    LONG RemoveFont(const SHORT& fontId) override;
    LONG RemoveAllFonts() override;
    SHORT GetCurrentType() override { return m_currentType; }
    SHORT AddType(const SHORT& fontId, const SHORT& p1, const SHORT& p2, const SHORT& p3, const SHORT& p4,
                  const SHORT& p5, const SHORT& p6) override;
    SHORT SetTypeTransform(const SHORT& fontId, const SHORT& value, const double* matrix, bool flag) override;
    LONG SelectType(const SHORT& typeId) override;
    LONG GetType(const SHORT& typeId, SHORT& fontId, SHORT& p1, SHORT& p2, SHORT& p3, SHORT& p4, SHORT& p5,
                 SHORT& p6) override;
    LONG RemoveAllTypes() override;
    LONG RemoveType(const SHORT& typeId) override;
    LONG DrawText(const LONG& x, const LONG& y, const LONG& option, const char* text, const SHORT& typeId) override;
    LONG DrawTextW(const LONG& x, const LONG& y, const LONG& option, const char16_t* text,
                   const SHORT& typeId) override;
    double DrawTextF(const float& x, const float& y, LONG option, const char16_t* text, const SHORT& typeId) override;
    LONG DrawGlyph(const float& x, const float& y, SHORT glyph) override;
    KvRect GetGlyphBox(const LONG& x, const LONG& y, SHORT glyph) override;
    LONG DrawGlyphEx(const float& x, const float& y, SHORT glyph, BYTE flag) override;
    SHORT GetCharMetrics(SHORT fontId, SHORT code, KvDrawGlyphMetrics** out) override;
    LONG MeasureTextW(const BYTE& flag, const LONG& value, const SHORT& typeId, const char16_t* text,
                      KvRect& box) override;
    LONG MeasureText(const BYTE& flag, const LONG& value, const SHORT& typeId, const char* text, KvRect& box) override;
    void GetGlyphOutline(SHORT glyph, KvInterfacePtr<IKvPolygon>& target) override;
    void SetCacheMode(BYTE flag) override;
    LONG GetFontFileFaceCount(const char* path) override;
    LONG GetFontFileFaceIndex(const char* path, LONG slot) override;
    SHORT AddFontFileFace(const SHORT& value, const char* path, LONG face, const SHORT& option) override;
    LONG ReadFontFileFaceName(const SHORT& format, const char* path, LONG face, char* buffer512) override;
    LONG GetFontFileFaceNameString(const char* path, LONG face, char* buffer512, LONG nameId) override;

    // Whether the engine runs; the font manager refuses an adapter whose engine did not start.
    bool HasEngine() const { return m_engine != nullptr; }
    // The FreeType error of the last failed start, 0 after a good one.
    int GetStartError() const { return m_startError; }
    KvFontEngine* GetEngine() const { return m_engine.get(); }
    LONG GetOutlineCapacity() const { return m_outlineCapacity; }

private:
    void AllocateOutline(LONG capacity);
    void FreeOutline();
    // Drops the converted glyphs: a removed font or type may come back under the same id.
    void ForgetConverted();
    static const size_t kConvertedLimit = 1024;

    std::unique_ptr<KvFontEngine> m_engine;
    KvInterfacePtr<IKvDrawStyleMan> m_styleManager;
    SHORT m_currentType;
    double* m_outlineX;
    double* m_outlineY;
    BYTE* m_outlineTypes;
    LONG m_outlineCapacity;
    int m_startError;
    // Glyphs already converted, by engine type and glyph; a headline asks for the same letters
    // again whenever it is rebuilt.
    std::unordered_map<DWORD, KvConvertedOutline> m_converted;
};
