// Scope records that lock pixels of surfaces and alpha planes and give them back on exit.
#pragma once

#include "KvGfxLib2/IKvGfxDC.h"
#include "KvGfxLib2/KvGfxSurfaceInterfaces.h"

// What the caller does with the pixels it locks. The record lent keeps it as its access flag
// (1 for ReadOnly), so that a surface lending a copy of its pixels knows whether the copy must go
// back. The surfaces of this library lend their storage itself and treat both alike.
enum class KvGfxAccess : BYTE {
    ReadWrite = 0,
    ReadOnly = 1,
};

// An alpha plane's lock takes a second flag beside the access: the one the draw parameters'
// alpha-lock query sets (KvGfxDrawParams::QueryAlphaLock). No plane here acts on it.
struct KvGfxPlaneLockOptions {
    KvGfxAccess access = KvGfxAccess::ReadWrite;
    bool alphaQueryFlag = false;
};

// Locks a colour surface (or any pixel owner) for the scope.
class KvGfxSurfaceDibLock {
public:
    KvGfxSurfaceDibLock(IKvGfxSurfaceDibOwner* owner, const KvRect& rect, KvGfxAccess access)
        : m_dib(nullptr), m_owner(owner, true), m_rect(rect), m_access(access)
    {
        if (m_owner)
            m_dib = m_owner->LockDib(m_rect, m_access == KvGfxAccess::ReadOnly);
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
    KvGfxAccess m_access;
};

// Locks an alpha plane for the scope. The plane is not counted: it must outlive the lock.
class KvGfxSurfaceLock {
public:
    KvGfxSurfaceLock() : m_dib(nullptr), m_surface(nullptr) {}
    KvGfxSurfaceLock(IKvAlphaSurface* surface, const KvRect& rect, KvGfxPlaneLockOptions options)
        : m_dib(nullptr), m_surface(nullptr)
    {
        Lock(surface, rect, options);
    }
    KvGfxSurfaceLock(IKvAlphaSurface* surface, const KvRect& rect, KvGfxAccess access)
        : KvGfxSurfaceLock(surface, rect, KvGfxPlaneLockOptions{.access = access})
    {
    }
    // The target's companion plane, or the target itself when it is a plane.
    KvGfxSurfaceLock(IKvGfxDrawTarget* target, const KvRect& rect, KvGfxAccess access)
        : m_dib(nullptr), m_surface(nullptr)
    {
        if (!target)
            return;
        IKvAlphaSurface* plane = target->GetAlphaSurface().Get();
        if (!plane)
            plane = dynamic_cast<IKvAlphaSurface*>(target);
        if (plane)
            Lock(plane, rect, access);
    }
    ~KvGfxSurfaceLock()
    {
        if (m_surface)
            m_surface->UnlockDib();
    }
    KvGfxSurfaceLock(const KvGfxSurfaceLock&) = delete;
    KvGfxSurfaceLock& operator=(const KvGfxSurfaceLock&) = delete;

    void Lock(IKvAlphaSurface* surface, const KvRect& rect, KvGfxPlaneLockOptions options)
    {
        if (m_surface)
            m_surface->UnlockDib();
        m_surface = surface;
        m_dib = surface ? surface->LockDib(&rect, options.access == KvGfxAccess::ReadOnly, options.alphaQueryFlag)
                        : nullptr;
    }
    void Lock(IKvAlphaSurface* surface, const KvRect& rect, KvGfxAccess access)
    {
        Lock(surface, rect, KvGfxPlaneLockOptions{.access = access});
    }
    KvGfxSurfaceDib* Get() const { return m_dib; }
    IKvAlphaSurface* GetSurface() const { return m_surface; }

private:
    KvGfxSurfaceDib* m_dib;
    IKvAlphaSurface* m_surface;
};

// Which part of the device-context pair an alpha plane's own context fills.
enum class KvGfxPlaneDC : BYTE {
    AsColour,  // drawing with the pair's colour context writes the plane
    AsAlpha,   // the plane is the pair's alpha context
};

// Borrows an alpha plane's device-context pair for the scope.
class KvAlphaGfxDCLock {
public:
    KvAlphaGfxDCLock(IKvAlphaSurface* surface, KvGfxPlaneDC role) : m_dc(nullptr), m_surface(surface)
    {
        if (m_surface)
            m_dc = m_surface->GetGfxDC(role == KvGfxPlaneDC::AsAlpha);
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

// Whether a surface's device-context pair also carries the companion plane's context.
enum class KvGfxDCAlpha : BYTE {
    ColourOnly,
    WithAlpha,
};

// Borrows a surface's device-context pair for the scope (the library's own; the plug-in shell
// keeps its own scope record).
class KvGfxSurfaceDCLock {
public:
    KvGfxSurfaceDCLock(IKvGfxDCOwner* owner, KvGfxDCAlpha alpha) : m_dc(nullptr), m_owner(owner)
    {
        if (m_owner)
            m_dc = m_owner->GetDC(alpha == KvGfxDCAlpha::WithAlpha);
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
