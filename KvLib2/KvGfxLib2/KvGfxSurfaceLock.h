// Scope records that lock pixels of surfaces and alpha planes and give them back on exit.
#pragma once

#include "KvGfxLib2/IKvGfxDC.h"
#include "KvGfxLib2/KvGfxSurfaceInterfaces.h"

// Locks a colour surface (or any pixel owner) for the scope.
class KvGfxSurfaceDibLock {
public:
    KvGfxSurfaceDibLock(IKvGfxSurfaceDibOwner* owner, const KvRect& rect, bool flag = true)
        : m_dib(nullptr), m_owner(owner, true), m_rect(rect), m_flag(flag)
    {
        if (m_owner)
            m_dib = m_owner->LockDib(m_rect, m_flag);
    }
    ~KvGfxSurfaceDibLock()
    {
        if (m_dib && m_owner)
            m_owner->UnlockDib();
    }
    KvGfxSurfaceDibLock(const KvGfxSurfaceDibLock&) = delete;
    KvGfxSurfaceDibLock& operator=(const KvGfxSurfaceDibLock&) = delete;
    KvGfxSurfaceDib* Get() const { return m_dib; }

private:
    KvGfxSurfaceDib* m_dib;
    KvInterfacePtr<IKvGfxSurfaceDibOwner> m_owner;
    KvRect m_rect;
    BYTE m_flag;
};

// Locks an alpha plane for the scope. The plane is not counted: it must outlive the lock.
class KvGfxSurfaceLock {
public:
    KvGfxSurfaceLock() : m_dib(nullptr), m_surface(nullptr) {}
    KvGfxSurfaceLock(IKvAlphaSurface* surface, const KvRect& rect, bool flag, bool flag2)
        : m_dib(nullptr), m_surface(nullptr)
    {
        Lock(surface, rect, flag, flag2);
    }
    KvGfxSurfaceLock(IKvAlphaSurface* surface, const KvRect& rect, bool flag2)
        : KvGfxSurfaceLock(surface, rect, true, flag2)
    {
    }
    // The target's companion plane, or the target itself when it is a plane.
    KvGfxSurfaceLock(IKvGfxDrawTarget* target, const KvRect& rect, bool flag, bool flag2)
        : m_dib(nullptr), m_surface(nullptr)
    {
        if (!target)
            return;
        IKvAlphaSurface* plane = target->GetAlphaSurface().Get();
        if (!plane)
            plane = dynamic_cast<IKvAlphaSurface*>(target);
        if (plane)
            Lock(plane, rect, flag, flag2);
    }
    ~KvGfxSurfaceLock()
    {
        if (m_surface)
            m_surface->UnlockDib();
    }
    KvGfxSurfaceLock(const KvGfxSurfaceLock&) = delete;
    KvGfxSurfaceLock& operator=(const KvGfxSurfaceLock&) = delete;

    void Lock(IKvAlphaSurface* surface, const KvRect& rect, bool flag, bool flag2)
    {
        if (m_surface)
            m_surface->UnlockDib();
        m_surface = surface;
        m_dib = surface ? surface->LockDib(&rect, flag, flag2) : nullptr;
    }
    KvGfxSurfaceDib* Get() const { return m_dib; }
    IKvAlphaSurface* GetSurface() const { return m_surface; }

private:
    KvGfxSurfaceDib* m_dib;
    IKvAlphaSurface* m_surface;
};

// Borrows an alpha plane's device-context pair for the scope.
class KvAlphaGfxDCLock {
public:
    KvAlphaGfxDCLock(IKvAlphaSurface* surface, bool asAlpha) : m_dc(nullptr), m_surface(surface)
    {
        if (m_surface)
            m_dc = m_surface->GetGfxDC(asAlpha);
    }
    ~KvAlphaGfxDCLock()
    {
        if (m_surface)
            m_surface->ReleaseGfxDC();
    }
    KvAlphaGfxDCLock(const KvAlphaGfxDCLock&) = delete;
    KvAlphaGfxDCLock& operator=(const KvAlphaGfxDCLock&) = delete;
    IKvGfxDC* Get() const { return m_dc; }

private:
    IKvGfxDC* m_dc;
    IKvAlphaSurface* m_surface;
};

// Borrows a surface's device-context pair for the scope (the library's own; the plug-in shell
// keeps its own scope record).
class KvGfxSurfaceDCLock {
public:
    KvGfxSurfaceDCLock(IKvGfxDCOwner* owner, bool withAlpha) : m_dc(nullptr), m_owner(owner)
    {
        if (m_owner)
            m_dc = m_owner->GetDC(withAlpha);
    }
    ~KvGfxSurfaceDCLock()
    {
        if (m_owner && m_dc)
            m_owner->ReleaseDC(m_dc);
    }
    KvGfxSurfaceDCLock(const KvGfxSurfaceDCLock&) = delete;
    KvGfxSurfaceDCLock& operator=(const KvGfxSurfaceDCLock&) = delete;
    IKvGfxDC* Get() const { return m_dc; }

private:
    IKvGfxDC* m_dc;
    IKvGfxDCOwner* m_owner;
};
