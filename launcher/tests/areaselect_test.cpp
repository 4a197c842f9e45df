// The region dialog and the hall-name dialog: the choice made in them and the marker-file work
// of the enter button. While the region dialog runs modally, the region list and the message box
// must take a person's clicks and keys (a window the modal dialog does not own is blocked) and
// sit on that dialog, and no window may ask for a see-through background, which shows black
// where no compositor runs.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>

#include "kernel/tests/support/tempfolder.h"
#include "launcher/areaselect.h"
#include "launcher/controls/mosselimage.h"
#include "launcher/core/regionfiles.h"
#include "launcher/msgdlg.h"
#include "viewfw/controls/intelligentsearch.h"
#include "viewfw/controls/wideedit.h"
#include "viewfw/imagebuttons/imagebuttons.h"
#include "viewfw/tests/layoutfaults.h"
#include "viewfw/tests/testapp.h"

namespace fs = std::filesystem;
using namespace qwt::launcher;

namespace {

// The dialog with its message box and hall-name dialog answered by the test.
class G2AreaSelectProbe : public Tfrm_AreaSelect {
public:
    using Tfrm_AreaSelect::Tfrm_AreaSelect;
    // One string per message, kind and text joined by a colon, so that a single comparison checks
    // both, their number and their order.
    QStringList messages;
    // What the hall-name dialog is made to answer; a test sets Rejected here to play a user who
    // cancels it.
    int hallAnswer = QDialog::Accepted;
    int hallAsked = 0;

protected:
    // Answers at once instead of opening a second modal dialog, which would wait for a user. The
    // count lets a test show that the name was or was not asked for.
    int AskHallName() override {
        ++hallAsked;
        return hallAnswer;
    }
    // 1 is what an information box answers once a button closed it, so the calling code goes on as
    // after a real click.
    int ShowMessage(int kind, const QString& text) override {
        messages << QStringLiteral("%1:%2").arg(kind).arg(text);
        return 1;
    }
};

// Records the refusals of the hall-name dialog in the same kind:text form; the dialog's own checks
// and buttons run unchanged.
class G2HallNameProbe : public TfrmDTMCView {
public:
    QStringList messages;

protected:
    int ShowMessage(int kind, const QString& text) override {
        messages << QStringLiteral("%1:%2").arg(kind).arg(text);
        return 1;
    }
};

// Gives each test its own temporary folder as the program root, so marker files written by one
// test cannot decide the edition in another.
class G2AreaSelect : public ::testing::Test {
protected:
    // The application object must exist before a test builds its first widget. The folders are
    // made here because put() opens a stream, and a stream does not create missing folders.
    void SetUp() override {
        qwt::test::WidgetTestApp();
        fs::create_directories(root_ + "AppModules/RAZERO/Data");
    }
    // The stream is a temporary: it is flushed and closed at the end of the statement, so the
    // dialog can read the file right afterwards. Paths are joined without a separator, so root_
    // has to end in one.
    void put(const std::string& rel, const std::string& bytes) { std::ofstream(root_ + rel) << bytes; }
    bool has(const std::string& rel) const { return fs::exists(root_ + rel); }

    // Runs steps once the dialog runs modally; the dialog is closed afterwards in any case so
    // that a failed step cannot leave the test hanging. The dialog's result.
    static int runModal(QDialog& dlg, const std::function<void()>& steps) {
        // Queued before exec(), the timer can fire only inside the dialog's own event loop, that
        // is, once it is modal. Capturing by reference is sound because exec() does not return
        // before the dialog is closed.
        QTimer::singleShot(0, &dlg, [&] {
            steps();
            // A failed ASSERT leaves only the steps lambda, so this line is still reached. The
            // visibility check matters too: rejecting a dialog that the steps have already
            // accepted would overwrite its result.
            if (dlg.isVisible()) dlg.reject();
        });
        return dlg.exec();
    }

    // Characters typed as an input method hands them over (QTest types ASCII only).
    static void typeText(QWidget* w, const QString& text) {
        // Sends go straight to the given widget even if the focus moves in between. A test whose
        // first character opens another field must therefore address the rest to that field
        // itself.
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w, &release);
        }
    }

    // Looks at the top-level windows that are visible at this moment, so it has to be called while
    // the list or box in question is open.
    static void expectOpaqueWindows() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible()) continue;
            EXPECT_FALSE(w->testAttribute(Qt::WA_TranslucentBackground)) << w->metaObject()->className();
        }
    }

    // Must stay declared before root_: members are initialised in declaration order, and root_ is
    // read from this folder.
    const qwt::test::TempFolder tmp_{"g2area"};
    const std::string root_ = tmp_.folder();
};

TEST_F(G2AreaSelect, SearchChoiceSetsTheCodeWithCitiesIndentedInTheListOnly) {
    G2AreaSelectProbe dlg(root_);
    EXPECT_EQ(dlg.size(), QSize(598, 453));
    EXPECT_TRUE(dlg.windowFlags() & Qt::FramelessWindowHint);
    // An empty area code leaves the region open. Edition "0" means undecided: it can still be
    // changed and starts out as "1".
    dlg.SetChoice("", "0");
    EXPECT_EQ(dlg.EditionCode(), "1");
    EXPECT_EQ(dlg.EditionLabel()->text(), "扣缴单位版");
    dlg.show();

    // An open region has its search box shown and holding the keyboard from the start.
    auto* search = dlg.SearchBox();
    // Asks the dialog for its focus widget rather than the box for hasFocus(), which would also
    // need the window to be active on the desktop.
    EXPECT_TRUE(QTest::qWaitFor([&] { return search->isVisible() && dlg.focusWidget() == search; }, 30000));
    EXPECT_FALSE(search->Popup()->isVisible());
    EXPECT_EQ(search->BorderColor(), 0xD7A471);
    // The box is open already, and the arrow must not toggle it shut.
    QTest::mouseClick(dlg.AreaArrow(), Qt::LeftButton);
    EXPECT_TRUE(search->isVisible());
    // The open box pushes the tips down below it.
    EXPECT_GE(dlg.Tip(0)->y(), search->geometry().bottom());
    EXPECT_GT(dlg.Tip(1)->y(), dlg.Tip(0)->geometry().bottom());

    search->Popup()->Open();
    const QStringList listed = search->Popup()->ListedTexts();
    ASSERT_EQ(listed.size(), 36);
    EXPECT_EQ(listed[6], QStringLiteral("            大连市"));
    EXPECT_EQ(listed[0], QStringLiteral("北京市"));
    // The number counts from 1, so 7 picks listed[6], the indented city with code 2102. With 0, as
    // in the next choice, the entry is found by its text.
    search->Popup()->SelectFromOutside(7, {});
    EXPECT_EQ(dlg.AreaCode(), "2102");
    // The leading spaces belong to the list entry and must not reach the label.
    EXPECT_EQ(dlg.AreaLabel()->text(), "大连市");
    search->Popup()->Open();
    search->Popup()->SelectFromOutside(0, QStringLiteral("广东省"));
    EXPECT_EQ(dlg.AreaCode(), "44");
    // Pinyin initials find a region without a Chinese input method.
    search->Popup()->Open();
    // Three regions share these initials, and all stay listed in list order. The last syllable
    // need not be typed: "hn" is enough for a name whose initials are "hns".
    search->Popup()->Edit()->setText(QStringLiteral("hn"));
    EXPECT_EQ(search->Popup()->ListedTexts(),
              (QStringList{QStringLiteral("河南省"), QStringLiteral("湖南省"), QStringLiteral("海南省")}));
    // The indentation takes no part in the match, yet the entry found is still listed with it.
    search->Popup()->Edit()->setText(QStringLiteral("sz"));
    EXPECT_EQ(search->Popup()->ListedTexts(), QStringList{QStringLiteral("            深圳市")});
}

TEST_F(G2AreaSelect, GivenRegionAndEditionAreFixed) {
    struct Case {
        const char* edition;
        const char* label;
        bool fixed;
    };
    // The region is given in all three cases and so is locked throughout; only edition "0" leaves
    // the edition open to choice.
    for (const Case& c : {Case{"1", "扣缴单位版", true}, Case{"2", "办税大厅版", true}, Case{"0", "扣缴单位版", false}}) {
        G2AreaSelectProbe dlg(root_);
        dlg.SetChoice("3502", c.edition);
        dlg.show();
        EXPECT_EQ(dlg.AreaLabel()->text(), "厦门市");
        EXPECT_FALSE(dlg.AreaLabel()->isEnabled());
        EXPECT_FALSE(dlg.AreaArrow()->isVisible());
        // Called directly, past the hidden arrow: the refusal has to sit in the method itself, not
        // just in the missing control.
        dlg.OpenAreaSearch();
        EXPECT_FALSE(dlg.SearchBox()->isVisible());
        EXPECT_EQ(dlg.EditionLabel()->text(), c.label);
        EXPECT_EQ(dlg.EditionLabel()->isEnabled(), !c.fixed);
        EXPECT_EQ(dlg.EditionArrow()->isVisible(), !c.fixed);
        // The same direct call for the edition: refused for "1" and "2", while "0" must still open
        // the panel.
        dlg.OpenEditionPanel();
        EXPECT_EQ(dlg.EditionPanel()->isVisible(), !c.fixed) << c.edition;
    }
}

TEST_F(G2AreaSelect, EditionPanelChoosesAndHides) {
    G2AreaSelectProbe dlg(root_);
    dlg.SetChoice("", "0");
    dlg.show();
    QTest::mouseClick(dlg.EditionLabel(), Qt::LeftButton);
    ASSERT_TRUE(dlg.EditionPanel()->isVisible());
    // Children are found in the order they were added, so index 0 is edition 1 and index 1 is
    // edition 2; the clicks below depend on that.
    const auto options = dlg.EditionPanel()->findChildren<QLabel*>();
    ASSERT_EQ(options.size(), 2);
    EXPECT_EQ(options[1]->text(), "办税大厅版(仅限办税大厅安装，带数据清除功能)");
    // The option under the mouse turns blue (0xFA8542 in blue-green-red order) and back.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    // Sent by hand so that the colour does not depend on where the real pointer happens to be.
    QApplication::sendEvent(options[1], &enter);
    EXPECT_TRUE(options[1]->styleSheet().contains("#4285fa"));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(options[1], &leave);
    EXPECT_TRUE(options[1]->styleSheet().contains("#333333"));
    QTest::mouseClick(options[1], Qt::LeftButton);
    EXPECT_FALSE(dlg.EditionPanel()->isVisible());
    EXPECT_EQ(dlg.EditionCode(), "2");
    EXPECT_EQ(dlg.EditionLabel()->text(), "办税大厅版");
    // Opening the area search or clicking a tip hides the panel again.
    dlg.OpenEditionPanel();
    QTest::mouseClick(dlg.Tip(0), Qt::LeftButton);
    EXPECT_FALSE(dlg.EditionPanel()->isVisible());
    dlg.OpenEditionPanel();
    QTest::mouseClick(options[0], Qt::LeftButton);
    EXPECT_EQ(dlg.EditionCode(), "1");
    dlg.OpenEditionPanel();
    dlg.OpenAreaSearch();
    EXPECT_FALSE(dlg.EditionPanel()->isVisible());
}

TEST_F(G2AreaSelect, EnterWithoutAreaAsksForIt) {
    G2AreaSelectProbe dlg(root_);
    dlg.SetChoice("", "0");
    dlg.show();
    QTest::mouseClick(dlg.EnterButton(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(dlg.messages, QStringList{"0:温馨提示：尊敬的纳税人，请您先选择地区后再进入系统。"});
    EXPECT_TRUE(dlg.isVisible());
    // QDialog::Rejected is 0 as well, the value a dialog starts with. The visibility check above
    // is therefore what shows that the dialog was not cancelled.
    EXPECT_EQ(dlg.result(), 0);
}

TEST_F(G2AreaSelect, EnterWithWithholdingEditionRemovesTheMarker) {
    put(kEditionMarkerFile, "tool");
    G2AreaSelectProbe dlg(root_);
    dlg.SetChoice("11", "0");
    dlg.show();
    dlg.Enter();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_FALSE(has(kEditionMarkerFile));
    EXPECT_FALSE(has(kHallToolFile));
    EXPECT_EQ(dlg.hallAsked, 0);
    // Reads the folder afresh: with neither the marker nor the hall tool left, the edition is "1".
    // With the hall tool alone it is "2", as a later test shows.
    EXPECT_EQ(DetectEdition(root_), "1");
}

TEST_F(G2AreaSelect, EnterWithHallEditionAsksTheNameAndInstallsTheTool) {
    put(kEditionMarkerFile, "#!/bin/sh\n");
    G2AreaSelectProbe dlg(root_);
    dlg.SetChoice("11", "0");
    dlg.ChooseEdition(2);
    dlg.show();
    // The name is asked for before the files are touched. A cancel must leave the marker in place,
    // because the second attempt below installs the tool from it.
    dlg.hallAnswer = QDialog::Rejected;
    dlg.Enter();
    EXPECT_EQ(dlg.hallAsked, 1);
    EXPECT_EQ(dlg.result(), 0);
    EXPECT_TRUE(has(kEditionMarkerFile));
    EXPECT_FALSE(has(kHallToolFile));

    dlg.hallAnswer = QDialog::Accepted;
    dlg.Enter();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_FALSE(has(kEditionMarkerFile));
    ASSERT_TRUE(has(kHallToolFile));
    struct stat st {};
    ASSERT_EQ(::stat((root_ + kHallToolFile).c_str(), &st), 0);
    // The mask drops the file-type bits that stat() returns with the permissions. What remains
    // must be read, write and execute for the owner and nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Covers both attempts: neither cancelling the name nor a successful installation brings up a
    // message.
    EXPECT_TRUE(dlg.messages.isEmpty());
}

TEST_F(G2AreaSelect, FailedInstallKeepsTheDialogOpen) {
    G2AreaSelectProbe dlg(root_);  // no marker file to copy
    dlg.SetChoice("11", "0");
    dlg.ChooseEdition(2);
    dlg.show();
    // The name is accepted by default here, so it is the copy that fails. The dialog must report
    // that and stay open instead of accepting an edition that was not installed.
    dlg.Enter();
    EXPECT_EQ(dlg.messages, QStringList{"0:初始化环境失败。"});
    EXPECT_EQ(dlg.result(), 0);
    EXPECT_TRUE(dlg.isVisible());
}

TEST_F(G2AreaSelect, DecidedEditionNeedsNoInstallation) {
    // With the tool in place and the edition given as "2", the enter button has nothing to install
    // and must not ask for the hall name, unlike a "2" chosen in the dialog.
    put(kHallToolFile, "tool");
    G2AreaSelectProbe dlg(root_);
    dlg.SetChoice("", "2");
    dlg.show();
    dlg.Enter();
    EXPECT_EQ(dlg.result(), 0);  // the area first
    dlg.SearchBox()->Popup()->Open();
    dlg.SearchBox()->Popup()->SelectFromOutside(1, {});
    dlg.Enter();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.hallAsked, 0);
    EXPECT_EQ(DetectEdition(root_), "2");
}

TEST_F(G2AreaSelect, CloseButtonCancels) {
    G2AreaSelectProbe dlg(root_);
    dlg.SetChoice("", "0");
    dlg.show();
    QTest::mouseClick(dlg.CloseButton(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_FALSE(dlg.isVisible());
}

TEST_F(G2AreaSelect, TopBandDragsTheWindow) {
    G2AreaSelectProbe dlg(root_);
    dlg.show();
    const QPoint start = dlg.pos();
    // The point must lie on the bare background picture. Were another control there, the cast
    // would give null and the test would stop before sending it any mouse events.
    auto* bg = qobject_cast<TMosselImage*>(dlg.childAt(550, 50));
    ASSERT_NE(bg, nullptr);
    // Below the top band the window stays.
    QTest::mousePress(bg, Qt::LeftButton, {}, QPoint(550, 120));
    // Reports the same shift of 15 and 7 as the real drag below. The difference is the press
    // height, 120 against 50, so an unmoved window shows that the height of the press decides.
    QMouseEvent body(QEvent::MouseMove, QPointF(565, 127), QCursor::pos() + QPoint(15, 7), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(bg, &body);
    QTest::mouseRelease(bg, Qt::LeftButton, {}, QPoint(565, 127));
    EXPECT_EQ(dlg.pos(), start);
    QTest::mousePress(bg, Qt::LeftButton, {}, QPoint(550, 50));
    // The real cursor is moved first and the event takes its global position from it, so both
    // sources a drag could read agree on the shift.
    QCursor::setPos(QCursor::pos() + QPoint(15, 7));
    QMouseEvent move(QEvent::MouseMove, QPointF(565, 57), QCursor::pos(), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(bg, &move);
    QTest::mouseRelease(bg, Qt::LeftButton, {}, QPoint(565, 57));
    EXPECT_EQ(dlg.pos(), start + QPoint(15, 7));
}

TEST_F(G2AreaSelect, AskRegionAndEditionReturnsTheChoice) {
    put(kEditionMarkerFile, "tool");
    // The dialog is built inside the call under test, so the steps are queued beforehand and find
    // it as the active modal widget once its event loop runs.
    QTimer::singleShot(0, [] {
        auto* dlg = qobject_cast<Tfrm_AreaSelect*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        dlg->SearchBox()->Popup()->Open();
        dlg->SearchBox()->Popup()->SelectFromOutside(0, QStringLiteral("            深圳市"));
        dlg->Enter();
    });
    // Both strings are input and output: an empty area and the undecided "0" go in, "4403" and "1"
    // come out.
    std::string area, edition = "0";
    EXPECT_TRUE(AskRegionAndEdition(root_, area, edition));
    EXPECT_EQ(area, "4403");
    EXPECT_EQ(edition, "1");
    EXPECT_FALSE(has(kEditionMarkerFile));

    // Closing without a choice must leave both strings as passed in. The edition in particular
    // stays "0", although the dialog starts such a case with "1".
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    std::string fixedArea = "11", fixedEdition = "0";
    EXPECT_FALSE(AskRegionAndEdition(root_, fixedArea, fixedEdition));
    EXPECT_EQ(fixedArea, "11");
    EXPECT_EQ(fixedEdition, "0");
}

TEST_F(G2AreaSelect, HallNameMustNotBeBlankNorPastItsField) {
    G2HallNameProbe dlg;
    EXPECT_EQ(dlg.size(), QSize(532, 294));
    dlg.show();
    auto* ok = dlg.findChild<QPushButton*>(QStringLiteral("btnOK"));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), "确认");
    // Spaces alone count as no name, so this gets the same refusal as an empty field.
    dlg.NameEdit()->setText(QStringLiteral("   "));
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(dlg.messages, QStringList{"0:请输入办税服务厅名称。"});
    EXPECT_EQ(dlg.result(), 0);
    // A name past the field is refused naming it, and kept whole for correction.
    const QString tooLong = QStringLiteral("厅").repeated(101);
    dlg.messages.clear();
    // 101 characters is one past the limit of 100. The field takes them whole, so the refusal
    // comes from the button and can state both numbers.
    dlg.NameEdit()->setText(tooLong);
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(dlg.messages, QStringList{"0:【办税大厅名称】：内容过长：最多100个字符，已填写101个。"});
    EXPECT_EQ(dlg.NameEdit()->text(), tooLong);
    EXPECT_EQ(dlg.result(), 0);
    // Spaces around a real name are no reason to refuse it.
    dlg.NameEdit()->setText(QStringLiteral(" 第一办税服务厅 "));
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);

    G2HallNameProbe other;
    other.show();
    QTest::mouseClick(other.findChild<QPushButton*>(QStringLiteral("btnCancel")), Qt::LeftButton);
    EXPECT_EQ(other.result(), QDialog::Rejected);
}

TEST_F(G2AreaSelect, RegionListTakesClicksAndKeysWhileTheDialogRunsModally) {
    Tfrm_AreaSelect dlg(root_);
    dlg.SetChoice("", "0");
    const int result = runModal(dlg, [&] {
        auto* search = dlg.SearchBox();
        dlg.OpenAreaSearch();
        ASSERT_TRUE(search->isVisible());
        // A click on the closed box drops the list down.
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
        // The item rectangle is in viewport coordinates, so the mouse events go to the viewport,
        // not to the list. Item 1 is the second of the two matches, whose code is 45.
        const QRect second = list->visualItemRect(list->item(1));
        QTest::mouseMove(list->viewport(), second.center());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
        EXPECT_FALSE(pop->isVisible());
        EXPECT_EQ(dlg.AreaCode(), "45");
        // The focus has to return to the box, or a user could not go on typing as the next step
        // does.
        EXPECT_EQ(dlg.focusWidget(), search);

        // Typing into the closed box opens the list with what was typed; Enter takes the first
        // match, and Enter once more goes on.
        typeText(search, QStringLiteral("北"));
        ASSERT_TRUE(pop->isVisible());
        // The character that opened the list is carried into its edit rather than lost, so the
        // next one typed there completes the name.
        EXPECT_EQ(pop->Edit()->text(), QStringLiteral("北"));
        typeText(pop->Edit(), QStringLiteral("京"));
        EXPECT_EQ(pop->ListedTexts(), QStringList{QStringLiteral("北京市")});
        // This first Return must be used up by the list: it takes the entry and closes the list,
        // while the dialog stays open for the second.
        QTest::keyClick(pop->Edit(), Qt::Key_Return);
        EXPECT_FALSE(pop->isVisible());
        EXPECT_EQ(dlg.AreaCode(), "11");
        QTest::keyClick(search, Qt::Key_Return);
    });
    // Accepted can only come from the second Return, since runModal rejects a dialog that is still
    // visible after the steps.
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(dlg.AreaCode(), "11");
}

TEST_F(G2AreaSelect, MessageBoxSitsOnTheDialogThatAsks) {
    // The real class, not the probe, whose ShowMessage override would keep the box from opening.
    Tfrm_AreaSelect dlg(root_);
    dlg.SetChoice("", "0");
    bool seen = false;
    runModal(dlg, [&] {
        // The enter button without a region asks for one in the message box.
        QTimer::singleShot(0, &dlg, [&] {
            // Enter() below does not return while the box is open. These checks are queued before
            // it, run inside an event loop nested in it, and first wait for the box to become the
            // modal window.
            ASSERT_TRUE(QTest::qWaitFor([] { return qobject_cast<Tfrm_MsgDlg*>(QApplication::activeModalWidget()); },
                                        30000));
            auto* box = qobject_cast<Tfrm_MsgDlg*>(QApplication::activeModalWidget());
            seen = true;
            EXPECT_EQ(box->MessageLabel()->text().trimmed(),
                      QStringLiteral("温馨提示：尊敬的纳税人，请您先选择地区后再进入系统。"));
            EXPECT_EQ(box->parentWidget(), &dlg);
            ASSERT_NE(box->windowHandle(), nullptr);
            // The widget parent alone is Qt's view; the transient parent is what the window system
            // is told, and by it the box is kept above the dialog.
            EXPECT_EQ(box->windowHandle()->transientParent(), dlg.windowHandle());
            expectOpaqueWindows();
            QTest::mouseClick(box->AnswerButton(3), Qt::LeftButton);
            // Should the click miss, the box is closed anyway; otherwise Enter() would never
            // return and the test would hang.
            if (box->isVisible()) box->reject();
        });
        dlg.Enter();
        EXPECT_TRUE(dlg.isVisible());
    });
    EXPECT_TRUE(seen);
}

}  // namespace

// What a user would see go wrong in the region dialog and the hall-name dialog, at their own font
// and at a larger one: a control hidden, cut off, lying partly over another, or too small for
// its text. The background picture and the dropped-down edition list lie over others by design.
TEST_F(G2AreaSelect, NoControlIsHiddenOverlappedOrCutOff) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<QDialog>()> open;
        std::vector<const char*> mustShow;
    };
    const std::vector<const char*> kOverlays = {"imgBackground", "pnlEdition"};
    // Returns a function that builds the dialog later, once for each font size. The three
    // arguments are captured by value because they are gone by the time it runs.
    const auto region = [this](const char* area, const char* edition, bool editions) {
        return [this, area, edition, editions] {
            auto dlg = std::make_unique<G2AreaSelectProbe>(root_);
            dlg->SetChoice(area, edition);
            dlg->show();
            (void)QTest::qWaitFor([&] { return !dlg->AreaLabel()->isEnabled() || dlg->SearchBox()->isVisible(); }, 30000);
            // Dropped only after the wait, because opening the area search hides this panel again.
            if (editions) dlg->OpenEditionPanel();
            return std::unique_ptr<QDialog>(std::move(dlg));
        };
    };
    const Case cases[] = {
        {"region open", region("", "0", false),
         {"lblTitle", "lblEditionCaption", "lblEdition", "imgEditionArrow", "lblAreaCaption", "lblArea",
          "imgAreaArrow", "searchArea", "lblTip1", "lblTip2", "btnEnter", "btnClose"}},
        {"edition list dropped", region("", "0", true), {"pnlEdition", "lblOption1", "lblOption2", "btnEnter"}},
        {"both decided", region("11", "1", false), {"lblEdition", "lblArea", "lblTip1", "lblTip2", "btnEnter"}},
        {"hall name",
         [] {
             auto dlg = std::make_unique<G2HallNameProbe>();
             dlg->show();
             return std::unique_ptr<QDialog>(std::move(dlg));
         },
         {"lblHallTitle", "lblHallNotice", "lblHallName", "edtName", "btnOK", "btnCancel"}},
    };
    for (const double scale : {1.0, 1.25})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (scale > 1 ? " (larger font)" : ""));
            std::unique_ptr<QDialog> dlg = c.open();
            // Scaled after the dialog is shown, so the check also covers how an open dialog takes
            // a font change; the event round that follows lets pending layout work run.
            if (scale > 1) qwt::test::ScaleLayoutFonts(dlg.get(), scale);
            QApplication::processEvents();
            EXPECT_EQ(qwt::test::SettledLayoutFaults(dlg.get(), c.mustShow, kOverlays), std::vector<std::string>{});
            // Pictures are saved only when the variable names a folder. "region open" at the
            // larger font becomes launcher-region_open-large.png.
            if (const QByteArray folder = qgetenv("QWT_LAYOUT_SHOTS"); !folder.isEmpty())
                dlg->grab().save(QString::fromLocal8Bit(folder) + "/launcher-" +
                                 QString::fromUtf8(c.name).replace(' ', '_') + (scale > 1 ? "-large" : "") + ".png");
            dlg->reject();
        }
}
