// The debug log: one process-wide instance, built by static initialisation, that appends
// KvDebugTrace texts to "c:\debug.txt". The first write of a run replaces the file and starts
// it with a header; later writes append.
#pragma once

#include "KvUtil2/KvCriticalSection.h"
#include "KvUtil2/KvString.h"

class KvDebugOutput {
public:
    KvDebugOutput();
    ~KvDebugOutput();
    KvDebugOutput(const KvDebugOutput&) = delete;
    KvDebugOutput& operator=(const KvDebugOutput&) = delete;

    // Never fails visibly: a log that cannot be opened is skipped (and the next write tries
    // again to start it afresh).
    void Write(const char* text);

    // The instance while it exists, else null.
    static KvDebugOutput* GetInstance();
    // The log's Windows name ("c:\debug.txt" at start); an empty name turns the log off. A new
    // name starts afresh: its first write replaces the file.
    static void SetLogFileName(const char* windowsPath);
    // Where a Windows path of the log lives on this machine.
    static KvString MapLogPath(const char* windowsPath);

private:
    KvCriticalSection m_section;
};
