// Small helpers of the file library's tests: a scratch folder per test, whole-file reads and
// writes, and little-endian byte builders for hand-worked fixtures.
#pragma once

#include "platform/win32/KvWinTypes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

class KvScratchFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A writable array, because mkdtemp replaces the X's in place with the name it chose.
        char pattern[] = "/tmp/kvfile-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_folder = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + m_folder + "'").c_str()); }
    std::string PathOf(const std::string& name) const { return m_folder + "/" + name; }

    std::string m_folder;
};

// A file that can't be opened gives an empty vector, the same as an empty file.
inline std::vector<BYTE> KvReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void KvWriteAll(const std::string& path, const std::vector<BYTE>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write((const char*)bytes.data(), (std::streamsize)bytes.size());
}

// Appends little-endian fields to a byte vector: U32(5).Bytes("abc").
class KvBytes {
public:
    // Lowest byte first: 0x80000005 is stored as 05 00 00 80.
    KvBytes& U32(DWORD v)
    {
        for (int i = 0; i < 4; ++i)
            m_bytes.push_back((BYTE)(v >> (8 * i)));
        return *this;
    }
    // Adds neither length nor terminator. A literal ends at its first zero byte, so use one of the
    // other overloads for data with zeros in it.
    KvBytes& Bytes(const std::string& text)
    {
        m_bytes.insert(m_bytes.end(), text.begin(), text.end());
        return *this;
    }
    KvBytes& Bytes(const std::vector<BYTE>& bytes)
    {
        m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
        return *this;
    }
    KvBytes& Bytes(std::initializer_list<BYTE> bytes)
    {
        m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
        return *this;
    }
    // The reference points into the builder. Copy the vector if it has to outlive a temporary
    // KvBytes.
    const std::vector<BYTE>& Get() const { return m_bytes; }
    operator const std::vector<BYTE>&() const { return m_bytes; }

private:
    std::vector<BYTE> m_bytes;
};

// Reverses KvBytes::U32. There is no range check, so at + 3 must lie inside the vector.
inline DWORD KvU32At(const std::vector<BYTE>& bytes, size_t at)
{
    // The top byte is cast first because a BYTE promotes to int, where 0x80 << 24 would not fit.
    return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | ((DWORD)bytes[at + 3] << 24);
}
