// Library exceptions. Kinds are thrown by pointer (new, then throw) and caught as KvException*;
// the catcher deletes them. KvUserExitException is also thrown by value where a copy or a
// compression is cancelled.
#pragma once

#include "platform/win32/KvWinTypes.h"

class KvException {
public:
    // The destructor is virtual so that a catcher deleting through KvException* runs the
    // kind's own destructor.
    virtual ~KvException() = default;
    // Formats the kind's text for the trace output; the base has nothing to say.
    virtual void Report() {}
};

// Stands for a structured exception of the operating system.
class KvSEException : public KvException {
public:
    explicit KvSEException(DWORD code) : m_code(code) {}
    void Report() override;
    DWORD GetCode() const { return m_code; }

private:
    DWORD m_code;
};

class KvAssertException : public KvException {
public:
    KvAssertException(const char* file, LONG line) : m_file(file), m_line(line) {}
    void Report() override;
    const char* GetFile() const { return m_file; }
    LONG GetLine() const { return m_line; }

private:
    const char* m_file;  // a literal (__FILE__): not owned
    LONG m_line;
};

// Ends a copy or a compression that the user cancelled.
class KvUserExitException : public KvException {};

[[noreturn]] void KvThrowSEException(DWORD code);
