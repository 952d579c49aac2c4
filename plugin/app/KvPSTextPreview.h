// The dialog's preview pane: a grey and white checkerboard, the host image around the selection
// scaled so that the selection fills the pane, a dotted frame where the selection lies, and the
// layer manager's composed headline on top. The picture is composed into an offscreen surface
// by Render; painting only copies it to the window. What lies under the headline does not change
// while the pane lives: it is drawn once into a surface of its own, which each Render copies
// before it puts the headline on.
#pragma once

#include "KvGfxLib2/IKvGfxDC.h"
#include "KvGfxLib2/KvGfxSurfaceInterfaces.h"
#include "KvUtil2/KvRect.h"
#include "plugin/ui/KvAfx.h"

class KvPSTextPlugin;

// Scoped GDI access to a surface: the device context of the owner, given back when the lock goes.
class KvGfxDCLock {
public:
    KvGfxDCLock(IKvGfxDCOwner* owner, bool withAlpha);
    ~KvGfxDCLock();
    KvGfxDCLock(const KvGfxDCLock&) = delete;
    KvGfxDCLock& operator=(const KvGfxDCLock&) = delete;
    IKvGfxDC* GetDC() const { return dc; }

private:
    KvInterfacePtr<IKvGfxDCOwner> owner;
    IKvGfxDC* dc = nullptr;
};

class KvPSTextPreview : public CWnd {
public:
    explicit KvPSTextPreview(KvPSTextPlugin* application);
    ~KvPSTextPreview() override;

    // Composes the picture again from the current state and invalidates the window.
    virtual void Render();
    // No screen shows the pane (a dialog that is closed with OK as it opens): nothing is composed
    // or painted, and the headline is not laid out at the pane's size.
    void SetUnseen(bool unseen) { this->unseen = unseen; }

    // A note over the top of the pane, above the picture: a bold title and the text below it,
    // wrapped to the pane's width. Empty texts take it away. The composed picture is not changed.
    void SetNote(const CString& title, const CString& text);
    const CString& GetNote() const { return note; }

    // What a test looks at: the composed picture and the selection's place in it.
    IKvGfxSurface* GetOffscreen() const { return offscreen.Get(); }
    bool IsCreated() const { return created; }

    static constexpr int kSquare = 16;
    static constexpr COLORREF kSquareGrey = 0xC0C0C0;
    static constexpr COLORREF kSquareWhite = 0xFFFFFF;

protected:
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    void CreateOffscreenSurface();
    void ComputeFit(const KvRect& client);
    void DrawCheckerboard(IKvGfxSurface* target, const KvRect& r);
    void DrawSource(IKvGfxSurface* target, const KvRect& r);
    void DrawFrame(IKvGfxSurface* target, const KvRect& r);
    // Where the selection lies in the pane r: the dotted frame around it.
    KvRect FrameRect(const KvRect& r) const;
    // The part of the image, in image coordinates, that the pane r shows around the selection
    // (it may reach past the image); false without a selection to show.
    bool ShownArea(const KvRect& r, KvFloatRect& shown) const;
    // An image coordinate's place in the pane whose frame is given.
    float ToPaneX(const KvRect& frame, float x) const;
    float ToPaneY(const KvRect& frame, float y) const;
    void DrawHeadline();
    // The checkerboard, the image and the frame on the offscreen surface: copied from the kept
    // background, which is drawn on the first call; drawn directly where it cannot be kept.
    void DrawBackground(const KvRect& r);
    // The note on the window's device context, over the copied picture.
    void PaintNote(HDC dc);

    KvInterfacePtr<IKvGfxSurface> offscreen;
    KvInterfacePtr<IKvGfxSurface> background;
    bool backgroundFailed = false;
    KvInterfacePtr<IKvGfxSurface> source;
    KvPSTextPlugin* application;
    bool created = false;
    bool unseen = false;
    KvRect selection;
    CString noteTitle, note;
    // The source surface holds the framework's source image: the visible part of the image read
    // at 1 / sourceFactor, placed at its image position divided by the factor.
    int sourceFactor = 1;
};
