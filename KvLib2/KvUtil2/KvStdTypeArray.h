// Growable array of plain numbers (bytes, integers, floats) in a 16-byte aligned block, grown to
// the next multiple of N elements strictly above what is needed. Elements are copied as bytes.
#pragma once

#include "KvUtil2/KvMem.h"
#include "platform/win32/KvWinTypes.h"

#include <type_traits>

template <class T, int N>
class KvStdTypeArray {
    static_assert(std::is_trivially_copyable_v<T>, "KvStdTypeArray holds plain numbers");
    static_assert(N > 0, "growth step must be positive");

public:
    KvStdTypeArray() : m_data(nullptr), m_size(0), m_capacity(0) {}
    KvStdTypeArray(const KvStdTypeArray& other) : m_data(nullptr), m_size(0), m_capacity(0) { *this = other; }
    KvStdTypeArray& operator=(const KvStdTypeArray& other)
    {
        if (this != &other) {
            SetSize(0);
            InsertAt(0, other.m_data, other.m_size);
        }
        return *this;
    }
    virtual ~KvStdTypeArray() { KvAlignedFree(m_data); }

    LONG GetSize() const { return m_size; }
    LONG GetCapacity() const { return m_capacity; }
    // Null before the first allocation.
    T* GetData() const { return m_data; }

    // Reaching past the size extends it; the new elements read as zero.
    T& ElementAt(LONG index)
    {
        if (index >= m_capacity) {
            Resize(index);
        } else if (index >= m_size) {
            Zero(m_size, index + 1);
            m_size = index + 1;
        }
        return m_data[index];
    }
    T& operator[](LONG index) { return ElementAt(index); }

    // Shrinking only lowers the size; growing adds zero elements.
    void SetSize(LONG count)
    {
        if (count > m_size)
            Resize(count - 1);
        else
            m_size = count < 0 ? 0 : count;
    }

    // Copies n elements from source into a gap opened at index (at most the size).
    void InsertAt(LONG index, const T* source, LONG n)
    {
        if (n <= 0 || !source)
            return;
        if (index < 0)
            index = 0;
        if (index > m_size)
            index = m_size;
        LONG tail = m_size - index;
        if (m_size + n >= m_capacity) {
            LONG capacity = StepAbove(m_size + n);
            T* data = static_cast<T*>(KvAlignedAlloc((size_t)capacity * sizeof(T)));
            if (index)
                KvMemCopy(data, m_data, (size_t)index * sizeof(T));
            if (tail)
                KvMemCopy(data + index + n, m_data + index, (size_t)tail * sizeof(T));
            KvAlignedFree(m_data);
            m_data = data;
            m_capacity = capacity;
        } else if (tail) {
            KvMemMove(m_data + index + n, m_data + index, (size_t)tail * sizeof(T));
        }
        KvMemCopy(m_data + index, source, (size_t)n * sizeof(T));
        m_size += n;
    }

    // Removes the elements from index up to end (exclusive); an end of 0 removes one element,
    // an end past the size everything from index on.
    void RemoveAt(LONG index, LONG end = 0)
    {
        if (index < 0 || index >= m_size)
            return;
        if (end == 0)
            end = index + 1;
        if (end > m_size)
            end = m_size;
        if (end <= index)
            return;
        LONG after = m_size - end;
        if (after)
            KvMemMove(m_data + index, m_data + end, (size_t)after * sizeof(T));
        m_size = index + after;
    }

    // The size becomes index + 1, reallocating when that reaches the capacity; elements beyond
    // the old size read as zero and elements dropped from a larger size are cleared.
    virtual void Resize(LONG index)
    {
        LONG size = index + 1;
        if (size < 0)
            size = 0;
        if (size >= m_capacity) {
            LONG capacity = StepAbove(size);
            T* data = static_cast<T*>(KvAlignedAlloc((size_t)capacity * sizeof(T)));
            if (m_size)
                KvMemCopy(data, m_data, (size_t)m_size * sizeof(T));
            KvAlignedFree(m_data);
            m_data = data;
            m_capacity = capacity;
        }
        if (size > m_size)
            Zero(m_size, size);
        else
            Zero(size, m_size);
        m_size = size;
    }

protected:
    static LONG StepAbove(LONG needed) { return needed + (N - needed % N); }
    void Zero(LONG from, LONG to)
    {
        if (to > from)
            KvMemSet(m_data + from, 0, (size_t)(to - from) * sizeof(T));
    }

    T* m_data;
    LONG m_size;
    LONG m_capacity;
};
