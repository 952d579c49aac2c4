#include "KvPSPatternBitmap.h"

KvInterfacePtr<IKvGfxSurface> KvPSLoadPatternBitmap(LONG, bool, const KvRect*, bool)
{
    return KvInterfacePtr<IKvGfxSurface>();
}

KvInterfacePtr<IKvGfxSurface> KvPSLoadPatternResource(LONG, bool, const KvRect*)
{
    return KvInterfacePtr<IKvGfxSurface>();
}
