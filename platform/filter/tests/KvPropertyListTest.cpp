/*
 * Checks the property list in both directions, using the real Lumvero table and small tables made
 * for single failures. The tests write a list with KvPropertyList::Write, in some cases damage or
 * shorten the bytes, and hand them to Parse. Where the list is intact, KvFilterDescription::Read
 * is then checked on the result. The byte offsets and the property count are fixed in the tests,
 * so a change to the layout or to the included table shows up here.
 */
#include "platform/filter/KvPropertyList.h"

#include <gtest/gtest.h>

#include <cstring>

#include "resources/LumveroPropertyList.inc"

namespace {

std::vector<uint8_t> LumveroList()
{
    return KvPropertyList::Write(kLumveroPropertyList, sizeof kLumveroPropertyList / sizeof kLumveroPropertyList[0]);
}

}  // namespace

TEST(KvPropertyList, StoredLayoutOfTheFirstProperty)
{
    // The count is expected to be 8 and "kind" to come first, so adding a property or reordering
    // the table means updating the expected bytes.
    std::vector<uint8_t> bytes = LumveroList();
    const uint8_t expected[] = {
        1, 0,                     // list kind
        0, 0, 0, 0,               // version 0
        8, 0, 0, 0,               // eight properties
        'M', 'I', 'B', '8',       // vendor "8BIM" in the resource's byte order
        'd', 'n', 'i', 'k',       // "kind"
        0, 0, 0, 0,               // id
        4, 0, 0, 0,               // length
        0x4D, 0x46, 0x42, 0x38,   // the filter kind
    };
    ASSERT_GE(bytes.size(), sizeof expected);
    EXPECT_EQ(0, memcmp(bytes.data(), expected, sizeof expected));
}

TEST(KvPropertyList, ReadsBackWhatAHostNeeds)
{
    std::vector<uint8_t> bytes = LumveroList();
    KvPropertyList list;
    std::string error;
    ASSERT_TRUE(list.Parse(bytes.data(), bytes.size(), &error)) << error;
    EXPECT_EQ(list.GetProperties().size(), 8u);
    const KvProperty* enable = list.Find(KvFourCC("enbl"));
    ASSERT_NE(enable, nullptr);
    // Reading the value as a C string works because CString values keep their terminator.
    EXPECT_STREQ(reinterpret_cast<const char*>(enable->value.data()), "in (PSHOP_ImageMode, RGBMode)");
    const KvProperty* mode = list.Find(KvFourCC("mode"));
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->value[0], 0x10);

    KvFilterDescription d;
    ASSERT_TRUE(d.Read(list, &error)) << error;
    EXPECT_EQ(d.name, "Lumvero...");
    EXPECT_EQ(d.category, "Fennick");
    EXPECT_EQ(d.entryName, "PluginMain");
    EXPECT_TRUE(d.supportsRGB);
    EXPECT_EQ(d.filterCaseInfo.size(), 28u);
    // Reads byte 6 of the 28. Cases 0 and 8 lie just outside the valid range and must give 0.
    EXPECT_EQ(d.CaseFlags(2), 0x0E);
    EXPECT_EQ(d.CaseFlags(0), 0);
    EXPECT_EQ(d.CaseFlags(8), 0);
}

TEST(KvPropertyList, EveryTruncationIsRejectedOrReadWithinTheBlock)
{
    std::vector<uint8_t> bytes = LumveroList();
    // Parse accepts a list whose final padding is missing, so this loop passes only while the last
    // value in the table has a length that is a multiple of four. Otherwise a cut inside its
    // padding would still parse.
    for (size_t n = 0; n < bytes.size(); ++n) {
        // A copy of exactly n bytes, so that a read past it is caught by the sanitizers.
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + (ptrdiff_t)n);
        KvPropertyList list;
        std::string error;
        if (list.Parse(cut.data(), cut.size(), &error))
            ADD_FAILURE() << "a list cut to " << n << " bytes was accepted";
        else
            EXPECT_FALSE(error.empty());
    }
}

TEST(KvPropertyList, LyingCountsAndLengthsAreRejected)
{
    struct Case {
        size_t at;
        uint32_t value;
        const char* why;
    };
    // Offset 6 is the property count. Offset 22 is the first property's length: 10 header bytes
    // plus 12 for vendor, key and id. The values 0xFFFFFFFF and 0xFFFFFFFC read back as -1 and -4,
    // so the negative checks are covered as well as the oversized ones.
    const Case cases[] = {
        {0, 2, "unknown kind"},
        {2, 1, "unknown version"},
        {6, 0x7FFFFFFF, "counts more"},
        {6, 0xFFFFFFFF, "counts more"},
        {22, 0x7FFFFFF0, "runs past"},
        {22, 0xFFFFFFFC, "runs past"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = LumveroList();
        if (c.at == 0) {
            // The kind is only two bytes wide; writing four would also overwrite half of the
            // version.
            bytes[0] = (uint8_t)c.value;
        } else {
            for (int i = 0; i < 4; ++i)
                bytes[c.at + i] = (uint8_t)(c.value >> (8 * i));
        }
        KvPropertyList list;
        std::string error;
        EXPECT_FALSE(list.Parse(bytes.data(), bytes.size(), &error)) << c.why;
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
    }
}

TEST(KvPropertyList, DescriptionsThatAreNotUsableFilters)
{
    static const KvPropertySpec notAFilter[] = {
        {"kind", KvPropertySpec::FourCC, "8BAM", 0, nullptr, 0},
        {"wx86", KvPropertySpec::CString, "PluginMain", 0, nullptr, 0},
    };
    static const KvPropertySpec noEntry[] = {
        {"kind", KvPropertySpec::FourCC, "8BFM", 0, nullptr, 0},
    };
    static const KvPropertySpec greyOnly[] = {
        {"kind", KvPropertySpec::FourCC, "8BFM", 0, nullptr, 0},
        {"wx86", KvPropertySpec::CString, "Entry", 0, nullptr, 0},
        {"mode", KvPropertySpec::Flags16, nullptr, 0x4000, nullptr, 0},
    };
    struct Case {
        const KvPropertySpec* specs;
        size_t count;
        bool readable;
        bool rgb;
    };
    // All three lists are well formed, so Parse must accept them and only Read may refuse. The
    // first has the wrong kind and the second has no entry point. The third is readable, but its
    // flags 0x4000 store 0x40 as the first byte, which lacks the RGB bit 0x10.
    for (Case c : {Case{notAFilter, 2, false, false}, Case{noEntry, 1, false, false}, Case{greyOnly, 3, true, false}}) {
        std::vector<uint8_t> bytes = KvPropertyList::Write(c.specs, c.count);
        KvPropertyList list;
        ASSERT_TRUE(list.Parse(bytes.data(), bytes.size(), nullptr));
        KvFilterDescription d;
        std::string error;
        EXPECT_EQ(d.Read(list, &error), c.readable) << error;
        EXPECT_EQ(d.supportsRGB, c.rgb);
    }
}
