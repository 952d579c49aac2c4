// Division by a composited alpha without a division per pixel: (sum * entry[a]) >> 16. Entries 0
// and 1 are 65535 rather than 65536 so that every entry fits in 16 bits, which the packed
// composites rely on when they put an entry, halved, into a 16-bit lane.
#pragma once

#include "platform/win32/KvWinTypes.h"

extern const DWORD KvGfxReciprocalTable[256];
