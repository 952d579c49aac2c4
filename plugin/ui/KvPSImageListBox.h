// The main dialog's effect list: an owner-drawn list box (variable heights, with strings) whose
// items are the effects of one category, each drawn as its thumbnail bitmap from the module's
// resources, or as its name when it has none. Item data: the catalogue's KvPSTextEffect*. The
// effect behind an item being measured is looked up in the application (a KvPSEffectSource).
#pragma once

#include "plugin/ui/KvAfx.h"

class KvPSTextEffect;

class KvPSImageListBox : public CListBox {
public:
    KvPSImageListBox();
    ~KvPSImageListBox() override;

    // The catalogue key whose effects are listed (the items are added by the dialog).
    void SetCategory(const CString& key) { m_categoryKey = key; }
    const CString& GetCategory() const { return m_categoryKey; }

    void MeasureItem(LPMEASUREITEMSTRUCT measure) override;
    void DrawItem(LPDRAWITEMSTRUCT draw) override;

    // Draws the bitmap at (x, y) with every pixel of colour key left transparent.
    static void DrawTransparentBitmap(CBitmap* bitmap, int width, int height, CDC* dc, int x, int y, COLORREF key);

    // Item height without a thumbnail, and what a thumbnail adds to its bitmap's height.
    static constexpr int kDefaultItemHeight = 43;
    static constexpr int kThumbnailMargin = 2;

protected:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override { return CListBox::PreCreateWindow(cs); }

private:
    CString m_categoryKey;
};
