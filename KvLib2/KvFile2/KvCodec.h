// The block codec: a sliding-window compressor with a bit-level code (adaptive-width literals,
// gamma-coded matches, short forms for small offsets and single bytes, a repeat of the last
// offset, raw 256-byte groups). A codec block is "QH", the u32 uncompressed size, then the bit
// stream as 32-bit little-endian words read from the most significant bit down.
#pragma once

#include "platform/win32/KvWinTypes.h"

typedef void* (*KvCodecAllocFn)(DWORD bytes);
typedef void (*KvCodecFreeFn)(void* memory);
// Told (input consumed, output produced); 0 stops the compressor.
typedef int (*KvCodecProgressFn)(DWORD consumed, DWORD produced);

constexpr DWORD kKvCodecHeaderSize = 6;

// The uncompressed size from the block's header; 0 for a null block, one shorter than its
// header or one without the "QH" signature.
DWORD KvCodecGetSize(const void* block, DWORD blockLength);

// Decodes a block of `blockLength` bytes into `output`, which holds `outputSize` bytes. Answers
// the bytes written, which is the block's stated size; 0 when the signature is wrong, the
// stated size exceeds outputSize, or the stream would read past the block, write past the
// stated size, copy from before the start of the output, or ends short of the stated size.
DWORD KvCodecDecompress(const void* block, DWORD blockLength, void* output, DWORD outputSize);
// What KvCodecDecompress would answer for the block, found without writing anything: its
// time grows with the block's codes, not with the size it states.
DWORD KvCodecMeasure(const void* block, DWORD blockLength);
// The same decoder built from single-step bit routines, kept as the reference for the fast one.
DWORD KvCodecDecompressSmall(const void* block, DWORD blockLength, void* output, DWORD outputSize);

// Writes a codec block for `length` (at least 1) input bytes into `output`, which holds
// KvCodecWorstCase(length) bytes, and answers its size; 0 when no block is made (allocation
// failed, the progress function stopped, or the block would not be smaller than the input):
// the caller then stores the bytes as they are. Memory comes from `allocate` and `release`.
DWORD KvCodecCompress(const void* input, DWORD length, void* output, DWORD window, KvCodecAllocFn allocate,
                      KvCodecFreeFn release, KvCodecProgressFn progress);

inline DWORD KvCodecWorstCase(DWORD n)
{
    return n + 4;
}

// 5, 22, 620 and 384.
void KvCodecGetInfo(DWORD info[4]);

void* KvCodecAllocZeroed(KvCodecAllocFn allocate, DWORD bytes);
void KvCodecFreeIfSet(KvCodecFreeFn release, void* memory);
