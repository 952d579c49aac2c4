// What the effect list needs of the application: the effects of a category, in catalogue order.
// The application object implements it; the list finds it as the module's application, so the
// controls do not depend on the application that uses them.
#pragma once

#include "KvUtil2/KvList.h"
#include "platform/afx/KvAfxString.h"

class KvPSTextEffect;

class KvPSEffectSource {
public:
    virtual ~KvPSEffectSource() = default;
    // The first effect of a category (keys compared exactly); null for an unknown key or an
    // empty list.
    virtual KvPosition GetFirstEffect(const CString& key) = 0;
    // The effect at pos, pos moved on; null and pos untouched for an unknown key.
    virtual KvPSTextEffect* GetNextEffect(KvPosition& pos, const CString& key) = 0;
};
