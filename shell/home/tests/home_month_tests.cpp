// The income month: the picker, the limits of a switch and a successful switch.
#include <QDate>
#include <QImage>
#include <QFile>
#include <QTest>
#include <filesystem>

#include "kernel/getters.h"
#include "kernel/intf/gvconfig.h"
#include "shell/home/monthpicker.h"
#include "shell/home/tests/homefixture.h"

namespace qwt::shell::home::test {
namespace {

using HomeMonth = HomeTest;

// Picks year and month through the picker as the user does: open it, step the year, click.
void Pick(Tfrm_QWTHomePage& p, int year, int month) {
    // A failed ASSERT in this helper leaves only the helper, not the calling test, so the caller's
    // own checks still run after it.
    QTest::mouseClick(p.imgSDYF, Qt::LeftButton);
    ASSERT_TRUE(p.pnlSDYFSelect->isVisible());
    // The year moves only by clicks, as for a user, and at most one of the two loops has work:
    // with 2024 showing and 2026 wanted, btnPageNext is clicked twice and the second loop is
    // skipped.
    TFrmRQ* picker = p.Picker();
    while (picker->lblNF->text().toInt() < year) QTest::mouseClick(picker->btnPageNext, Qt::LeftButton);
    while (picker->lblNF->text().toInt() > year) QTest::mouseClick(picker->btnPagePre, Qt::LeftButton);
    // Months count from 1 but monthLabels from 0, so December is index 11. A month outside 1 to 12
    // would index past the labels.
    QTest::mouseClick(picker->monthLabels[static_cast<std::size_t>(month - 1)], Qt::LeftButton);
}

// The same yyyyMM form as SDYF() and the texts given to SetMonths, so the field and the stored
// month can be compared directly.
std::string Shown(Tfrm_QWTHomePage& p) { return p.dtSDYF->date().toString("yyyyMM").toStdString(); }

TEST_F(HomeMonth, FieldShowsTheIncomeMonthOnceThePageIsShown) {
    SetMonths("201903", "201903", "201903");
    // Built here instead of through page(), because the first check needs a page that has not been
    // shown yet.
    Tfrm_QWTHomePage fresh;
    // The page lives on the stack, so Qt must not delete it when it closes.
    fresh.setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_TRUE(fresh.dtSDYF->isHidden());  // hidden until the page is shown
    fresh.show();
    Pump();
    EXPECT_TRUE(fresh.dtSDYF->isVisible());
    EXPECT_EQ(Shown(fresh), "201903");
    EXPECT_EQ(fresh.dtSDYF->displayFormat(), QString::fromUtf8("yyyy年MM月"));
    fresh.TimerDisMess->stop();
}

TEST_F(HomeMonth, AMonthWithinTheLimitsSwitchesTheClient) {
    SetMonths("202412", "202412", "202412");
    auto& p = page();
    // Drops whatever was recorded while the page came up, so that the check for no messages below
    // speaks of the switch alone.
    ui().clear();
    // The far edge of what is allowed: from 202412 the whole of the next year is open, up to
    // 2025-12. One month more, 2026-01, is refused in the next test.
    Pick(p, 2025, 12);
    Pump();
    EXPECT_EQ(SDYF(), "202512");
    EXPECT_EQ(Shown(p), "202512");
    EXPECT_FALSE(p.pnlSDYFSelect->isVisible());
    EXPECT_TRUE(ui().messages().empty());
    // The shared context learnt the new month.
    std::string published;
    env().tracker().GetContextValue("business.sdyf", published);
    EXPECT_EQ(published, "202512");
}

TEST_F(HomeMonth, MonthsTwoYearsAheadAreRefusedNamingTheLimitYear) {
    SetMonths("202412", "202412", "202412");
    auto& p = page();
    ui().clear();
    Pick(p, 2026, 1);
    // A refusal must leave both places alone, the stored month and the field on the page;
    // otherwise the page would show a month the client is not working in.
    EXPECT_EQ(SDYF(), "202412");
    EXPECT_EQ(Shown(p), "202412");
    // Exactly one dialog is expected. The check is an ASSERT because the next line reads the first
    // message, which an empty list does not have.
    ASSERT_EQ(ui().ops(), std::vector<std::string>{"ShowInfo"});
    EXPECT_EQ(ui().messages()[0], "最多只能提前一个年度办理业务，不支持2026年及之后的业务办理。");
}

TEST_F(HomeMonth, MonthsBefore2019AreRefusedOrOfferTheOlderVersion) {
    struct Case {
        bool marker;
        bool yes;
        const char* op;
        bool switched;
    };
    // Without the marker file the user is only informed. With it the user is asked, and only a yes
    // leads to a version switch.
    const Case cases[] = {{false, false, "ShowInfo", false}, {true, false, "Confirm", false}, {true, true, "Confirm", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.op) + (c.yes ? " yes" : " no"));
        SetMonths("201902", "201902", "201902");
        std::string doza;
        GetGlobalSubAppInfo()->GetDOZAPath(doza);
        const std::string marker = doza + "AppComs/Main/DUVODAppComs.app";
        // The file stays on disk between the cases, so each one starts by removing it. Removing a
        // file that does not exist is no error here.
        std::filesystem::remove(marker);
        if (c.marker) {
            std::filesystem::create_directories(doza + "AppComs/Main");
            QFile f(QString::fromStdString(marker));
            // Opening for writing creates the file, and nothing is written to it: its presence
            // alone changes the outcome.
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        auto& p = page();
        ui().clear();
        ui().clearAnswers();
        // The answer has to be queued before the pick, because the question is asked while the
        // month label's click is being handled. The case without a marker queues none, as it
        // expects no question.
        if (c.marker) ui().answer(c.yes);
        const auto switchesBefore = env().platform().VersionSwitches().size();
        Pick(p, 2018, 12);
        // The month stays at 201902 in all three cases, even after a yes: the older version is
        // switched to, but this client does not move to 2018.
        EXPECT_EQ(SDYF(), "201902");
        EXPECT_EQ(Shown(p), "201902");
        ASSERT_EQ(ui().ops(), std::vector<std::string>{c.op});
        EXPECT_EQ(ui().messages()[0], c.marker ? "系统已不支持往年业务的在线办理，只能进行本地查看和操作，如有需要，请前往办税服务厅处理"
                                               : "当前版面只用于办理2019年及之后的业务，不支持2018年及之前的业务办理");
        const auto switches = env().platform().VersionSwitches();
        // The list of switches keeps growing over the cases, so the count is compared with the one
        // taken before the pick. Only the last case adds an entry.
        ASSERT_EQ(switches.size(), switchesBefore + (c.switched ? 1 : 0));
        if (c.switched) EXPECT_EQ(switches.back(), "93|KJ0012");
    }
}

TEST_F(HomeMonth, PickingTheMonthInUseOnlyRefreshesTheContext) {
    SetMonths("201902", "201902", "201902");
    auto& p = page();
    ui().clear();
    const int before = env().tracker().publications();
    // The month equals the one in use, so no dialog of any kind may appear, yet the context is
    // published again. The check asks for more publications than before and does not fix how many.
    Pick(p, 2019, 2);
    EXPECT_EQ(SDYF(), "201902");
    EXPECT_TRUE(ui().calls().empty());
    EXPECT_GT(env().tracker().publications(), before);
}

TEST_F(HomeMonth, PeriodTextsSelectTheirMonthLabel) {
    QWidget panel;
    TFrmRQ picker(&panel);
    std::vector<std::string> picked;
    // Records which labels the picker reports, as year text and object name. Picking October 2019
    // gives "2019:lbl10YF"; the labels of November and December are named the other way round,
    // lblYF11 and lblYF12.
    picker.SetOnSelect([&picked](QLabel* year, QLabel* month) {
        picked.push_back(year->text().toStdString() + ":" + month->objectName().toStdString());
    });
    struct Case {
        const char* text;
        const char* selected;  // "" selects nothing
    };
    // Three texts select nothing: 201913 has no such month, 201812 lies before 2019, and 201 is
    // too short to hold a year and a month.
    const Case cases[] = {{"201903", "2019:lbl3YF"}, {"201910", "2019:lbl10YF"}, {"201911", "2019:lblYF11"},
                          {"202012", "2020:lblYF12"}, {"201913", ""},            {"201812", ""},
                          {"201", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        picked.clear();
        win::SendCopyData(win::HandleOf(&picker), 0, 0, c.text);
        // Comparing the whole vector also proves that the callback ran once for the text, not
        // twice.
        if (*c.selected) EXPECT_EQ(picked, std::vector<std::string>{c.selected});
        else EXPECT_TRUE(picked.empty());
    }
    // Another copy-data number is not a period.
    picked.clear();
    win::SendCopyData(win::HandleOf(&picker), 0, 7, "201903");
    EXPECT_TRUE(picked.empty());
    // The picker needs a parent to sit in, and a null one is rejected by the constructor.
    EXPECT_THROW(TFrmRQ(nullptr), std::invalid_argument);
}

TEST_F(HomeMonth, AClickOutsideClosesThePickerAndResetsAYearAhead) {
    auto& p = page();
    QTest::mouseClick(p.imgSDYF, Qt::LeftButton);
    ASSERT_TRUE(p.pnlSDYFSelect->isVisible());
    const int thisYear = QDate::currentDate().year();
    QTest::mouseClick(p.Picker()->btnPageNext, Qt::LeftButton);
    QTest::mouseClick(p.Picker()->btnPageNext, Qt::LeftButton);
    // Two clicks from the opening year give this year plus two, which also shows that the picker
    // opened on the current year.
    EXPECT_EQ(p.Picker()->lblNF->text().toInt(), thisYear + 2);
    // A click inside keeps it open.
    QTest::mousePress(p.Picker()->lblNF, Qt::LeftButton);
    EXPECT_TRUE(p.pnlSDYFSelect->isVisible());
    // The press alone closes the panel; no release is sent. lblTop serves as a place outside the
    // pop-up.
    QTest::mousePress(p.lblTop, Qt::LeftButton);
    EXPECT_FALSE(p.pnlSDYFSelect->isVisible());
    EXPECT_FALSE(p.Picker()->PopupVisible());
    // Closing also brings the year back, so the next opening does not start two years ahead.
    EXPECT_EQ(p.Picker()->lblNF->text().toInt(), thisYear);
}

}  // namespace
}  // namespace qwt::shell::home::test

namespace qwt::shell::home::test {

// The month pop-up paints its own background: what lies under it does not show through.
TEST_F(HomeMonth, ThePopUpHasABackgroundAndMoreSitsAtTheRightOfItsBand) {
    SetMonths("202412", "202412", "202412");
    auto& p = page();
    p.imgSDYFClick();
    ASSERT_TRUE(p.pnlSDYFSelect->isVisible());
    QImage shot(p.pnlSDYFSelect->size(), QImage::Format_ARGB32);
    // Magenta marks what stays unpainted: a pixel still in this colour after rendering was covered
    // by neither the panel nor its children.
    shot.fill(Qt::magenta);
    // DrawWindowBackground is left out on purpose. With it Qt would fill in the background itself,
    // and a panel that paints none would pass unnoticed.
    p.pnlSDYFSelect->render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    int magenta = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) magenta += shot.pixelColor(x, y) == QColor(Qt::magenta);
    EXPECT_EQ(magenta, 0);
    // Its frame shows all round the months, as a pop-up's does over the white tiles.
    const QColor frame(0xD8, 0xD8, 0xD8);
    const int w = shot.width(), h = shot.height();
    // The middle of each side is sampled. The last column and row are w - 1 and h - 1, as pixels
    // count from 0.
    for (const QPoint at : {QPoint(0, h / 2), QPoint(w - 1, h / 2), QPoint(w / 2, 0), QPoint(w / 2, h - 1)})
        EXPECT_EQ(shot.pixelColor(at), frame) << at.x() << "," << at.y();
    // The picker starts at (1, 1), which leaves the panel's first row and column to the frame. At
    // (0, 0) it would cover them.
    EXPECT_EQ(p.Picker()->geometry(), QRect(1, 1, 153, 145));
    p.imgSDYFClick();

    // "更多>>>" right of the heading, inside its band, not over its left edge.
    p.labMore->show();
    Pump();
    // Both labels are mapped into pnlNews, since positions relative to different parents could not
    // be compared.
    const QRect more(p.labMore->mapTo(p.pnlNews, QPoint(0, 0)), p.labMore->size());
    const QRect heading(p.labNum->mapTo(p.pnlNews, QPoint(0, 0)), p.labNum->size());
    EXPECT_GT(more.left(), heading.right());
    EXPECT_LE(more.right(), p.pnlNews->width());
    // A label without width could meet the two checks above and still be invisible.
    EXPECT_GT(more.width(), 0);
}

}  // namespace qwt::shell::home::test
