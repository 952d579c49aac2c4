/*
 * Passes drawing, font, type and style calls on to one font engine object, and turns the engine's
 * glyph outlines into polygon contours. InitEngineEx or InitEngine has to succeed first; until
 * then calls that need the engine answer a fixed value, in most cases -1. For an outline the
 * engine fills three raw point arrays, KvConvertEngineOutline rewrites them as flat float arrays,
 * KvAppendConvertedOutline copies those into the polygon, and the result is kept by engine type
 * and glyph. The kept outlines are dropped when a font or type is removed or the engine is
 * destroyed. The adapter also holds its own note of the current type id, which selecting, drawing
 * and removing keep up to date.
 */
#include "KvText/KvDraw.h"

#include <cmath>
#include <string>
#include <vector>

#include "KvText/KvDrawLibrary.h"
#include "KvText/KvDrawStyle.h"
#include "KvUtil2/KvArray2.h"
#include "KvUtil2/KvString.h"

KV_DEFINE_GUID(IID_IKvDraw, 0xBF753A46, 0x2C61, 0x4160, 0x8C, 0x36, 0x1D, 0x46, 0x9D, 0x95, 0xE1, 0xE0);
KV_DEFINE_GUID(IID_IKvDrawShape, 0x08FBC2A1, 0x9F97, 0x496F, 0x8C, 0x36, 0xF8, 0x51, 0x7A, 0x8F, 0x59, 0xF4);
KV_DEFINE_GUID(IID_IKvDrawText, 0x1C22E10A, 0xC079, 0x48F9, 0xB4, 0x11, 0x4F, 0x0D, 0xE0, 0x0A, 0x50, 0x64);

namespace {

// Points that the raw outline arrays hold at first; GetGlyphOutline replaces the arrays when the
// engine asks for more.
const LONG kInitialOutlineCapacity = 500;
// Counts the terminator: AddFontFileFace refuses a length of 260 or more, so the longest accepted
// path is 259.
const LONG kMaxPath = 260;

// 8-bit text reaches the engine one character code per byte.
std::u16string Widen(const char* text)
{
    // The cast to BYTE comes before the widening: where char is signed, 0xE9 would otherwise
    // become 0xFFE9 instead of 0x00E9. Null text gives an empty string.
    std::u16string w;
    if (text)
        for (const char* p = text; *p; ++p)
            w.push_back((char16_t)(BYTE)*p);
    return w;
}

// Counts 16-bit units up to the terminator, so a surrogate pair counts as two; null counts as 0.
size_t Length(const char16_t* text)
{
    size_t n = 0;
    if (text)
        while (text[n])
            ++n;
    return n;
}

}  // namespace

// Works in two passes: the first finds where contours start, the second measures each contour's
// whole segments and writes them out. The three input arrays must hold n entries. The arrays in
// out are replaced, while its originX and originY are left for the caller to set.
void KvConvertEngineOutline(const double* x, const double* y, const BYTE* types, LONG n, KvConvertedOutline& out)
{
    out.x.clear();
    out.y.clear();
    out.types.clear();
    out.lengths.clear();
    // Each quadratic control point becomes two points: at most twice the engine's count.
    out.x.reserve((size_t)std::max<LONG>(n, 0) * 2);
    out.y.reserve((size_t)std::max<LONG>(n, 0) * 2);
    out.types.reserve((size_t)std::max<LONG>(n, 0) * 2);
    // Contour starts: a glyph rarely has more than a few, so they live on the stack.
    LONG local[32];
    std::vector<LONG> more;
    LONG* starts = local;
    size_t count = 0;
    // The first 32 starts go into the stack array. The 33rd copies them into the vector and sets
    // starts to null as the mark that the vector is in use; its data pointer is fetched only after
    // the scan, since growing the vector can move its storage.
    auto push = [&](LONG i) {
        if (count == 32 && starts == local) {
            more.assign(local, local + 32);
            starts = nullptr;
        }
        if (starts == local)
            local[count] = i;
        else
            more.push_back(i);
        ++count;
    };
    // Control points are stepped over together with the points that belong to them, three entries
    // for a cubic segment and two for a quadratic one, so a 0x10 among those is not taken for a
    // new contour. Points ahead of the first move belong to no contour and are dropped.
    for (LONG i = 0; i < n; ++i) {
        if (types[i] == 0x10)
            push(i);
        else if (types[i] == 0x18)
            i += 2;
        else if (types[i] == 0x19)
            i += 1;
    }
    // The end of the data serves as one more start, which gives the last contour its length.
    // Without any move it is the only entry and the loop below does not run.
    push(n);
    if (!starts)
        starts = more.data();
    for (size_t k = 1; k < count; ++k) {
        const LONG s = starts[k - 1], len = starts[k] - s;
        // How many points form whole segments, and how many quadratic ones they hold.
        LONG used = 0, q = 0;
        // Example: the types 0x10, 0x14, 0x19, 0x14 give used = 4 and q = 1, so the contour is
        // written with 5 points. A break leaves used at the end of the last whole segment.
        for (LONG j = 0; j < len; ++j) {
            const BYTE t = types[s + j];
            if (t == 0x18) {
                // A cubic segment needs the entries j to j + 2: with len 5 and j 3 the third one
                // is missing and the contour ends before it.
                if (j + 2 >= len)
                    break;
                j += 2;
            } else if (t == 0x19) {
                // Besides its end point, a quadratic segment needs the point before its control
                // point, which is read as x[i - 1] below.
                if (j + 1 >= len || j == 0)
                    break;
                ++q;
                j += 1;
            } else if (t != 0x14 && !(t == 0x10 && j == 0)) {
                break;
            }
            used = j + 1;
        }
        if (used == 0)
            continue;
        // Where this contour begins in the flat arrays, behind those already written.
        const size_t base = out.types.size();
        out.lengths.push_back((DWORD)(used + q));
        out.x.resize(base + used + q);
        out.y.resize(base + used + q);
        out.types.resize(base + used + q);
        // These pointers are taken only after the resizing, which may move the arrays.
        float* ox = out.x.data() + base;
        float* oy = out.y.data() + base;
        BYTE* ot = out.types.data() + base;
        // Counts the quadratic segments raised so far in this contour. Each one adds a point, so
        // the output index o runs ahead of the input index j by r.
        LONG r = 0;
        for (LONG j = 0; j < used; ++j) {
            const LONG i = s + j, o = j + r;
            const BYTE t = types[i];
            if (t == 0x18) {
                // The types are written afresh as 0x18, 0x18, 0x14, whatever bytes the engine gave
                // the second and third point.
                for (int d = 0; d < 3; ++d) {
                    ot[o + d] = d < 2 ? 0x18 : 0x14;
                    ox[o + d] = (float)x[i + d];
                    oy[o + d] = (float)y[i + d];
                }
                j += 2;
            } else if (t == 0x19) {
                // The raised control points lie two thirds of the way from each end towards the
                // quadratic one. In one coordinate, start 0, control 3 and end 6 give (6 + 0) / 3
                // = 2 and (6 + 6) / 3 = 4, followed by the end point 6.
                const float p0x = (float)x[i - 1], p0y = (float)y[i - 1];
                const float qx = (float)x[i], qy = (float)y[i];
                const float p2x = (float)x[i + 1], p2y = (float)y[i + 1];
                // Extended precision, rounded once to float.
                const long double third = 0.33333334f;
                ot[o] = 0x18, ox[o] = (float)((2.0L * qx + p0x) * third), oy[o] = (float)((2.0L * qy + p0y) * third);
                ot[o + 1] = 0x18, ox[o + 1] = (float)((2.0L * qx + p2x) * third);
                oy[o + 1] = (float)((2.0L * qy + p2y) * third);
                ot[o + 2] = 0x14, ox[o + 2] = p2x, oy[o + 2] = p2y;
                ++r;
                j += 1;
            } else {
                ot[o] = t;
                ox[o] = (float)x[i];
                oy[o] = (float)y[i];
            }
        }
    }
}

// Copies the contours into the polygon one by one. The offset at the end applies to the whole
// polygon, so contours that were in the target before move along with the new ones.
void KvAppendConvertedOutline(IKvPolygon* target, const KvConvertedOutline& outline, LONG originX, LONG originY)
{
    if (!target)
        return;
    // Running start of the current contour in the flat arrays: with lengths 4 and 3 the second
    // contour is copied from index 4.
    size_t at = 0;
    for (DWORD len : outline.lengths) {
        float *ox, *oy;
        BYTE* ot;
        // The polygon makes room for len points and hands back where to write them; the three
        // copies below fill that room before the next contour is added.
        target->AddContour(&ox, &oy, &ot, len, true, true);
        memcpy(ox, outline.x.data() + at, len * sizeof(float));
        memcpy(oy, outline.y.data() + at, len * sizeof(float));
        memcpy(ot, outline.types.data() + at, len);
        at += len;
    }
    // Moving by nothing would only walk every point.
    if (originX || originY)
        target->Offset((float)originX, (float)-originY);
}

void KvAppendEngineOutline(IKvPolygon* target, const double* x, const double* y, const BYTE* types, LONG n,
                           LONG originX, LONG originY)
{
    // Tested here as well, so that no conversion is done for a missing target.
    if (!target)
        return;
    KvConvertedOutline outline;
    KvConvertEngineOutline(x, y, types, n, outline);
    KvAppendConvertedOutline(target, outline, originX, originY);
}

KvDraw::KvDraw()
    : m_currentType(-1),
      m_outlineX(nullptr),
      m_outlineY(nullptr),
      m_outlineTypes(nullptr),
      m_outlineCapacity(kInitialOutlineCapacity),
      m_startError(0)
{
    AllocateOutline(m_outlineCapacity);
}

KvDraw::~KvDraw()
{
    // The style manager was created with this adapter, so it is let go while the engine still
    // exists.
    m_styleManager.Release();
    m_engine.reset();
    FreeOutline();
}

// Replaces the three arrays without keeping their contents, so the caller must have the engine
// fill them again. The capacity is noted once all three exist.
void KvDraw::AllocateOutline(LONG capacity)
{
    FreeOutline();
    m_outlineX = new double[capacity];
    m_outlineY = new double[capacity];
    m_outlineTypes = new BYTE[capacity];
    m_outlineCapacity = capacity;
}

// Leaves m_outlineCapacity alone, so that InitEngineEx can allocate arrays of the same size again.
// The null pointers make a second call harmless and tell GetGlyphOutline that there is nothing to
// write into.
void KvDraw::FreeOutline()
{
    delete[] m_outlineX;
    delete[] m_outlineY;
    delete[] m_outlineTypes;
    m_outlineX = m_outlineY = nullptr;
    m_outlineTypes = nullptr;
}

bool KvDraw::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<IKvDrawText>(this, iid, IID_IKvDrawText, out) ||
        KvAnswerInterface<IKvDrawShape>(this, iid, IID_IKvDrawShape, out) ||
        KvAnswerInterface<IKvDraw>(this, iid, IID_IKvDraw, out))
        return true;
    return KvUnknown::QueryInterface(iid, out);
}

void KvDraw::RemoveStyle(const SHORT& id)
{
    if (m_engine)
        m_engine->StyleRemove(id);
}

// Answers 0 for a started engine, 1 for a failed start and 2 when one is already running, which
// then stays as it is whatever the setting. The second parameter is not used.
LONG KvDraw::InitEngineEx(const LONG& setting, void*)
{
    if (m_engine)
        return 2;
    // A failed start is reported: every later call would otherwise answer its no-engine value
    // while the caller believes the fonts are there.
    m_engine = KvFontEngine::Create(setting, &m_startError);
    if (!m_engine)
        return 1;
    // After DestroyEngine the arrays are gone and must be made again; on a first start those from
    // the constructor are still there.
    if (!m_outlineX)
        AllocateOutline(m_outlineCapacity);
    return 0;
}

LONG KvDraw::InitEngine(void*)
{
    if (m_engine)
        return 2;
    return InitEngineEx(65000, nullptr);
}

// Unlike the destructor, this leaves an object that InitEngineEx can start again. The converted
// outlines must go, because a new engine may give the same type ids to other fonts. No member is
// touched after the shared draw is released.
void KvDraw::DestroyEngine()
{
    m_styleManager.Release();
    m_engine.reset();
    ForgetConverted();
    FreeOutline();
    KvDrawLibraryReleaseSharedDraw();
}

LONG KvDraw::SetOutputSize(const SHORT& width, const SHORT& height, const SHORT& depth)
{
    if (!m_engine)
        return -1;
    return m_engine->OutputSetSize(width, height, depth) ? 0 : 1;
}

LONG KvDraw::SetOutputTarget(void* target, const SHORT& x0, const SHORT& y0, const SHORT& x1, const SHORT& y1)
{
    if (!m_engine)
        return -1;
    m_engine->OutputSetTarget(static_cast<const KvDrawSurfaceRecord*>(target), x0, y0, x1, y1);
    return 0;
}

LONG KvDraw::SetOutputSurface(void* surface, const SHORT& x0, const SHORT& y0, const SHORT& x1, const SHORT& y1,
                              const SHORT& format, const SHORT& option)
{
    if (!m_engine)
        return -1;
    // Format 8 with option 1 is the rich-text runs' mask: ink written towards 0. The clip
    // (x1, y1 exclusive) keeps the ink within it; all zero is the whole surface.
    const SHORT clip[4] = {x0, y0, x1, y1};
    m_engine->OutputSetSurface(static_cast<const KvDrawSurfaceRecord*>(surface), format == 8 && option == 1, clip);
    // A style manager, once created, is told to select -1 after a new surface is set;
    // SetOutputTarget does not do this.
    if (m_styleManager)
        m_styleManager->Select(-1);
    return 0;
}

// Flips the bits of each byte in place, so 0x30 becomes 0xCF and a second call restores the
// buffer. It needs no engine. Null is refused only with a positive length; a length of 0 or less
// changes nothing and answers 0.
LONG KvDraw::InvertBuffer(void* buffer, const LONG& length)
{
    try {
        if (!buffer && length > 0)
            return 1;
        BYTE* p = static_cast<BYTE*>(buffer);
        for (LONG i = 0; i < length; ++i)
            p[i] = (BYTE)~p[i];
        return 0;
    } catch (...) {
        return 1;
    }
}

SHORT KvDraw::AddStyle(const SHORT& effect, const SHORT& parameter, const SHORT& transparency, const BYTE& red,
                       const BYTE& green, const BYTE& blue)
{
    return m_engine ? m_engine->StyleAdd(effect, parameter, transparency, red, green, blue) : -1;
}

LONG KvDraw::SelectStyle(const SHORT& id)
{
    if (!m_engine)
        return -1;
    m_engine->StyleSelect(id);
    return 0;
}

// Without an engine the output parameters are left as they were, so they may be read only after an
// answer of 0.
LONG KvDraw::GetStyle(const SHORT& id, SHORT& effect, SHORT& parameter, SHORT& transparency, BYTE& red,
                      BYTE& green, BYTE& blue)
{
    if (!m_engine)
        return -1;
    m_engine->StyleGet(id, &effect, &parameter, &transparency, &red, &green, &blue);
    return 0;
}

LONG KvDraw::RemoveAllStyles()
{
    if (!m_engine)
        return -1;
    m_engine->StyleRemoveAll();
    return 0;
}

// Replaces any earlier manager and selects a style made with four zeros as the starting one. If
// either object could not be made, that selection is skipped.
void KvDraw::CreateStyleManager()
{
    m_styleManager.Attach(KvDrawStyleMan::Create(this));
    KvInterfacePtr<IKvDrawStyle> style(KvDrawStyle::Create(this, 0, 0, 0, 0));
    if (style && m_styleManager) {
        KvInterfacePtr<IKvUnknown> unknown;
        if (style->QueryInterface(IID_IKvUnknown, &unknown))
            m_styleManager->SelectObject(unknown);
    }
}

// The reference added here belongs to the caller, who must release it. Null until
// CreateStyleManager has made a manager.
IKvDrawStyleMan* KvDraw::GetStyleManager()
{
    IKvDrawStyleMan* p = m_styleManager.Get();
    if (p)
        p->AddRef();
    return p;
}

LONG KvDraw::RenderToBuffer(const SHORT& mode, void* rect, const LONG& x, const LONG& y, void* record, bool flag)
{
    if (!m_engine)
        return -1;
    // The mode names the character; the record receives a new buffer of its coverage and the
    // rectangle, when given, the buffer's place on the output.
    KvDrawBufferRecord* out = static_cast<KvDrawBufferRecord*>(record);
    if (!out)
        return 1;
    // Without the flag the buffer is rendered with the engine's output mode, its raster mode,
    // at 0 (no anti-aliasing: every pixel full or empty), and the mode set before comes back.
    const SHORT rasterMode = m_engine->GetRasterMode();
    if (!flag)
        m_engine->SetRasterMode(0);
    const bool rendered = m_engine->RenderToBuffer((USHORT)mode, (double)x, (double)y, out);
    // Restored before the result is looked at, so a failed rendering does not leave the engine at
    // mode 0.
    m_engine->SetRasterMode(rasterMode);
    if (!rendered)
        return 1;
    // Right and bottom lie just past the buffer: x 10 and width 8 give left 10 and right 18.
    if (KvDrawTextBox* box = static_cast<KvDrawTextBox*>(rect))
        *box = KvDrawTextBox{out->x, out->y, out->x + out->width, out->y + out->height};
    return 0;
}

// Releases with free, so the buffer must come from malloc or its relatives, not from new. Null is
// accepted and does nothing.
LONG KvDraw::FreeBuffer(void* buffer)
{
    try {
        free(buffer);
        return 0;
    } catch (...) {
        return 1;
    }
}

LONG KvDraw::SetHorizontalScale(const double& factor)
{
    if (!m_engine)
        return -1;
    return m_engine->SetHorizontalScale(factor) ? 0 : 1;
}
// The engine curves the anti-aliased coverage it paints by the value (see
// KvFontEngine::SetRenderValue); 1 when it refuses a value that is no positive finite number.
LONG KvDraw::SetRenderValue(const double& value)
{
    if (!m_engine)
        return -1;
    return m_engine->SetRenderValue(value) ? 0 : 1;
}
LONG KvDraw::SetRasterMode(const SHORT& mode)
{
    if (!m_engine)
        return -1;
    m_engine->SetRasterMode(mode);
    return 0;
}
// FreeType rasterises every glyph's exact coverage at one fixed precision: the engine has no
// quality to trade for speed, so the factor changes nothing and is not kept.
LONG KvDraw::SetQualityFactor(const float&) { return m_engine ? 0 : -1; }
// The engine's styles paint plain 8-bit coverage and draw no shadow, relief or extrusion, the
// effects a direction and depth would steer: nothing in it reads them, so they are not kept.
LONG KvDraw::SetEffectDirection(const SHORT&, const SHORT&) { return m_engine ? 0 : -1; }

SHORT KvDraw::AddFont(const SHORT& value, const char* path, const SHORT& option)
{
    return AddFontFileFace(value, path, 0, option);
}

// A null or empty path, one of 260 or more, and a missing engine all answer -1, the same value for
// each case.
SHORT KvDraw::AddFontFileFace(const SHORT& value, const char* path, LONG face, const SHORT& option)
{
    KvString copy(path ? path : "");
    if (copy.GetLength() < 1 || copy.GetLength() >= kMaxPath || !m_engine)
        return -1;
    return m_engine->AddFont(value, copy.GetText(), option, face);
}

LONG KvDraw::GetFontFileFaceCount(const char* path)
{
    return m_engine ? m_engine->FontFileFaceCount(path) : 0;
}

LONG KvDraw::GetFontFileFaceIndex(const char* path, LONG slot)
{
    return m_engine ? m_engine->FontFileFaceIndex(path, slot) : -1;
}

SHORT KvDraw::AddFontFromMemory(SHORT format, const void* data, LONG size, SHORT* keep)
{
    return m_engine ? m_engine->AddFontFromMemory(format, data, size, keep) : -1;
}

SHORT KvDraw::AddFontFace(const SHORT& fontId, LONG face)
{
    return m_engine ? m_engine->AddFontFace(fontId, face) : -1;
}

// Both name and info may be null when not wanted. Those given are cleared before the engine is
// asked, while v0 to v5 are written only when the answer is 0.
LONG KvDraw::GetFontInfo(const SHORT& fontId, const char** name, KvDrawFontInfo** info, SHORT& v0, SHORT& v1,
                         SHORT& v2, SHORT& v3, SHORT& v4, SHORT& v5)
{
    if (!m_engine)
        return -1;
    SHORT v[6] = {0, 0, 0, 0, 0, 0};
    if (name)
        *name = nullptr;
    if (info)
        *info = nullptr;
    if (m_engine->GetFontInfo(fontId, name, info, v) != 1)
        return 1;
    v0 = v[0], v1 = v[1], v2 = v[2], v3 = v[3], v4 = v[4], v5 = v[5];
    return 0;
}

LONG KvDraw::GetFontValue(const SHORT& fontId, const SHORT& item)
{
    return m_engine ? m_engine->GetFontValue(fontId, item) : -1;
}

LONG KvDraw::ReadFontFileName(const SHORT& format, const char* path, char* buffer512)
{
    return ReadFontFileFaceName(format, path, 0, buffer512);
}

LONG KvDraw::ReadFontFileFaceName(const SHORT& format, const char* path, LONG face, char* buffer512)
{
    if (!m_engine)
        return -1;
    // The engine's 1 for success becomes 0 here. The buffer must hold 512 bytes, and its contents
    // are not byte-swapped as they are for the name strings below.
    return m_engine->FontFileGetName(format, path, buffer512, 512, face) == 1 ? 0 : 1;
}

namespace {

// The engine hands name-table strings over as stored, big-endian; the buffer's 256 units become
// a little-endian string. The last unit always ends it, also for a name of 256 units or more.
void SwapToLittleEndian(char* buffer512)
{
    // The bytes 00 41 become 41 00, the little-endian form of the letter A.
    for (int i = 0; i < 512; i += 2)
        std::swap(buffer512[i], buffer512[i + 1]);
    buffer512[510] = buffer512[511] = 0;
}

}  // namespace

LONG KvDraw::GetFontFileNameString(const char* path, char* buffer512, LONG nameId)
{
    return GetFontFileFaceNameString(path, 0, buffer512, nameId);
}

LONG KvDraw::GetFontFileFaceNameString(const char* path, LONG face, char* buffer512, LONG nameId)
{
    if (!m_engine)
        return -1;
    // Clearing first means that whatever the engine leaves unwritten stays zero and ends the
    // string, also after the swap.
    memset(buffer512, 0, 512);
    if (!path || !*path)
        return 1;
    // In the font name table 3, 1 and 0x409 mean the Windows platform, its Unicode encoding and US
    // English, so only a name stored that way is asked for.
    if (m_engine->FontFileGetNameString(path, 3, 1, 0x409, nameId, buffer512, 512, face) == 0)
        return 1;
    SwapToLittleEndian(buffer512);
    return 0;
}

LONG KvDraw::GetFontNameString(const void* data, LONG size, char* buffer512, LONG nameId)
{
    if (!m_engine)
        return -1;
    memset(buffer512, 0, 512);
    if (!data)
        return 1;
    if (m_engine->FontGetNameString(data, size, 3, 1, 0x409, nameId, buffer512, 512) == 0)
        return 1;
    SwapToLittleEndian(buffer512);
    return 0;
}

LONG KvDraw::RemoveFont(const SHORT& fontId)
{
    if (!m_engine)
        return -1;
    m_engine->RemoveFont(fontId);
    ForgetConverted();
    // Removing a font can take the engine's selected type with it, so the engine is asked and the
    // note here follows.
    if (m_engine->GetCurrentType() == -1)
        m_currentType = -1;
    return 0;
}

LONG KvDraw::RemoveAllFonts()
{
    if (!m_engine)
        return -1;
    m_engine->RemoveAllFonts();
    ForgetConverted();
    m_currentType = -1;
    return 0;
}

// The engine takes p1 after p2 and p3. GetType passes its parameters in the same changed order, so
// both sides agree on which value is which; change them together.
SHORT KvDraw::AddType(const SHORT& fontId, const SHORT& p1, const SHORT& p2, const SHORT& p3, const SHORT& p4,
                      const SHORT& p5, const SHORT& p6)
{
    return m_engine ? m_engine->TypeAdd(fontId, p2, p3, p1, p4, p5, p6) : -1;
}

// The matrix must hold four values. Without the flag the second one changes sign on its way to the
// engine, so {1, 0.5, 0, 1} goes in as {1, -0.5, 0, 1}; the copy leaves the caller's matrix as it
// was.
SHORT KvDraw::SetTypeTransform(const SHORT& fontId, const SHORT& value, const double* matrix, bool flag)
{
    if (!m_engine || !matrix)
        return -1;
    if (flag)
        return m_engine->TypeTransform(fontId, matrix, value);
    const double copy[4] = {matrix[0], -matrix[1], matrix[2], matrix[3]};
    return m_engine->TypeTransform(fontId, copy, value);
}

// The id is noted as given, without asking the engine whether it knows it. Without an engine the
// note falls back to -1, no type.
LONG KvDraw::SelectType(const SHORT& typeId)
{
    if (!m_engine) {
        m_currentType = -1;
        return -1;
    }
    m_engine->TypeSelect(typeId);
    m_currentType = typeId;
    return 0;
}

LONG KvDraw::GetType(const SHORT& typeId, SHORT& fontId, SHORT& p1, SHORT& p2, SHORT& p3, SHORT& p4, SHORT& p5,
                     SHORT& p6)
{
    if (!m_engine)
        return -1;
    m_engine->TypeGet(typeId, &fontId, &p2, &p3, &p1, &p4, &p5, &p6);
    return 0;
}

LONG KvDraw::RemoveAllTypes()
{
    if (!m_engine)
        return -1;
    m_engine->TypeRemoveAll();
    ForgetConverted();
    m_currentType = -1;
    return 0;
}

LONG KvDraw::RemoveType(const SHORT& typeId)
{
    if (!m_engine)
        return -1;
    m_engine->TypeRemove(typeId);
    ForgetConverted();
    if (m_currentType == typeId)
        m_currentType = -1;
    return 0;
}

LONG KvDraw::DrawText(const LONG& x, const LONG& y, const LONG& option, const char* text, const SHORT& typeId)
{
    std::u16string w = Widen(text);
    return DrawTextW(x, y, option, w.c_str(), typeId);
}

// A typeId of -1 leaves the noted type as it is; any other id becomes the current one. The
// engine's result is cut to a whole number, so 57.8 comes back as 57; DrawTextF returns it uncut.
LONG KvDraw::DrawTextW(const LONG& x, const LONG& y, const LONG& option, const char16_t* text, const SHORT& typeId)
{
    if (!m_engine)
        return -1;
    if (typeId != -1)
        m_currentType = typeId;
    return (LONG)m_engine->TextDraw(x, y, typeId, text, Length(text), option);
}

double KvDraw::DrawTextF(const float& x, const float& y, LONG option, const char16_t* text, const SHORT& typeId)
{
    if (!m_engine)
        return -1.0;
    if (typeId != -1)
        m_currentType = typeId;
    return m_engine->TextDraw(x, y, typeId, text, Length(text), option);
}

// Glyph numbers above 32767 arrive as negative SHORT values, and the cast restores them: -25536
// becomes 40000.
LONG KvDraw::DrawGlyph(const float& x, const float& y, SHORT glyph)
{
    if (!m_engine)
        return -1;
    m_engine->GlyphDraw((USHORT)glyph, x, y);
    return 0;
}

KvRect KvDraw::GetGlyphBox(const LONG& x, const LONG& y, SHORT glyph)
{
    // A right edge left of the left one cannot be mistaken for the box of an empty glyph at the
    // origin.
    if (!m_engine)
        return KvRect(0, 0, -1, -1);
    KvDrawTextBox b = m_engine->GlyphGetBox((USHORT)glyph, x, y);
    return KvRect(b.left, b.top, b.right, b.bottom);
}

// The flag is the glyph mode: with bit 4 (the rich-text runs' mode) the glyph keeps its
// fractional position, without it the pen is snapped to the nearest whole pixel.
LONG KvDraw::DrawGlyphEx(const float& x, const float& y, SHORT glyph, BYTE flag)
{
    if (!m_engine)
        return -1;
    m_engine->GlyphDraw((USHORT)glyph, x, y, flag);
    return 0;
}

// A missing engine is reported as -2 here, not as the -1 used by most other methods.
SHORT KvDraw::GetCharMetrics(SHORT fontId, SHORT code, KvDrawGlyphMetrics** out)
{
    if (!m_engine)
        return -2;
    return m_engine->CharGetMetrics(fontId, (USHORT)code, out);
}

// The first parameter is not used. Without an engine the answer is 0 and the box keeps its old
// values; otherwise the width is cut to a whole number as in DrawTextW.
LONG KvDraw::MeasureTextW(const BYTE&, const LONG& value, const SHORT& typeId, const char16_t* text, KvRect& box)
{
    if (!m_engine)
        return 0;
    KvDrawTextBox b;
    LONG advance = (LONG)m_engine->TextMeasure(typeId, text, Length(text), &b, value);
    box = KvRect(b.left, b.top, b.right, b.bottom);
    return advance;
}

LONG KvDraw::MeasureText(const BYTE& flag, const LONG& value, const SHORT& typeId, const char* text, KvRect& box)
{
    std::u16string w = Widen(text);
    return MeasureTextW(flag, value, typeId, w.c_str(), box);
}

// Looks for a kept conversion first and asks the engine only when there is none. With a null
// target the glyph is still converted and kept for later calls.
void KvDraw::GetGlyphOutline(SHORT glyph, KvInterfacePtr<IKvPolygon>& target)
{
    if (!m_engine || !m_outlineX)
        return;
    // A glyph converted before under the same engine type is appended as it was then.
    const SHORT type = m_engine->GetCurrentType();
    // Type 3 and glyph 0x41 give 0x00030041. Without the USHORT cast a negative glyph would extend
    // its sign over the upper half and wipe out the type.
    const DWORD key = ((DWORD)(USHORT)type << 16) | (USHORT)glyph;
    // A negative type means that none is selected; such a glyph is neither looked up nor kept.
    if (type >= 0) {
        auto it = m_converted.find(key);
        if (it != m_converted.end()) {
            if (target)
                KvAppendConvertedOutline(target.Get(), it->second, it->second.originX, it->second.originY);
            return;
        }
    }
    KvDrawOutlineRecord record{};
    // The engine takes the capacity as a SHORT, so it is capped: 40000 would otherwise turn into
    // -25536.
    auto capacity = [this] { return (SHORT)std::min<LONG>(m_outlineCapacity, 32767); };
    LONG n = m_engine->GlyphGetOutline((USHORT)glyph, capacity(), m_outlineTypes, m_outlineX, m_outlineY, &record);
    // A negative answer is taken as the number of points needed: -700 leads to arrays of 701
    // entries and a second call, which has to fill them from the start.
    if (n < 0) {
        AllocateOutline(1 - n);
        n = m_engine->GlyphGetOutline((USHORT)glyph, capacity(), m_outlineTypes, m_outlineX, m_outlineY, &record);
    }
    KvConvertedOutline converted;
    if (n > 0)
        KvConvertEngineOutline(m_outlineX, m_outlineY, m_outlineTypes, n, converted);
    converted.originX = record.originX;
    converted.originY = record.originY;
    // Has to come before the outline is moved into the map below, which leaves converted without
    // its points.
    if (target)
        KvAppendConvertedOutline(target.Get(), converted, record.originX, record.originY);
    // A count of 0 is kept too, so a glyph without an outline is not asked for again; a count
    // still negative after the second call is not kept.
    if (type >= 0 && n >= 0) {
        // A full map is emptied as a whole instead of dropping single glyphs; those still in use
        // are converted again when next asked for.
        if (m_converted.size() >= kConvertedLimit)
            m_converted.clear();
        m_converted.emplace(key, std::move(converted));
    }
}

void KvDraw::ForgetConverted()
{
    m_converted.clear();
}

// The engine's glyph cache setting: 0 keeps no glyph masks (those kept are let go), any other
// mode keeps them.
void KvDraw::SetCacheMode(BYTE flag)
{
    // Concerns only the engine's own masks; the outlines kept in m_converted stay.
    if (m_engine)
        m_engine->SetCacheMode(flag);
}
