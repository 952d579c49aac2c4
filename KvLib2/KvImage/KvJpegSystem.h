// The JPEG codec's system layer: its working storage (heap blocks, a memory budget and temporary
// backing-store files for what does not fit) and the error exit shared by the decoder and the
// encoder. The codec is linked from its static archive, so the memory functions defined in
// KvJpegSystem.cpp are the ones the codec's memory manager calls.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <string>

#include <jpeglib.h>

// Bytes of working arrays the codec may keep in memory; larger needs go to temporary files.
constexpr long KvJpegMemoryBudget = 1000000;

// Prefix of the backing-store files in the temporary folder ($TMPDIR, else /tmp).
constexpr const char* KvJpegTempPrefix = "KvJ";

// Error manager whose exit returns to `jump` (armed by the caller with setjmp) instead of ending
// the process. The frame that arms it holds only plain data, so no destructor is ever skipped.
// Nothing is printed: the codec's last error text and its first warning are kept for the caller
// to tell in its own words.
struct KvJpegErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];  // the error that ended the work, "" when none
    char warning[JMSG_LENGTH_MAX];  // the first warning, "" when none
    // The first warning that says image data was lost (a marker or a code where the scan's data
    // should be), whose rows the codec filled in itself; "" when none.
    char damage[JMSG_LENGTH_MAX];
};

// Fills `err` from the codec's standard error manager with the returning, silent exit and
// answers the pointer to hand to the codec object.
jpeg_error_mgr* KvJpegInitErrorManager(KvJpegErrorManager* err);

// Whether the codec's error `msgCode` is one of its temporary files failing (made, written, read
// or sought), and then, on this thread, where and why the last one failed:
// "cannot make a temporary file in /x (TMPDIR): No such file or directory".
bool KvJpegIsTemporaryFileError(int msgCode);
std::string KvJpegTemporaryFileFailure();

// Counts kept by the memory layer, for diagnostics and tests.
struct KvJpegMemoryStats {
    long memInitCalls;         // codec objects created through our layer
    long backingStoresOpened;  // temporary files ever created
    long backingStoresOpen;    // temporary files not yet closed and removed
};
KvJpegMemoryStats KvJpegGetMemoryStats();
