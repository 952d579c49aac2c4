// A 10,000-word document in DejaVu Sans at 11 points, 700 pixels wide: laid out and drawn
// into 8-bit masks by the rich-text document, and its first paragraph laid out and drawn again
// after a deletion in it; beside it Pango lays out and draws the same paragraphs in the same
// font into an 8-bit cairo surface (when Pango is installed). Compare Layout with PangoLayout
// and Reflow with PangoReflow: both do the same work, the whole text in the first pair, the
// edited paragraph in the second.
//   bin/KvRichTextBench
// KV_BENCH_ITERATIONS=n runs each benchmark exactly n times, for instruction counts of a known
// number of passes (callgrind with n = 1 and n = 3: the difference is two warm passes).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "KvApp/KvStandaloneApp.h"
#include "KvGfxLib2/KvGfxLibrary.h"
#include "KvText/KvDraw.h"
#include "KvText/KvDrawLibrary.h"
#include "KvText/KvLineItem2.h"
#include "KvText/KvPaginatedText.h"
#include "KvText/KvTextFontMan.h"
#include "KvText/KvTextItem2.h"
#include "KvText/KvTextLibrary.h"
#include "KvText/KvTextParagraphItem.h"

#ifdef KV_BENCH_PANGO
#include <pango/pangocairo.h>
#endif

namespace {

const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const int kWidth = 700, kParagraphs = 100, kWordsPerParagraph = 100;

// The same words for both engines: 100 paragraphs of 100 words.
std::vector<std::u16string> Paragraphs()
{
    static const char16_t* words[] = {u"layout", u"of",     u"rich", u"text", u"breaks", u"lines",  u"at",
                                      u"spaces", u"and",    u"the",  u"runs", u"render", u"glyphs", u"into",
                                      u"masks",  u"quickly", u"for", u"a",    u"page",   u"reader"};
    std::vector<std::u16string> out;
    unsigned seed = 7;
    for (int p = 0; p < kParagraphs; ++p) {
        std::u16string text;
        for (int w = 0; w < kWordsPerParagraph; ++w) {
            seed = seed * 1103515245u + 12345u;
            text += words[(seed >> 16) % 20];
            text += u' ';
        }
        out.push_back(text);
    }
    return out;
}

struct Engine {
    Engine() : app(true)
    {
        for (auto entry : {GetGfxLibraryEntryPoint, GetDrawLibraryEntryPoint, GetTextLibraryEntryPoint}) {
            IKvLibraryEntryPoint* library = entry();
            app.AddLibrary(library);
            library->Release();
        }
        draw = new KvDraw;
        const LONG setting = 65000;
        draw->InitEngineEx(setting, nullptr);
        app.GetSingleton(CLSID_KvTextFontMan, IID_IKvTextFontMan, &man,
                         reinterpret_cast<LONG_PTR>(static_cast<IKvUnknown*>(static_cast<IKvDrawText*>(draw))), true);
        SHORT option = 0;
        if (man)
            font.Attach(man->CreateFont(kFont, &option, false));
    }
    ~Engine()
    {
        font.Release();
        man.Release();
        app.Shutdown();
        draw->Release();
    }
    KvInterfacePtr<IKvPaginatedText> NewDocument(const std::vector<std::u16string>& paragraphs)
    {
        KvInterfacePtr<IKvPaginatedText> doc;
        app.CreateInstance(CLSID_KvPaginatedText, IID_IKvPaginatedText, &doc,
                           reinterpret_cast<LONG_PTR>(static_cast<IKvUnknown*>(man.Get())));
        if (!doc)
            return doc;
        doc->SetLayoutWidth((float)kWidth);
        for (const std::u16string& text : paragraphs) {
            KvInterfacePtr<KvTextItem2> run(new KvTextItem2);
            run->SetFont(font);
            run->SetSize(11.0f);
            run->SetText(text.c_str());
            doc->AppendParagraph(run);
        }
        return doc;
    }
    KvStandaloneApp app;
    KvDraw* draw;
    KvInterfacePtr<IKvTextFontMan> man;
    KvInterfacePtr<IKvTextFont> font;
};

Engine& Shared()
{
    static Engine engine;
    return engine;
}

const KvRect kClip(0, 0, kWidth, 1 << 20);

void Passes(benchmark::internal::Benchmark* b)
{
    if (const char* n = std::getenv("KV_BENCH_ITERATIONS"))
        if (std::atoi(n) > 0)
            b->Iterations(std::atoi(n));
}

void Layout(benchmark::State& state)
{
    Engine& e = Shared();
    const std::vector<std::u16string> paragraphs = Paragraphs();
    for (auto _ : state) {
        KvInterfacePtr<IKvPaginatedText> doc = e.NewDocument(paragraphs);
        doc->Draw(nullptr, &kClip, 0);
        benchmark::DoNotOptimize(doc->GetTotalHeight());
        doc->RemoveAllParagraphs();
    }
    state.counters["words"] = kParagraphs * kWordsPerParagraph;
}
BENCHMARK(Layout)->Unit(benchmark::kMillisecond)->Apply(Passes);

// Five characters deleted from the first paragraph's first line, the paragraph flowed again
// and drawn again: the redraw covers the edited paragraph, as Pango's side lays out and draws
// that one paragraph.
void Reflow(benchmark::State& state)
{
    Engine& e = Shared();
    KvInterfacePtr<IKvPaginatedText> doc = e.NewDocument(Paragraphs());
    doc->Draw(nullptr, &kClip, 0);
    for (auto _ : state) {
        state.PauseTiming();
        // Each pass starts from the whole text again.
        if (doc->GetFirstParagraph()->GetLength() < 400) {
            doc->RemoveAllParagraphs();
            doc = e.NewDocument(Paragraphs());
            doc->Draw(nullptr, &kClip, 0);
        }
        state.ResumeTiming();
        IKvLineItem2* line = doc->GetFirstParagraph()->GetFirstLine();
        IKvTextItem2* item = line->GetFirstItem();
        IKvLineItem2* following = nullptr;
        IKvTextItem2* chain = doc->DeleteText(&following, item, 3, 5);
        doc->InsertItems(line, chain, following);
        if (chain)
            chain->Release();
        if (following)
            following->Release();
        const KvRect edited(0, 0, kWidth, (LONG)std::ceil(doc->GetFirstParagraph()->GetHeight()));
        doc->Draw(nullptr, &edited, 0);
    }
    doc->RemoveAllParagraphs();
}
BENCHMARK(Reflow)->Unit(benchmark::kMicrosecond)->Apply(Passes);

#ifdef KV_BENCH_PANGO
std::string Utf8(const std::u16string& text)
{
    std::string out;
    for (char16_t c : text)
        out += (char)c;  // the words are ASCII
    return out;
}

struct PangoPage {
    PangoPage()
    {
        surface = cairo_image_surface_create(CAIRO_FORMAT_A8, kWidth, 64);
        cr = cairo_create(surface);
        map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
        pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(map), 96.0);
        context = pango_font_map_create_context(map);
        font = pango_font_description_from_string("DejaVu Sans 11");
    }
    ~PangoPage()
    {
        pango_font_description_free(font);
        g_object_unref(context);
        g_object_unref(map);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    // Lays a paragraph out at the width and draws every line into the 8-bit surface.
    int Paragraph(PangoLayout* layout, const std::string& text)
    {
        pango_layout_set_text(layout, text.c_str(), (int)text.size());
        int lines = 0;
        PangoLayoutIter* it = pango_layout_get_iter(layout);
        do {
            PangoLayoutLine* line = pango_layout_iter_get_line_readonly(it);
            cairo_move_to(cr, 0, 20);
            pango_cairo_show_layout_line(cr, line);
            ++lines;
        } while (pango_layout_iter_next_line(it));
        pango_layout_iter_free(it);
        return lines;
    }
    PangoLayout* NewLayout()
    {
        PangoLayout* layout = pango_layout_new(context);
        pango_layout_set_font_description(layout, font);
        pango_layout_set_width(layout, kWidth * PANGO_SCALE);
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
        return layout;
    }
    cairo_surface_t* surface;
    cairo_t* cr;
    PangoFontMap* map;
    PangoContext* context;
    PangoFontDescription* font;
};

void PangoLayoutAll(benchmark::State& state)
{
    PangoPage page;
    std::vector<std::string> texts;
    for (const std::u16string& p : Paragraphs())
        texts.push_back(Utf8(p));
    for (auto _ : state) {
        int lines = 0;
        std::vector<PangoLayout*> layouts;
        for (const std::string& text : texts) {
            layouts.push_back(page.NewLayout());
            lines += page.Paragraph(layouts.back(), text);
        }
        benchmark::DoNotOptimize(lines);
        for (PangoLayout* l : layouts)
            g_object_unref(l);
    }
}
BENCHMARK(PangoLayoutAll)->Name("PangoLayout")->Unit(benchmark::kMillisecond)->Apply(Passes);

// Pango keeps no document: the edited paragraph is laid out and drawn again.
void PangoReflow(benchmark::State& state)
{
    PangoPage page;
    std::string text = Utf8(Paragraphs()[0]);
    PangoLayout* layout = page.NewLayout();
    page.Paragraph(layout, text);
    for (auto _ : state) {
        if (text.size() < 400)
            text = Utf8(Paragraphs()[0]);
        text.erase(3, 5);
        benchmark::DoNotOptimize(page.Paragraph(layout, text));
    }
    g_object_unref(layout);
}
BENCHMARK(PangoReflow)->Unit(benchmark::kMicrosecond)->Apply(Passes);
#endif

}  // namespace
