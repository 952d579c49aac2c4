// Bit-level pieces shared by the codec's decoders and its compressor: the length adjustment of
// the match code and the 32-bit word order of the bit stream.
#pragma once

#include "platform/win32/KvWinTypes.h"

// Added to the gamma-coded length of a match by its offset: short offsets have their own short
// code for small lengths, and far offsets only pay off for longer matches.
inline DWORD KvCodecLengthAdjustment(DWORD offset)
{
    if (offset < 128)
        return 4;
    if (offset < 639)
        return 0;
    if (offset < 14335)
        return 1;
    if (offset < 65536)
        return 2;
    return 3;
}

inline DWORD KvCodecLoadWord(const BYTE* p)
{
    return (DWORD)p[0] | ((DWORD)p[1] << 8) | ((DWORD)p[2] << 16) | ((DWORD)p[3] << 24);
}

inline void KvCodecStoreWord(BYTE* p, DWORD v)
{
    p[0] = (BYTE)v;
    p[1] = (BYTE)(v >> 8);
    p[2] = (BYTE)(v >> 16);
    p[3] = (BYTE)(v >> 24);
}

constexpr BYTE kKvCodecSignature[2] = {'Q', 'H'};
