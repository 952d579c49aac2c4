// A small generator of the tests' own (xorshift), so that their cases never depend on the C
// library's: the same seed gives the same numbers everywhere.
#pragma once

#include <cstdint>

struct KvTestRandom {
    uint64_t s;
    explicit KvTestRandom(uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 1) {}
    uint32_t Next()
    {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return static_cast<uint32_t>(s >> 11);
    }
};
