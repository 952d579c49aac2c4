// The handler a call of a pure virtual function lands in, linked into each program and module
// itself. Every class with a pure virtual function has its table point here: with the run time's
// own handler that is one symbol to look up at load time for each such entry (thousands in the
// plug-in), with this one an address the loader only offsets. It does what the run time's does.
#include <cstdio>
#include <exception>

extern "C" __attribute__((visibility("hidden"), noreturn)) void __cxa_pure_virtual()
{
    fputs("pure virtual method called\n", stderr);
    std::terminate();
}
