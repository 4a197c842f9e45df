// The launcher's secondary windows while the region dialog runs modally: the region list and
// the message box must take the clicks and keys of a person (a window the modal dialog does not
// own is blocked), sit on that dialog, and none of the windows may ask for a see-through
// background, which shows black where no compositor runs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <filesystem>
#include <functional>

#include "launcher/areaselect.h"
#include "launcher/controls/qvcontrols.h"
#include "launcher/msgdlg.h"
#include "viewfw/controls/intelligentsearch.h"
#include "viewfw/controls/wideedit.h"
#include "viewfw/tests/testapp.h"

namespace fs = std::filesystem;
using namespace qwt::launcher;

namespace {

class G2DialogWindows : public ::testing::Test {
protected:
    void SetUp() override {
        qwt::test::WidgetTestApp();
        char tmpl[] = "/tmp/g2dlgwinXXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        root_ = std::string(tmpl) + "/";
        fs::create_directories(root_ + "AppModules/RAZERO/Data");
    }
    void TearDown() override { fs::remove_all(root_); }

    // Runs steps once the dialog runs modally; the dialog is closed afterwards in any case so
    // that a failed step cannot leave the test hanging. The dialog's result.
    static int runModal(QDialog& dlg, const std::function<void()>& steps) {
        QTimer::singleShot(0, &dlg, [&] {
            steps();
            if (dlg.isVisible()) dlg.reject();
        });
        return dlg.exec();
    }

    // Characters typed as an input method hands them over (QTest types ASCII only).
    static void typeText(QWidget* w, const QString& text) {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w, &release);
        }
    }

    static void expectOpaqueWindows() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible())
                EXPECT_FALSE(w->testAttribute(Qt::WA_TranslucentBackground)) << w->metaObject()->className();
    }

    std::string root_;
};

TEST_F(G2DialogWindows, RegionListTakesClicksAndKeysWhileTheDialogRunsModally) {
    Tfrm_AreaSelect dlg(root_);
    dlg.SetChoice("", "0");
    const int result = runModal(dlg, [&] {
        auto* search = dlg.SearchBox();
        dlg.OpenAreaSearch();
        ASSERT_TRUE(search->isVisible());
        QTest::mouseClick(search, Qt::LeftButton);
        qwt::kit::TFrmIntelligentSearchPop* pop = search->Popup();
        ASSERT_TRUE(pop->isVisible());
        EXPECT_EQ(pop->window(), &dlg) << "the list is part of the dialog, not a window the dialog blocks";
        EXPECT_EQ(pop->geometry().topLeft(), search->geometry().topLeft());
        typeText(pop->Edit(), QStringLiteral("广"));
        EXPECT_EQ(pop->ListedTexts(), (QStringList{QStringLiteral("广东省"), QStringLiteral("广西壮族自治区")}));
        expectOpaqueWindows();

        // A click on an entry, delivered the way the window system delivers it, picks it.
        QListWidget* list = pop->List();
        const QRect second = list->visualItemRect(list->item(1));
        QTest::mouseMove(list->viewport(), second.center());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
        EXPECT_FALSE(pop->isVisible());
        EXPECT_EQ(dlg.AreaCode(), "45");
        EXPECT_EQ(dlg.focusWidget(), search);

        // Typing into the closed box opens the list with what was typed; Enter takes the first
        // match, and Enter once more goes on.
        typeText(search, QStringLiteral("北"));
        ASSERT_TRUE(pop->isVisible());
        EXPECT_EQ(pop->Edit()->text(), QStringLiteral("北"));
        typeText(pop->Edit(), QStringLiteral("京"));
        EXPECT_EQ(pop->ListedTexts(), QStringList{QStringLiteral("北京市")});
        QTest::keyClick(pop->Edit(), Qt::Key_Return);
        EXPECT_FALSE(pop->isVisible());
        EXPECT_EQ(dlg.AreaCode(), "11");
        QTest::keyClick(search, Qt::Key_Return);
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(dlg.AreaCode(), "11");
}

TEST_F(G2DialogWindows, MessageBoxSitsOnTheDialogThatAsks) {
    Tfrm_AreaSelect dlg(root_);
    dlg.SetChoice("", "0");
    bool seen = false;
    runModal(dlg, [&] {
        // The enter button without a region asks for one in the message box.
        QTimer::singleShot(0, &dlg, [&] {
            ASSERT_TRUE(QTest::qWaitFor([] { return qobject_cast<Tfrm_MsgDlg*>(QApplication::activeModalWidget()); },
                                        30000));
            auto* box = qobject_cast<Tfrm_MsgDlg*>(QApplication::activeModalWidget());
            seen = true;
            EXPECT_EQ(box->MessageLabel()->text().trimmed(),
                      QStringLiteral("温馨提示：尊敬的纳税人，请您先选择地区后再进入系统。"));
            EXPECT_EQ(box->parentWidget(), &dlg);
            ASSERT_NE(box->windowHandle(), nullptr);
            EXPECT_EQ(box->windowHandle()->transientParent(), dlg.windowHandle());
            expectOpaqueWindows();
            QTest::mouseClick(box->AnswerButton(3), Qt::LeftButton);
            if (box->isVisible()) box->reject();
        });
        dlg.Enter();
        EXPECT_TRUE(dlg.isVisible());
    });
    EXPECT_TRUE(seen);
}

TEST_F(G2DialogWindows, MessageBoxWithoutADialogStandsAlone) {
    bool seen = false;
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(
            QTest::qWaitFor([] { return qobject_cast<Tfrm_MsgDlg*>(QApplication::activeModalWidget()); }, 30000));
        auto* box = qobject_cast<Tfrm_MsgDlg*>(QApplication::activeModalWidget());
        seen = true;
        EXPECT_EQ(box->parentWidget(), nullptr);
        box->reject();
    });
    EXPECT_EQ(ShowMsgDlg(3, QStringLiteral("确定吗？")), 3);
    EXPECT_TRUE(seen);
}

TEST_F(G2DialogWindows, WaitHintIsOpaque) {
    ShowWaitHint(QStringLiteral("正在初始化，请稍候..."));
    ASSERT_NE(CurrentWaitHint(), nullptr);
    EXPECT_TRUE(CurrentWaitHint()->isVisible());
    expectOpaqueWindows();
    CloseWaitHint();
}

}  // namespace
