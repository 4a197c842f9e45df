// What a user would see go wrong in the login and company set-up windows, page by page: a control
// that should be there and is hidden or has no size, controls lying partly over each other, and a
// control cut off by the panel or window that holds it.
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QPixmap>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/login/branchdlgs.h"
#include "shell/login/companymgr.h"
#include "shell/login/loginauth.h"
#include "shell/login/loginviewer.h"
#include "shell/login/modifysbmm.h"
#include "shell/login/newcompany.h"
#include "shell/login/pickers.h"
#include "shell/login/registewizard.h"
#include "shell/login/resetpassword.h"
#include "shell/login/tests/login_support.h"
#include "shell/login/tests/loginfixture.h"
#include "viewfw/controls/speedbutton.h"

namespace qwt::shell::login::test {
namespace {

// A control's own parts are its business; panels, pages and frames are looked into.
bool LayoutLooksInto(QWidget* w) {
    return !(qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
             qobject_cast<QAbstractScrollArea*>(w) || qobject_cast<QLabel*>(w) ||
             qobject_cast<kit::TQWTSpeedButton*>(w));
}

QString LayoutName(QWidget* w) {
    const QString name = w->objectName();
    return QString::fromLatin1(w->metaObject()->className()) + (name.isEmpty() ? QString() : "#" + name);
}

// Every fault under root as a line of text: cut off by the parent, partly over a sibling, visible
// with no size, or a control that a click on its middle does not reach. A control wholly inside a
// sibling (an edit in its frame) is by design.
// overlays: controls the design lays over others on purpose (a corner picture whose clear part
// covers its neighbours).
void LayoutFaults(QWidget* root, const std::vector<const char*>& overlays, std::vector<std::string>& faults) {
    std::vector<QWidget*> shown;
    for (QObject* o : root->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (w && !w->isWindow() && w->isVisible()) shown.push_back(w);
    }
    const auto overlayed = [&](QWidget* x) {
        for (const char* name : overlays)
            if (x->objectName() == QLatin1String(name)) return true;
        return false;
    };
    for (std::size_t i = 0; i < shown.size(); ++i) {
        QWidget* w = shown[i];
        const QRect at = w->geometry();
        if (at.width() <= 0 || at.height() <= 0)
            faults.push_back((LayoutName(w) + " has no size").toStdString());
        else if (!root->rect().contains(at))
            faults.push_back((LayoutName(w) + " is cut off by " + LayoutName(root)).toStdString());
        for (std::size_t j = i + 1; j < shown.size(); ++j) {
            const QRect other = shown[j]->geometry();
            if (overlayed(w) || overlayed(shown[j])) continue;
            if (at.intersects(other) && !at.contains(other) && !other.contains(at))
                faults.push_back((LayoutName(w) + " overlaps " + LayoutName(shown[j])).toStdString());
        }
        // A control is only there for the user when a click on its middle reaches it.
        if (!LayoutLooksInto(w) && !w->testAttribute(Qt::WA_TransparentForMouseEvents)) {
            QWidget* top = w->window();
            QWidget* hit = top->childAt(w->mapTo(top, w->rect().center()));
            if (hit != w && !w->isAncestorOf(hit) && !overlayed(w))
                faults.push_back((LayoutName(w) + " cannot be clicked: " + (hit ? LayoutName(hit) : QString("nothing")) +
                                  " takes the click")
                                     .toStdString());
        }
        if (LayoutLooksInto(w)) LayoutFaults(w, overlays, faults);
    }
}

struct LayoutCase {
    const char* name;
    // Makes the window and brings it to the page under test; the window is shown by the test.
    std::function<std::unique_ptr<QWidget>()> open;
    std::function<void(QWidget*)> page;
    std::vector<const char*> mustShow;  // object names a user needs on that page
    std::vector<const char*> overlays = {};
};

template <class W>
std::function<std::unique_ptr<QWidget>()> LayoutMake() {
    return [] { return std::unique_ptr<QWidget>(new W()); };
}

void LayoutLoginPage(QWidget* w, const char* sheet, const char* page) {
    auto* login = static_cast<Tfrm_LoginViewer*>(w);
    if (std::string(sheet) == "online") {
        login->pgLogin->setCurrentWidget(login->spQWTOnline);
        login->pgCtl_login->setCurrentWidget(login->pgCtl_login->findChild<QWidget*>(page));
    } else {
        login->pgLogin->setCurrentWidget(login->spQWTOffLine);
        login->pgOffline->setCurrentWidget(login->pgOffline->findChild<QWidget*>(page));
    }
}

void LayoutResetStep(QWidget* w, int step) {
    auto* reset = static_cast<TfrmResetPassword*>(w);
    reset->tmrLoadData->stop();
    reset->pgcStep->setCurrentIndex(step);
}

class LoginLayoutTest : public LoginTest {};

TEST_F(LoginLayoutTest, NoControlIsHiddenOverlappedOrCutOff) {
    QWT_REQUIRE_LOGINENV();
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
        {"company picker", LayoutMake<TfrmSelectQYXX>(), nullptr, {}},
        {"department picker", LayoutMake<Tfrm_SelectBM>(), nullptr, {}},
        {"operator details", LayoutMake<Tfrm_CZYDataCollect>(), nullptr, {}},
        {"registration wizard", LayoutMake<TFrmRegisteCompany>(), nullptr, {"btnNext"}},
        {"company manager", LayoutMake<TFrmCompanyMgrView>(), nullptr, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui().clear();
        ui().answer(false);  // any question on the way is declined
        std::unique_ptr<QWidget> window = c.open();
        window->show();
        Pump(10);
        if (c.page) c.page(window.get());
        Pump(10);
        std::vector<std::string> faults;
        LayoutFaults(window.get(), c.overlays, faults);
        for (const char* name : c.mustShow) {
            auto* control = window->findChild<QWidget*>(QString::fromLatin1(name));
            if (!control || !control->isVisible()) faults.push_back(std::string(name) + " is not shown");
        }
        EXPECT_EQ(faults, std::vector<std::string>{});
        // For looking at the windows by eye (before and after a change of their layouts).
        if (const QByteArray folder = qgetenv("QWT_LAYOUT_SHOTS"); !folder.isEmpty())
            window->grab().save(QString::fromLocal8Bit(folder) + "/" + QString::fromUtf8(c.name).replace(' ', '_') +
                                ".png");
        window->hide();
        L1ReconnectDatabase();
    }
}

}  // namespace
}  // namespace qwt::shell::login::test
