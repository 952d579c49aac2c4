// A document of rich text in DejaVu Sans, laid out and drawn into its runs' masks, keeps the
// bytes it had when the glyph drawing was last changed on purpose: the masks' digest is pinned,
// for the first draw, a second draw with every cache of the engine warm, and the redraw after an
// edit. A change in how glyphs are placed, loaded, rasterised or composed shows here.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "KvRichTextFixture.h"

namespace {

struct Style {
    float size;
    bool bold;
    float scale;  // horizontal scale
};

// Paragraphs of words in the same pseudo-random order as the rich-text benchmark's.
std::u16string Words(unsigned& seed, int count)
{
    static const char16_t* words[] = {u"layout", u"of",     u"rich", u"text", u"breaks", u"lines",  u"at",
                                      u"spaces", u"and",    u"the",  u"runs", u"render", u"glyphs", u"into",
                                      u"masks",  u"quickly", u"for", u"a",    u"page",   u"Wavy,",  u"fig."};
    std::u16string text;
    for (int w = 0; w < count; ++w) {
        seed = seed * 1103515245u + 12345u;
        text += words[(seed >> 16) % 21];
        text += u' ';
    }
    return text;
}

struct Page : KvRichTextFixture {
    Page(const Style* list, size_t n) : styles(list), count(n)
    {
        SHORT option = 0;
        dejavu.Attach(r.man->CreateFont(kDejaVuSans.c_str(), &option, false));
        if (dejavu)
            Build();
    }
    // A new document of the paragraphs in place of the last one.
    void Build()
    {
        if (doc)
            doc->RemoveAllParagraphs();
        doc.Release();
        r.app.CreateInstance(CLSID_KvPaginatedText, IID_IKvPaginatedText, &doc,
                             reinterpret_cast<LONG_PTR>(static_cast<IKvUnknown*>(r.man.Get())));
        if (!doc)
            return;
        doc->SetLayoutWidth(437.0f);
        unsigned seed = 7;
        for (size_t i = 0; i < count; ++i) {
            KvInterfacePtr<KvTextItem2> run(new KvTextItem2);
            run->SetFont(dejavu);
            run->SetSize(styles[i].size);
            run->SetBold(styles[i].bold);
            if (styles[i].scale != 1.0f)
                run->SetHorizontalScale(styles[i].scale);
            const std::u16string text = Words(seed, 40);
            run->SetText(text.c_str());
            doc->AppendParagraph(run);
        }
    }
    ~Page()
    {
        if (doc)
            doc->RemoveAllParagraphs();
        doc.Release();
        dejavu.Release();
    }
    // Draws the document and digests every run's mask with its place.
    uint64_t Draw()
    {
        const KvRect clip(0, 0, 437, 1 << 20);
        doc->Draw(nullptr, &clip, 0);
        uint64_t h = 1469598103934665603ull;
        auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
        size_t runs = 0;
        inked = 0;
        for (IKvTextParagraphItem* p = doc->GetFirstParagraph(); p; p = p->GetNext())
            for (IKvLineItem2* line = p->GetFirstLine(); line; line = line->GetNext())
                for (IKvTextItem2* item = line->GetFirstItem(); item; item = item->GetNext()) {
                    auto* run = dynamic_cast<KvTextItem2*>(item);
                    KvInterfacePtr<IKvAlphaSurface> mask(run ? run->GetMask() : nullptr);
                    if (!mask)
                        continue;
                    const KvRect area = *mask->GetRect();
                    KvGfxSurfaceDib* dib = mask->LockDib(&area, true, false);
                    if (!dib)
                        continue;
                    ++runs;
                    mix((uint64_t)(uint32_t)run->GetMaskPosition()->x << 32 | (uint32_t)run->GetMaskPosition()->y);
                    mix((uint64_t)(uint32_t)area.right << 32 | (uint32_t)area.bottom);
                    for (LONG y = 0; y < area.bottom; ++y) {
                        const BYTE* row = dib->bits + (ptrdiff_t)y * dib->pitch;
                        for (LONG x = 0; x < area.right; ++x) {
                            mix(row[x]);
                            inked += row[x] != 255;
                        }
                    }
                    mask->UnlockDib();
                }
        mix(runs);
        return h;
    }
    const Style* styles;
    size_t count;
    KvInterfacePtr<IKvTextFont> dejavu;
    KvInterfacePtr<IKvPaginatedText> doc;
    size_t inked = 0;
};

}  // namespace

TEST(KvRichTextPixels, ADocumentDrawsTheBytesItDrewBefore)
{
    KV_REQUIRE_FONT(kDejaVuSans);
    const Style styles[] = {{11.0f, false, 1.0f}, {11.0f, false, 1.0f}, {13.5f, true, 1.0f},
                            {9.25f, false, 1.0f}, {11.0f, false, 1.3f}, {17.0f, false, 1.0f}};
    Page page(styles, std::size(styles));
    ASSERT_TRUE(page.doc && page.dejavu);
    const uint64_t first = page.Draw();
    EXPECT_GT(page.inked, 20000u);
    // (Until the shared transform took each run's size exactly, runs set after another size
    // drew and laid out at one float step above theirs, 11.000001 for 11 points: this digest
    // was 0x6111977871a9f62e, the first two paragraphs at 11 and the rest of the page not.)
    // (It was 0xd62e6f39b1907710 while a bold run took its weight from the size the shared
    // transform had before the run set its own: the bold paragraph at 13.5 points drew with the
    // weight of 11.)
    EXPECT_EQ(first, 0xef96fabfb6b889fdull) << std::hex << first;
    // Drawn again, the runs keep their masks.
    EXPECT_EQ(page.Draw(), first);
    // A second document drawn by the same engine, its caches warm, draws the first's bytes:
    // nothing of the first document's layout carries over. (It was 0x8a314fcf51ab53a9 while
    // the sizes depended on the run set before, its first lines a float step lower.)
    page.Build();
    const uint64_t second = page.Draw();
    EXPECT_EQ(second, first) << std::hex << second;
    // Five characters deleted from the first line: the edited paragraph flows and draws again.
    IKvLineItem2* line = page.doc->GetFirstParagraph()->GetFirstLine();
    IKvLineItem2* following = nullptr;
    IKvTextItem2* chain = page.doc->DeleteText(&following, line->GetFirstItem(), 3, 5);
    page.doc->InsertItems(line, chain, following);
    if (chain)
        chain->Release();
    if (following)
        following->Release();
    const uint64_t edited = page.Draw();
    // 0xc25f53b31df91941 before the exact sizes, 0xf51e4c15766b4eb0 before the bold run's own weight
    EXPECT_EQ(edited, 0x747b203706c23345ull) << std::hex << edited;
}
