#include "host/KvHostProgram.h"

#include <cstdio>
#include <new>

int main(int argc, char** argv)
{
    // Memory that runs out anywhere in the host is told in its one line, as every other failure
    // is, rather than aborting the program.
    try {
        return KvHostProgramMain(argc, argv);
    } catch (const std::bad_alloc&) {
        fputs("lumvero: out of memory\n", stderr);
        return 1;
    }
}
