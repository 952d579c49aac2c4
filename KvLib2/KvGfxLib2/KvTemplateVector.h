// A vector picture: an ordered list of entries, each a polygon with its own fill, pen and offset,
// drawn in index order through the vector drawing engine. "POLD" polyline blocks build them
// (KvBuildTemplateVector); the pen style library takes the first polygon as a pen shape.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "KvGfxLib2/KvGfxDrawParams.h"
#include "KvGfxLib2/KvGfxSurfaceInterfaces.h"
#include "KvGfxLib2/KvVectorDraw.h"
#include "KvGfxLib2/KvVectorPenProperties2.h"

struct KvTemplateSubVector {
    KvInterfacePtr<IKvPolygon> polygon;
    KvInterfacePtr<IKvGfxFill> brush;  // null: not filled
    std::shared_ptr<KvVectorPenProperties2> pen;  // null: not stroked
    KvFloatPoint offset;
};

class KvTemplateVector {
public:
    // Shortens the picture or declares its length; entries past the count are kept for reuse
    // but no longer drawn or measured. The bounds become stale.
    void SetCount(LONG count);
    LONG GetCount() const { return m_count; }
    // The entry at index gets copies of the objects; the picture grows to hold it. A negative
    // index changes nothing.
    void SetEntry(LONG index, const KvInterfacePtr<IKvPolygon>& polygon, const KvInterfacePtr<IKvGfxFill>& brush,
                  const std::shared_ptr<KvVectorPenProperties2>& pen, const KvFloatPoint& offset);
    // Copies of the entry's objects; false, with empty outputs, for an index outside the count.
    bool GetEntry(LONG index, KvTemplateSubVector& out) const;
    // GetEntry, with the copies' fills recoloured from the palette (see Recolour). The picture
    // itself keeps its colours and colour specs.
    bool GetEntryRecoloured(LONG index, KvTemplateSubVector& out, const COLORREF* palette, LONG paletteCount) const;

    // A copy of entry 0's polygon moved by its offset (and the origin); null when entry 0 has
    // no polygon or the picture has no entry.
    KvInterfacePtr<IKvPolygon> GetPolygon(bool addOrigin);
    // The union of every entry's polygon bounds moved by its offset and grown by its pen's
    // extent; entries without a polygon are passed over. Cached until SetCount or SetBounds.
    KvFloatRect GetBounds();
    void SetBounds(const KvFloatRect& bounds);
    // Moves the entries so that the bounds are centred on (0, 0); the origin becomes (0, 0).
    void CentreOnOrigin();
    const KvFloatPoint& GetOrigin() const { return m_origin; }
    void SetOrigin(const KvFloatPoint& origin) { m_origin = origin; }
    void SetName(const std::string& name) { m_name = name; }
    const std::string& GetName() const { return m_name; }

    // Every entry, moved by its offset and the origin, then by the caller's transform. With a
    // palette the entries are drawn in its colours (see Recolour); the picture keeps its own.
    void Draw(const KvInterfacePtr<IKvGfxDrawTarget>& target, const KvMatrixList& transform,
              const KvGfxDrawParams& params, const COLORREF* palette = nullptr, LONG paletteCount = 0);

    // Colour specs let one picture serve many colour schemes. A colour fill keeps one colour spec for
    // its colour and a graduated fill one per stop (the fills call them their alpha values): 0
    // keeps the colour; otherwise colour spec >> 4 indexes the palette, bit 0 takes the palette
    // colour's hue, bit 1 its saturation and bit 2 shifts the lightness by the palette colour's
    // lightness - 128. Each colour taken from the palette has its colour spec cleared, so recolouring
    // twice changes nothing more; a colour spec naming an entry the palette does not have (or with no
    // palette at all) leaves that colour and its colour spec as they are. Fills of other kinds, and a
    // null fill, are left alone.
    static void Recolour(KvInterfacePtr<IKvGfxFill>& fill, const COLORREF* palette, LONG paletteCount);
    // One colour under one colour spec from its palette colour.
    static COLORREF RecolourOne(COLORREF colour, COLORREF paletteColour, DWORD spec);

private:
    bool m_boundsValid = false;
    KvFloatRect m_bounds;
    std::vector<KvTemplateSubVector> m_entries;
    LONG m_count = 0;
    KvFloatPoint m_origin;
    std::string m_name;
};

// The drawing engine of the calling thread, which pictures and the pen sheet share.
KvVectorDraw& KvSharedVectorDraw();
// Draws one entry (its polygon moved by (dx, dy), then by the transform) with its fill and pen
// into the engine's target.
void KvDrawTemplateEntry(KvVectorDraw& draw, const KvTemplateSubVector& entry, float dx, float dy,
                         const KvMatrixList& transform, const KvGfxDrawParams& params);
// Leaves the engine without target, brush or pen, so it holds nothing of the caller's.
void KvReleaseVectorDraw(KvVectorDraw& draw);

// Builds the picture of a "POLD" block within `available` bytes: its origin, then one entry per
// polygon record with the pen and fill the record names (from the tables or from the extended
// records). False, the picture left empty, when the block is not one or is malformed.
bool KvBuildTemplateVector(const void* block, size_t available, KvTemplateVector& picture);
// Gives the vector library's polyline importer the builder of this library's pictures, fills and
// pens, so that its own picture road builds what KvBuildTemplateVector builds.
void KvInstallPolylinePictureBuilder();
