// The property list by which a host finds a filter in a module (resource "PIPL" 16000): writing
// it from a description, and reading it back without trusting a single length in it.
#pragma once

#include "platform/filter/KvPIFilter.h"

#include <cstddef>
#include <string>
#include <vector>

constexpr int KvPropertyListResourceId = 16000;
constexpr const char* KvPropertyListResourceType = "PIPL";

// One property as the module's author describes it.
struct KvPropertySpec {
    enum Kind { FourCC, PascalString, CString, Version, Flags16, Bytes };
    const char* key;     // four characters
    Kind kind;
    const char* text;    // FourCC, PascalString, CString
    int32 number;        // Version (major << 16 | minor), Flags16
    const uint8_t* bytes;
    size_t byteCount;
};

struct KvProperty {
    int32 vendor;
    int32 key;
    int32 id;
    std::vector<uint8_t> value;
};

class KvPropertyList {
public:
    // The stored form: int16 1, int32 version 0, int32 count, then each property as vendor "8BIM",
    // key, id 0, value length and the value padded to four bytes, every number little-endian.
    static std::vector<uint8_t> Write(const KvPropertySpec* specs, size_t count);

    // False with a reason for anything malformed: a short block, a wrong version, a count or a
    // length that runs past the block.
    bool Parse(const void* data, size_t size, std::string* error);

    const KvProperty* Find(int32 key) const;
    const std::vector<KvProperty>& GetProperties() const { return m_properties; }

private:
    std::vector<KvProperty> m_properties;
};

// What a host needs to know of a filter before loading its entry.
struct KvFilterDescription {
    std::string name;
    std::string category;
    std::string entryName;
    int32 version = 0;
    bool supportsRGB = false;
    std::vector<uint8_t> filterCaseInfo;  // seven cases of four bytes

    // Filter-case flags 1 of a case (1 .. 7); 0 when the list gives none.
    uint8_t CaseFlags(int filterCase) const;

    // False with a reason when the list is not a filter's or lacks what a host needs.
    bool Read(const KvPropertyList& list, std::string* error);
};

// Filter cases of the interface.
enum : int {
    filterCaseFlatImageNoSelection = 1,
    filterCaseFlatImageWithSelection = 2,
    filterCaseFloatingSelection = 3,
    filterCaseEditableTransparencyNoSelection = 4,
    filterCaseEditableTransparencyWithSelection = 5,
    filterCaseProtectedTransparencyNoSelection = 6,
    filterCaseProtectedTransparencyWithSelection = 7,
};
// Bit 0 of flags 1: the host need not copy the source into the output buffer.
constexpr uint8_t kFilterCaseDontCopyToDestination = 0x01;
