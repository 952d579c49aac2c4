// Library exceptions. Kinds are thrown by pointer (new, then throw) and the catcher deletes them.
#pragma once

#include "platform/win32/KvWinTypes.h"

class KvException {
public:
    // The destructor is virtual so that a catcher deleting through KvException* runs the
    // kind's own destructor.
    virtual ~KvException() = default;
    virtual void Report() {}
};
