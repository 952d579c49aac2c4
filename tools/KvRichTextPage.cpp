// Writes a page of laid-out rich text as a PNG, for a person to look at: a heading, paragraphs
// in every alignment, a small table on tab stops, numbered bullets in every style and mixed
// fonts and sizes. The document lays the text out and every run renders its own mask; this
// program only places the masks on the page in the runs' colours.
//   build/bin/KvRichTextPage out/rich-text-page.png
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <string>
#include <vector>

#include "KvApp/KvStandaloneApp.h"
#include "KvGfxLib2/KvGfxLibrary.h"
#include "KvGfxUtil/KvPngWriter.h"
#include "KvText/KvDraw.h"
#include "KvText/KvDrawLibrary.h"
#include "KvText/KvLineItem2.h"
#include "KvText/KvNumberedBulletItem.h"
#include "KvText/KvPaginatedText.h"
#include "KvText/KvTextFontMan.h"
#include "KvText/KvTextLibrary.h"
#include "KvText/KvTextParagraphItem.h"

namespace {

const int kWidth = 820, kHeight = 1160, kMargin = 50;

struct Page {
    std::vector<BYTE> rgb = std::vector<BYTE>((size_t)kWidth * kHeight * 3, 255);
    // Paints the mask's ink in a colour, the mask's top-left at (left, top).
    void Composite(IKvAlphaSurface* mask, KvPoint at, COLORREF colour)
    {
        if (!mask)
            return;
        const KvRect area = *mask->GetRect();
        KvGfxSurfaceDib* dib = mask->LockDib(&area, true, false);
        if (!dib)
            return;
        const BYTE c[3] = {(BYTE)(colour >> 16), (BYTE)(colour >> 8), (BYTE)colour};  // B, G, R
        for (LONG row = 0; row < area.bottom; ++row)
            for (LONG col = 0; col < dib->pitch; ++col) {
                const int x = at.x + col, y = at.y + row;
                if (x < 0 || y < 0 || x >= kWidth || y >= kHeight)
                    continue;
                const int ink = 255 - dib->bits[row * dib->pitch + col];
                BYTE* p = &rgb[((size_t)y * kWidth + x) * 3];
                for (int k = 0; k < 3; ++k)
                    p[k] = (BYTE)((p[k] * (255 - ink) + c[k] * ink + 127) / 255);
            }
        mask->UnlockDib();
    }
};

struct Style {
    IKvTextFont* font;
    float size;
    COLORREF colour = 0x202020;
    bool bold = false, italic = false;
    SHORT script = 0;
};

class PageBuilder {
public:
    PageBuilder(IKvPaginatedText* doc) : m_doc(doc) {}

    KvInterfacePtr<KvTextItem2> Run(const Style& s, const char16_t* text, bool endTab = false)
    {
        KvInterfacePtr<KvTextItem2> run(new KvTextItem2);
        run->SetFont(s.font);
        run->SetSize(s.size);
        run->SetBold(s.bold);
        run->SetItalic(s.italic);
        run->SetScriptPosition(s.script);
        run->SetText(text);
        run->SetEndTab(endTab);
        m_colours.push_back({run.Get(), s.colour});
        return run;
    }

    KvTextParagraphItem* Paragraph(std::vector<KvInterfacePtr<KvTextItem2>> runs, LONG alignment, float before = 6,
                                   float after = 6)
    {
        KvInterfacePtr<IKvTextParagraphItem> p(m_doc->CreateParagraph());
        if (m_last)
            m_last->InsertAfter(p);
        else
            m_doc->SetFirstParagraph(p);
        m_last = p;
        auto* paragraph = dynamic_cast<KvTextParagraphItem*>(p.Get());
        paragraph->SetAlignment(alignment);
        paragraph->SetSpaceBefore(before);
        paragraph->SetSpaceAfter(after);
        KvInterfacePtr<IKvLineItem2> line(m_doc->CreateLine());
        paragraph->SetFirstLine(line);
        IKvTextItem2* last = nullptr;
        for (auto& run : runs) {
            if (!last)
                line->SetFirstItem(run);
            else
                last->InsertAfter(run);
            last = run;
        }
        return paragraph;
    }

    void Reflow()
    {
        for (IKvTextParagraphItem* p = m_doc->GetFirstParagraph(); p; p = p->GetNext())
            dynamic_cast<KvPaginatedText*>(m_doc)->ReflowParagraph(p);
    }

    COLORREF ColourOf(IKvTextItem2* run) const
    {
        for (auto& c : m_colours)
            if (c.first == run)
                return c.second;
        return 0x202020;
    }

private:
    IKvPaginatedText* m_doc;
    IKvTextParagraphItem* m_last = nullptr;
    std::vector<std::pair<IKvTextItem2*, COLORREF>> m_colours;
};

// Places every run's mask where the layout puts it: paragraphs top down with their gaps, each
// line at its left edge and baseline, the bullet in front of a paragraph's first line.
void Draw(IKvPaginatedText* doc, const PageBuilder& builder, Page& page)
{
    float y = kMargin;
    IKvTextParagraphItem* previous = nullptr;
    for (IKvTextParagraphItem* p = doc->GetFirstParagraph(); p; p = p->GetNext()) {
        const float gap = previous ? p->GetSpaceBefore() - previous->GetSpaceAfter() : p->GetSpaceBefore();
        y += gap > 0 ? gap : 0;
        for (IKvLineItem2* line = p->GetFirstLine(); line; line = line->GetNext()) {
            float ascent = 0, descent = 0;
            line->GetSpacedMetrics(&ascent, &descent);
            const float baseline = y + ascent;
            float x = kMargin + line->GetLeft();
            auto place = [&](IKvTextItem2* item) {
                auto* run = dynamic_cast<KvTextItem2*>(item);
                run->Measure();
                float px = x + run->GetOffset().x, py = baseline + run->GetOffset().y;
                const KvPoint at = run->Prepare(px, py, KvFloatRect(), 0);
                KvInterfacePtr<IKvAlphaSurface> mask(run->GetMask());
                page.Composite(mask, at, builder.ColourOf(item));
                x += run->GetWidth();
            };
            if (!line->GetPrevious() && p->GetBullet()) {
                IKvTextItem2* bullet = p->GetBullet();
                auto* run = dynamic_cast<KvTextItem2*>(bullet);
                run->Measure();
                float px = x + run->GetOffset().x, py = baseline;
                const KvPoint at = run->Prepare(px, py, KvFloatRect(), 0);
                KvInterfacePtr<IKvAlphaSurface> mask(run->GetMask());
                page.Composite(mask, at, 0x1060A0);
                x += bullet->GetWidth();
            }
            for (IKvTextItem2* item = line->GetFirstItem(); item; item = item->GetNext())
                place(item);
            y = baseline + descent;
        }
        y += p->GetSpaceAfter();
        previous = p;
    }
}

IKvTextFont* LoadFont(IKvTextFontMan* man, const char* path)
{
    SHORT option = 0;
    IKvTextFont* font = man->CreateFont(path, &option, false);
    if (!font)
        fprintf(stderr, "%s: cannot load the font (run tools/setup.sh)\n", path);
    return font;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: %s out.png\n", argv[0]);
        return 2;
    }
    KvStandaloneApp app(true);
    for (auto entry : {GetGfxLibraryEntryPoint, GetDrawLibraryEntryPoint, GetTextLibraryEntryPoint}) {
        IKvLibraryEntryPoint* library = entry();
        app.AddLibrary(library);
        library->Release();
    }
    KvDraw* draw = new KvDraw;
    const LONG setting = 65000;
    draw->InitEngineEx(setting, nullptr);
    int status = 1;
    {
        KvInterfacePtr<IKvTextFontMan> man;
        app.GetSingleton(CLSID_KvTextFontMan, IID_IKvTextFontMan, &man,
                         reinterpret_cast<LONG_PTR>(static_cast<IKvUnknown*>(static_cast<IKvDrawText*>(draw))), true);
        KvInterfacePtr<IKvTextFont> sans(LoadFont(man, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
        KvInterfacePtr<IKvTextFont> serif(LoadFont(man, "/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf"));
        KvInterfacePtr<IKvTextFont> mono(LoadFont(man, "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"));
        KvInterfacePtr<IKvPaginatedText> doc;
        if (man && sans && serif && mono &&
            app.CreateInstance(CLSID_KvPaginatedText, IID_IKvPaginatedText, &doc,
                               reinterpret_cast<LONG_PTR>(static_cast<IKvUnknown*>(man.Get())))) {
            doc->SetLayoutWidth((float)(kWidth - 2 * kMargin));
            PageBuilder b(doc);
            const Style heading{serif, 26, 0x203060, true}, body{sans, 11}, small{sans, 9, 0x505050},
                emphasis{serif, 13, 0x802020, false, true}, code{mono, 10, 0x206020};
            const char16_t* lorem =
                u"Text runs measure their glyphs in font units and lines break them at spaces, so "
                u"that every paragraph fills the width it is given and hangs its trailing spaces "
                u"past the margin. ";
            b.Paragraph({b.Run(heading, u"Rich text on one page")}, KvTextParagraphItem::AlignLeft, 0, 10);
            const struct {
                LONG alignment;
                const char16_t* name;
            } alignments[] = {{KvTextParagraphItem::AlignLeft, u"Left aligned. "},
                              {KvTextParagraphItem::AlignRight, u"Right aligned. "},
                              {KvTextParagraphItem::AlignCentre, u"Centred. "},
                              {KvTextParagraphItem::AlignSpreadSpaces, u"Justified over spaces. "},
                              {KvTextParagraphItem::AlignScale, u"Scaled to the width. "},
                              {KvTextParagraphItem::AlignSpread, u"Spread over characters. "}};
            for (auto& a : alignments)
                b.Paragraph({b.Run(emphasis, a.name), b.Run(body, (std::u16string(lorem) + lorem).c_str())},
                            a.alignment);
            // A small table on a left and a right stop.
            const char16_t* rows[][3] = {{u"Item", u"Quantity", u"Price"},
                                         {u"Paper, A4", u"500", u"4.20"},
                                         {u"Ink cartridge", u"2", u"31.90"},
                                         {u"Stapler", u"1", u"12.00"}};
            for (auto& row : rows) {
                const Style& s = &row == &rows[0] ? Style{sans, 11, 0x202020, true} : body;
                KvTextParagraphItem* p = b.Paragraph(
                    {b.Run(s, row[0], true), b.Run(s, row[1], true), b.Run(s, row[2])}, KvTextParagraphItem::AlignLeft, 2, 2);
                p->SetMargins(40, 0);
                p->AddTab(260, 0);
                p->AddTab(470, 1);
            }
            // Numbered bullets in every style, and a plain one.
            const char* prefixes[] = {"", "", "", "", "(", "", "", ""};
            const char* suffixes[] = {".", "", ".", ".", ")", ".", ":", ""};
            for (int style = 0; style < 8; ++style) {
                KvTextParagraphItem* p = b.Paragraph(
                    {b.Run(body, (u"Numbered in style " + std::u16string(1, (char16_t)(u'0' + style))).c_str())},
                    KvTextParagraphItem::AlignLeft, 1, 1);
                KvInterfacePtr<IKvNumberedBulletItem> bullet(doc->CreateNumberedBullet());
                bullet->SetFont(sans);
                bullet->SetSize(11);
                bullet->SetFormat(style, prefixes[style], suffixes[style]);
                bullet->SetWidth(40);
                bullet->SetIndent(4);
                p->SetBullet(bullet);
                p->SetMargins(20, 0);
            }
            {
                KvTextParagraphItem* p =
                    b.Paragraph({b.Run(body, u"A plain bullet keeps its sign in front of the text.")},
                                KvTextParagraphItem::AlignLeft, 1, 8);
                KvInterfacePtr<IKvBulletItem> bullet(doc->CreateBullet());
                bullet->SetFont(sans);
                bullet->SetSize(11);
                bullet->SetText(u"\u2022");
                p->SetBullet(bullet);
                p->SetMargins(20, 0);
            }
            Style sup = body, sub = body;
            sup.script = 2;
            sub.script = 1;
            b.Paragraph({b.Run(body, u"Mixed "), b.Run(heading, u"fonts "), b.Run(small, u"and sizes: "),
                         b.Run(code, u"monospaced code, "), b.Run(emphasis, u"italic serif, "),
                         b.Run(body, u"E = mc"), b.Run(sup, u"2"), b.Run(body, u" and H"), b.Run(sub, u"2"),
                         b.Run(body, u"O on one line, laid out on a common baseline with the line's largest "
                                     u"ascent and descent.")},
                        KvTextParagraphItem::AlignLeft);
            // Numbered before the layout: a bullet widens for its text and never narrows again.
            doc->RenumberBullets();
            b.Reflow();
            if (getenv("KV_PAGE_DEBUG"))
                for (IKvTextParagraphItem* p = doc->GetFirstParagraph(); p; p = p->GetNext())
                    for (IKvLineItem2* line = p->GetFirstLine(); line; line = line->GetNext()) {
                        float sum = 0, nominal = 0;
                        for (IKvTextItem2* item = line->GetFirstItem(); item; item = item->GetNext()) {
                            sum += item->GetWidth();
                            nominal += dynamic_cast<KvTextItem2*>(item)->GetLayoutAdvance();
                        }
                        fprintf(stderr, "line content %.2f widths %.2f layout %.2f left %.2f\n", line->GetContentWidth(), sum,
                                nominal, line->GetLeft());
                    }
            Page page;
            Draw(doc, b, page);
            const KvPngWriter::RowSource rows24 = [&](LONG y, BYTE* row) {
                memcpy(row, &page.rgb[(size_t)y * kWidth * 3], (size_t)kWidth * 3);
            };
            KvPngWriter writer;
            writer.SetRows(kWidth, kHeight, 24, &rows24);
            status = writer.Write(argv[1]) ? 0 : 1;
            if (status)
                fprintf(stderr, "%s: cannot write\n", argv[1]);
            doc->RemoveAllParagraphs();
        }
    }
    app.Shutdown();
    draw->Release();
    return status;
}
