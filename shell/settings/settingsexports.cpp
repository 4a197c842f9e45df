// The exports through which the host's system-settings function embeds each page into a control of
// its own, and the update notes.
#include <QApplication>
#include <QLayout>
#include <QWidget>
#include <cstdint>
#include <functional>

#include "kernel/log.h"
#include "shell/settings/settingsexports.h"
#include "shell/settings/settingspages.h"
#include "viewfw/failurereport.h"

namespace qwt::shell::settings {

namespace settingsexports_detail {

std::intptr_t g_ownerWindow = 0;  // the application's owner window, as the host last gave it

// Creates a page inside the host's control and shows it. The host passes its control as an
// integer, which must be 0 or the address of a live QWidget in this process. Failures derived from
// std::exception are reported under the export's name and do not reach the caller.
template <class Page>
void EmbedPage(const char* name, std::intptr_t owner, std::intptr_t parent) {
    try {
        g_ownerWindow = owner;
        auto* host = reinterpret_cast<QWidget*>(parent);
        // Each call builds a new page with the services current at that moment. The host control
        // becomes its parent and deletes it along with itself, so the pointer is not kept here.
        auto* page = new Page(CurrentSettingsServices(), host);
        page->setWindowFlag(Qt::FramelessWindowHint);
        // The page first takes the control's whole area, which is what counts in a control without
        // a layout. Where there is one, the layout takes over the placing. With a parent of 0
        // there is no area to fill and the page is a window of its own.
        if (host) {
            page->setGeometry(host->rect());
            if (host->layout()) host->layout()->addWidget(page);
        }
        page->showMaximized();
        page->show();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure(viewfw::kOpenAction, name, e);
    }
}

}  // namespace settingsexports_detail

// ShowHomePageHintWith already handles a failing update check itself. The catch here is for what
// can fail around it, such as obtaining the services or showing the message.
void ShowHomePageHint() {
    try {
        ShowHomePageHintWith(CurrentSettingsServices());
    } catch (const std::exception& e) {
        // Checked on its own after the start: nothing was asked for.
        LogError(std::string("[ShowHomePageHint]") + e.what());
    }
}

}  // namespace qwt::shell::settings

using namespace qwt::shell::settings;
using settingsexports_detail::EmbedPage;

extern "C" {

// The page exports share this signature: owner, parent and seven further arguments that are
// accepted but not used. They have C linkage, so the function names are the symbol names a caller
// looks up; changing a name or the argument list breaks that caller. The string passed on is only
// the name used in failure reports.
void ShowTaxInfoMgr(std::intptr_t owner, std::intptr_t parent, std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t,
                    std::intptr_t, std::intptr_t, std::intptr_t) { EmbedPage<Tfrm_TaxInfoMgr>("ShowTaxInfoMgr", owner, parent); }
void ShowTaxorInfo(std::intptr_t owner, std::intptr_t parent, std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t,
                    std::intptr_t, std::intptr_t, std::intptr_t) { EmbedPage<Tfrm_TaxDeclarerInfoMgr>("ShowTaxorInfo", owner, parent); }
void ShowCompanyInfo(std::intptr_t owner, std::intptr_t parent, std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t,
                    std::intptr_t, std::intptr_t, std::intptr_t) { EmbedPage<Tfrm_CompanyInfo>("ShowCompanyInfo", owner, parent); }
void ShowLogPwdMgr(std::intptr_t owner, std::intptr_t parent, std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t,
                    std::intptr_t, std::intptr_t, std::intptr_t) { EmbedPage<Tfrm_LogPwdMgr>("ShowLogPwdMgr", owner, parent); }
void ShowDeclareSecuritySet(std::intptr_t owner, std::intptr_t parent, std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t,
                    std::intptr_t, std::intptr_t, std::intptr_t) {
    // Opening this page can start a countdown at once, because its constructor reads the stored
    // wait.
    EmbedPage<Tfrm_DeclareSecuritySet>("ShowDeclareSecuritySet", owner, parent);
}
void ShowDeclareModeSet(std::intptr_t owner, std::intptr_t parent, std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t,
                    std::intptr_t, std::intptr_t, std::intptr_t) { EmbedPage<Tfrm_DeclareModeSet>("ShowDeclareModeSet", owner, parent); }
void ShowPayTaxModeSet(std::intptr_t owner, std::intptr_t parent, std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t,
                    std::intptr_t, std::intptr_t, std::intptr_t) { EmbedPage<Tfrm_PayTaxModelSet>("ShowPayTaxModeSet", owner, parent); }
void ShowTaxBaseSetting(std::intptr_t owner, std::intptr_t parent, std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t,
                    std::intptr_t, std::intptr_t, std::intptr_t) { EmbedPage<Tfrm_TaxBaseSource>("ShowTaxBaseSetting", owner, parent); }
void ShowDownLoadZXFJKC(std::intptr_t owner, std::intptr_t parent, std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t,
                    std::intptr_t, std::intptr_t, std::intptr_t) { EmbedPage<TFrm_ZXFJKCDownload>("ShowDownLoadZXFJKC", owner, parent); }
void ShowAmendBackupSetting(std::intptr_t owner, std::intptr_t parent, std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t,
                    std::intptr_t, std::intptr_t, std::intptr_t) { EmbedPage<Tfrm_AmendBackup>("ShowAmendBackupSetting", owner, parent); }

// Unlike the pages, the notes open as a modal dialog: the call returns only after it is closed, so
// the dialog can live on the stack. The three arguments are not used; the active window serves as
// parent, or none if no window is active.
void ShowUpdateInfo(std::intptr_t, std::intptr_t, std::intptr_t) {
    try {
        TfrmUpdateInfo dialog(CurrentSettingsServices(), QApplication::activeWindow());
        // exec shows the dialog, and its showEvent then builds the address and opens the notes or
        // sets the link.
        dialog.exec();
    } catch (const std::exception& e) {
        qwt::viewfw::ReportActionFailure(qwt::viewfw::kOpenAction, "ShowUpdateInfo", e);
    }
}

}  // extern "C"
