// Little-endian field access for saved fill records. Records come from files written by others,
// so the reader never passes the end it was given: a short record fails instead of reading on.
#pragma once

#include <cstring>

#include "platform/win32/KvWinTypes.h"

class KvGfxFillRecordWriter {
public:
    explicit KvGfxFillRecordWriter(BYTE* at) : m_at(at) {}
    void U8(BYTE v) { *m_at++ = v; }
    void U16(WORD v) { Bytes(&v, 2); }
    void U32(DWORD v) { Bytes(&v, 4); }
    void I32(LONG v) { Bytes(&v, 4); }
    void F32(float v) { Bytes(&v, 4); }
    BYTE* Cursor() const { return m_at; }

private:
    // The project builds for little-endian x86-64 only, so a byte copy is the record's order.
    void Bytes(const void* v, size_t n)
    {
        std::memcpy(m_at, v, n);
        m_at += n;
    }
    BYTE* m_at;
};

class KvGfxFillRecordReader {
public:
    // A null end reads without a bound (records the caller vouches for).
    KvGfxFillRecordReader(const BYTE* at, const BYTE* end) : m_at(at), m_end(end), m_ok(true) {}

    bool Has(size_t n) const { return m_ok && (!m_end || (m_at <= m_end && size_t(m_end - m_at) >= n)); }
    bool Ok() const { return m_ok; }
    const BYTE* Cursor() const { return m_at; }
    void Skip(size_t n)
    {
        if (Take(n))
            m_at += n;
    }

    BYTE U8()
    {
        BYTE v = 0;
        Get(&v, 1);
        return v;
    }
    WORD U16()
    {
        WORD v = 0;
        Get(&v, 2);
        return v;
    }
    DWORD U32()
    {
        DWORD v = 0;
        Get(&v, 4);
        return v;
    }
    LONG I32()
    {
        LONG v = 0;
        Get(&v, 4);
        return v;
    }
    float F32()
    {
        float v = 0.0f;
        Get(&v, 4);
        return v;
    }

private:
    bool Take(size_t n)
    {
        if (!Has(n))
            m_ok = false;
        return m_ok;
    }
    void Get(void* v, size_t n)
    {
        if (!Take(n))
            return;
        std::memcpy(v, m_at, n);
        m_at += n;
    }
    const BYTE* m_at;
    const BYTE* m_end;
    bool m_ok;
};
