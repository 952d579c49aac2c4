// What an image file says about its picture besides the pixels: the colour profile and a PNG's
// other colour chunks, the resolution, EXIF, comments and text, and the depth it was stored in.
// The readers collect it and the writers put it back when a caller asks for it; a caller that
// does not ask gets the files it always got.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct KvImageResolution {
    // Aspect: only the proportions of a pixel are known (JFIF's unit 0, PNG's unknown unit).
    enum class Unit { Aspect, Inch, Centimetre, Metre };
    Unit unit = Unit::Aspect;
    uint32_t x = 0, y = 0;  // dots a unit; 0 while not known

    bool Known() const { return x > 0 && y > 0; }
    // Dots per metre, rounded; 0 for an aspect alone.
    uint32_t XPerMetre() const { return PerMetre(x); }
    uint32_t YPerMetre() const { return PerMetre(y); }
    uint32_t PerMetre(uint32_t v) const;
    // As JFIF stores it (unit 0 aspect, 1 per inch, 2 per centimetre, 16-bit densities); false
    // when it cannot be said in 16 bits.
    bool ToJfif(uint8_t& unit, uint16_t& jx, uint16_t& jy) const;
};

// A PNG text chunk as it was stored: "tEXt", "zTXt" or "iTXt", and its data, compressed or not.
struct KvImageTextChunk {
    std::string type;
    std::vector<uint8_t> data;
    std::string Keyword() const;
    // The keyword is "Comment" in any letter case (some writers spell it "comment"): the text is
    // the image's comment, which a JPEG keeps as a COM marker.
    bool IsComment() const;
};

// A PNG chunk kept as stored: its type ("gAMA") and its data.
struct KvImagePngChunk {
    std::string type;
    std::vector<uint8_t> data;
};

struct KvImageMetadata {
    std::vector<uint8_t> icc;            // the colour profile, whole
    std::vector<uint8_t> exif;           // the TIFF structure ("II*\0" or "MM\0*" on)
    std::vector<std::string> comments;   // JPEG COM markers; a PNG's "Comment" text
    std::vector<KvImageTextChunk> pngTexts;  // a PNG's text chunks, "Comment" among them
    KvImageResolution resolution;
    // A PNG's gAMA, cHRM and sRGB chunks as stored, in the file's order: how its colours are
    // meant to be shown (as a profile says it, or beside one).
    std::vector<KvImagePngChunk> pngColour;
    // Bits a sample as the file stored them, where that is more than the 8 the pixels are read
    // with (16 for a 16-bit PNG); 0 otherwise.
    int storedBits = 0;
    // Writing a PNG: its "Creation Time" is this moment (seconds since 1970, shown in UTC)
    // instead of the present one.
    std::optional<int64_t> creationTime;
    // What a reader or writer skipped, and why, one sentence each.
    std::vector<std::string> notes;
};

// The readers keep at most this much text (comments and text chunks together).
constexpr size_t kKvImageTextBudget = size_t(16) << 20;

// How far past an image's end the readers look for data other than padding (a motion photo's
// video, an appended picture, which begin at once): a file padded with gigabytes of zeros is
// not read to its end for that.
constexpr size_t kKvImageTrailScanBytes = size_t(1) << 20;

// ---- colour profiles ----

// A profile an RGB file can carry: a whole ICC header and tag table whose stated length is the
// profile's, for an RGB device. False with the reason otherwise.
bool KvIccProfileFitsRgb(const std::vector<uint8_t>& profile, std::string& why);

// ---- EXIF ----

// The orientation tag of the first image directory, 1 to 8; 0 when absent or out of range.
int KvExifOrientation(const std::vector<uint8_t>& tiff);
// The header, the first image directory and the EXIF directory lie within the data. False with
// the reason otherwise.
bool KvExifCheck(const std::vector<uint8_t>& tiff, std::string& why);
// XResolution, YResolution and ResolutionUnit, when all make sense.
bool KvExifResolution(const std::vector<uint8_t>& tiff, KvImageResolution& resolution);

struct KvExifChanges {
    bool upright = false;          // orientation becomes 1
    bool swapResolution = false;   // the picture was turned a quarter: x and y trade places
    uint32_t width = 0, height = 0;  // the stored pixel size, 0 to leave it
    bool dropThumbnail = false;    // the second directory (the preview) is unlinked
};
// Makes the EXIF true of the picture; false when its structure is damaged (see KvExifCheck).
bool KvExifRewrite(std::vector<uint8_t>& tiff, const KvExifChanges& changes);
