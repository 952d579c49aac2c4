/*
 * Keeps one family's fonts in the list inherited from KvDrawObjectMan and answers which of them
 * suits a style word. Add decides what enters the list when a style comes from two kinds of file;
 * FindBestMatch later walks that list, putting weight before slant.
 */
#include "KvText/KvTextFontFamilyMan.h"

#include <atomic>
#include <cstdlib>
#include <strings.h>

KV_DEFINE_GUID(IID_IKvTextFontFamilyMan, 0x0813EF22, 0xC08C, 0x432B, 0xA4, 0x23, 0x3D, 0x73, 0x9E, 0x91, 0x91, 0x0F);

namespace {

// Shared by every family in the process; atomic, so that families made on two threads at once take
// different ids.
std::atomic<SHORT> g_familyIdCounter{0};

}  // namespace

KvTextFontFamilyMan::KvTextFontFamilyMan(const char* name) : m_name(name ? name : "")
{
    SetId(g_familyIdCounter.fetch_add(1));
}

IKvTextFontFamilyMan* KvTextFontFamilyMan::Create(const char* name)
{
    KvTextFontFamilyMan* family = new KvTextFontFamilyMan(name);
    IKvTextFontFamilyMan* result = static_cast<IKvTextFontFamilyMan*>(family);
    result->AddRef();
    // Drops the reference the object was born with, only after result holds its own; the other
    // order would destroy the family.
    family->KvDrawObject::Release();
    return result;
}

bool KvTextFontFamilyMan::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<IKvTextFontFamilyMan>(this, iid, IID_IKvTextFontFamilyMan, out))
        return true;
    // An interface that both bases answer comes from KvDrawObject, which is asked first.
    if (KvDrawObject::QueryInterface(iid, out))
        return true;
    return KvDrawObjectMan::QueryInterface(iid, out);
}

SHORT KvTextFontFamilyMan::FindBestMatch(LONG* style, bool exactOnly)
{
    const LONG r = style ? *style : 0;
    SHORT bestId = -1;
    LONG bestStyle = 0, bestDiff = 100;
    KvPosition pos = nullptr;
    for (KvInterfacePtr<IKvUnknown> item(GetFirst(pos)); item; item = KvInterfacePtr<IKvUnknown>(GetNext(pos))) {
        KvInterfacePtr<IKvTextFont> font;
        if (!item->QueryInterface(IID_IKvTextFont, &font))
            continue;
        const LONG s = font->GetStyleWord();
        // The first exact match ends the walk; the request is narrowed because style words come
        // back as SHORT.
        if (s == (SHORT)r) {
            SetLastFound(font);
            bestId = font->GetId();
            bestStyle = s;
            break;
        }
        if (exactOnly)
            continue;
        // Distance between the weights alone, with the slant bits 0x30 taken off. A request of
        // 0x17 against fonts 4, 7 and 0x14 gives 3, 0 and 3, so the upright 7 wins.
        const LONG d = std::abs((r - (r & 0x30)) - (s - (s & 0x30)));
        // On equal distance a later font replaces the earlier one only if it is slanted or upright
        // as requested; italic and oblique count alike.
        if (d < bestDiff || (d == bestDiff && ((r & 0x30) != 0) == ((s & 0x30) != 0))) {
            SetLastFound(font);
            bestId = font->GetId();
            bestStyle = s;
            bestDiff = d;
        }
    }
    // Without a match the caller's word becomes 0 and the id is -1.
    if (style)
        *style = bestStyle;
    return bestId;
}

int KvTextFontFamilyMan::Standing(IKvTextFont* font)
{
    // A collection's face 3 has nothing above bit 15 and gives 2; index 0x20000 gives 1.
    return font->GetFormat() == kType1Format ? 0 : (font->GetFaceIndex() >> 16) != 0 ? 1 : 2;
}

KvInterfacePtr<IKvTextFont> KvTextFontFamilyMan::SameStyleOfOtherKind(IKvTextFont* font)
{
    const int standing = Standing(font);
    KvPosition pos = nullptr;
    for (KvInterfacePtr<IKvUnknown> item(GetFirst(pos)); item; item = KvInterfacePtr<IKvUnknown>(GetNext(pos))) {
        KvInterfacePtr<IKvTextFont> held;
        if (item->QueryInterface(IID_IKvTextFont, &held) && held && Standing(held.Get()) != standing &&
            strcasecmp(held->GetStyleName(), font->GetStyleName()) == 0)
            return held;
    }
    return KvInterfacePtr<IKvTextFont>();
}

SHORT KvTextFontFamilyMan::Add(IKvUnknown* object)
{
    KvInterfacePtr<IKvTextFont> font;
    if (!object || !object->QueryInterface(IID_IKvTextFont, &font))
        return -1;
    // One design often comes twice, as Type 1 files and as OpenType ones (the URW fonts): each
    // style is held once, from the OpenType or TrueType file, which tells its code pages. A
    // variable font's named instance gives way to a face of its own of the style (Inter's "Italic"
    // instance of the file of both slants to the italic file's own face).
    if (KvInterfacePtr<IKvTextFont> same = SameStyleOfOtherKind(font.Get())) {
        // The two standings differ here. A weaker newcomer is not added, and the caller gets the
        // id of the font already held.
        if (Standing(font.Get()) < Standing(same.Get()))
            return same->GetId();
        RemoveById(same->GetId());
    }
    return KvDrawObjectMan::Add(object);
}

bool KvTextFontFamilyMan::IsEqual(IKvUnknown* other)
{
    if (!other)
        return false;
    if (auto* family = dynamic_cast<KvTextFontFamilyMan*>(other))
        return strcmp(family->GetName(), GetName()) == 0;
    KvInterfacePtr<IKvTextFont> font;
    if (!other->QueryInterface(IID_IKvTextFont, &font))
        return false;
    KvPosition pos = nullptr;
    KvInterfacePtr<IKvUnknown> first(GetFirst(pos));
    // The first font's family name speaks for the whole family, so an empty family equals no font.
    KvInterfacePtr<IKvTextFont> firstFont;
    if (!first || !first->QueryInterface(IID_IKvTextFont, &firstFont))
        return false;
    return strcasecmp(firstFont->GetFamilyName(), font->GetFamilyName()) == 0;
}
