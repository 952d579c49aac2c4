// A file held in a growable block of memory: the same interfaces as the disk file, for data that
// is already in memory (resources, tests, fuzzing) and for scratch files that never touch disk.
#pragma once

#include "KvFile2/KvFileInterfaces.h"

#include <vector>

class KvMemoryFile : public virtual IKvFileRead, public virtual IKvFileStreamWrite, public virtual KvUnknown {
public:
    KvMemoryFile() = default;
    KvMemoryFile(const void* bytes, size_t size) : m_bytes((const BYTE*)bytes, (const BYTE*)bytes + size) {}

    bool QueryInterface(const GUID& iid, void** out) override;

    bool Open(DWORD flags) override;
    void Close() override;
    // A closed file with a copy of the bytes.
    IKvFile* Duplicate() override;
    DWORD GetSize(bool) override { return (DWORD)m_bytes.size(); }

    // A position before the start is refused; one beyond the end is allowed (a write there
    // fills the gap with zeros), as on disk.
    bool Seek(LONG offset, DWORD origin) override;
    DWORD GetPosition() override { return m_position; }
    bool Read(void* buffer, DWORD size, DWORD* got) override;
    bool ReadExact(void* buffer, DWORD size) override;
    bool Write(const void* buffer, DWORD size, DWORD* written) override;

    std::vector<BYTE>& Bytes() { return m_bytes; }
    // Writes stop short once the file would grow beyond `limit` bytes, as on a full disk.
    void SetWriteLimit(DWORD limit) { m_writeLimit = limit; }

private:
    std::vector<BYTE> m_bytes;
    DWORD m_position = 0;
    DWORD m_openCount = 0;
    DWORD m_writeLimit = 0xFFFFFFFFu;
};
