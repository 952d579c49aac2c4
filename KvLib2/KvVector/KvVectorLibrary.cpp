/*
 * Ties class IDs to creator functions in one table, which the library's entry point uses to answer
 * requests for new objects. Classes that this library has itself are built directly by the creator
 * in their row. The other rows go through a forwarding template that looks into a slot array when
 * an object is requested, so the table stays constant while the slots are filled later through
 * KvSetVectorClassCreator. Until its slot is filled such a row yields null, so the installing call
 * has to come before the first request for that class.
 */
#include "KvVector/KvVectorLibrary.h"

#include "KvVector/KvContour.h"
#include "KvVector/KvEditorPolylineImporter.h"
#include "KvVector/KvPolygon.h"
#include "KvVector/KvPolygonCreator.h"
#include "KvVector/KvPolygonExporter.h"
#include "KvVector/KvPolygonImporter.h"
#include "KvVector/KvPolylineImporter.h"
#include "KvVector/KvVectorObject.h"
#include "KvVector/KvVectorPenItemPolygon.h"
#include "KvVector/KvVectorPenItemSingleContour.h"
#include "KvVector/KvVectorPenStyle.h"

KV_DEFINE_GUID(CLSID_KvVectorDraw, 0x0A848A46, 0xACC3, 0x4642, 0x87, 0x91, 0x72, 0xBF, 0x66, 0x5F, 0xC0, 0x63);
KV_DEFINE_GUID(CLSID_KvVectorDrawPen, 0xFA4938B7, 0x4192, 0x4CEB, 0xB0, 0x62, 0xE2, 0xBE, 0x34, 0xB6, 0x95, 0x84);
KV_DEFINE_GUID(CLSID_KvVectorDrawBrush, 0x7CC625B1, 0xF415, 0x4416, 0x9B, 0xC3, 0xE0, 0x3A, 0xC3, 0xB9, 0x7C, 0x59);
KV_DEFINE_GUID(CLSID_KvVectorPenProperties2, 0x27169E91, 0xBED0, 0x4161, 0x8D, 0x53, 0xBE, 0x69, 0x4C, 0x4A, 0x0D,
               0x10);
KV_DEFINE_GUID(CLSID_KvVectorBrushProperties, 0x08F3E648, 0x0522, 0x4011, 0xAD, 0x80, 0x90, 0x16, 0x50, 0x6C, 0xFF,
               0xE1);
KV_DEFINE_GUID(CLSID_KvVectorPenItemPolygon, 0xABD10EAE, 0x669F, 0x489D, 0x99, 0xEE, 0x7C, 0x19, 0x98, 0xFF, 0x2C,
               0x76);
KV_DEFINE_GUID(CLSID_KvVectorPenItemSingleContour, 0x1718189B, 0xF84F, 0x4138, 0x80, 0x11, 0x74, 0x03, 0xC7, 0xD1,
               0x85, 0x76);
KV_DEFINE_GUID(CLSID_KvVectorPenStyle, 0x260E1D5F, 0xCDA3, 0x45CE, 0x89, 0x1B, 0x3A, 0x23, 0xF2, 0xB5, 0x09, 0xAE);
KV_DEFINE_GUID(CLSID_KvTemplateVector, 0x1A4FBBFC, 0x3589, 0x4717, 0x81, 0x14, 0x59, 0xA0, 0xA7, 0xBD, 0xF6, 0xF3);
KV_DEFINE_GUID(CLSID_KvTemplateVectorManager, 0x60E263D7, 0xEDA7, 0x47EB, 0xA0, 0x6E, 0x86, 0x10, 0x3C, 0xDD, 0x35,
               0x9E);

KV_DEFINE_GUID(IID_IKvVectorDraw, 0xB2FDDA45, 0x8B64, 0x41BE, 0xAB, 0x95, 0x3B, 0xA3, 0x9F, 0x1F, 0x9A, 0xEF);
KV_DEFINE_GUID(IID_IKvVectorDrawPen, 0xBD917751, 0xF6DD, 0x4C52, 0xA7, 0x40, 0x23, 0x1F, 0xDB, 0x06, 0x2D, 0xFD);
KV_DEFINE_GUID(IID_IKvVectorDrawBrush, 0xAB65B7D1, 0x7B68, 0x4C38, 0x8D, 0xE1, 0x76, 0x04, 0x98, 0x72, 0xB8, 0x7E);
KV_DEFINE_GUID(IID_IKvVectorPenProperties2, 0x7D5B9578, 0x85D8, 0x412C, 0x83, 0xB3, 0x3F, 0x88, 0x26, 0xB2, 0x4E,
               0x50);
KV_DEFINE_GUID(IID_IKvVectorBrushProperties, 0x62CF9E39, 0x60C8, 0x414A, 0x95, 0x9E, 0xBE, 0x01, 0x63, 0x1B, 0xF2,
               0x8D);
KV_DEFINE_GUID(IID_IKvVectorPenStyle, 0x22D11BFC, 0xEF16, 0x4730, 0x88, 0x4A, 0xEB, 0xD2, 0xCB, 0x02, 0x54, 0x64);
KV_DEFINE_GUID(IID_IKvTemplateVector, 0x86F5A079, 0xDCC3, 0x4692, 0xBF, 0x48, 0x6E, 0x57, 0xC9, 0xBD, 0xAA, 0xB3);
KV_DEFINE_GUID(IID_IKvTemplateVectorManager, 0x96FCAEBD, 0x77CE, 0x44DB, 0xA7, 0xF1, 0x12, 0xED, 0x9E, 0x8E, 0xDA,
               0xF0);

namespace {

// Rows whose classes live above this library: their creators arrive with the graphics library.
enum UpperClass { kDraw, kDrawBrush, kPenProperties, kBrushProperties, kTemplateVector, kTemplateManager, kUpper };
// The order must follow UpperClass, because a position here is also the position in g_upper:
// CLSID_KvTemplateVector stands at index 4, which is kTemplateVector. Swapping two entries would
// still compile but would install creators under the wrong classes.
const GUID* const kUpperClasses[kUpper] = {&CLSID_KvVectorDraw,          &CLSID_KvVectorDrawBrush,
                                           &CLSID_KvVectorPenProperties2, &CLSID_KvVectorBrushProperties,
                                           &CLSID_KvTemplateVector,       &CLSID_KvTemplateVectorManager};
KvClassCreator g_upper[kUpper] = {};

// A table row holds just an ID and a creator, with no place for a slot number, so the number is a
// template argument and each K has a function of its own. The slot is read at call time, so a
// creator installed after the table was built still takes effect.
template <int K>
IKvUnknown* CreateUpper(LONG_PTR arg)
{
    return g_upper[K] ? g_upper[K](arg) : nullptr;
}

template <class T>
IKvUnknown* CreateItem(LONG_PTR)
{
    T* item = new (std::nothrow) T;
    // The cast names the path through IKvVectorPenItem because the item class also derives from
    // KvUnknown.
    return item ? static_cast<IKvUnknown*>(static_cast<IKvVectorPenItem*>(item)) : nullptr;
}

// The null row ends the table and has to stay last. It is not part of kVectorLibraryClassCount: 17
// classes take 18 rows, and a class added here needs that constant raised as well.
const KvClassTableEntry kVectorClassTable[] = {
    {&CLSID_KvVectorDraw, CreateUpper<kDraw>},
    {&CLSID_KvVectorDrawPen, KvVectorObject<KvVectorDrawPen, IID_IKvVectorDrawPen>::Create},
    {&CLSID_KvVectorDrawBrush, CreateUpper<kDrawBrush>},
    {&CLSID_KvPolygon, KvCreatePolygon},
    {&CLSID_KvPolygonCreator, KvCreateClass<KvPolygonCreator>},
    {&CLSID_KvVectorPenProperties2, CreateUpper<kPenProperties>},
    {&CLSID_KvVectorBrushProperties, CreateUpper<kBrushProperties>},
    {&CLSID_KvVectorPenItemPolygon, CreateItem<KvVectorPenItemPolygon>},
    {&CLSID_KvVectorPenItemSingleContour, CreateItem<KvVectorPenItemSingleContour>},
    {&CLSID_KvPolylineImporter, KvCreateClass<KvPolylineImporter>},
    {&CLSID_KvEditorPolylineImporter, KvCreateClass<KvEditorPolylineImporter>},
    {&CLSID_KvPolygonExporter, KvCreateClass<KvPolygonExporter>},
    {&CLSID_KvPolygonImporter, KvCreateClass<KvPolygonImporter>},
    {&CLSID_KvVectorPenStyle, KvVectorObject<KvVectorPenStyle, IID_IKvVectorPenStyle>::Create},
    {&CLSID_KvContour, KvCreateContour},
    {&CLSID_KvTemplateVector, CreateUpper<kTemplateVector>},
    {&CLSID_KvTemplateVectorManager, CreateUpper<kTemplateManager>},
    {nullptr, nullptr},
};

KvLibraryEntryPoint* g_vectorLibrary = nullptr;

}  // namespace

// An ID that is not in kUpperClasses changes nothing. A second call for the same class replaces
// the earlier creator, and a null creator makes the class yield null again.
void KvSetVectorClassCreator(const GUID& clsid, KvClassCreator creator)
{
    for (int k = 0; k < kUpper; ++k)
        if (KvIsEqualGUID(clsid, *kUpperClasses[k]))
            g_upper[k] = creator;
}

IKvLibraryEntryPoint* GetVectorLibraryEntryPoint()
{
    return KvGetLibraryEntryPoint(g_vectorLibrary, kVectorClassTable, -1);
}
