// Paths at the platform boundary. The library composes Windows paths ("Styles\Pens.ini",
// "c:\debug.txt"); these helpers turn them into Linux paths, map drive letters into a folder of
// their own, resolve names whose case differs from the file on disk, and give the folders that
// stand in for Windows' shell folders.
#pragma once

#include "platform/win32/KvWinTypes.h"

#include <cstdio>
#include <string>
#include <vector>

// The folder a drive letter maps to: $KV_DRIVE_ROOT/<letter> (lower case), with KV_DRIVE_ROOT
// defaulting to ${XDG_DATA_HOME:-~/.local/share}/kvdrive.
std::string KvDriveFolder(char letter);

// "Styles\Pens.ini" -> "Styles/Pens.ini"; "c:\debug.txt" -> "<drive folder c>/debug.txt";
// "\\server\share\x" -> "<drive root>/unc/server/share/x"; a path that is already a Linux path
// (starting with '/') only has its backslashes turned. Separators are not doubled.
std::string KvToNativePath(const char* windowsPath);

// Linux path -> the backslash form the library composes with (no drive letter).
std::string KvToWindowsPath(const char* nativePath);

// When nativePath does not exist, looks for each missing component in its folder without regard
// to case (as Windows would find it) and answers the path on disk; answers the input unchanged
// when nothing matches.
std::string KvResolvePathCase(const std::string& nativePath);

// KvToNativePath followed by KvResolvePathCase.
std::string KvOpenablePath(const char* windowsPath);

// Creates the folder and its parents (mode 0700 for new ones); true when it exists afterwards,
// else false with errno set.
bool KvMakeFolders(const std::string& nativeFolder);

// The file a write to nativePath replaces: nativePath itself, or where the chain of symbolic
// links it names ends (each relative target read from its link's folder), which need not exist
// yet. False with errno set when the chain cannot be followed (ELOOP for a loop).
bool KvWriteTarget(const std::string& nativePath, std::string& target);
// Replaces the file's content atomically: temporary file made with mkstemp in the same folder,
// written, fsync'ed, renamed over the target, then the folder is fsync'ed. Through a symbolic
// link (or a chain of them) the file at its end is replaced, in that file's folder, and the links
// stay; a link to a missing file gets that file, where its folder exists. On any failure the
// temporary file is removed, the old file is untouched and the answer is false, with errno set.
bool KvWriteFileAtomic(const std::string& nativePath, const std::string& bytes);
// The permissions for a file written for the user at nativePath: those of the regular file it
// replaces, else 0666 less the umask, as a shell's redirection or cp gives a new file.
unsigned KvUserFileMode(const std::string& nativePath);
// Reads a whole file; false when it cannot be opened or read, or is no regular file.
bool KvReadWholeFile(const std::string& nativePath, std::string& bytes);

// Opens a file for reading (flags: O_RDONLY or O_RDWR, with O_CLOEXEC added) without ever waiting
// on it: a named pipe, a device, a socket or a folder put where a file was expected is refused,
// -1 with errno EISDIR for a folder and ENXIO for the others. A regular file's descriptor reads
// as a blocking one.
int KvOpenRegularFile(const std::string& nativePath, int flags = 0);
// What a file that is not a regular file is, for a message: "a folder", "a named pipe",
// "a socket", "a device"; null for a regular file.
const char* KvNonRegularKind(unsigned mode);
// KvOpenRegularFile as a stdio stream opened "rb"; null with errno set when refused.
FILE* KvOpenRegularFileStream(const std::string& nativePath);

// For tests: every later KvWriteFileAtomic fails after part of the temporary file was written
// (as a full disk would) until switched off.
void KvFailAtomicWritesForTesting(bool fail);

// The Linux folders behind the shell folder names ("Fonts", "Personal", "Desktop", "Start Menu",
// "Programs", "Startup"); empty for a name that has none.
std::string KvDefaultShellFolder(const char* name);
// Every folder that holds the system's and the user's fonts, system first.
std::vector<std::string> KvDefaultFontFolders();

// "C:\WINDOWS" (inside the drive folder of c). Returns the length copied without the
// terminator, or the size needed (terminator included) when the buffer is too small.
UINT GetWindowsDirectoryA(LPSTR buffer, UINT size);

#define DRIVE_UNKNOWN 0u
#define DRIVE_NO_ROOT_DIR 1u
#define DRIVE_REMOVABLE 2u
#define DRIVE_FIXED 3u
#define DRIVE_REMOTE 4u
#define DRIVE_CDROM 5u
// Bit n set for each drive letter 'A' + n whose folder exists; C is always present.
DWORD GetLogicalDrives();
// DRIVE_FIXED for an existing drive ("c:" or "c:\"), DRIVE_NO_ROOT_DIR otherwise.
UINT GetDriveTypeA(LPCSTR root);
