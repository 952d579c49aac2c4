// Taking locations apart: KvSplitPath splits a file path into drive, directory, file name and
// extension; KvUrlSplit also recognises file, web, FTP and "about:" addresses.
#pragma once

#include "KvUtil2/KvString.h"
#include "platform/win32/KvWinKernel.h"

class KvSplitPath {
public:
    // A null path gives four empty parts; each part is cut to its size.
    explicit KvSplitPath(const char* path);

    KvString GetDrive() const { return KvString(drive); }
    KvString GetDir() const { return KvString(dir); }
    // The drive followed by the directory.
    KvString GetFolder() const;
    KvString GetFileName() const { return KvString(fname); }
    KvString GetExt() const { return KvString(ext); }

    char drive[_MAX_DRIVE];
    char dir[_MAX_DIR];
    char fname[_MAX_FNAME];
    char ext[_MAX_EXT];
};

enum KvUrlKind : LONG {
    KvUrlFile = 0,
    KvUrlWeb = 1,  // plain and secure hypertext transfer
    KvUrlFtp = 2,
    KvUrlAbout = 3,
};

struct KvUrlSplit {
    // Fills every field from the location text (null or empty leaves them empty, kind 0).
    explicit KvUrlSplit(const char* location);

    char scheme[20];      // "file://", "http://", "https://", "ftp://" or "about:"
    char host[256];       // the host followed by "/" (web, FTP); the text after "about:"
    char drive[_MAX_DRIVE];
    char folder[_MAX_DIR];
    char name[_MAX_FNAME];
    char extension[_MAX_EXT];  // with its dot
    LONG kind;
};
