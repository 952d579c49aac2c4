// The fonts of one family, with the best match by style word. A family is a manager of fonts
// and at the same time a draw object that the font manager keeps.
#pragma once

#include "KvText/KvDrawObject.h"
#include "KvText/KvTextInterfaces.h"
#include "KvUtil2/KvString.h"

class KvTextFontFamilyMan : public KvDrawObjectMan, public KvDrawObject, public virtual IKvTextFontFamilyMan {
public:
    static IKvTextFontFamilyMan* Create(const char* name);

    SHORT FindBestMatch(LONG* style, bool exactOnly) override;
    const char* GetName() override { return m_name.GetText(); }

    SHORT Add(IKvUnknown* object) override;
    bool IsEqual(IKvUnknown* other) override;
    void Apply() override {}
    bool QueryInterface(const GUID& iid, void** out) override;

private:
    // The format code of a Type 1 font.
    static constexpr SHORT kType1Format = 2;

    explicit KvTextFontFamilyMan(const char* name);
    // How well a font's file stands for its style, where a family has the style from two kinds:
    // 0 a Type 1 design, 1 a variable font's named instance, 2 a face of its own.
    static int Standing(IKvTextFont* font);
    // The font of the family with the font's style name from another kind of file (see
    // Standing); empty when there is none.
    KvInterfacePtr<IKvTextFont> SameStyleOfOtherKind(IKvTextFont* font);
    KvString m_name;
};
