// The insurance schedule views and their line editors, driven through the widgets.
#include <QApplication>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kernel/tests/support/tempfolder.h"
#include "viewfw/controls/popmenu.h"
#include "viewfw/controls/speedbutton.h"
#include "wagetax/views/sched_bxedit.h"
#include "wagetax/views/sched_bxview.h"
#include "wagetax/views/sched_exportopt.h"
#include "wagetax/views/tests/sched_fixture.h"
#include "wagetax/views/viewentry.h"

namespace qwt::wagetax::views::test {
namespace sched_insurance_cases {

// Fixture for the health and the pension schedule. Both views are opened with the probe as their
// main view; health goes through the general entry by its schedule code, pension through an export
// of its own.
class InsuranceSchedule : public ScheduleTest {
protected:
    Tfrm_YKYJFuBFill_SYJKBX* openHealth() {
        return OpenLoaded<Tfrm_YKYJFuBFill_SYJKBX>(InternalViewCenter(1, "06-03-02-00", MainViewParams().c_str()));
    }
    Tfrm_YKYJFuBFill_SYYLBX* openPension() {
        return OpenLoaded<Tfrm_YKYJFuBFill_SYYLBX>(ShowSYYLBXFuBInfoExt(1, MainViewParams().c_str()));
    }
    // A valid policy in line `line` of the health editor.
    static void fillPolicy(Tfrm_YKYJSYJKBXEdit& d, int line, const char* code, const char* yearly, const char* monthly,
                           const char* deducted) {
        // The columns in order are policy code, date, yearly premium, monthly premium and deducted
        // amount. The date is the same for each policy, so the tests vary only the code and the
        // amounts.
        EXPECT_TRUE(EditCell(d.VSTEdit, line, 1, QString::fromUtf8(code)));
        EXPECT_TRUE(EditCell(d.VSTEdit, line, 2, QStringLiteral("2019-01-01")));
        EXPECT_TRUE(EditCell(d.VSTEdit, line, 3, QString::fromUtf8(yearly)));
        EXPECT_TRUE(EditCell(d.VSTEdit, line, 4, QString::fromUtf8(monthly)));
        EXPECT_TRUE(EditCell(d.VSTEdit, line, 5, QString::fromUtf8(deducted)));
    }
};

// One policy followed from the editor to the table and back: 150.00 a month makes 1800.00 a year
// and covers the whole deduction of the wage, so the row turns from unfilled to filled and the
// count from 0 to 1.
TEST_F(InsuranceSchedule, APolicySavedInTheEditorIsStoredRecountedAndReported) {
    const std::string nsrid = AddPayeeWith("甲一", "SYJKBX", "150.00");
    auto* view = openHealth();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->RowCount(), 1);
    EXPECT_EQ(CellText(view->VSTMain, 0, 1), QStringLiteral("甲一"));
    EXPECT_EQ(CellText(view->VSTMain, 0, 4), QStringLiteral("150.00"));
    EXPECT_EQ(CellText(view->VSTMain, 0, 5), QStringLiteral("未填写"));
    // The payee is listed but not counted, as no policy has been stored for it yet.
    EXPECT_EQ(view->lblRS->text(), QStringLiteral("0"));

    ASSERT_TRUE(SelectRow(view->VSTMain, QStringLiteral("甲一")));
    bool opened = false;
    // Registered before the click, since the dialog runs modally inside btnEditClick(); opened
    // then shows that the handler really ran.
    WhenModal<Tfrm_YKYJSYJKBXEdit>([&](Tfrm_YKYJSYJKBXEdit& d) {
        opened = true;
        EXPECT_EQ(d.LineCount(), 1);  // an empty line to fill
        EXPECT_EQ(d.xfpTotal->text(), QStringLiteral("150.00"));
        fillPolicy(d, 0, "201900000000000001", "1800.00", "150.00", "150.00");
        EXPECT_TRUE(d.Changed());
        // The button's handler is called rather than DoSave(), because the success message is
        // checked as well. Saving leaves the dialog open, so the test closes it itself.
        d.btnSaveClick();
        EXPECT_FALSE(d.Changed());
        d.reject();
    });
    view->btnEditClick();
    ASSERT_TRUE(opened);
    EXPECT_TRUE(Shown("保存成功。"));
    const auto stored = rows("SELECT SYSBM, BQKCJE FROM QWT_YKYJ_SYJKBXMXB WHERE NSRID = '" + nsrid + "'");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].at("SYSBM"), "201900000000000001");
    EXPECT_EQ(view->lblRS->text(), QStringLiteral("1"));
    EXPECT_EQ(view->lblBQKCJE->text(), QStringLiteral("150.00"));
    EXPECT_EQ(CellText(view->VSTMain, 0, 5), QStringLiteral("已填写"));
    // The refresh is a posted message and arrives only when events are processed.
    EXPECT_TRUE(WaitFor([this] { return probe().refreshes >= 1; }));
}

// The limit itself is still allowed: 200.00 opens the editor without a word, 200.01 brings the
// notice first. In both cases the editor opens.
TEST_F(InsuranceSchedule, OnlyAPremiumAbove200NoticesBeforeTheEditorOpens) {
    AddPayeeWith("乙二", "SYJKBX", "200.00");
    AddPayeeWith("丙三", "SYJKBX", "200.01");
    auto* view = openHealth();
    ASSERT_NE(view, nullptr);
    const std::string notice = "您当前所得月份填写的商业健康保险费为【200.01】,已超上限【200.00】，请注意。";
    struct Case {
        const char* name;
        bool notices;
    };
    for (const Case& c : {Case{"乙二", false}, Case{"丙三", true}}) {
        SCOPED_TRACE(c.name);
        // Messages are forgotten between the cases, so a notice is credited to the payee that
        // caused it.
        ui().clear();
        ASSERT_TRUE(SelectRow(view->VSTMain, QString::fromUtf8(c.name)));
        bool opened = false;
        WhenModal<Tfrm_YKYJSYJKBXEdit>([&](Tfrm_YKYJSYJKBXEdit& d) {
            opened = true;
            d.reject();
        });
        view->btnEditClick();
        EXPECT_TRUE(opened);
        EXPECT_EQ(Shown(notice), c.notices);
    }
}

// The editor starts with one line, so four of the six additions reach five and the last two are
// refused, which makes two limit messages. Of the six deletions four bring the count down to one,
// and the other two leave it there.
TEST_F(InsuranceSchedule, EditorsKeepAtMostFiveLinesAndAlwaysOne) {
    AddPayeeWith("丁四", "SYJKBX", "100.00");
    AddPayeeWith("戊五", "SYYLBX", "100.00");
    auto* health = openHealth();
    auto* pension = openPension();
    ASSERT_NE(health, nullptr);
    ASSERT_NE(pension, nullptr);
    struct Case {
        TInsuranceScheduleView* view;
        const char* name;
        std::string limitMessage;
    };
    for (const Case& c : {Case{health, "丁四", "添加失败，最多允许添加5条保单明细。"},
                          Case{pension, "戊五", "添加失败，最多允许添加五条扣除明细。"}}) {
        SCOPED_TRACE(c.name);
        ui().clear();
        ASSERT_TRUE(SelectRow(c.view->VSTMain, QString::fromUtf8(c.name)));
        std::vector<int> counts;
        // WhenModal is registered for a dialog class, so the common steps take the shared base and
        // each view's own editor type is handed to them.
        auto act = [&](TInsuranceLineEditor& d) {
            for (int i = 0; i < 6; ++i) d.ClickAdd();
            counts.push_back(d.LineCount());
            for (int i = 0; i < 6; ++i) {
                // The focused line has just been deleted, so the first of those left is focused
                // before the next deletion.
                d.VSTEdit->SetFocusedNode(d.VSTEdit->Model()->TopNode(0), 1);
                d.ClickDelete();
            }
            counts.push_back(d.LineCount());
            d.reject();
        };
        if (c.view == health) WhenModal<Tfrm_YKYJSYJKBXEdit>([&](Tfrm_YKYJSYJKBXEdit& d) { act(d); });
        else WhenModal<Tfrm_YKYJSYYLBXEdit>([&](Tfrm_YKYJSYYLBXEdit& d) { act(d); });
        c.view->btnEditClick();
        EXPECT_EQ(counts, (std::vector<int>{5, 1}));
        const auto texts = infoTexts();
        EXPECT_EQ(std::count(texts.begin(), texts.end(), c.limitMessage), 2);
    }
}

// The first policy is in order, 100.00 a month against 1200.00 a year; the second asks 200.00 a
// month against 100.00 a year. The save must fail and move the focus to that monthly premium, row
// 1 and column 4.
TEST_F(InsuranceSchedule, AFailedCheckFocusesTheCellTheManagerNames) {
    const std::string nsrid = AddPayeeWith("己六", "SYJKBX", "150.00");
    auto* view = openHealth();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(SelectRow(view->VSTMain, QStringLiteral("己六")));
    // -1 is no valid row or column, so the checks at the end can't pass unless the handler ran.
    int focusedRow = -1, focusedColumn = -1;
    WhenModal<Tfrm_YKYJSYJKBXEdit>([&](Tfrm_YKYJSYJKBXEdit& d) {
        fillPolicy(d, 0, "201900000000000001", "1200.00", "100.00", "100.00");
        d.ClickAdd();
        // The second policy's monthly premium exceeds its yearly one.
        fillPolicy(d, 1, "201900000000000021", "100.00", "200.00", "50.00");
        // Focus is put on another cell first, so finding it on the second policy afterwards shows
        // that the failed check moved it.
        d.VSTEdit->SetFocusedNode(d.VSTEdit->Model()->TopNode(0), 1);
        EXPECT_FALSE(d.DoSave());
        if (grid::TVSTNode* node = d.VSTEdit->FocusedNode()) focusedRow = node->Index();
        focusedColumn = d.VSTEdit->FocusedColumn();
        d.reject();
    });
    view->btnEditClick();
    EXPECT_TRUE(Shown("月度保费不能大于年度保费，请修改。"));
    EXPECT_EQ(focusedRow, 1);
    EXPECT_EQ(focusedColumn, 4);
    // Nothing is stored, not even the valid first policy: one bad line holds back the whole save.
    EXPECT_TRUE(rows("SELECT 1 FROM QWT_YKYJ_SYJKBXMXB WHERE NSRID = '" + nsrid + "'").empty());
}

// The amounts are chosen so that text order and number order differ: as text 1000.50 would come
// first and 99.00 last.
TEST_F(InsuranceSchedule, AmountsSortAsDecimalsAndReverseOnTheNextClick) {
    AddPayeeWith("庚七", "SYJKBX", "1000.50");
    AddPayeeWith("辛八", "SYJKBX", "99.00");
    AddPayeeWith("壬九", "SYJKBX", "200.00");
    auto* view = openHealth();
    ASSERT_NE(view, nullptr);
    auto amounts = [view] {
        std::vector<std::string> out;
        for (int row = 0; row < view->VSTMain->RootNodeCount(); ++row)
            out.push_back(CellText(view->VSTMain, row, 4).toStdString());
        return out;
    };
    view->VSTMain->OnHeaderClick(4, Qt::LeftButton);
    EXPECT_EQ(amounts(), (std::vector<std::string>{"99.00", "200.00", "1000.50"}));
    view->VSTMain->OnHeaderClick(4, Qt::RightButton);  // other buttons do nothing
    EXPECT_EQ(amounts(), (std::vector<std::string>{"99.00", "200.00", "1000.50"}));
    // The right click in between did not count, so this is the second click on the column and
    // turns the order round.
    view->VSTMain->OnHeaderClick(4, Qt::LeftButton);
    EXPECT_EQ(amounts(), (std::vector<std::string>{"1000.50", "200.00", "99.00"}));
}

// With the month declared, editing and import are off while the template can still be fetched and
// the rows can still be looked at.
TEST_F(InsuranceSchedule, ADeclaredMonthOnlyShowsItsLines) {
    AddPayeeWith("癸十", "SYJKBX", "150.00");
    DeclareMonth();
    auto* view = openHealth();
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->btnEdit->isEnabled());
    // The menu is built first, because the entries and their enabled states are read from what it
    // would show.
    ASSERT_TRUE(view->pcImport->Menu()->Build());
    const auto& entries = view->pcImport->Menu()->Shown();
    // Fatal, as the entries are read by index below.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_FALSE(entries[0].Enabled);  // 导入数据
    EXPECT_TRUE(entries[1].Enabled);   // 模板下载
    view->pcImport->Menu()->hide();

    // A double click still opens the row, in an editor that refuses changes.
    ASSERT_TRUE(SelectRow(view->VSTMain, QStringLiteral("癸十")));
    bool opened = false;
    WhenModal<Tfrm_YKYJSYJKBXEdit>([&](Tfrm_YKYJSYJKBXEdit& d) {
        opened = true;
        EXPECT_FALSE(d.Editable());
        EXPECT_FALSE(d.btnSave->isEnabled());
        // No empty line is offered here, unlike in the editable dialog, and adding one has no
        // effect.
        EXPECT_EQ(d.LineCount(), 0);
        d.ClickAdd();
        EXPECT_EQ(d.LineCount(), 0);
        EXPECT_FALSE(d.VSTEdit->EditNode(d.VSTEdit->Model()->TopNode(0), 1));
        d.reject();
    });
    view->VSTMain->OnDblClick();
    EXPECT_TRUE(opened);
}

}  // namespace sched_insurance_cases
}  // namespace qwt::wagetax::views::test

namespace qwt::wagetax::views::test {
namespace sched_insurance_cases {

// The pension view is exported without any payee and only reports that the month has no records.
// The health view then has one payee and goes through the options dialog and the file question.
TEST_F(InsuranceSchedule, TheExportGoesWhereTheOptionsSay) {
    auto* empty = openPension();
    ASSERT_NE(empty, nullptr);
    empty->btnExportClick();
    EXPECT_TRUE(Shown("您2019年01月无税延养老保险记录。"));

    AddPayeeWith("甲二", "SYJKBX", "100.00");
    auto* view = openHealth();
    ASSERT_NE(view, nullptr);
    const qwt::test::TempFolder tmp("sched_bx_");
    const auto& folder = tmp.path();
    std::string proposed;
    // Both the file name and the options handler are set before the click, as the export asks for
    // them while it runs.
    ui().answerFile((folder / "健康").string());
    WhenModal<Tfrm_ExportFBInfo>([&](Tfrm_ExportFBInfo& d) {
        d.btnOkClick();  // the list layout, as checked at the start
    });
    view->btnExportClick();
    // The file dialog's first argument is the name the view proposes; the name answered above is a
    // different one, which shows that the chosen name wins.
    for (const auto& call : ui().calls())
        if (call.op == "SaveFileDialog" && !call.args.empty()) proposed = call.args[0];
    EXPECT_EQ(proposed, "商业健康保险税前扣除情况明细表");
    EXPECT_TRUE(Shown("导出成功。"));
    // Either workbook extension is accepted, since the answered name has none.
    EXPECT_TRUE(std::filesystem::exists(folder / "健康.xls") || std::filesystem::exists(folder / "健康.xlsx"));
}

}  // namespace sched_insurance_cases
}  // namespace qwt::wagetax::views::test
