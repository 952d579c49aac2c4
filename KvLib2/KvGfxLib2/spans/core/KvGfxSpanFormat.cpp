/*
 * Defines the printable names of the four pixel formats.
 */
#include "KvGfxLib2/spans/core/KvGfxSpanFormat.h"

const char* const KvGfxFormatNames[4] = {"555", "565", "24", "32"};
