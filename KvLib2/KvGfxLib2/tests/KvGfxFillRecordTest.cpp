// Saved fill records: exact layouts, round trips, older versions and records that lie.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "KvGfxFillTestApp.h"
#include "KvGfxLib2/KvGfxFillColour.h"
#include "KvGfxLib2/KvGfxFillGraduated.h"

namespace {

// Writes the fill in its current form and returns exactly the bytes written. The buffer has eight
// spare bytes filled with 0xEE, so a write slightly past GetSize stays inside the vector and shows
// up as a cursor mismatch instead of damaging the heap.
std::vector<BYTE> WriteFill(IKvGfxFill* fill)
{
    KvInterfacePtr<IKvFileBuffer> buffer;
    EXPECT_TRUE(fill->QueryInterface(IID_IKvFileBuffer, &buffer));
    std::vector<BYTE> bytes(buffer->GetSize() + 8, 0xEE);
    BYTE* cursor = bytes.data();
    buffer->Write(&cursor);
    EXPECT_EQ(size_t(cursor - bytes.data()), size_t(buffer->GetSize()));
    bytes.resize(size_t(cursor - bytes.data()));
    return bytes;
}

// Reads one record and returns the fill, or a null pointer when the record gives none. The end
// pointer passed along is the limit for the reader, and consumed tells how far the cursor moved,
// which matters for skipped records too.
KvInterfacePtr<IKvGfxFill> ReadOne(const std::vector<BYTE>& bytes, size_t* consumed = nullptr)
{
    KvInterfacePtr<IKvGfxFill> fill;
    const BYTE* cursor = bytes.data();
    KvGfxReadFillRecord(&cursor, bytes.data() + bytes.size(), fill);
    if (consumed)
        *consumed = size_t(cursor - bytes.data());
    return fill;
}

// Copies through memcpy because the offsets used here, such as 13, are not aligned for a DWORD.
// The caller must leave four bytes from at onwards.
void Put32(std::vector<BYTE>& b, size_t at, DWORD v) { std::memcpy(&b[at], &v, 4); }

// Sets colours before positions, since the position call relies on the stop count already being
// known.
KvGfxFillGraduated* TwoStops(KvGfxFillGraduated* g, COLORREF a, COLORREF b)
{
    const COLORREF c[2] = {a, b};
    const LONG p[2] = {0, 255};
    g->SetColours(c, 2);
    g->SetPositions(p);
    return g;
}

}  // namespace

TEST(KvGfxFillRecord, DefaultColourRecordIsTheDocumentedBytes)
{
    KvGfxFillTestApp env;
    KvInterfacePtr<IKvGfxFill> fill;
    ASSERT_TRUE(env.app.CreateInstance(CLSID_KvGfxFillColour, IID_IKvGfxFill, &fill));
    // The leading 25 is the record size and counts its own four bytes. Class 1, version 3 and
    // opacity 255 follow.
    const std::vector<BYTE> expected = {25, 0, 0, 0, 1, 3, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(WriteFill(fill), expected);
}

TEST(KvGfxFillRecord, ColourAndGraduatedRoundTripInBothForms)
{
    KvGfxFillTestApp env;
    auto* colour = new KvGfxFillColour;
    KvInterfacePtr<IKvGfxFill> c;
    // The interface pointer takes over the reference from new, so the raw pointer may be used only
    // while c holds the object.
    c.Attach(colour);
    colour->SetColour(0x123456);
    colour->SetAlpha(77);
    colour->alphaMode = 1;
    colour->SetOpacity(200);
    colour->SetTag(-5);
    colour->SetFillRule(1);
    KvInterfacePtr<IKvGfxFill> back = ReadOne(WriteFill(c));
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->IsEqual(c));
    // IsEqual does not look at the fill rule, so this field needs its own check on the concrete
    // class.
    EXPECT_EQ(dynamic_cast<KvGfxFillColour*>(back.Get())->fillRule, 1);

    auto* grad = new KvGfxFillGraduated;
    KvInterfacePtr<IKvGfxFill> g;
    g.Attach(grad);
    TwoStops(grad, 0x0000FF, 0xFF0000);
    grad->SetShape(KvGfxGradientRadial);
    grad->SetAngle(33);
    grad->SetParam1(1.5);
    grad->SetParam2(7);
    grad->SetParam3(-2.25);
    grad->SetCentre(KvFloatPoint{25.0f, 75.0f});
    const KvRect r(0, 0, 40, 20);
    grad->PrepareDescriptor(&r);
    // Two stops take eight bytes each. With 62 bytes ahead of them and a four-byte alpha count
    // behind them that makes 82, and two four-byte alphas later bring it to 90.
    EXPECT_EQ(WriteFill(g).size(), 82u);
    grad->SetUseAlphas(true);
    // GetAlphas gives the writable array, one entry per stop, so SetUseAlphas has to come first.
    grad->GetAlphas()[1] = 99;
    const std::vector<BYTE> bytes = WriteFill(g);
    EXPECT_EQ(bytes.size(), 90u);
    back = ReadOne(bytes);
    ASSERT_TRUE(back);
    auto* readGrad = dynamic_cast<KvGfxFillGraduated*>(back.Get());
    EXPECT_TRUE(back->IsEqual(g));
    ASSERT_TRUE(readGrad->HasAlphas());
    EXPECT_EQ(readGrad->GetAlphas()[1], 99u);
    EXPECT_EQ(readGrad->centreMode, 1);
    EXPECT_EQ(readGrad->GetDescriptor()->ramp[0], 0xFF0000u);  // red, as blue, green, red, 0

    // Legacy form: class word, size word; parameter 2 keeps its fraction there.
    grad->SetLegacyFormat(1);
    // Written straight to the field to get a fraction in. GetParam2 later returns it cut to 7,
    // while the field itself must come back as 7.9.
    grad->param2 = 7.9f;
    std::vector<BYTE> legacy = WriteFill(g);
    // 58 fixed bytes and two stops of eight bytes. The alphas are still switched on but add
    // nothing to this form.
    EXPECT_EQ(legacy.size(), 58u + 16u);
    KvInterfacePtr<IKvGfxFill> old;
    const BYTE* cursor = legacy.data();
    ASSERT_TRUE(KvGfxReadLegacyFillRecord(&cursor, legacy.data() + legacy.size(), old, false));
    EXPECT_EQ(cursor, legacy.data() + legacy.size());
    auto* oldGrad = dynamic_cast<KvGfxFillGraduated*>(old.Get());
    ASSERT_TRUE(oldGrad);
    EXPECT_FLOAT_EQ(oldGrad->param2, 7.9f);
    EXPECT_EQ(oldGrad->GetParam2(), 7);
    EXPECT_EQ(oldGrad->GetColourCount(), 2);

    colour->SetLegacyFormat(1);
    colour->SetBlendKind(3);
    legacy = WriteFill(c);
    ASSERT_EQ(legacy.size(), 24u);
    EXPECT_EQ(legacy[11], 0);  // the unread fourth byte of the block
    // The vector was assigned new contents, so the cursor from the graduated read must be set
    // again before it is used.
    cursor = legacy.data();
    ASSERT_TRUE(KvGfxReadLegacyFillRecord(&cursor, legacy.data() + legacy.size(), old, true));
    EXPECT_EQ(old->GetBlendKind(), 3);
}

TEST(KvGfxFillRecord, OlderVersionsReadWhatTheyCarry)
{
    KvGfxFillColour fill;
    // Alpha and blend kind start at values that the version 2 bytes do not hold, so a reader that
    // cleared or overwrote them would be caught.
    fill.alpha = 42;
    fill.blendKind = 6;
    // Version 2: base block, colour, alpha mode; the alpha and blend kind stay.
    std::vector<BYTE> v2 = {2, 10, 1, 0, 9, 0, 0, 0, 0x11, 0x22, 0x33, 0, 1, 0, 0, 0};
    const BYTE* cursor = v2.data();
    fill.ReadRecordWithin(&cursor, v2.data() + v2.size());
    // The bytes 0x11, 0x22, 0x33, 0 are read low byte first, which gives 0x332211.
    EXPECT_EQ(fill.colour, 0x332211u);
    EXPECT_EQ(fill.alpha, 42u);
    EXPECT_EQ(fill.blendKind, 6);
    EXPECT_EQ(fill.tag, 9);
    EXPECT_EQ(fill.alphaMode, 1);
    EXPECT_EQ(cursor, v2.data() + v2.size());
    // Version 1: a 16-byte block that carries the blend kind.
    std::vector<BYTE> v1 = {1, 50, 0, 0, 0xFF, 0x44, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0};
    cursor = v1.data();
    fill.ReadRecordWithin(&cursor, v1.data() + v1.size());
    EXPECT_EQ(fill.opacity, 50);
    // The 0xFF is the fourth byte of the block, just ahead of the colour. A reader that started
    // the colour one byte early would get 0x44FF instead of 0x44.
    EXPECT_EQ(fill.colour, 0x44u);
    EXPECT_EQ(fill.blendKind, 3);
    EXPECT_EQ(fill.alphaMode, 2);
    // An unknown version reads nothing beyond its version byte.
    std::vector<BYTE> v9 = {9, 1, 1, 1, 1, 1, 1, 1};
    cursor = v9.data();
    fill.ReadRecordWithin(&cursor, v9.data() + v9.size());
    // 50 is left from the version 1 read. Had the unknown version been read on, the opacity would
    // be 1.
    EXPECT_EQ(fill.opacity, 50);

    // Graduated version 1: three-byte base, the tag stays.
    KvGfxFillGraduated source;
    TwoStops(&source, 1, 2);
    source.SetTag(5);
    std::vector<BYTE> v4(source.GetRecordSize());
    BYTE* w = v4.data();
    source.WriteRecord(&w);
    std::vector<BYTE> g1 = {1, 255, 0, 0};
    // Builds the older record out of a current one. The copied part starts at the stop count, at
    // offset 13, and runs for 44 bytes.
    g1.insert(g1.end(), v4.begin() + 13, v4.begin() + 13 + 4 + 4 + 2 + 4 + 2 + 4 + 16 + 8);  // up to the centre
    g1.push_back(0);                                                                      // reverse
    // The start works out at 66 - 4 + 4 - 4 = 62, the first colour. The last four bytes are the
    // alpha count, which is left out here.
    g1.insert(g1.end(), v4.begin() + 66 - 4 + 4 - 4, v4.end() - 4);  // colours and positions
    KvGfxFillGraduated target;
    // The source has tag 5, and the bytes that hold it are not copied, so 77 has to survive the
    // read.
    target.SetTag(77);
    cursor = g1.data();
    target.ReadRecordWithin(&cursor, g1.data() + g1.size());
    EXPECT_EQ(target.GetTag(), 77);
    EXPECT_EQ(target.GetColourCount(), 2);
    EXPECT_EQ(target.colours[1], 2u);
}

TEST(KvGfxFillRecord, RecordsThatLieAreSkippedWithoutReadingPastThem)
{
    KvGfxFillTestApp env;
    size_t consumed = 0;
    // A size of 0 is no fill and four bytes.
    std::vector<BYTE> none = {0, 0, 0, 0, 1};
    EXPECT_FALSE(ReadOne(none, &consumed));
    EXPECT_EQ(consumed, 4u);
    // An unknown class is skipped by its size.
    std::vector<BYTE> other = {9, 0, 0, 0, 7, 1, 2, 3, 4, 0xAA};
    EXPECT_FALSE(ReadOne(other, &consumed));
    // The size 9 covers itself, the class byte and four bytes of content. The 0xAA behind it stays
    // unread for whatever follows.
    EXPECT_EQ(consumed, 9u);
    // A size past the data stops the walk at the end.
    std::vector<BYTE> longer = {200, 0, 0, 0, 1, 3, 1};
    const BYTE* cursor = longer.data();
    KvInterfacePtr<IKvGfxFill> fill;
    // Class and version are both known here, so it is the size alone that makes the read fail.
    EXPECT_FALSE(KvGfxReadFillRecord(&cursor, longer.data() + longer.size(), fill));
    EXPECT_EQ(cursor, longer.data() + longer.size());

    // A graduated record whose stop count or alpha count does not fit leaves the fill as made.
    KvGfxFillGraduated source;
    TwoStops(&source, 0x10, 0x20);
    source.SetUseAlphas(true);
    KvInterfacePtr<IKvGfxFill> sourcePtr(static_cast<IKvGfxFill*>(&source));
    std::vector<BYTE> bytes(source.GetRecordSize());
    BYTE* w = bytes.data();
    source.Write(&w);
    // The first two counts are chosen for overflow: 0x80000000 * 8 is 0 in 32 bits, and it is
    // negative as a LONG. A count of 5 is plausible but needs 40 bytes for colours and positions,
    // where only 28 are left after offset 62.
    for (DWORD badCount : {DWORD(0x7FFFFFFF), DWORD(0x80000000), DWORD(5)}) {
        std::vector<BYTE> bad = bytes;
        Put32(bad, 13, badCount);
        KvInterfacePtr<IKvGfxFill> read = ReadOne(bad, &consumed);
        ASSERT_TRUE(read);
        // A rejected body still moves the cursor over the whole record, so a record behind it
        // could be read.
        EXPECT_EQ(consumed, bad.size());
        EXPECT_EQ(dynamic_cast<KvGfxFillGraduated*>(read.Get())->GetColourCount(), 0) << badCount;
    }
    std::vector<BYTE> badAlpha = bytes;
    // The record ends with the alpha count and two alphas of four bytes each, so the count sits 12
    // bytes before the end.
    Put32(badAlpha, bytes.size() - 12, 1);  // one alpha for two stops
    KvInterfacePtr<IKvGfxFill> read = ReadOne(badAlpha, &consumed);
    ASSERT_TRUE(read);
    EXPECT_EQ(dynamic_cast<KvGfxFillGraduated*>(read.Get())->GetColourCount(), 0);
    // The source lives on the stack, so the pointer must let go of it before its destructor would
    // release it.
    sourcePtr.Detach();
}
