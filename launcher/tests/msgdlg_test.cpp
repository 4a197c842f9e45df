// The launcher's message box and wait hint: width and wrapping of the message, the buttons and
// answers of each kind, the details switch, closing, and the hint's click-through window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <cmath>
#include <functional>

#include "launcher/controls/qvcontrols.h"
#include "launcher/msgdlg.h"
#include "viewfw/imagebuttons/imagebuttons.h"
#include "viewfw/tests/layoutfaults.h"
#include "viewfw/tests/testapp.h"

using namespace qwt::launcher;

namespace g1_msgdlg {

struct G1MsgDlg : testing::Test {
    G1MsgDlg() { qwt::test::WidgetTestApp(); }
};

// Shows a box through ShowMsgDlg, runs act on it once it is up and returns the answer. A box
// still open thirty seconds after it came up is closed, so that no test stays in a modal loop; the driving
// timer ends with the call.
int AnswerOf(int kind, const QString& text, const std::function<void(Tfrm_MsgDlg&)>& act) {
    QTimer driver;
    QElapsedTimer started;
    started.start();
    bool acted = false;
    driver.setInterval(10);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto* box = qobject_cast<Tfrm_MsgDlg*>(QApplication::activeModalWidget());
        // Act only on a box that is shown and exposed: on a loaded machine the modal widget is
        // known before its window is, and a click or key sent then is lost.
        const bool ready = box && box->isVisible() && box->windowHandle() && box->windowHandle()->isExposed();
        if (ready && !acted) {
            acted = true;
            act(*box);
        } else if (box && started.elapsed() > 30000) {
            ADD_FAILURE() << "the message box stayed open";
            box->reject();
        }
    });
    driver.start();
    const int answer = ShowMsgDlg(kind, text);
    EXPECT_TRUE(acted);
    return answer;
}

int VisibleButtons(const Tfrm_MsgDlg& box, QStringList* captions = nullptr) {
    int n = 0;
    for (int i = 1; i <= 3; ++i)
        if (!box.AnswerButton(i)->isHidden()) {
            ++n;
            if (captions) *captions << box.AnswerButton(i)->Caption();
        }
    return n;
}

}  // namespace g1_msgdlg
using namespace g1_msgdlg;

TEST_F(G1MsgDlg, TitlesButtonsAndAnswersByKind) {
    struct Case {
        int kind;
        const char* title;
        QStringList captions;
        std::vector<int> answers;  // of the visible buttons, left to right
    };
    const Case cases[] = {
        {0, "提示信息", {"确定(&O)"}, {1}},
        {1, "错误信息", {"确定(&O)"}, {1}},
        {2, "警告信息", {"确定(&O)"}, {1}},
        {3, "确认信息", {"确定(&O)", "取消"}, {1, 3}},
        {4, "确认信息", {"是(&Y)", "否(&N)", "取消"}, {1, 2, 3}},
        {5, "确认信息", {"是(&Y)", "否(&N)"}, {1, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        for (std::size_t i = 0; i < c.answers.size(); ++i) {
            Tfrm_MsgDlg box(c.kind, "消息", QString());
            QStringList captions;
            ASSERT_EQ(VisibleButtons(box, &captions), static_cast<int>(c.answers.size()));
            EXPECT_EQ(captions, c.captions);
            EXPECT_EQ(box.TitleText(), QString::fromUtf8(c.title));
            EXPECT_EQ(box.windowTitle(), QString::fromUtf8(c.title));
            box.show();
            int seen = 0;
            for (int n = 1; n <= 3; ++n) {
                if (box.AnswerButton(n)->isHidden()) continue;
                if (seen++ == static_cast<int>(i)) QTest::mouseClick(box.AnswerButton(n), Qt::LeftButton);
            }
            EXPECT_FALSE(box.isVisible());
            EXPECT_EQ(box.Answer(), c.answers[i]);
        }
    }
}

TEST_F(G1MsgDlg, EscapeAndTheCloseImageAnswerThree) {
    EXPECT_EQ(AnswerOf(4, "是否继续？", [](Tfrm_MsgDlg& box) { QTest::keyClick(&box, Qt::Key_Escape); }), 3);
    EXPECT_EQ(AnswerOf(4, "是否继续？", [](Tfrm_MsgDlg& box) { QTest::mouseClick(box.AnswerButton(2), Qt::LeftButton); }), 2);
    EXPECT_EQ(AnswerOf(0, "完成", [](Tfrm_MsgDlg& box) { QTest::mouseClick(box.CloseImage(), Qt::LeftButton); }), 3);
    // The accelerator of a caption presses its button.
    EXPECT_EQ(AnswerOf(5, "是否继续？", [](Tfrm_MsgDlg& box) { QTest::keyClick(&box, Qt::Key_N, Qt::AltModifier); }), 3);
    EXPECT_EQ(AnswerOf(5, "是否继续？", [](Tfrm_MsgDlg& box) { QTest::keyClick(&box, Qt::Key_Y, Qt::AltModifier); }), 1);
}

TEST_F(G1MsgDlg, WidthFollowsTheMessageAndLongOnesWrap) {
    const int L = Tfrm_MsgDlg::kMessageLeft;
    // Short: 300 wide, the plain 80-pixel row.
    {
        Tfrm_MsgDlg box(0, "已完成", QString());
        EXPECT_EQ(box.width(), 300);
        EXPECT_EQ(box.MessageRowHeight(), 80);
        EXPECT_EQ(box.MessageLabel()->text(), "已完成  ");
        EXPECT_EQ(box.MessageLabel()->x(), L);
        EXPECT_EQ(box.height(), 35 + 80 + 46 + 2);
    }
    // Wider than 280 - L: the box grows to the message plus L + 20.
    {
        const QString text = QString(16, QChar(0x4E2D));
        Tfrm_MsgDlg box(0, text, QString());
        const int W = QFontMetrics(box.MessageLabel()->font()).horizontalAdvance(text + "  ");
        ASSERT_GT(W, 280 - L);
        ASSERT_LE(W, 480 - L);
        EXPECT_EQ(box.width(), W + L + 20);
        EXPECT_FALSE(box.MessageLabel()->wordWrap());
    }
    // Wider than 480 - L: 500 wide, wrapped at 480 - L, the row grown by the extra lines.
    {
        const QString text = QString(80, QChar(0x4E2D));
        Tfrm_MsgDlg box(2, text, QString());
        const QFontMetrics fm(box.MessageLabel()->font());
        const int W = fm.horizontalAdvance(text + "  ");
        const int lines = static_cast<int>(std::ceil(double(W) / (480 - L)));
        ASSERT_GE(lines, 3);
        EXPECT_EQ(box.width(), 500);
        EXPECT_TRUE(box.MessageLabel()->wordWrap());
        EXPECT_EQ(box.MessageLabel()->width(), 480 - L);
        // As many lines as the rule counts, and never lower than the wrapped text needs.
        EXPECT_GE(box.MessageLabel()->height(), lines * fm.height());
        EXPECT_GE(box.MessageLabel()->height(), box.MessageLabel()->heightForWidth(480 - L));
        EXPECT_LT(box.MessageLabel()->height(), (lines + 1) * fm.height());
        EXPECT_EQ(box.MessageRowHeight(), box.MessageLabel()->geometry().bottom() + 1 + 10);
        EXPECT_GT(box.MessageRowHeight(), 80);
        EXPECT_EQ(box.height(), 35 + box.MessageRowHeight() + 46 + 2);
    }
}

// The date check's message has two lines: the box takes the wider one and both rows.
TEST_F(G1MsgDlg, LinesOfAMessageStackInTheRow) {
    const QString first = "当前服务器时间为2026年12月15日，", second = "本机时间为2026年12月14日，请修改本机时间。";
    Tfrm_MsgDlg box(0, first + "\r\n" + second, QString());
    const QFontMetrics fm(box.MessageLabel()->font());
    EXPECT_EQ(box.MessageLabel()->text(), first + "\n" + second + "  ");
    EXPECT_EQ(box.MessageLabel()->height(), 2 * fm.height());
    const int W = fm.horizontalAdvance(second + "  ");
    if (W > 480 - Tfrm_MsgDlg::kMessageLeft)
        EXPECT_EQ(box.width(), 500);
    else
        EXPECT_EQ(box.width(), std::max(300, W + Tfrm_MsgDlg::kMessageLeft + 20));
}

TEST_F(G1MsgDlg, ButtonsLineUpFromTheRight) {
    Tfrm_MsgDlg box(4, "是否继续？", "第一行\n第二行");
    const int w = box.width();
    auto* yes = box.AnswerButton(1);
    auto* no = box.AnswerButton(2);
    auto* cancel = box.AnswerButton(3);
    EXPECT_EQ(cancel->size(), QSize(67, 30));
    EXPECT_EQ(cancel->x(), w - 67 - 16);
    EXPECT_EQ(no->x(), cancel->x() - 8 - 67);
    EXPECT_EQ(yes->x(), no->x() - 8 - 67);
    // The switch is 80 wide or as its caption needs, and the box wide enough for all four.
    auto* details = box.DetailsButton();
    ASSERT_FALSE(details->isHidden());
    EXPECT_GE(details->width(), 80);
    EXPECT_GT(details->width(), QFontMetrics(details->font()).horizontalAdvance(details->Caption()));
    EXPECT_EQ(details->x() + details->width(), yes->x() - 8);
    EXPECT_GE(details->x(), 0);
    // The box's colours on its buttons.
    EXPECT_EQ(cancel->Color(), 0xCA8B42);
    EXPECT_EQ(cancel->HotTrackColor(), 0xB9610E);
    EXPECT_EQ(cancel->FontColor(), 0xFFFFFF);

    // Kind 3: OK and cancel, the cancel at the right edge.
    Tfrm_MsgDlg ok(3, "确认？", QString());
    EXPECT_EQ(ok.AnswerButton(3)->x(), ok.width() - 67 - 16);
    EXPECT_EQ(ok.AnswerButton(1)->x(), ok.AnswerButton(3)->x() - 8 - 67);
    EXPECT_TRUE(ok.DetailsButton()->isHidden());
}

TEST_F(G1MsgDlg, DetailsSwitchShowsAndHidesThePane) {
    Tfrm_MsgDlg blank(1, "失败", "   \n ");
    EXPECT_FALSE(blank.HasDetails());
    EXPECT_TRUE(blank.DetailsButton()->isHidden());

    Tfrm_MsgDlg box(1, "失败", "错误码 42");
    box.show();
    ASSERT_TRUE(box.HasDetails());
    const int closed = box.height();
    auto* sw = box.DetailsButton();
    EXPECT_EQ(sw->Caption(), "显示详细信息");
    QTest::mouseClick(sw, Qt::LeftButton);
    EXPECT_TRUE(box.DetailsShown());
    EXPECT_EQ(sw->Caption(), "隐藏详细信息");
    EXPECT_EQ(box.height(), closed + 150);
    EXPECT_TRUE(box.isVisible());  // the switch does not close the box
    QTest::mouseClick(sw, Qt::LeftButton);
    EXPECT_FALSE(box.DetailsShown());
    EXPECT_EQ(sw->Caption(), "显示详细信息");
    EXPECT_EQ(box.height(), closed);
    box.reject();
}

// What a user would see go wrong in the box, at the default font and at a larger one: a part
// hidden, lying over another, cut off by the box, or a text its control cannot hold.
TEST_F(G1MsgDlg, NoPartIsHiddenOverlappedOrCutOff) {
    struct Case {
        const char* name;
        int kind;
        QString text, details;
        bool openDetails;
        std::vector<const char*> mustShow;
    };
    const Case cases[] = {
        {"short", 0, "已完成", QString(), false, {"title", "closeImage", "icon", "message", "answer3"}},
        {"three answers and details", 4, "是否继续？", "第一行\n第二行", false,
         {"message", "answer1", "answer2", "answer3", "detailsButton"}},
        {"details open", 1, "失败", "错误码 42", true, {"message", "answer3", "detailsButton", "detailsText"}},
        {"two lines", 0, "当前服务器时间为2026年12月15日，\r\n本机时间为2026年12月14日，请修改本机时间。", QString(),
         false, {"message", "answer3"}},
        {"wrapped", 2, QString(90, QChar(0x4E2D)), QString(), false, {"message", "answer3"}},
    };
    for (const double scale : {1.0, 1.25}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (scale > 1 ? " (larger font)" : ""));
            Tfrm_MsgDlg box(c.kind, c.text, c.details);
            box.show();
            if (c.openDetails) QTest::mouseClick(box.DetailsButton(), Qt::LeftButton);
            if (scale > 1) qwt::test::ScaleLayoutFonts(&box, scale);
            QApplication::processEvents();
            EXPECT_EQ(qwt::test::SettledLayoutFaults(&box, c.mustShow), std::vector<std::string>{});
            // For looking at the box by eye.
            if (const QByteArray folder = qgetenv("QWT_LAYOUT_SHOTS"); !folder.isEmpty())
                box.grab().save(QString::fromLocal8Bit(folder) + "/msgdlg-" + QString::fromUtf8(c.name).replace(' ', '_') +
                                (scale > 1 ? "-large" : "") + ".png");
            box.reject();
        }
    }
}

TEST_F(G1MsgDlg, TheBoxIsAToolWindowWithoutFrame) {
    Tfrm_MsgDlg box(0, "x", QString());
    EXPECT_TRUE(box.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(box.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_EQ(box.parentWidget(), nullptr);
    EXPECT_FALSE(box.CloseImage()->PngImg().isNull());
}

TEST_F(G1MsgDlg, WaitHintIsOneClickThroughWindow) {
    ShowWaitHint("正在安装，请稍候...");
    TfrmMsgHint* hint = CurrentWaitHint();
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->isVisible());
    const Qt::WindowFlags f = hint->windowFlags();
    EXPECT_TRUE(f.testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(f.testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(f.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(f.testFlag(Qt::FramelessWindowHint));
    EXPECT_NEAR(hint->windowOpacity(), 150 / 255.0, 0.01);
    // Opaque: a see-through window shows black where no compositor runs.
    EXPECT_FALSE(hint->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(hint->font().pixelSize(), 12);

    const QFontMetrics fm(hint->font());
    const QString next = "再等一下";
    ShowWaitHint(next);
    EXPECT_EQ(CurrentWaitHint(), hint);  // the same window, new text and size
    EXPECT_EQ(hint->Text(), next);
    EXPECT_EQ(hint->size(), QSize(fm.horizontalAdvance(next) + 50, fm.height() + 35));
    EXPECT_EQ(hint->TextRect().top(), (hint->height() - fm.height()) / 2 - 1);

    CloseWaitHint();
    EXPECT_EQ(CurrentWaitHint(), nullptr);
    CloseWaitHint();  // none left: nothing happens
    ShowWaitHint("again");
    ASSERT_NE(CurrentWaitHint(), nullptr);
    CloseWaitHint();
}
