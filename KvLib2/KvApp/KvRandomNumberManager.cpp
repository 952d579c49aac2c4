/*
 * Draws two equally long tables from KvRand and serves permutations and float cursors out of them,
 * so results repeat until Initialise runs again. Permute calls Initialise itself when it needs
 * more integers than there are, which replaces the floats as well. A cursor points straight into
 * the float table and is therefore good only until the next rebuild.
 */
#include "KvApp/KvRandomNumberManager.h"

#include "platform/win32/KvWinKernel.h"

#include <new>

KV_DEFINE_GUID(CLSID_KvRandomNumberManager, 0x570B8EB4, 0xB237, 0x42DD, 0x8D, 0x7D, 0x69, 0xB0, 0x0C, 0x23, 0x3F, 0x98);
KV_DEFINE_GUID(IID_IKvRandomNumberManager, 0x410E8FA9, 0xACF4, 0x48CF, 0x9F, 0x18, 0x4F, 0x77, 0x83, 0x96, 0x20, 0x23);

namespace {
// 1 / 32767 as a float constant, so that rand() == 32767 gives exactly 1.0.
const float kRandScale = 3.0518509e-05f;
}

KvRandomNumberManager::KvRandomNumberManager()
    : m_floats(nullptr), m_floatCount(0), m_integers(nullptr), m_integerCount(0)
{
    Initialise(DefaultCount);
}

KvRandomNumberManager::~KvRandomNumberManager() { FreeTables(); }

void KvRandomNumberManager::FreeTables()
{
    delete[] m_floats;
    delete[] m_integers;
    m_floats = nullptr;
    m_integers = nullptr;
    m_floatCount = 0;
    m_integerCount = 0;
}

void KvRandomNumberManager::Initialise(LONG n)
{
    FreeTables();
    if (n <= 0)
        return;
    // Both tables are allocated before either member is set, so the two counts are always equal: n
    // on success, 0 on failure.
    float* floats = new (std::nothrow) float[n];
    LONG* integers = new (std::nothrow) LONG[n];
    if (!floats || !integers) {
        delete[] floats;
        delete[] integers;
        return;
    }
    for (LONG i = 0; i < n; ++i)
        floats[i] = (float)KvRand() * kRandScale;
    for (LONG i = 0; i < n; ++i)
        integers[i] = KvRand();
    m_floats = floats;
    m_integers = integers;
    m_floatCount = n;
    m_integerCount = n;
}

void KvRandomNumberManager::Permute(LONG* out, LONG n)
{
    if (!out || n <= 0)
        return;
    if (n > m_integerCount)
        Initialise(n);
    for (LONG i = 0; i < n; ++i)
        out[i] = i;
    // Without a table (allocation failed) the identity is still a permutation.
    if (m_integerCount < n)
        return;
    LONG k = 0;
    // With n = 3 and a table starting 4, 3, 8, q is 1, 0, 2 and out goes from 0 1 2 through 0 2 1
    // and 2 0 1 to 1 0 2. Entries are only swapped, so none is lost or doubled.
    for (LONG p = n - 1; p >= 0; --p) {
        LONG q = m_integers[k++] % n;
        LONG t = out[p];
        out[p] = out[q];
        out[q] = t;
    }
}

void KvRandomNumberManager::GetFloatCursor(LONG seed, const float** cursor)
{
    if (!m_floatCount) {
        *cursor = nullptr;
        return;
    }
    // Callers pass seeds of 0 or more; a negative one still lands inside the table.
    LONG index = seed % m_floatCount;
    // The remainder takes the sign of the seed: with 5000 entries, seed -1 gives -1 and then index
    // 4999.
    if (index < 0)
        index += m_floatCount;
    *cursor = m_floats + index;
}

float KvRandomNumberManager::NextFloat(const float*& cursor)
{
    if (!m_floatCount)
        return 0.0f;
    // A cursor that has passed the last entry is put back to the first here, on the following
    // call; a null cursor starts there too.
    if (!cursor || cursor < m_floats || cursor >= m_floats + m_floatCount)
        cursor = m_floats;
    float value = *cursor++;
    return value;
}

bool KvRandomNumberManager::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<KvRandomNumberManager>(this, iid, IID_IKvRandomNumberManager, out))
        return true;
    return KvUnknown::QueryInterface(iid, out);
}

IKvUnknown* KvCreateRandomNumberManager(LONG_PTR)
{
    KvRandomNumberManager* manager = new (std::nothrow) KvRandomNumberManager;
    if (!manager)
        return nullptr;
    // The constructor cannot report failed tables, so an empty count stands for it; releasing the
    // creation reference gives the object up.
    if (manager->GetFloatCount() == 0) {
        manager->Release();
        return nullptr;
    }
    return static_cast<IKvUnknown*>(manager);
}
