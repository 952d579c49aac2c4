/*
 * Resolves the name to a family and then the style word to a font, storing each result as soon as
 * it is known, so a failure part-way can return a family without a font.
 */
#include "KvText/KvTextFontChoice.h"

#include "KvText/KvDrawInterfaces.h"
#include "KvText/KvTextFontMan.h"

KvTextFontChoice KvChooseTextFont(IKvTextFontMan* man, const char* familyName, LONG style)
{
    KvTextFontChoice choice;
    if (!man)
        return choice;
    KvInterfacePtr<IKvUnknown> found(man->FindFamily(familyName));
    if (!found)
        if (auto* concrete = dynamic_cast<KvTextFontMan*>(man))
            found = KvInterfacePtr<IKvUnknown>(concrete->FindFallbackFamily(familyName));
    if (!found || !found->QueryInterface(IID_IKvTextFontFamilyMan, &choice.family) || !choice.family)
        return choice;
    // FindBestMatch writes the chosen font's word into this function's own copy of style, so the
    // caller's value stays.
    SHORT id = choice.family->FindBestMatch(&style, false);
    KvInterfacePtr<IKvDrawObjectMan> fonts;
    if (id < 0 || !choice.family->QueryInterface(IID_IKvDrawObjectMan, &fonts) || !fonts)
        return choice;
    KvInterfacePtr<IKvUnknown> object(fonts->GetById(id));
    if (object)
        object->QueryInterface(IID_IKvTextFont, &choice.font);
    return choice;
}
