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

// Everything of the notice lies inside it and readable, on the smallest screen the program runs on.
TEST_F(SecurityTips, TextTickAndButtonLieInsideTheNotice) {
    Tfrm_SecurityTips notice;
    notice.show();
    const QRect inside = notice.rect();
    EXPECT_LE(notice.width(), 1280);
    EXPECT_LE(notice.height(), 800);
    auto rectIn = [&notice](QWidget* w) { return QRect(w->mapTo(&notice, QPoint(0, 0)), w->size()); };
    // The part of w its parents leave uncut.
    auto uncut = [&](QWidget* w) {
        QRect r = rectIn(w);
        for (QWidget* p = w->parentWidget(); p && p != &notice; p = p->parentWidget()) r &= rectIn(p);
        return r;
    };
    for (QWidget* w : std::initializer_list<QWidget*>{notice.lb1, notice.Label1, notice.chkZx, notice.btnOk}) {
        SCOPED_TRACE(w->objectName().toStdString());
        EXPECT_TRUE(w->isVisible());
        EXPECT_FALSE(w->size().isEmpty());
        EXPECT_TRUE(inside.contains(rectIn(w))) << "outside the notice";
        EXPECT_EQ(uncut(w), rectIn(w)) << "cut off by the area it lies in";
    }
    // The whole wrapped text shows, and the tick and the button leave it uncovered.
    EXPECT_GE(notice.Label1->height(), notice.Label1->heightForWidth(notice.Label1->width()));
    EXPECT_FALSE(rectIn(notice.Label1).intersects(rectIn(notice.chkZx)));
    EXPECT_FALSE(rectIn(notice.Label1).intersects(rectIn(notice.btnOk)));
    EXPECT_FALSE(rectIn(notice.chkZx).intersects(rectIn(notice.btnOk)));
    EXPECT_GE(notice.chkZx->width(), notice.chkZx->sizeHint().width());
    notice.reject();
}

}  // namespace
}  // namespace qwt::shell::home::test
