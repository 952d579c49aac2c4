// The checks a module file passes before it is mapped: the dynamic loader maps a file's segments
// as its headers describe them, so a file cut short (an interrupted copy) faults with SIGBUS at
// the first touch of a page beyond its end, and a named pipe blocks the open for ever.
#pragma once

#include <string>

// True when the file is a regular file whose ELF headers, segments and sections all lie within
// its size; false with the reason ("is a named pipe", "is cut short ...") otherwise. A file that
// is no ELF image of this machine's class passes: the loader refuses it with its own reason.
bool KvCheckModuleImage(const std::string& nativePath, std::string& why);
