/*
 * Fills the About box with texts from the application's profile and a stamp of the build time, and
 * closes it on a click. The constructor registers the templates, because the dialog is later
 * loaded by id. CDialog::OnInitDialog runs DoDataExchange, which binds the three controls, so
 * OnInitDialog sets their texts and looks only after that call.
 */
#include "plugin/ui/KvPSTextAbout.h"

#include "plugin/ui/KvPSDialogTemplates.h"

const char KvPSTextAbout::kDefaultNotice[] = "Copyright 2026 Brindlemoor. All rights reserved.";
const char KvPSTextAbout::kDefaultSiteName[] = "www.brindlemoor.example";
const char KvPSTextAbout::kDefaultSiteAddress[] = "https://www.brindlemoor.example/";

namespace {

const char kSettings[] = "Settings";

// A value stored as empty counts as missing, so a setting can replace a line but not blank it.
CString Setting(const char* name, const char* fallback)
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return CString(fallback);
    const CString value = app->GetProfileString(kSettings, name, fallback);
    return value.IsEmpty() ? CString(fallback) : value;
}

}  // namespace

KvPSTextAbout::KvPSTextAbout(CWnd* parent) : CDialog((UINT)kTemplateId, parent), m_webLink(true)
{
    KvPSRegisterDialogTemplates();
}

KvPSTextAbout::~KvPSTextAbout() = default;

// The leading blank parts the stamp from the version text: "May  2 2006" and "09:05:01" give "
// (May  2 2006 09:05:01)".
CString KvPSTextAbout::BuildStamp(const char* date, const char* time)
{
    // The compiler's date already pads the day with a blank ("May  2 2006").
    CString stamp(" (");
    stamp += date;
    stamp += " ";
    stamp += time;
    stamp += ")";
    return stamp;
}

void KvPSTextAbout::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kVersionId, m_versionText);
    DDX_Control(dx, kNoticeId, m_noticeText);
    DDX_Control(dx, kLinkId, m_webLink);
}

BOOL KvPSTextAbout::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_noticeText.SetWindowText(Setting("About Notice", kDefaultNotice));
    m_webLink.SetWindowText(Setting("Web Site Name", kDefaultSiteName));
    m_webLink.SetURL(Setting("Web Site Address", kDefaultSiteAddress));
    // Never underlined, so the link neither underlines nor erases behind its text.
    m_webLink.SetUnderline(0);
    m_webLink.SetTransparent(true);
    m_versionText.SetTransparent(true);
    m_noticeText.SetTransparent(true);
    CString version;
    m_versionText.GetWindowText(version);
    // The stamp is added to the text the template gives the control. The date and time are those
    // of compiling this source file, so a build that does not recompile it keeps the old stamp.
    version += BuildStamp(__DATE__, __TIME__);
    m_versionText.SetWindowText(version);
    return TRUE;
}

LRESULT KvPSTextAbout::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_LBUTTONDOWN) {
        // The base class handles the press before OnOK ends the dialog. Mouse messages go to the
        // window under the pointer, so a press taken by a child control does not arrive here.
        const LRESULT r = CDialog::WindowProc(message, wParam, lParam);
        CDialog::OnOK();
        return r;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}
