// The font combo box: every font family of the font manager, each listed in its own regular
// font. Samples are made lazily: at draw time only when the font is loaded already, otherwise
// one per 10 ms tick of the sample timer while the list is dropped down.
#pragma once

#include "plugin/ui/KvFontCtrlItem.h"

#include <functional>

// The shared 24-bit surface the list items are drawn on before they go to the screen.
class KvFontSampleSurface {
public:
    KvFontSampleSurface(int width, int height);
    IKvDIBSurface* GetSurface() const { return m_surface.Get(); }
    // Fills the surface with the colour (0 clears every byte).
    void Clear(COLORREF colour);
    const KvRect* GetRect() const;

private:
    KvInterfacePtr<IKvDIBSurface> m_surface;
};

class KvComboFontCtrl : public CComboBox {
public:
    explicit KvComboFontCtrl(IKvTextFontMan* fontManager);
    ~KvComboFontCtrl() override;

    // Fills the list once (a template without the owner-draw-variable and has-strings styles
    // gets them on the first call and is filled by the next).
    void Init();
    bool IsInitialised() const { return m_initialised != 0; }
    bool IsTimerRunning() const { return m_timerId != (UINT_PTR)-1; }
    IKvTextFont* GetFallbackFont() const { return m_fallbackFont.Get(); }
    KvFontCtrlItem* GetItem(int index);
    // The families the list is filled with, in the manager's order: an item for each family with
    // a regular upright font that has a name (samples of names the font cannot show start in the
    // fallback font). Each is handed to take while it lives; take adds a reference to keep it.
    static void ForEachListedFamily(IKvTextFontMan* fontManager, IKvTextFont* fallbackFont,
                                    const std::function<void(KvFontCtrlItem*)>& take);

    void DrawItem(LPDRAWITEMSTRUCT item) override;
    void MeasureItem(LPMEASUREITEMSTRUCT item) override;
    int CompareItem(LPCOMPAREITEMSTRUCT item) override;
    void DeleteItem(LPDELETEITEMSTRUCT item) override;

    static constexpr UINT_PTR kSampleTimer = 50;
    static constexpr int kRowHeight = 22;
    // The open list's width: wide enough for the long family names.
    static constexpr int kDroppedWidth = 300;
    // The selection field's height, that of the dialog's other combo boxes beside it.
    static constexpr int kFieldHeight = 18;
    static constexpr UINT kDeferredInit = WM_APP + 0x141;

protected:
    void PreSubclassWindow() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    void EnsureFallbackFont();
    void StartTimer();
    void OnTimerTick();
    HWND ListWindow();

    BYTE m_initialised = 0;
    KvFontSampleSurface* m_surface = nullptr;
    UINT_PTR m_timerId = (UINT_PTR)-1;
    COLORREF m_selectionColour = 0;
    KvInterfacePtr<IKvTextFont> m_fallbackFont;
    KvInterfacePtr<IKvTextFontMan> m_fontManager;
};
