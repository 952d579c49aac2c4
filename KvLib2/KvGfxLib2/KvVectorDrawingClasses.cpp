/*
 * Fills the vector library's class table by pairing each class id with the function that creates
 * its object, then installs the polyline picture builder. It has to run before objects of these
 * classes are requested by id.
 */
#include "KvGfxLib2/KvTemplateVectorManager.h"
#include "KvGfxLib2/KvTemplateVectorObject.h"
#include "KvGfxLib2/KvVectorBrushProperties.h"
#include "KvVector/KvVectorLibrary.h"
#include "KvVector/KvVectorObject.h"

void KvInstallVectorDrawingClasses()
{
    KvSetVectorClassCreator(CLSID_KvVectorDraw, KvVectorObject<KvVectorDraw, IID_IKvVectorDraw>::Create);
    KvSetVectorClassCreator(CLSID_KvVectorDrawBrush, KvVectorObject<KvVectorDrawBrush, IID_IKvVectorDrawBrush>::Create);
    KvSetVectorClassCreator(CLSID_KvVectorPenProperties2,
                            KvVectorObject<KvVectorPenProperties2, IID_IKvVectorPenProperties2>::Create);
    KvSetVectorClassCreator(CLSID_KvVectorBrushProperties,
                            KvVectorObject<KvVectorBrushProperties, IID_IKvVectorBrushProperties>::Create);
    // Has a Create of its own instead of the generic wrapper's, because its object also answers as
    // IKvTemplateVector.
    KvSetVectorClassCreator(CLSID_KvTemplateVector, KvTemplateVectorObject::Create);
    KvSetVectorClassCreator(CLSID_KvTemplateVectorManager,
                            KvVectorObject<KvTemplateVectorManager, IID_IKvTemplateVectorManager>::Create);
    KvInstallPolylinePictureBuilder();
}
