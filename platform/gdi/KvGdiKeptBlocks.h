// What the pixel-block store keeps for reuse (see TakeZeroedBlock in KvGdiObjects.h): for the
// store's own checks.
#pragma once

#include <cstddef>

namespace kvgdi {

// The bytes of the freed blocks kept for reuse, and the bytes of large blocks handed out.
size_t KeptBlockBytes();
size_t BlockBytesInUse();

}  // namespace kvgdi
