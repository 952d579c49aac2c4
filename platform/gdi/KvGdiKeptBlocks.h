// What the pixel-block store keeps for reuse (see TakeZeroedBlock in KvGdiObjects.h), and how a
// kept block is cleared when it is handed out again.
#pragma once

#include <cstddef>

namespace kvgdi {

// The bytes of the freed blocks kept for reuse, and the bytes of large blocks handed out.
size_t KeptBlockBytes();
size_t BlockBytesInUse();

// Clears the first `bytes` of a kept block handed out again (at least kClearerFrom of them): a
// fresh block's pages are cleared by the system on whichever threads first touch them, a kept
// one here, and the layer above may share that out among its workers. Null (the default)
// clears it on the calling thread.
using KvBlockClearer = void (*)(unsigned char* block, size_t bytes);
constexpr size_t kClearerFrom = size_t(4) << 20;
void SetBlockClearer(KvBlockClearer clear);

}  // namespace kvgdi
