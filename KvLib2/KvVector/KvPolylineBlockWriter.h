// Writes "POLD" polyline blocks (version 0x101: pen and fill tables with opacity, no extended
// records), for the project's own authored pictures and for fixtures. The system itself only
// reads them.
#pragma once

#include <string>
#include <vector>

#include "KvVector/KvPolygon.h"
#include "KvVector/KvPolylineBlock.h"

class KvPolylineBlockWriter {
public:
    SHORT originX = 0, originY = 0;
    std::vector<KvPolylinePenEntry> pens;
    std::vector<KvPolylineFillEntry> fills;

    // One polygon record naming pen and fill (-1: none), moved by the offset in drawing units.
    // False when the polygon cannot be recorded (no contour, too many points).
    bool AddPolygon(const KvInterfacePtr<IKvPolygon>& polygon, SHORT pen, SHORT fill, float dx = 0.0f,
                    float dy = 0.0f);
    std::vector<BYTE> Write() const;

private:
    std::vector<std::vector<BYTE>> m_records;
};

// Saves a block as a ".qzv" shape archive (type "qzmc", the block as member 0), writing through
// dataPath (default: path + ".data", removed afterwards). False when a file cannot be written.
bool KvSavePolylineArchive(const std::string& path, const std::vector<BYTE>& block, DWORD member = 0,
                           DWORD typeTag = 0x636D7A71u);
// A block of one polygon filled with the first fill, as the pen shapes are.
std::vector<BYTE> KvShapeBlock(const KvInterfacePtr<IKvPolygon>& shape);
