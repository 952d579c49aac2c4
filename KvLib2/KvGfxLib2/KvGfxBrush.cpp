/*
 * Builds the common part of a brush: the constructor asks the application for the polygon
 * renderer, skipping this when there is no application, and QueryInterface answers for
 * IKvGfxBrush.
 */
#include "KvGfxLib2/KvGfxBrush.h"

#include "KvApp/KvApp.h"
#include "KvGfxLib2/KvGfxPolygonRenderer.h"

KvGfxBrush::KvGfxBrush()
{
    if (KvApp* app = KvGetApp())
        app->GetSingleton(CLSID_KvPolygonRenderer, IID_IKvPolygonRenderer, &m_renderer, 0, true);
}

KvGfxBrush::~KvGfxBrush()
{
    m_fill = nullptr;
    m_renderer = nullptr;
}

bool KvGfxBrush::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<IKvGfxBrush>(this, iid, IID_IKvGfxBrush, out))
        return true;
    return KvUnknown::QueryInterface(iid, out);
}
