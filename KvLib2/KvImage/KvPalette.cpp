/*
 * Holds a palette of up to 256 colours, filled from memory, a DIB header, a RIFF or JASC .PAL file
 * or a built-in set, and answers which entry lies nearest a colour. The colours live in two forms,
 * RGBQUAD and LOGPALETTE: a setter fills one, and the getters derive the other on first request.
 * The GDI handle, the two lookup tables and the ditherer are likewise made on demand, cached in
 * members and released by FreeAll. The getters for entries, log palette and handle answer null
 * until m_valid is set, so loaders clear it first and set it last.
 */
#include "KvImage/KvPalette.h"

#include "KvImage/KvPaletteDither.h"
#include "platform/gdi/KvGdi.h"
#include "platform/win32/KvWinKernel.h"
#include "platform/win32/KvWinPath.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// A COLORREF with bit 24 set names a palette entry in its low byte instead of a colour: 0x01000005
// is entry 5. 0xFFFFFFFF has that bit too but is kept out, so it is matched as plain white.
constexpr bool IsIndex(COLORREF c) { return (c & 0x01000000u) != 0 && c != 0xFFFFFFFFu; }

LOGPALETTE* NewLogPalette(int n)
{
    // LOGPALETTE already contains one entry, so n - 1 more are added; 256 entries take 8 + 255 * 4
    // = 1028 bytes. The block is zeroed, which leaves flags and unfilled entries 0.
    size_t bytes = sizeof(LOGPALETTE) + (size_t)(n > 0 ? n - 1 : 0) * sizeof(PALETTEENTRY);
    auto* lp = reinterpret_cast<LOGPALETTE*>(new BYTE[bytes]());
    lp->palVersion = 0x300;
    lp->palNumEntries = (WORD)n;
    return lp;
}

void DeleteLogPalette(LOGPALETTE* lp)
{
    // The block was allocated as a BYTE array and must be released as one. Null is fine here, so
    // FreeAll need not test for it.
    delete[] reinterpret_cast<BYTE*>(lp);
}

long Distance(int r, int g, int b, const RGBQUAD& q)
{
    // The squared distance is enough because callers just compare results. Its largest value, 3 *
    // 255 * 255 = 195075, fits a long easily.
    long dr = r - q.rgbRed, dg = g - q.rgbGreen, db = b - q.rgbBlue;
    return dr * dr + dg * dg + db * db;
}

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

bool ReadU32(FILE* f, DWORD* v)
{
    // Built byte by byte, lowest first, so the result does not depend on the host's byte order. On
    // a short read *v is left untouched.
    BYTE b[4];
    if (std::fread(b, 1, 4, f) != 4)
        return false;
    *v = (DWORD)b[0] | ((DWORD)b[1] << 8) | ((DWORD)b[2] << 16) | ((DWORD)b[3] << 24);
    return true;
}

constexpr DWORD FourCC(const char* s)
{
    // The first character goes into the lowest byte, matching how ReadU32 assembles a tag from a
    // file: "RIFF" gives 0x46464952 on both sides.
    return (DWORD)(BYTE)s[0] | ((DWORD)(BYTE)s[1] << 8) | ((DWORD)(BYTE)s[2] << 16) |
           ((DWORD)(BYTE)s[3] << 24);
}

// One line of at most 79 characters, without its line end; false at the end of the file.
bool ReadLine(FILE* f, char (&line)[80])
{
    // A longer line is not dropped: fgets leaves the rest in the stream, and the next call returns
    // it as a line of its own.
    if (!std::fgets(line, sizeof line, f))
        return false;
    size_t n = std::strlen(line);
    // Strips both characters of a CR LF ending as well as a lone LF.
    while (n && (line[n - 1] == '\n' || line[n - 1] == '\r'))
        line[--n] = 0;
    return true;
}

}  // namespace

// Each row is red, green, blue, the reverse of RGBQUAD's order, so the setters swap the outer two.
// Rows 0 to 7 and 248 to 255 together form the 16-colour palette of SetDefault16; moving rows
// changes that one too.
const BYTE KvPalette::kDefaultColours[256][3] = {
    {0, 0, 0}, {128, 0, 0}, {0, 128, 0}, {128, 128, 0},
    {0, 0, 128}, {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
    {192, 220, 192}, {164, 200, 240}, {16, 16, 16}, {24, 24, 24},
    {32, 32, 32}, {40, 40, 40}, {56, 56, 56}, {64, 64, 64},
    {72, 72, 72}, {80, 80, 80}, {96, 96, 96}, {104, 104, 104},
    {112, 112, 112}, {152, 152, 152}, {160, 160, 160}, {176, 176, 176},
    {184, 184, 184}, {200, 200, 200}, {216, 216, 216}, {224, 224, 224},
    {232, 232, 232}, {240, 240, 240}, {192, 0, 0}, {24, 8, 8},
    {40, 8, 8}, {64, 12, 12}, {80, 16, 16}, {104, 24, 24},
    {128, 24, 24}, {152, 28, 28}, {160, 32, 32}, {184, 36, 36},
    {200, 40, 40}, {224, 44, 44}, {240, 48, 48}, {255, 64, 64},
    {255, 80, 80}, {255, 96, 96}, {255, 112, 112}, {255, 128, 128},
    {255, 152, 152}, {255, 160, 160}, {255, 176, 176}, {255, 192, 192},
    {255, 208, 208}, {255, 224, 224}, {255, 240, 240}, {0, 192, 0},
    {8, 24, 8}, {8, 40, 8}, {12, 64, 12}, {16, 80, 16},
    {24, 104, 24}, {24, 128, 24}, {28, 152, 28}, {32, 160, 32},
    {36, 184, 36}, {40, 200, 40}, {44, 224, 44}, {48, 240, 48},
    {64, 255, 64}, {80, 255, 80}, {96, 255, 96}, {112, 255, 112},
    {128, 255, 128}, {152, 255, 152}, {160, 255, 160}, {176, 255, 176},
    {192, 255, 192}, {208, 255, 208}, {224, 255, 224}, {240, 255, 240},
    {0, 0, 192}, {8, 8, 24}, {8, 8, 40}, {12, 12, 64},
    {16, 16, 80}, {24, 24, 104}, {24, 24, 128}, {28, 28, 152},
    {32, 32, 160}, {36, 36, 184}, {40, 40, 200}, {44, 44, 224},
    {48, 48, 240}, {64, 64, 255}, {80, 80, 255}, {96, 96, 255},
    {112, 112, 255}, {128, 128, 255}, {152, 152, 255}, {160, 160, 255},
    {176, 176, 255}, {192, 192, 255}, {208, 208, 255}, {224, 224, 255},
    {240, 240, 255}, {8, 24, 24}, {224, 255, 255}, {192, 192, 0},
    {40, 40, 8}, {64, 64, 12}, {80, 80, 16}, {104, 104, 24},
    {128, 128, 24}, {152, 152, 28}, {160, 160, 32}, {184, 184, 36},
    {200, 200, 40}, {224, 224, 44}, {240, 240, 48}, {255, 255, 64},
    {255, 255, 80}, {255, 255, 96}, {255, 255, 112}, {255, 255, 152},
    {255, 255, 160}, {255, 255, 176}, {255, 255, 192}, {255, 255, 208},
    {255, 255, 240}, {192, 0, 192}, {24, 8, 24}, {40, 8, 40},
    {64, 12, 64}, {80, 16, 80}, {104, 24, 104}, {128, 24, 128},
    {152, 28, 152}, {160, 32, 160}, {184, 36, 184}, {200, 40, 200},
    {224, 44, 224}, {240, 48, 240}, {255, 64, 255}, {255, 80, 255},
    {255, 96, 255}, {255, 112, 255}, {255, 128, 255}, {255, 160, 255},
    {255, 176, 255}, {255, 192, 255}, {255, 224, 255}, {255, 240, 255},
    {0, 192, 192}, {8, 40, 40}, {12, 64, 64}, {16, 80, 80},
    {24, 104, 104}, {24, 128, 128}, {28, 152, 152}, {32, 160, 160},
    {36, 184, 184}, {40, 200, 200}, {44, 224, 224}, {48, 240, 240},
    {64, 255, 255}, {80, 255, 255}, {96, 255, 255}, {112, 255, 255},
    {128, 255, 255}, {152, 255, 255}, {160, 255, 255}, {176, 255, 255},
    {192, 255, 255}, {240, 255, 255}, {8, 16, 24}, {8, 24, 40},
    {12, 32, 64}, {16, 40, 80}, {24, 56, 104}, {24, 64, 128},
    {28, 72, 152}, {32, 80, 160}, {36, 96, 184}, {40, 104, 200},
    {44, 112, 224}, {48, 128, 240}, {255, 152, 255}, {64, 136, 248},
    {80, 152, 243}, {96, 152, 244}, {255, 208, 255}, {112, 160, 248},
    {128, 176, 248}, {152, 184, 247}, {160, 190, 248}, {176, 200, 249},
    {208, 255, 255}, {192, 216, 255}, {208, 224, 255}, {224, 232, 255},
    {16, 24, 40}, {24, 36, 64}, {32, 48, 80}, {40, 64, 104},
    {48, 72, 128}, {56, 84, 152}, {64, 96, 160}, {72, 108, 184},
    {80, 128, 200}, {92, 132, 217}, {104, 152, 224}, {116, 156, 223},
    {128, 168, 227}, {152, 184, 232}, {152, 192, 233}, {164, 204, 240},
    {176, 216, 239}, {188, 228, 248}, {200, 240, 248}, {212, 248, 248},
    {224, 244, 255}, {240, 248, 255}, {128, 80, 80}, {136, 96, 96},
    {152, 104, 104}, {152, 112, 112}, {160, 128, 128}, {176, 136, 136},
    {190, 152, 152}, {200, 152, 152}, {216, 160, 160}, {224, 176, 176},
    {232, 184, 184}, {80, 128, 80}, {96, 136, 96}, {104, 152, 104},
    {112, 152, 112}, {128, 160, 128}, {136, 176, 136}, {152, 190, 152},
    {152, 200, 152}, {160, 216, 160}, {255, 255, 128}, {176, 224, 176},
    {184, 232, 184}, {240, 128, 0}, {255, 251, 240}, {160, 160, 164},
    {128, 128, 128}, {255, 0, 0}, {0, 255, 0}, {255, 255, 0},
    {0, 0, 255}, {255, 0, 255}, {0, 255, 255}, {255, 255, 255},
};

KvPalette::KvPalette() = default;

KvPalette::KvPalette(const RGBQUAD* colours, int n)
{
    if (n < 0 || n > 256 || (!colours && n))
        return;
    // An empty palette is valid and still gets a one-element array: a null m_entries would read as
    // "not built yet" in BuildEntries.
    m_entries = new RGBQUAD[n > 0 ? n : 1]();
    std::memcpy(m_entries, colours, (size_t)n * sizeof(RGBQUAD));
    m_count = n;
    m_valid = 1;
}

KvPalette::KvPalette(const PALETTEENTRY* colours, int n)
{
    SetFromPaletteEntries(colours, n);
}

KvPalette::KvPalette(const BITMAPINFO* header)
{
    if (!header)
        return;
    int bits = header->bmiHeader.biBitCount;
    int tableSize = bits == 1 ? 2 : bits == 4 ? 16 : bits == 8 ? 256 : 0;
    if (!tableSize)
        return;
    DWORD used = header->bmiHeader.biClrUsed;
    // A biClrUsed of 0 means the full table for the depth, so 4 bits give 16 entries. A count
    // above the table size, such as 300 at 8 bits, becomes -1 and is refused before anything is
    // copied.
    int n = used ? (used > (DWORD)tableSize ? -1 : (int)used) : tableSize;
    if (n < 0)
        return;
    m_entries = new RGBQUAD[n]();
    std::memcpy(m_entries, header->bmiColors, (size_t)n * sizeof(RGBQUAD));
    m_count = n;
    m_valid = 1;
}

KvPalette::KvPalette(const char* path)
{
    // The result is dropped here; after a failed load m_valid is 0, and GetEntries answers null.
    LoadPalFile(path);
}

KvPalette::~KvPalette()
{
    FreeAll();
}

void KvPalette::FreeAll()
{
    // Pointers are nulled as they go because SetFromPaletteEntries also calls this on a palette
    // that lives on. m_count and m_valid are left for the caller to reset.
    delete[] m_entries;
    m_entries = nullptr;
    DeleteLogPalette(m_logPalette);
    m_logPalette = nullptr;
    if (m_handle)
        DeleteObject(m_handle);
    m_handle = nullptr;
    delete[] m_lookup;
    m_lookup = nullptr;
    delete[] m_colour15;
    m_colour15 = nullptr;
    delete m_ditherer;
    m_ditherer = nullptr;
}

void KvPalette::BuildEntries()
{
    if (m_entries || !m_logPalette)
        return;
    // RGBQUAD stores blue first and PALETTEENTRY red first, so fields are assigned by name rather
    // than copied as a block. The reserved byte is set to 0, which matters to the byte comparison
    // in operator==.
    m_entries = new RGBQUAD[m_count > 0 ? m_count : 1]();
    for (int i = 0; i < m_count; ++i) {
        const PALETTEENTRY& e = m_logPalette->palPalEntry[i];
        m_entries[i] = RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0};
    }
}

LOGPALETTE* KvPalette::CreateLogPalette()
{
    if (m_logPalette)
        return m_logPalette;
    LOGPALETTE* lp = NewLogPalette(m_count);
    for (int i = 0; i < m_count && m_entries; ++i)
        lp->palPalEntry[i] = PALETTEENTRY{m_entries[i].rgbRed, m_entries[i].rgbGreen,
                                          m_entries[i].rgbBlue, 0};
    m_logPalette = lp;
    return lp;
}

RGBQUAD* KvPalette::GetEntries()
{
    if (!m_valid)
        return nullptr;
    BuildEntries();
    return m_entries;
}

LOGPALETTE* KvPalette::GetLogPalette()
{
    if (!m_valid)
        return nullptr;
    return m_logPalette ? m_logPalette : CreateLogPalette();
}

PALETTEENTRY* KvPalette::GetPaletteEntries()
{
    LOGPALETTE* lp = GetLogPalette();
    return lp ? lp->palPalEntry : nullptr;
}

// The handle is created once and stays owned by the palette, which deletes it in FreeAll, so
// callers must not delete it. If CreatePalette gives null, nothing is cached and the next call
// tries again.
HPALETTE KvPalette::GetHPalette()
{
    if (!m_valid)
        return nullptr;
    if (!m_handle) {
        LOGPALETTE* lp = GetLogPalette();
        m_handle = lp ? CreatePalette(lp) : nullptr;
    }
    return m_handle;
}

// `out` needs room for m_count entries, 256 at most. Passing null for it fetches just the count.
bool KvPalette::CopyEntries(RGBQUAD* out, int* count)
{
    RGBQUAD* e = GetEntries();
    if (e && out)
        std::memcpy(out, e, (size_t)m_count * sizeof(RGBQUAD));
    if (count)
        *count = m_count;
    return true;
}

const BYTE* KvPalette::GetLookupTable()
{
    if (!m_lookup)
        BuildLookup();
    return m_lookup;
}

const WORD* KvPalette::GetColour15Table()
{
    // BuildLookup fills both tables in one pass, so asking for either one prepares the other.
    if (!m_colour15)
        BuildLookup();
    return m_colour15;
}

KvPaletteDither* KvPalette::GetDitherer()
{
    if (!m_ditherer)
        m_ditherer = new KvPaletteDither(this, nullptr);
    return m_ditherer;
}

bool KvPalette::operator==(KvPalette& other)
{
    if (&other == this)
        return true;
    if (m_count != other.m_count)
        return false;
    RGBQUAD* a = GetEntries();
    RGBQUAD* b = other.GetEntries();
    // Reached with equal counts: two palettes without entries are equal, one with and one without
    // are not.
    if (!a || !b)
        return a == b;
    // All four bytes of an entry take part, the reserved one included.
    return std::memcmp(a, b, (size_t)m_count * sizeof(RGBQUAD)) == 0;
}

void KvPalette::SetFromPaletteEntries(const PALETTEENTRY* colours, int n)
{
    // The ditherer is set aside so that FreeAll does not delete it: a pointer from GetDitherer
    // stays valid when the colours change.
    KvPaletteDither* keep = m_ditherer;
    m_ditherer = nullptr;
    // The old colours go before the new ones are copied or even checked. `colours` must therefore
    // not point into this palette's own log palette, and a refused count leaves the palette empty
    // and invalid.
    FreeAll();
    m_ditherer = keep;
    m_valid = 0;
    m_count = 0;
    if (n < 0 || n > 256 || (!colours && n))
        return;
    m_logPalette = NewLogPalette(n);
    std::memcpy(m_logPalette->palPalEntry, colours, (size_t)n * sizeof(PALETTEENTRY));
    m_count = n;
    m_valid = 1;
}

void KvPalette::SetGreyScale()
{
    delete[] m_entries;
    m_entries = new RGBQUAD[256];
    for (int i = 0; i < 256; ++i)
        m_entries[i] = RGBQUAD{(BYTE)i, (BYTE)i, (BYTE)i, 0};
    m_count = 256;
    m_valid = 1;
}

void KvPalette::SetDefault()
{
    delete[] m_entries;
    m_entries = new RGBQUAD[256];
    for (int i = 0; i < 256; ++i)
        m_entries[i] = RGBQUAD{kDefaultColours[i][2], kDefaultColours[i][1], kDefaultColours[i][0], 0};
    m_count = 256;
    m_valid = 1;
}

void KvPalette::SetDefault16()
{
    delete[] m_entries;
    m_entries = new RGBQUAD[16];
    for (int i = 0; i < 16; ++i) {
        // The first eight come from rows 0 to 7, the rest from the table's end: i = 8 takes row
        // 248 and i = 15 row 255.
        int k = i < 8 ? i : 240 + i;
        m_entries[i] = RGBQUAD{kDefaultColours[k][2], kDefaultColours[k][1], kDefaultColours[k][0], 0};
    }
    m_count = 16;
    m_valid = 1;
}

int KvPalette::FindNearest(COLORREF colour)
{
    // An index colour is answered with its own low byte, without a search. FindNearestExcept
    // instead turns it into that entry's colour, so it can find the closest other entry.
    if (IsIndex(colour))
        return (int)(colour & 0xFF);
    return FindNearestExcept(colour, -1);
}

int KvPalette::FindNearestExcept(COLORREF colour, int excluded)
{
    RGBQUAD* e = GetEntries();
    if (!e || m_count == 0)
        return -1;
    if (IsIndex(colour)) {
        int index = (int)(colour & 0xFF);
        if (index >= m_count)
            return -1;
        colour = RGB(e[index].rgbRed, e[index].rgbGreen, e[index].rgbBlue);
    }
    int r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
    int best = -1;
    long bestDistance = 0;
    for (int i = 0; i < m_count; ++i) {
        if (i == excluded)
            continue;
        long d = Distance(r, g, b, e[i]);
        // With entries of grey 0 and grey 2, grey 1 is at distance 3 from both and gets the
        // second. An exact match ends the search, so among identical entries the first one wins.
        if (best < 0 || d <= bestDistance) {  // the later entry wins a tie
            best = i;
            bestDistance = d;
            if (d == 0)
                break;
        }
    }
    return best;
}

BYTE KvPalette::FindNearestFast(COLORREF colour)
{
    // Keeps the top five bits of each channel, red lowest: pure red gives slot 31, and RGB(7, 7,
    // 7) shares slot 0 with black. The answer is thus approximate. The top byte is ignored, so
    // index colours are not resolved here.
    const BYTE* lookup = GetLookupTable();
    return lookup[(GetRValue(colour) >> 3) | ((GetGValue(colour) >> 3) << 5) |
                  ((GetBValue(colour) >> 3) << 10)];
}

void KvPalette::FindClosestPair(int* i, int* j)
{
    RGBQUAD* e = GetEntries();
    int bestI = -1, bestJ = -1;
    long best = -1;
    for (int a = 0; e && a < m_count; ++a) {
        int pick = -1;
        long pickDistance = 0;
        // Looking just at later entries visits each pair once and keeps *i below *j. For black,
        // white, black the result is 0 and 2. With fewer than two entries both stay -1.
        for (int b = a + 1; b < m_count; ++b) {
            long d = Distance(e[a].rgbRed, e[a].rgbGreen, e[a].rgbBlue, e[b]);
            if (pick < 0 || d <= pickDistance) {
                pick = b;
                pickDistance = d;
                if (d == 0)
                    break;
            }
        }
        if (pick >= 0 && (best < 0 || pickDistance < best)) {
            best = pickDistance;
            bestI = a;
            bestJ = pick;
        }
    }
    if (i)
        *i = bestI;
    if (j)
        *j = bestJ;
}

void KvPalette::BuildLookup()
{
    if (!m_lookup)
        m_lookup = new BYTE[32768]();
    if (!m_colour15)
        m_colour15 = new WORD[256]();
    // An invalid palette still gets its tables, all zero, so the getters do not return null.
    if (!m_valid)
        return;
    // Each slot is matched by its lowest colour, five bits times 8, so a channel reaches 248 at
    // most. The last slot is left out and matched against true white below; otherwise a palette
    // holding both grey 248 and white would map white to the grey.
    for (int v = 0; v < 32767; ++v) {
        int n = FindNearest(RGB((BYTE)((v & 31) * 8), (BYTE)(((v >> 5) & 31) * 8),
                                (BYTE)(((v >> 10) & 31) * 8)));
        m_lookup[v] = (BYTE)(n < 0 ? 0 : n);
    }
    int white = FindNearest(0xFFFFFF);
    m_lookup[32767] = (BYTE)(white < 0 ? 0 : white);
    RGBQUAD* e = GetEntries();
    // Packs each entry in the lookup's own bit layout: (255, 128, 8) becomes 31 + (16 << 5) + (1
    // << 10) = 1567.
    for (int i = 0; i < m_count && i < 256; ++i)
        m_colour15[i] = (WORD)((e[i].rgbRed >> 3) | ((e[i].rgbGreen >> 3) << 5) |
                               ((e[i].rgbBlue >> 3) << 10));
}

bool KvPalette::LoadPalFile(const char* path)
{
    m_valid = 0;
    if (!path)
        return false;
    size_t len = std::strlen(path);
    if (len < 4 || _stricmp(path + len - 4, ".PAL") != 0)
        return false;
    File f(KvOpenRegularFileStream(path));
    if (!f)
        return false;
    DWORD id, size, form;
    if (!ReadU32(f.get(), &id) || !ReadU32(f.get(), &size) || !ReadU32(f.get(), &form))
        return false;
    if (id != FourCC("RIFF") || form != FourCC("PAL ")) {
        // Anything without the RIFF palette header is tried as the text format, which reopens the
        // file and reads from its start.
        f.reset();
        return ReadJascPal(path);
    }
    // Skips chunks until the data chunk. A file without one ends the loop when the next header
    // cannot be read.
    for (;;) {
        if (!ReadU32(f.get(), &id) || !ReadU32(f.get(), &size))
            return false;
        if (id == FourCC("data"))
            break;
        if (std::fseek(f.get(), (long)size, SEEK_CUR) != 0)
            return false;
    }
    // The chunk holds four bytes of version and count, then four per entry, so 1028 bytes mean 256
    // colours. A size below 4 wraps to a huge count and is refused by the next test.
    DWORD count = (size - 4) >> 2;
    if (count > 256)
        return false;
    // Read to move past these bytes; the number of colours comes from the chunk size.
    BYTE versionAndCount[4];
    if (std::fread(versionAndCount, 1, 4, f.get()) != 4)
        return false;
    std::unique_ptr<PALETTEENTRY[]> colours(new PALETTEENTRY[count ? count : 1]);
    if (std::fread(colours.get(), sizeof(PALETTEENTRY), count, f.get()) != count)
        return false;
    SetFromPaletteEntries(colours.get(), (int)count);
    if (m_valid)
        BuildLookup();
    return m_valid != 0;
}

bool KvPalette::ParseRgbLine(const char* line, PALETTEENTRY* out)
{
    // strtok_r writes into the text it splits, so it works on a copy, sized like ReadLine's
    // buffer.
    char copy[80];
    std::strncpy(copy, line, sizeof copy - 1);
    copy[sizeof copy - 1] = 0;
    int values[3];
    char* save = nullptr;
    char* token = strtok_r(copy, " ", &save);
    for (int k = 0; k < 3; ++k) {
        if (!token)
            return false;
        // Text that is not a number reads as 0, and the cast below keeps the low eight bits, so
        // "12 300 x" gives 12, 44, 0. Fewer than three fields fail with *out untouched.
        values[k] = std::atoi(token);
        token = strtok_r(nullptr, " ", &save);
    }
    *out = PALETTEENTRY{(BYTE)values[0], (BYTE)values[1], (BYTE)values[2], 0};
    return true;
}

bool KvPalette::ReadJascPal(const char* path)
{
    m_valid = 0;
    File f(KvOpenRegularFileStream(path));
    if (!f)
        return false;
    char line[80];
    if (!ReadLine(f.get(), line) || std::strncmp(line, "JASC-PAL", 8) != 0)
        return false;
    // Both lines go into the same buffer: the second line of the file is passed over and the
    // third, the colour count, remains.
    if (!ReadLine(f.get(), line) || !ReadLine(f.get(), line))
        return false;
    int count = std::atoi(line);
    // This bound must hold before the loop, which writes into a fixed array of 256.
    if (count < 0 || count > 256)
        return false;
    PALETTEENTRY colours[256];
    for (int i = 0; i < count; ++i)
        if (!ReadLine(f.get(), line) || !ParseRgbLine(line, &colours[i]))
            return false;
    // Reached once every promised line has parsed, so a short or malformed file never installs
    // part of its colours.
    SetFromPaletteEntries(colours, count);
    return m_valid != 0;
}
