// What the readers collect as metadata, put through every function that reads or rewrites it,
// as the host does with a file's EXIF and profile.
#pragma once

#include "KvImage/KvImageMetadata.h"

inline void KvFuzzTouchMetadata(KvImageMetadata& meta) {
    std::string why;
    KvIccProfileFitsRgb(meta.icc, why);
    if (!KvExifCheck(meta.exif, why)) return;
    KvImageResolution resolution;
    KvExifResolution(meta.exif, resolution);
    KvExifChanges changes;
    changes.upright = true;
    changes.swapResolution = KvExifOrientation(meta.exif) >= 5;
    changes.width = 7;
    changes.height = 9;
    changes.dropThumbnail = true;
    if (!KvExifRewrite(meta.exif, changes) || KvExifOrientation(meta.exif) > 1) __builtin_trap();
    for (const KvImageTextChunk& text : meta.pngTexts) why = text.Keyword();
}
