// Writes a page of laid-out rich text as a PNG, for a person to look at: a heading with a
// shadow, paragraphs in every alignment, a small table on tab stops, numbered bullets in every
// style, a graphical bullet, mixed fonts and sizes, highlights, solid and dashed underlines, a
// wavy range underline, a selection behind the text and the caret. The document lays the text out and draws it onto a colour
// surface through its own passes; this program only builds the text and writes the pixels.
//   build/bin/KvRichTextPage out/rich-text-page.png
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <string>
#include <vector>

#include "KvApp/KvStandaloneApp.h"
#include "KvGfxLib2/KvGfxLibrary.h"
#include "KvGfxLib2/KvDIBSurface.h"
#include "KvGfxLib2/KvGfxFillColour.h"
#include "KvGfxLib2/KvGfxSurfaceLock.h"
#include "KvGfxLib2/KvTemplateVectorObject.h"
#include "KvImage/KvPngWriter.h"
#include "KvText/KvDraw.h"
#include "KvText/KvDrawLibrary.h"
#include "KvText/KvLineItem2.h"
#include "KvText/KvNumberedBulletItem.h"
#include "KvText/KvPaginatedText.h"
#include "KvText/KvTextFontMan.h"
#include "KvText/KvTextLibrary.h"
#include "KvText/KvTextParagraphItem.h"
#include "KvVector/KvContour.h"
#include "platform/gdi/KvGdiUser.h"

namespace {

// The page in pixels. The same sizes serve the layout, the surface, the drawing passes and the
// PNG, so text positions need no conversion on the way.
const int kWidth = 820, kHeight = 1160, kMargin = 50;

KvInterfacePtr<IKvGfxFill> Colour(COLORREF c)
{
    KvInterfacePtr<KvGfxFillColour> fill(new KvGfxFillColour());
    fill->SetColour(c);
    // fill lets go of its object when the function returns, so the pointer handed back needs a
    // reference of its own.
    return KvInterfacePtr<IKvGfxFill>(static_cast<IKvGfxFill*>(fill.Get()), true);
}

// COLORREF is 0x00BBGGRR.
COLORREF Rgb(int r, int g, int b)
{
    // Rgb(0x30, 0x40, 0x80) gives 0x00804030. Each part must lie in 0 to 255: nothing is masked,
    // and a larger value would spill into the next part.
    return (COLORREF)(r | (g << 8) | (b << 16));
}

// The look of one run, turned into a text item by PageBuilder::Run. Styles are filled in by
// position below, so reordering the fields would silently change them.
struct Style {
    // Borrowed: the pointers in main that hold the fonts have to outlive the style.
    IKvTextFont* font;
    float size;
    COLORREF colour = 0x202020;
    bool bold = false, italic = false;
    // 0 is the normal line, 1 a subscript and 2 a superscript, as the formula in main uses them.
    SHORT script = 0;
    // Stands for no highlight. Rgb leaves the top byte clear for parts in range, so no real colour
    // equals this value, and black stays usable.
    COLORREF highlight = (COLORREF)-1;
    // 0 draws none; main uses 1 for solid, 2 for dashed and 3 for long-dashed.
    int underline = 0;
    bool shadow = false;
};

// A diamond, centred on its origin, whose colour follows the bullet's (hue and saturation of
// colour table entry 1).
KvInterfacePtr<KvTemplateVectorObject> Diamond(float r)
{
    KvInterfacePtr<KvTemplateVectorObject> picture(new KvTemplateVectorObject);
    KvInterfacePtr<IKvPolygon> polygon(static_cast<IKvPolygon*>(new KvPolygon()));
    KvInterfacePtr<IKvContour> contour = polygon->NewContourEx(true);
    // The corners run top, right, bottom, left. With r = 5 they are (0, -5), (5, 0), (0, 5) and
    // (-5, 0), a shape ten units across.
    contour->AddPoint(KvFloatPoint(0, -r), 0x11);
    contour->AddPoint(KvFloatPoint(r, 0), 0x14);
    contour->AddPoint(KvFloatPoint(0, r), 0x14);
    contour->AddPoint(KvFloatPoint(-r, 0), 0x14);
    KvInterfacePtr<KvGfxFillColour> fill(new KvGfxFillColour());
    fill->SetColour(Rgb(0x80, 0x80, 0x80));
    fill->SetAlpha(0x13);
    picture->GetPicture()->SetEntry(0, polygon, KvInterfacePtr<IKvGfxFill>(static_cast<IKvGfxFill*>(fill.Get()), true),
                                    nullptr, KvFloatPoint());
    picture->GetPicture()->CentreOnOrigin();
    return picture;
}

// The desktop's selection colour, lightened so that dark text stays readable on it.
COLORREF SelectionColour()
{
    const COLORREF c = GetSysColor(COLOR_HIGHLIGHT);
    // Keeps two fifths of each part's distance from white: 0 becomes 153, 120 becomes 201 and 255
    // stays 255. The result therefore lies between 153 and 255, whatever the desktop's colour.
    auto light = [](int v) { return 255 - (255 - v) * 2 / 5; };
    return Rgb(light(GetRValue(c)), light(GetGValue(c)), light(GetBValue(c)));
}

// Builds the text of a borrowed document. Run makes a loose piece of text, Paragraph chains such
// pieces and appends them, and Reflow lays everything out once the paragraphs have their tabs,
// margins and bullets.
class PageBuilder {
public:
    PageBuilder(IKvPaginatedText* doc) : m_doc(doc) {}

    // Makes one run from a style. Highlight, underline and shadow are set only when the style asks
    // for them. endTab ends the run with a tab, which is how a table cell passes on to the next
    // stop.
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
        run->SetFill(Colour(s.colour));
        if (s.highlight != (COLORREF)-1)
            run->SetHighlightFill(Colour(s.highlight));
        if (s.underline)
            run->SetUnderline(s.underline);
        if (s.shadow) {
            run->SetShadowFill(Colour(Rgb(190, 190, 200)));
            run->SetShadowOffset(KvPoint(2, 2));
        }
        return run;
    }

    // Appends a paragraph and returns it as its concrete class, so that the caller can go on to
    // set margins, tabs and a bullet. Nothing is laid out here.
    KvTextParagraphItem* Paragraph(std::vector<KvInterfacePtr<KvTextItem2>> runs, LONG alignment, float before = 6,
                                   float after = 6)
    {
        // Hangs each run behind the one before it: for A, B, C first B after A, then C after B.
        // The document is then given just the first run and reaches the others through the chain.
        // An empty list or a single run skips the loop.
        for (size_t i = 1; i < runs.size(); ++i)
            runs[i - 1]->InsertAfter(runs[i]);
        IKvTextParagraphItem* appended = m_doc->AppendParagraph(runs.empty() ? nullptr : runs[0].Get());
        auto* paragraph = dynamic_cast<KvTextParagraphItem*>(appended);
        paragraph->SetAlignment(alignment);
        paragraph->SetSpaceBefore(before);
        paragraph->SetSpaceAfter(after);
        return paragraph;
    }

    // Lays out the paragraphs from first to last. It has to follow every change to text, tabs,
    // margins and bullets, and come before anything that reads lines or draws.
    void Reflow()
    {
        for (IKvTextParagraphItem* p = m_doc->GetFirstParagraph(); p; p = p->GetNext())
            dynamic_cast<KvPaginatedText*>(m_doc)->ReflowParagraph(p);
    }

private:
    IKvPaginatedText* m_doc;
};

// The document's passes in order: render the runs, fill the selection, paint highlights,
// shadows and glyphs over it, then the wavy range underlines; the caret is a bar over its
// rectangle.
bool Draw(IKvPaginatedText* doc, KvDIBSurface* surface, LONG caretPosition)
{
    const KvRect page(0, 0, kWidth, kHeight);
    IKvGfxDrawTarget* target = surface;
    {
        // The inner block ends this lock before the document draws on the same surface.
        KvGfxSurfaceDibLock lock(target, page, KvGfxAccess::ReadWrite);
        if (!lock.Get())
            return false;
        // Bytes of 255 make white. Four bytes a pixel hold only for a 32-bit surface, which is
        // what main creates.
        for (LONG y = 0; y < kHeight; ++y)
            memset(lock.Get()->GetPixelAddress(0, y), 255, (size_t)kWidth * 4);
    }
    doc->Draw(nullptr, &page, 0);
    // The selection goes down before the glyphs; painted after them it would cover the text.
    doc->DrawSelection(target, nullptr, &page, &page);
    doc->DrawHighlightsAndShadows(target, nullptr, 0, page);
    doc->DrawRangeUnderlines(target, &page, nullptr, &page);
    // The page shows both: the selection stays drawn while the caret moves elsewhere.
    doc->SetCaret(caretPosition);
    LONG caret = 0;
    // Without a caret to show, the page is still complete and the function returns true.
    if (doc->GetCaret(&caret)) {
        KvFloatRect caretBox;
        doc->GetCaretRect(&caretBox, caret, false, false);
        const KvRect r((LONG)caretBox.left, (LONG)caretBox.top, (LONG)caretBox.right, (LONG)caretBox.bottom);
        KvGfxSurfaceDibLock lock(target, page, KvGfxAccess::ReadWrite);
        // The bar is two pixels wide whatever the width of the caret's rectangle: a left edge of
        // 400 blackens columns 400 and 401. Both loops are cut to the page, so a caret outside it
        // writes nothing. The fourth byte of each pixel is left as it was.
        for (LONG y = std::max<LONG>(0, r.top); y < std::min<LONG>(kHeight, r.bottom); ++y)
            for (LONG x = std::max<LONG>(0, r.left); x < std::min<LONG>(kWidth, r.left + 2); ++x)
                memset(lock.Get()->GetPixelAddress(x, y), 0, 3);
    }
    return true;
}

// Returns null after a message when the font cannot be loaded. main tests the fonts together, so
// each one that fails is reported, not just the first.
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
        // entry() hands over a counted reference, which is released as soon as the library has
        // been added.
        IKvLibraryEntryPoint* library = entry();
        app.AddLibrary(library);
        library->Release();
    }
    // Held by a plain pointer, so it must be released by hand on each way out of main, after the
    // application has shut down.
    KvDraw* draw = new KvDraw;
    const LONG setting = 65000;
    draw->InitEngineEx(setting, nullptr);
    // Failure until the PNG has been written, so that a font or document that cannot be had ends
    // in a failing exit code without a branch of its own.
    int status = 1;
    {
        KvInterfacePtr<IKvTextFontMan> man;
        // The drawing object travels as an integer, which loses its type. It is therefore cast to
        // the IKvUnknown of its IKvDrawText side first, because a base pointer can differ in
        // address from the object's own.
        app.GetSingleton(CLSID_KvTextFontMan, IID_IKvTextFontMan, &man,
                         reinterpret_cast<LONG_PTR>(static_cast<IKvUnknown*>(static_cast<IKvDrawText*>(draw))), true);
        KvInterfacePtr<IKvTextFont> sans(LoadFont(man, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
        KvInterfacePtr<IKvTextFont> serif(LoadFont(man, "/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf"));
        KvInterfacePtr<IKvTextFont> mono(LoadFont(man, "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"));
        KvInterfacePtr<IKvPaginatedText> doc;
        if (man && sans && serif && mono &&
            app.CreateInstance(CLSID_KvPaginatedText, IID_IKvPaginatedText, &doc,
                               reinterpret_cast<LONG_PTR>(static_cast<IKvUnknown*>(man.Get())))) {
            // The layout width is the whole page and the margins come off it: 820 less 50 on
            // either side leaves 720 for the text.
            doc->SetLayoutWidth((float)kWidth);
            doc->SetMargins(kMargin, kMargin, kMargin, kMargin, 0, 0);
            doc->SetViewRect(KvRect(0, 0, kWidth, kHeight));
            PageBuilder b(doc);
            Style heading{serif, 26, Rgb(0x30, 0x40, 0x80), true};
            heading.shadow = true;
            // The plain numbers are COLORREFs too, with blue in the high part: 0x802020 is a dark
            // blue, not a red, and 0x206020 a green.
            const Style body{sans, 11}, small{sans, 9, 0x505050},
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
                // The first row is recognised by its address, which works because the loop
                // variable is a reference into the array. Binding the result to a const reference
                // keeps the temporary style alive for the loop body.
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
                bullet->SetFill(Colour(Rgb(0x10, 0x60, 0xA0)));
                bullet->SetWidth(40);
                bullet->SetIndent(4);
                p->SetBullet(bullet);
                p->SetMargins(20, 0);
            }
            {
                KvTextParagraphItem* p =
                    b.Paragraph({b.Run(body, u"A plain bullet keeps its sign in front of the text.")},
                                KvTextParagraphItem::AlignLeft, 1, 1);
                KvInterfacePtr<IKvBulletItem> bullet(doc->CreateBullet());
                bullet->SetFont(sans);
                bullet->SetSize(11);
                bullet->SetText(u"\u2022");
                bullet->SetFill(Colour(Rgb(0x10, 0x60, 0xA0)));
                p->SetBullet(bullet);
                p->SetMargins(20, 0);
            }
            {
                KvTextParagraphItem* p = b.Paragraph(
                    {b.Run(body, u"A graphical bullet shows a picture fitted to the line, in the bullet's colour.")},
                    KvTextParagraphItem::AlignLeft, 1, 8);
                KvInterfacePtr<IKvGraphicalBulletItem> bullet(doc->CreateGraphicalBullet());
                auto diamond = Diamond(5.0f);
                bullet->SetVectorPicture(diamond);
                // Gives the diamond its orange; the picture itself is drawn in a neutral grey.
                bullet->SetColour(Rgb(0xE0, 0x70, 0x10));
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
            Style marker = body, solid = body, dashed = body, longDashed = body;
            marker.highlight = Rgb(255, 236, 120);
            solid.underline = 1;
            dashed.underline = 2;
            longDashed.underline = 3;
            solid.colour = dashed.colour = longDashed.colour = Rgb(0x10, 0x40, 0x90);
            const std::u16string before = u"Runs paint their own boxes and underlines: ";
            const std::u16string after = u" text. A misspelt wurd is flagged with a wavy line under its letters.";
            KvTextParagraphItem* marked = b.Paragraph(
                {b.Run(body, before.c_str()), b.Run(marker, u"highlighted"), b.Run(body, u", "),
                 b.Run(solid, u"underlined"), b.Run(body, u", "), b.Run(dashed, u"dashed"), b.Run(body, u" and "),
                 b.Run(longDashed, u"long-dashed"), b.Run(body, after.c_str())},
                KvTextParagraphItem::AlignLeft, 6, 6);
            // Must repeat the runs of the paragraph above letter for letter, since the place of
            // the flagged word is searched for in this string. A change to one of those runs has
            // to be made here as well.
            const std::u16string whole = before + u"highlighted, underlined, dashed and long-dashed" + after;
            // Character indices are doubled when they become document positions, here as in the
            // caret and selection calls below. The word starts at character 108, so the range
            // starts at 216.
            marked->AddRange(2 * (int)whole.find(u"wurd"), 4);
            // Numbered before the layout: a bullet widens for its text and never narrows again.
            doc->RenumberBullets();
            b.Reflow();
            // Setting the variable to anything, even an empty text, prints the measures of every
            // line. The sum of the item widths beside the sum of their layout advances shows how
            // far alignment has stretched or squeezed a line.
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
            // A selection in the left-aligned paragraph and the caret in the centred one.
            LONG starts[16] = {0};
            {
                int k = 0;
                LONG at = 0;
                for (IKvTextParagraphItem* p = doc->GetFirstParagraph(); p && k < 16; p = p->GetNext(), ++k) {
                    starts[k] = at;
                    at += p->GetLength();
                }
            }
            dynamic_cast<KvPaginatedText*>(doc.Get())->SetSelectionFill(SelectionColour());
            // Character 14 is the first after the words "Left aligned. ", so the selection starts
            // with the body text and covers 46 characters, up to 60.
            doc->SetCaretAndAnchor(2 * (starts[1] + 14));
            doc->ExtendSelection(2 * (starts[1] + 60));
            KvInterfacePtr<KvDIBSurface> surface(new KvDIBSurface());
            if (!static_cast<IKvDIBSurface*>(surface.Get())->Create(KvRect(0, 0, kWidth, kHeight), 32) ||
                !Draw(doc, surface, 2 * (starts[3] + 40))) {
                fprintf(stderr, "cannot draw the page\n");
                doc->RemoveAllParagraphs();
                app.Shutdown();
                draw->Release();
                return 1;
            }
            // Stays in place until the file is written, because the writer fetches its rows
            // through rows24, which reads the locked pixels.
            KvGfxSurfaceDibLock lock(static_cast<IKvGfxDrawTarget*>(surface.Get()), KvRect(0, 0, kWidth, kHeight),
                                     KvGfxAccess::ReadOnly);
            // Packs a row from four bytes a pixel to three by dropping the fourth. Pixel 2 is read
            // from bytes 8 to 10 and lands in bytes 6 to 8.
            const KvPngWriter::RowSource rows24 = [&](LONG y, BYTE* row) {
                const BYTE* from = lock.Get()->GetPixelAddress(0, y);
                for (LONG x = 0; x < kWidth; ++x)
                    memcpy(row + 3 * x, from + 4 * x, 3);
            };
            KvPngWriter writer;
            // The writer is given the address of rows24, so the function object has to live until
            // Write returns.
            writer.SetRows(kWidth, kHeight, 24, &rows24);
            status = writer.Write(argv[1]) ? 0 : 1;
            if (status)
                fprintf(stderr, "%s: cannot write\n", argv[1]);
            doc->RemoveAllParagraphs();
        }
    }
    // The block above has ended by now, and with it the pointers to the document, fonts, font
    // manager and surface. Only then is the application shut down, and the drawing object goes
    // last.
    app.Shutdown();
    draw->Release();
    return status;
}
