// The end of a module (the plug-in, or a program): when it is unloaded, or when the program it is
// part of exits. What a module makes once and keeps for the whole of its life (tables made on
// first use) is freed then, after every other static object of the module has been destroyed,
// so that none of them can still reach it, and nothing is left behind an unloaded module.
#pragma once

// Registers release to run at the module's end, the one registered last first.
void KvAtModuleEnd(void (*release)());
