/*
 * Converts the solid-colour fill to and from saved records, and copies it from another colour fill
 * or from a graduated one. The writers and readers must agree byte for byte. Both readers check
 * the length of a block before they assign a field, so a short record leaves the fill as it was.
 */
#include "KvGfxLib2/KvGfxFillColour.h"

#include "KvGfxLib2/KvGfxFillGraduated.h"

bool KvGfxFillColour::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<IKvGfxFillColour>(this, iid, IID_IKvGfxFillColour, out))
        return true;
    return KvGfxFill::QueryInterface(iid, out);
}

void KvGfxFillColour::CopyFrom(IKvGfxFill* source)
{
    KvGfxFill::CopyFrom(source);
    if (auto* s = dynamic_cast<KvGfxFillColour*>(source)) {
        colour = s->colour;
        alphaMode = s->alphaMode;
        alpha = s->alpha;
        return;
    }
    // A graduated fill is reduced to its first stop. Without stops the colour becomes 0, and
    // without alphas in use the alpha becomes 0; alphaMode keeps its value.
    KvInterfacePtr<IKvGfxFillGraduated> graduated;
    if (source && source->QueryInterface(IID_IKvGfxFillGraduated, &graduated) && graduated) {
        COLORREF* colours = nullptr;
        LONG count = 0;
        graduated->GetColours(&colours, &count);
        SetColour(count > 0 && colours ? colours[0] : 0);
        const DWORD* alphas = graduated->GetAlphas();
        alpha = graduated->HasAlphas() && alphas && count > 0 ? alphas[0] : 0;
    }
}

KvInterfacePtr<IKvGfxFill> KvGfxFillColour::Clone()
{
    KvInterfacePtr<IKvGfxFill> copy;
    auto* fill = new KvGfxFillColour;
    copy.Attach(fill);
    fill->CopyFrom(this);
    return copy;
}

bool KvGfxFillColour::IsEqual(IKvGfxFill* other)
{
    auto* o = dynamic_cast<KvGfxFillColour*>(other);
    return KvGfxFill::IsEqual(other) && o && o->colour == colour && o->alphaMode == alphaMode && o->alpha == alpha;
}

KvInterfacePtr<IKvGfxBrush> KvGfxFillColour::CreateBrush() { return CreateBrushOf(CLSID_KvGfxBrushColour); }

// Writes 24 bytes: two 4-byte words, three base bytes, one padding byte and three 4-byte fields.
// The alpha and the tag have no place in this form.
void KvGfxFillColour::WriteLegacy(BYTE** cursor)
{
    KvGfxFillRecordWriter w(*cursor);
    w.U32(KvGfxFillRecordColour);
    w.U32(GetLegacySize());
    w.U8(opacity);
    w.U8(fillRule);
    w.U8(mapFlag);
    w.U8(0);
    w.U32(colour);
    w.I32(blendKind);
    w.I32(alphaMode);
    *cursor = w.Cursor();
}

void KvGfxFillColour::WriteRecord(BYTE** cursor)
{
    KvGfxFillRecordWriter w(*cursor);
    w.U32(GetRecordSize());
    w.U8(KvGfxFillRecordColour);
    w.U8(3);
    WriteBase(w);
    w.U32(colour);
    w.U32(alpha);
    w.I32(alphaMode);
    *cursor = w.Cursor();
}

void KvGfxFillColour::ReadLegacyWithin(const BYTE** cursor, const BYTE* end)
{
    KvGfxFillRecordReader r(*cursor, end);
    // The cursor stands at the class word, so the class and size words are passed over first.
    r.Skip(8);
    if (!r.Has(16)) {
        *cursor = end ? end : *cursor;
        return;
    }
    opacity = r.U8();
    fillRule = r.U8();
    mapFlag = r.U8();
    r.U8();
    colour = r.U32();
    blendKind = r.I32();
    alphaMode = r.I32();
    *cursor = r.Cursor();
}

void KvGfxFillColour::ReadRecordWithin(const BYTE** cursor, const BYTE* end)
{
    // The cursor stands at the version byte, after the size word and class code.
    KvGfxFillRecordReader r(*cursor, end);
    const BYTE version = r.U8();
    // Every version's block is checked whole first, so a short record changes nothing.
    const size_t need = version == 1 ? 16 : version == 2 ? 15 : version == 3 ? 19 : 0;
    if (!r.Ok() || !r.Has(need)) {
        *cursor = end ? end : r.Cursor();
        return;
    }
    if (version == 1) {
        const BYTE* at = r.Cursor();
        // The qualified call reads just the three base bytes. A virtual call would land in this
        // class's override, which reads a whole legacy record. The extra byte skipped afterwards
        // is padding.
        KvGfxFill::ReadLegacyBase(&at);
        KvGfxFillRecordReader rest(at + 1, end);
        colour = rest.U32();
        blendKind = rest.I32();
        alphaMode = rest.I32();
        *cursor = rest.Cursor();
        return;
    }
    // Any other version changes no field; the cursor then stands just after the version byte.
    if (version == 2 || version == 3) {
        ReadBase(r);
        colour = r.U32();
        if (version == 3)
            alpha = r.U32();
        alphaMode = r.I32();
    }
    *cursor = r.Cursor();
}
