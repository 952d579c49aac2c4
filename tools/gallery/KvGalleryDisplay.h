// Running the gallery on the headless screen or in a real window, the scripted steps of the
// Xvfb comparison, and the comparison of two screenshots.
#pragma once

#include "tools/gallery/KvGalleryWindow.h"

int KvGalleryRun(const KvGalleryOptions& options);
// The Xvfb test's steps, one a line ("click X Y", "key NAME"), in screen (= window) pixels, as
// the gallery is laid out; --print-xvfb-events lists them.
int KvGalleryPrintXvfbEvents();
// 0 when the two PNG screenshots have the same size and pixels, else 1 with the differences
// counted on standard error.
int KvGalleryCompare(const char* a, const char* b);
