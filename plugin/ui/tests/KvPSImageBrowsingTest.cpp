// The image browsing controls: the effect list drawing the module's thumbnails (or the name),
// the preview pane fitting, flattening and refusing pictures, and the file dialog's pane
// following the user's selection.
#include "plugin/ui/KvPSFileImagePreviewControl.h"
#include "plugin/ui/KvPSImageFileDialog.h"
#include "plugin/ui/KvPSImageListBox.h"
#include "plugin/ui/KvCtlResources.h"
#include "plugin/ui/tests/KvCtlTestSupport.h"

#include "KvImage/KvImageFileWriter.h"
#include "KvImage/KvImageFormat.h"
#include "platform/ui/KvUiDisplay.h"
#include "platform/win32/tests/KvWinTestFolder.h"
#include "plugin/effects/KvPSTextEffectCatalogue.h"
#include "plugin/headline/KvPSTextEffect.h"
#include "plugin/ui/KvPSEffectSource.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace {

// Writes a picture whose pixel (x, y) is colour(x, y), 0xAARRGGBB (alpha kept at 32 bits).
void WritePicture(const std::string& path, LONG w, LONG h, int bits, std::function<uint32_t(LONG, LONG)> colour)
{
    KvImageFileWriter writer(w, h, bits, [&](LONG y, BYTE* row) {
        for (LONG x = 0; x < w; ++x) {
            const uint32_t c = colour(x, y);
            BYTE* p = row + x * (bits / 8);
            p[0] = BYTE(c), p[1] = BYTE(c >> 8), p[2] = BYTE(c >> 16);
            if (bits == 32)
                p[3] = BYTE(c >> 24);
        }
    });
    writer.SetAlpha(bits == 32);  // the fourth byte is alpha
    ASSERT_TRUE(writer.Save(path.c_str())) << path;
}

constexpr COLORREF kLeft = RGB(200, 40, 40), kRight = RGB(40, 40, 200), kOpaque = RGB(10, 120, 10);

// The fixtures: a 200 x 100 picture, red left half and blue right half; a 100 x 100 one whose
// left half is transparent; a file that only begins like a PNG.
struct Pictures {
    KvWinTestFolder folder;
    std::string wide = folder.Sub("wide.png"), half = folder.Sub("half.png"), bad = folder.Sub("bad.png");
    Pictures()
    {
        WritePicture(wide, 200, 100, 24, [](LONG x, LONG) { return x < 100 ? 0xC82828u : 0x2828C8u; });
        WritePicture(half, 100, 100, 32, [](LONG x, LONG) { return x < 50 ? 0x00FF00FFu : 0xFF0A780Au; });
        std::ofstream(bad, std::ios::binary) << "\x89PNG\r\n\x1a\n\0\0\0\rIHDR broken";
    }
};

COLORREF Face()
{
    return (*KvSysColourTable::Get())[KvSysColourTable::Face];
}

// The screen pixel at a client point of a window.
COLORREF ClientPixel(CWnd* window, int x, int y)
{
    CPoint p(x, y);
    window->ClientToScreen(&p);
    return KvTestScreenPixel(p.x, p.y);
}

TEST(PreviewPaneTest, APictureIsFittedCentredInsideTheFrameAndTransparencyShowsTheFace)
{
    Pictures pictures;
    KvTestParent parent;
    KvPSFileImagePreviewControl pane;
    ASSERT_TRUE(pane.CreateEx(0, KvCtlWindowClass(0), "", WS_CHILD | WS_VISIBLE, 20, 20, 150, 100, parent.m_hWnd,
                              nullptr));
    pane.SetFile(pictures.wide.c_str());
    KvTestPump();
    ASSERT_NE(pane.GetImage(), nullptr);
    // Inside the 2-pixel frame: 146 x 96, reduced to 2 : 1 and centred: rows 13 .. 85.
    EXPECT_EQ(pane.GetImage()->GetWidth(), 146);
    EXPECT_EQ(std::abs(pane.GetImage()->GetHeight()), 73);
    EXPECT_EQ(ClientPixel(&pane, 30, 50), kLeft);
    EXPECT_EQ(ClientPixel(&pane, 120, 50), kRight);
    EXPECT_EQ(ClientPixel(&pane, 30, 13), kLeft);
    EXPECT_EQ(ClientPixel(&pane, 30, 12), Face());
    EXPECT_EQ(ClientPixel(&pane, 30, 86), Face());
    EXPECT_EQ(ClientPixel(&pane, 30, 85), kLeft);
    EXPECT_NE(ClientPixel(&pane, 0, 0), Face());  // the sunken frame's shadow

    // Transparent pixels take the face colour; the opaque half keeps its own.
    pane.SetFile(pictures.half.c_str());
    KvTestPump();
    ASSERT_NE(pane.GetImage(), nullptr);
    EXPECT_EQ(pane.GetImage()->GetWidth(), 96);
    EXPECT_EQ(ClientPixel(&pane, 45, 50), Face());
    EXPECT_EQ(ClientPixel(&pane, 100, 50), kOpaque);

    // A malformed file leaves only the frame, whatever was shown before.
    pane.SetFile(pictures.bad.c_str());
    KvTestPump();
    EXPECT_EQ(pane.GetImage(), nullptr);
    for (int x = 3; x < 147; x += 8)
        for (int y = 3; y < 97; y += 8)
            ASSERT_EQ(ClientPixel(&pane, x, y), Face()) << x << "," << y;
    pane.SetFile(pictures.folder.Sub("missing.png").c_str());
    EXPECT_EQ(pane.GetImage(), nullptr);
    // A named pipe of a picture's name shows nothing at once (the alarm ends a wait for a writer).
    const std::string pipe = pictures.folder.Sub("pipe.png");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
    pane.SetFile(pictures.wide.c_str());
    alarm(60);
    pane.SetFile(pipe.c_str());
    alarm(0);
    EXPECT_EQ(pane.GetImage(), nullptr);
}

// A list item of the file dialog clicked, as the user does.
void ClickFile(const char* name)
{
    HWND dialog = ::FindWindow(nullptr, "Open");
    HWND list = ::GetDlgItem(dialog, lst1);
    const int i = (int)::SendMessage(list, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)name);
    ASSERT_GE(i, 0) << name;
    RECT r{};
    ::SendMessage(list, LB_GETITEMRECT, i, (LPARAM)&r);
    POINT p{r.left + 20, (r.top + r.bottom) / 2};
    ::ClientToScreen(list, &p);
    KvUiClick(p.x, p.y, 0, false);
}

// The names the file dialog's list shows, folders and files.
std::set<std::string> ListedNames()
{
    HWND list = ::GetDlgItem(::FindWindow(nullptr, "Open"), lst1);
    std::set<std::string> names;
    const int count = (int)::SendMessage(list, LB_GETCOUNT, 0, 0);
    for (int i = 0; i < count; ++i) {
        char name[MAX_PATH] = "";
        ::SendMessage(list, LB_GETTEXT, i, (LPARAM)name);
        names.insert(name);
    }
    return names;
}

TEST(ImageFileDialogTest, ThePreviewFollowsTheSelectedFile)
{
    Pictures pictures;
    // Beside the pictures: a bitmap named in capitals, and files that no image type names.
    for (const char* other : {"sky.BMP", "photo.jpg", "scan.jpeg", "notes.txt", "Effects"})
        std::ofstream(pictures.folder.Sub(other)) << "x";
    // A named pipe of a picture's name is no file to list (nor to open for a preview).
    ASSERT_EQ(mkfifo(pictures.folder.Sub("pipe.png").c_str(), 0644), 0);
    alarm(120);
    KvTestParent parent;
    // The start name the Browse button gives: the folder with a pattern for every file.
    const std::string start = pictures.folder.Path() + "/*.*";
    KvPSImageFileDialog dialog(start.c_str());
    COLORREF shownWide = 0, shownBad = 0, shownHalf = 0;
    CRect pane, list;
    std::set<std::string> listed;
    auto centre = [&] {
        KvTestPump();
        CWnd& p = dialog.GetPreview();
        CRect c;
        p.GetClientRect(&c);
        return ClientPixel(&p, c.Width() / 4, c.Height() / 2);  // in the left half of a wide picture
    };
    KvUiSetIdleSteps({[&] {
                   listed = ListedNames();
                   dialog.GetPreview().GetWindowRect(&pane);
                   ::GetWindowRect(::GetDlgItem(::FindWindow(nullptr, "Open"), lst1), &list);
                   ClickFile("wide.png");
               },
               [&] {
                   shownWide = centre();
                   ClickFile("bad.png");
               },
               [&] {
                   shownBad = centre();
                   ClickFile("half.png");
               },
               [&] {
                   shownHalf = ClientPixel(&dialog.GetPreview(), pane.Width() * 3 / 4, pane.Height() / 2);
                   ClickFile("wide.png");
               },
               [&] { KvUiKey(VK_RETURN, {}, false); }});
    ASSERT_EQ(dialog.DoModal(), IDOK);
    alarm(0);
    // "All Images", the first type, lists what its patterns name, in any case, and nothing else.
    EXPECT_EQ(listed, (std::set<std::string>{"bad.png", "half.png", "photo.jpg", "sky.BMP", "wide.png"}));
    EXPECT_GE(pane.left, list.right);  // beside the standard controls
    EXPECT_EQ(shownWide, kLeft);
    EXPECT_EQ(shownBad, Face());
    EXPECT_EQ(shownHalf, kOpaque);
    char real[PATH_MAX];
    ASSERT_NE(realpath(pictures.wide.c_str(), real), nullptr);
    EXPECT_EQ(std::string((LPCSTR)dialog.GetPathName()), real);
    // The filter's labels as the user reads them, and the patterns behind them.
    EXPECT_EQ(std::string(KvPSImageFileDialog::kFilter).substr(0, 49),
              "All Images (*.bmp;*.png:*.jpg)|*.bmp;*.png;*.jpg|");
}

// The filter's types read from the format table: "All Images" first with every format's
// extensions that its own type names, then one type of each format in the table's order holding
// the format's first extension, and "All File" last.
TEST(ImageFileDialogTest, TheFilterHasATypeForEveryFormatOfTheTable)
{
    std::vector<std::pair<std::string, std::string>> types;  // label, patterns
    std::string filter(KvPSImageFileDialog::kFilter);
    ASSERT_GE(filter.size(), 2u);
    ASSERT_EQ(filter.substr(filter.size() - 2), "||");
    filter.resize(filter.size() - 1);
    for (size_t at = 0; at < filter.size();) {
        const size_t bar = filter.find('|', at), end = filter.find('|', bar + 1);
        ASSERT_NE(end, std::string::npos) << filter.substr(at);
        types.emplace_back(filter.substr(at, bar - at), filter.substr(bar + 1, end - bar - 1));
        at = end + 1;
    }
    const auto patterns = [](const std::string& list) {
        std::set<std::string> each;
        for (size_t at = 0; at <= list.size();) {
            const size_t semicolon = std::min(list.find(';', at), list.size());
            each.insert(list.substr(at, semicolon - at));
            at = semicolon + 1;
        }
        return each;
    };
    const std::span<const KvImageFormat> formats = KvImageFormats();
    ASSERT_EQ(types.size(), formats.size() + 2);
    EXPECT_EQ(types.front().first.rfind("All Images", 0), 0u);
    EXPECT_EQ(types.back().second, "*.*");
    std::set<std::string> own;
    for (size_t i = 0; i < formats.size(); ++i) {
        const std::set<std::string> typed = patterns(types[i + 1].second);
        EXPECT_TRUE(typed.count(std::string("*") + formats[i].extensions[0])) << formats[i].name << ": " << types[i + 1].second;
        for (const char* const* e = formats[i].extensions; *e; ++e)
            if (typed.count(std::string("*") + *e))
                own.insert(std::string("*") + *e);
    }
    const std::set<std::string> all = patterns(types.front().second);
    for (const KvImageFormat& format : formats)
        EXPECT_TRUE(all.count(std::string("*") + format.extensions[0])) << format.name;
    for (const std::string& p : all)
        EXPECT_TRUE(own.count(p)) << p << " has no type of its own";
}

// The module's application as the effect list sees it: the catalogue's effects, each category
// made from its table in catalogue order.
class CatalogueApp : public CWinApp, public KvPSEffectSource {
public:
    CatalogueApp()
    {
        for (int c = 0; c < KvPSTextEffectCategoryCount; ++c)
            for (const TextEffectCreator* creator = TextEffectCategoryTables[c]; creator && *creator; ++creator)
                if (KvPSTextEffect* effect = (*creator)())
                    m_effects[c].AddTail(effect);
    }
    ~CatalogueApp() override
    {
        for (KvList<KvPSTextEffect*>& list : m_effects)
            while (!list.IsEmpty())
                delete list.RemoveTail();
    }
    KvPosition GetFirstEffect(const CString& key) override
    {
        const int c = Category(key);
        return c < 0 ? nullptr : m_effects[c].GetHeadPosition();
    }
    KvPSTextEffect* GetNextEffect(KvPosition& pos, const CString& key) override
    {
        const int c = Category(key);
        return c < 0 || !pos ? nullptr : m_effects[c].GetNext(pos);
    }

private:
    static int Category(const CString& key)
    {
        for (int c = 0; c < KvPSTextEffectCategoryCount; ++c)
            if (key == TextEffectCategoryKeys[c])
                return c;
        return -1;
    }
    KvList<KvPSTextEffect*> m_effects[KvPSTextEffectCategoryCount];
};

class ImageListTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_folder.SetEnv("KV_REGISTRY_DIR", m_folder.Sub("registry"));
    }
    void Make(KvPSImageListBox& list, KvTestParent& parent)
    {
        ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOTIFY | LBS_OWNERDRAWVARIABLE |
                                    LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT,
                                CRect(10, 10, 160, 300), &parent, 1013));
    }
    // The category's effects added as the dialog fills the list.
    std::vector<KvPSTextEffect*> Fill(KvPSImageListBox& list, const char* key, int count)
    {
        list.SetCategory(key);
        std::vector<KvPSTextEffect*> added;
        KvPosition pos = m_app.GetFirstEffect(key);
        while (pos && (int)added.size() < count) {
            KvPSTextEffect* effect = m_app.GetNextEffect(pos, key);
            const int i = list.AddString(effect->GetDisplayName().GetText());
            list.SetItemDataPtr(i, effect);
            added.push_back(effect);
        }
        KvTestPump();
        return added;
    }

    KvWinTestFolder m_folder;
    CatalogueApp m_app;
};

TEST_F(ImageListTest, ItemsShowTheirThumbnailsPlainOrBlendedWithTheHighlight)
{
    KvTestParent parent;
    KvPSImageListBox list;
    Make(list, parent);
    const std::vector<KvPSTextEffect*> effects = Fill(list, "Flat", 2);
    ASSERT_EQ(effects.size(), 2u);
    CBitmap thumbnail;
    ASSERT_TRUE(thumbnail.Attach(KvCtlLoadBitmap((UINT)effects[1]->GetThumbnailId())));
    BITMAP info{};
    thumbnail.GetBitmap(&info);
    ASSERT_EQ(info.bmWidth, 128);
    ASSERT_EQ(std::abs(info.bmHeight), 41);
    EXPECT_EQ(list.GetItemHeight(0), 43);
    EXPECT_EQ(list.GetItemHeight(1), 43);
    CDC picture;
    picture.CreateCompatibleDC(nullptr);
    // The returned object is a temporary that the message pump's idle time frees: keep the handle.
    const HGDIOBJ old = picture.SelectObject(&thumbnail)->m_hObject;

    // Each pixel of the thumbnail centred in the item, one pixel below its top.
    const auto compare = [&](bool selected) {
        CRect item;
        list.GetItemRect(1, &item);
        const int x0 = (item.Width() - 128) / 2, y0 = item.top + 1;
        const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
        int wrong = 0;
        for (int y = 0; y < 41; ++y)
            for (int x = 0; x < 128; ++x) {
                const COLORREF want = picture.GetPixel(x, y), got = ClientPixel(&list, x0 + x, y0 + y);
                if (!selected) {
                    wrong += got != want;
                    continue;
                }
                const auto near = [](int a, int b, int c) { return std::abs(a - (b + c) / 2) <= 1; };
                wrong += !(near(GetRValue(got), GetRValue(want), GetRValue(highlight)) &&
                           near(GetGValue(got), GetGValue(want), GetGValue(highlight)) &&
                           near(GetBValue(got), GetBValue(want), GetBValue(highlight)));
            }
        return wrong;
    };
    EXPECT_EQ(compare(false), 0);
    list.SetCurSel(1);
    KvTestPump();
    EXPECT_EQ(compare(true), 0);
    list.SetCurSel(0);
    KvTestPump();
    EXPECT_EQ(compare(false), 0);
    ::SelectObject(picture.m_hDC, old);
}

TEST_F(ImageListTest, AnEffectWithoutThumbnailShowsItsNameCentred)
{
    KvTestParent parent;
    KvPSImageListBox list;
    Make(list, parent);
    Fill(list, "Flat", 1);
    // Not in the list's category: measured with the last effect examined, drawn by its name.
    KvPSTextEffect nameless;
    nameless.SetDisplayName("Nameless");
    const int i = list.AddString("Nameless");
    list.SetItemDataPtr(i, &nameless);
    EXPECT_EQ(list.GetItemHeight(i), 43);
    list.Invalidate();
    KvTestPump();
    CRect item;
    list.GetItemRect(i, &item);
    const COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
    int left = item.right, right = item.left, top = item.bottom, bottom = item.top;
    for (int y = item.top; y < item.bottom; ++y)
        for (int x = item.left; x < item.right; ++x) {
            if (ClientPixel(&list, x, y) == text) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
        }
    ASSERT_LT(left, right) << "no text drawn";
    EXPECT_NEAR((left + right) / 2, item.CenterPoint().x, 3);
    EXPECT_NEAR((top + bottom) / 2, item.CenterPoint().y, 3);
}

}  // namespace
