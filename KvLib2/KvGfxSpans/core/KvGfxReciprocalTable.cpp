/*
 * Computes the 256 fixed-point reciprocals at compile time and spells them into the exported array
 * that composites index by alpha.
 */
#include "KvGfxSpans/core/KvGfxReciprocalTable.h"

#include <array>

namespace {

constexpr std::array<DWORD, 256> MakeReciprocals()
{
    std::array<DWORD, 256> table{};
    // Set apart from the loop, whose division is undefined for 0.
    table[0] = table[1] = 65535;
    // Floored, so a quotient can come out one low: (3 * 21845) >> 16 is 0, not 1.
    for (DWORD a = 2; a < 256; ++a)
        table[a] = 65536 / a;
    return table;
}

constexpr std::array<DWORD, 256> kReciprocals = MakeReciprocals();
static_assert(kReciprocals[2] == 32768 && kReciprocals[3] == 21845 && kReciprocals[255] == 257);

}  // namespace

// Spelled out from the constexpr array so that the table is plain constant data.
extern const DWORD KvGfxReciprocalTable[256] = {
#define KV_R(i) kReciprocals[i]
#define KV_R8(i) KV_R(i), KV_R(i + 1), KV_R(i + 2), KV_R(i + 3), KV_R(i + 4), KV_R(i + 5), KV_R(i + 6), KV_R(i + 7)
#define KV_R64(i) KV_R8(i), KV_R8(i + 8), KV_R8(i + 16), KV_R8(i + 24), KV_R8(i + 32), KV_R8(i + 40), KV_R8(i + 48), KV_R8(i + 56)
    KV_R64(0), KV_R64(64), KV_R64(128), KV_R64(192),
#undef KV_R64
#undef KV_R8
#undef KV_R
};
