// Runs a shell command line the way the host's end-to-end tests run the program, as the caller or
// as another user.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>

struct KvHostOutcome {
    int status;          // the exit status; -1 when the command did not exit (a signal ended it)
    std::string output;  // standard error and output together
};

// `s` as one word of a shell command line, read back exactly whatever it holds (blanks, quotes,
// letters past ASCII): the build's paths lie wherever the checkout does.
inline std::string KvShellWord(const std::string& s)
{
    std::string word = "'";
    for (char c : s)
        word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}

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

// A run as another user. The superuser passes over every file mode, so the runs that must meet
// one are made as "nobody" through setpriv. That user must reach what it runs: a build inside a
// folder only its owner may enter (a home of mode 0700, a folder mktemp -d made) is out of its
// reach, and then the named files of the build's folder (the host program, the modules, the
// data beside them) are copied into `scratch`, made where that user may read them.
struct KvOtherUserRun {
    std::string prefix;  // goes before the command line: setpriv as the superuser, else nothing
    std::string binDir;  // the folder to run the host program and the modules from
    std::string why;     // when not empty, no such run can be made here, and why
};

inline bool KvNobodyReaches(const std::string& path)
{
    const std::string command =
        "setpriv --reuid=65534 --regid=65534 --clear-groups test -r " + KvShellWord(path) + " 2>/dev/null";
    return system(command.c_str()) == 0;
}

inline KvOtherUserRun KvRunAsNobody(const std::string& binDir, const std::string& scratch,
                                    std::initializer_list<const char*> files)
{
    if (geteuid() != 0)
        return {"", binDir, ""};
    if (system("setpriv --reuid=65534 --regid=65534 --clear-groups true 2>/dev/null") != 0)
        return {"", binDir, "setpriv cannot run a command as nobody here"};
    const std::string prefix = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    bool reached = true;
    for (const char* file : files)
        reached = reached && KvNobodyReaches(binDir + "/" + file);
    if (reached)
        return {prefix, binDir, ""};
    const std::string copy = scratch + "/nobody-bin";
    std::string command = "mkdir -p " + KvShellWord(copy) + " && cp -R";
    for (const char* file : files)
        command += " " + KvShellWord(binDir + "/" + file);
    command += " " + KvShellWord(copy + "/") + " && chmod -R a+rX " + KvShellWord(copy);
    if (system(command.c_str()) != 0)
        return {"", binDir, "the build's programs cannot be copied into " + copy};
    for (const char* file : files)
        if (!KvNobodyReaches(copy + "/" + file))
            return {"", binDir, "nobody cannot reach the build in " + binDir + " nor a copy in " + copy};
    return {prefix, copy, ""};
}
