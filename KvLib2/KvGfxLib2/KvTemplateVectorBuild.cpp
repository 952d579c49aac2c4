// "POLD" blocks into template vector pictures: the pen and fill tables (or the extended records
// that replace them) become pens and fills, and every polygon record an entry with clones of the
// pen and fill it names.
#include <cstring>

#include "KvGfxLib2/KvGfxFill.h"
#include "KvGfxLib2/KvGfxFillColour.h"
#include "KvGfxLib2/KvTemplateVector.h"
#include "KvVector/KvPolylineImporter.h"

namespace {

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

bool ReadFills(const BYTE* block, const KvPolylineBlockLayout& b, std::vector<KvInterfacePtr<IKvGfxFill>>& fills)
{
    fills.assign(b.fills.size(), KvInterfacePtr<IKvGfxFill>());
    if (!b.hasExtendedFills) {
        for (size_t i = 0; i < b.fills.size(); ++i)
            fills[i] = ColourFill(b.fills[i].colour, b.fills[i].hasOpacity, b.fills[i].opacity);
        return true;
    }
    for (size_t i = 0; i < b.extendedFills.size(); ++i) {
        const KvPolylineExtendedRecord& r = b.extendedFills[i];
        if (r.size == 0)
            continue;
        const BYTE* cursor = block + r.offset;
        const BYTE* end = cursor + r.size;
        KvInterfacePtr<IKvGfxFill> fill;
        const bool ok = b.wordLayout() ? KvGfxReadLegacyFillRecord(&cursor, end, fill, true)
                                       : KvGfxReadFillRecord(&cursor, end, fill);
        if (!ok)
            return false;
        fills[i] = fill;
    }
    return true;
}

bool ReadPens(const BYTE* block, const KvPolylineBlockLayout& b,
              std::vector<std::shared_ptr<KvVectorPenProperties2>>& pens)
{
    pens.clear();
    for (size_t i = 0; i < b.pens.size(); ++i) {
        auto pen = std::make_shared<KvVectorPenProperties2>();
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
        if (i >= b.extendedPens.size() || b.extendedPens[i].size == 0)
            continue;
        const KvPolylineExtendedRecord& r = b.extendedPens[i];
        const BYTE* start = block + r.offset;
        const BYTE* end = start + r.size;
        const BYTE* cursor = start;
        if (b.wordLayout()) {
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

}  // namespace

bool KvBuildTemplateVector(const void* block, size_t available, KvTemplateVector& picture)
{
    picture.SetCount(0);
    KvInterfacePtr<KvPolylineImporter> importer(new KvPolylineImporter);
    if (!importer->ReadBlock(block, available))
        return false;
    const KvPolylineBlockLayout& b = importer->GetLastBlock();
    const BYTE* bytes = static_cast<const BYTE*>(block);
    std::vector<KvInterfacePtr<IKvGfxFill>> fills;
    std::vector<std::shared_ptr<KvVectorPenProperties2>> pens;
    if (!ReadFills(bytes, b, fills) || !ReadPens(bytes, b, pens))
        return false;
    picture.SetOrigin(KvFloatPoint(static_cast<float>(b.originX), static_cast<float>(b.originY)));
    const std::vector<KvPolylineBlockEntry>& entries = importer->GetLastBlockEntries();
    for (size_t i = 0; i < entries.size(); ++i) {
        const KvPolylineBlockEntry& e = entries[i];
        if (!e.present)
            continue;
        KvInterfacePtr<IKvGfxFill> brush;
        if (e.fillIndex >= 0)
            brush = fills[(size_t)e.fillIndex];
        std::shared_ptr<KvVectorPenProperties2> pen;
        if (e.penIndex >= 0)
            pen = pens[(size_t)e.penIndex];
        picture.SetEntry(static_cast<LONG>(i), e.polygon, brush, pen, e.offset);
    }
    // Records that were skipped still count, as empty entries.
    if (static_cast<LONG>(entries.size()) > picture.GetCount()) {
        const LONG last = static_cast<LONG>(entries.size()) - 1;
        picture.SetEntry(last, KvInterfacePtr<IKvPolygon>(), KvInterfacePtr<IKvGfxFill>(), nullptr, KvFloatPoint());
    }
    return true;
}
