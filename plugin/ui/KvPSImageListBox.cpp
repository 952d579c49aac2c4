/*
 * Measures and draws the items of an owner-drawn list of effects, each as a thumbnail or else as
 * centred text. MeasureItem reads the item data as the item's text and finds the effect by that
 * name, while DrawItem reads it as the effect pointer itself. The item data must therefore be set
 * to the effect after the item is measured and before it is drawn. Both take the thumbnail from
 * the module's resources by the effect's id.
 */
#include "plugin/ui/KvPSImageListBox.h"

#include "plugin/headline/KvPSTextEffect.h"
#include "plugin/ui/KvCtlResources.h"
#include "plugin/ui/KvPSEffectSource.h"

#include <cstring>

namespace {

// The effect of the list's category named text (case-sensitive), asked of the application's
// effects, else the last one looked at; null when the category has none or there is no source.
KvPSTextEffect* FindEffect(const CString& key, const char* text)
{
    auto* app = dynamic_cast<KvPSEffectSource*>(AfxGetApp());
    if (!app)
        return nullptr;
    KvPSTextEffect* effect = nullptr;
    KvPosition pos = app->GetFirstEffect(key);
    // An unknown key gives a null first position, so the loop is not entered. That matters because
    // GetNextEffect leaves the position unmoved for such a key.
    while (pos) {
        effect = app->GetNextEffect(pos, key);
        if (effect && strcmp(effect->GetDisplayName().GetText(), text) == 0)
            break;
    }
    return effect;
}

}  // namespace

KvPSImageListBox::KvPSImageListBox() = default;

KvPSImageListBox::~KvPSImageListBox() = default;

void KvPSImageListBox::MeasureItem(LPMEASUREITEMSTRUCT measure)
{
    measure->itemHeight = kDefaultItemHeight;
    // FindEffect compares with strcmp, which needs a real string, so null item data becomes an
    // empty text.
    const char* text = measure->itemData ? (const char*)measure->itemData : "";
    const KvPSTextEffect* effect = FindEffect(m_categoryKey, text);
    if (!effect || effect->GetThumbnailId() == 0)
        return;
    CBitmap bitmap;
    // Attach fails on a null handle, so a thumbnail that cannot be loaded leaves the default
    // height.
    if (!bitmap.Attach(KvCtlLoadBitmap((UINT)effect->GetThumbnailId())))
        return;
    BITMAP info{};
    // A thumbnail 40 pixels high gives an item of 42: one pixel above it, where DrawItem starts,
    // and one below.
    if (bitmap.GetBitmap(&info))
        measure->itemHeight = (UINT)((info.bmHeight < 0 ? -info.bmHeight : info.bmHeight) + kThumbnailMargin);
}

void KvPSImageListBox::DrawItem(LPDRAWITEMSTRUCT draw)
{
    const auto* effect = (const KvPSTextEffect*)draw->itemData;
    // The item number is -1 when an empty list is asked to show its focus; there is no effect to
    // draw then.
    if (!effect || draw->itemID == (UINT)-1)
        return;
    CDC* dc = CDC::FromHandle(draw->hDC);
    const CRect item(draw->rcItem);
    const bool selected = (draw->itemState & ODS_SELECTED) != 0;
    const COLORREF background = GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
    CBitmap bitmap;
    BITMAP info{};
    if (effect->GetThumbnailId() != 0 && bitmap.Attach(KvCtlLoadBitmap((UINT)effect->GetThumbnailId())) &&
        bitmap.GetBitmap(&info)) {
        const int height = info.bmHeight < 0 ? -info.bmHeight : info.bmHeight;
        const int x = (item.Width() - info.bmWidth) / 2;
        const int y = item.top + 1;
        // The item's edges beside the thumbnail in the face colour they have always shown, so
        // that a focus mark drawn there before is gone.
        const HBRUSH edge = GetSysColorBrush(COLOR_3DFACE);
        const RECT edges[] = {{item.left, item.top, item.right, y},
                              {item.left, y + height, item.right, item.bottom},
                              {item.left, y, item.left + x, y + height},
                              {item.left + x + info.bmWidth, y, item.right, y + height}};
        // A thumbnail as wide as the item leaves the side rectangles empty, and a wider one turns
        // them inside out; both are skipped.
        for (const RECT& e : edges)
            if (e.left < e.right && e.top < e.bottom)
                ::FillRect(draw->hDC, &e, edge);
        CImageList images;
        bool drawn = false;
        // Add answers the index of the new image, which is 0 in a fresh list and -1 on failure.
        if (images.Create(info.bmWidth, height, ILC_COLOR24, 1, 1) && images.Add(&bitmap, CLR_NONE) == 0) {
            images.SetBkColor(background);
            // ILD_SELECTED blends the image with the system's highlight colour, which is what
            // marks a selected thumbnail.
            drawn = images.Draw(dc, 0, CPoint(x, y), selected ? ILD_SELECTED : ILD_NORMAL) != FALSE;
        }
        // Without the image list, a selected thumbnail is drawn with its white pixels left out, so
        // that the highlight shows through them; an unselected one is copied as it is.
        if (!drawn) {
            if (selected) {
                dc->FillSolidRect(&item, background);
                DrawTransparentBitmap(&bitmap, info.bmWidth, height, dc, x, y, RGB(255, 255, 255));
            } else {
                CDC memory;
                memory.CreateCompatibleDC(dc);
                CBitmap* old = memory.SelectObject(&bitmap);
                dc->BitBlt(x, y, info.bmWidth, height, &memory, 0, 0, SRCCOPY);
                memory.SelectObject(old);
            }
        }
    } else {
        dc->FillSolidRect(&item, background);
        const COLORREF oldText = dc->SetTextColor(GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        const int oldMode = dc->SetBkMode(TRANSPARENT);
        CRect text = item;
        dc->DrawText(effect->GetDisplayName().GetText(), &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        dc->SetBkMode(oldMode);
        dc->SetTextColor(oldText);
    }
    // The item the arrows move from, while the list has the focus, as the platform's lists mark it.
    if (draw->itemState & ODS_FOCUS)
        dc->DrawFocusRect(&item);
}

// Works by XOR, AND, XOR. With a screen byte F0 and an image byte 3C, the first XOR gives CC. For
// a key pixel the mask keeps CC, and the second XOR restores F0; for any other pixel the mask
// clears it to 0, and the second XOR leaves 3C.
void KvPSImageListBox::DrawTransparentBitmap(CBitmap* bitmap, int width, int height, CDC* dc, int x, int y,
                                             COLORREF key)
{
    // Copying a one-bit mask to a colour device context turns 1 into the background colour and 0
    // into the text colour. The AND step needs these to be white and black.
    const COLORREF oldBack = dc->SetBkColor(RGB(255, 255, 255));
    const COLORREF oldText = dc->SetTextColor(RGB(0, 0, 0));
    CDC image, mask;
    image.CreateCompatibleDC(dc);
    mask.CreateCompatibleDC(dc);
    CBitmap* oldImage = image.SelectObject(bitmap);
    CBitmap monochrome;
    monochrome.CreateBitmap(width, height, 1, 1, nullptr);
    CBitmap* oldMask = mask.SelectObject(&monochrome);
    // Key pixels become 1 in the mask, the others 0.
    const COLORREF imageBack = image.SetBkColor(key);
    mask.BitBlt(0, 0, width, height, &image, 0, 0, SRCCOPY);
    image.SetBkColor(imageBack);
    dc->BitBlt(x, y, width, height, &image, 0, 0, SRCINVERT);
    dc->BitBlt(x, y, width, height, &mask, 0, 0, SRCAND);
    dc->BitBlt(x, y, width, height, &image, 0, 0, SRCINVERT);
    // The old bitmaps go back before the locals are destroyed, since a bitmap still selected
    // cannot be deleted.
    mask.SelectObject(oldMask);
    image.SelectObject(oldImage);
    dc->SetTextColor(oldText);
    dc->SetBkColor(oldBack);
}
