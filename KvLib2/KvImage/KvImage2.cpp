/*
 * Converts, resizes, edits and draws images on top of the buffer class, with optional alpha, an
 * optional colour key and an optional GDI section as storage. Conversions share one path:
 * BeginConversion makes a fresh buffer, ReadRow expands source rows to COLORREF values, WriteRow
 * packs them at the target depth, and EndConversion swaps the result in. Because the old pixels
 * stay until that swap, an image can be its own source. Drawing goes straight to GDI when no key
 * has to be replaced on a deeper device, and otherwise through a temporary 24-bit section.
 */
#include "KvImage/KvImage2.h"
#include "platform/win32/KvModuleEnd.h"

#include "KvImage/KvBlurKernel.h"
#include "KvImage/KvDIBSection.h"
#include "KvImage/KvPaletteDither.h"
#include "platform/gdi/KvGdi.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr COLORREF kNoColour = 0xFFFFFFFFu;
// The none value has bit 24 set too, so it has to be told apart from a real palette index.
constexpr bool IsIndex(COLORREF c) { return (c & 0x01000000u) != 0 && c != kNoColour; }

BYTE Clamp255(int v)
{
    return (BYTE)(v < 0 ? 0 : v > 255 ? 255 : v);
}

LONG AbsRows(LONG h)
{
    return h < 0 ? -h : h;
}

// Visits every pixel of a 32-bit image that carries alpha; other images are left alone.
template <class PixelOp>
void ForEachAlphaPixel(const KvImage2& image, PixelOp op)
{
    // Without this test the four-byte step below would run over pixels of another size. Images
    // whose alpha is switched off keep their fourth byte as it is.
    if (image.GetBitCount() != 32 || !image.HasAlpha())
        return;
    const LONG rows = AbsRows(image.GetHeight()), width = image.GetWidth();
    for (LONG y = 0; y < rows; ++y) {
        BYTE* p = image.GetImageRow(y);
        for (LONG x = 0; x < width; ++x, p += 4)
            op(p);
    }
}

}  // namespace

// ---- shared default palette ----

// The lookup is left to the first 8-bit target (GetLookupTable calls BuildLookup): building it
// here made every run pay for it, whatever depth it wrote.
KvImage2::KvPalettePlus::KvPalettePlus()
{
    SetDefault();
}

// Returns the lowest index holding exactly this colour, or -1. Only the low 24 bits are compared,
// so flag or alpha bits in the argument do not matter.
int KvImage2::KvPalettePlus::FindExact(COLORREF colour)
{
    RGBQUAD* e = GetEntries();
    for (int i = 0; e && i < GetCount(); ++i)
        if (RGB(e[i].rgbRed, e[i].rgbGreen, e[i].rgbBlue) == (colour & 0xFFFFFF))
            return i;
    return -1;
}

// Fills the table that maps a 15-bit colour to a palette index, red in bits 0 to 4, green in 5 to
// 9 and blue in 10 to 14. RGB(255, 128, 8) is looked up at 31 + 16 * 32 + 1 * 1024 = 1567. The key
// colour's entry is left out of the search so that ordinary pixels do not turn into key pixels.
void KvImage2::KvPalettePlus::BuildLookupExceptKey()
{
    if (!m_lookup)
        m_lookup = new BYTE[32768]();
    if (!m_colour15)
        m_colour15 = new WORD[256]();
    int key = FindExact(kKeyColour);
    for (int v = 0; v < 32767; ++v)
        m_lookup[v] = (BYTE)FindNearestExcept(
            RGB((BYTE)((v & 31) * 8), (BYTE)(((v >> 5) & 31) * 8), (BYTE)(((v >> 10) & 31) * 8)),
            key);
    // The last slot is searched as pure white. By the formula above it would stand for (248, 248,
    // 248), and white pixels could then settle on a light grey entry.
    m_lookup[32767] = (BYTE)FindNearestExcept(0xFFFFFF, key);
    RGBQUAD* e = GetEntries();
    // Stores the palette colours in the same bit order as the lookup's index, with red lowest,
    // which is the reverse of the order in a 16-bit DIB pixel.
    for (int i = 0; i < GetCount(); ++i)
        m_colour15[i] = (WORD)((e[i].rgbRed >> 3) | ((e[i].rgbGreen >> 3) << 5) |
                               ((e[i].rgbBlue >> 3) << 10));
}

KvImage2::KvPalettePlus& KvImage2::GetDefaultPalette()
{
    return KvModuleSingleton<KvPalettePlus, KvPalettePlus>();  // lives until the module unloads
}

const KvBlurKernel& KvImage2::GetBlurKernel(int index)
{
    // Out-of-range indices take the nearest end instead of failing: -1 gives kernel 0 and 7 gives
    // kernel 4.
    return KvImageBlurKernels()[std::clamp(index, 0, 4)];
}

// ---- life and storage ----

KvImage2::KvImage2()
{
    GetDefaultPalette();
}

KvImage2::~KvImage2()
{
    // Must come before the base destructor runs: it detaches the buffer from the section's memory,
    // and the base then frees only what the buffer owns itself.
    ReleaseSection();
}

void KvImage2::ReleaseSection()
{
    // The section bitmap is taken out of the context before either is deleted, since GDI refuses
    // to delete a selected bitmap. Without a section the fields are null and the buffer's own
    // memory is not touched.
    if (m_sectionDC) {
        SelectObject(m_sectionDC, m_previousBitmap);
        DeleteDC(m_sectionDC);
    }
    if (m_sectionBitmap) {
        DeleteObject(m_sectionBitmap);
        ForgetMemory();  // the buffer only referred to the section's header and bits
    }
    delete[] reinterpret_cast<BYTE*>(m_sectionHeader);
    m_sectionHeader = nullptr;
    m_sectionDC = nullptr;
    m_sectionBitmap = nullptr;
    m_previousBitmap = nullptr;
}

// Heights are given as positive numbers here and stored negated, so the image is top-down. The
// base Create is different: it takes the height with its sign as the caller wants it stored.
void KvImage2::Create(LONG width, LONG height, int bitCount, KvPalette* palette)
{
    ReleaseSection();
    m_adopted = false;
    KvDIBBuffer::Create(width, -height, bitCount, palette);
}

// Creates the image inside a GDI section, optionally selected into a memory context. The previous
// content is dropped first, so on failure the image is left empty and false is returned.
bool KvImage2::CreateSection(LONG width, LONG height, int bitCount, KvPalette* palette,
                             bool makeDC)
{
    Reset();
    int colours = bitCount <= 8 ? 1 << bitCount : 0;
    auto* header = reinterpret_cast<BITMAPINFO*>(
        new BYTE[sizeof(BITMAPINFOHEADER) + 4 * (size_t)colours]());
    BITMAPINFOHEADER& h = header->bmiHeader;
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = width;
    h.biHeight = -height;
    h.biPlanes = 1;
    h.biBitCount = (WORD)bitCount;
    if (bitCount == 8) {
        // Unlike a plain 8-bit Create, which leaves the table black, a section without a valid
        // palette takes the shared default one.
        KvPalette* source = palette && palette->IsValid() ? palette : &GetDefaultPalette();
        std::memcpy(header->bmiColors, source->GetEntries(),
                    (size_t)std::min(source->GetCount(), 256) * sizeof(RGBQUAD));
    } else if (bitCount == 1) {
        // Entry 0 is already black because the header was allocated zeroed.
        header->bmiColors[1] = RGBQUAD{255, 255, 255, 0};
    }
    KvWindowDC screen;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, header, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap) {
        delete[] reinterpret_cast<BYTE*>(header);
        return false;
    }
    m_sectionHeader = header;
    m_sectionBitmap = bitmap;
    // The buffer only borrows the header and pixels. The header stays with m_sectionHeader and the
    // pixels with the bitmap, and ReleaseSection frees both.
    Attach(header, static_cast<BYTE*>(bits));
    if (makeDC) {
        m_sectionDC = CreateCompatibleDC(screen);
        if (!m_sectionDC) {
            ReleaseSection();
            return false;
        }
        m_previousBitmap = SelectObject(m_sectionDC, m_sectionBitmap);
    }
    return true;
}

void KvImage2::AdoptPacked(BITMAPINFO* packed)
{
    // The section goes first, so that the buffer no longer points into it when the base class
    // replaces its memory. The block has to come from new BYTE[], as the base will delete it that
    // way.
    ReleaseSection();
    KvDIBBuffer::AdoptPacked(packed);
    m_adopted = true;
}

BITMAPINFO* KvImage2::Detach()
{
    if (m_sectionBitmap)
        return nullptr;  // a section's pixels cannot leave its bitmap
    // ForgetMemory clears the fields without deleting, so the returned pointer stays valid after
    // the image has let go of it. An empty image returns null.
    BITMAPINFO* info = m_info;
    ForgetMemory();
    m_adopted = false;
    return info;
}

void KvImage2::MakeTopDown()
{
    if (!m_info)
        return;
    m_info->bmiHeader.biHeight = -m_info->bmiHeader.biHeight;
    ReverseRows();
}

void KvImage2::Reset()
{
    // Releasing the section clears the borrowed pointers, so the Free that follows has nothing to
    // do in that case and deletes memory only for ordinary images.
    ReleaseSection();
    Free();
    m_adopted = false;
}

// Byte distance from one image row to the row below it in the picture. It is negative for
// bottom-up storage, where the next row lies earlier in memory: with a pitch of 12 and a height of
// 5 it is -12. An empty image returns -1.
LONG KvImage2::GetRowStride() const
{
    if (!m_info)
        return -1;
    return m_info->bmiHeader.biHeight > 0 ? -(LONG)m_rowBytes : (LONG)m_rowBytes;
}

void KvImage2::AdoptConverted(KvDIBBuffer& fresh)
{
    BITMAPINFO* packed = fresh.GetBitmapInfo();
    // Ownership is given up before the block is adopted, otherwise both objects would delete it.
    // The fresh buffer still points at the block but frees nothing when it is destroyed. This
    // image's previous pixels are freed inside AdoptPacked, after the last row has been read from
    // them.
    fresh.ReleaseOwnership();
    AdoptPacked(packed);
}

// ---- row transfer ----

void KvImage2::ReadRow(LONG y, COLORREF* row, bool withAlpha) const
{
    // y counts from the top of the picture, whichever way the rows are stored, and row must have
    // space for a full width. Only 32-bit pixels can supply alpha, in the top byte of the result;
    // the other depths read here leave that byte 0.
    const BYTE* p = GetImageRow(y);
    LONG width = m_info->bmiHeader.biWidth;
    int bits = m_info->bmiHeader.biBitCount;
    int tableCount = KvDIBBuffer::ColourTableCount(m_info->bmiHeader);
    switch (bits) {
    case 1: case 2: case 4: case 8:
        for (LONG x = 0; x < width; ++x) {
            int index;
            if (bits == 8)
                index = p[x];
            else {
                // The leftmost pixel takes the highest bits. At 4 bits, x = 5 gives byte 2 and
                // slot 2 - 1 - 1 = 0, the low nibble.
                int perByte = 8 / bits;
                int slot = perByte - 1 - (int)(x % perByte);
                index = (p[x / perByte] >> (slot * bits)) & ((1 << bits) - 1);
            }
            // An index past the colour table reads as black, the same rule GetPixel follows.
            if (index < tableCount) {
                const RGBQUAD& q = m_info->bmiColors[index];
                row[x] = RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
            } else {
                row[x] = 0;
            }
        }
        break;
    case 24:
        for (LONG x = 0; x < width; ++x, p += 3)
            row[x] = RGB(p[2], p[1], p[0]);
        break;
    case 32:
        for (LONG x = 0; x < width; ++x, p += 4)
            row[x] = RGB(p[2], p[1], p[0]) | (withAlpha ? (COLORREF)p[3] << 24 : 0);
        break;
    case 16:
        // 5-5-5 words, each channel read back as (field << 3).
        for (LONG x = 0; x < width; ++x, p += 2) {
            WORD w = (WORD)(p[0] | (p[1] << 8));
            row[x] = RGB((BYTE)((w >> 7) & 0xF8), (BYTE)((w >> 2) & 0xF8), (BYTE)((w << 3) & 0xF8));
        }
        break;
    default:
        break;  // other depths are not read: the row keeps what it held
    }
}

// Packs one row of COLORREF values at this image's depth, 8, 24 or 32 bits. Pixels in the source's
// key colour are turned into this image's own key, as kKeyColour or its palette index, so
// transparency survives the change of depth.
void KvImage2::WriteRow(LONG y, const COLORREF* row, const RowPalette& pal, bool withAlpha)
{
    BYTE* p = GetImageRow(y);
    LONG width = m_info->bmiHeader.biWidth;
    bool keyed = pal.key != kNoColour;
    switch (m_info->bmiHeader.biBitCount) {
    case 8: {
        // Error diffusion along the row only.
        const BYTE* lookup = pal.palette->GetLookupTable();
        const RGBQUAD* entries = pal.palette->GetEntries();
        // Each channel's error starts at zero on every row and passes entirely to the next pixel.
        // If a value of 100 is given an entry of 96, the remaining 4 makes a following 100 be
        // looked up as 104, so the average along the row stays close to the source.
        int er = 0, eg = 0, eb = 0;
        for (LONG x = 0; x < width; ++x) {
            COLORREF v = row[x] & 0xFFFFFF;
            // Key pixels bypass the lookup, which avoids the key entry on purpose, and they reset
            // the error so the colours beside a transparent area are not tinted by it. When the
            // palette has no key entry, they are dithered like the rest.
            if (keyed && v == pal.key && pal.keyIndex >= 0) {
                p[x] = (BYTE)pal.keyIndex;
                er = eg = eb = 0;
                continue;
            }
            BYTE r = Clamp255(GetRValue(v) + er);
            BYTE g = Clamp255(GetGValue(v) + eg);
            BYTE b = Clamp255(GetBValue(v) + eb);
            // The bit order must match the one BuildLookupExceptKey fills the table in, with red
            // in the lowest five bits.
            BYTE index = lookup[(r >> 3) | ((g >> 3) << 5) | ((b >> 3) << 10)];
            p[x] = index;
            // The error is taken from the clamped value, so what could not be represented beyond 0
            // or 255 is dropped and does not pile up along the row.
            er = r - entries[index].rgbRed;
            eg = g - entries[index].rgbGreen;
            eb = b - entries[index].rgbBlue;
        }
        break;
    }
    case 24:
        for (LONG x = 0; x < width; ++x, p += 3) {
            COLORREF v = row[x] & 0xFFFFFF;
            if (keyed && v == pal.key)
                v = kKeyColour;  // the key survives the conversion as the image's new key
            p[0] = GetBValue(v);
            p[1] = GetGValue(v);
            p[2] = GetRValue(v);
        }
        break;
    case 32:
        for (LONG x = 0; x < width; ++x, p += 4) {
            COLORREF v = row[x] & 0xFFFFFF;
            if (keyed && v == pal.key)
                v = kKeyColour;
            p[0] = GetBValue(v);
            p[1] = GetGValue(v);
            p[2] = GetRValue(v);
            // The fourth byte is written as 0 when alpha is not wanted, so no stale value is left
            // in it.
            p[3] = withAlpha ? (BYTE)(row[x] >> 24) : 0;
        }
        break;
    default:
        break;
    }
}

KvImage2::RowPalette KvImage2::MakeRowPalette(KvPalette* palette, const KvImage2& source) const
{
    RowPalette pal{palette, kNoColour, -1};
    if (source.HasColourKey()) {
        COLORREF key = (COLORREF)source.m_colourKey;
        // An index key is resolved through the source's table because rows travel as RGB values.
        // An index outside the table has no colour, and the conversion then proceeds as if there
        // were no key.
        if (IsIndex(key))
            key = source.GetPaletteColour((int)(key & 0xFF));
        pal.key = key == kNoColour ? kNoColour : key & 0xFFFFFF;
    }
    if (palette && palette->IsValid()) {
        RGBQUAD* e = palette->GetEntries();
        // Finds where the target palette holds the key colour, taking the first match. keyIndex
        // stays -1 when it is absent.
        for (int i = 0; i < palette->GetCount(); ++i)
            if (RGB(e[i].rgbRed, e[i].rgbGreen, e[i].rgbBlue) == kKeyColour) {
                pal.keyIndex = i;
                break;
            }
    }
    return pal;
}

// ---- conversions ----

// The target of a conversion: a fresh buffer of the given size and depth, with the palette
// record its rows are written through. A null palette below 9 bits is made from the source's
// colour table when fromSource is set. False, and nothing made, when the conversion is refused:
// no source pixels, no size, a depth rows cannot be written in (WriteRow writes 8, 24 and 32
// bits), or 8 bits without a palette.
bool KvImage2::BeginConversion(const KvImage2& src, LONG width, LONG storedHeight, int bitCount,
                               KvPalette*& palette, std::unique_ptr<KvPalette>& own,
                               bool fromSource, KvImage2& fresh, RowPalette& pal) const
{
    if (!src.m_info || width <= 0 || storedHeight == 0)
        return false;
    if (bitCount != 8 && bitCount != 24 && bitCount != 32)
        return false;
    // The palette made here is owned by the caller's pointer, because it has to outlive this
    // function: pal refers to it while the rows are written.
    if (!palette && fromSource && bitCount < 9) {
        own = std::make_unique<KvPalette>(src.m_info);
        palette = own.get();
    }
    if (bitCount == 8 && (!palette || !palette->IsValid()))
        return false;
    // The base Create is named explicitly because it stores the height as given. The class's own
    // Create would negate it and reverse the row order the caller asked for.
    fresh.KvDIBBuffer::Create(width, storedHeight, bitCount, palette);
    pal = MakeRowPalette(palette, src);
    return true;
}

// The converted pixels replace this image's; a keyed source leaves the key colour as key.
void KvImage2::EndConversion(KvImage2& fresh, bool keyed)
{
    AdoptConverted(fresh);
    // For a source without a key, m_colourKey keeps its earlier value.
    if (keyed)
        m_colourKey = (LONG)kKeyColour;
}

// Changes only the depth; size and row order follow the source. A null source means the image
// converts itself. Both reading and writing follow this image's m_alpha, not the source's. 8 bits
// needs a palette from the caller, as none is derived here, and a refusal leaves the image
// unchanged.
bool KvImage2::Convert(int bitCount, KvImage2* source, KvPalette* palette)
{
    KvImage2& src = source ? *source : *this;
    std::unique_ptr<KvPalette> own;
    KvImage2 fresh;
    RowPalette pal;
    if (!src.m_info || !BeginConversion(src, src.GetWidth(), src.m_info->bmiHeader.biHeight,
                                        bitCount, palette, own, false, fresh, pal))
        return false;
    LONG width = src.GetWidth();
    std::vector<COLORREF> row((size_t)width, 0);
    LONG rows = AbsRows(src.m_info->bmiHeader.biHeight);
    for (LONG y = 0; y < rows; ++y) {
        src.ReadRow(y, row.data(), m_alpha);
        fresh.WriteRow(y, row.data(), pal, m_alpha);
    }
    EndConversion(fresh, src.HasColourKey());
    return true;
}

// Scales by picking the nearest earlier source pixel, without blending, so the colour key stays
// exact. The sign of height selects the storage order of the result. Without a palette, an 8-bit
// target uses one made from the source.
bool KvImage2::Stretch(LONG width, LONG height, int bitCount, KvImage2* source, KvPalette* palette)
{
    KvImage2& src = source ? *source : *this;
    std::unique_ptr<KvPalette> own;
    KvImage2 fresh;
    RowPalette pal;
    if (!BeginConversion(src, width, height, bitCount, palette, own, true, fresh, pal))
        return false;
    LONG srcWidth = src.m_info->bmiHeader.biWidth;
    LONG srcRows = AbsRows(src.m_info->bmiHeader.biHeight);
    LONG rows = AbsRows(height);
    std::vector<COLORREF> in((size_t)srcWidth, 0), out((size_t)width, 0);
    LONG loaded = -1;
    for (LONG y = 0; y < rows; ++y) {
        // Scaling 100 source rows to 40 makes target row 3 read row 3 * 100 / 40 = 7. The product
        // is formed in 64 bits so that large sizes do not overflow, and since y is below rows, the
        // result stays below srcRows.
        LONG sy = (LONG)((int64_t)y * srcRows / rows);
        if (sy != loaded) {  // each distinct source row is read once
            src.ReadRow(sy, in.data(), m_alpha);
            loaded = sy;
        }
        for (LONG x = 0; x < width; ++x)
            out[x] = in[(size_t)((int64_t)x * srcWidth / width)];
        fresh.WriteRow(y, out.data(), pal, m_alpha);
    }
    EndConversion(fresh, src.HasColourKey());
    return true;
}

// Changes the canvas without scaling: the source stays at the top left, is cut off where the new
// size is smaller, and fill covers the rest. A source 10 pixels wide on a canvas of 14 leaves
// columns 10 to 13 to fill. The result is stored top-down, and height must be positive.
bool KvImage2::ResizeCanvas(LONG width, LONG height, int bitCount, COLORREF fill,
                            KvImage2* source, KvPalette* palette)
{
    KvImage2& src = source ? *source : *this;
    std::unique_ptr<KvPalette> own;
    KvImage2 fresh;
    RowPalette pal;
    if (height <= 0 ||
        !BeginConversion(src, width, -height, bitCount, palette, own, true, fresh, pal))
        return false;
    LONG srcWidth = src.m_info->bmiHeader.biWidth;
    LONG srcRows = AbsRows(src.m_info->bmiHeader.biHeight);
    std::vector<COLORREF> in((size_t)srcWidth, 0), out((size_t)width, 0);
    for (LONG y = 0; y < height; ++y) {
        if (y < srcRows)
            src.ReadRow(y, in.data(), m_alpha);
        for (LONG x = 0; x < width; ++x)
            out[x] = (y < srcRows && x < srcWidth) ? in[x] : fill;
        fresh.WriteRow(y, out.data(), pal, m_alpha);
    }
    EndConversion(fresh, src.HasColourKey());
    return true;
}

bool KvImage2::FlattenOnCheckerboard(int bitCount, int squareSize, COLORREF first,
                                     COLORREF second, KvImage2* source, KvPalette* palette)
{
    KvImage2& src = source ? *source : *this;
    std::unique_ptr<KvPalette> own;
    KvImage2 fresh;
    RowPalette pal;
    if (!src.m_info || !BeginConversion(src, src.GetWidth(), src.m_info->bmiHeader.biHeight,
                                        bitCount, palette, own, false, fresh, pal))
        return false;
    // A square size below 1 would divide by zero in the pattern calculation.
    if (squareSize < 1)
        squareSize = 1;
    pal.key = kNoColour;  // flattening leaves nothing transparent
    LONG width = src.GetWidth();
    std::vector<COLORREF> row((size_t)width, 0);
    LONG rows = AbsRows(src.m_info->bmiHeader.biHeight);
    for (LONG y = 0; y < rows; ++y) {
        // Alpha is requested regardless of m_alpha, since it decides the blend with the pattern.
        src.ReadRow(y, row.data(), true);
        bool startSecond = (y / squareSize) % 2 != 0;
        for (LONG x = 0; x < width; ++x) {
            // The colour alternates whenever either coordinate enters a new square. With squares
            // of 8, the pixel at x = 12, y = 3 is in column 1 and row 0, so it gets the second
            // colour; at x = 12, y = 9 both are odd and it is the first again.
            bool useSecond = startSecond != ((x / squareSize) % 2 != 0);
            COLORREF k = useSecond ? second : first;
            COLORREF c = row[x];
            int a = (int)(c >> 24);
            if (a == 255) {
                row[x] = c & 0xFFFFFF;
            } else if (a == 0) {
                row[x] = k & 0xFFFFFF;
            } else {
                // Weighted mean that truncates: 200 over 100 at alpha 128 gives (25600 + 12700) /
                // 255 = 150.
                auto mix = [a](int cv, int kv) { return (BYTE)((cv * a + kv * (255 - a)) / 255); };
                row[x] = RGB(mix(GetRValue(c), GetRValue(k)), mix(GetGValue(c), GetGValue(k)),
                             mix(GetBValue(c), GetBValue(k)));
            }
        }
        fresh.WriteRow(y, row.data(), pal, false);
    }
    EndConversion(fresh, false);
    m_alpha = false;
    return true;
}

// ---- pixel and colour operations ----

void KvImage2::FillAlpha(BYTE value)
{
    ForEachAlphaPixel(*this, [value](BYTE* p) { p[3] = value; });
}

// Scales alpha in units of 255, so 255 changes nothing and 128 turns an alpha of 128 into 64.
// Larger factors saturate at 255 and negative ones give 0. The 64-bit product keeps a large factor
// from overflowing.
void KvImage2::ScaleAlpha(int factor)
{
    ForEachAlphaPixel(*this, [factor](BYTE* p) { p[3] = Clamp255((int)((int64_t)p[3] * factor / 255)); });
}

// Replaces existing alpha with a hard mask: pixels of exactly the key colour become 0 and the
// others 255, so earlier partial transparency is lost.
void KvImage2::ApplyColourKeyAlpha(COLORREF key)
{
    ForEachAlphaPixel(*this, [key](BYTE* p) { p[3] = RGB(p[2], p[1], p[0]) == (key & 0xFFFFFF) ? 0 : 255; });
}

void KvImage2::FillColour(COLORREF colour)
{
    if (!m_info)
        return;
    FillRect(KvRect(0, 0, GetWidth(), AbsRows(m_info->bmiHeader.biHeight)), colour);
}

void KvImage2::FillRect(const KvRect& rect, COLORREF colour)
{
    if (!m_info)
        return;
    int bits = GetBitCount();
    if (bits != 24 && bits != 32)
        return;
    // Clipping comes before any address is formed. A rectangle that is inverted or wholly outside
    // leaves nothing for the loops to visit.
    LONG left = std::max<LONG>(rect.left, 0), top = std::max<LONG>(rect.top, 0);
    LONG right = std::min<LONG>(rect.right, GetWidth());
    LONG bottom = std::min<LONG>(rect.bottom, AbsRows(m_info->bmiHeader.biHeight));
    int step = bits / 8;
    // With alpha on, the opacity comes from the top byte of colour, so a plain RGB value fills
    // with alpha 0.
    BYTE alpha = m_alpha ? (BYTE)(colour >> 24) : 0;
    for (LONG y = top; y < bottom; ++y) {
        BYTE* p = GetImageRow(y) + (size_t)left * step;
        for (LONG x = left; x < right; ++x, p += step) {
            p[0] = GetBValue(colour);
            p[1] = GetGValue(colour);
            p[2] = GetRValue(colour);
            if (step == 4)
                p[3] = alpha;
        }
    }
}

bool KvImage2::ContainsColour(COLORREF colour) const
{
    if (!m_info)
        return false;
    colour &= 0xFFFFFF;
    // A palette image whose table lacks the colour is answered without scanning the pixels. Having
    // the entry is not enough, since no pixel may use it, so the scan follows.
    if (GetBitCount() < 9 && FindPaletteIndex(colour) < 0)
        return false;
    LONG width = GetWidth(), rows = AbsRows(m_info->bmiHeader.biHeight);
    // ReadRow leaves the row untouched at depths it does not read. Starting from kNoColour means
    // such a row cannot match, because the colour searched for was cut to 24 bits.
    std::vector<COLORREF> row((size_t)width, kNoColour);
    for (LONG y = 0; y < rows; ++y) {
        ReadRow(y, row.data(), false);
        if (std::find(row.begin(), row.end(), colour) != row.end())
            return true;
    }
    return false;
}

bool KvImage2::HasColourKeyPixels() const
{
    if (m_colourKey == -1)
        return false;
    COLORREF key = (COLORREF)m_colourKey;
    // The scan compares RGB values, so an index key is first turned into its table colour. An
    // index outside the table counts as no key.
    if (IsIndex(key))
        key = GetPaletteColour((int)(key & 0xFF));
    return key != kNoColour && ContainsColour(key);
}

COLORREF KvImage2::GetPaletteColour(int index) const
{
    if (!m_info || index < 0 || index >= KvDIBBuffer::ColourTableCount(m_info->bmiHeader))
        return kNoColour;
    const RGBQUAD& q = m_info->bmiColors[index];
    return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
}

int KvImage2::FindPaletteIndex(COLORREF colour) const
{
    if (!m_info)
        return -1;
    int n = KvDIBBuffer::ColourTableCount(m_info->bmiHeader);
    for (int i = 0; i < n; ++i) {
        const RGBQUAD& q = m_info->bmiColors[i];
        if (RGB(q.rgbRed, q.rgbGreen, q.rgbBlue) == (colour & 0xFFFFFF))
            return i;
    }
    return -1;
}

// Shifts the rows in memory order, towards higher addresses for positive n, which is down in a
// top-down image. The rows left uncovered keep their old content for the caller to repaint. A
// shift of zero, or of the full height or more, does nothing.
void KvImage2::ScrollVertical(int n)
{
    if (!m_info)
        return;
    LONG rows = AbsRows(m_info->bmiHeader.biHeight);
    LONG d = n < 0 ? -(LONG)n : n;
    if (d == 0 || d >= rows)
        return;
    // With 100 rows and n = 10, 90 rows move. Source and destination overlap, hence memmove.
    size_t moved = (size_t)(rows - d) * m_rowBytes;
    if (n >= 1)
        std::memmove(m_bits + (size_t)d * m_rowBytes, m_bits, moved);
    else
        std::memmove(m_bits, m_bits + (size_t)d * m_rowBytes, moved);
}

void KvImage2::ScrollHorizontal(int n)
{
    if (!m_info)
        return;
    LONG width = GetWidth();
    LONG d = n < 0 ? -(LONG)n : n;
    int step = GetBitCount() / 8;
    // step is 0 below 8 bits, where pixels share bytes and cannot be moved by whole ones.
    if (d == 0 || d >= width || step == 0)
        return;
    LONG rows = AbsRows(m_info->bmiHeader.biHeight);
    // For a width of 100 at 24 bits and n = 10, 270 bytes of each row move by 30. The uncovered
    // columns keep what they held.
    size_t moved = (size_t)(width - d) * step, shift = (size_t)d * step;
    for (LONG y = 0; y < rows; ++y) {
        BYTE* p = m_bits + (size_t)y * m_rowBytes;
        if (n >= 1)
            std::memmove(p + shift, p, moved);
        else
            std::memmove(p, p + shift, moved);
    }
}

void KvImage2::ApplyKernel(KvImage2& target, const KvRect& rect, const KvBlurKernel& kernel) const
{
    if (GetBitCount() != 8 || target.GetBitCount() != 8 || kernel.GetSum() <= 0)
        return;
    LONG width = GetWidth(), rows = AbsRows(m_info->bmiHeader.biHeight);
    LONG targetRows = AbsRows(target.m_info->bmiHeader.biHeight);
    LONG left = std::max<LONG>(rect.left, 0), top = std::max<LONG>(rect.top, 0);
    // The area is limited by both images, so a target smaller than the source is not written
    // outside its rows.
    LONG right = std::min<LONG>({rect.right, width, target.GetWidth()});
    LONG bottom = std::min<LONG>({rect.bottom, rows, targetRows});
    // The mask blur's sums, over the whole image as the source: rows top first whichever way
    // the DIB is stored.
    const auto plane = [](const KvImage2& image) {
        // The pitch is converted to a signed type before it may be negated; negating the unsigned
        // field would give a huge positive step instead of one going backwards.
        const ptrdiff_t rowBytes = (ptrdiff_t)image.m_rowBytes;
        return KvBlurPlane{image.GetImageRow(0), 0, 0, image.m_info->bmiHeader.biHeight > 0 ? -rowBytes : rowBytes};
    };
    KvBlurMask(plane(*this), plane(target), KvRect(0, 0, width, rows), KvRect(left, top, right, bottom), kernel);
}

// ---- drawing ----

void KvImage2::DrawKeyed24(HDC dc, const KvRect& destination, const KvRect& source,
                           LONG sourceTop, COLORREF key, COLORREF replacement, int tolerance)
{
    LONG dw = destination.Width(), dh = destination.Height();
    KvDIBSection section;
    section.Create(dw, dh, 24, nullptr);
    SetStretchBltMode(section.GetDC(), COLORONCOLOR);
    StretchDIBits(section.GetDC(), 0, 0, dw, dh, source.left, sourceTop, source.Width(),
                  source.Height(), m_bits, m_info, DIB_RGB_COLORS, SRCCOPY);
    KvDIBBuffer view;
    // The view only borrows the section's memory, so it frees nothing when it goes out of scope.
    view.Attach(section.GetBitmapInfo(), section.GetBits());
    if (replacement != kNoColour) {
        // Pixels that already have the replacement colour step off it, so that only the key
        // pixels end up showing it.
        BYTE b = GetBValue(replacement);
        BYTE moved = b ? (BYTE)(b - 1) : (BYTE)(b + 1);
        view.ReplaceColour(replacement, RGB(GetRValue(replacement), GetGValue(replacement), moved));
    }
    // Moves near matches onto the exact key first, because ReplaceColour compares exactly and
    // would miss them. Without a replacement colour, key pixels come out white.
    view.SnapToColour(key, tolerance);
    view.ReplaceColour(key, replacement == kNoColour ? 0xFFFFFF : replacement);
    BitBlt(dc, destination.left, destination.top, dw, dh, section.GetDC(), 0, 0, SRCCOPY);
}

void KvImage2::DrawOnPaletteDevice(HDC dc, const KvRect& destination, const KvRect& source,
                                   LONG sourceTop, COLORREF key, COLORREF replacement)
{
    LONG dw = destination.Width(), dh = destination.Height();
    KvPalette palette;
    palette.SetDefault();
    HPALETTE previous = SelectPalette(dc, palette.GetHPalette(), FALSE);
    RealizePalette(dc);
    KvDIBSection section;
    section.Create(dw, dh, 24, nullptr);
    SetStretchBltMode(section.GetDC(), COLORONCOLOR);
    StretchDIBits(section.GetDC(), 0, 0, dw, dh, source.left, sourceTop, source.Width(),
                  source.Height(), m_bits, m_info, DIB_RGB_COLORS, SRCCOPY);
    KvDIBBuffer view;
    view.Attach(section.GetBitmapInfo(), section.GetBits());
    KvMaskDIBBuffer mask;
    bool keyed = key != kNoColour;
    // The mask is taken from the 24-bit pixels before dithering, which would spread the key colour
    // over several palette entries and make it impossible to find again.
    if (keyed)
        mask.MakeColourKeyMask(view, key);
    KvDIBBuffer eight;
    eight.Create(dw, dh, 8, &palette);
    palette.GetDitherer()->Dither(view.GetBitmapInfo(), eight.GetBitmapInfo(), view.GetBits(),
                                  eight.GetBits(), nullptr, nullptr);
    if (replacement != kNoColour) {
        // Dithered pixels that landed on the replacement's entry move to the next closest one, so
        // that this entry is left for the key pixels painted afterwards. PALETTEINDEX keeps the
        // index in its low byte, which is the part an 8-bit ReplaceColour reads.
        int from = palette.FindNearest(replacement);
        int to = palette.FindNearestExcept(replacement, from);
        if (from >= 0 && to >= 0)
            eight.ReplaceColour(PALETTEINDEX((WORD)from), PALETTEINDEX((WORD)to));
    }
    if (keyed) {
        int index = palette.FindNearest(replacement == kNoColour ? 0xFFFFFF : replacement);
        // Mask bits are 0 on key pixels, hence the false. A failed search gives a negative index,
        // which is raised to entry 0.
        eight.SetMaskedColour(mask, false, PALETTEINDEX((WORD)std::max(index, 0)));
    }
    StretchDIBits(dc, destination.left, destination.top, dw, dh, 0, 0, dw, dh, eight.GetBits(),
                  eight.GetBitmapInfo(), DIB_RGB_COLORS, SRCCOPY);
    // The palette dies with this call: the DC must not keep its handle.
    if (previous)
        SelectPalette(dc, previous, FALSE);
}

void KvImage2::Draw(HDC dc, const KvRect& destination, const KvRect& source, COLORREF key,
                    COLORREF replacement, int tolerance)
{
    if (!m_info || !m_bits || destination.Width() <= 0 || destination.Height() <= 0)
        return;
    SetStretchBltMode(dc, COLORONCOLOR);
    // The working section has no colour table, so an index key must become RGB. One outside the
    // table becomes kNoColour, and the image is then drawn without a key.
    if (IsIndex(key))
        key = GetPaletteColour((int)(key & 0xFF));
    // DIB coordinates count rows up from the picture's bottom, whatever the order in memory.
    LONG rows = AbsRows(m_info->bmiHeader.biHeight);
    // For a picture of 100 rows, a source starting at row 10 and 30 high gives 100 - 40 = 60, the
    // number of rows below it.
    LONG sourceTop = rows - (source.top + source.Height());
    try {
        if (GetDeviceCaps(dc, BITSPIXEL) != 8) {
            // A key that equals its replacement would change nothing visible, so it takes the
            // direct path without a temporary section.
            if (key != kNoColour && key != replacement)
                DrawKeyed24(dc, destination, source, sourceTop, key, replacement, tolerance);
            else
                StretchDIBits(dc, destination.left, destination.top, destination.Width(),
                              destination.Height(), source.left, sourceTop, source.Width(),
                              source.Height(), m_bits, m_info, DIB_RGB_COLORS, SRCCOPY);
        } else {
            DrawOnPaletteDevice(dc, destination, source, sourceTop, key, replacement);
        }
    } catch (int) {
        // GDI refused the working section: nothing is drawn.
    }
}

// A null window gives the context of the whole screen, which is how CreateSection uses it.
KvWindowDC::KvWindowDC(HWND window) : m_dc(GetDC(window)), m_window(window) {}

KvWindowDC::~KvWindowDC()
{
    // The context goes back with the same window it was obtained for, so the handle is stored
    // beside it.
    ReleaseDC(m_window, m_dc);
}
