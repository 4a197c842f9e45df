// What a user would see go wrong in the login and company set-up windows, page by page, at the
// default font and at a larger one: a control that should be there and is hidden or has no size,
// controls lying partly over each other, a control cut off by the panel or window that holds it,
// and a text its control cannot hold.
#include <QLayout>
#include <QStackedWidget>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "shell/login/branchdlgs.h"
#include "shell/login/companymgr.h"
#include "shell/login/downloadapp.h"
#include "shell/login/loginauth.h"
#include "shell/login/loginviewer.h"
#include "shell/login/modifysbmm.h"
#include "shell/login/newcompany.h"
#include "shell/login/pickers.h"
#include "shell/login/registewizard.h"
#include "shell/login/welcome.h"
#include "shell/login/regframes.h"
#include "shell/login/resetpassword.h"
#include "shell/login/sbmmselector.h"
#include "shell/login/tests/login_support.h"
#include "shell/login/tests/loginfixture.h"
#include "viewfw/tests/layoutfaults.h"

namespace qwt::shell::login::test {
namespace {

// One row of the table below. The page step runs after the window is shown, so it has the last
// word over whatever showing selected.
struct LayoutCase {
    // Appears in the failure trace and, with its spaces replaced, in the name of the picture file.
    const char* name;
    // Makes the window and brings it to the page under test; the window is shown by the test.
    std::function<std::unique_ptr<QWidget>()> open;
    // Empty for a window that is tested as it opens; the test checks this before the call.
    std::function<void(QWidget*)> page;
    std::vector<const char*> mustShow;  // object names a user needs on that page
    // The default lets a row leave this list out.
    std::vector<const char*> overlays = {};
};

// Returns a maker, not a window, so each run of a case gets a new one. The choice has to be made
// at compile time: for a class without a default constructor, an ordinary if would still compile
// new W() and fail.
template <class W>
std::function<std::unique_ptr<QWidget>()> LayoutMake() {
    return [] {
        if constexpr (std::is_default_constructible_v<W>)
            return std::unique_ptr<QWidget>(new W());
        else
            return std::unique_ptr<QWidget>(new W(nullptr));  // no owner window
    };
}

// Sets the outer stack as well as the inner one, since an inner page is visible only while its
// sheet is current. Any sheet name other than "online" means the offline sheet.
void LayoutLoginPage(QWidget* w, const char* sheet, const char* page) {
    auto* login = static_cast<Tfrm_LoginViewer*>(w);
    if (std::string(sheet) == "online") {
        login->pgLogin->setCurrentWidget(login->spQWTOnline);
        // The lookup goes by object name within this stack, so the name in the table must match
        // the page's object name exactly.
        login->pgCtl_login->setCurrentWidget(login->pgCtl_login->findChild<QWidget*>(page));
    } else {
        login->pgLogin->setCurrentWidget(login->spQWTOffLine);
        login->pgOffline->setCurrentWidget(login->pgOffline->findChild<QWidget*>(page));
    }
}

void LayoutResetStep(QWidget* w, int step) {
    auto* reset = static_cast<TfrmResetPassword*>(w);
    // Stopped before the step is chosen, so that a later timeout cannot change the window behind
    // the test's back.
    reset->tmrLoadData->stop();
    reset->pgcStep->setCurrentIndex(step);
}

// The wizard's page as the "next" button would bring it (without registering anything).
void LayoutWizardPage(QWidget* w, int index) {
    auto* wizard = static_cast<TFrmRegisteCompany*>(w);
    TFrameRegBase* page = wizard->Page(index);
    TFrameRegBase* shown = wizard->CurrentPage();
    // Nothing to swap when the index has no page or its page is the one on show.
    if (!page || page == shown) return;
    QLayout* pages = wizard->pnlStep1->layout();
    // Taking a widget out of a layout does not hide it. Without the hide() the old page would stay
    // visible and lie over the new one.
    pages->removeWidget(shown);
    shown->hide();
    // Filled before it is shown, so the layout is measured with the page's own content.
    page->InitFrame();
    pages->addWidget(page);
    page->show();
}

// Adds nothing to the base; it gives these tests a suite name of their own.
class LoginLayoutTest : public LoginTest {};

// Takes each window through the same steps: make, show, choose the page, enlarge the fonts if
// asked, then collect the faults. The event loop runs between the steps so that layouts and queued
// calls settle before the next one.
TEST_F(LoginLayoutTest, NoControlIsHiddenOverlappedOrCutOff) {
    QWT_REQUIRE_LOGINENV();
    // An empty list of names demands no particular control, but the window still goes through the
    // fault check. Rows for the same class differ only in the page they bring up.
    const LayoutCase cases[] = {
        {"login: account", LayoutMake<Tfrm_LoginViewer>(), [](QWidget* w) { LayoutLoginPage(w, "online", "spAccount"); },
         {"edtAccount", "edtPassword", "btnStatic", "lblConvention", "lblRegiste", "lblResetIdentityPassword"},
         {"imgAccountSwitch"}},
        {"login: QR code", LayoutMake<Tfrm_LoginViewer>(), [](QWidget* w) { LayoutLoginPage(w, "online", "spQRCode"); },
         {"imgQRCode", "imgAccountTip", "lblQRCodeOffline", "lblRegister", "lblDownloadApp"},
         {"imgQRCodeSwitch"}},
        {"login: declaration password", LayoutMake<Tfrm_LoginViewer>(),
         [](QWidget* w) { LayoutLoginPage(w, "online", "spDeclare"); },
         {"qwtSBMMKJYWR", "edtSBMM", "imgVirKeyBoard", "btnSBMM", "lblOffLine", "Label1"}},
        {"login: offline set-up", LayoutMake<Tfrm_LoginViewer>(),
         [](QWidget* w) { LayoutLoginPage(w, "offline", "spOfflineSettings"); },
         {"rbUse", "rbAbandon", "edtpwPri", "edtpwAgn", "btnOffineNext", "Label2"}},
        {"login: offline login", LayoutMake<Tfrm_LoginViewer>(),
         [](QWidget* w) { LayoutLoginPage(w, "offline", "spOfflineLogin"); },
         {"edtConventionPassword", "chkJZMM", "btnConvention", "lblIdentity", "lbl_ResetConventionPassword"}},
        {"reset password: persons", LayoutMake<TfrmResetPassword>(), [](QWidget* w) { LayoutResetStep(w, 0); },
         {"edtXM1", "edtZZHM1", "btnNext", "btnCancle"}},  // no type list without stored persons
        {"reset password: new password", LayoutMake<TfrmResetPassword>(), [](QWidget* w) { LayoutResetStep(w, 1); },
         {"edtXMM", "edtQRMM", "btnNext", "btnCancle"}},
        {"reset password: done", LayoutMake<TfrmResetPassword>(), [](QWidget* w) { LayoutResetStep(w, 2); }, {}},
        {"new company", LayoutMake<Tfrm_NewCompany_STD>(), nullptr, {"edtNSRSBH", "edtQRNSRSBH", "btnSave", "btnCancel"}},
        {"department of a company", LayoutMake<TFrmAddCompanyBMXX>(), nullptr,
         {"chkSFQYFBM", "edtBMBH", "edtBMMC", "btnSave", "btnCancel"}},
        {"department number", LayoutMake<TfrmSetBMBH>(), nullptr, {"edtBMBH", "btnSave"}},
        {"declaration-password check", LayoutMake<TfrmLoginAuth>(), nullptr, {"edtSBMM", "btnConfirm", "btnCancel"}},
        {"declaration-password change", LayoutMake<Tfrm_ModifySBMM>(), nullptr,
         {"edtYSBMM", "edtXSBMM", "edtConfirm", "chkShow", "lblAppDownLoad", "btnOK", "btnCancle"}},
        {"declaration-password reset choice", LayoutMake<Tfrm_SBMMModSelector>(), nullptr,
         {"lblTip", "imgQRCode", "imgWeb", "Label2"}},
        {"app download", LayoutMake<Tfrm_DownloadApp>(), nullptr, {"lblTitle", "imgAPP"}},
        {"company picker", LayoutMake<TfrmSelectQYXX>(), nullptr, {}},
        {"department picker", LayoutMake<Tfrm_SelectBM>(), nullptr, {}},
        {"operator details", LayoutMake<Tfrm_CZYDataCollect>(), nullptr, {}},
        {"registration wizard: company", LayoutMake<TFrmRegisteCompany>(), nullptr,
         {"lbl1", "lbl_NetConfig", "img_Close", "lblIntro", "edtNSRSBH", "edtQRNSRSBH", "btnNext"}},
        {"registration wizard: tax data", LayoutMake<TFrmRegisteCompany>(), [](QWidget* w) { LayoutWizardPage(w, 1); },
         {"pgcInfo", "lblSZD", "lblYXQQ", "lblYXQZ", "lblNPJGZ", "lblYPJGZ", "btnNext"}},
        {"registration wizard: tax handler", LayoutMake<TFrmRegisteCompany>(),
         [](QWidget* w) { LayoutWizardPage(w, 2); }, {"lbl9", "edt_XM", "edt_SJ", "edt_GDDH", "edt_LXDZ", "btnNext"}},
        {"registration wizard: backup", LayoutMake<TFrmRegisteCompany>(), [](QWidget* w) { LayoutWizardPage(w, 3); },
         {"chkAutoBackup", "chkBackupTip", "chkAutoDel", "edtNum", "edt_Path", "btnLeft", "btnNext"}},
        {"company manager", LayoutMake<TFrmCompanyMgrView>(), nullptr,
         {"edtNSRSBH", "edtNSRMC", "btnSearch", "chbAll", "lblSort", "btnUp", "btnDown", "btnSaveIndex"}},
        {"welcome", LayoutMake<TfrmDozaWelcome>(),
         [](QWidget* w) { static_cast<TfrmDozaWelcome*>(w)->tmShow->stop(); }, {"Image1"}},
    };
    // The plain size runs through the whole table first, then the same table runs again with fonts
    // a quarter larger.
    for (const double scale : {1.0, 1.25}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (scale > 1 ? " (larger font)" : ""));
            ui().clear();
            ui().answer(false);  // any question on the way is declined
            // A new window for each case and scale, so neither a chosen page nor enlarged fonts
            // carry over into the next run.
            std::unique_ptr<QWidget> window = c.open();
            window->show();
            // Lets the work started by showing finish first; otherwise it could undo the page
            // chosen next.
            Pump(10);
            if (c.page) c.page(window.get());
            // Scaled only after the page is in place, so that a page added by the step above is
            // enlarged too.
            if (scale > 1) qwt::test::ScaleLayoutFonts(window.get(), scale);
            Pump(10);
            // Comparing with an empty list makes a failure print the fault texts themselves. As an
            // EXPECT it does not end the loop, so one run reports on the whole table.
            EXPECT_EQ(qwt::test::SettledLayoutFaults(window.get(), c.mustShow, c.overlays, {}),
                      std::vector<std::string>{});
            // For looking at the windows by eye (before and after a change of their layouts).
            if (const QByteArray folder = qgetenv("QWT_LAYOUT_SHOTS"); !folder.isEmpty()) {
                // For example, "login: QR code" becomes "login:_QR_code", with "-large" added in
                // the second round so that it does not overwrite the first picture.
                const QString name = QString::fromUtf8(c.name).replace(' ', '_') + (scale > 1 ? "-large" : "");
                window->grab().save(QString::fromLocal8Bit(folder) + "/" + name + ".png");
            }
            window->hide();
            // Hiding a login window without a login can leave the database connection closed, and
            // the next case needs it open. Nothing happens when it still is.
            L1ReconnectDatabase();
        }
    }
}

}  // namespace
}  // namespace qwt::shell::login::test
