// The screen demo's scene: a background and ten cards (a picture, a line of text and a filled
// shape each) that move over it, drawn as draw contexts of a graphics session's offscreen
// group. The demo program, its test and the screen benchmark share it; every frame is a pure
// function of the frame number, so the same frame comes out in every output mode.
#pragma once

#include <vector>

#include "KvGfxScreen/KvGfxCursor.h"
#include "KvGfxScreen/KvGfxDrawContext.h"
#include "KvGfxLib2/KvGfxSurface.h"

class IKvOffscreen;

// A leaf that shows a surface of its own at its position (its world translation).
class KvDemoPicture : public KvGfxDrawContext {
public:
    KvDemoPicture(IKvGfxDrawContextParent* parent, IKvGfxSession* owner, KvInterfacePtr<IKvGfxSurface> picture,
                  bool opaque);

    void Draw(IKvGfxDrawTarget* target, KvGfxDrawParams& params) override;
    void GetBounds(KvRect* out) override;
    void ReleaseSurfaces(DWORD) override {}
    void Update(DWORD mask) override;

private:
    KvInterfacePtr<IKvGfxSurface> m_picture;
    bool m_opaque;
};

// The software cursor's picture: an arrow with a dark outline, its shape in its alpha plane.
class KvDemoArrow : public virtual IKvGfxCursorImage, public virtual KvUnknown {
public:
    KvDemoArrow();
    bool QueryInterface(const GUID& iid, void** out) override;
    void Draw(IKvGfxDrawTarget* target, const KvRect& sourceRect, const KvMatrixList& transform,
              KvGfxDrawParams& params) override;
    void GetRect(KvRect* out) override { *out = *m_picture->GetRect(); }
    void Attach() override {}
    void Detach() override {}

private:
    KvInterfacePtr<IKvGfxSurface> m_picture;
};

class KvScreenDemoScene {
public:
    // Builds the background (the whole area) and cards cards of cardSize under the group.
    KvScreenDemoScene(IKvGfxDrawContextParent* parent, IKvGfxSession* owner, const KvRect& area, int cards,
                      int cardSize);
    ~KvScreenDemoScene();

    // Places every card where it is at the frame.
    void SetFrame(int frame);
    // Where card i is at the frame (its top-left corner).
    KvPoint CardPosition(int i, int frame) const { return Position(m_area, m_cardSize, i, frame); }
    static KvPoint Position(const KvRect& area, int cardSize, int i, int frame);
    // Removes the scene's draw contexts from their group.
    void Close();

    static KvInterfacePtr<IKvGfxSurface> MakeBackground(const KvRect& area);
    static KvInterfacePtr<IKvGfxSurface> MakeCard(int index, int size);

private:
    KvRect m_area;
    int m_cardSize;
    std::vector<KvDemoPicture*> m_items;  // background first, one reference each
};
