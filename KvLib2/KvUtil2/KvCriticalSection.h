// A recursive critical section and its scoped holder. The same thread may enter again and must
// leave as often.
#pragma once

#include "platform/win32/KvWinKernel.h"

class KvCriticalSection {
public:
    KvCriticalSection() { InitializeCriticalSection(&m_section); }
    ~KvCriticalSection() { DeleteCriticalSection(&m_section); }
    KvCriticalSection(const KvCriticalSection&) = delete;
    KvCriticalSection& operator=(const KvCriticalSection&) = delete;

    CRITICAL_SECTION* Get() { return &m_section; }

private:
    CRITICAL_SECTION m_section;
};

// Enters on construction, leaves on destruction, also when the scope is left by an exception.
class KvCriticalSectionLock {
public:
    explicit KvCriticalSectionLock(CRITICAL_SECTION* section) : m_section(section) { EnterCriticalSection(m_section); }
    explicit KvCriticalSectionLock(KvCriticalSection& section) : KvCriticalSectionLock(section.Get()) {}
    ~KvCriticalSectionLock() { LeaveCriticalSection(m_section); }
    KvCriticalSectionLock(const KvCriticalSectionLock&) = delete;
    KvCriticalSectionLock& operator=(const KvCriticalSectionLock&) = delete;

private:
    CRITICAL_SECTION* m_section;
};
