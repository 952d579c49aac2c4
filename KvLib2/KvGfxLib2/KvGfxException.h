// The graphics library's exception, thrown by pointer; a group's drawing pass deletes any that a
// child throws and goes on with the next child.
#pragma once

#include "KvUtil2/KvException.h"

class KvGfxException : public KvException {
public:
    KvGfxException(const char* file, LONG line) : m_file(file), m_line(line) {}
    const char* GetFile() const { return m_file; }
    LONG GetLine() const { return m_line; }

private:
    const char* m_file;
    LONG m_line;
};
