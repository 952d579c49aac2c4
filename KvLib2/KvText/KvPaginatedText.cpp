/*
 * Holds a text as a chain of paragraphs, each with a chain of lines that hold the runs of text,
 * and builds, searches, counts and reflows it. The document keeps one counted reference, to the
 * first paragraph, and reaches the rest by walking from there. The Create functions hand out new
 * objects; AppendParagraph links a paragraph and its first line into the chain before it puts
 * items in the line. A change of margins only marks the layout as out of date, while
 * ReflowParagraph moves the runs between the lines of one paragraph.
 */
#include "KvText/KvPaginatedText.h"

#include "KvText/KvGDITextItem.h"
#include "KvText/KvLineItem2.h"
#include "KvText/KvGraphicalBulletItem.h"
#include "KvText/KvNumberedBulletItem.h"
#include "KvText/KvRichTextChain.h"
#include "KvText/KvTextItem2.h"
#include "KvText/KvTextParagraphItem.h"
#include "KvText/KvVariableItem.h"
#include "KvUtil2/KvTrace.h"

KV_DEFINE_GUID(IID_IKvPaginatedText, 0x583D1DF3, 0xB22F, 0x469E, 0xAE, 0x9A, 0x80, 0x99, 0x8F, 0x61, 0x82, 0x1E);

KvPaginatedText::KvPaginatedText(IKvTextFontMan* fontManager)
    : m_firstParagraph(nullptr),
      m_fontManager(fontManager, true),
      m_layoutWidth(0.0f),
      m_contentHeight(-1.0f),
      m_verticalAlignment(0),
      m_topOffset(0.0f),
      m_leftMargin(0),
      m_rightMargin(0),
      m_topMargin(0),
      m_bottomMargin(0),
      m_marginExtra1(0),
      m_marginExtra2(0),
      m_drawPartialLines(true),
      m_pageMode(false),
      m_caretShown(false),
      m_caretPosition(0),
      m_selectionActive(false),
      m_selectionHidden(false),
      m_anchor(0),
      m_selectionStart(0),
      m_selectionEnd(0),
      m_selectionLockCount(0),
      m_changed(true),
      m_invalidationFrozen(false),
      m_viewRect(0, 0, -1, -1),
      m_totalHeightValid(false),
      m_totalHeight(0.0f),
      m_storedFlag(false),
      m_userValue(0),
      m_penColour(255)
{
    if (m_fontManager) {
        KvInterfacePtr<IKvDrawText> engine(m_fontManager->GetDrawText());
        if (engine)
            engine->SetCacheMode(4);
    }
}

KvPaginatedText::~KvPaginatedText()
{
    // SetFirstParagraph gave the paragraphs a pointer to this document, so they are released
    // first, while its members and the font manager are still there.
    RemoveAllParagraphs();
    m_fontManager.Release();
}

IKvUnknown* KvPaginatedText::Create(LONG_PTR arg)
{
    // The argument must have been converted to IKvUnknown* before it was made an integer:
    // reinterpret_cast adjusts no address, and a pointer to a derived interface with a virtual
    // base may differ from the one to its IKvUnknown. A null argument, or an object that is no
    // font manager, yields null and a trace line.
    IKvUnknown* unknown = reinterpret_cast<IKvUnknown*>(arg);
    KvInterfacePtr<IKvTextFontMan> man;
    if (!unknown || !unknown->QueryInterface(IID_IKvTextFontMan, &man)) {
        KvTrace("%s(%d): ", KvTraceSourceName(__FILE__), (int)__LINE__);
        KvTrace("Need to pass in the font manager!\n");
        return nullptr;
    }
    return KvHandOverInterface<IKvUnknown>(new (std::nothrow) KvPaginatedText(man), IID_IKvUnknown);
}

bool KvPaginatedText::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<IKvPaginatedText>(this, iid, IID_IKvPaginatedText, out))
        return true;
    return KvUnknown::QueryInterface(iid, out);
}

IKvTextParagraphItem* KvPaginatedText::CreateParagraph()
{
    return KvHandOverInterface<IKvTextParagraphItem>(new (std::nothrow) KvTextParagraphItem, IID_IKvTextParagraphItem);
}

IKvLineItem2* KvPaginatedText::CreateLine()
{
    return KvHandOverInterface<IKvLineItem2>(new (std::nothrow) KvLineItem2, IID_IKvLineItem2);
}

namespace {

template <class Run, class Interface, class Source>
Interface* NewRun(Source* source, bool copyText, const GUID& iid)
{
    // Without a source there is nothing to copy, so copyText is ignored and the run is
    // default-constructed. The nothrow form makes a failed allocation a null run instead of an
    // exception.
    Run* run = source ? new (std::nothrow) Run(source, copyText) : new (std::nothrow) Run;
    return KvHandOverInterface<Interface>(run, iid);
}

}  // namespace

IKvTextItem2* KvPaginatedText::CreateTextItem(IKvTextItem2* source, bool copyText, bool gdi)
{
    return gdi ? NewRun<KvGDITextItem, IKvTextItem2>(source, copyText, IID_IKvTextItem2)
               : NewRun<KvTextItem2, IKvTextItem2>(source, copyText, IID_IKvTextItem2);
}

IKvVariableItem* KvPaginatedText::CreateVariableItem(IKvVariableItem* source, bool copyText, bool gdi)
{
    // Passed on as the text item it derives from; a null source stays null through this
    // conversion, so NewRun still picks the default constructor.
    const IKvTextItem2* from = source;
    return gdi ? NewRun<KvGDIVariableItem, IKvVariableItem>(from, copyText, IID_IKvVariableItem)
               : NewRun<KvVariableItem, IKvVariableItem>(from, copyText, IID_IKvVariableItem);
}

IKvBulletItem* KvPaginatedText::CreateBullet()
{
    return KvHandOverInterface<IKvBulletItem>(new (std::nothrow) KvBulletItem, IID_IKvBulletItem);
}

IKvNumberedBulletItem* KvPaginatedText::CreateNumberedBullet()
{
    return KvHandOverInterface<IKvNumberedBulletItem>(new (std::nothrow) KvNumberedBulletItem, IID_IKvNumberedBulletItem);
}

IKvGraphicalBulletItem* KvPaginatedText::CreateGraphicalBullet()
{
    return KvHandOverInterface<IKvGraphicalBulletItem>(new (std::nothrow) KvGraphicalBulletItem,
                                                       IID_IKvGraphicalBulletItem);
}

void KvPaginatedText::RenumberBullets()
{
    // Neighbouring paragraphs with numbered bullets count on from each other, and any paragraph
    // without one ends the run. The restart waits for the next numbered bullet, so numbered,
    // numbered, plain, plain, numbered gives 1, 2, 1. Each successful QueryInterface brings a
    // reference, which is given back once the number is set.
    LONG number = 1;
    bool broken = false;
    for (IKvTextParagraphItem* p = GetFirstParagraph(); p; p = p->GetNext()) {
        IKvTextItem2* bullet = p->GetBullet();
        IKvNumberedBulletItem* numbered = nullptr;
        if (bullet && bullet->QueryInterface(IID_IKvNumberedBulletItem, reinterpret_cast<void**>(&numbered))) {
            if (broken) {
                number = 1;
                broken = false;
            }
            numbered->SetNumber(number++);
            numbered->Release();
        } else {
            broken = true;
        }
    }
}

void KvPaginatedText::InvalidateAll()
{
    if (m_firstParagraph)
        m_firstParagraph->InvalidateArea();
}

void KvPaginatedText::RemoveAllParagraphs()
{
    if (m_firstParagraph) {
        // The member is cleared before the release, so that anything called back while the
        // paragraphs go finds an empty document and not a paragraph being destroyed.
        KvTextParagraphItem* first = m_firstParagraph;
        m_firstParagraph = nullptr;
        first->Release();
    }
    m_contentHeight = 0.0f;
}

IKvTextParagraphItem* KvPaginatedText::GetFirstParagraph()
{
    return m_firstParagraph;
}

SHORT KvPaginatedText::SetFirstParagraph(IKvTextParagraphItem* paragraph)
{
    if (m_firstParagraph) {
        KvTextParagraphItem* old = m_firstParagraph;
        m_firstParagraph = nullptr;
        old->Release();
    }
    // Null, or a paragraph of another class than KvTextParagraphItem, leaves the document empty.
    // Otherwise the document takes its own reference to the head, and the whole chain behind it is
    // told its document, since the paragraph may come with others already linked.
    KvTextParagraphItem* head = paragraph ? dynamic_cast<KvTextParagraphItem*>(paragraph) : nullptr;
    if (head) {
        head->AddRef();
        for (IKvTextParagraphItem* p = head; p; p = p->GetNext())
            p->SetDocument(this);
        m_firstParagraph = head;
    }
    return 0;
}

IKvTextParagraphItem* KvPaginatedText::AppendParagraph(IKvTextItem2* items)
{
    // Both objects are made before the chain is touched, so a failed creation returns null with
    // the document unchanged.
    KvInterfacePtr<IKvTextParagraphItem> paragraph(CreateParagraph());
    KvInterfacePtr<IKvLineItem2> line(CreateLine());
    if (!paragraph || !line)
        return nullptr;
    if (KvTextParagraphItem* last = m_firstParagraph) {
        while (KvTextParagraphItem* next = last->GetNextObject())
            last = next;
        last->InsertAfter(paragraph);
    } else {
        SetFirstParagraph(paragraph);
    }
    paragraph->SetFirstLine(line);
    InsertItems(line, items, nullptr);
    // The pointer is borrowed: the local smart pointer gives up its reference here, and the
    // paragraph lives on through the document's chain.
    return paragraph;
}

IKvVariableItem* KvPaginatedText::FindVariableItem(LONG id)
{
    // The first match in document order wins, and it is returned without a reference for the
    // caller to release.
    for (IKvTextParagraphItem* p = GetFirstParagraph(); p; p = p->GetNext())
        for (IKvLineItem2* line = p->GetFirstLine(); line; line = line->GetNext())
            for (IKvTextItem2* item = line->GetFirstItem(); item; item = item->GetNext()) {
                IKvVariableItem* variable = nullptr;
                if (!item->QueryInterface(IID_IKvVariableItem, reinterpret_cast<void**>(&variable)))
                    continue;
                // The item stays alive through its line: the reference asked for is given back.
                const bool match = variable->GetVariable() == id;
                variable->Release();
                if (match)
                    return variable;
            }
    return nullptr;
}

IKvTextFontMan* KvPaginatedText::GetFontManager()
{
    // Unlike GetFirstParagraph, this adds a reference, which the caller must release.
    IKvTextFontMan* man = m_fontManager.Get();
    if (man)
        man->AddRef();
    return man;
}

LONG KvPaginatedText::CountParagraphs(bool withTextOnly)
{
    LONG count = 0;
    for (IKvTextParagraphItem* p = GetFirstParagraph(); p; p = p->GetNext()) {
        if (!withTextOnly) {
            ++count;
            continue;
        }
        // Only the first item of the first line is looked at; a paragraph without a line or an
        // item counts as having no text.
        IKvLineItem2* line = p->GetFirstLine();
        IKvTextItem2* item = line ? line->GetFirstItem() : nullptr;
        if (item && item->GetLength() != 0)
            ++count;
    }
    return count;
}

bool KvPaginatedText::SetMargins(LONG left, LONG right, LONG top, LONG bottom, LONG extra1, LONG extra2)
{
    // The answer tells a caller whether the text must be laid out anew: when the width left to
    // the lines changes, or the top or bottom margin of a text aligned below the top.
    const bool widthChanged = left + right != m_leftMargin + m_rightMargin;
    const bool heightChanged = top != m_topMargin || bottom != m_bottomMargin;
    // Worked out before the members are overwritten. Margins of 10 and 20 changed to 15 and 15
    // still add up to 30, so the line width stays and the answer is false unless the height part
    // applies.
    const bool answer = widthChanged || (m_verticalAlignment != 0 && heightChanged);
    // Called while the old margins are still stored, so the area is invalidated before the text's
    // place changes.
    InvalidateAll();
    m_leftMargin = left;
    m_rightMargin = right;
    m_topMargin = top;
    m_bottomMargin = bottom;
    m_marginExtra1 = extra1;
    m_marginExtra2 = extra2;
    // The total height counts the top and bottom margins.
    if (heightChanged)
        InvalidateTotalHeight();
    // Done on every call, whatever the answer, because a shift between left and right also moves
    // the lines.
    InvalidateLayout(false);
    return answer;
}

void KvPaginatedText::GetMargins(LONG* left, LONG* right, LONG* top, LONG* bottom)
{
    if (left)
        *left = m_leftMargin;
    if (right)
        *right = m_rightMargin;
    if (top)
        *top = m_topMargin;
    if (bottom)
        *bottom = m_bottomMargin;
}

void KvPaginatedText::InvalidateLayout(bool remeasure)
{
    // Set even when there is no paragraph to invalidate.
    m_changed = true;
    if (m_firstParagraph)
        m_firstParagraph->InvalidateItems(remeasure);
}

LONG KvPaginatedText::GetCharacterCount()
{
    LONG count = 0;
    for (IKvTextParagraphItem* p = GetFirstParagraph(); p; p = p->GetNext())
        count += p->GetLength();
    return count;
}

void KvPaginatedText::ReflowParagraph(IKvTextParagraphItem* paragraphInterface)
{
    KvTextParagraphItem* paragraph =
        paragraphInterface ? dynamic_cast<KvTextParagraphItem*>(paragraphInterface) : nullptr;
    if (!paragraph)
        return;
    KvLineItem2* line = paragraph->GetFirstLine() ? dynamic_cast<KvLineItem2*>(paragraph->GetFirstLine()) : nullptr;
    while (line) {
        // The line is emptied first, and the line before it gets the first chance at the items.
        // FillLine receives the address of pending so that it can take items off it; what remains
        // goes back into this line through FillLines. This is how text moves up when the lines
        // have become wider.
        IKvTextItem2* pending = line->TakeItems();
        if (KvLineItem2* previous = line->GetPreviousObject())
            if (pending)
                previous->FillLine(&pending);
        // The walk goes on after the line FillLines returns, so lines it has filled on the way are
        // not taken apart again. The next line is fetched before RemoveLine, because a removed
        // line can no longer be asked for its neighbour.
        KvLineItem2* following = FillLines(line, pending)->GetNextObject();
        if (!line->GetFirstItem())
            RemoveLine(line);
        line = following;
    }
    // Alignment comes last, when the items of each line are settled.
    paragraph->AlignLines(nullptr, nullptr);
}
