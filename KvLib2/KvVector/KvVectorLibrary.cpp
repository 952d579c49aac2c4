#include "KvVector/KvVectorLibrary.h"

#include "KvVector/KvContour.h"
#include "KvVector/KvEditorPolylineImporter.h"
#include "KvVector/KvPolygon.h"
#include "KvVector/KvPolygonCreator.h"
#include "KvVector/KvPolygonExporter.h"
#include "KvVector/KvPolygonImporter.h"
#include "KvVector/KvPolylineImporter.h"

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

namespace {

// The pens and vector drawing classes are not part of this build yet: their entries keep the
// table complete, and asking for them fails as for any class that cannot be made.
IKvUnknown* KvCreateNotBuiltYet(LONG_PTR)
{
    return nullptr;
}

const KvClassTableEntry kVectorClassTable[] = {
    {&CLSID_KvVectorDraw, KvCreateNotBuiltYet},
    {&CLSID_KvVectorDrawPen, KvCreateNotBuiltYet},
    {&CLSID_KvVectorDrawBrush, KvCreateNotBuiltYet},
    {&CLSID_KvPolygon, KvCreatePolygon},
    {&CLSID_KvPolygonCreator, KvCreateClass<KvPolygonCreator>},
    {&CLSID_KvVectorPenProperties2, KvCreateNotBuiltYet},
    {&CLSID_KvVectorBrushProperties, KvCreateNotBuiltYet},
    {&CLSID_KvVectorPenItemPolygon, KvCreateNotBuiltYet},
    {&CLSID_KvVectorPenItemSingleContour, KvCreateNotBuiltYet},
    {&CLSID_KvPolylineImporter, KvCreateClass<KvPolylineImporter>},
    {&CLSID_KvEditorPolylineImporter, KvCreateClass<KvEditorPolylineImporter>},
    {&CLSID_KvPolygonExporter, KvCreateClass<KvPolygonExporter>},
    {&CLSID_KvPolygonImporter, KvCreateClass<KvPolygonImporter>},
    {&CLSID_KvVectorPenStyle, KvCreateNotBuiltYet},
    {&CLSID_KvContour, KvCreateContour},
    {&CLSID_KvTemplateVector, KvCreateNotBuiltYet},
    {&CLSID_KvTemplateVectorManager, KvCreateNotBuiltYet},
    {nullptr, nullptr},
};

KvLibraryEntryPoint* g_vectorLibrary = nullptr;

}  // namespace

IKvLibraryEntryPoint* GetVectorLibraryEntryPoint()
{
    return KvGetLibraryEntryPoint(g_vectorLibrary, kVectorClassTable, -1);
}
