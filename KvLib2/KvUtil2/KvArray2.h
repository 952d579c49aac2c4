// Growable arrays that grow in steps of N elements. KvArray2 holds constructed objects;
// KvPtrArray2 holds raw interface pointers whose references the owner takes and releases.
#pragma once

#include "platform/win32/KvWinTypes.h"

#include <algorithm>
#include <type_traits>

template <class T, int N>
class KvArray2 {
    static_assert(N > 0, "growth step must be positive");

public:
    KvArray2() : m_data(nullptr), m_count(0), m_capacity(0) {}
    KvArray2(const KvArray2& other) : m_data(nullptr), m_count(0), m_capacity(0) { *this = other; }
    KvArray2& operator=(const KvArray2& other)
    {
        if (this != &other) {
            m_count = 0;
            for (LONG i = 0; i < other.m_count; ++i)
                ElementAt(i) = other.m_data[i];
            m_count = other.m_count;
        }
        return *this;
    }
    // The elements' pointees are not released.
    virtual ~KvArray2() { delete[] m_data; }

    // Reaching past the count appends default elements up to index.
    T& ElementAt(LONG index)
    {
        LONG count = m_count;
        if (index >= m_capacity)
            Grow(index);
        if (index >= count) {
            for (LONG i = count; i <= index; ++i)
                m_data[i] = T();
            m_count = index + 1;
        }
        return m_data[index];
    }
    T& operator[](LONG index) { return ElementAt(index); }
    LONG GetCount() const { return m_count; }
    LONG GetCapacity() const { return m_capacity; }
    // No check: the caller keeps index below the count.
    T* GetAt(LONG index) const { return m_data + index; }
    T* GetData() const { return m_data; }

    LONG Add(const T& value)
    {
        LONG index = m_count;
        ElementAt(index) = value;
        return index;
    }
    void InsertAt(LONG index, const T& value)
    {
        if (index < 0)
            index = 0;
        if (index < m_count) {
            // The growth of a derived kind may move the count; it is restored from here.
            LONG count = m_count;
            if (count == m_capacity)
                Grow(count);
            m_count = count + 1;
            for (LONG i = count; i > index; --i)
                m_data[i] = m_data[i - 1];
            m_data[index] = value;
        } else {
            ElementAt(index) = value;
        }
    }
    void RemoveAt(LONG index)
    {
        if (index < 0 || index >= m_count)
            return;
        for (LONG i = index; i + 1 < m_count; ++i)
            m_data[i] = m_data[i + 1];
        --m_count;
        m_data[m_count] = T();
    }
    // Lowers the count (the storage is kept) or raises it with default elements.
    void SetCount(LONG count)
    {
        if (count <= 0)
            m_count = 0;
        else if (count < m_count)
            m_count = count;
        else if (count > m_count)
            ElementAt(count - 1);
    }
    void RemoveAll() { m_count = 0; }

protected:
    // Capacity becomes the next multiple of N above index + 1 (a full N more when index + 1 is
    // already a multiple); the count is kept.
    virtual void Grow(LONG index)
    {
        LONG needed = index + 1;
        LONG capacity = needed + (N - needed % N);
        T* data = new T[(size_t)capacity];
        for (LONG i = 0; i < std::min(capacity, m_capacity); ++i)
            data[i] = m_data[i];
        delete[] m_data;
        m_data = data;
        m_capacity = capacity;
    }

    T* m_data;
    LONG m_count;
    LONG m_capacity;
};

template <class T, int N>
class KvPtrArray2 : public KvArray2<T, N> {
    static_assert(std::is_pointer_v<T>, "KvPtrArray2 holds pointers");

public:
    KvPtrArray2() = default;

protected:
    // A null-filled block of index + N + 1 entries; the count becomes index + 1.
    void Grow(LONG index) override
    {
        LONG capacity = index + N + 1;
        T* data = new T[(size_t)capacity]();
        for (LONG i = 0; i < std::min(capacity, this->m_capacity); ++i)
            data[i] = this->m_data[i];
        delete[] this->m_data;
        this->m_data = data;
        this->m_capacity = capacity;
        this->m_count = index + 1;
    }
};
