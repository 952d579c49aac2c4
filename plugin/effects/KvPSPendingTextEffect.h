// The stand-in of a catalogued effect whose class has not landed yet: the effect's display name
// and thumbnail id over one plain filled layer. Tests and reviews find the stand-ins by class.
#pragma once

#include "plugin/headline/KvPSTextEffect.h"

class KvPSPendingTextEffect : public KvPSTextEffect {
public:
    KvPSPendingTextEffect(const char* displayName, LONG thumbnailId);

    // A new stand-in, or null when there is no memory for it.
    static KvPSTextEffect* Create(const char* displayName, LONG thumbnailId) noexcept;
};
