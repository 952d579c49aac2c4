// The software cursor and the text caret: their bounds, what they invalidate when they move or
// change, the scheduler callbacks, and how they draw.
#include <gtest/gtest.h>

#include "KvGfxLib2/KvDIBSurface.h"
#include "KvGfxScreen/KvGfxCaret.h"
#include "KvGfxScreen/KvGfxCursor.h"
#include "KvGfxTreeTestObjects.h"
#include "platform/ui/KvUiWindows.h"

#include <cstring>

namespace {

// A picture that draws nothing and records its calls. drawnAt is where the transform takes (0, 0),
// which shows the position the cursor draws its picture at.
class TestImage : public virtual IKvGfxCursorImage, public virtual KvUnknown {
public:
    explicit TestImage(const KvRect& r) : rect(r) {}
    void Draw(IKvGfxDrawTarget*, const KvRect& source, const KvMatrixList& transform, KvGfxDrawParams&) override
    {
        drawnSource = source;
        KvFloatPoint p(0.0f, 0.0f);
        transform.TransformPoints(&p, 1);
        drawnAt = p;
        ++draws;
    }
    void GetRect(KvRect* out) override { *out = rect; }
    void Attach() override { ++attaches; }
    void Detach() override { ++detaches; }

    KvRect rect;
    KvRect drawnSource;
    KvFloatPoint drawnAt;
    int draws = 0, attaches = 0, detaches = 0;
};

// Answers the animation interface on top of the picture's own, so that a cursor can find it
// through QueryInterface. The frame time is a fixed number the test can recognise.
class AnimatedImage : public TestImage, public virtual IKvGfxCursorAnimation {
public:
    AnimatedImage() : TestImage(KvRect(0, 0, 4, 4)) {}
    bool QueryInterface(const GUID& iid, void** out) override
    {
        if (KvAnswerInterface<IKvGfxCursorAnimation>(this, iid, IID_IKvGfxCursorAnimation, out))
            return true;
        return KvUnknown::QueryInterface(iid, out);
    }
    LONG GetFrameCount() override { return 2; }
    LONG GetFrame() override { return 0; }
    DWORD GetNextFrameTime() override { return 1234; }
};

// Gives the tests a parent group that records the areas its children invalidate.
class CursorCaret : public ::testing::Test {
protected:
    void SetUp() override { root = new RecordingGroup(); }
    void TearDown() override
    {
        // The fixture holds a plain pointer with its own reference, so the group is closed first
        // and then released by hand.
        root->Close();
        root->Release();
    }
    // Leaves out the calls with an empty area, so a test compares only rectangles that ask for
    // drawing, in the order they came.
    std::vector<KvRect> Invalidated() const
    {
        std::vector<KvRect> out;
        for (const ChildAreaCall& c : root->childAreas) {
            if (!c.empty)
                out.push_back(c.bounds);
        }
        return out;
    }
    RecordingGroup* root = nullptr;
};

TEST_F(CursorCaret, CursorInvalidatesItsAreaWhenItMovesOrChangesPicture)
{
    KvInterfacePtr<KvGfxCursor> cursor(new KvGfxCursor(AsParent(root), nullptr));
    EXPECT_EQ(cursor->GetZOrder(), 1);
    KvRect bounds;
    cursor->GetBounds(&bounds);
    EXPECT_EQ(bounds, KvRect(0, 0, 0, 0));

    // No picture: the default extent around (320, 240), then nothing more.
    root->Forget();
    cursor->SetImage(nullptr);
    EXPECT_EQ(Invalidated(), std::vector<KvRect>{KvRect(310, 230, 330, 250)});
    EXPECT_EQ(cursor->GetExtent(), KvPoint(0, 0));

    // Moves and makes the picture before Forget, so the next check sees only what SetImage
    // invalidates.
    cursor->SetPosition(KvPoint(100, 100));
    KvInterfacePtr<TestImage> image(new TestImage(KvRect(-2, -3, 30, 29)));
    root->Forget();
    cursor->SetImage(image);
    EXPECT_EQ(image->attaches, 1);
    // The picture is 32 by 32, and the area reaches its full size to each side of the position:
    // 100 - 32 = 68 and 100 + 32 = 132. The bounds below are exact, with the picture's rectangle
    // moved by the position: 100 - 2 = 98 and 100 + 30 = 130.
    EXPECT_EQ(Invalidated(), std::vector<KvRect>{KvRect(68, 68, 132, 132)});
    cursor->GetBounds(&bounds);
    EXPECT_EQ(bounds, KvRect(98, 97, 130, 129));

    root->Forget();
    // Cleared so that the next two checks show whether a move to the same place marks anything.
    cursor->Info().dirtyMask = 0;
    cursor->SetPosition(KvPoint(100, 100));
    EXPECT_TRUE(Invalidated().empty());
    EXPECT_EQ(cursor->Info().dirtyMask, 0u);
    cursor->SetPosition(KvPoint(110, 100));
    // A real move invalidates the old bounds and then the new ones, so the picture is both erased
    // and drawn.
    EXPECT_EQ(Invalidated(), (std::vector<KvRect>{KvRect(98, 97, 130, 129), KvRect(108, 97, 140, 129)}));
    EXPECT_EQ(cursor->Info().dirtyMask, (DWORD)KvDirtyBounds);

    KvGfxDrawParams params;
    // A null target will do, as TestImage never uses it.
    cursor->Draw(nullptr, params);
    EXPECT_EQ(image->drawnSource, KvRect(-2, -3, 30, 29));
    EXPECT_EQ(image->drawnAt, KvFloatPoint(110.0f, 100.0f));

    cursor->Close();
    EXPECT_EQ(image->detaches, 1);
}

TEST_F(CursorCaret, AnimatedCursorRedrawsOnEveryCallback)
{
    KvInterfacePtr<KvGfxCursor> cursor(new KvGfxCursor(AsParent(root), nullptr));
    DWORD next = 0;
    // Without a picture there is nothing to animate, so the cursor asks for no further callback.
    EXPECT_TRUE(cursor->GetNextUpdate(0, &next));
    EXPECT_EQ(next, KV_UPDATE_NEVER);

    KvInterfacePtr<AnimatedImage> image(new AnimatedImage());
    cursor->SetImage(image);
    root->Forget();
    EXPECT_TRUE(cursor->GetNextUpdate(0, &next));
    EXPECT_EQ(next, 1234u);
    // The callback both passes on the picture's frame time and invalidates the cursor. The 4 by 4
    // picture at the starting position (320, 240) gives 320 - 4 = 316 to 320 + 4 = 324.
    EXPECT_EQ(Invalidated(), std::vector<KvRect>{KvRect(316, 236, 324, 244)});
    cursor->Close();
}

TEST_F(CursorCaret, CaretBoundsInvalidationAndBlinking)
{
    KvInterfacePtr<KvGfxCaret> caret(new KvGfxCaret(AsParent(root), nullptr));
    EXPECT_EQ(caret->GetZOrder(), 2);
    root->Forget();
    caret->SetLine(KvPoint(10, 5), KvPoint(10, 20));
    KvRect bounds;
    caret->GetBounds(&bounds);
    // The line is widened by 2 on each side, plus 1 because right and bottom are exclusive: 10 - 2
    // = 8, 10 + 2 + 1 = 13.
    EXPECT_EQ(bounds, KvRect(8, 3, 13, 23));
    // The first rectangle is the caret's old place, a line from (0, 0) to (0, 0) widened the same
    // way.
    EXPECT_EQ(Invalidated(), (std::vector<KvRect>{KvRect(-2, -2, 3, 3), KvRect(8, 3, 13, 23)}));

    root->Forget();
    caret->SetLine(KvPoint(10, 5), KvPoint(10, 20));
    // Setting the same line again invalidates nothing, not even an empty area.
    EXPECT_TRUE(root->childAreas.empty());
    caret->SetWidth(4);
    // At width 4 the margin is 4: 10 - 4 = 6 and 10 + 4 + 1 = 15. One rectangle is enough, since
    // the wider area contains the old one.
    EXPECT_EQ(Invalidated(), std::vector<KvRect>{KvRect(6, 1, 15, 25)});

    DWORD next = 0;
    EXPECT_FALSE(caret->IsLit());
    // Each callback flips the caret between lit and unlit and asks for the next one a blink time
    // after the time passed in.
    caret->GetNextUpdate(1000, &next);
    EXPECT_TRUE(caret->IsLit());
    EXPECT_EQ(next, 1000u + GetCaretBlinkTime());
    caret->GetNextUpdate(2000, &next);
    EXPECT_FALSE(caret->IsLit());
    EXPECT_EQ(next, 2000u + GetCaretBlinkTime());

    // Show without blink makes a hidden caret visible and leaves the phase.
    caret->Hide(true);
    EXPECT_FALSE(caret->IsVisible());
    caret->Show(false);
    EXPECT_TRUE(caret->IsVisible());
    EXPECT_FALSE(caret->IsLit());
    caret->Close();
}

TEST_F(CursorCaret, LitCaretInvertsThePixelsUnderItsLine)
{
    KvInterfacePtr<KvDIBSurface> surface(new KvDIBSurface());
    ASSERT_TRUE(static_cast<IKvDIBSurface*>(surface.Get())->Create(KvRect(0, 0, 20, 20), 32));
    surface->FillRectSolid(KvRect(0, 0, 20, 20), 0x000000);
    KvInterfacePtr<KvGfxCaret> caret(new KvGfxCaret(AsParent(root), nullptr));
    // With width 1 the line stays clear of x 7, which serves below as the pixel that must not
    // change.
    caret->SetWidth(1);
    caret->SetLine(KvPoint(5, 2), KvPoint(5, 15));
    auto pixel = [&](int x, int y) {
        KvGfxSurfaceDib* dib = surface->LockDib(KvRect(0, 0, 20, 20), true);
        // The top byte of a 32-bit pixel carries no colour, so it is masked off before comparing.
        DWORD v = *reinterpret_cast<DWORD*>(dib->GetPixelAddress(x, y)) & 0xFFFFFF;
        surface->UnlockDib();
        return v;
    };
    KvGfxDrawParams params;
    caret->Draw(surface, params);  // not lit: nothing
    EXPECT_EQ(pixel(5, 8), 0u);
    // Show(true) also starts the lit phase, unlike Show(false) in the blinking test.
    caret->Show(true);
    ASSERT_TRUE(caret->IsLit());
    caret->Draw(surface, params);
    EXPECT_EQ(pixel(5, 8), 0xFFFFFFu);
    EXPECT_EQ(pixel(7, 8), 0u);
    caret->Draw(surface, params);  // a second pass puts the pixels back
    EXPECT_EQ(pixel(5, 8), 0u);
    caret->Close();
}

TEST(KvGfxSurfaceDibPixels, ReadAndWriteOnePixelAtEachDepth)
{
    BYTE bytes[16];
    // The fill makes a write outside the wanted pixel visible. Rows are 8 bytes apart: two pixels
    // of 3 bytes and 2 bytes of padding.
    memset(bytes, 0xAB, sizeof(bytes));
    KvGfxPixelFormat rgb24;
    rgb24.SetFromBitCount(24, false);
    KvGfxSurfaceDib dib24(rgb24, bytes, 8, KvRect(0, 0, 2, 2), 0);
    dib24.SetPixel(1, 0, RGB(0x11, 0x22, 0x33));
    EXPECT_EQ(dib24.GetPixel(1, 0), (COLORREF)RGB(0x11, 0x22, 0x33));
    // Only the three bytes of that pixel change.
    EXPECT_EQ(bytes[2], 0xAB);
    // Pixel 1 takes bytes 3 to 5, stored blue, green, red, so 0x33 comes first and 0x11 last.
    EXPECT_EQ(bytes[3], 0x33);
    EXPECT_EQ(bytes[5], 0x11);
    EXPECT_EQ(bytes[6], 0xAB);

    WORD words[2] = {0xF800, 0x001F};
    KvGfxPixelFormat rgb565;
    rgb565.SetFromBitCount(16, true);
    KvGfxSurfaceDib dib16(rgb565, reinterpret_cast<BYTE*>(words), 4, KvRect(0, 0, 2, 1), 0);
    // Five bits widen by a shift of 3, without filling the low bits: 31 becomes 0xF8, not 0xFF.
    EXPECT_EQ(dib16.GetPixel(0, 0), (COLORREF)RGB(0xF8, 0, 0));
    EXPECT_EQ(dib16.GetPixel(1, 0), (COLORREF)RGB(0, 0, 0xF8));

    BYTE indexed[4] = {7, 0x80, 0, 0};
    KvGfxPixelFormat grey;
    grey.SetFromBitCount(8, false);
    // Up to 8 bits a pixel reads as a palette index, in the form PALETTEINDEX gives: 0x01000000
    // with the index in the low bits.
    EXPECT_EQ(KvGfxSurfaceDib(grey, indexed, 4, KvRect(0, 0, 1, 1), 0).GetPixel(0, 0), 0x01000007u);
    KvGfxPixelFormat mono;
    mono.SetFromBitCount(1, false);
    KvGfxSurfaceDib bits(mono, indexed + 1, 4, KvRect(0, 0, 8, 1), 0);
    // The highest bit of a byte is the leftmost pixel, so 0x80 sets pixel 0 and leaves pixel 1
    // clear.
    EXPECT_EQ(bits.GetPixel(0, 0), 0x01000001u);
    EXPECT_EQ(bits.GetPixel(1, 0), 0x01000000u);

    BYTE copy[16] = {};
    KvGfxSurfaceDib target(rgb24, copy, 8, KvRect(0, 0, 2, 2), 0);
    target.CopyPixels(dib24);
    // All 16 bytes match, padding included, so CopyPixels copies whole rows.
    EXPECT_EQ(memcmp(copy, bytes, 16), 0);
    memset(copy, 0, sizeof(copy));
    dib24.CopyRectTo(target, KvRect(1, 0, 2, 1), KvRect(0, 1, 1, 2));
    EXPECT_EQ(target.GetPixel(0, 1), (COLORREF)RGB(0x11, 0x22, 0x33));
    // Byte 0 belongs to pixel (0, 0), outside the target rectangle, and keeps its zero.
    EXPECT_EQ(copy[0], 0);
}

} // namespace
