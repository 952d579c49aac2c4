/*
 * Turns a line's bullet and text runs into movie objects, one letter object for each character it
 * can make. The objects go to the caller's list, each with a reference of its own, and text also
 * enlarges the caller's bounds. Highlights, underlines and the optional polygon are attached to
 * the letter they belong to, in coordinates measured from that letter's position, while positions
 * and bounds are in the document's. A letter is therefore built first, since its glyph box
 * supplies the offset on which the rest depends. The table of random numbers is separate from the
 * conversion and is filled once, at static initialisation.
 */
#include "KvText/KvTextToMovieConverter.h"

#include <cmath>
#include <new>

#include "KvApp/KvApp.h"
#include "KvGfxLib2/KvVectorDraw.h"
#include "KvText/KvGraphicalBulletItem.h"
#include "KvText/KvTextItem2.h"
#include "KvText/KvTextLibrary.h"
#include "KvVector/KvPolygon.h"
#include "platform/win32/KvWinKernel.h"

KV_DEFINE_GUID(IID_IKvTextToMovieConverter, 0x79DF3FF6, 0xFD06, 0x45B2, 0xB7, 0x35, 0xC0, 0x6A, 0xF8, 0xD7, 0xA5, 0xD7);
KV_DEFINE_GUID(IID_IKvMovieObject, 0xBB8B2D0D, 0x987D, 0x40AC, 0x9C, 0x78, 0x65, 0x95, 0x93, 0x6B, 0xB1, 0xFE);
KV_DEFINE_GUID(CLSID_KvMovieLetter, 0x248DB233, 0xAE24, 0x4C1B, 0xA5, 0xD3, 0xC0, 0x60, 0x78, 0xE7, 0x9C, 0x07);
KV_DEFINE_GUID(IID_IKvMovieLetter, 0x06A6C2DC, 0xC543, 0x490C, 0xA8, 0x02, 0xC2, 0x27, 0x34, 0x17, 0x68, 0x57);
KV_DEFINE_GUID(CLSID_KvMovieShape, 0xB384BC49, 0x9BA7, 0x43F2, 0x91, 0xC0, 0x91, 0xD2, 0xA8, 0x24, 0x25, 0x91);
KV_DEFINE_GUID(IID_IKvMovieShape, 0x69111CF6, 0xB5D6, 0x4790, 0x92, 0x80, 0x81, 0x2A, 0xC9, 0xA1, 0xC7, 0x1E);
KV_DEFINE_GUID(CLSID_KvMovieVectorPicture, 0xF7589616, 0xC8D4, 0x40E0, 0xB7, 0xCB, 0x6D, 0x2A, 0xFB, 0x6D, 0x6B, 0x11);
KV_DEFINE_GUID(IID_IKvMovieVectorPicture, 0x9A2DE8A8, 0x5F0B, 0x4A4B, 0xB2, 0x95, 0x5E, 0x97, 0x17, 0x40, 0xC5, 0xB2);
KV_DEFINE_GUID(CLSID_KvMoviePicture, 0x3B3B7B6B, 0x6B13, 0x49C9, 0xA3, 0x00, 0x3D, 0x46, 0xA7, 0xD7, 0x74, 0x7E);
KV_DEFINE_GUID(IID_IKvMoviePicture, 0xA6EFB0E1, 0x08A7, 0x4A51, 0xB2, 0x2A, 0xCE, 0xDB, 0x4B, 0x56, 0xEF, 0x52);

KvTextRandomTable::KvTextRandomTable() : count(0), cursor(nullptr), first(nullptr), end(nullptr)
{
    // If the allocation fails, count stays 0 and the three pointers stay null, so a reader must
    // check count before using the cursor.
    first = new (std::nothrow) LONG[kSize];
    if (!first)
        return;
    for (DWORD i = 0; i < kSize; ++i)
        first[i] = KvRand();
    count = kSize;
    cursor = first;
    end = first + kSize;
}

KvTextRandomTable::~KvTextRandomTable()
{
    delete[] first;
}

namespace {

// Drawn during the library's static initialisation, as the module's load draws it.
const KvTextRandomTable g_randomTable;

// A new object of the movie library, null when the registry cannot make it (the movie library
// is not registered): the conversion then leaves that object out.
template <class I>
KvInterfacePtr<I> Make(const GUID& clsid, const GUID& iid)
{
    KvInterfacePtr<I> object;
    KvApp* app = KvGetApp();
    if (!app || !app->CreateInstance(clsid, iid, &object, 0))
        return KvInterfacePtr<I>();
    return object;
}

KvInterfacePtr<IKvMovieObject> AsMovieObject(IKvUnknown* object)
{
    KvInterfacePtr<IKvMovieObject> movie;
    if (!object || !object->QueryInterface(IID_IKvMovieObject, &movie))
        return KvInterfacePtr<IKvMovieObject>();
    return movie;
}

void Append(KvList<IKvMovieObject*>& output, const KvInterfacePtr<IKvMovieObject>& object)
{
    // The list holds plain pointers, so the reference added here is what keeps the object alive
    // after the caller's smart pointer goes. Whoever empties the list has to release each entry.
    output.AddTail(object.Get());
    object->AddRef();
}

KvInterfacePtr<IKvPolygon> NewPolygon()
{
    return KvInterfacePtr<IKvPolygon>(static_cast<IKvPolygon*>(new (std::nothrow) KvPolygon()));
}

// A letter object for one character of a run's style: its render item, the fill, and the
// position of the letter's centre in the document.
struct Letter {
    KvInterfacePtr<IKvMovieObject> object;
    KvInterfacePtr<IKvLetterRenderItem> item;
    KvFloatPoint offset;
};

// Both the render item and the movie letter are needed. If either cannot be made, the result has a
// null object, which callers test before using the rest.
Letter MakeLetter(char16_t character, const KvInterfacePtr<IKvTextStyle2>& style, const KvInterfacePtr<IKvGfxFill>& fill)
{
    Letter letter;
    letter.item = Make<IKvLetterRenderItem>(CLSID_KvLetterRenderItem, IID_IKvLetterRenderItem);
    KvInterfacePtr<IKvMovieLetter> movie = Make<IKvMovieLetter>(CLSID_KvMovieLetter, IID_IKvMovieLetter);
    if (!letter.item || !movie)
        return Letter();
    // Set must come before GetPosition: it measures the glyph and splits the box into a centre and
    // a box around that centre. A glyph box from (2, -18) to (12, 2) gives the offset (7, -8) and
    // a box from (-5, -10) to (5, 10).
    letter.item->Set((SHORT)character, style);
    movie->SetFill(fill);
    movie->SetRenderItem(letter.item);
    letter.object = AsMovieObject(movie.Get());
    letter.offset = *letter.item->GetPosition();
    return letter;
}

// The style is a copy of the run's formatting without its characters, so one style can serve all
// letters of a run.
KvInterfacePtr<IKvTextStyle2> StyleOf(IKvTextItem2* item)
{
    KvInterfacePtr<IKvTextStyle2> style(static_cast<IKvTextStyle2*>(new (std::nothrow) KvTextStyle2));
    if (style)
        style->CopyFromItem(item);
    return style;
}

void AddShape(IKvMovieObject& letter, const KvInterfacePtr<IKvMovieShape>& shape, LONG tag)
{
    letter.AddChild(KvInterfacePtr<IKvMovieObject>(shape.Get(), true));
    shape->SetTag(tag);
}

}  // namespace

const KvTextRandomTable& KvGetTextRandomTable()
{
    return g_randomTable;
}

IKvUnknown* KvTextToMovieConverter::Create(LONG_PTR)
{
    auto* converter = new (std::nothrow) KvTextToMovieConverter;
    return converter ? static_cast<IKvUnknown*>(converter) : nullptr;
}

bool KvTextToMovieConverter::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<IKvTextToMovieConverter>(this, iid, IID_IKvTextToMovieConverter, out))
        return true;
    return KvUnknown::QueryInterface(iid, out);
}

// Converts up to and including the first run with a trailing space count other than zero. *run is
// then left on that run, already converted, so a caller that goes on must step past it. If no run
// stops the loop, *run ends as null.
void KvTextToMovieConverter::Convert(IKvTextItem2** run, IKvTextItem2** bullet, KvList<IKvMovieObject*>* output,
                                     KvFloatRect* bounds, KvInterfacePtr<IKvPolygon> polygon, bool noHighlight)
{
    if (!output || !bounds)
        return;
    if (bullet && *bullet) {
        ConvertBullet(*bullet, *output, *bounds);
        *bullet = nullptr;
    }
    if (!run)
        return;
    while (*run) {
        IKvTextItem2* item = *run;
        // Items of another type produce no letters, but their trailing space count can still end
        // the loop.
        if (auto* text = dynamic_cast<KvTextItem2*>(item))
            ConvertRun(*text, *output, *bounds, polygon, noHighlight);
        if (item->GetTrailingSpaceCount() != 0)
            return;
        *run = item->GetNext();
    }
}

// A graphical bullet can yield a vector object, a picture object or both, and leaves the bounds as
// they are. A text bullet yields one letter, for its first character, and enlarges the bounds by
// that letter's glyph box.
void KvTextToMovieConverter::ConvertBullet(IKvTextItem2* bullet, KvList<IKvMovieObject*>& output, KvFloatRect& bounds)
{
    if (auto* graphical = dynamic_cast<KvGraphicalBulletItem*>(bullet)) {
        const float scale = graphical->GetScale();
        if (IKvTemplateVector* vector = graphical->GetVectorPicture()) {
            KvInterfacePtr<IKvMovieVectorPicture> picture =
                Make<IKvMovieVectorPicture>(CLSID_KvMovieVectorPicture, IID_IKvMovieVectorPicture);
            KvInterfacePtr<IKvMovieObject> object = AsMovieObject(picture.Get());
            if (object) {
                picture->SetTemplateVector(KvInterfacePtr<IKvTemplateVector>(vector, true), scale);
                const LONG v = graphical->GetColour();
                const LONG values[3] = {0, v, v};
                picture->SetValues(values, 3);
                KvFloatRect box;
                vector->GetBounds(&box);
                // Half the scaled box is added to the picture position: a box of 40 by 20 at scale
                // 0.5 moves it by (10, 5). The picture source below is placed without such a
                // shift.
                object->SetPosition(graphical->GetPicturePosition() +
                                    KvFloatPoint(box.Width() * 0.5f * scale, box.Height() * 0.5f * scale));
                Append(output, object);
            }
        }
        if (IKvPictureSource* source = graphical->GetPictureSource()) {
            KvInterfacePtr<IKvMoviePicture> picture = Make<IKvMoviePicture>(CLSID_KvMoviePicture, IID_IKvMoviePicture);
            KvInterfacePtr<IKvMovieObject> object = AsMovieObject(picture.Get());
            if (object) {
                picture->SetPicture(KvInterfacePtr<IKvPictureSource>(source, true));
                object->SetPosition(graphical->GetPicturePosition());
                Append(output, object);
            }
        }
        return;
    }
    auto* text = dynamic_cast<KvBulletItem*>(bullet);
    if (!text || !text->GetText() || !text->GetText()[0])
        return;
    Letter letter = MakeLetter(text->GetText()[0], StyleOf(text), text->GetFill());
    if (!letter.object)
        return;
    // The sum runs from the mask's origin to the first glyph's origin to the centre of the glyph
    // box. The box from GetGlyphBox lies around that centre, so the same position carries it into
    // the document.
    const KvFloatPoint position = KvFloatPoint(*text->GetMaskPosition()) + text->GetFirstGlyphPosition() + letter.offset;
    letter.object->SetPosition(position);
    Append(output, letter.object);
    KvFloatRect box = *letter.item->GetGlyphBox();
    box.Offset(position.x, position.y);
    bounds.Union(box, true);
}

// Walks the glyph positions, stored as x, y pairs, and gives each letter a cell as high as the
// line. The cell serves as highlight box, underline extent and share of the bounds.
void KvTextToMovieConverter::ConvertRun(KvTextItem2& run, KvList<IKvMovieObject*>& output, KvFloatRect& bounds,
                                        const KvInterfacePtr<IKvPolygon>& polygon, bool noHighlight)
{
    IKvLineItem2* line = run.GetLine();
    const char16_t* text = run.GetText();
    const float* glyphs = run.GetGlyphPositions();
    const LONG length = run.GetStoredLength();
    // A run that was never laid out has no glyph positions to place letters at.
    if (!line || !text || !glyphs || length <= 0)
        return;
    const KvInterfacePtr<IKvTextStyle2> style = StyleOf(&run);
    // Top and bottom are measured from the baseline, y down, and rounded to whole pixels: ascent
    // 12.3 and descent 3.4 give -12 and 5.
    const float top = std::floor(1.0f - line->GetAscent()), bottom = std::ceil(line->GetDescent() + 1.0f);
    const KvFloatPoint mask(*run.GetMaskPosition());
    const LONG underline = run.GetUnderlineKind();
    const bool underlined = run.HasUnderlinePen();
    float previousX = 0.0f;
    for (LONG i = 0; i < length; ++i) {
        const float x = glyphs[2 * i], y = glyphs[2 * i + 1];
        Letter letter = MakeLetter(text[i], style, run.GetFill());
        // The letter ends where the next glyph starts. The last letter has no next glyph and takes
        // the run's width if another run follows, otherwise the text width.
        const float w = i + 1 < length ? glyphs[2 * (i + 1)] : run.GetNext() ? run.GetWidth() : run.GetTextWidth();
        const KvFloatPoint& offset = letter.offset;
        // Subtracting the offset makes the cell relative to the letter's position, the centre of
        // its glyph box. For a letter from x = 8.4 to 17 with offset.x 4, the width is 17 - 8 + 1
        // = 10 and the cell runs from -4 to 6.
        KvFloatRect cell(-offset.x, top - offset.y, std::ceil(w) - std::floor(previousX) + 1.0f - offset.x,
                         bottom - offset.y);
        // Advanced before the check below, so that a letter that could not be made does not widen
        // the cell of the next one.
        previousX = w;
        if (!letter.object)
            continue;
        const KvFloatPoint position = mask + KvFloatPoint(x, y) + offset;
        letter.object->SetPosition(position);
        Append(output, letter.object);
        if (polygon) {
            // Each letter needs a copy of its own, because the polygon is shifted from document
            // coordinates to the letter's. Shifting the shared one would add up the offsets from
            // letter to letter.
            KvInterfacePtr<IKvPolygon> copy = polygon->Clone(true);
            if (copy) {
                copy->Offset(-position.x, -position.y);
                letter.object->SetPolygon(copy);
            }
        }
        if (run.GetHighlightFill() && !noHighlight) {
            KvInterfacePtr<IKvMovieShape> shape = Make<IKvMovieShape>(CLSID_KvMovieShape, IID_IKvMovieShape);
            KvInterfacePtr<IKvPolygon> box = NewPolygon();
            if (shape && box) {
                auto brush = std::make_shared<KvVectorBrushProperties>();
                brush->SetFill(run.GetHighlightFill());
                box->AddRectangle(cell, true);
                shape->SetPolygon(box);
                shape->SetBrush(brush);
                // Tag 2 goes with the highlight shape and tag 1 with the underline shape.
                AddShape(*letter.object, shape, 2);
            }
        }
        if (underlined) {
            KvInterfacePtr<IKvMovieShape> shape = Make<IKvMovieShape>(CLSID_KvMovieShape, IID_IKvMovieShape);
            KvInterfacePtr<IKvPolygon> stroke = NewPolygon();
            KvInterfacePtr<IKvContour> contour = stroke ? stroke->NewContourEx(true) : KvInterfacePtr<IKvContour>();
            if (shape && contour) {
                const float thickness = line->GetUnderlineThickness();
                // The path runs along the middle of the stroke, hence half the thickness. An
                // underline offset of 2.3, thickness 1.5 and offset.y -8 give 3 + 0.75 + 8 = 11.75
                // below the letter's position.
                const float at = std::ceil(line->GetUnderlineOffset()) + thickness * 0.5f - offset.y;
                contour->AddPoint(cell.left, at, 0x11);
                contour->AddPoint(cell.right, at, 0x14);
                auto pen = KvVectorDraw::CreatePenProperties();
                auto penStyle = std::make_shared<KvVectorPenStyle>();
                // The dash length follows the thickness: at thickness 2, kind 2 passes 3 and kind
                // 3 passes 8. Other kinds set no dash.
                pen->SetStyle(penStyle);
                // Each letter's dashes start afresh: the letters move apart in the movie.
                if (underline == 2)
                    penStyle->SetDash(thickness * 1.5f, 0.0f, 0);
                else if (underline == 3)
                    penStyle->SetDash(thickness * 4.0f, 0.0f, 0);
                pen->SetWidth(thickness);
                pen->SetFill(run.GetFill());
                shape->SetPolygon(stroke);
                shape->SetPen(pen);
                AddShape(*letter.object, shape, 1);
            }
        }
        // The cell moves to document coordinates only now, as the highlight and underline above
        // need it relative to the letter. The bounds grow by the whole cell even when neither
        // shape was added.
        cell.Offset(position.x, position.y);
        bounds.Union(cell, true);
    }
}
