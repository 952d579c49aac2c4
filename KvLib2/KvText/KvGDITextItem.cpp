/*
 * Measures, breaks, hit-tests and draws a text run through GDI, with one measuring context shared
 * by the runs that are alive. Another run may have selected its own font there meanwhile, so the
 * measuring methods first call UpdateTransform, which rebuilds this run's font description and
 * selects it again if it differs. Measure fills the cached box and widths, and Render uses them to
 * draw the text into an alpha mask, which is kept with its position until m_rendered is cleared.
 * Without a shared context the sizes come out as zero.
 */
#include "KvText/KvGDITextItem.h"

#include <cmath>
#include <cstring>
#include <new>

#include "KvApp/KvApp.h"
#include "KvGfxLib2/IKvGfxDC.h"
#include "KvGfxLib2/KvDIBAlphaSurface.h"
#include "KvGfxLib2/KvGfxSurfaceInterfaces.h"
#include "KvText/KvRichTextChain.h"
#include "KvUtil2/KvMatrixList.h"
#include "platform/gdi/KvGdi.h"
#include "platform/gdi/KvGdiDraw.h"
#include "platform/gdi/KvGdiText.h"
#include "platform/win32/KvWinEnv.h"

// The platform spells its text functions as macros over their A forms; the device-context
// pair's methods of the same names are meant here.
#undef GetTextMetrics
#undef DrawText
#undef TextOut

namespace {

// One measuring context for every GDI run of the process, made by the first run and deleted
// with the last. Runs are used from one thread, so nothing here is locked.
struct SharedDC {
    HDC dc = nullptr;
    IKvGfxDC* gfx = nullptr;  // counted
    int users = 0;
    // The font description last selected into the context, so that a run asking again for
    // the font already there does not make a new one.
    LOGFONTA selected{};
    // False makes the next UpdateTransform select its font whatever the description above holds.
    // It is cleared when the context is made and when it is deleted.
    bool hasSelected = false;
};

SharedDC g_shared;
// -1: the system has not been asked yet.
int g_notNT = -1;

// Sub- and superscript runs are set at two thirds of their size, as the font engine's are.
constexpr double kScriptSizeFactor = 0.66;
// A run that sets no resolution is laid out for the screen.
constexpr int kScreenDpi = 96;

}  // namespace

// Overrides the answer IsNotNT keeps: 1 for yes, 0 for no, and a negative value makes the next
// call ask the system again.
void KvGDITextItem::SetSystemForTesting(int notNT)
{
    g_notNT = notNT;
}

bool KvGDITextItem::IsNotNT()
{
    if (g_notNT < 0) {
        OSVERSIONINFOEXA info{};
        // GetVersionExA needs the structure's size before the call: five 4-byte fields, 128
        // characters and 8 bytes of service pack and product fields make 156.
        info.dwOSVersionInfoSize = 156;
        // A system that cannot say what it is counts as NT, the only kind there is here.
        g_notNT = GetVersionExA(&info) && info.dwPlatformId != VER_PLATFORM_WIN32_NT
                      ? 1
                      : 0;
    }
    return g_notNT == 1;
}

// The user is counted even when no context could be made, so that each call still pairs with one
// ReleaseSharedDC. While the device context is null, the next run to come tries again.
void KvGDITextItem::AcquireSharedDC()
{
    if (!g_shared.dc) {
        g_shared.dc = ::CreateCompatibleDC(nullptr);
        KvApp* app = KvGetApp();
        IKvGfxDC* gfx = nullptr;
        if (g_shared.dc && app &&
            app->CreateInstance(CLSID_KvGfxDC, IID_IKvGfxDC, reinterpret_cast<void**>(&gfx),
                                reinterpret_cast<LONG_PTR>(&g_shared.dc)) &&
            gfx) {
            g_shared.gfx = gfx;
            // MM_TEXT makes one logical unit one pixel; the font height and the extents are both
            // taken as pixels.
            for (HDC dc : {gfx->GetHDC(), gfx->GetAlphaHDC()})
                if (dc)
                    ::SetMapMode(dc, MM_TEXT);
        }
        g_shared.hasSelected = false;
    }
    ++g_shared.users;
}

// The last user out releases the wrapper before deleting the device context it was made over, then
// resets the state so that a later run starts afresh. The count does not go below zero.
void KvGDITextItem::ReleaseSharedDC()
{
    if (g_shared.users != 0)
        --g_shared.users;
    if (g_shared.users > 0)
        return;
    if (g_shared.gfx)
        g_shared.gfx->Release();
    g_shared.gfx = nullptr;
    if (g_shared.dc)
        ::DeleteDC(g_shared.dc);
    g_shared.dc = nullptr;
    g_shared.users = 0;
    g_shared.hasSelected = false;
}

// Hands out the pointer without counting a reference: it holds only while some run is alive, and
// is null when none could be made.
IKvGfxDC* KvGDITextItem::GetSharedDC()
{
    return g_shared.gfx;
}

int KvGDITextItem::GetSharedUserCount()
{
    return g_shared.users;
}

// Common to the three constructors, so a clone too is a user of the shared context and starts with
// a zeroed font and metrics, which it works out for itself.
void KvGDITextItem::InitGDI()
{
    std::memset(&m_logFont, 0, sizeof m_logFont);
    std::memset(&m_metrics, 0, sizeof m_metrics);
    m_textRect = KvRect(0, 0, -1, -1);
    AcquireSharedDC();
}

KvGDITextItem::KvGDITextItem()
{
    InitGDI();
}

KvGDITextItem::KvGDITextItem(const IKvTextItem2* source) : KvTextItem2(source)
{
    InitGDI();
}

KvGDITextItem::KvGDITextItem(const IKvTextItem2* source, bool withText) : KvTextItem2(source, withText)
{
    InitGDI();
}

KvGDITextItem::~KvGDITextItem()
{
    ReleaseSharedDC();
}

bool KvGDITextItem::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<IKvTextItem2>(this, iid, IID_IKvTextItem2, out))
        return true;
    return KvUnknown::QueryInterface(iid, out);
}

IKvTextItem2* KvGDITextItem::Clone(bool withText)
{
    return KvHandOverInterface<IKvTextItem2>(new (std::nothrow) KvGDITextItem(this, withText), IID_IKvTextItem2);
}

void KvGDITextItem::SetAnsiText(const char* text)
{
    KvTextItem2::SetAnsiText(text);
    m_ansiText = text;
}

void KvGDITextItem::SetText(const char16_t* text)
{
    KvTextItem2::SetText(text);
    GetAnsiText();
}

// Must run before anything is read from the shared context. The flag is not used and the answer is
// always true.
bool KvGDITextItem::UpdateTransform(bool)
{
    const bool notNT = IsNotNT();
    LOGFONTA lf;
    // The whole structure is compared byte by byte below, so unused bytes must be zero. The
    // zeroing also ends a face name that strncpy cuts at its limit.
    std::memset(&lf, 0, sizeof lf);
    if (m_font) {
        // Off NT the family name is used, with weight and slant taken from the font's style word.
        // On NT the full name already picks the face, so only the run's own bold and italic flags
        // are added.
        const char* name = notNT ? m_font->GetFamilyName() : m_font->GetFullName();
        if (name)
            std::strncpy(lf.lfFaceName, name, LF_FACESIZE - 1);
    }
    const int dpi = m_transformParameter > 0 ? (int)m_transformParameter : kScreenDpi;
    // Points to pixels: size 12 at 96 dpi gives 16, and a script run 10.56, cut to 10. The height
    // is passed as negative because GDI then matches the character height, not the cell height.
    double pixels = (double)dpi * (double)m_size / 72.0;
    if (m_scriptPosition != 0)
        pixels *= kScriptSizeFactor;
    lf.lfHeight = -(LONG)pixels;
    const SHORT style = m_font ? m_font->GetStyleWord() : 0;
    if (notNT) {
        lf.lfItalic = m_italic || (style & 0x30) ? 1 : 0;
        // The low four bits of the style word hold the weight in hundreds: 7 gives 700.
        lf.lfWeight = m_bold ? FW_BOLD : (LONG)(style & 0xF) * 100;
    } else {
        lf.lfItalic = m_italic ? 1 : 0;
        lf.lfWeight = m_bold ? FW_BOLD : FW_NORMAL;
    }
    lf.lfQuality = NONANTIALIASED_QUALITY;
    // 42 is the Windows symbol code page, CP_SYMBOL.
    lf.lfCharSet = m_font && m_font->GetCodePage(0) == 42 ? SYMBOL_CHARSET : ANSI_CHARSET;
    m_logFont = lf;
    if (IKvGfxDC* dc = g_shared.gfx) {
        if (!g_shared.hasSelected || std::memcmp(&g_shared.selected, &lf, sizeof lf) != 0) {
            dc->CreateAndSelectFont(&lf);
            g_shared.selected = lf;
            g_shared.hasSelected = true;
        }
        // Read even when the font was already selected, since the metrics belong to this run and
        // may not have been filled yet.
        if (!dc->GetTextMetrics(&m_metrics))
            std::memset(&m_metrics, 0, sizeof m_metrics);
    }
    return true;
}

// Width of the first count bytes of the 8-bit text in whatever font the shared context holds, so
// callers run UpdateTransform first.
float KvGDITextItem::Extent(int count)
{
    KvPoint size(0, 0);
    const char* text = m_ansiText.GetText();
    if (g_shared.gfx && text && count > 0)
        g_shared.gfx->GetTextExtent(text, count, size);
    return (float)size.x;
}

// Does its work once, until m_measured is cleared, and clears m_rendered so that the next Render
// draws the mask anew.
void KvGDITextItem::Measure()
{
    if (m_measured)
        return;
    UpdateTransform(false);
    m_renderInfo.Reset();
    m_maskCurrent = false;
    m_spacingTotal = 0.0f;
    if (!m_text || m_length == 0) {
        m_inkLeft = m_inkWidth = m_inkAscent = 0.0f;
        m_boxWidth = m_boxHeight = 0;
        m_textWidth = m_nominalTextWidth = m_nominalAdvance = 0.0f;
        m_textRect = KvRect(0, 0, 0, 0);
    } else {
        RECT r{0, 0, 0, 0};
        const char* text = GetAnsiText();
        // The 8-bit text is measured whole: in a code page of two-byte characters it is longer
        // than the stored length.
        if (g_shared.gfx)
            ::DrawTextA(g_shared.gfx->GetHDC(), text, (int)std::strlen(text), &r, DT_CALCRECT | DT_NOPREFIX | DT_NOCLIP);
        m_textRect = r;
        const float width = (float)(r.right - r.left);
        m_textWidth = m_nominalTextWidth = m_nominalAdvance = width;
        const float spacing = (float)m_length * (float)m_letterSpacing;
        m_inkLeft = 0.0f;
        m_inkWidth = (float)r.right;
        m_boxWidth = r.right;
        m_boxHeight = r.bottom - r.top;
        // Letter spacing widens only the rectangle here: 5 characters 40 pixels wide with a
        // spacing of 2 give a right edge of 50, while m_textWidth stays 40.
        m_textRect.right = (LONG)((float)r.right + spacing);
    }
    // 2 is superscript, moved up, and 1 subscript, moved down. With an ascent of 10, GetAscent
    // answers 15 and the offset is -8; with a descent of 4, GetDescent answers -6 and the offset
    // is 3.
    if (m_scriptPosition == 2)
        m_offset.y = -std::ceil(GetAscent() * 0.5f);
    else if (m_scriptPosition == 1)
        m_offset.y = -std::floor(GetDescent() * 0.5f);
    else
        m_offset.y = 0.0f;
    m_spaceWidth = m_nominalSpaceWidth = (float)m_metrics.tmAveCharWidth;
    m_spaceSpacing = (float)(m_letterSpacing + m_wordSpacing);
    m_measured = true;
    m_rendered = false;
}

// Answers from the last Measure and does not measure by itself; until then the rectangle is the
// (0, 0, -1, -1) set by InitGDI.
float KvGDITextItem::GetBounds(KvRect& out)
{
    out = m_textRect;
    return m_textWidth;
}

float KvGDITextItem::GetAscent()
{
    UpdateTransform(false);
    const float ascent = (float)(m_metrics.tmAscent + m_metrics.tmExternalLeading);
    return m_scriptPosition == 2 ? ascent * 1.5f : ascent;
}

// The result is negative, as a distance below the baseline. A subscript run reports half as much
// again, to cover its shift down.
float KvGDITextItem::GetDescent()
{
    UpdateTransform(false);
    float descent = (float)(m_metrics.tmDescent + m_metrics.tmExternalLeading);
    if (m_scriptPosition == 1)
        descent *= 1.5f;
    return -descent;
}

// Returns true only when the value changed, after dropping what was worked out with the old one.
bool KvGDITextItem::SetGDISpacing(SHORT& field, float pixels)
{
    UpdateTransform(false);
    if ((float)field == pixels)
        return false;
    field = (SHORT)pixels;
    InvalidateFrom(0);
    Invalidate();
    return true;
}

bool KvGDITextItem::SetLetterSpacing(float pixels)
{
    return SetGDISpacing(m_letterSpacing, pixels);
}

bool KvGDITextItem::SetWordSpacing(float pixels)
{
    return SetGDISpacing(m_wordSpacing, pixels);
}

// The index runs over the characters, then the trailing spaces, then the end tab. With 5
// characters, 2 spaces and a tab, index 8 is past the tab: the text width, the tab width and two
// spaces are added up.
float KvGDITextItem::GetCharacterOffset(int index)
{
    if (index < 1)
        return 0.0f;
    if (index < m_length) {
        UpdateTransform(false);
        return Extent(index);
    }
    float x = m_textWidth;
    int k = index - m_length;
    if (m_endTab && index > m_length + m_trailingSpaces) {
        x += m_tabWidth;
        --k;
    }
    if (k > 0)
        x += (float)k * (GetSpaceWidth() + m_spaceSpacing);
    return x;
}

// Returns the index of the last character that stays before the break, or -1 for no break. When
// the whole text fits, that is the last character, even if only spaces may break.
int KvGDITextItem::FindBreak(float width, bool atSpaceOnly)
{
    if (m_length < 2)
        return -1;
    UpdateTransform(false);
    Measure();
    int fit = 0;
    const char* text = m_ansiText.GetText();
    if (g_shared.gfx && text) {
        KvPoint size(0, 0);
        g_shared.gfx->GetTextExtentEx(text, m_length, (int)width, &fit, nullptr, size);
    }
    if (!atSpaceOnly || fit >= m_length)
        return fit - 1;
    const char16_t* separators = m_spaceString ? m_spaceString : u" ";
    // Starts at the first character that did not fit, since a separator there still allows a
    // break: in "ab cd" with 2 fitting, the space at 2 gives 1. Index 0 is left out, as nothing
    // would stay before it.
    for (int i = fit; i >= 1; --i)
        for (const char16_t* s = separators; *s; ++s)
            if (m_text[i] == *s)
                return i - 1;
    return -1;
}

// Positions count half cells, two for each character. When x lies beyond the run, position and
// runX are moved past it and null is returned, so the caller can go on with the next run;
// otherwise runX stays and the run itself is returned.
IKvTextItem2* KvGDITextItem::HitTest(const float& x, int& position, int& offset, float& runX)
{
    UpdateTransform(false);
    Measure();
    const float width = GetWidth();
    if (runX + width <= x) {
        position += 2 * GetLength();
        runX += width;
        return nullptr;
    }
    // A cell is hit in its left half (odd position) up to the midpoint between the boundary
    // before it and its own, in its right half (even position) after that.
    auto half = [&](int i, float before, float boundary) { return x > (before + boundary) / 2.0f ? 2 * i : 2 * i - 1; };
    float boundary = runX;
    if (m_text) {
        UpdateTransform(false);
        for (int i = 1; i <= m_length; ++i) {
            const float before = boundary;
            boundary = runX + Extent(i);
            // For a second character spanning 110 to 120, x at 113 gives offset 3 and at 117 gives
            // 4.
            if (x <= boundary) {
                offset = half(i, before, boundary);
                position += offset;
                return this;
            }
        }
    }
    offset = 2 * m_length;
    position += offset;
    // Trailing spaces advance by the whole pixels of one space each; every space, the first
    // too, is split at its own midpoint.
    const float space = (float)(int)GetSpaceWidth();
    for (int j = 1; j <= m_trailingSpaces; ++j) {
        const float before = boundary;
        boundary += space;
        if (x <= boundary) {
            const int add = half(j, before, boundary);
            offset += add;
            position += add;
            return this;
        }
    }
    offset += 2 * m_trailingSpaces;
    position += 2 * m_trailingSpaces;
    // The tab counts only once x is past its middle, and then with both halves at once.
    if (m_endTab && boundary + m_tabWidth / 2.0f < x) {
        offset += 2;
        position += 2;
    }
    return this;
}

// Leaves m_mask holding a blank surface (255 throughout) that covers the rectangle, or empty on
// failure, which Render checks for.
void KvGDITextItem::PrepareAlphaSurface(const KvRect& rect)
{
    bool kept = false;
    if (m_mask) {
        KvRect common;
        // The intersection equals the rectangle only if the old surface contains it whole; then it
        // is reused.
        kept = common.IntersectRects(*m_mask->GetRect(), rect) && common == rect;
    }
    if (!kept) {
        if (!m_mask)
            m_mask.Attach(static_cast<IKvAlphaSurface*>(new (std::nothrow) KvDIBAlphaSurface));
        if (!m_mask || !m_mask->CreateAligned(rect, 255)) {
            m_mask.Release();
            return;
        }
        m_mask->SetOption(1);
    }
    KvGfxSurfaceDib* dib = m_mask->LockDib(&rect, false, false);
    if (!dib) {
        m_mask.Release();
        return;
    }
    // The whole surface is cleared, not just the rectangle, or ink of an earlier, larger drawing
    // would remain around it.
    if (kept)
        std::memset(dib->bits, 255, (size_t)m_mask->GetRect()->bottom * (size_t)dib->pitch);
    m_mask->UnlockDib();
}

// Moves x past the run on every call, but draws and places the mask only while m_rendered is
// false. A run that moves needs that flag cleared first.
void KvGDITextItem::Render(float& x, float& y, const KvMatrixList* placement, LONG, const KvFloatRect& clip,
                           float extraWidth, bool outlineRender)
{
    m_outlineRender = outlineRender;
    if (!m_rendered) {
        // A run drawn before anything measured it gets its font and metrics here.
        Measure();
        const KvFloatPoint origin = GetOrigin();
        KvFloatPoint pen(x + m_offset.x + origin.x, y + m_offset.y + origin.y);
        // GDI draws upright text: the placement moves the pen, as it does for every run.
        if (placement)
            placement->TransformPoints(&pen, 1);
        const float penX = pen.x;
        float penY = pen.y;
        const float fraction = penY - std::floor(penY);
        // The mask sits on whole pixels and the fraction shifts the text inside it: for 20.6 the
        // row is 20 and, with no external leading, the text starts one row down.
        penY = std::floor(penY);
        const TEXTMETRICA& tm = m_metrics;
        KvRect r(0, 0, 0, 0);
        const bool underlined = m_underlinePen && m_line;
        if (underlined) {
            const float length = GetUnderlineLength();
            const float offset = m_line->GetUnderlineOffset(), thickness = m_line->GetUnderlineThickness();
            float underY = std::floor(offset + fraction) + (float)(tm.tmAscent - tm.tmExternalLeading) + thickness / 2.0f;
            // The mask of a superscript run is moved up by m_offset.y, so the underline is moved
            // down by as much to stay at the line's level, and the mask grows to hold it.
            if (m_scriptPosition == 2)
                underY -= m_offset.y;
            m_underlineStart.Set(0.0f, underY);
            m_underlineEnd.Set(std::ceil(length), underY);
            r.bottom = m_scriptPosition == 2 ? (LONG)((float)tm.tmAscent - m_offset.y) : tm.tmAscent;
            r.bottom += (LONG)std::ceil(offset + thickness + 1.0f);
            r.right = (LONG)std::ceil(length);
            r.Union(m_textRect);
        } else if (m_text && m_length > 0) {
            r = m_textRect;
            r.bottom += (LONG)(fraction + 0.5f);
        }
        if (m_highlightFill) {
            KvFloatPoint corners[4];
            GetBoxCorners(corners, x, clip, extraWidth);
            for (KvFloatPoint& c : corners)
                c.y += (float)tm.tmAscent;
            SetBoxPolygon(corners);
        }
        bool prepared = false;
        if (r.Width() != 0 && r.Height() != 0) {
            // Widened only after the test for emptiness, so that an empty rectangle does not get a
            // surface.
            r.right += 5;
            PrepareAlphaSurface(r);
            prepared = m_mask.IsValid();
        }
        if (prepared && m_text && m_length > 0) {
            if (IKvGfxDC* dc = m_mask->GetGfxDC(true)) {
                dc->SetAlphaTextColor(0);
                dc->SetBkMode(TRANSPARENT);
                dc->CreateAndSelectFont(&m_logFont);
                // The character spacing is set on the context for this one output and put back to
                // 0, so that it does not carry over to later text.
                HDC alpha = dc->GetAlphaHDC();
                ::SetTextCharacterExtra(alpha, m_letterSpacing);
                ::TextOutW(alpha, 0, (int)(fraction + 0.5f - (float)tm.tmExternalLeading), m_text, m_length);
                ::SetTextCharacterExtra(alpha, 0);
                m_mask->ReleaseGfxDC();
            }
        }
        // Puts the baseline on the pen's row: with the pen at 20, an ascent of 12 and no external
        // leading, the mask's top is at 8.
        m_maskPosition = KvPoint((LONG)penX, (LONG)(penY - (float)(tm.tmAscent - tm.tmExternalLeading)));
        if (underlined && prepared)
            DrawUnderline(m_line->GetUnderlineThickness(), nullptr);
        if (!prepared)
            m_mask.Release();
        // Set even when there is no mask, so a run with nothing to draw is not prepared again at
        // each call.
        m_rendered = true;
    }
    x += GetWidth();
}
