// The two diagnostic channels. The trace (KV_TRACE, KvTrace, KvTraceMessage) is compiled in and
// prints nothing; the debug log (KvDebugTrace) writes through the process's KvDebugOutput.
#pragma once

#include "platform/win32/KvWinTypes.h"

#include <cstdarg>

inline void KvTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline void KvTrace(const char*, ...) {}
inline void KvTraceMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline void KvTraceMessage(const char*, ...) {}
inline const char* KvTraceSourceName(const char* file) { return file; }

// One trace line: the source position prefix, then the message.
#define KV_TRACE(...)                                                   \
    do {                                                                \
        KvTrace("%s(%d): ", KvTraceSourceName(__FILE__), (int)__LINE__); \
        KvTrace(__VA_ARGS__);                                           \
    } while (0)

// Formats at most 1023 characters and hands them to the debug output; dropped while there is
// none (before static initialisation built it, or after module exit destroyed it).
void KvDebugTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
