/*
 * Defines the constructors of the exception kinds through one macro, whose stringized argument
 * puts the class name itself into the trace line.
 */
#include "KvFile2/KvFileException.h"

#include "KvUtil2/KvTrace.h"

#define KV_FILE_EXCEPTION_BODY(name) \
    name::name() { KV_TRACE(#name "\n"); }

KV_FILE_EXCEPTION_BODY(KvFileErrorException)
KV_FILE_EXCEPTION_BODY(KvFileIncompleteWriteException)
KV_FILE_EXCEPTION_BODY(KvFileCorruptFileException)
KV_FILE_EXCEPTION_BODY(KvFileNotSupportedException)
KV_FILE_EXCEPTION_BODY(KvFileNonFatalException)
KV_FILE_EXCEPTION_BODY(KvFileIncompleteReadException)
KV_FILE_EXCEPTION_BODY(KvFileFolderNotFoundException)
