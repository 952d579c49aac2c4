// The object model lives in KvUtil2 now, below the registry, so that the utility classes can be
// objects without depending on the registry. This header keeps code written against the old
// place building while branches merge; include "KvUtil2/KvUnknown.h" instead.
#pragma once

#include "KvUtil2/KvUnknown.h"
