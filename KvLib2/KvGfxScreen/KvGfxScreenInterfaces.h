// What the graphics session asks of its screen group (the root of the tree and owner of the
// visible surface) and of its offscreen group (the window's content).
#pragma once

#include "KvGfxScreen/KvGfxDrawContextInterfaces.h"

struct DDPIXELFORMAT;

KV_DECLARE_GUID(IID_IKvOffscreen);

class IKvGfxScreen : public virtual IKvUnknown {
public:
    // Puts the screen group into update mode 2.
    virtual void EnableOffscreenCopy() = 0;
    virtual void Close() = 0;
    // Draws and presents the update set.
    virtual void Update(const KvRect* clip, bool drawOnly, bool copySourceSurfaces) = 0;
    virtual void SetOrigin(const KvPoint& origin) = 0;
    virtual const KvPoint& GetOrigin() = 0;
    virtual void GetPixelFormat(DDPIXELFORMAT* out) = 0;
    virtual void GetPrimarySurface(KvInterfacePtr<IKvGfxSurface>& out) = 0;
    virtual bool SetBackBuffer(bool use, bool videoMemory) = 0;
    virtual bool GetBackBuffer(bool* videoMemory) = 0;
    virtual void SetVisibleRegion(const KvGfxRegion& region) = 0;

protected:
    ~IKvGfxScreen() = default;
};

class IKvOffscreen : public virtual IKvGfxSurfaceOwner,
                     public virtual IKvGfxDrawContext,
                     public virtual IKvGfxDrawContextParent {
public:
    virtual bool SetRect(const KvRect& r) = 0;
    // The key is in and out: the group may adjust the value it writes back.
    virtual bool SetColourKey(DWORD* key) = 0;
    virtual void ClearColourKey() = 0;
    virtual void ResetSurface() = 0;
    virtual void SetReshapePending() = 0;

protected:
    ~IKvOffscreen() = default;
};
