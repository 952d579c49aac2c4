#include "KvFile2/KvFolder.h"

#include "KvFile2/KvFileException.h"

KvFileFolder::KvFileFolder(KvFileStream* stream) : m_stream(stream)
{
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
