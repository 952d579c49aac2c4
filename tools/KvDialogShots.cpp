// The filter's dialog for a person to look at, and for the real-window test to aim at:
//   KvDialogShots shots OUTDIR     writes dialog.png, colour-popup.png, font-list.png,
//                                  file-dialog.png, about.png and link-failure.png (the fonts
//                                  link where no program opens it) of the dialog over a sample
//                                  image
//   KvDialogShots positions        prints where the real window's dialog has its headline field,
//                                  the fonts link, the lists and their first two items as it opens, a
//                                  category, an effect of it, OK and the font list (screen = window
//                                  coordinates), and the rectangles of the headline box and of the
//                                  preview's client area
//   KvDialogShots headline FAMILY TEXT OUT.png
//                                  writes the headline box of the dialog opened with that font and
//                                  headline (UTF-8), as the real window shows it after the first apply
// The plug-in runs in process on the headless screen of the real window's size, through the
// real host, with its settings in a registry of its own.
#include "host/KvFilterHost.h"
#include "host/KvHostHeadline.h"
#include "plugin/app/KvPSTextDialog.h"
#include "plugin/app/KvPSTextPlugin.h"
#include "plugin/headline/KvPSTextEffect.h"
#include "platform/ui/KvUiDisplay.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>

namespace {

// The category and the effect the real-window test chooses.
const char kCategory[] = "Metallic";
const int kEffectIndex = 1;

class ScriptedPlugin : public KvPSTextPlugin {
public:
    std::deque<std::function<void(KvPSTextDialog&)>> steps;

protected:
    bool MakesDialogUnseen() const override { return true; }
    void PrepareDialog(KvPSTextDialog& dialog, bool) override
    {
        KvUiSetIdleScript([this, &dialog] {
            if (steps.empty())
                return false;
            auto step = std::move(steps.front());
            steps.pop_front();
            step(dialog);
            return true;
        });
    }
};

KvHostImage SampleImage(int32 w, int32 h)
{
    KvHostImage image;
    image.Allocate(w, h, 3);
    for (int32 y = 0; y < h; ++y)
        for (int32 x = 0; x < w; ++x) {
            uint8_t* p = image.Row(y) + (size_t)x * 3;
            const double dx = x - w / 2.0, dy = y - h / 2.0;
            const double d = std::sqrt(dx * dx + dy * dy) / (0.45 * h);
            const double disc = d < 1 ? 1 - d * d : 0;
            p[0] = (uint8_t)(120 + 100 * x / w);
            p[1] = (uint8_t)(150 + 80 * disc);
            p[2] = (uint8_t)(230 - 90 * y / h);
        }
    return image;
}

CPoint CentreOf(CWnd* window)
{
    CRect r;
    window->GetWindowRect(&r);
    return r.CenterPoint();
}

// The list is not scrolled: the items named here are in its first page, as in the real window.
CPoint ListItemCentre(CWnd* list, int index)
{
    RECT r{};
    list->SendMessage(LB_GETITEMRECT, (WPARAM)index, (LPARAM)&r);
    CPoint p((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    list->ClientToScreen(&p);
    return p;
}

void Click(CPoint p)
{
    KvUiMovePointer(p.x, p.y);
    KvUiClick(p.x, p.y);
}

int IndexOf(CWnd* list, const char* text)
{
    return (int)list->SendMessage(LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)text);
}

void ChooseCategoryAndEffect(KvPSTextDialog& d)
{
    CWnd* categories = d.GetDlgItem(1027);
    Click(ListItemCentre(categories, IndexOf(categories, kCategory)));
    Click(ListItemCentre(d.GetDlgItem(1013), kEffectIndex));
}

bool Shot(const std::string& path, HWND window = nullptr)
{
    KvUiPump();
    if (!KvUiSaveScreenshot(window, path.c_str())) {
        fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

int Run(ScriptedPlugin& app)
{
    KvHostImage image = SampleImage(420, 260);
    KvFilterHost host(image);
    struct Entry {
        static KvPSFilter*& Target()
        {
            static KvPSFilter* target = nullptr;
            return target;
        }
        static void Call(int16 selector, FilterRecord* record, int32* data, int16* result)
        {
            Target()->Dispatch(selector, record, data, result);
        }
    };
    Entry::Target() = &app;
    return host.Run(&Entry::Call);
}

int Shots(ScriptedPlugin& app, const std::string& folder)
{
    std::filesystem::create_directories(folder);
    bool ok = true;
    app.steps.push_back([](KvPSTextDialog&) { KvUiAdvanceClock(250); });
    app.steps.push_back([&](KvPSTextDialog& d) {
        CWnd* headline = d.GetDlgItem(1034);
        Click(CentreOf(headline));
        KvUiKey(VK_END);
        KvUiKey(VK_HOME, {VK_SHIFT});
        KvUiType("Lumvero");
        KvUiAdvanceClock(300);
        ChooseCategoryAndEffect(d);
        ok &= Shot(folder + "/dialog.png", d.m_hWnd);
        // The colour popup of the first colour.
        Click(CentreOf(d.GetDlgItem(1019)));
    });
    app.steps.push_back([&](KvPSTextDialog&) {
        ok &= Shot(folder + "/colour-popup.png");
        KvUiKey(VK_ESCAPE);
    });
    app.steps.push_back([&](KvPSTextDialog& d) {
        auto* families = static_cast<CComboBox*>(d.GetDlgItem(1015));
        families->SetFocus();
        families->ShowDropDown(TRUE);
        for (int i = 0; i < 60; ++i)
            KvUiAdvanceClock(10);
        ok &= Shot(folder + "/font-list.png");
        KvUiKey(VK_ESCAPE);
    });
    app.steps.push_back([&](KvPSTextDialog& d) {
        // A custom-image effect shows the group with Browse.
        CWnd* categories = d.GetDlgItem(1027);
        Click(ListItemCentre(categories, IndexOf(categories, "Custom")));
        Click(CentreOf(d.GetDlgItem(1043)));
    });
    app.steps.push_back([&](KvPSTextDialog&) {
        ok &= Shot(folder + "/file-dialog.png");
        KvUiKey(VK_ESCAPE);
    });
    app.steps.push_back([&](KvPSTextDialog& d) {
        ok &= Shot(folder + "/dialog-custom.png", d.m_hWnd);
        Click(CentreOf(d.GetDlgItem(1054)));
    });
    app.steps.push_back([&](KvPSTextDialog&) {
        ok &= Shot(folder + "/about.png");
        KvUiKey(VK_ESCAPE);
    });
    app.steps.push_back([&](KvPSTextDialog& d) {
        // "Need more fonts?" where no program opens web addresses: Shots runs with a PATH that
        // holds no opener and settings that register none.
        Click(CentreOf(d.GetDlgItem(1033)));
    });
    app.steps.push_back([&](KvPSTextDialog&) {
        ok &= Shot(folder + "/link-failure.png");
        KvUiKey(VK_RETURN);
    });
    app.steps.push_back([&](KvPSTextDialog& d) { Click(CentreOf(d.GetDlgItem(IDCANCEL))); });
    Run(app);
    return ok ? 0 : 1;
}

int Positions(ScriptedPlugin& app)
{
    app.steps.push_back([](KvPSTextDialog&) { KvUiAdvanceClock(250); });
    app.steps.push_back([&](KvPSTextDialog& d) {
        // The category list and the effect list (their client areas) and their first two items as
        // the dialog opens.
        for (int id : {1027, 1013}) {
            CWnd* list = d.GetDlgItem(id);
            CRect r;
            list->GetClientRect(&r);
            list->ClientToScreen(&r);
            printf("list %d %d %d %d %d\n", id, (int)r.left, (int)r.top, (int)r.right, (int)r.bottom);
            for (int i = 0; i < 2; ++i) {
                list->SendMessage(LB_GETITEMRECT, (WPARAM)i, (LPARAM)&r);
                list->ClientToScreen(&r);
                printf("item %d %d %d %d %d %d\n", id, i, (int)r.left, (int)r.top, (int)r.right, (int)r.bottom);
            }
        }
        CWnd* categories = d.GetDlgItem(1027);
        const int category = IndexOf(categories, kCategory);
        const CPoint c = ListItemCentre(categories, category);
        Click(c);
        CWnd* effects = d.GetDlgItem(1013);
        const CPoint e = ListItemCentre(effects, kEffectIndex);
        auto* effect = static_cast<KvPSTextEffect*>(
            (void*)effects->SendMessage(LB_GETITEMDATA, (WPARAM)kEffectIndex, 0));
        const CPoint h = CentreOf(d.GetDlgItem(1034)), ok = CentreOf(d.GetDlgItem(IDOK));
        const CPoint link = CentreOf(d.GetDlgItem(1033));
        printf("headline %d %d\n", (int)h.x, (int)h.y);
        printf("fontslink %d %d\n", (int)link.x, (int)link.y);
        printf("category %d %d %s\n", (int)c.x, (int)c.y, kCategory);
        printf("effect %d %d %s\n", (int)e.x, (int)e.y, effect ? (const char*)effect->GetDisplayName() : "");
        printf("ok %d %d\n", (int)ok.x, (int)ok.y);
        CRect box;
        d.GetDlgItem(1034)->GetWindowRect(&box);
        printf("headlinebox %d %d %d %d\n", (int)box.left, (int)box.top, (int)box.right, (int)box.bottom);
        const CPoint fonts = CentreOf(d.GetDlgItem(1015));
        printf("fonts %d %d\n", (int)fonts.x, (int)fonts.y);
        CRect pane;
        d.GetDlgItem(1021)->GetClientRect(&pane);
        d.GetDlgItem(1021)->ClientToScreen(&pane);
        printf("preview %d %d %d %d\n", (int)pane.left, (int)pane.top, (int)pane.right, (int)pane.bottom);
        Click(CentreOf(d.GetDlgItem(IDCANCEL)));
    });
    Run(app);
    return 0;
}

int Headline(ScriptedPlugin& app, const std::string& family, const std::string& text, const std::string& path)
{
    // The look as lumvero --font and --text store it: the headline in the font's code page.
    std::string bytes, error;
    if (!KvHostHeadlineBytes(text, KvFindHostHeadlineFont(family, 4), bytes, error)) {
        fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    app.WriteProfileString("Settings", "Current Font Family", family.c_str());
    app.WriteProfileString("Settings", "Current Text", bytes.c_str());
    bool ok = false;
    app.steps.push_back([](KvPSTextDialog&) { KvUiAdvanceClock(250); });
    app.steps.push_back([&](KvPSTextDialog& d) {
        ok = Shot(path, d.GetDlgItem(1034)->m_hWnd);
        Click(CentreOf(d.GetDlgItem(IDCANCEL)));
    });
    Run(app);
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (!((mode == "shots" && argc == 3) || (mode == "positions" && argc == 2) || (mode == "headline" && argc == 5))) {
        fprintf(stderr, "usage: %s shots OUTDIR | positions | headline FAMILY TEXT OUT.png\n", argv[0]);
        return 2;
    }
    // Settings of its own: the user's look is neither read nor changed.
    char scratch[] = "/tmp/kvdialogshots-XXXXXX";
    if (!mkdtemp(scratch)) {
        perror("mkdtemp");
        return 1;
    }
    setenv("KV_REGISTRY_DIR", scratch, 1);
    // No program opens the links clicked here: the desktop's opener is looked for on PATH.
    setenv("PATH", scratch, 1);
    unsetenv("KV_UI_DISPLAY");
    KvUiOpenHeadless(KvPSTextPlugin::kDialogScreenWidth, KvPSTextPlugin::kDialogScreenHeight);
    int result = 1;
    {
        ScriptedPlugin app;
        if (app.InitInstance()) {
            result = mode == "shots"      ? Shots(app, argv[2])
                     : mode == "headline" ? Headline(app, argv[2], argv[3], argv[4])
                                          : Positions(app);
            app.ExitInstance();
        }
    }
    std::filesystem::remove_all(scratch);
    return result;
}
