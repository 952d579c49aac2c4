// The command-line filter host: lumvero [options] INPUT OUTPUT.
#pragma once

#include <string>
#include <vector>

// Exit status: 0 when the filter returned no error, 2 when the user cancelled, 1 otherwise.
int KvHostProgramMain(int argc, char** argv);

// The options that take a value, as they may be typed. tools/run.sh keeps the same list to find
// OUTPUT among the arguments; the host's tests hold the two together.
std::vector<std::string> KvHostValueOptions();
