/*
 * Registers the libraries, starts the engine, then makes the font and the text item that needs it,
 * and takes them down in reverse.
 */
#include "tools/effectrender/KvEffectHeadline.h"

#include "KvGfxLib2/KvGfxLibrary.h"
#include "KvText/KvDrawLibrary.h"
#include "KvText/KvTextFont.h"
#include "KvText/KvTextLibrary.h"
#include "KvVector/KvVectorLibrary.h"

bool KvEffectHeadline::Open(const char* fontPath, const char16_t* text)
{
    for (IKvLibraryEntryPoint* (*entry)() :
         {GetGfxLibraryEntryPoint, GetDrawLibraryEntryPoint, GetTextLibraryEntryPoint, GetVectorLibraryEntryPoint})
        app.AddLibrary(entry());
    draw = new KvDraw;
    const LONG setting = 65000;
    draw->InitEngineEx(setting, nullptr);
    SHORT option = 0;
    font.Attach(KvTextFont::CreateFromFile(draw, fontPath, &option, false));
    if (!font)
        return false;
    item.Attach(new KvPSTextItem);  // adopts the construction reference
    item->SetFont(font);
    item->SetText(text);
    return true;
}

KvEffectHeadline::~KvEffectHeadline()
{
    // The members' own destructors run after this body, when draw has already been released, so
    // the item and the font must be let go here.
    item.Release();
    font.Release();
    app.Shutdown();
    if (draw)
        draw->Release();
}
