// The plug-in's application base: the framework's application object with one empty operation
// per host selector.
#pragma once

#include "platform/afx/KvAfxWin.h"

class KvPSPlugin : public CWinApp {
public:
    KvPSPlugin() : CWinApp(nullptr) {}
    ~KvPSPlugin() override;

    virtual void About() {}
    virtual void Parameters() {}
    virtual void Prepare() {}
    virtual void Start() {}
    virtual void Continue() {}
    virtual void Finish() {}

    // Appends one printf-style line to the trace file "c:\trace.txt"; does nothing when the file
    // cannot be opened.
    static void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
};
