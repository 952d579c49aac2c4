// Turns laid-out rich text into movie objects: one letter object per character, placed where the
// letter stands in the document, with the run's text fill and, where the run has them, its
// highlight box and underline as child shapes; a bullet becomes a letter for its first
// character, or objects for its vector picture and its picture.
#pragma once

#include "KvText/KvMovieInterfaces.h"
#include "KvUtil2/KvList.h"

KV_DECLARE_GUID(IID_IKvTextToMovieConverter);

class IKvTextToMovieConverter : public virtual IKvUnknown {
public:
    // Converts the bullet (then null), then the runs from *run up to the first run that ends in
    // spaces, where *run stays (null when the chain ended). Every object made is appended to the
    // output with a reference of the list's own; bounds grow by every letter cell. Each letter
    // gets its own copy of the polygon, when one is given, moved into its coordinates; with
    // noHighlight no highlight boxes are made.
    virtual void Convert(IKvTextItem2** run, IKvTextItem2** bullet, KvList<IKvMovieObject*>* output,
                         KvFloatRect* bounds, KvInterfacePtr<IKvPolygon> polygon, bool noHighlight) = 0;

protected:
    ~IKvTextToMovieConverter() = default;
};

class KvTextItem2;

class KvTextToMovieConverter : public virtual KvUnknown, public virtual IKvTextToMovieConverter {
public:
    static IKvUnknown* Create(LONG_PTR);

    bool QueryInterface(const GUID& iid, void** out) override;
    void Convert(IKvTextItem2** run, IKvTextItem2** bullet, KvList<IKvMovieObject*>* output, KvFloatRect* bounds,
                 KvInterfacePtr<IKvPolygon> polygon, bool noHighlight) override;

private:
    void ConvertBullet(IKvTextItem2* bullet, KvList<IKvMovieObject*>& output, KvFloatRect& bounds);
    void ConvertRun(KvTextItem2& run, KvList<IKvMovieObject*>& output, KvFloatRect& bounds,
                    const KvInterfacePtr<IKvPolygon>& polygon, bool noHighlight);
};

// The module's table of 10,000 values of the run time's generator, drawn when the text library
// is loaded (before anything else of the program draws) and freed when it is unloaded. Nothing
// reads it; drawing it moves every later caller of the generator on by 10,000.
struct KvTextRandomTable {
    KvTextRandomTable();
    ~KvTextRandomTable();
    KvTextRandomTable(const KvTextRandomTable&) = delete;
    KvTextRandomTable& operator=(const KvTextRandomTable&) = delete;

    static constexpr DWORD kSize = 10000;
    DWORD count;
    LONG* cursor;
    LONG* first;
    LONG* end;
};

const KvTextRandomTable& KvGetTextRandomTable();
