#include "KvGfxSpans/core/KvGfxSpanFormat.h"

// The order must follow KvGfxFormatIndex, since callers index by it.
const char* const KvGfxFormatNames[4] = {"555", "565", "24", "32"};
