/*
 * Paints a layer's fill, either with one colour or with a graduated ramp of colour stops. Each
 * callback works out its colours and positions and passes them to a helper, which asks the fill
 * for the interface it needs and leaves the fill alone when it is null or of another kind. Solid
 * colours and the fixed ramps ignore the layer's colours and the letter count. The band callbacks
 * repeat a short row of stops, with the letter count setting how many times, and shade it through
 * KvScaleLightness. No state is kept between calls.
 */
#include "KvPSFillCallbacks.h"

#include <vector>

#include "KvPSColour.h"

namespace {

// COLORREF holds red in its lowest byte, so 0x00C2FE is red 254, green 194, blue 0.
const COLORREF kGold = 0x00C2FE;
const COLORREF kWhite = 0xFFFFFF;
const COLORREF kRed = 0x0000FF;

// Does nothing for a null fill or one without the colour interface, so a solid callback installed
// on a gradient layer leaves that gradient as it was.
void KvPSSetSolid(const KvInterfacePtr<IKvGfxFill>& fill, COLORREF colour)
{
    KvInterfacePtr<IKvGfxFillColour> c;
    if (fill && fill->QueryInterface(IID_IKvGfxFillColour, &c))
        c->SetColour(colour);
}

// Colours first, then the positions of as many stops: the fill rebuilds its ramp from both.
void KvPSSetRamp(const KvInterfacePtr<IKvGfxFill>& fill, const COLORREF* colours, const LONG* positions, LONG count)
{
    KvInterfacePtr<IKvGfxFillGraduated> g;
    if (!fill || !fill->QueryInterface(IID_IKvGfxFillGraduated, &g))
        return;
    g->SetColours(colours, count);
    g->SetPositions(positions);
}

// Bands of k stops each; position j + q of the band starting at stop j is trunc(j w + offset q).
// From two bands on the last stops lie beyond 255 and the fill spreads all stops evenly.
struct KvPSBandRow {
    // At least 1, since the band width is 255 divided by it; callers turn a count of 0 into 1
    // beforehand.
    LONG bands;
    // Stops per band, 6 at most to fit the array below; only the first k colours are read.
    int k;
    COLORREF colours[6];
};

// Takes its offsets in one of two forms: fractions of the band width, or ready distances in
// position units. When fixedOffsets is given it wins and offsetsInBands is not read, so that one
// may be null; otherwise offsetsInBands must hold k entries.
void KvPSSetBands(const KvInterfacePtr<IKvGfxFill>& fill, const KvPSBandRow& row, const double* offsetsInBands,
                  const LONG* fixedOffsets)
{
    KvInterfacePtr<IKvGfxFillGraduated> g;
    if (!fill || !fill->QueryInterface(IID_IKvGfxFillGraduated, &g))
        return;
    // Two bands of two stops with fractions 0 and 1: w is 127.5, the bases are 0 and 255, and the
    // positions come out as 0, 127, 255, 382. A single band gives 0 and 255.
    const float w = (float)(255.0 / (double)row.bands);
    const LONG count = row.bands * row.k;
    std::vector<COLORREF> colours((size_t)count);
    std::vector<LONG> positions((size_t)count);
    for (LONG j = 0; j < count; j += row.k) {
        for (int q = 0; q < row.k; ++q) {
            colours[(size_t)(j + q)] = row.colours[q];
            // The multiplier is the stop index j, which advances by k, and not the band number, so
            // the second band of three stops starts at 3w.
            float base = (float)j * w;
            if (fixedOffsets)
                positions[(size_t)(j + q)] = (LONG)(base + (float)fixedOffsets[q]);
            else if (offsetsInBands[q] == 1.0)
                positions[(size_t)(j + q)] = (LONG)(base + w);
            else if (offsetsInBands[q] == 0.0)
                positions[(size_t)(j + q)] = (LONG)base;
            else
                positions[(size_t)(j + q)] = (LONG)((double)base + (double)w * offsetsInBands[q]);
        }
    }
    g->SetColours(colours.data(), count);
    g->SetPositions(positions.data());
}

// One band per letter (one for an empty headline): dark at the band's start, light at its end.
void KvPSTwoStopBands(const KvInterfacePtr<IKvGfxFill>& fill, COLORREF main, LONG letterCount, float dark,
                      float light)
{
    // An empty headline would otherwise divide by zero in KvPSSetBands. The light factor
    // saturates: a lightness of 200 scaled by 1.8 is held at 255, while 0.2 brings it to 40.
    KvPSBandRow row{letterCount != 0 ? letterCount : 1, 2, {KvScaleLightness(main, dark), KvScaleLightness(main, light)}};
    const double offsets[2] = {0.0, 1.0};
    KvPSSetBands(fill, row, offsets, nullptr);
}

// The metal profile: six stops per band at fixed fractions of the band width.
void KvPSMetalBands(const KvInterfacePtr<IKvGfxFill>& fill, COLORREF main, LONG bands)
{
    // Also reached with a single letter from KvPSFillMetalBandsPerPair, where 1 / 2 is 0.
    if (bands == 0)
        bands = 1;
    // Dark, main, highlight, main, dark, then a slightly lighter 0.7 that closes the band before
    // the next one starts again at 0.5.
    KvPSBandRow row{bands, 6,
                    {KvScaleLightness(main, 0.5f), main, KvScaleLightness(main, 1.8f), main, KvScaleLightness(main, 0.5f),
                     KvScaleLightness(main, 0.7f)}};
    // Must stay the same formula as the width in KvPSSetBands, or the offsets below would no
    // longer fit the bands they are added to.
    const float w = (float)(255.0 / (double)bands);
    // Positions within a band in 255ths of its width. With three bands w is 85 and the offsets
    // become 0, 34, 51, 63, 76 and 85, each truncated; with one band they stay as listed.
    static const LONG profile[6] = {0, 102, 153, 191, 230, 255};
    LONG offsets[6];
    for (int q = 0; q < 6; ++q)
        offsets[q] = (LONG)((float)profile[q] * w / 255.0f);
    KvPSSetBands(fill, row, nullptr, offsets);
}

}  // namespace

// Repeats the signature of the header's macro of the same name, which the header undefines at its
// end. The parameters are marked because many bodies use only some of them.
#define KV_PS_FILL_CALLBACK(name)                                                                      \
    void name([[maybe_unused]] COLORREF mainColour, [[maybe_unused]] COLORREF otherColour,             \
              [[maybe_unused]] KvInterfacePtr<IKvGfxFill> fill, [[maybe_unused]] LONG letterCount)

// Defines a whole callback that uses nothing but the fill, so the layer's own colours do not
// matter.
#define KV_PS_SOLID(name, colour) \
    KV_PS_FILL_CALLBACK(name)     \
    {                             \
        KvPSSetSolid(fill, colour); \
    }

// The literals are in COLORREF order, blue first: 0xFFFF00 is cyan, and 0x0080FF is orange with
// red 255 and green 128.
KV_PS_SOLID(KvPSFillWhite, 0xFFFFFF)
KV_PS_SOLID(KvPSFillBlack, 0x000000)
KV_PS_SOLID(KvPSFillGrey, 0x808080)
KV_PS_SOLID(KvPSFillLightGrey, 0xC0C0C0)
KV_PS_SOLID(KvPSFillCyan, 0xFFFF00)
KV_PS_SOLID(KvPSFillMagenta, 0xFF00FF)
KV_PS_SOLID(KvPSFillYellow, 0x00FFFF)
KV_PS_SOLID(KvPSFillOrange, 0x0080FF)
KV_PS_SOLID(KvPSFillGreen, 0x00FF00)
KV_PS_SOLID(KvPSFillNavy, 0x800000)
KV_PS_SOLID(KvPSFillRed, 0x0000FF)
KV_PS_SOLID(KvPSFillLightGreen, 0x80FF80)
KV_PS_SOLID(KvPSFillLightBlue, 0xFF8080)

KV_PS_FILL_CALLBACK(KvPSFillTriBands080to120)
{
    // Adding 1 keeps the count above zero without a separate check: 0 to 2 letters give one band,
    // 3 give two, 7 give three.
    KvPSBandRow row{letterCount / 3 + 1, 3,
                    {KvScaleLightness(mainColour, 0.8f), KvScaleLightness(mainColour, 1.2f), mainColour}};
    // The middle stop sits just before the band's centre: for one band 255 x 0.45 truncates to
    // 114, giving 0, 114 and 255.
    const double offsets[3] = {0.0, 0.45, 1.0};
    KvPSSetBands(fill, row, offsets, nullptr);
}

// The digits in these names are the dark and light factors in hundredths, here 0.9 and 1.2.
KV_PS_FILL_CALLBACK(KvPSFillBands090to120)
{
    KvPSTwoStopBands(fill, mainColour, letterCount, 0.9f, 1.2f);
}
KV_PS_FILL_CALLBACK(KvPSFillBands080to120)
{
    KvPSTwoStopBands(fill, mainColour, letterCount, 0.8f, 1.2f);
}
KV_PS_FILL_CALLBACK(KvPSFillBands065to135)
{
    KvPSTwoStopBands(fill, mainColour, letterCount, 0.65f, 1.35f);
}
KV_PS_FILL_CALLBACK(KvPSFillBands050to150)
{
    KvPSTwoStopBands(fill, mainColour, letterCount, 0.5f, 1.5f);
}
KV_PS_FILL_CALLBACK(KvPSFillBands020to180)
{
    KvPSTwoStopBands(fill, mainColour, letterCount, 0.2f, 1.8f);
}
KV_PS_FILL_CALLBACK(KvPSFillBands030to170)
{
    KvPSTwoStopBands(fill, mainColour, letterCount, 0.3f, 1.7f);
}
KV_PS_FILL_CALLBACK(KvPSFillBands030to150)
{
    KvPSTwoStopBands(fill, mainColour, letterCount, 0.3f, 1.5f);
}

KV_PS_FILL_CALLBACK(KvPSFillMetalBands)
{
    KvPSMetalBands(fill, mainColour, letterCount);
}
KV_PS_FILL_CALLBACK(KvPSFillMetalBandsPerPair)
{
    // Integer division: five letters give two bands, and a single letter gives 0, which
    // KvPSMetalBands raises to 1.
    KvPSMetalBands(fill, mainColour, letterCount / 2);
}
KV_PS_FILL_CALLBACK(KvPSFillGoldMetalBands)
{
    // Puts the gold in place of the layer's main colour; the letter count still sets the number of
    // bands.
    KvPSFillMetalBands(kGold, otherColour, fill, letterCount);
}

// Splits a table of colour and position pairs into the two parallel arrays KvPSSetRamp takes. A
// table may hold 32 stops at most, the fixed size of both arrays; the longest here,
// KvPSFillStripesNarrow, has 22.
#define KV_PS_RAMP(name, ...)                                                   \
    KV_PS_FILL_CALLBACK(name)                                                   \
    {                                                                           \
        static const struct {                                                   \
            COLORREF colour;                                                    \
            LONG position;                                                      \
        } stops[] = {__VA_ARGS__};                                              \
        const LONG n = (LONG)(sizeof(stops) / sizeof(stops[0]));                \
        COLORREF colours[32];                                                   \
        LONG positions[32];                                                     \
        for (LONG i = 0; i < n; ++i) {                                          \
            colours[i] = stops[i].colour;                                       \
            positions[i] = stops[i].position;                                   \
        }                                                                       \
        KvPSSetRamp(fill, colours, positions, n);                               \
    }

// Positions never decrease within a table. The stripe ramps list the same position twice, once
// with each colour, so that white turns to red there without a blend between them.
KV_PS_RAMP(KvPSFillGoldGradient, {0x000000, 0}, {0x00C2FE, 94}, {0xFFFFFF, 149}, {0x00BEFE, 186}, {0x000000, 231},
           {0x00617F, 253})
KV_PS_RAMP(KvPSFillSteelGradient, {0x796654, 10}, {0xF0CAA6, 57}, {0xBDD5DE, 104}, {0x808080, 151}, {0xC0C0C0, 198},
           {0x796654, 245})
KV_PS_RAMP(KvPSFillPaleSteelGradient, {0xA6927E, 10}, {0xDBC8BB, 59}, {0xE0D1C8, 99}, {0xC2AB9A, 166},
           {0x796654, 239}, {0xCCBDB4, 253}, {0xCCBDB4, 253})
KV_PS_RAMP(KvPSFillBrassGradient, {0x006384, 16}, {0x0084B0, 95}, {0x004258, 210}, {0x006486, 255})
KV_PS_RAMP(KvPSFillChromeGradient, {0x000000, 13}, {0x786553, 27}, {0xFFFFFF, 77}, {0xF0CAA6, 126}, {0x000000, 185},
           {0xBAEBFC, 210}, {0xF0CAA6, 228}, {0x000000, 252})
KV_PS_RAMP(KvPSFillDarkWoodGradient, {0x132943, 0}, {0x295799, 51}, {0x7FA7D5, 102}, {0x255497, 153},
           {0x132641, 204}, {0x1F3A55, 255})
KV_PS_RAMP(KvPSFillLightWoodGradient, {0x7AD1EE, 0}, {0x64A2C0, 128}, {0x3D7693, 255})
KV_PS_RAMP(KvPSFillCrystalGradient, {0xF0FBFF, 6}, {0xFFE5FF, 16}, {0xF0FBFF, 30}, {0xF0FBFF, 66}, {0xF8E5D2, 89},
           {0xF0FBFF, 106}, {0xF0FBFF, 117}, {0xF0FBFF, 134}, {0xFFE5FF, 144}, {0xF0FBFF, 158}, {0xF0FBFF, 194},
           {0xF8E5D2, 217}, {0xF0FBFF, 234}, {0xF0FBFF, 245})
KV_PS_RAMP(KvPSFillDarkRedGradient, {0x000048, 0}, {0x000080, 165}, {0x000064, 247})
KV_PS_RAMP(KvPSFillStripesWide, {kWhite, 0}, {kWhite, 42}, {kRed, 42}, {kRed, 85}, {kWhite, 85}, {kWhite, 128},
           {kRed, 128}, {kRed, 172}, {kWhite, 172}, {kWhite, 215}, {kRed, 215}, {kRed, 255})
KV_PS_RAMP(KvPSFillStripesNarrow, {kWhite, 0}, {kWhite, 23}, {kRed, 23}, {kRed, 46}, {kWhite, 46}, {kWhite, 70},
           {kRed, 70}, {kRed, 93}, {kWhite, 93}, {kWhite, 116}, {kRed, 116}, {kRed, 139}, {kWhite, 139},
           {kWhite, 163}, {kRed, 163}, {kRed, 186}, {kWhite, 186}, {kWhite, 209}, {kRed, 209}, {kRed, 232},
           {kWhite, 232}, {kWhite, 255})

KV_PS_FILL_CALLBACK(KvPSFillAgedGradient)
{
    // Unlike the tables above, this ramp follows the main colour: a lightness of 100 becomes 120,
    // 80, 110, 60 and 130 at the five fixed positions, whatever the number of letters.
    const COLORREF colours[5] = {KvScaleLightness(mainColour, 1.2f), KvScaleLightness(mainColour, 0.8f),
                                 KvScaleLightness(mainColour, 1.1f), KvScaleLightness(mainColour, 0.6f),
                                 KvScaleLightness(mainColour, 1.3f)};
    const LONG positions[5] = {20, 86, 165, 198, 247};
    KvPSSetRamp(fill, colours, positions, 5);
}
