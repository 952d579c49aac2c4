// The polyline reader for editing: builds editable contours and reads one more item of every
// polygon record, a flag bit per point, into the points' extra values.
#pragma once

#include <vector>

#include "KvVector/KvPolylineImporter.h"

KV_DECLARE_GUID(CLSID_KvEditorPolylineImporter);

class KvEditorPolylineImporter : public KvPolylineImporter {
public:
    struct REMAP {
        DWORD contourSerial;
        DWORD pointId;
        DWORD sourceIndex;
    };

    KvEditorPolylineImporter() { m_editableContours = true; }

    void BeginRecord() override { m_remap.clear(); }
    void OnPointAdded(LONG index, LONG contourSerial, LONG pointId) override;
    DWORD ReadRecordTail(const BYTE* cursor, LONG pointCount, size_t available) override;
    // Reads count 1-bit fields (1 for a set bit) and returns the bytes used, the last partly
    // used byte included; reads nothing and returns 0 when they do not fit `available`.
    virtual DWORD ReadFlagBits(BYTE* flags, const BYTE* cursor, DWORD count, size_t available);

    const std::vector<REMAP>& GetRemap() const { return m_remap; }

private:
    std::vector<REMAP> m_remap;
};

