#include "host/KvHostProgram.h"

int main(int argc, char** argv)
{
    return KvHostProgramMain(argc, argv);
}
