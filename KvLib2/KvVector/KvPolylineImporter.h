// The polyline reader: turns polyline data into library objects. A polyline data set (the point
// list of a vector shape file) becomes the contours of a polygon; a "POLD" block becomes a
// template vector picture, one entry per polygon record with the pen, fill and offset it names.
//
// Fills, pen and brush settings and pictures are classes of the graphics library, above this
// one: the importer decodes the block's layout and each record's geometry (kept as the last block
// read, GetLastBlock), and hands the building of those objects to the picture builder that the
// graphics library installs (KvSetPolylinePictureBuilder).
#pragma once

#include <memory>
#include <vector>

#include "KvVector/KvPolygon.h"
#include "KvVector/KvPolygonRecordReader.h"
#include "KvVector/KvPolylineBlock.h"
#include "KvVector/KvVectorFoundation.h"

class IKvGfxFill;
class IKvTemplateVector;
class KvVectorPenProperties2;
struct KvVectorBrushProperties;

// A block's fills and pens while it is read, by table index; a null entry is a fill the reader
// did not know (a brush without a fill) or a pen that was not built.
using KvPolylineFills = std::vector<KvInterfacePtr<IKvGfxFill>>;
using KvPolylinePens = std::vector<std::shared_ptr<KvVectorPenProperties2>>;

KV_DECLARE_GUID(IID_IKvPolylineImporter);
KV_DECLARE_GUID(CLSID_KvPolylineImporter);

// Header of a polyline data set. The flag, strings and value are carried, not interpreted.
struct KvPolylineData {
    bool flag = false;
    BYTE firstLength = 0;
    BYTE secondLength = 0;
    std::vector<BYTE> first;
    std::vector<BYTE> second;
    DWORD pointCount = 0;
    DWORD rangeCount = 0;
    LONG value = 1;
};

// One polyline data set: the header, 10-byte point entries (i32 x and y in 16.16, u8 code, u8
// not interpreted) and 8-byte range entries (i32 first, i32 second).
class KvPolylineDataSet {
public:
    static constexpr size_t kPointEntrySize = 10;
    static constexpr size_t kRangeEntrySize = 8;

    KvPolylineDataSet() : m_header(std::make_unique<KvPolylineData>()) {}

    const KvPolylineData& GetHeader() const { return *m_header; }
    void SetHeader(const KvPolylineData& header) { *m_header = header; }
    void SetPoints(const BYTE* bytes, DWORD size);
    void SetRanges(const BYTE* bytes, DWORD size);
    // False, copying nothing, when i is not below the header's count or the entry was never
    // stored (a header may claim more entries than the set holds).
    bool GetPoint(DWORD i, LONG xy[2], BYTE& code, BYTE& second) const;
    bool GetRange(DWORD i, LONG range[2]) const;
    // Entries actually held, whatever the header claims.
    DWORD GetStoredPointCount() const { return (DWORD)(m_points.size() / kPointEntrySize); }
    DWORD GetStoredRangeCount() const { return (DWORD)(m_ranges.size() / kRangeEntrySize); }

private:
    std::unique_ptr<KvPolylineData> m_header;
    std::vector<BYTE> m_points;
    std::vector<BYTE> m_ranges;
};

// One polygon record of the last block read, decoded.
struct KvPolylineBlockEntry {
    bool present = false;  // false when the record was skipped (index out of range, malformed)
    KvInterfacePtr<IKvPolygon> polygon;
    SHORT penIndex = -1;
    SHORT fillIndex = -1;
    KvFloatPoint offset;
};

// What reading a block builds of the graphics library's classes. The graphics library installs
// its one builder (KvSetPolylinePictureBuilder); without one, the picture road reads the geometry
// and builds nothing, and records get no pen or brush.
class KvPolylinePictureBuilder {
public:
    // A new empty picture into the holder.
    virtual void NewPicture(KvInterfacePtr<IKvTemplateVector>& picture) = 0;
    // Entries 0..F-1: colour fills from the fill table, or the fills of the extended records,
    // read in the word layout when `wordLayout` is set. False when an extended record is
    // malformed.
    virtual bool ReadFills(const BYTE* block, const KvPolylineBlockLayout& layout, bool wordLayout,
                           KvPolylineFills& fills) = 0;
    // Entries 0..N-1: plain pens from the pen table, or the pens of the extended records.
    virtual bool ReadPens(const BYTE* block, const KvPolylineBlockLayout& layout, bool wordLayout,
                          KvPolylinePens& pens) = 0;
    // The brush and pen settings a record names by index: fill -1 gives no brush, any other
    // index brush settings with a copy of that fill (none when the entry is null or missing);
    // pen -1, or an entry that is null or missing, gives no pen, any other a copy of the pen.
    virtual void RecordBrushAndPen(const KvPolylineFills* fills, const KvPolylinePens* pens, SHORT fillIndex,
                                   SHORT penIndex, std::shared_ptr<KvVectorBrushProperties>& brush,
                                   std::shared_ptr<KvVectorPenProperties2>& pen) = 0;
    // The picture of a block the importer has decoded: its fills and pens, as ReadFills and
    // ReadPens read them in the block's layout, then the origin and one entry per record (an
    // empty one for a skipped record). The picture is left as it was when a fill or pen record
    // is malformed.
    virtual void BuildPicture(const BYTE* block, const KvPolylineBlockLayout& layout,
                              const std::vector<KvPolylineBlockEntry>& entries,
                              KvInterfacePtr<IKvTemplateVector>& picture) = 0;

protected:
    ~KvPolylinePictureBuilder() = default;
};
void KvSetPolylinePictureBuilder(KvPolylinePictureBuilder* builder);
KvPolylinePictureBuilder* KvGetPolylinePictureBuilder();

class IKvPolylineImporter : public virtual IKvUnknown {
public:
    // Builds the contours of a data set into the polygon (its contours are removed first), or
    // into a new one when the holder is empty. A malformed set leaves the polygon as it was.
    virtual void ReadPolylineData(KvInterfacePtr<IKvPolygon>& polygon, KvPolylineDataSet* data) = 0;
    // Reads one record within `available` bytes into the polygon (added to its contours), or a
    // new one; the record's offset, and the brush and pen it names in the arrays (either may be
    // null), become current.
    virtual void ReadPolygonRecord(KvInterfacePtr<IKvPolygon>& polygon, const BYTE* record, size_t available,
                                   const KvPolylinePens* pens, const KvPolylineFills* fills, DWORD version) = 0;
    // Reads a whole block into the picture, creating one when the holder is empty; the block's
    // total size is its extent. A block that is not one, or is malformed, leaves the picture as it
    // was.
    virtual void ReadBlock(KvInterfacePtr<IKvTemplateVector>& picture, const void* block) = 0;
    // Reads a vector shape file through the file library's vector file; when the file cannot be
    // addressed by name or opened, the polygon holder is released and cleared.
    virtual void LoadFile(KvInterfacePtr<IKvPolygon>& polygon, const char* path, DWORD ignored) = 0;
    virtual KvInterfacePtr<IKvPolygon>& GetPolygonRef() = 0;
    // The pen and brush settings of the last ReadPolygonRecord (null: none).
    virtual std::shared_ptr<KvVectorPenProperties2> GetPen() = 0;
    virtual std::shared_ptr<KvVectorBrushProperties> GetBrush() = 0;
    virtual KvFloatPoint& GetOffset() = 0;
    // The fills and pens of a decoded block, in the word layout flag's layout. False when an
    // extended record is malformed.
    virtual bool ReadFills(KvPolylineFills* fills, const BYTE* block, const KvPolylineBlockLayout& layout) = 0;
    virtual bool ReadPens(KvPolylinePens* pens, const BYTE* block, const KvPolylineBlockLayout& layout) = 0;
    virtual void SetWordLayout(bool word) = 0;

protected:
    ~IKvPolylineImporter() = default;
};

class KvPolylineImporter : public KvUnknown, public virtual IKvPolylineImporter, public KvPolygonRecordReader {
public:
    bool QueryInterface(const GUID& iid, void** out) override;

    void ReadPolylineData(KvInterfacePtr<IKvPolygon>& polygon, KvPolylineDataSet* data) override;
    void ReadPolygonRecord(KvInterfacePtr<IKvPolygon>& polygon, const BYTE* record, size_t available,
                           const KvPolylinePens* pens, const KvPolylineFills* fills, DWORD version) override;
    void ReadBlock(KvInterfacePtr<IKvTemplateVector>& picture, const void* block) override;
    void LoadFile(KvInterfacePtr<IKvPolygon>& polygon, const char* path, DWORD ignored) override;
    KvInterfacePtr<IKvPolygon>& GetPolygonRef() override { return m_polygon; }
    std::shared_ptr<KvVectorPenProperties2> GetPen() override { return m_pen; }
    std::shared_ptr<KvVectorBrushProperties> GetBrush() override { return m_brush; }
    KvFloatPoint& GetOffset() override { return m_offset; }
    bool ReadFills(KvPolylineFills* fills, const BYTE* block, const KvPolylineBlockLayout& layout) override;
    bool ReadPens(KvPolylinePens* pens, const BYTE* block, const KvPolylineBlockLayout& layout) override;
    void SetWordLayout(bool word) override { m_wordLayout = word; }

    // The same within `available` bytes; false when the block is not one or is malformed, in
    // which case the last block is left empty.
    bool ReadBlock(const void* block, size_t available);
    const KvPolylineBlockLayout& GetLastBlock() const { return m_block; }
    const std::vector<KvPolylineBlockEntry>& GetLastBlockEntries() const { return m_entries; }
    bool GetWordLayout() const { return m_wordLayout; }

private:
    bool m_wordLayout = false;
    KvInterfacePtr<IKvPolygon> m_polygon;
    std::shared_ptr<KvVectorPenProperties2> m_pen;
    std::shared_ptr<KvVectorBrushProperties> m_brush;
    KvFloatPoint m_offset;
    KvPolylineBlockLayout m_block;
    std::vector<KvPolylineBlockEntry> m_entries;
};

