#include "host/KvHostImageFileShared.h"

#include <cstdlib>

using namespace KvHostImageFileShared;

namespace {

// SOURCE_DATE_EPOCH, for outputs that are the same from run to run: seconds since 1970, up to
// the last second of year 9999.
void CreationTimeFromEnvironment(KvImageMetadata& meta, std::vector<std::string>& notes)
{
    const char* text = getenv("SOURCE_DATE_EPOCH");
    if (!text)
        return;
    uint64_t v = 0;
    bool ok = *text != '\0';
    for (const char* p = text; ok && *p; ++p) {
        ok = *p >= '0' && *p <= '9' && v <= 253402300799ull;
        v = v * 10 + (uint64_t)(*p - '0');
    }
    if (!ok || v > 253402300799ull) {
        notes.push_back("SOURCE_DATE_EPOCH is not a count of seconds since 1970; the present time was used");
        return;
    }
    meta.creationTime = (int64_t)v;
}

std::string Joined(const std::vector<std::string>& names)
{
    std::string s;
    for (const std::string& n : names)
        s += (s.empty() ? "\"" : ", \"") + n + "\"";
    return s;
}

}  // namespace

// The metadata a file of the format can hold, made true of the image written; a note for each
// piece that cannot go.
KvImageMetadata KvHostImageFileShared::FitMetadata(const KvImageFormat& format, const KvHostImage& image, const KvImageMetadata* given,
                            std::vector<std::string>& notes)
{
    KvImageMetadata meta;
    if (given) {
        meta.icc = given->icc;
        meta.exif = given->exif;
        meta.comments = given->comments;
        meta.pngTexts = given->pngTexts;
        meta.resolution = given->resolution;
        meta.creationTime = given->creationTime;
        meta.pngColour = given->pngColour;
        // The planes have 8 bits a sample, whatever the input had.
        if (given->storedBits > 8)
            notes.push_back("written with 8 bits a sample; the input's " + std::to_string(given->storedBits) +
                            " bits a sample are not kept");
    }
    if (!meta.exif.empty()) {
        KvExifChanges changes;
        changes.upright = true;
        changes.width = (uint32_t)image.width;
        changes.height = (uint32_t)image.height;
        // The preview shows the picture before the filter ran.
        changes.dropThumbnail = true;
        if (!KvExifRewrite(meta.exif, changes)) {
            notes.push_back("the EXIF block is damaged; it was left out");
            meta.exif.clear();
        }
    }
    if ((format.holds & kKvHoldsCreationTime) && !meta.creationTime)
        CreationTimeFromEnvironment(meta, notes);
    std::vector<std::string> texts;
    if (!(format.holds & kKvHoldsTexts)) {
        for (const KvImageTextChunk& t : meta.pngTexts) {
            std::string key = t.Keyword();
            if (!t.IsComment() && key != "Software" && key != "Creation Time")
                texts.push_back(key);
        }
        meta.pngTexts.clear();
    }
    const bool textOnly = (format.holds & kKvHoldsExif) && (format.holds & kKvHoldsComments);
    if (!(format.holds & kKvHoldsExif)) {
        if (!meta.exif.empty())
            texts.insert(texts.begin(), "EXIF");
        meta.exif.clear();
    }
    if (!(format.holds & kKvHoldsComments)) {
        if (!meta.comments.empty())
            texts.insert(texts.begin(), "Comment");
        meta.comments.clear();
    }
    if (!(format.holds & kKvHoldsProfile))
        meta.icc.clear();
    // Pixels that are not square, with no resolution to say it in (a BMP gives pixels a metre).
    const KvImageResolution& r = meta.resolution;
    if (!(format.holds & kKvHoldsAspect) && r.unit == KvImageResolution::Unit::Aspect && r.Known()) {
        if (r.x != r.y)
            notes.push_back("a " + std::string(format.name) + " file has no place for the pixels' aspect (" +
                            std::to_string(r.x) + ":" + std::to_string(r.y) + ") without a resolution; left out");
        meta.resolution = KvImageResolution{};
    }
    if (!(format.holds & kKvHoldsPngColour) && !meta.pngColour.empty()) {
        std::string chunks;
        for (size_t i = 0; i < meta.pngColour.size(); ++i)
            chunks += (i == 0 ? "" : i + 1 == meta.pngColour.size() ? " and " : ", ") + meta.pngColour[i].type;
        notes.push_back("a " + std::string(format.name) + " file has no place for the " + chunks +
                        (meta.pngColour.size() == 1 ? " chunk" : " chunks") + "; left out");
        meta.pngColour.clear();
    }
    if (format.maxExif && meta.exif.size() > format.maxExif) {
        notes.push_back("the EXIF block is larger than a " + std::string(format.name) + " marker holds; it was left out");
        meta.exif.clear();
    }
    if (format.maxProfile && meta.icc.size() > format.maxProfile) {
        notes.push_back("the colour profile is larger than a " + std::string(format.name) + " file holds; it was left out");
        meta.icc.clear();
    }
    if (!texts.empty())
        notes.push_back("a " + std::string(format.name) + " file has no place for " + (textOnly ? "the text " : "") +
                        Joined(texts) + "; left out");
    return meta;
}

// The image's transparency plane where the file cannot keep it: a note when any pixel of it is
// not opaque, since the file then shows the colours the transparency hid.
void KvHostImageFileShared::NoteTransparencyLeftOut(const KvImageFormat& format, const KvHostImage& image, std::vector<std::string>& notes)
{
    if (image.planes != 4 || (format.holds & kKvHoldsAlpha))
        return;
    for (size_t i = 3; i < image.pixels.size(); i += 4)
        if (image.pixels[i] != 255) {
            notes.push_back("a " + std::string(format.name) +
                            " file has no place for the transparency; every pixel was written opaque");
            return;
        }
}
