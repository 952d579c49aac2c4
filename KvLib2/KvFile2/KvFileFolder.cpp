/*
 * Holds the setup and teardown that folder readers and writers share, and the check that turns an
 * archive member's name into a path under a folder.
 */
#include "KvFile2/KvFolder.h"

#include "KvFile2/KvFileException.h"

KvFileFolder::KvFileFolder(KvFileStream* stream) : m_stream(stream)
{
    // The destructor does not run when a constructor throws, so the stream taken over is deleted
    // here.
    if (!m_stream->Clone(&m_cursor)) {
        delete m_stream;
        throw KvFileErrorException();
    }
}

KvFileFolder::~KvFileFolder()
{
    delete m_child;
    delete m_stream;
    delete m_cursor;
}

bool KvArchiveMemberPath(const std::string& folder, const void* name, DWORD length, std::string* path)
{
    std::string text((const char*)name, length);
    if (text.empty() || text[0] == '/' || (text.size() >= 2 && text[1] == ':'))
        return false;
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F || c == '\\')
            return false;
    size_t start = 0;
    // With <= a trailing slash yields an empty last part, so "a/" is refused just as "a//b" is.
    while (start <= text.size()) {
        size_t end = text.find('/', start);
        if (end == std::string::npos)
            end = text.size();
        std::string part = text.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        start = end + 1;
    }
    *path = folder + "/" + text;
    return true;
}
