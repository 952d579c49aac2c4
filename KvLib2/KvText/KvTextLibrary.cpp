/*
 * Makes the text classes available by class id. The table pairs each id with a Create function,
 * and GetTextLibraryEntryPoint passes it to KvGetLibraryEntryPoint together with the library's
 * static pointer.
 */
#include "KvText/KvTextLibrary.h"

#include "KvText/KvTextFont.h"
#include "KvText/KvTextFontMan.h"
#include "KvText/KvPaginatedText.h"
#include "KvText/KvTextItem2.h"
#include "KvText/KvTextStyle2.h"
#include "KvText/KvTextToMovieConverter.h"

KV_DEFINE_GUID(CLSID_KvPaginatedText, 0xD7FCD863, 0x26B3, 0x44E7, 0xAC, 0x0F, 0xE1, 0xF6, 0xC9, 0xCF, 0x11, 0x39);
KV_DEFINE_GUID(CLSID_KvTextItem2, 0x1FEC1605, 0xB7A6, 0x4522, 0x92, 0x4A, 0x40, 0x4D, 0x55, 0x3E, 0x52, 0x21);
KV_DEFINE_GUID(CLSID_KvTextToMovieConverter, 0xF0374451, 0xA719, 0x4CB9, 0x80, 0x4B, 0xA7, 0x10, 0xDA, 0x15, 0xEE,
               0x0B);
KV_DEFINE_GUID(CLSID_KvLetterRenderItem, 0x6C7D90F0, 0xE45B, 0x4C26, 0x86, 0xD9, 0x32, 0x47, 0x44, 0xDE, 0x8A, 0xE2);
KV_DEFINE_GUID(CLSID_KvTextStyle2, 0xC954CC98, 0x857E, 0x486D, 0xA1, 0xB1, 0x8B, 0x95, 0xC4, 0x42, 0xFA, 0x79);

namespace {

// An id defined above is not enough: a class also needs its row here to be reachable through this
// library. New rows go before the null pair, which stays last.
const KvClassTableEntry kTextClassTable[] = {
    {&CLSID_KvTextFontMan, KvTextFontMan::Create},
    {&CLSID_KvPaginatedText, KvPaginatedText::Create},
    {&CLSID_KvReferencedData, KvReferencedData::Create},
    {&CLSID_KvTextItem2, KvTextItem2::Create},
    {&CLSID_KvTextToMovieConverter, KvTextToMovieConverter::Create},
    {&CLSID_KvLetterRenderItem, KvLetterRenderItem::Create},
    {&CLSID_KvTextStyle2, KvTextStyle2::Create},
    {nullptr, nullptr},
};

// Starts as null and is used only as the first argument in GetTextLibraryEntryPoint.
KvLibraryEntryPoint* g_textLibrary = nullptr;

}  // namespace

IKvLibraryEntryPoint* GetTextLibraryEntryPoint()
{
    return KvGetLibraryEntryPoint(g_textLibrary, kTextClassTable, -1);
}
