// The authored pen styles: the "Styles\Pens.ini" sections that the effects ask for by name and
// the shapes their "Shape<i>" keys name. Shapes are drawn about the origin with the path's
// direction along -y, the way a polygon pen item turns its stamps; the stamp's size follows the
// pen width through the shape's extent, so spacings are written in multiples of the width.
#pragma once

#include <string>
#include <vector>

#include "KvVector/KvPolygon.h"

struct KvPenShapeArt {
    std::string file;  // inside "Styles\Shapes\"
    KvInterfacePtr<IKvPolygon> shape;
};

struct KvPenStyleArt {
    std::string name;
    std::string keys;  // the section's lines after "Version=1"
};

// Every shape, drawn afresh.
std::vector<KvPenShapeArt> KvPenShapes();
// Every section, in file order.
std::vector<KvPenStyleArt> KvPenStyles();
// Cap shapes for an arrow-ended pen (no section of the profile has caps): the start shape, a
// fletching behind the path's first point, and the end shape, a head reaching on past the last.
KvInterfacePtr<IKvPolygon> KvArrowCapTail();
KvInterfacePtr<IKvPolygon> KvArrowCapHead();
// The whole profile text.
std::string KvPenStylesProfile();
// Writes the profile and one ".qzv" archive per shape under folder ("<bin>/Styles/"); false, with
// the reason on standard error, when a file cannot be written.
bool KvWritePenStyles(const std::string& folder);
