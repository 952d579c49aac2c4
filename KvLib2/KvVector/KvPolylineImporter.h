// The polyline reader: turns polyline data into library objects. A polyline data set (the point
// list of a vector shape file) becomes the contours of a polygon; a "POLD" block becomes one
// polygon per polygon record with the pen, fill and offset each record names.
//
// The pens, brushes, fills and template pictures that a block also describes belong to the pens
// and vector drawing; until those classes exist the block's pen and fill tables, extended records
// and per-record polygons are kept as the last block read (GetLastBlock) for them to build from.
#pragma once

#include <memory>
#include <vector>

#include "KvVector/KvPolygon.h"
#include "KvVector/KvPolygonRecordReader.h"
#include "KvVector/KvPolylineBlock.h"
#include "KvVector/KvVectorFoundation.h"

class IKvTemplateVector;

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

class IKvPolylineImporter : public virtual IKvUnknown {
public:
    // Builds the contours of a data set into the polygon (its contours are removed first), or
    // into a new one when the holder is empty. A malformed set leaves the polygon as it was.
    virtual void ReadPolylineData(KvInterfacePtr<IKvPolygon>& polygon, KvPolylineDataSet* data) = 0;
    // Reads one record within `available` bytes into the polygon (added to its contours), or a
    // new one; the offset becomes current.
    virtual void ReadPolygonRecord(KvInterfacePtr<IKvPolygon>& polygon, const BYTE* record, size_t available,
                                   DWORD version) = 0;
    // Reads a whole block; the block's total size is its extent.
    virtual void ReadBlock(KvInterfacePtr<IKvTemplateVector>& picture, const void* block) = 0;
    // Reads a vector shape file through the file library's vector file; when the file cannot be
    // addressed by name or opened, the polygon holder is released and cleared.
    virtual void LoadFile(KvInterfacePtr<IKvPolygon>& polygon, const char* path, DWORD ignored) = 0;
    virtual KvInterfacePtr<IKvPolygon>& GetPolygonRef() = 0;
    virtual KvFloatPoint& GetOffset() = 0;
    virtual void SetWordLayout(bool word) = 0;

protected:
    ~IKvPolylineImporter() = default;
};

class KvPolylineImporter : public KvUnknown, public virtual IKvPolylineImporter, public KvPolygonRecordReader {
public:
    bool QueryInterface(const GUID& iid, void** out) override;

    void ReadPolylineData(KvInterfacePtr<IKvPolygon>& polygon, KvPolylineDataSet* data) override;
    void ReadPolygonRecord(KvInterfacePtr<IKvPolygon>& polygon, const BYTE* record, size_t available,
                           DWORD version) override;
    void ReadBlock(KvInterfacePtr<IKvTemplateVector>& picture, const void* block) override;
    void LoadFile(KvInterfacePtr<IKvPolygon>& polygon, const char* path, DWORD ignored) override;
    KvInterfacePtr<IKvPolygon>& GetPolygonRef() override { return m_polygon; }
    KvFloatPoint& GetOffset() override { return m_offset; }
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
    KvFloatPoint m_offset;
    KvPolylineBlockLayout m_block;
    std::vector<KvPolylineBlockEntry> m_entries;
};

