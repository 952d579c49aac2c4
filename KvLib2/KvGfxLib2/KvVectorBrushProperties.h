// Brush settings: the fill that paints the inside of a polygon (null: not filled), and the brush
// slot that holds the settings the drawing engine fills with.
#pragma once

#include <memory>

#include "KvGfxLib2/KvGfxFillInterfaces.h"

struct KvVectorBrushProperties {
    KvInterfacePtr<IKvGfxFill> fill;
};

struct KvVectorDrawBrush {
    std::shared_ptr<KvVectorBrushProperties> properties = std::make_shared<KvVectorBrushProperties>();
};

// Gives the vector library's class table the creators of the drawing classes that live here.
void KvInstallVectorDrawingClasses();
