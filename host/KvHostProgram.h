// The command-line filter host: lumvero [options] INPUT OUTPUT.
#pragma once

// Exit status: 0 when the filter returned no error, 2 when the user cancelled, 1 otherwise.
int KvHostProgramMain(int argc, char** argv);
