// The command-line filter host: lumvero [options] INPUT OUTPUT.
#pragma once

#include <string>
#include <vector>

// Exit status: 0 when the filter returned no error, 2 when the user cancelled, 1 otherwise.
int KvHostProgramMain(int argc, char** argv);

// The options that take a value, as they may be typed. tools/run.sh keeps the same list to find
// OUTPUT among the arguments; the host's tests hold the two together.
std::vector<std::string> KvHostValueOptions();

// How the terminal reads the bytes past ASCII in the lines the host writes, by the locale's
// encoding: UTF-8 (ASCII too, as most terminals of a C locale are), a single-byte encoding whose
// bytes 0x80 to 0x9F are control characters (ISO 8859), or another multi-byte one.
enum class KvHostTerminalText { Utf8, EightBit, OtherMultiByte };

// The terminal text of the user's locale (LC_ALL, LC_CTYPE, LANG), read once; the program's own
// locale stays the C one.
KvHostTerminalText KvHostLocaleTerminalText();

// A line as a terminal of that kind is to show it: control characters (C0, DEL, and the C1
// controls, as UTF-8 or, on an eight-bit terminal, as single bytes) and, on a UTF-8 terminal,
// bytes that are no UTF-8 character are written as the bytes they are ("\x1B", "\xE9").
std::string KvHostShownLine(const std::string& line, KvHostTerminalText terminal);
