/*
 * Paints the demo's pictures once into 32-bit DIB surfaces and afterwards only moves them. The
 * scene's constructor makes the background and the cards, wraps each surface in a draw context and
 * keeps them in m_items with the background at index 0. Setting a frame computes the card
 * positions afresh, with no memory of the frame before, and moves the contexts without repainting
 * a surface. Each context reads its world translation to report its bounds and to place its blit.
 * The arrow is separate from the scene: it builds its own surface and is drawn through the
 * caller's matrices.
 */
#include "tools/screendemo/KvScreenDemoScene.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "KvGfxLib2/KvDIBSurface.h"
#include "KvGfxLib2/KvGfxDrawParams.h"
#include "KvGfxLib2/KvGfxSurfaceLock.h"
#include "platform/gdi/KvGdi.h"
#include "platform/gdi/KvGdiDraw.h"
#include "platform/gdi/KvGdiText.h"

KvDemoPicture::KvDemoPicture(IKvGfxDrawContextParent* parent, IKvGfxSession* owner,
                             KvInterfacePtr<IKvGfxSurface> picture, bool opaque)
    : KvGfxDrawContext(parent, owner), m_picture(picture), m_opaque(opaque)
{
}

void KvDemoPicture::GetBounds(KvRect* out)
{
    KvFloatPoint t;
    // The casts drop the fraction, so a translation of 10.7 gives 10. Draw truncates in the same
    // way; the two must agree, or the reported bounds would miss pixels that are drawn.
    GetWorldTransform()->GetTranslation(&t);
    *out = *m_picture->GetRect();
    out->Offset((LONG)t.x, (LONG)t.y);
}

void KvDemoPicture::Update(DWORD mask)
{
    if (mask & KvDirtyBounds)
        GetBounds(&m_info.bounds);
    // The bounds are worked out again here because the mask may ask for coverage without
    // KvDirtyBounds.
    if (mask & KvDirtyCoverage) {
        KvRect bounds;
        GetBounds(&bounds);
        m_info.coverage.SetRect(bounds);
        m_info.coverageKind = 0;
        m_info.flags = m_opaque ? DWORD(KvRenderOpaque) : DWORD(0);
    }
    m_info.dirtyMask = 0;
}

void KvDemoPicture::Draw(IKvGfxDrawTarget* target, KvGfxDrawParams& params)
{
    if (!target || !params.clip)
        return;
    KvFloatPoint t;
    GetWorldTransform()->GetTranslation(&t);
    m_picture->BlitAt(target, m_picture->GetRect(), KvPoint((LONG)t.x, (LONG)t.y), params.clip, params.opacity,
                      m_opaque ? KvBlitSourceOpaque : 0);
}

// ---- the pictures ----

namespace {

// Makes a surface of 32 bits a pixel covering r. The alpha mode has to be chosen before Create, so
// that it is already set when the bitmap is made.
KvInterfacePtr<IKvGfxSurface> NewDib(const KvRect& r, bool alpha)
{
    KvDIBSurface* s = new KvDIBSurface(nullptr, nullptr, true);
    KvInterfacePtr<IKvGfxSurface> holder(static_cast<IKvGfxSurface*>(s), false);
    if (alpha)
        holder->SetAlphaMode(1);
    static_cast<IKvDIBSurface*>(s)->Create(r, 32);
    return holder;
}

// The handle still belongs to the surface: callers must keep s alive while they use it and must
// not delete it. Null when s is not a DIB surface.
HBITMAP Bitmap(IKvGfxSurface* s)
{
    KvInterfacePtr<IKvDIBSurface> dib;
    s->QueryInterface(IID_IKvDIBSurface, &dib);
    return dib ? dib->GetBitmapHandle() : nullptr;
}

}  // namespace

KvInterfacePtr<IKvGfxSurface> KvScreenDemoScene::MakeBackground(const KvRect& area)
{
    KvInterfacePtr<IKvGfxSurface> s = NewDib(KvRect(0, 0, area.Width(), area.Height()), false);
    KvGfxSurfaceDibLock lock(static_cast<IKvGfxSurfaceDibOwner*>(s.Get()), *s->GetRect(), KvGfxAccess::ReadWrite);
    if (KvGfxSurfaceDib* d = lock.Get()) {
        // A soft diagonal gradient under a grid, so that a card's old place shows if it stays.
        for (LONG y = 0; y < area.Height(); ++y) {
            // The address is asked for on each row, so the loop assumes nothing about the stride
            // or the row order.
            DWORD* row = reinterpret_cast<DWORD*>(d->GetPixelAddress(0, y));
            for (LONG x = 0; x < area.Width(); ++x) {
                BYTE r = (BYTE)(40 + (x * 80) / (area.Width() ? area.Width() : 1));
                BYTE g = (BYTE)(60 + (y * 90) / (area.Height() ? area.Height() : 1));
                BYTE b = (BYTE)(120 + ((x + y) % 64));
                // Grid lines are grey 200, lighter than the gradient's largest value, blue at 183.
                if (x % 64 == 0 || y % 64 == 0)
                    r = g = b = 200;
                // Pixels are 0x00RRGGBB, the reverse of COLORREF's order, hence the shifts by
                // hand.
                row[x] = ((DWORD)r << 16) | ((DWORD)g << 8) | b;
            }
        }
    }
    return s;
}

KvInterfacePtr<IKvGfxSurface> KvScreenDemoScene::MakeCard(int index, int size)
{
    KvInterfacePtr<IKvGfxSurface> s = NewDib(KvRect(0, 0, size, size), false);
    static const COLORREF kTints[10] = {RGB(230, 80, 70),  RGB(240, 170, 40), RGB(90, 180, 80),  RGB(60, 150, 220),
                                        RGB(160, 90, 200), RGB(230, 110, 170), RGB(70, 190, 180), RGB(200, 200, 80),
                                        RGB(120, 120, 240), RGB(240, 140, 100)};
    // Tints repeat after ten cards, so indexes 0 and 10 match. The index must not be negative.
    const COLORREF tint = kTints[index % 10];
    {
        // The picture: a shaded tile in the card's tint.
        KvGfxSurfaceDibLock lock(static_cast<IKvGfxSurfaceDibOwner*>(s.Get()), *s->GetRect(), KvGfxAccess::ReadWrite);
        if (KvGfxSurfaceDib* d = lock.Get())
            for (int y = 0; y < size; ++y) {
                DWORD* row = reinterpret_cast<DWORD*>(d->GetPixelAddress(0, y));
                for (int x = 0; x < size; ++x) {
                    // Runs from 160 to 254, so the shift by 8 below can only darken the tint and
                    // no channel overflows. With size 128 at (5, 3): 160 + 6 + 1 = 167, which
                    // turns a red of 230 into 150.
                    const int shade = 160 + ((x ^ y) & 31) + (y * 64) / size;
                    const int r = (GetRValue(tint) * shade) >> 8, g = (GetGValue(tint) * shade) >> 8,
                              b = (GetBValue(tint) * shade) >> 8;
                    row[x] = ((DWORD)r << 16) | ((DWORD)g << 8) | (DWORD)b;
                }
            }
    }
    // GDI starts only here, after the block above has ended the pixel lock.
    HBITMAP bitmap = Bitmap(s.Get());
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    // The filled shape: a white disc with a dark ring.
    HBRUSH fill = CreateSolidBrush(RGB(250, 250, 245));
    HPEN ring = CreatePen(PS_SOLID, 3, RGB(30, 30, 40));
    HGDIOBJ oldBrush = SelectObject(dc, fill);
    HGDIOBJ oldPen = SelectObject(dc, ring);
    Ellipse(dc, size / 4, size / 6, size * 3 / 4, size * 2 / 3);
    // The brush and pen must leave the DC before they are deleted, as GDI does not delete a
    // selected object properly.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(fill);
    DeleteObject(ring);
    // The text: the card's number and name.
    char text[32];
    std::snprintf(text, sizeof(text), "Card %d", index + 1);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(20, 20, 30));
    LOGFONTA lf{};
    // A negative height asks for the character height, not the cell height. Size 120 gives 15;
    // size 64 would give 8 and is raised to 10.
    lf.lfHeight = -(size / 8 > 10 ? size / 8 : 10);
    lf.lfWeight = 700;
    std::strcpy(lf.lfFaceName, "Liberation Sans");
    HFONT font = CreateFontIndirectA(&lf);
    HGDIOBJ oldFont = SelectObject(dc, font);
    ExtTextOutA(dc, size / 10, size - size / 4, 0, nullptr, text, (UINT)std::strlen(text), nullptr);
    SelectObject(dc, oldFont);
    DeleteObject(font);
    // Takes the surface's bitmap out of the DC before the DC goes; the bitmap lives on in s.
    SelectObject(dc, old);
    DeleteDC(dc);
    return s;
}

// ---- the scene ----

KvScreenDemoScene::KvScreenDemoScene(IKvGfxDrawContextParent* parent, IKvGfxSession* owner, const KvRect& area,
                                     int cards, int cardSize)
    : m_area(area), m_cardSize(cardSize)
{
    KvDemoPicture* background = new KvDemoPicture(parent, owner, MakeBackground(area), true);
    background->SetZOrder(200, true);
    m_items.push_back(background);
    for (int i = 0; i < cards; ++i) {
        KvDemoPicture* card = new KvDemoPicture(parent, owner, MakeCard(i, cardSize), true);
        // Each card has its own value, 100 for the first and 99 for the next, so overlapping cards
        // never tie.
        card->SetZOrder((SHORT)(100 - i), true);
        m_items.push_back(card);
    }
    SetFrame(0);
}

KvScreenDemoScene::~KvScreenDemoScene()
{
    Close();
}

// Clearing the list makes a second call harmless, such as the destructor's after an explicit
// Close. SetFrame then has nothing to move.
void KvScreenDemoScene::Close()
{
    for (KvDemoPicture* item : m_items) {
        item->Close();
        item->Release();
    }
    m_items.clear();
}

// The sine and cosine keep a card between 5% and 95% of the free space, which counts as zero if
// the card is larger than the area. The speeds depend on i, so the cards drift apart. In a 640 x
// 480 area at the origin, card 0 of size 128 starts at (256, 334).
KvPoint KvScreenDemoScene::Position(const KvRect& area, int cardSize, int i, int frame)
{
    const int w = area.Width() - cardSize, h = area.Height() - cardSize;
    const double t = frame * 0.05 + i * 0.7;
    const double x = (0.5 + 0.45 * std::sin(t * (1.0 + 0.13 * i))) * (w > 0 ? w : 0);
    const double y = (0.5 + 0.45 * std::cos(t * (0.8 + 0.11 * i))) * (h > 0 ? h : 0);
    return KvPoint(area.left + (LONG)x, area.top + (LONG)y);
}

void KvScreenDemoScene::SetFrame(int frame)
{
    // Starts at 1 to leave the background in place; item i is card i - 1.
    for (size_t i = 1; i < m_items.size(); ++i) {
        const KvPoint p = CardPosition((int)i - 1, frame);
        m_items[i]->MoveTo(KvFloatPoint((float)p.x, (float)p.y));
    }
}

// ---- the cursor ----

KvDemoArrow::KvDemoArrow()
{
    const int w = 13, h = 20;
    m_picture = NewDib(KvRect(0, 0, w, h), true);
    KvInterfacePtr<IKvAlphaSurface> alpha = m_picture->GetAlphaSurface();
    if (alpha)
        alpha->FillRect(KvRect(0, 0, w, h), 0);
    // The whole rectangle is dark and the alpha rows below cut out the arrow; what the white
    // leaves uncovered becomes the outline.
    m_picture->FillRectSolid(KvRect(0, 0, w, h), RGB(10, 10, 10));
    for (int y = 0; y < h; ++y) {
        // The arrow widens by one pixel a row down to its barb, then keeps a narrow tail.
        const int width = y < 14 ? y + 1 : (y < 18 ? 4 : 3);
        const int left = y < 14 ? 0 : 3 + (y - 14) / 2;
        if (alpha)
            alpha->FillRect(KvRect(left, y, left + width, y + 1), 255);
        // Row 5 is six pixels wide: columns 1 to 4 turn white, 0 and 5 stay dark. The first two
        // rows and the last stay dark throughout, closing the outline.
        if (width > 2 && y > 1 && y < h - 1)
            m_picture->FillRectSolid(KvRect(left + 1, y, left + width - 1, y + 1), RGB(255, 255, 255));
    }
}

bool KvDemoArrow::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<IKvGfxCursorImage>(this, iid, IID_IKvGfxCursorImage, out))
        return true;
    return KvUnknown::QueryInterface(iid, out);
}

void KvDemoArrow::Draw(IKvGfxDrawTarget* target, const KvRect& sourceRect, const KvMatrixList& transform,
                       KvGfxDrawParams& params)
{
    // The blit takes a pointer to a list it could change, so it gets a copy of the caller's const
    // one.
    KvMatrixList matrices = transform;
    m_picture->BlitTransformedEx(target, &sourceRect, &matrices, &params, 0);
}
