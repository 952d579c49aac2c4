// Runs a shell command line the way the host's end-to-end tests run the program.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

struct KvHostOutcome {
    int status;          // the exit status; -1 when the command did not exit (a signal ended it)
    std::string output;  // standard error and output together
};

inline KvHostOutcome KvRunHostCommand(const std::string& commandLine)
{
    std::string command = commandLine + " 2>&1";
    FILE* p = popen(command.c_str(), "r");
    KvHostOutcome o{-1, std::string()};
    if (!p)
        return o;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0)
        o.output.append(buffer, n);
    int raw = pclose(p);
    o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return o;
}
