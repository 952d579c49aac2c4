// The vector library: the class table through which the component registry creates the classes
// of the polygon model, the shape builders, the polyline and polygon readers and writers, and of
// the pens and vector drawing. The polygon renderers and the hit test are registered by the draw
// library instead.
#pragma once

#include "KvApp/KvLibraryEntryPoint.h"

KV_DECLARE_GUID(CLSID_KvVectorDraw);
KV_DECLARE_GUID(CLSID_KvVectorDrawPen);
KV_DECLARE_GUID(CLSID_KvVectorDrawBrush);
KV_DECLARE_GUID(CLSID_KvVectorPenProperties2);
KV_DECLARE_GUID(CLSID_KvVectorBrushProperties);
KV_DECLARE_GUID(CLSID_KvVectorPenItemPolygon);
KV_DECLARE_GUID(CLSID_KvVectorPenItemSingleContour);
KV_DECLARE_GUID(CLSID_KvVectorPenStyle);
KV_DECLARE_GUID(CLSID_KvTemplateVector);
KV_DECLARE_GUID(CLSID_KvTemplateVectorManager);

constexpr LONG kVectorLibraryClassCount = 17;

// The library object, built on the first call; every call returns it with one more reference
// (the module keeps the first). Null when it could not be allocated; the next call tries again.
IKvLibraryEntryPoint* GetVectorLibraryEntryPoint();
