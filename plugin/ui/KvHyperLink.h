// A static text that works as a web link: link, visited and hover colours, an underline on
// hover, a hand cursor, a tooltip, a size that follows its text, and the address opened with the
// desktop's opener.
#pragma once

#include "plugin/ui/KvAfx.h"

class KvHyperLink : public CStatic {
public:
    explicit KvHyperLink(bool autoSize = true);
    ~KvHyperLink() override;

    void SetURL(const CString& url);
    CString GetURL() const { return m_url; }
    void SetTipText(const CString& tip);
    // A hover colour of 0xFFFFFFFF means the system's highlight colour.
    void SetColours(COLORREF link, COLORREF visited, COLORREF hover = 0xFFFFFFFFu);
    COLORREF GetLinkColour() const { return m_linkColour; }
    COLORREF GetVisitedColour() const { return m_visitedColour; }
    COLORREF GetHoverColour() const { return m_hoverColour; }
    void SetVisited(bool visited = true);
    bool GetVisited() const { return m_visited; }
    // A null cursor loads the default one.
    void SetLinkCursor(HCURSOR cursor);
    HCURSOR GetLinkCursor() const { return m_linkCursor; }
    // -1: underline while hovering; 1: always; 0: never.
    void SetUnderline(int mode);
    int GetUnderline() const { return m_underline; }
    void SetAutoSize(bool autoSize = true);
    bool GetAutoSize() const { return m_autoSize; }
    void SetTransparent(bool transparent) { m_transparent = transparent; }
    bool IsHovering() const { return m_hovering; }
    // The colour the text is drawn in now.
    COLORREF GetTextColour() const;

    // The desktop's opener, else the command registered for ".htm"; answers above 32 on success.
    static LONG_PTR GotoURL(const char* url, int showCommand);
    // The box of a failed opening: the reason, and the address to copy.
    static void ReportError(int code, const char* address);
    static CString ErrorText(int code);
    // Reads the default value of a key under HKEY_CLASSES_ROOT (at most 260 bytes).
    static LONG GetRegKey(HKEY key, const char* subKey, char* data);

    BOOL DestroyWindow() override;
    BOOL PreTranslateMessage(MSG* msg) override;

    static constexpr UINT_PTR kHoverTimer = 100;

protected:
    void PreSubclassWindow() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    void PositionWindow();
    void SetDefaultCursor();
    void OnClicked();
    void OnTimerTick();

    COLORREF m_linkColour = RGB(0, 0, 238);
    COLORREF m_visitedColour = RGB(85, 26, 139);
    COLORREF m_hoverColour = RGB(255, 0, 0);
    bool m_hovering = false;
    bool m_visited = false;
    int m_underline = -1;
    bool m_autoSize;
    CString m_url;
    CString m_tipText;
    CFont m_underlinedFont;
    CFont m_normalFont;
    HCURSOR m_linkCursor = nullptr;
    CToolTipCtrl m_toolTip;
    int m_hoverTimerId = (int)kHoverTimer;
    bool m_transparent = false;
};
