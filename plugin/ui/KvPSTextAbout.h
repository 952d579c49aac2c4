// The plug-in's About box (template 1292): a borderless picture (bitmap 1293) with three centred
// lines over it: the version with the build's date and time, the maker's notice and a link to
// the maker's web site. A click anywhere but on the link closes it.
#pragma once

#include "plugin/ui/KvAfx.h"
#include "plugin/ui/KvHyperLink.h"
#include "plugin/ui/KvStatic.h"

class KvPSTextAbout : public CDialog {
public:
    static constexpr int kTemplateId = 1292;
    static constexpr int kBackgroundBitmap = 1293;
    static constexpr int kVersionId = 1035;
    static constexpr int kNoticeId = 1036;
    static constexpr int kLinkId = 1032;

    // Defaults of the settings "About Notice", "Web Site Name" and "Web Site Address" (section
    // "Settings" of the application's profile).
    static const char kDefaultNotice[];
    static const char kDefaultSiteName[];
    static const char kDefaultSiteAddress[];

    explicit KvPSTextAbout(CWnd* parent = nullptr);
    ~KvPSTextAbout() override;

    // " (Mmm dd yyyy hh:mm:ss)" from the compiler's date and time texts ("May 22 2006",
    // "16:15:18"), as the version line shows it.
    static CString BuildStamp(const char* date, const char* time);

    KvStatic& GetVersionText() { return m_versionText; }
    KvStatic& GetNoticeText() { return m_noticeText; }
    KvHyperLink& GetWebLink() { return m_webLink; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    KvStatic m_versionText;
    KvStatic m_noticeText;
    KvHyperLink m_webLink;
};
