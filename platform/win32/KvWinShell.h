// Opening documents and running commands the way the shell does, without a shell: the desktop's
// opener (xdg-open) and registered commands are started with an argument vector, so no text of
// an address or command can change what runs.
#pragma once

#include "platform/win32/KvWinTypes.h"

#include <string>
#include <vector>

// Result codes of ShellExecuteA at 32 and below (a successful open answers more than 32).
#define SE_ERR_FNF 2
#define SE_ERR_PNF 3
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_OOM 8
#define SE_ERR_SHARE 26
#define SE_ERR_ASSOCINCOMPLETE 27
#define SE_ERR_DDETIMEOUT 28
#define SE_ERR_DDEFAIL 29
#define SE_ERR_DDEBUSY 30
#define SE_ERR_NOASSOC 31
#define SE_ERR_DLLNOTFOUND 32

// Only the "open" verb (or none) is known: the file or address goes to the desktop's opener,
// found on PATH, as its one argument. Answers 33 when the opener took it (it ended well, or is
// still busy after a second, as a browser it starts in its place may be), SE_ERR_NOASSOC when
// there is no opener or it could not open the address, SE_ERR_FNF when it reports a missing
// file, SE_ERR_OOM when no process could be started. The window, parameters, folder and show
// command are not used.
HINSTANCE ShellExecuteA(HWND window, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                        int show);

// Runs a command line: split into words at blanks, double quotes grouping (and removed), then the
// first word run as a program (looked up on PATH) with the others as its arguments; never through
// /bin/sh. Answers 33 when the program started, ERROR_FILE_NOT_FOUND (2) when it does not exist,
// 5 when it may not be run, 0 when the command is empty or no process could be made. The program
// is not waited for.
UINT WinExec(LPCSTR commandLine, UINT show);

// The words WinExec makes of a command line.
std::vector<std::string> KvSplitCommandLine(LPCSTR commandLine);
