// The plug-in runs of this program, in process and through the host program, keep their settings
// in a registry folder of the process's own.
#include "platform/win32/tests/KvWinProcessRegistry.h"

namespace {
const bool kRegistry = KvWinProcessRegistry::Install("kvhost");
}
