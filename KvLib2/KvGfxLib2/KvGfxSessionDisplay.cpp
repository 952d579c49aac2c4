// Where a session makes its display objects and the surfaces of each output mode. The screen
// group, the offscreen group and the DirectDraw and GDI surface classes join here; until a class
// exists its maker answers none, and the session runs without that object.
#include "KvGfxLib2/KvGfxSession.h"

#include "KvGfxLib2/KvDIBSurface.h"
#include "KvGfxLib2/KvGfxCaret.h"
#include "KvGfxLib2/KvGfxCursor.h"
#include "KvGfxLib2/KvGfxScreenInterfaces.h"

#include <cstring>

KvInterfacePtr<IKvGfxScreen> KvGfxSession::NewScreen()
{
    return KvInterfacePtr<IKvGfxScreen>();
}

KvInterfacePtr<IKvOffscreen> KvGfxSession::NewOffscreen(IKvGfxDrawContextParent*)
{
    return KvInterfacePtr<IKvOffscreen>();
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
    return KvInterfacePtr<IKvGfxSurface>();
}

KvInterfacePtr<IKvGfxSurface> KvGfxSession::NewDIBSurface()
{
    return KvInterfacePtr<IKvGfxSurface>(new KvDIBSurface(nullptr, this));
}

KvInterfacePtr<IKvGfxSurface> KvGfxSession::NewDXSurface()
{
    return KvInterfacePtr<IKvGfxSurface>();
}

void KvGfxSession::ProbeScreenPixelFormat(DDPIXELFORMAT* out)
{
    memset(out, 0, sizeof(*out));
    out->dwSize = sizeof(DDPIXELFORMAT);
}
