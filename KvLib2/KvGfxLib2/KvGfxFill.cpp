/*
 * Carries the state that fills share, and reads and writes it as bytes. The two record readers at
 * the end check a record's size, create the fill that its class code names and let that fill read
 * itself within the record. The current layout opens with a size word and a one-byte code, the
 * legacy one with a four-byte code and then the size. A reader can return true and still leave the
 * fill empty, so callers must test both.
 */
#include "KvGfxLib2/KvGfxFill.h"

#include "KvApp/KvApp.h"

// Takes three bytes without a bounds check, so the caller must know they are there. Unlike
// ReadBase it reads no tag, which keeps its value.
void KvGfxFill::ReadLegacyBase(const BYTE** cursor)
{
    const BYTE* p = *cursor;
    opacity = p[0];
    fillRule = p[1];
    mapFlag = p[2];
    *cursor = p + 3;
}

bool KvGfxFill::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<IKvGfxFill>(this, iid, IID_IKvGfxFill, out))
        return true;
    if (KvAnswerInterface<IKvFileBuffer>(this, iid, IID_IKvFileBuffer, out))
        return true;
    return KvUnknown::QueryInterface(iid, out);
}

void KvGfxFill::CopyFrom(IKvGfxFill* source)
{
    auto* s = dynamic_cast<KvGfxFill*>(source);
    if (!s)
        return;
    // The lock guards SetOpacity only: a copy takes the source's opacity whatever it says.
    opacity = s->opacity;
    fillRule = s->fillRule;
    mapFlag = s->mapFlag;
    blendKind = s->blendKind;
    tag = s->tag;
    opacityLock = s->opacityLock;
}

bool KvGfxFill::IsEqual(IKvGfxFill* other)
{
    // The cast gives null for a null or foreign fill, which then compares unequal. Only tag and
    // opacity count.
    auto* o = dynamic_cast<KvGfxFill*>(other);
    return o && o->tag == tag && o->opacity == opacity;
}

const BYTE* KvGfxFill::RecordEnd(const BYTE* at, bool legacy)
{
    // A legacy caller passes the record's start, a current one the byte after size and code. With
    // size 20, the current form returns at + 15.
    const BYTE* start = legacy ? at : at - 5;
    const DWORD frame = legacy ? 8 : 5;
    DWORD size = 0;
    std::memcpy(&size, legacy ? start + 4 : start, 4);
    // A size that cannot hold its own frame leaves nothing to read.
    return size < frame ? at : start + size;
}

void KvGfxFill::WriteBase(KvGfxFillRecordWriter& w) const
{
    w.U8(opacity);
    w.U8(fillRule);
    w.U8(mapFlag);
    w.I32(tag);
}

void KvGfxFill::ReadBase(KvGfxFillRecordReader& r)
{
    // Three single bytes and a four-byte tag make 7. They are read all or not at all, so a short
    // record leaves the fields unchanged.
    if (!r.Has(7)) {
        r.Skip(7);  // marks the reader failed
        return;
    }
    opacity = r.U8();
    fillRule = r.U8();
    mapFlag = r.U8();
    tag = r.I32();
}

void KvGfxFill::Write(BYTE** cursor)
{
    KvGfxFillRecordWriter w(*cursor);
    WriteBase(w);
    *cursor = w.Cursor();
}

void KvGfxFill::Read(const BYTE** cursor) { ReadWithin(cursor, nullptr); }

void KvGfxFill::ReadWithin(const BYTE** cursor, const BYTE* end)
{
    KvGfxFillRecordReader r(*cursor, end);
    // After a failed read the cursor goes to the end of the data if that is known, and otherwise
    // stays where it was.
    ReadBase(r);
    *cursor = r.Ok() ? r.Cursor() : (end ? end : *cursor);
}

KvInterfacePtr<IKvGfxBrush> KvGfxFill::CreateBrushOf(const GUID& brushClass)
{
    KvInterfacePtr<IKvGfxBrush> brush;
    KvApp* app = KvGetApp();
    if (!app || !app->GetSingleton(brushClass, IID_IKvGfxBrush, &brush, 0, true) || !brush)
        return brush;
    KvInterfacePtr<IKvGfxFill> self;
    // The brush is a shared singleton, so it carries the fill of whoever asked last. Use it before
    // another fill asks for the same class.
    if (QueryInterface(IID_IKvGfxFill, &self))
        brush->SetFill(self);
    return brush;
}

namespace {

bool CreateFillOfClass(DWORD code, KvInterfacePtr<IKvGfxFill>& out)
{
    const GUID* clsid = code == KvGfxFillRecordColour ? &CLSID_KvGfxFillColour
                        : code == KvGfxFillRecordGraduated ? &CLSID_KvGfxFillGraduated
                                                           : nullptr;
    KvApp* app = KvGetApp();
    // An unknown code leaves clsid null and fails here before anything is created.
    return clsid && app && app->CreateInstance(*clsid, IID_IKvGfxFill, &out, 0) && out;
}

KvGfxFill* AsFill(IKvGfxFill* fill) { return dynamic_cast<KvGfxFill*>(fill); }

}  // namespace

bool KvGfxReadFillRecord(const BYTE** cursor, const BYTE* end, KvInterfacePtr<IKvGfxFill>& out)
{
    out = nullptr;
    const BYTE* start = *cursor;
    KvGfxFillRecordReader r(start, end);
    const DWORD size = r.U32();
    if (!r.Ok()) {
        *cursor = end;
        return false;
    }
    // A zero size word stands for "no fill": four bytes are consumed and the call succeeds with
    // out empty.
    if (size == 0) {
        *cursor = start + 4;
        return true;
    }
    // Size word and class code at least, and no further than the data goes.
    if (size < 5 || (end && size > DWORD(end - start))) {
        *cursor = end ? end : start + 4;
        return false;
    }
    const BYTE* recordEnd = start + size;
    const BYTE code = r.U8();
    // An unknown class is skipped, not refused. The cursor moves to recordEnd whatever the fill
    // read, so the next record is found even if this one holds more than its fill understands.
    if (CreateFillOfClass(code, out)) {
        const BYTE* at = r.Cursor();
        if (KvGfxFill* fill = AsFill(out))
            fill->ReadWithin(&at, recordEnd);
    }
    *cursor = recordEnd;
    return true;
}

bool KvGfxReadLegacyFillRecord(const BYTE** cursor, const BYTE* end, KvInterfacePtr<IKvGfxFill>& out,
                               bool zeroIsColour)
{
    out = nullptr;
    const BYTE* start = *cursor;
    KvGfxFillRecordReader r(start, end);
    DWORD code = r.U32();
    const DWORD size = r.U32();
    if (!r.Ok() || size < 8 || (end && size > DWORD(end - start))) {
        *cursor = end ? end : start + 8;
        return false;
    }
    if (code == 0 && zeroIsColour)
        code = KvGfxFillRecordColour;
    const BYTE* recordEnd = start + size;
    if (CreateFillOfClass(code, out)) {
        // Set before the read, so that the fill already knows which layout it is reading.
        out->SetLegacyFormat(1);
        // The fill gets the record from its very start, frame included, where the current reader
        // passes the position after the frame. RecordEnd relies on this difference.
        const BYTE* at = start;
        if (KvGfxFill* fill = AsFill(out))
            fill->ReadWithin(&at, recordEnd);
        *cursor = at;
        return true;
    }
    *cursor = recordEnd;
    return true;
}
