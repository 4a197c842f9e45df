#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QStandardPaths>
#include <QStatusBar>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <functional>

#include "kernel/rtl/text.h"
#include "kernel/tests/support/tempfolder.h"
#include "platform/host/uiservice.h"

using namespace qwt;
using qwt::host::TUIService;

namespace {
// Acts on the modal window once it is up (the box's own loop runs the timer).
void whenModal(std::function<void(QWidget*)> act) {
    QTimer::singleShot(0, [act] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w) {
            whenModal(act);
            return;
        }
        act(w);
    });
}

void clickButton(QWidget* w, const QString& caption) {
    for (auto* b : w->findChildren<QPushButton*>()) {
        if (b->text() == caption) {
            QTest::mouseClick(b, Qt::LeftButton);
            return;
        }
    }
    ADD_FAILURE() << "no button " << caption.toStdString();
}
}  // namespace

// The answer is the button's place among the pieces, empty pieces counted: callers test 2 for
// "确定" in ";确定;" and for "重新登录" in ";重新登录;取消".
TEST(QtUIService, MessageDlgAnswersTheButtonsPlaceInTheList) {
    auto ui = makeCom<TUIService>();
    struct Case {
        const char* buttons;
        const char* press;  // nullptr: Esc
        int expected;
    };
    const Case cases[] = {
        {"保存;不保存;取消", "不保存", 2},
        {";确定;取消;", "确定", 2},
        {";确定;", "确定", 2},
        {";重新登录;取消", "重新登录", 2},
        {"我要备份;我要退出;", "我要备份", 1},
        {"我要备份;我要退出;", "我要退出", 2},
        {"保存;不保存;取消", nullptr, 3},  // closing counts as the last button
        {";重新登录;取消", nullptr, 3},
    };
    for (const auto& c : cases) {
        const QString press = c.press ? QString::fromUtf8(c.press) : QString();
        whenModal([press](QWidget* w) {
            if (press.isEmpty()) QTest::keyClick(w, Qt::Key_Escape);
            else clickButton(w, press);
        });
        EXPECT_EQ(ui->MessageDlg("提示消息", "您的数据尚未保存,是否保存?", c.buttons), c.expected) << c.buttons;
    }
    EXPECT_EQ(ui->MessageDlg("t", "x", ";;"), -1);  // no button at all: no box
}

TEST(QtUIService, QuestionsAndCheckBoxes) {
    auto ui = makeCom<TUIService>();
    whenModal([](QWidget* w) { clickButton(w, QStringLiteral("是")); });
    EXPECT_TRUE(ui->Confirm("确定重置显示列设定吗？", 0));
    whenModal([](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
    EXPECT_EQ(ui->AskYesNo("是否需要导出缴款银行信息？"), 0);

    // Ticked box with a warning: both questions must be answered yes.
    whenModal([](QWidget* w) {
        w->findChild<QCheckBox*>()->setChecked(true);
        clickButton(w, QStringLiteral("是"));
        whenModal([](QWidget* w2) { clickButton(w2, QStringLiteral("否")); });
    });
    bool checked = false;
    EXPECT_FALSE(ui->ConfirmWithCheck("确定删除所选单位吗？", "删除本单位全部数据", "删除后数据将不可恢复", checked));
    EXPECT_TRUE(checked);

    whenModal([](QWidget* w) {
        w->findChild<QCheckBox*>()->setChecked(true);
        clickButton(w, QStringLiteral("确定"));
    });
    EXPECT_TRUE(ui->ShowNoticeOnce("请注意", "我已知晓，无需再次提醒"));
}

// Information, warning and error boxes: a Chinese button, over the modal window in front (the
// login window, a dialog over the main window), else over the main window while it shows, and no
// box at all without a text.
TEST(QtUIService, BoxesSpeakChineseAndOpenOverTheWindowTheUserSees) {
    auto ui = makeCom<TUIService>();
    QMainWindow frame;
    frame.resize(640, 480);
    ui->setOwner(&frame);
    QDialog login;
    login.setWindowModality(Qt::ApplicationModal);
    struct Seen {
        QWidget* parent = nullptr;
        QStringList buttons;
        QString text;
    };
    auto showAndRead = [&](const std::function<void()>& show) {
        Seen seen;
        whenModal([&seen](QWidget* w) {
            seen.parent = w->parentWidget();
            for (auto* b : w->findChildren<QPushButton*>()) seen.buttons << b->text();
            if (auto* box = qobject_cast<QMessageBox*>(w)) seen.text = box->text();
            clickButton(w, QStringLiteral("确定"));
        });
        show();
        return seen;
    };
    const std::function<void(const std::string&)> kinds[] = {
        [&](const std::string& t) { ui->ShowInfo(t, 0); },
        [&](const std::string& t) { ui->ShowWarning(t); },
        [&](const std::string& t) { ui->ShowError(t, 0); },
    };
    for (const auto& show : kinds) {
        Seen seen = showAndRead([&] { show("保存成功！"); });
        EXPECT_EQ(seen.buttons, QStringList{QStringLiteral("确定")});
        EXPECT_EQ(seen.text, QStringLiteral("保存成功！"));
        EXPECT_EQ(seen.parent, nullptr) << "no window shows yet";

        login.show();
        EXPECT_EQ(showAndRead([&] { show("账号或密码错误。"); }).parent, &login);
        login.hide();

        frame.show();
        EXPECT_EQ(showAndRead([&] { show("已完成。"); }).parent, &frame);
        // A dialog over the main window owns the box, so that the focus goes back to it after.
        QDialog editor(&frame);
        editor.setWindowModality(Qt::ApplicationModal);
        editor.show();
        EXPECT_EQ(showAndRead([&] { show("新增成功！"); }).parent, &editor);
        editor.hide();
        frame.hide();

        int boxes = 0;
        QTimer::singleShot(0, [&boxes] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                ++boxes;
                QTest::keyClick(w, Qt::Key_Escape);
            }
        });
        show("");
        show("  ");
        QApplication::processEvents();
        EXPECT_EQ(boxes, 0) << "an empty box tells nothing";
    }
}

TEST(QtUIService, TextViewerShowsFilesAndAnswersButtons) {
    auto ui = makeCom<TUIService>();
    ComPtr<ITextFileViewer> viewer;
    ui->GetTextFileViewer(viewer);
    const qwt::test::TempFolder dir("qwt-uiservice-");
    const std::string path = (dir / "gbk.txt").string();
    std::ofstream(path, std::ios::binary) << qwt::toGbk("以下数据格式有误");
    QString seen;
    whenModal([&seen](QWidget* w) {
        seen = w->findChild<QPlainTextEdit*>() ? QString() : QString();
        for (auto* e : w->findChildren<QWidget*>())
            if (auto* te = qobject_cast<QPlainTextEdit*>(e)) seen = te->toPlainText();
        clickButton(w, QStringLiteral("导出"));
    });
    EXPECT_EQ(viewer->ShowFile(path, "确定;导出", "结果"), 2);
    EXPECT_EQ(seen, QStringLiteral("以下数据格式有误"));  // GBK file shown as text
    // A file that cannot be shown is refused with the reason, not opened empty.
    QString refusal;
    whenModal([&refusal](QWidget* w) {
        if (auto* box = qobject_cast<QMessageBox*>(w)) refusal = box->text();
        QTest::keyClick(w, Qt::Key_Escape);
    });
    EXPECT_EQ(viewer->ShowFile(path + ".none", "确定", "结果"), -1);
    EXPECT_TRUE(refusal.startsWith(QStringLiteral("读取结果文件失败"))) << refusal.toStdString();

    whenModal([](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
    EXPECT_EQ(ui->ShowResultText("结果文本", "继续导入;关闭", "结果"), -1);
    // Enter answers the last button that is not 保存: a one-line notice is closed, never saved.
    QSize shortSize;
    whenModal([&shortSize](QWidget* w) {
        shortSize = w->size();
        QTest::keyClick(w->focusWidget() ? w->focusWidget() : w, Qt::Key_Return);
    });
    EXPECT_EQ(ui->ShowResultText("请选择列表中需要缴款的记录。", "保存;确定", "提示信息"), 2);
    // A short text gets a window to its size, a long one the full window.
    QSize longSize;
    whenModal([&longSize](QWidget* w) {
        longSize = w->size();
        clickButton(w, QStringLiteral("关闭"));
    });
    QString many;
    for (int i = 0; i < 60; ++i) many += QStringLiteral("第%1行：证件号码不正确，应为18位且校验位正确。\n").arg(i);
    EXPECT_EQ(ui->ShowResultText(many.toStdString(), "保存;关闭", "结果"), 2);
    EXPECT_LT(shortSize.height(), 250) << "a one-line notice in a tall text window";
    EXPECT_EQ(longSize.height(), 420);
    whenModal([](QWidget* w) { clickButton(w, QStringLiteral("关闭")); });
    EXPECT_EQ(ui->ShowResultText("结果文本", ";关闭", "结果"), 2);  // counted as MessageDlg counts
}

TEST(QtUIService, FileFilterAndButtons) {
    EXPECT_EQ(qwt::host::QtFileFilter("导入文件（*.xls;*.xlsx）|*.xls;*.xlsx"),
              QStringLiteral("导入文件（*.xls;*.xlsx） (*.xls *.xlsx)"));
    EXPECT_EQ(qwt::host::SplitButtons(";确定;取消;"), (QStringList{QStringLiteral("确定"), QStringLiteral("取消")}));
    const auto shown = qwt::host::ParseButtons(";确定;;取消;");
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].answer, 2);
    EXPECT_EQ(shown[0].caption, QStringLiteral("确定"));
    EXPECT_EQ(shown[1].answer, 4);
    EXPECT_TRUE(qwt::host::ParseButtons(";;").isEmpty());
}

TEST(QtUIService, ProgressWindowFollowsTheState) {
    auto ui = makeCom<TUIService>();
    ui->setProgressShowDelay(0);
    ComPtr<IProgressView> pv;
    ui->GetProgressView(pv);
    pv->Start("正在处理文件，请稍等", 100, "进度");
    EXPECT_TRUE(pv->IsVisible());
    pv->SetPosition(40);
    EXPECT_EQ(pv->GetPercent(), 40);
    EXPECT_TRUE(pv->ProcessMessages());
    pv->Finish();
    EXPECT_FALSE(pv->IsVisible());

    // Started without a text, the window still says what it waits for.
    pv->Start("", 100, "");
    QProgressDialog* shown = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QProgressDialog*>(w); d && d->isVisible()) shown = d;
    ASSERT_NE(shown, nullptr);
    EXPECT_FALSE(shown->labelText().trimmed().isEmpty());
    pv->Finish();

    ComPtr<IBusyHint> hint;
    ui->GetBusyHint(hint);
    hint->ShowHint("正在检测专项附加扣除信息");
    EXPECT_TRUE(hint->IsShowing());
    hint->CloseHint();
    EXPECT_FALSE(hint->IsShowing());
}

// The work that starts a progress box goes on on the same thread and may let no event through
// until it ends: the box has painted by the time Start returns, without an event loop after it.
TEST(QtUIService, AProgressBoxHasPaintedWhenItsStartReturns) {
    class PaintsOfProgressBoxes : public QObject {
    public:
        int count = 0;
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() == QEvent::Paint && qobject_cast<QProgressDialog*>(o)) ++count;
            return false;
        }
    } paints;
    qApp->installEventFilter(&paints);
    auto ui = makeCom<TUIService>();
    ui->setProgressShowDelay(0);
    ComPtr<IProgressView> pv;
    ui->GetProgressView(pv);
    for (int round = 0; round < 2; ++round) {  // shown again after it was hidden, too
        paints.count = 0;
        pv->Start("正在获取反馈信息，请稍候", 100, "进度");
        EXPECT_GT(paints.count, 0) << "round " << round;
        pv->Finish();
    }
    qApp->removeEventFilter(&paints);
}

namespace {
QProgressDialog* visibleProgressBox() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QProgressDialog*>(w); d && d->isVisible()) return d;
    return nullptr;
}
}  // namespace

// Work the user started shows its box only once it has lasted; while the box shows without a
// "取消" it blocks no window (the clicks made meanwhile wait for the work, they are not taken by
// the box), and one with "取消" is modal for that button.
TEST(QtUIService, AProgressBoxComesOnlyForLastingWorkAndTakesNoClick) {
    auto ui = makeCom<TUIService>();
    ui->setProgressShowDelay(60 * 60 * 1000);
    ComPtr<IProgressView> pv;
    ui->GetProgressView(pv);
    pv->Start("正在获取反馈信息，请稍候", 100, "进度");
    pv->SetPosition(50);
    EXPECT_TRUE(pv->ProcessMessages());
    EXPECT_EQ(visibleProgressBox(), nullptr) << "a short piece of work showed a box";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    pv->Finish();

    ui->setProgressShowDelay(0);  // work that has lasted
    ComPtr<IProgressView> lasting;
    ui->GetProgressView(lasting);
    lasting->Start("正在计算，请稍候", 100, "进度");
    QProgressDialog* box = visibleProgressBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->labelText(), QStringLiteral("正在计算，请稍候"));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "a box without 取消 blocked the windows";
    lasting->SetCancelEnabled(true);
    EXPECT_EQ(QApplication::activeModalWidget(), box);
    lasting->Finish();
    EXPECT_EQ(visibleProgressBox(), nullptr);
}

// Work the user did not start (a fetch the view begins on its own) shows its progress in the main
// window's status bar, without a box: a click the clerk makes meanwhile takes effect.
TEST(QtUIService, BackgroundProgressShowsNoBoxAndTheClickTakesEffect) {
    QMainWindow frame;
    auto* button = new QPushButton(QStringLiteral("首页"), &frame);
    frame.setCentralWidget(button);
    frame.statusBar()->showMessage(QStringLiteral("就绪"));
    frame.resize(400, 300);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
    auto ui = makeCom<TUIService>();
    ui->setOwner(&frame);
    ui->setProgressShowDelay(0);  // even where a box would show at once

    ComPtr<IProgressView> pv;
    ui->GetBackgroundProgressView(pv);
    pv->Start("正在获取反馈信息", 100, "进度");
    pv->SetPosition(30);
    EXPECT_TRUE(pv->ProcessMessages());
    EXPECT_EQ(visibleProgressBox(), nullptr);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    auto* panel = frame.findChild<QWidget*>(QStringLiteral("BackgroundProgress"));
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    auto* label = panel->findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("正在获取反馈信息"));

    QTest::mouseClick(button, Qt::LeftButton);  // while the fetch runs
    EXPECT_TRUE(pv->ProcessMessages());
    EXPECT_EQ(clicks, 1) << "the click made while the fetch ran was lost";
    pv->Finish();
    EXPECT_FALSE(panel->isVisible());
}

// The save dialog starts where the user can find the file again, with the proposed name whole.
TEST(QtUIService, SaveDialogStartsInAKnownFolderWithTheWholeProposedName) {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString fallback = QFileInfo(documents).isDir() ? documents : QDir::homePath();
    QTemporaryDir named;
    ASSERT_TRUE(named.isValid());
    EXPECT_EQ(qwt::host::SaveStartFolder(named.path().toStdString()), named.path());
    EXPECT_EQ(qwt::host::SaveStartFolder(""), fallback);
    EXPECT_EQ(qwt::host::SaveStartFolder("/no/such/folder"), fallback);

    struct Case {
        const char* proposed;
        QString folder, name;
    };
    const Case cases[] = {
        {"202601_税款计算_正常工资薪金", named.path(), QStringLiteral("202601_税款计算_正常工资薪金")},
        {"综合所得 申报表 2026.01", named.path(), QStringLiteral("综合所得 申报表 2026.01")},
        {"甲/乙公司_明细", named.path(), QStringLiteral("甲／乙公司_明细")},  // no such folder "甲"
        {"/tmp/明细.xlsx", QStringLiteral("/tmp"), QStringLiteral("明细.xlsx")},
    };
    for (const Case& c : cases) {
        const auto target = qwt::host::ProposedSaveTarget(c.proposed, named.path());
        EXPECT_EQ(target.folder, c.folder) << c.proposed;
        EXPECT_EQ(target.name, c.name) << c.proposed;
    }

    // The dialog itself: it opens in the documents folder (no settings here), never in the
    // process's working folder, and saves under the whole name.
    QTemporaryDir work;
    const QString before = QDir::currentPath();
    QDir::setCurrent(work.path());
    auto ui = makeCom<TUIService>();
    QString shownFolder, shownName;
    whenModal([&](QWidget* w) {
        auto* dlg = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dlg, nullptr);
        shownFolder = dlg->directory().absolutePath();
        if (auto* edit = dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) shownName = edit->text();
        dlg->reject();
    });
    std::string file = "202601_税款计算_正常 工资薪金";
    EXPECT_FALSE(ui->SaveFileDialog(file, "导出收入信息", "xlsx", "导出EXCEL文件（*.xlsx）|*.xlsx"));
    QDir::setCurrent(before);
    EXPECT_EQ(shownFolder, QDir(fallback).absolutePath());
    EXPECT_NE(shownFolder, QDir(work.path()).absolutePath());
    EXPECT_EQ(shownName, QStringLiteral("202601_税款计算_正常 工资薪金"));
}

// The import's file dialog and the template's folder dialog (the staff screen's "导入" and
// "下载模板", every list's import) open where the save dialog does when the caller names no
// folder, and in the caller's folder when it names one.
TEST(QtUIService, OpenAndFolderDialogsStartWhereTheSaveDialogDoes) {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString fallback = QDir(QFileInfo(documents).isDir() ? documents : QDir::homePath()).absolutePath();
    QTemporaryDir work, named;
    ASSERT_TRUE(work.isValid() && named.isValid());
    const QString before = QDir::currentPath();
    QDir::setCurrent(work.path());
    auto ui = makeCom<TUIService>();
    struct Case {
        const char* what;
        std::string folder;
        QString expected;
    };
    const Case cases[] = {{"no folder", "", fallback},
                          {"blank", "  ", fallback},
                          {"named", named.path().toStdString(), QDir(named.path()).absolutePath()}};
    for (const Case& c : cases) {
        for (bool folderDialog : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (folderDialog ? " / folder" : " / file"));
            QString shown;
            whenModal([&](QWidget* w) {
                auto* dlg = qobject_cast<QFileDialog*>(w);
                ASSERT_NE(dlg, nullptr);
                shown = dlg->directory().absolutePath();
                dlg->reject();
            });
            std::string folder = c.folder, file;
            if (folderDialog) EXPECT_FALSE(ui->SelectDirectory(folder, "请选择模板的保存位置"));
            else EXPECT_FALSE(ui->OpenFileDialog(file, "导入人员信息", c.folder, "Excel文件(*.xlsx)|*.xlsx"));
            EXPECT_EQ(shown, c.expected);
            EXPECT_NE(shown, QDir(work.path()).absolutePath());
        }
    }
    QDir::setCurrent(before);
}
