// The file library's exception kinds: empty classes thrown by value and caught by type. Each
// constructor writes one trace line with its class name (a derived kind writes its base's first).
#pragma once

class KvFileException {
public:
    KvFileException() = default;
};

#define KV_FILE_EXCEPTION(name, base) \
    class name : public base {        \
    public:                           \
        name();                       \
    }

// An I/O call failed and no error handler asked for a retry; a required clone or seek failed.
KV_FILE_EXCEPTION(KvFileErrorException, KvFileException);
// A write stopped short and no error handler asked to go on.
KV_FILE_EXCEPTION(KvFileIncompleteWriteException, KvFileException);
// A record length runs past its folder or member.
KV_FILE_EXCEPTION(KvFileCorruptFileException, KvFileException);
// An operation not supported at the top level of a folder writer.
KV_FILE_EXCEPTION(KvFileNotSupportedException, KvFileException);
// Base of the recoverable kinds; never thrown itself.
KV_FILE_EXCEPTION(KvFileNonFatalException, KvFileException);
// A read without a current member, or a short read of a folder member.
KV_FILE_EXCEPTION(KvFileIncompleteReadException, KvFileNonFatalException);
// A folder entry or archive member was not found.
KV_FILE_EXCEPTION(KvFileFolderNotFoundException, KvFileNonFatalException);

#undef KV_FILE_EXCEPTION
