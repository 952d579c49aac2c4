/*
 * Fills and paints a combo box whose rows show font families through samples. Init walks the font
 * manager and hangs a reference-counted item on each row, DrawItem paints an item by way of one
 * shared off-screen surface, and a timer started by drawing or by opening the list renders the
 * missing samples. The timer id doubles as the running flag, with -1 for stopped. The rows own
 * references that DeleteItem gives back, so the window has to go while this object still handles
 * its messages.
 */
#include "plugin/ui/KvComboFontCtrl.h"

#include <algorithm>

#include "KvApp/KvApp.h"
#include "KvGfxLib2/KvDIBSurface.h"
#include "KvGfxLib2/KvGfxSurfaceLock.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr LONG kRegularUpright = 4;

// Row data is 0 when no item was attached, and GetItemData answers -1 (CB_ERR) for a bad index.
// Neither may be used as a pointer.
bool IsItem(ULONG_PTR data)
{
    return data != 0 && data != (ULONG_PTR)-1;
}

}  // namespace

// On failure m_surface stays empty, which Clear and GetRect check for. Attach takes over the
// reference that CreateInstance handed out.
KvFontSampleSurface::KvFontSampleSurface(int width, int height)
{
    KvApp* app = KvGetApp();
    IKvDIBSurface* made = nullptr;
    if (!app || !app->CreateInstance(CLSID_KvDIBSurface, IID_IKvDIBSurface, reinterpret_cast<void**>(&made)) || !made)
        return;
    m_surface.Attach(made);
    if (!m_surface->Create(KvRect(0, 0, width, height), 24))
        m_surface.Release();
}

// A null result makes DrawItem build a new surface, the same as one that is too small.
const KvRect* KvFontSampleSurface::GetRect() const
{
    KvInterfacePtr<IKvGfxDrawTarget> target;
    if (!m_surface || !m_surface->QueryInterface(IID_IKvGfxDrawTarget, &target) || !target)
        return nullptr;
    return target->GetRect();
}

void KvFontSampleSurface::Clear(COLORREF colour)
{
    if (!m_surface)
        return;
    BYTE* bits = m_surface->GetBits();
    const BITMAPINFO* info = m_surface->GetBitmapInfo();
    if (!bits || !info)
        return;
    const LONG width = info->bmiHeader.biWidth;
    // A negative height marks a top-down bitmap. The fill needs only the number of rows, since
    // they all get the same colour.
    const LONG height = info->bmiHeader.biHeight < 0 ? -info->bmiHeader.biHeight : info->bmiHeader.biHeight;
    // Rows of a DIB are padded to a multiple of 4 bytes: 5 pixels take 15 bytes, and (15 + 3) & ~3
    // gives 16.
    const DWORD rowBytes = (((DWORD)width * 3) + 3) & ~3u;
    if (colour == 0) {
        memset(bits, 0, (size_t)rowBytes * (size_t)height);
        return;
    }
    // The pixels are filled directly, as the surface's device context would fill its rectangle.
    for (LONG y = 0; y < height; ++y) {
        BYTE* p = bits + (size_t)y * rowBytes;
        for (LONG x = 0; x < width; ++x, p += 3) {
            // 24-bit DIB pixels are stored blue, green, red, the reverse of the order in a
            // COLORREF.
            p[0] = GetBValue(colour);
            p[1] = GetGValue(colour);
            p[2] = GetRValue(colour);
        }
    }
}

KvComboFontCtrl::KvComboFontCtrl(IKvTextFontMan* fontManager) : m_fontManager(fontManager, true) {}

KvComboFontCtrl::~KvComboFontCtrl()
{
    // A window still standing goes now, while this object can still take back the items it
    // hung on the list (the base's destructor would destroy it too late for that).
    if (m_hWnd && ::IsWindow(m_hWnd))
        DestroyWindow();
    // By now destroying the window has made DeleteItem release the rows' items. The fallback font
    // is let go before the manager it came from.
    delete m_surface;
    m_fallbackFont.Release();
    m_fontManager.Release();
}

// The framework also subclasses a window it is creating, before the combo box exists: the
// subclassing's Init then runs as soon as the window's messages flow, which for a dialog's
// control is before anything else asks it (the dialog's own Init finds the work done).
void KvComboFontCtrl::PreSubclassWindow()
{
    CComboBox::PreSubclassWindow();
    // A combo box made from a dialog template had its WM_CREATE before it was subclassed.
    SetDroppedWidth(kDroppedWidth);
    if (!m_initialised)
        ::PostMessageA(m_hWnd, kDeferredInit, 0, 0);
}

// Finds the list by the screen point at the centre of the drop-down rectangle. The answer can be
// null or the combo box itself, so callers test for both before using it.
HWND KvComboFontCtrl::ListWindow()
{
    CRect dropped;
    GetDroppedControlRect(&dropped);
    return ::WindowFromPoint(dropped.CenterPoint());
}

// Leaves m_fallbackFont empty when the family, a matching style or the font interface cannot be
// had; the items are then made with a null fallback. A negative id from FindBestMatch means no
// match.
void KvComboFontCtrl::EnsureFallbackFont()
{
    if (m_fallbackFont || !m_fontManager)
        return;
    KvInterfacePtr<IKvUnknown> found(m_fontManager->FindFamily("Times New Roman"));
    KvInterfacePtr<IKvTextFontFamilyMan> family;
    if (!found || !found->QueryInterface(IID_IKvTextFontFamilyMan, &family) || !family)
        return;
    LONG style = kRegularUpright;
    const SHORT id = family->FindBestMatch(&style, false);
    if (id < 0)
        return;
    KvInterfacePtr<IKvUnknown> object(static_cast<IKvDrawObjectMan*>(family.Get())->GetById(id));
    if (object)
        object->QueryInterface(IID_IKvTextFont, &m_fallbackFont);
}

void KvComboFontCtrl::Init()
{
    // m_initialised is set only at the very end, so the early return after the style change lets a
    // later call do the filling.
    if (m_initialised || !m_hWnd)
        return;
    const DWORD style = GetStyle();
    if (!(style & CBS_OWNERDRAWVARIABLE) || !(style & CBS_HASSTRINGS)) {
        ModifyStyle(CBS_OWNERDRAWFIXED, CBS_OWNERDRAWVARIABLE | CBS_HASSTRINGS, SWP_NOSIZE);
        return;
    }
    // The list window's width; where there is none yet, the combo box's own.
    int width = 0;
    if (const HWND list = ListWindow(); list && list != m_hWnd) {
        RECT client;
        ::GetClientRect(list, &client);
        width = client.right - client.left;
    }
    if (width <= 0) {
        CRect own;
        GetClientRect(&own);
        width = own.Width();
    }
    delete m_surface;
    m_surface = new KvFontSampleSurface(width > 0 ? width : 1, kRowHeight);
    EnsureFallbackFont();
    ForEachListedFamily(m_fontManager.Get(), m_fallbackFont.Get(), [this](KvFontCtrlItem* item) {
        const int index = AddString(item->GetName());
        if (index >= 0) {
            SetItemDataPtr(index, item);
            SetItemHeight(index, kRowHeight);
            // This reference belongs to the row and is released in DeleteItem. ForEachListedFamily
            // drops its own right after the callback, so without it the row would point to a dead
            // item.
            item->AddRef();
        }
    });
    m_selectionColour = GetSysColor(COLOR_HIGHLIGHT);
    // Index -1 addresses the selection field instead of a list row.
    SetItemHeight(-1, kFieldHeight);
    // The open list holds whole rows: its height rounded down to them (at least one), the box's
    // window height being the box with its list open.
    CRect box, dropped;
    GetWindowRect(&box);
    GetDroppedControlRect(&dropped);
    // The 2 leaves room for the list's top and bottom border. A drop-down 150 high gives 148 / 22
    // = 6 rows and becomes 6 * 22 + 2 = 134; one of 200 gives 9 rows and already fits.
    const int rows = std::max(1, (dropped.Height() - 2) / kRowHeight);
    if (dropped.Height() != rows * kRowHeight + 2)
        SetWindowPos(nullptr, 0, 0, box.Width(), box.Height() + rows * kRowHeight + 2,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    m_initialised = 1;
}

void KvComboFontCtrl::ForEachListedFamily(IKvTextFontMan* fontManager, IKvTextFont* fallbackFont,
                                          const std::function<void(KvFontCtrlItem*)>& take)
{
    if (!fontManager)
        return;
    // GetFirst and GetNext move pos forward, and a null pos after a call means the object just
    // returned was the last. It still has to be handled before the loop stops.
    KvPosition pos = nullptr;
    for (KvInterfacePtr<IKvUnknown> object(fontManager->GetFirst(pos)); object;
         object = KvInterfacePtr<IKvUnknown>(pos ? fontManager->GetNext(pos) : nullptr)) {
        IKvTextFontFamilyMan* family = nullptr;
        if (!object->QueryInterface(IID_IKvTextFontFamilyMan, reinterpret_cast<void**>(&family)) || !family)
            continue;
        auto* item = new KvFontCtrlItem(family, fallbackFont);
        if (item->Init() && *item->GetName())
            take(item);
        item->Release();
        if (!pos)
            break;
    }
}

KvFontCtrlItem* KvComboFontCtrl::GetItem(int index)
{
    const ULONG_PTR data = (ULONG_PTR)GetItemData(index);
    return IsItem(data) ? reinterpret_cast<KvFontCtrlItem*>(data) : nullptr;
}

void KvComboFontCtrl::StartTimer()
{
    if (m_timerId != (UINT_PTR)-1)
        return;
    m_timerId = SetTimer(kSampleTimer, 10, nullptr);
}

// The order matters: the timer check comes first, then the colours, then the exit for an item id
// of -1, which stands for no row. The selection field gets the name as plain text; list rows go
// through the sample surface.
void KvComboFontCtrl::DrawItem(LPDRAWITEMSTRUCT item)
{
    KvFontCtrlItem* entry = IsItem(item->itemData) ? reinterpret_cast<KvFontCtrlItem*>(item->itemData) : nullptr;
    // Covers rows scrolled into view after the timer has stopped itself. If only the closed box's
    // field is drawn, the next tick finds no open list and stops the timer again.
    if (entry && !entry->HasSample() && m_timerId == (UINT_PTR)-1)
        StartTimer();
    CDC* dc = CDC::FromHandle(item->hDC);
    dc->SetBkMode(TRANSPARENT);
    COLORREF background, text;
    if (item->itemState & ODS_SELECTED) {
        background = m_selectionColour;
        text = GetSysColor(COLOR_HIGHLIGHTTEXT);
    } else if (item->itemState & ODS_DISABLED) {
        background = GetSysColor(COLOR_3DFACE);
        text = GetSysColor(COLOR_GRAYTEXT);
    } else {
        background = GetSysColor(COLOR_WINDOW);
        text = GetSysColor(COLOR_WINDOWTEXT);
    }
    if ((int)item->itemID < 0)
        return;
    CString name;
    GetLBText((int)item->itemID, name);
    const CRect itemRect(item->rcItem);
    if (item->itemState & ODS_COMBOBOXEDIT) {
        dc->FillSolidRect(&itemRect, background);
        dc->SetTextColor(text);
        CRect r = itemRect;
        dc->DrawText(name, name.GetLength(), &r, DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        return;
    }
    CRect r = itemRect;
    // Moved to the origin so that the row's size can be compared with the surface's rectangle. A
    // row wider than the surface, for instance after the list was widened, gets a new one.
    r.OffsetRect(-r.left, -r.top);
    const KvRect* have = m_surface ? m_surface->GetRect() : nullptr;
    if (!have || r.right > have->right || r.bottom > have->bottom) {
        delete m_surface;
        m_surface = new KvFontSampleSurface(r.Width() > 0 ? r.Width() : 1, kRowHeight);
    }
    m_surface->Clear(background);
    if (entry) {
        entry->Draw(dc, m_surface->GetSurface(), itemRect, background, text);
    } else {
        dc->FillSolidRect(&itemRect, background);
        dc->SetTextColor(text);
        CRect t = itemRect;
        dc->DrawText(name, name.GetLength(), &t, 0);
    }
}

void KvComboFontCtrl::MeasureItem(LPMEASUREITEMSTRUCT item)
{
    // Only a provisional height: Init sets kRowHeight for each row it adds and kFieldHeight for
    // the selection field.
    item->itemHeight = 15;
}

// Ordering is by strcmp, so capitals come before small letters; a row without an item counts as an
// empty name.
int KvComboFontCtrl::CompareItem(LPCOMPAREITEMSTRUCT item)
{
    auto* a = IsItem(item->itemData1) ? reinterpret_cast<KvFontCtrlItem*>(item->itemData1) : nullptr;
    auto* b = IsItem(item->itemData2) ? reinterpret_cast<KvFontCtrlItem*>(item->itemData2) : nullptr;
    return strcmp(a ? a->GetName() : "", b ? b->GetName() : "");
}

// Called for each row as it is removed or the list is destroyed; gives back the reference taken in
// Init.
void KvComboFontCtrl::DeleteItem(LPDELETEITEMSTRUCT item)
{
    if (IsItem(item->itemData))
        reinterpret_cast<KvFontCtrlItem*>(item->itemData)->Release();
}

// Renders at most one missing sample per tick, so the list stays responsive, and stops the timer
// once the list is closed or the rows looked at all have theirs.
void KvComboFontCtrl::OnTimerTick()
{
    const int top = GetTopIndex();
    if (!GetDroppedState() || top == -1) {
        KillTimer(m_timerId);
        m_timerId = (UINT_PTR)-1;
        return;
    }
    const HWND list = ListWindow();
    if (!list || list == m_hWnd) {
        // No list window at the drop-down's centre: nothing can be drawn this tick.
        return;
    }
    RECT client;
    ::GetClientRect(list, &client);
    int y = client.top;
    const int count = GetCount();
    // Looks at 16 rows at most from the first visible one, adding up heights to find each row's
    // place. With rows 22 high, the third visible row lies at client.top + 44. Only that rectangle
    // is invalidated, and DrawItem then paints the new sample.
    for (int i = top; i < top + 16 && i < count; ++i) {
        const int h = GetItemHeight(i);
        KvFontCtrlItem* entry = GetItem(i);
        if (entry && !entry->HasSample()) {
            const CRect rect(client.left, y, client.right, y + h);
            entry->RenderSampleFor(rect);
            ::InvalidateRect(list, &rect, FALSE);
            return;
        }
        y += h;
    }
    KillTimer(m_timerId);
    m_timerId = (UINT_PTR)-1;
}

LRESULT KvComboFontCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: {
        // The base class goes first because the width can be set only once the combo box exists.
        const LRESULT result = CComboBox::WindowProc(message, wParam, lParam);
        SetDroppedWidth(kDroppedWidth);
        return result;
    }
    case kDeferredInit:
        Init();
        return 0;
    case WM_TIMER: {
        const LRESULT result = CComboBox::WindowProc(message, wParam, lParam);
        if (wParam == kSampleTimer)
            OnTimerTick();
        return result;
    }
    default:
        break;
    }
    return CComboBox::WindowProc(message, wParam, lParam);
}

BOOL KvComboFontCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == WM_COMMAND && HIWORD(wParam) == CBN_DROPDOWN)
        StartTimer();
    // The selection change goes on to the parent as well.
    return CComboBox::OnChildNotify(message, wParam, lParam, result);
}
