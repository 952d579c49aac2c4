/*
 * Draws one font family's entry in a font list: the family's name, or a given text, in its own
 * font. Text is rendered as an 8-bit coverage map, which a colour fill then paints onto a surface
 * that is copied to the device context. The map for the name is kept in m_sample and reused, and
 * it can be taken out as a bitmap buffer or put back from one. Init must run first, since it finds
 * the font that the rest uses. Until a map exists and the font is loaded, the entry shows its name
 * as plain text.
 */
#include "plugin/ui/KvFontCtrlItem.h"

#include "KvApp/KvApp.h"
#include "KvGfxLib2/KvDIBAlphaSurface.h"
#include "KvGfxLib2/KvDIBSurface.h"
#include "KvGfxLib2/KvGfxDrawParams.h"
#include "KvGfxLib2/KvGfxSurfaceLock.h"
#include "KvImage/KvDIBBuffer.h"
#include "KvText/KvDrawInterfaces.h"
#include "KvText/KvFontEngine.h"
#include "platform/win32/KvWinCodePage.h"

#include <cctype>
#include <cstring>

namespace {

constexpr LONG kRegularUpright = 4;  // the style word of the family's regular, upright font

// The family's font of the style word, queried for IKvTextFont.
KvInterfacePtr<IKvTextFont> FamilyFont(IKvTextFontFamilyMan* family, LONG style)
{
    KvInterfacePtr<IKvTextFont> font;
    if (!family)
        return font;
    const SHORT id = family->FindBestMatch(&style, false);
    // A negative id means the family has no match; the empty pointer returned tells the caller so.
    if (id < 0)
        return font;
    KvInterfacePtr<IKvUnknown> object(static_cast<IKvDrawObjectMan*>(family)->GetById(id));
    if (object)
        object->QueryInterface(IID_IKvTextFont, &font);
    return font;
}

// For a font made for a script of its own (by its code page): the script's name in its letters,
// drawn where the font cannot write its family's name. Scripts written right to left, and those
// whose letters join, have none: glyph by glyph from the left they would not read as themselves.
const char16_t* ScriptSample(LONG codePage)
{
    switch (codePage) {
    case 874: return u"\u0E44\u0E17\u0E22";                                      // Thai
    case 932: return u"\u65E5\u672C\u8A9E";                                      // Japanese
    case 936: return u"\u7B80\u4F53\u4E2D\u6587";                                // Chinese, simplified
    case 949: case 1361: return u"\uD55C\uAD6D\uC5B4";                           // Korean
    case 950: return u"\u7E41\u9AD4\u4E2D\u6587";                                // Chinese, traditional
    case 1251: return u"\u041A\u0438\u0440\u0438\u043B\u043B\u0438\u0446\u0430";  // Cyrillic
    case 1253: return u"\u0395\u03BB\u03BB\u03B7\u03BD\u03B9\u03BA\u03AC";        // Greek
    default: return nullptr;
    }
}

// A transform of the font at a pixel size (96 dpi), with its engine type made.
KvInterfacePtr<IKvTextTransform> SizedTransform(IKvTextFont* font, float pixels)
{
    KvInterfacePtr<IKvTextTransform> transform;
    KvInterfacePtr<IKvTextTransformMan> man(font->GetTransformMan());
    if (!man)
        return transform;
    const float none = 0.0f;
    const SHORT typeValue = 0, dpi = 96;
    // The size starts at 0 because the transform itself converts pixels to points, so it must
    // exist before the size can be worked out.
    transform.Attach(man->CreateTransform(none, typeValue, dpi));
    if (!transform)
        return transform;
    float points = pixels;
    transform->PixelsToPoints(points);
    transform->SetSize(points);
    // The new size has to be applied before the text engine and the type id are taken from the
    // transform.
    transform->Update();
    return transform;
}

// Points the engine's output at the locked coverage map.
void SetOutput(IKvDraw* draw, KvGfxSurfaceDib* dib)
{
    KvDrawSurfaceRecord record{dib->bits, dib->area.right - dib->area.left, dib->area.bottom - dib->area.top, dib->pitch};
    const SHORT left = 0, top = 0, format = 8, option = 1;
    SHORT right, bottom;
    KvWholeSurfaceClip(dib->pitch, record.height, right, bottom);
    draw->SetOutputSurface(&record, left, top, right, bottom, format, option);
    const SHORT effect = 0, parameter = 0, transparency = 0;
    const BYTE red = 0, green = 0, blue = 0;
    // The engine draws with a selected style, so a plain black one without effects is added and
    // selected before any text.
    const SHORT style = draw->AddStyle(effect, parameter, transparency, red, green, blue);
    draw->SelectStyle(style);
}

// The engine keeps a pointer to the last output surface: it is taken back before the map goes.
void ClearOutput(IKvDraw* draw)
{
    const SHORT z = 0;
    draw->SetOutputSurface(nullptr, z, z, z, z, z, z);
}

}  // namespace

KvFontCtrlItem::KvFontCtrlItem(IKvTextFontFamilyMan* family, IKvTextFont* fallbackFont)
    : m_fallbackFont(fallbackFont, true)
{
    m_family.Attach(family);  // the reference the list walk produced is adopted
    // Without the application object or the fill class m_fill stays null, and Draw then falls back
    // to plain text.
    KvApp* app = KvGetApp();
    IKvGfxFillColour* fill = nullptr;
    if (app && app->CreateInstance(CLSID_KvGfxFillColour, IID_IKvGfxFillColour, reinterpret_cast<void**>(&fill)) && fill)
        m_fill.Attach(fill);
}

KvFontCtrlItem::~KvFontCtrlItem()
{
    // The buffer adopted by SetSampleDIB belongs to the item.
    delete m_sampleDIB;
}

// Returns false when the family offers no usable font. GetName then gives an empty string and
// IsFontLoaded false.
bool KvFontCtrlItem::Init()
{
    m_font = FamilyFont(m_family.Get(), kRegularUpright);
    return (bool)m_font;
}

const char* KvFontCtrlItem::GetName()
{
    const char* name = m_font ? m_font->GetFamilyName() : nullptr;
    return name ? name : "";
}

bool KvFontCtrlItem::IsFontLoaded()
{
    return m_font && m_font->IsLoaded();
}

void KvFontCtrlItem::AcquireFont()
{
    KvCriticalSectionLock lock(m_lock.Get());
    if (!m_font)
        return;
    // Each AddUser needs the RemoveUser in ReleaseFont, even if no transform can be made below.
    m_font->AddUser();
    KvInterfacePtr<IKvTextTransformMan> man(m_font->GetTransformMan());
    if (!man)
        return;
    const float points = 0.0f;
    const SHORT typeValue = 0, dpi = 96;
    // Made at size 0; RenderSample sets the real size, which depends on the height of the row.
    m_transform.Attach(man->CreateTransform(points, typeValue, dpi));
}

void KvFontCtrlItem::ReleaseFont()
{
    KvCriticalSectionLock lock(m_lock.Get());
    if (m_font)
        m_font->RemoveUser();
    m_transform.Release();
}

std::u16string KvFontCtrlItem::ToWide(IKvTextFont* font, const char* text, int length)
{
    std::u16string out;
    if (!text || length <= 0)
        return out;
    const LONG own = 0;
    const LONG codePage = font ? font->GetCodePage(own) : 0;
    // The first call asks for the length and the second converts. Since the byte count is passed
    // explicitly, the result holds no terminating null. Without a font the code page is 0, the
    // system's ANSI page.
    const int n = MultiByteToWideChar((UINT)codePage, 0, text, length, nullptr, 0);
    if (n <= 0)
        return out;
    out.resize((size_t)n);
    MultiByteToWideChar((UINT)codePage, 0, text, length, out.data(), n);
    return out;
}

// Converts text, which must not be null, by the font's code page. With checkGlyphs, a letter the
// font lacks is replaced by its other case: in a font of capitals only, "Abc" becomes "ABC", with
// 3 letters and 3 drawable, so it counts as readable.
std::u16string KvFontCtrlItem::BuildSampleText(const char* text, bool checkGlyphs, bool* unreadable)
{
    const int length = (int)strlen(text);
    std::u16string wide = ToWide(m_font.Get(), text, length);
    if (unreadable)
        *unreadable = false;
    if (!checkGlyphs || !m_font)
        return wide;
    // Only the letters tell whether the font can write the text: spaces, digits and signs are
    // in nearly every font, also in one with no letter of the text at all.
    int letters = 0, drawable = 0;
    for (size_t i = 0; i < wide.size() && (int)i < length; ++i) {
        // isalpha and its relatives need a value in the unsigned char range; a plain char above
        // 127 could be negative.
        const unsigned char c = (unsigned char)text[i];
        if (!isalpha(c))
            continue;
        ++letters;
        if (m_font->HasGlyph((SHORT)wide[i])) {
            ++drawable;
            continue;
        }
        const char other = (char)(islower(c) ? toupper(c) : tolower(c));
        const std::u16string swapped = ToWide(m_font.Get(), &other, 1);
        if (!swapped.empty()) {
            // The swapped letter stays in the text even when the font lacks it too; it is then
            // left out of the drawable count.
            wide[i] = swapped[0];
            if (m_font->HasGlyph((SHORT)swapped[0]))
                ++drawable;
        }
    }
    if (unreadable)
        *unreadable = drawable < letters;
    return wide;
}

std::u16string KvFontCtrlItem::ScriptSampleText()
{
    const LONG own = 0;
    const char16_t* sample = m_font ? ScriptSample(m_font->GetCodePage(own)) : nullptr;
    if (!sample)
        return std::u16string();
    // The sample is used whole or not at all: a single missing glyph gives an empty string, and
    // the caller keeps the name.
    for (const char16_t* c = sample; *c; ++c)
        if (!m_font->HasGlyph((SHORT)*c))
            return std::u16string();
    return sample;
}

// Draws "(name) " in the fallback font at m_textX and returns its width, by which the caller moves
// the sample to the right. It sets no output surface, so SetOutput must have run before. Any
// failure gives 0 and leaves the sample where it was.
LONG KvFontCtrlItem::DrawPrefix(const std::string& name, float pixelSize, LONG baseline)
{
    if (!m_fallbackFont)
        return 0;
    m_fallbackFont->AddUser();
    LONG advance = 0;
    KvInterfacePtr<IKvTextTransform> transform = SizedTransform(m_fallbackFont.Get(), pixelSize);
    if (transform) {
        KvInterfacePtr<IKvDrawText> engine;
        engine.Attach(transform->GetDrawText());
        const std::string prefix = "(" + name + ") ";
        const std::u16string wide = ToWide(m_fallbackFont.Get(), prefix.c_str(), (int)prefix.size());
        if (engine) {
            const SHORT type = static_cast<IKvDrawObject*>(transform.Get())->GetId();
            // This selects the fallback font's type, which is why RenderSample selects its own
            // type after the prefix and not before.
            engine->SelectType(type);
            const LONG option = 0;
            const SHORT current = -1;
            advance = engine->DrawTextW(m_textX, baseline, option, wide.c_str(), current);
        }
    }
    m_fallbackFont->RemoveUser();
    return advance > 0 ? advance : 0;
}

// Renders text, or the family name when text is null or empty, into a new coverage map of r's
// size. The font is held just for the drawing: the exits after AcquireFont, the exception path
// included, go through ReleaseFont. A null result means that nothing could be drawn.
KvInterfacePtr<IKvAlphaSurface> KvFontCtrlItem::RenderSample(const CRect& r, const char* text)
{
    KvInterfacePtr<IKvAlphaSurface> map;
    m_textX = 4;
    KvApp* app = KvGetApp();
    IKvAlphaSurface* made = nullptr;
    if (!app || !app->CreateInstance(CLSID_KvDIBAlphaSurface, IID_IKvAlphaSurface, reinterpret_cast<void**>(&made)) ||
        !made)
        return map;
    map.Attach(made);
    const KvRect rect(r.left, r.top, r.right, r.bottom);
    // The engine writes the glyphs' ink towards 0 into an 8-bit output of option 1: the map starts
    // all 255 and is turned into coverage (255 full) once the text is drawn.
    if (!map->CreateAligned(rect, 255))
        return KvInterfacePtr<IKvAlphaSurface>();
    // The glyphs take three quarters of the row and the rest is left for descenders: a row of 24
    // pixels gives size 18 and baseline 18. A fraction is cut from the baseline, so a row of 21
    // gives 15.75 and 15.
    const float size = (float)r.Height() * 0.75f;
    const LONG baseline = (LONG)size;
    try {
        KvGfxSurfaceLock lock(map.Get(), *map->GetRect(), KvGfxAccess::ReadWrite);
        KvGfxSurfaceDib* dib = lock.Get();
        if (!dib)
            return KvInterfacePtr<IKvAlphaSurface>();
        if (!m_transform)
            AcquireFont();
        if (!m_transform) {
            // AcquireFont may have added its user without getting a transform, so the release is
            // needed here as well.
            ReleaseFont();
            return KvInterfacePtr<IKvAlphaSurface>();
        }
        float points = size;
        m_transform->PixelsToPoints(points);
        m_transform->SetSize(points);
        m_transform->Update();
        KvInterfacePtr<IKvDrawText> engine;
        engine.Attach(m_transform->GetDrawText());
        if (!engine) {
            ReleaseFont();
            return KvInterfacePtr<IKvAlphaSurface>();
        }
        SetOutput(engine.Get(), dib);
        const bool nameMode = !text || !*text;
        const std::string shown = nameMode ? std::string(GetName()) : std::string(text);
        bool unreadable = false;
        // Glyphs are checked for the family name alone. A text passed in by the caller is drawn as
        // it is and never reported unreadable.
        std::u16string sample = BuildSampleText(shown.c_str(), nameMode, &unreadable);
        const LONG own = 0;
        // A symbol font would show the name as pictures, so the readable name goes in front, as it
        // does for a font that lacks some of its letters.
        if ((m_font->GetCodePage(own) == (LONG)CP_SYMBOL && nameMode) || unreadable)
            m_textX += DrawPrefix(shown, size, baseline);
        // After the name in the fallback font, a font of another script shows that script.
        if (nameMode && unreadable) {
            std::u16string script = ScriptSampleText();
            if (!script.empty())
                sample = std::move(script);
        }
        const SHORT type = static_cast<IKvDrawObject*>(m_transform.Get())->GetId();
        engine->SelectType(type);
        const LONG option = 0;
        const SHORT current = -1;
        engine->DrawTextW(m_textX, baseline, option, sample.c_str(), current);
        // Must come before the lock ends and dib goes away, since the engine still points at its
        // bits.
        ClearOutput(engine.Get());
        ReleaseFont();
        const LONG rows = dib->area.bottom - dib->area.top;
        for (LONG y = 0; y < rows; ++y) {
            BYTE* row = dib->bits + static_cast<ptrdiff_t>(y) * dib->pitch;
            // Full ink, 0, becomes 255 and untouched ground, 255, becomes 0. The loop runs over
            // the whole pitch, padding bytes included.
            for (LONG x = 0; x < dib->pitch; ++x)
                row[x] = static_cast<BYTE>(255 - row[x]);
        }
    } catch (...) {
        ReleaseFont();
        throw;
    }
    return map;
}

void KvFontCtrlItem::RenderSampleFor(const CRect& rect)
{
    // An existing sample is kept whatever size rect has, so a change of row height takes effect
    // only after SetSampleDIB(nullptr).
    if (m_sample)
        return;
    CRect r = rect;
    // The map covers a single item, so the rectangle is moved to the origin and just its size
    // counts.
    r.OffsetRect(-r.left, -r.top);
    m_sample = RenderSample(r, "");
}

// Paints the sample in m_fill's current colour onto surface, then copies the surface to itemRect
// without scaling. The caller sets the colour first. The surface is not cleared here, so whatever
// it already holds around the glyphs is copied too.
void KvFontCtrlItem::BlitSample(CDC* dc, IKvDIBSurface* surface, IKvAlphaSurface* sample, const CRect& itemRect,
                                const CRect&)
{
    if (!surface || !sample || !m_fill)
        return;
    KvInterfacePtr<IKvGfxDrawTarget> target;
    if (!surface->QueryInterface(IID_IKvGfxDrawTarget, &target) || !target)
        return;
    KvInterfacePtr<IKvGfxFill> fill;
    if (!m_fill->QueryInterface(IID_IKvGfxFill, &fill) || !fill)
        return;
    KvInterfacePtr<IKvGfxBrush> brush = fill->CreateBrush();
    if (brush) {
        KvGfxRegion clip(*target->GetRect());
        KvGfxDrawParams params(&clip);
        const KvPoint origin(0, 0);
        brush->FillLineData(target.Get(), sample, &origin, &params);
    }
    const BITMAPINFO* info = surface->GetBitmapInfo();
    if (!info)
        return;
    // A negative biHeight marks a top-down bitmap; the number of scan lines is its absolute value.
    const LONG height = info->bmiHeader.biHeight < 0 ? -info->bmiHeader.biHeight : info->bmiHeader.biHeight;
    ::SetDIBitsToDevice(dc->GetSafeHdc(), itemRect.left, itemRect.top, (DWORD)itemRect.Width(), (DWORD)itemRect.Height(),
                        0, 0, 0, (UINT)height, surface->GetBits(), info, DIB_RGB_COLORS);
}

void KvFontCtrlItem::Draw(CDC* dc, IKvDIBSurface* surface, const CRect& itemRect, COLORREF background,
                          COLORREF textColour)
{
    CRect r = itemRect;
    r.OffsetRect(-r.left, -r.top);
    // A font that is not loaded yet is not rendered here; its name is drawn as plain text, and a
    // later Draw makes the sample once the font is ready.
    if (!m_sample && IsFontLoaded())
        m_sample = RenderSample(r, "");
    if (m_sample && m_fill) {
        // Set on every draw, because the map holds coverage without colour: one sample serves both
        // normal and selected text. The background parameter plays no part in this branch, so
        // surface must already hold the background.
        m_fill->SetColour(textColour);
        BlitSample(dc, surface, m_sample.Get(), itemRect, r);
        return;
    }
    dc->FillSolidRect(&itemRect, background);
    dc->SetTextColor(textColour);
    CRect text = itemRect;
    dc->DrawText(GetName(), -1, &text, 0);
}

// Renders text afresh on each call and leaves m_sample alone, so the cached name survives.
void KvFontCtrlItem::DrawTextSample(CDC* dc, IKvDIBSurface* surface, const CRect& rect, const char* text)
{
    CRect r = rect;
    r.OffsetRect(-r.left, -r.top);
    KvInterfacePtr<IKvAlphaSurface> map = RenderSample(r, text);
    if (!map || !m_fill)
        return;
    m_fill->SetColour(0x01FFFFFF);
    BlitSample(dc, surface, map.Get(), rect, r);
}

void KvFontCtrlItem::SetSampleDIB(KvDIBBuffer* dib)
{
    if (!dib) {
        // Null drops the cached sample, and the next Draw renders it again if the font is loaded.
        m_sample.Release();
        return;
    }
    if (m_sample)
        return;
    KvApp* app = KvGetApp();
    if (!app)
        return;
    // From here on the item owns dib, and the buffer it held before is deleted. The returns above
    // leave dib unadopted.
    delete m_sampleDIB;
    m_sampleDIB = dib;
    IKvDIBAlphaSurface* alpha = nullptr;
    IKvDIBSurface* colour = nullptr;
    if (!app->CreateInstance(CLSID_KvDIBAlphaSurface, IID_IKvDIBAlphaSurface, reinterpret_cast<void**>(&alpha)) ||
        !alpha)
        return;
    KvInterfacePtr<IKvDIBAlphaSurface> alphaHolder;
    // The holders take over the created references, so every later return releases them.
    alphaHolder.Attach(alpha);
    if (!app->CreateInstance(CLSID_KvDIBSurface, IID_IKvDIBSurface, reinterpret_cast<void**>(&colour)) || !colour)
        return;
    KvInterfacePtr<IKvDIBSurface> colourHolder;
    colourHolder.Attach(colour);
    // The buffer is wrapped in two steps: the colour surface takes the buffer and the alpha
    // surface takes that surface. m_sample then refers to the alpha surface. If a step before this
    // fails, m_sample stays null and Draw can still render the name.
    colour->AttachDIBBuffer(dib);
    alpha->AttachDIBSurface(colour);
    alpha->QueryInterface(IID_IKvAlphaSurface, &m_sample);
}

// Returns a new copy of the sample that the caller must delete, or null when there is no sample or
// it has no bitmap. Such a copy can be handed to SetSampleDIB later to spare the rendering.
KvDIBBuffer* KvFontCtrlItem::GetSampleDIB()
{
    KvInterfacePtr<IKvDIBAlphaSurface> dibAlpha;
    if (!m_sample || !m_sample->QueryInterface(IID_IKvDIBAlphaSurface, &dibAlpha) || !dibAlpha)
        return nullptr;
    BITMAPINFO* info = dibAlpha->GetBitmapInfo();
    if (!info)
        return nullptr;
    auto* copy = new KvDIBBuffer();
    copy->Copy(info, dibAlpha->GetBits());
    return copy;
}
