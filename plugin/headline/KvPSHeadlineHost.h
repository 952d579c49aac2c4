// What the headline and layer code asks of the application object. The application implements
// this and installs its one instance; without one, every question gets the answer of a plug-in
// with default settings and an empty pen style library (the solid style only), so the layers
// render on their own in tests and tools.
#pragma once

#include <memory>

#include "KvUtil2/KvRect.h"
#include "KvUtil2/KvString.h"
#include "KvVector/KvVectorPenStyle.h"

// The pen style library hands out shared styles; a pen always takes its own copy of one.
typedef std::shared_ptr<KvVectorPenStyle> KvPSPenStylePtr;

class KvPSHeadlineHost {
public:
    virtual ~KvPSHeadlineHost() = default;

    // The user's "Custom Stretch" and "Custom Invert" choices for the custom image.
    virtual bool GetCustomStretch() = 0;
    virtual bool GetCustomInvert() = 0;

    // The pen style library: the style of that name (case ignored) or null; the style at an
    // index (0 is the built-in solid style) or null.
    virtual KvPSPenStylePtr FindStyle(const char* name) = 0;
    virtual KvPSPenStylePtr GetStyle(const LONG& index) = 0;

    // The bounding rectangle of the host's selection, kept from the start of filtering.
    virtual KvRect GetSelectionBounds() = 0;

    // True from the start of the final render on; the layer manager then reports each rendered
    // layer to the host.
    virtual bool IsRenderingForHost() = 0;
    virtual void UpdateProgress(LONG done, LONG total) = 0;

    // The dialog's progress bar; it may not exist (before the dialog, or without one).
    virtual void SetProgressRange(LONG low, LONG high) = 0;
    virtual void SetProgressPos(LONG pos) = 0;

    // The folder of the user's custom image "Texture.bmp", with a trailing '/': the folder of the
    // user's settings. Empty where no user's image is to be read: the built-in bitmap 1016 stands
    // in for it.
    virtual KvString GetCustomImageFolder() = 0;
};

// Installs the application's instance (null removes it); the caller keeps ownership.
void KvPSSetHeadlineHost(KvPSHeadlineHost* host);
// The installed instance, or the built-in stand-in with default answers; never null.
KvPSHeadlineHost* KvPSGetHeadlineHost();
// True when an application installed its instance.
bool KvPSHasHeadlineHost();
