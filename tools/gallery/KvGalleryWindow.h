// The gallery's window: every control of the control library in its states, and a panel drawn
// with the library's drawing routines.
#pragma once

#include "plugin/ui/KvBitmapButton2.h"
#include "plugin/ui/KvColourSelector.h"
#include "plugin/ui/KvComboBox.h"
#include "plugin/ui/KvComboFontCtrl.h"
#include "plugin/ui/KvCustomButton.h"
#include "plugin/ui/KvHyperLink.h"
#include "plugin/ui/KvStatic.h"

#include <memory>
#include <string>
#include <vector>

struct KvGalleryOptions {
    bool window = false;      // the SDL2 display instead of the headless screen
    bool plain = false;       // popups left closed (the Xvfb comparison)
    bool xvfbEvents = false;  // apply the Xvfb test's steps through scripted input
    std::string out = "out/controls.png";
    std::string shot;  // --window: the screenshot F12 writes
};

// The panel that shows the drawing routines.
class KvRoutinesPanel : public CWnd {
protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Paint(CDC* dc);
};

class KvGalleryWindow : public CWnd {
public:
    explicit KvGalleryWindow(IKvTextFontMan* fonts);
    ~KvGalleryWindow() override;
    bool Build(int x, int y);

    // Where the parts of the window are, in screen coordinates, for the scripted steps.
    KvColourSelector& OpenSelector() { return *m_openSelector; }
    KvComboFontCtrl& FontCombo() { return m_fontCombo; }
    KvCustomButton& FocusedButton() { return m_push[3]; }
    KvHyperLink& HoveredLink() { return m_links[1]; }
    KvCustomButton& CheckBox(int i) { return m_checks[i]; }
    KvColourSelector& Selector(int i) { return *m_selectors[(size_t)i]; }

    static constexpr int kWidth = 880;
    static constexpr int kHeight = 640;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Label(const char* text, int x, int y, int width = 400);
    template <class T>
    bool Place(T& control, const char* text, DWORD style, const CRect& rect, int id);

    std::vector<std::unique_ptr<CStatic>> m_labels;
    KvCustomButton m_push[5];
    KvCustomButton m_checks[6];
    KvBitmapButton2 m_swaps[6];
    KvComboBox m_combos[3];
    KvStatic m_statics[2];
    KvHyperLink m_links[3];
    std::vector<std::unique_ptr<KvColourSelector>> m_selectors;
    KvColourSelector* m_openSelector = nullptr;
    KvComboFontCtrl m_fontCombo;
    KvRoutinesPanel m_routines;
};
