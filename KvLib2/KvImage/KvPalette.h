// Colour table of up to 256 entries, kept as RGBQUADs and/or a logical palette, with the palette
// handle, a 15-bit nearest-index lookup and nearest-colour searches built on demand.
#pragma once

#include "platform/win32/KvWinTypes.h"

class KvPaletteDither;

class KvPalette {
public:
    KvPalette();
    KvPalette(const RGBQUAD* colours, int n);
    KvPalette(const PALETTEENTRY* colours, int n);
    explicit KvPalette(const BITMAPINFO* header);
    explicit KvPalette(const char* path);
    virtual ~KvPalette();
    KvPalette(const KvPalette&) = delete;
    KvPalette& operator=(const KvPalette&) = delete;

    bool IsValid() const { return m_valid != 0; }
    int GetCount() const { return m_count; }
    RGBQUAD* GetEntries();
    LOGPALETTE* GetLogPalette();
    PALETTEENTRY* GetPaletteEntries();
    HPALETTE GetHPalette();
    bool CopyEntries(RGBQUAD* out, int* count);
    const BYTE* GetLookupTable();
    const WORD* GetColour15Table();
    KvPaletteDither* GetDitherer();
    bool operator==(KvPalette& other);

    void SetFromPaletteEntries(const PALETTEENTRY* colours, int n);
    void SetGreyScale();
    void SetDefault();
    void SetDefault16();

    int FindNearest(COLORREF colour);
    int FindNearestExcept(COLORREF colour, int excluded);
    BYTE FindNearestFast(COLORREF colour);
    void FindClosestPair(int* i, int* j);

    bool LoadPalFile(const char* path);
    // Fills the 15-bit lookup and the 15-bit colours; the getters call it the first time they
    // are asked, so a palette no 8-bit target uses never pays for the 32768 searches.
    virtual void BuildLookup();

    // The 256 colours of the default table as red, green, blue triples.
    static const BYTE kDefaultColours[256][3];

protected:
    virtual LOGPALETTE* CreateLogPalette();
    void BuildEntries();
    void FreeAll();
    bool ReadJascPal(const char* path);
    static bool ParseRgbLine(const char* line, PALETTEENTRY* out);

    RGBQUAD* m_entries = nullptr;
    LOGPALETTE* m_logPalette = nullptr;
    HPALETTE m_handle = nullptr;
    BYTE* m_lookup = nullptr;
    WORD* m_colour15 = nullptr;
    int m_valid = 0;
    int m_count = 0;
    KvPaletteDither* m_ditherer = nullptr;
};
