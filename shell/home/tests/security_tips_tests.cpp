// The security notice: shown until acknowledged with the tick, then never again.
#include <QApplication>
#include <QTest>
#include <QTimer>

#include "kernel/getters.h"
#include "shell/home/securitytips.h"
#include "shell/home/tests/homefixture.h"
#include "viewfw/controls/qwtcheckbox.h"
#include "viewfw/controls/speedbutton.h"

namespace qwt::shell::home::test {
namespace {

using SecurityTips = HomeTest;

// Runs act on the shown notice once its modal loop runs; counts how often it showed.
void WhenShown(int& shown, std::function<void(Tfrm_SecurityTips&)> act) {
    QTimer::singleShot(0, qApp, [&shown, act] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<Tfrm_SecurityTips*>(w); d && d->isVisible()) {
                ++shown;
                act(*d);
                return;
            }
    });
}

TEST_F(SecurityTips, OnlyAStoredOneSuppressesTheNotice) {
    for (const char* stored : {"", "0", "yes", "1"}) {
        SCOPED_TRACE(stored);
        SetUserValue("Tips", "SecurityTips", stored);
        int shown = 0;
        WhenShown(shown, [](Tfrm_SecurityTips& d) { d.reject(); });
        ShowSecurityTips();
        Pump(20);
        EXPECT_EQ(shown, std::string(stored) == "1" ? 0 : 1);
        EXPECT_EQ(UserValue("Tips", "SecurityTips"), stored);  // closing without the tick stores nothing
    }
}

TEST_F(SecurityTips, ConfirmingNeedsTheTickAndIsRemembered) {
    SetUserValue("Tips", "SecurityTips", "0");
    int shown = 0;
    WhenShown(shown, [](Tfrm_SecurityTips& d) {
        EXPECT_EQ(d.lblSysTitle->text(), QString::fromUtf8("安  全  提  示"));
        EXPECT_FALSE(d.chkZx->isChecked());
        EXPECT_FALSE(d.btnOk->isEnabled());
        d.chkZx->click();
        EXPECT_TRUE(d.btnOk->isEnabled());
        d.chkZx->click();
        EXPECT_FALSE(d.btnOk->isEnabled());
        d.chkZx->click();
        d.btnOkClick();
    });
    ShowSecurityTips();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(UserValue("Tips", "SecurityTips"), "1");
    // Never again.
    WhenShown(shown, [](Tfrm_SecurityTips& d) { d.reject(); });
    ShowSecurityTips();
    Pump(20);
    EXPECT_EQ(shown, 1);
}

}  // namespace
}  // namespace qwt::shell::home::test
