// Two tables drawn once from the run time's rand (floats in 0..1 and integers in 0..32767), so
// that drawing code gets repeatable random values and permutations for the object's lifetime.
// A shared per-thread object of the built-in library; the class is its own interface.
#pragma once

#include "KvUtil2/KvUnknown.h"

KV_DECLARE_GUID(CLSID_KvRandomNumberManager);
KV_DECLARE_GUID(IID_IKvRandomNumberManager);

class KvRandomNumberManager : public virtual KvUnknown {
public:
    enum { DefaultCount = 5000 };

    KvRandomNumberManager();
    ~KvRandomNumberManager() override;
    KvRandomNumberManager(const KvRandomNumberManager&) = delete;
    KvRandomNumberManager& operator=(const KvRandomNumberManager&) = delete;

    // Rebuilds both tables with n entries: first the floats (rand() / 32767), then the integers.
    // On allocation failure both tables are left empty.
    virtual void Initialise(LONG n);
    // out[0..n) becomes a permutation of 0..n-1: for p = n-1 down to 0 it swaps out[p] with
    // out[table[k] mod n], k counting up from 0. Grows the tables first when n exceeds them.
    virtual void Permute(LONG* out, LONG n);
    // The cursor at float entry seed mod count (null when the table is empty).
    virtual void GetFloatCursor(LONG seed, const float** cursor);
    // The float at the cursor; the cursor moves on, wrapping from the last entry to the first.
    virtual float NextFloat(const float*& cursor);
    float NextFloat(const float** cursor) { return NextFloat(*cursor); }

    bool QueryInterface(const GUID& iid, void** out) override;

    LONG GetFloatCount() const { return m_floatCount; }
    LONG GetIntegerCount() const { return m_integerCount; }
    const float* GetFloats() const { return m_floats; }
    const LONG* GetIntegers() const { return m_integers; }

private:
    void FreeTables();

    float* m_floats;
    LONG m_floatCount;
    LONG* m_integers;
    LONG m_integerCount;
};

// The built-in library's creator: null when the object or its tables could not be allocated.
IKvUnknown* KvCreateRandomNumberManager(LONG_PTR arg);
