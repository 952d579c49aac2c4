// The library's trace call without a source position (printf-style); it prints nothing in this
// system.
#pragma once

inline void KvTraceMessage(const char*, ...) {}
