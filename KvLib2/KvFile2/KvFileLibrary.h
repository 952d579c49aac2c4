// The file library's class table and entry function.
#pragma once

#include "KvApp/KvLibraryEntryPoint.h"

// Builds the library object on the first call and keeps it; the caller receives it without a
// reference of its own on the first call and with one on every later call. Rows in order:
// disk file, vector data file, internet file, image file, embedded file, folder archive.
IKvLibraryEntryPoint* GetFileLibraryEntryPoint();

// A library object over five of the classes (the archive left out) whose creators take the
// creation argument as a path. Nothing in the system constructs one.
class KvFile : public KvLibraryEntryPoint {
public:
    KvFile();
    ~KvFile() override;
};
