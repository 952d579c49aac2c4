// "POLD" blocks into template vector pictures: the pen and fill tables (or the extended records
// that replace them) become pens and fills, and every polygon record an entry with clones of the
// pen and fill it names. The polyline importer's own picture road builds through the same
// builder, which this library installs into the vector library.
#include <cstring>

#include "KvGfxLib2/KvGfxFill.h"
#include "KvGfxLib2/KvGfxFillColour.h"
#include "KvGfxLib2/KvTemplateVector.h"
#include "KvGfxLib2/KvTemplateVectorObject.h"
#include "KvGfxLib2/KvVectorBrushProperties.h"
#include "KvVector/KvPolylineImporter.h"

namespace {

// The colour goes in through the colour interface of the new fill. The opacity is set only when
// the table entry carries one; otherwise the fill keeps the one it was constructed with.
KvInterfacePtr<IKvGfxFill> ColourFill(COLORREF colour, bool hasOpacity, BYTE opacity)
{
    KvInterfacePtr<IKvGfxFill> fill(static_cast<IKvGfxFill*>(new KvGfxFillColour));
    KvInterfacePtr<IKvGfxFillColour> c;
    if (fill->QueryInterface(IID_IKvGfxFillColour, &c))
        c->SetColour(colour);
    if (hasOpacity)
        fill->SetOpacity(opacity);
    return fill;
}

// The result has one slot per entry of the fill table, so the fill index of a polygon record
// addresses it directly. Plain entries become colour fills; with extended records each slot is
// read from its own record instead. After a false return the slots hold only what was read before
// the malformed record.
bool ReadFills(const BYTE* block, const KvPolylineBlockLayout& b, bool wordLayout, KvPolylineFills& fills)
{
    fills.assign(b.fills.size(), KvInterfacePtr<IKvGfxFill>());
    if (!b.hasExtendedFills) {
        for (size_t i = 0; i < b.fills.size(); ++i)
            fills[i] = ColourFill(b.fills[i].colour, b.fills[i].hasOpacity, b.fills[i].opacity);
        return true;
    }
    for (size_t i = 0; i < b.extendedFills.size(); ++i) {
        const KvPolylineExtendedRecord& r = b.extendedFills[i];
        // An empty record leaves its slot null rather than dropping it, so the indexes of the
        // fills behind it do not shift.
        if (r.size == 0)
            continue;
        // Each record is found by its own offset from the start of the block, so where the reader
        // stopped in one record has no effect on the next.
        const BYTE* cursor = block + r.offset;
        const BYTE* end = cursor + r.size;
        KvInterfacePtr<IKvGfxFill> fill;
        const bool ok = wordLayout ? KvGfxReadLegacyFillRecord(&cursor, end, fill, true)
                                       : KvGfxReadFillRecord(&cursor, end, fill);
        if (!ok)
            return false;
        fills[i] = fill;
    }
    return true;
}

// The pen list follows the pen table index for index. A false return leaves the pens read so far
// in the list, the malformed one included, so the caller must not use it.
bool ReadPens(const BYTE* block, const KvPolylineBlockLayout& b, bool wordLayout, KvPolylinePens& pens)
{
    pens.clear();
    for (size_t i = 0; i < b.pens.size(); ++i) {
        auto pen = std::make_shared<KvVectorPenProperties2>();
        // Pushed before it is filled in: whichever branch follows, position i is taken and later
        // pens keep their indexes.
        pens.push_back(pen);
        if (!b.hasExtendedPens) {
            const KvPolylinePenEntry& e = b.pens[i];
            pen->style = std::make_shared<KvVectorPenStyle>();
            pen->style->SetFlags(1);
            pen->fill = ColourFill(e.colour, e.hasOpacity, e.opacity);
            pen->width = e.width;
            pen->joinExtent = e.joinExtent;
            pen->joinKind = e.joinKind;
            continue;
        }
        // A pen without an extended record stays as constructed. It is still an object and not
        // null, so a polygon that names it gets a pen.
        if (i >= b.extendedPens.size() || b.extendedPens[i].size == 0)
            continue;
        const KvPolylineExtendedRecord& r = b.extendedPens[i];
        const BYTE* start = block + r.offset;
        const BYTE* end = start + r.size;
        const BYTE* cursor = start;
        // The flag has to be set before Read, which takes the record from its first byte in this
        // layout. It is cleared again after a good read, so the pens handed on do not carry it.
        if (wordLayout) {
            pen->SetWordLayout(true);
        } else {
            cursor = start + 5;  // behind the size and the class byte
        }
        if (!pen->Read(&cursor, end))
            return false;
        pen->SetWordLayout(false);
    }
    return true;
}

// Each polygon gets clones, so two records that name the same table entry do not share a fill or
// pen object. A fill index of -1 means no brush, while another index without a fill gives a brush
// that has none: with three fills, -1 gives null, 1 a brush with a clone, and 3 or -2 a brush
// without a fill. A pen index without a pen gives null.
void RecordBrushAndPen(const KvPolylineFills* fills, const KvPolylinePens* pens, SHORT fillIndex, SHORT penIndex,
                       std::shared_ptr<KvVectorBrushProperties>& brush, std::shared_ptr<KvVectorPenProperties2>& pen)
{
    brush.reset();
    pen.reset();
    if (fillIndex != -1) {
        brush = std::make_shared<KvVectorBrushProperties>();
        if (fills && fillIndex >= 0 && static_cast<size_t>(fillIndex) < fills->size() && (*fills)[fillIndex])
            brush->SetFill((*fills)[fillIndex]->Clone());
    }
    if (pens && penIndex >= 0 && static_cast<size_t>(penIndex) < pens->size() && (*pens)[penIndex])
        pen = (*pens)[penIndex]->Clone();
}

// The picture of a decoded block; false, the picture untouched, when a fill or pen record is
// malformed.
bool FillPicture(const BYTE* block, const KvPolylineBlockLayout& b, const std::vector<KvPolylineBlockEntry>& entries,
                 KvTemplateVector& picture)
{
    KvPolylineFills fills;
    KvPolylinePens pens;
    // Both tables are read before the first change to the picture; this order is what keeps it
    // untouched on failure.
    if (!ReadFills(block, b, b.wordLayout(), fills) || !ReadPens(block, b, b.wordLayout(), pens))
        return false;
    picture.SetOrigin(KvFloatPoint(static_cast<float>(b.originX), static_cast<float>(b.originY)));
    // Entries of an earlier picture stop counting here and SetEntry grows the count again. Without
    // this, filling three entries into a picture of five would leave two old ones drawn at the
    // end.
    picture.SetCount(0);
    // Records that were skipped still count, as empty entries.
    for (size_t i = 0; i < entries.size(); ++i) {
        const KvPolylineBlockEntry& e = entries[i];
        const LONG index = static_cast<LONG>(i);
        if (!e.present) {
            picture.SetEntry(index, KvInterfacePtr<IKvPolygon>(), KvInterfacePtr<IKvGfxFill>(), nullptr, KvFloatPoint());
            continue;
        }
        std::shared_ptr<KvVectorBrushProperties> brush;
        std::shared_ptr<KvVectorPenProperties2> pen;
        RecordBrushAndPen(&fills, &pens, e.fillIndex, e.penIndex, brush, pen);
        // The picture keeps only the fill, so no brush and a brush without a fill come to the same
        // here: the polygon is not filled.
        picture.SetEntry(index, e.polygon, brush ? brush->fill : KvInterfacePtr<IKvGfxFill>(), pen, e.offset);
    }
    return true;
}

// Hands the importer's calls on to the functions above and holds no state of its own. The leading
// :: matters: the members hide the functions of the same name, and without it each would call
// itself without end.
class PictureBuilder final : public KvPolylinePictureBuilder {
public:
    void NewPicture(KvInterfacePtr<IKvTemplateVector>& picture) override
    {
        picture = KvInterfacePtr<IKvTemplateVector>(new KvTemplateVectorObject);
    }
    bool ReadFills(const BYTE* block, const KvPolylineBlockLayout& layout, bool wordLayout,
                   KvPolylineFills& fills) override
    {
        return ::ReadFills(block, layout, wordLayout, fills);
    }
    bool ReadPens(const BYTE* block, const KvPolylineBlockLayout& layout, bool wordLayout,
                  KvPolylinePens& pens) override
    {
        return ::ReadPens(block, layout, wordLayout, pens);
    }
    void RecordBrushAndPen(const KvPolylineFills* fills, const KvPolylinePens* pens, SHORT fillIndex, SHORT penIndex,
                           std::shared_ptr<KvVectorBrushProperties>& brush,
                           std::shared_ptr<KvVectorPenProperties2>& pen) override
    {
        ::RecordBrushAndPen(fills, pens, fillIndex, penIndex, brush, pen);
    }
    void BuildPicture(const BYTE* block, const KvPolylineBlockLayout& layout,
                      const std::vector<KvPolylineBlockEntry>& entries,
                      KvInterfacePtr<IKvTemplateVector>& picture) override
    {
        // There is no result to return, so a malformed pen or fill record shows only in the
        // picture being left as it was.
        if (const std::shared_ptr<KvTemplateVector>& p = picture->GetPicture())
            FillPicture(block, layout, entries, *p);
    }
};

}  // namespace

void KvInstallPolylinePictureBuilder()
{
    // Static because the vector library is given its address, which has to stay valid after this
    // function returns. Repeated calls install the same object.
    static PictureBuilder builder;
    KvSetPolylinePictureBuilder(&builder);
}

// The picture is emptied first, so it has no entries whichever step fails. The importer only
// decodes the layout and the polygons; the pens and fills are then read from the same bytes
// through the offsets in that layout, so the block must stay in place until FillPicture returns.
bool KvBuildTemplateVector(const void* block, size_t available, KvTemplateVector& picture)
{
    picture.SetCount(0);
    KvInterfacePtr<KvPolylineImporter> importer(new KvPolylineImporter);
    if (!importer->ReadBlock(block, available))
        return false;
    return FillPicture(static_cast<const BYTE*>(block), importer->GetLastBlock(), importer->GetLastBlockEntries(),
                       picture);
}
