// Where a session makes its display objects and the surfaces of each output mode. The screen
// group, the offscreen group and the DirectDraw and GDI surface classes join here; until a class
// exists its maker answers none, and the session runs without that object.
#include "KvGfxScreen/KvGfxSession.h"

#include "KvGfxLib2/KvDIBSurface.h"
#include "KvGfxScreen/KvDXScreenSurfaces.h"
#include "KvGfxLib2/KvGDISurface.h"
#include "KvGfxScreen/KvGfxCaret.h"
#include "KvGfxScreen/KvGfxCursor.h"
#include "KvGfxScreen/KvGfxOffscreen.h"
#include "KvGfxScreen/KvGfxScreen.h"
#include "KvGfxScreen/KvGfxScreenInterfaces.h"

#include <cstring>

KvInterfacePtr<IKvGfxScreen> KvGfxSession::NewScreen()
{
    return KvInterfacePtr<IKvGfxScreen>(static_cast<IKvGfxScreen*>(new KvGfxScreen(this)));
}

KvInterfacePtr<IKvOffscreen> KvGfxSession::NewOffscreen(IKvGfxDrawContextParent* parent)
{
    return KvInterfacePtr<IKvOffscreen>(static_cast<IKvOffscreen*>(new KvGfxOffscreen(parent, this)));
}

KvInterfacePtr<IKvGfxCursor> KvGfxSession::NewCursor(IKvGfxDrawContextParent* parent)
{
    return KvInterfacePtr<IKvGfxCursor>(new KvGfxCursor(parent, this));
}

KvInterfacePtr<IKvGfxCaret> KvGfxSession::NewCaret(IKvGfxDrawContextParent* parent)
{
    return KvInterfacePtr<IKvGfxCaret>(new KvGfxCaret(parent, this));
}

KvInterfacePtr<IKvGfxSurface> KvGfxSession::NewGDISurface()
{
    return KvInterfacePtr<IKvGfxSurface>(static_cast<IKvGfxSurface*>(new KvGDISurface(nullptr, this)));
}

KvInterfacePtr<IKvGfxSurface> KvGfxSession::NewDIBSurface()
{
    return KvInterfacePtr<IKvGfxSurface>(new KvDIBSurface(nullptr, this));
}

KvInterfacePtr<IKvGfxSurface> KvGfxSession::NewDXSurface()
{
    return KvInterfacePtr<IKvGfxSurface>((new KvDXSurface(nullptr, this))->Self());
}

// Without a screen, a one-pixel primary surface tells the display's format.
void KvGfxSession::ProbeScreenPixelFormat(DDPIXELFORMAT* out)
{
    memset(out, 0, sizeof(*out));
    out->dwSize = sizeof(DDPIXELFORMAT);
    if (!m_activeDirectDraw)
        return;
    KvDXPrimaryWindowedSurface* probe = new KvDXPrimaryWindowedSurface(nullptr, this);
    KvInterfacePtr<IKvGfxSurface> holder(probe->Self());
    try {
        holder->Create(KvRect(0, 0, 1, 1));
        if (IDirectDrawSurface2* dd = probe->GetDDSurface())
            dd->GetPixelFormat(out);
    } catch (const KvGfxSurfaceInitFailedException&) {
    }
    holder->Destroy();
}
