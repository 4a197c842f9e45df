// The tax-exemption schedule view and its detail editor, driven through the widgets.
#include <QApplication>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kernel/getters.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts_region.h"
#include "kernel/tests/support/tempfolder.h"
#include "viewfw/controls/popmenu.h"
#include "viewfw/controls/qwtedit.h"
#include "viewfw/controls/speedbutton.h"
#include "wagetax/views/sched_jmedit.h"
#include "wagetax/views/sched_jmview.h"
#include "wagetax/views/tests/sched_fixture.h"
#include "wagetax/views/viewentry.h"

namespace qwt::wagetax::views::test {
namespace sched_exemption_cases {

// Fixture for the exemption tests. Set-up asks the code dictionary for one reduction item and one
// nature that belongs to it, as codes and as display names, so the tests carry no fixed code that
// the month might not offer. storeLine() puts lines in through manager_, while the tests that use
// the editor pick the names in its cells and expect the codes in the table.
class ExemptionSchedule : public ScheduleTest {
protected:
    void SetUp() override {
        // The base goes first: it makes the probe window that MainViewParams() names and empties
        // the detail tables, so each test starts without stored lines.
        ScheduleTest::SetUp();
        categoryManager()->GetJMXXManager(manager_);
        // A fatal failure in SetUp() keeps the test body from running, so the tests use manager_
        // and the codes without checking them again.
        ASSERT_TRUE(manager_);
        // A reduction item of wages and one of its natures the dictionary offers in the month (not
        // the one that needs a disability record).
        auto dict = GetCodeDict(&ICodeDictService::GetJMXXYHCodeDict);
        ASSERT_TRUE(dict);
        std::string codes;
        // The codes come back as one text with a code on each line; the split below accepts both
        // line endings and drops empty lines.
        dict->GetQJJMSXDMText(0, "0101", "2019-01-01", "2019-01-31", codes);
        for (const QString& code : QString::fromStdString(codes).split(QRegularExpression("\r?\n"), Qt::SkipEmptyParts))
            if (code != QStringLiteral("SXA031900042")) {
                item_ = code.toStdString();
                break;
            }
        ASSERT_FALSE(item_.empty());
        std::string natures;
        dict->GetQJJMXZDMText(0, "0101", item_, "2019-01-01", "2019-01-31", natures);
        // value(0) gives an empty string when the list is empty, so a month without natures fails
        // at the assertion below instead of reading past the end.
        nature_ = QString::fromStdString(natures).split(QRegularExpression("\r?\n"), Qt::SkipEmptyParts).value(0).toStdString();
        ASSERT_FALSE(nature_.empty());
        // The names are looked up because the editor's cells are matched by the text they display,
        // while stored lines hold the codes.
        dict->GetYHJMSXMCByDM(item_, itemName_);
        dict->GetYHJMXZMCByDM(0, "0101", item_, nature_, natureName_);
    }

    // Stores one detail line of amount for the payee's reduced-tax row of wages.
    void storeLine(const std::string& nsrid, const char* amount) {
        // The ASSERT macros return from the enclosing function, which is why this helper is void.
        // The payee must have been added before the call, as its row is looked up by NSRID.
        ASSERT_EQ(manager_->Init(TestEnv::Month), 0);
        ComPtr<IQWT_JMSummarys> rows;
        manager_->GetJMSummarys(rows);
        ComPtr<IQWT_JMSummary> row;
        rows->FindSummary(nsrid, "0101", 0, row);
        ASSERT_TRUE(row);
        ComPtr<IQWT_JMItem> line;
        manager_->NewJMItem(line);
        // The line repeats the keys its row was found by: the same payee, month, item 0101 and
        // mode 0, with KJYWRID copied from the row itself.
        line->SetKJYWRID(row->GetKJYWRID());
        line->SetNSRID(nsrid);
        line->SetSDYF(TestEnv::Month);
        line->SetSDXM("0101");
        line->SetJMFS(0);
        line->SetJMSX(item_);
        line->SetJMXZ(nature_);
        // The parse result is dereferenced unchecked, so amount has to be well-formed decimal text
        // such as "20.00".
        line->SetJMJE(*Currency::parse(amount));
        ComPtr<IQWT_JMItems> lines;
        row->GetJMItems(lines);
        // The line goes into the row's own list before the save, because SaveObject() is handed
        // only the row.
        lines->Add(line.get());
        ASSERT_EQ(manager_->SaveObject(row.get(), 0), 0);
    }

    // The result is null when the export's handle leads to no view of this type, so callers assert
    // it before use. Payees, lines and the declared mark are put in before the call, since the
    // rows are expected to be loaded when it returns.
    Tfrm_YKYJFuBFill_JMSE* open() {
        return OpenLoaded<Tfrm_YKYJFuBFill_JMSE>(ShowJMFuBInfoExt(1, MainViewParams().c_str()));
    }

    ComPtr<IQWT_YKYJ_JMXXManager> manager_;
    std::string item_, nature_, itemName_, natureName_;
};

TEST_F(ExemptionSchedule, TotalsCountFilledRowsOncePerPayeeAndAddTheirAmounts) {
    const std::string filled = AddPayeeWith("张甲", "JMSE", "100.00");
    const std::string partly = AddPayeeWith("李乙", "JMSE", "50.00");
    AddPayeeWith("王丙", "JMSE", "30.00");
    storeLine(filled, "100.00");
    storeLine(partly, "20.00");
    auto* view = open();
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->pnlSDXM->isVisibleTo(view));  // a 2019 month has no tax-exempt tab
    EXPECT_FALSE(view->ExemptTabActive());
    ASSERT_EQ(view->VSTJS->RootNodeCount(), 3);
    std::vector<std::string> states;
    for (const char* name : {"张甲", "李乙", "王丙"}) {
        // Rows are found by name, so the expected states don't depend on the order in which the
        // grid lists the payees. Column 6 holds the state.
        ASSERT_TRUE(SelectRow(view->VSTJS, QString::fromUtf8(name)));
        states.push_back(view->VSTJS->NodeText(view->VSTJS->FocusedNode(), 6).toStdString());
    }
    EXPECT_EQ(states, (std::vector<std::string>{"已填写", "待完善", "未填写"}));
    // The unfilled row counts nowhere.
    EXPECT_EQ(view->lbJSRS->text(), QStringLiteral("2"));
    // 100.00 + 50.00: the partly filled row adds the reduced tax of its wage, not the 20.00 its
    // line covers.
    EXPECT_EQ(view->lbJSJE->text(), QStringLiteral("150.00"));
    EXPECT_TRUE(view->pnlJSTotal->isVisibleTo(view));
    EXPECT_FALSE(view->pnlMSTotal->isVisibleTo(view));
}

// Three rows for two payees: the ids nsr0a1 and NSR0A1 are one payee with two income items, so the
// count is 2, while the amounts of all three rows add up to 10.00 + 20.00 + 5.00 = 35.00.
TEST_F(ExemptionSchedule, PayeeIdsThatDifferOnlyInCaseCountAsOnePayee) {
    auto* view = open();
    ASSERT_NE(view, nullptr);
    // Summaries as an import can hand them over: one payee's id written in two cases, another's
    // once, each row filled with one detail line of its amount.
    auto summary = [&](const char* nsrid, const char* sdxm, const char* amount) {
        ComPtr<IQWT_JMSummary> row;
        manager_->NewJMSummary(row);
        row->SetNSRID(nsrid);
        row->SetSDXM(sdxm);
        row->SetJMJE(*Currency::parse(amount));
        ComPtr<IQWT_JMItem> line;
        manager_->NewJMItem(line);
        // The line carries the row's full amount, which makes the row a filled one; a row without
        // lines would be left out of the totals.
        line->SetJMJE(*Currency::parse(amount));
        ComPtr<IQWT_JMItems> lines;
        row->GetJMItems(lines);
        lines->Add(line.get());
        return row;
    };
    // The list belongs to the view and is changed in place, so the rows put in here are the ones
    // it counts.
    IQWT_JMSummarys* listed = view->ListedRows(false);
    listed->Clear();
    for (auto row : {summary("nsr0a1", "0101", "10.00"), summary("NSR0A1", "0400", "20.00"),
                     summary("nsr0b2", "0101", "5.00")})
        listed->Add(row.get());
    // Changing the list does not go through the view, so it has to be told to recount before the
    // labels are read.
    view->RefreshAfterSave();
    EXPECT_EQ(view->PayeeCount(false), 2);
    EXPECT_EQ(view->AmountTotal(false), *Currency::parse("35.00"));
    EXPECT_EQ(view->lbJSRS->text(), QStringLiteral("2"));
}

// Follows one payee from the search through the editor to the table and back to the view's totals.
// The editor is used in the order a user would meet its checks: untouched line, line without
// amount, complete line.
TEST_F(ExemptionSchedule, TheEditorSavesCheckedLinesAndTheTotalsFollowTheListedRows) {
    AddPayeeWith("赵丁", "JMSE", "80.00");
    const std::string nsrid = AddPayeeWith("孙戊", "JMSE", "30.00");
    auto* view = open();
    ASSERT_NE(view, nullptr);
    view->btnFindClick();
    // Part of the name is enough: the first character leaves one of the two payees in the grid.
    view->edtXM->setText(QStringLiteral("孙"));
    view->btnSearchClick();
    ASSERT_EQ(view->VSTJS->RootNodeCount(), 1);
    ASSERT_TRUE(SelectRow(view->VSTJS, QStringLiteral("孙戊")));

    // Set inside the handler and asserted after the click; without it, a dialog that never opened
    // would let the handler's checks go unrun unnoticed.
    bool opened = false;
    // The handler is registered before the click because the dialog runs modally inside
    // btnEditClick(), which returns only after d.reject().
    WhenModal<Tfrm_YKYJJMSEEdit>([&](Tfrm_YKYJJMSEEdit& d) {
        opened = true;
        EXPECT_EQ(d.windowTitle(), QStringLiteral("减免税额明细编辑"));
        EXPECT_EQ(d.LineCount(), 1);  // an empty line to fill
        // Untouched, it is dropped before the checks.
        d.DoSave();
        EXPECT_EQ(d.LineCount(), 0);
        d.ClickAdd();
        ASSERT_EQ(d.LineCount(), 1);
        // The item is chosen before the nature, because the dictionary offers natures for a given
        // item.
        EXPECT_TRUE(EditCell(d.VSTEdit, 0, 1, QString::fromStdString(itemName_)));
        EXPECT_TRUE(EditCell(d.VSTEdit, 0, 2, QString::fromStdString(natureName_)));
        EXPECT_TRUE(d.Dirty());
        // Forgets earlier messages, so the text looked for below can only come from the save that
        // follows.
        ui().clear();
        EXPECT_FALSE(d.DoSave());  // no amount yet
        EXPECT_TRUE(Shown("请先填写完整信息。"));
        EXPECT_TRUE(EditCell(d.VSTEdit, 0, 3, QStringLiteral("30.00")));
        EXPECT_TRUE(d.DoSave());
        d.reject();
    });
    view->btnEditClick();
    ASSERT_TRUE(opened);
    // The names were chosen in the cells, but the table must hold the codes from the dictionary.
    const auto stored = rows("SELECT JMSX, JMXZ FROM QWT_YKYJ_JMMXB WHERE NSRID = '" + nsrid + "'");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].at("JMSX"), item_);
    EXPECT_EQ(stored[0].at("JMXZ"), nature_);
    EXPECT_EQ(view->VSTJS->NodeText(view->VSTJS->Model()->TopNode(0), 6), QStringLiteral("已填写"));
    // Recounted over the one listed row only.
    EXPECT_EQ(view->lbJSRS->text(), QStringLiteral("1"));
    EXPECT_EQ(view->lbJSJE->text(), QStringLiteral("30.00"));
    // The refresh reaches the probe as a posted message, so it is waited for rather than read at
    // once.
    EXPECT_TRUE(WaitFor([this] { return probe().refreshes >= 1; }));
}

// Two of the typed texts are no numbers at all; 1.234 is one, but has three decimals, and its
// refusal adds the limit of two. The texts are gathered in the dialog and compared after it
// closes, and that comparison would also fail on an empty list if the dialog never opened.
TEST_F(ExemptionSchedule, AnAmountThatIsNoneTellsTheUserWhyAndKeepsTheLine) {
    AddPayeeWith("钱甲", "JMSE", "40.00");
    auto* view = open();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(SelectRow(view->VSTJS, QStringLiteral("钱甲")));
    std::vector<std::string> told;
    bool dirty = true;
    WhenModal<Tfrm_YKYJJMSEEdit>([&](Tfrm_YKYJJMSEEdit& d) {
        ASSERT_EQ(d.LineCount(), 1);
        EXPECT_TRUE(EditCell(d.VSTEdit, 0, 1, QString::fromStdString(itemName_)));
        EXPECT_TRUE(EditCell(d.VSTEdit, 0, 2, QString::fromStdString(natureName_)));
        // The cell's editor keeps what was typed, with its refusal naming the column.
        for (const char* typed : {"三十元", "12.3.4", "1.234"}) {
            // EditCell() passes on the result of EndEdit(), which is false when the cell refuses
            // the text. The editor then stays open, so it can still be found under the viewport.
            EXPECT_FALSE(EditCell(d.VSTEdit, 0, 3, QString::fromUtf8(typed))) << typed;
            auto* amount = d.VSTEdit->viewport()->findChild<kit::TQWTEdit*>();
            ASSERT_TRUE(amount);
            EXPECT_EQ(amount->text().toStdString(), typed);
            told.push_back(amount->CustomedHintText().toStdString());
            // Closes the refused editor, so the next round opens the cell afresh.
            d.VSTEdit->CancelEditNode();
        }
        ui().clear();
        dirty = !d.DoSave();  // still no amount: refused, as for an empty one
        EXPECT_TRUE(Shown("请先填写完整信息。"));
        d.reject();
    });
    view->btnEditClick();
    EXPECT_EQ(told, (std::vector<std::string>{"【减免税额】：[三十元]不是正确的金额数据格式。",
                                              "【减免税额】：[12.3.4]不是正确的金额数据格式。",
                                              "【减免税额】：[1.234]不是正确的金额数据格式：最多2位小数。"}));
    EXPECT_TRUE(dirty);
}

// The month is marked before the view is opened. Editing and import are disabled then, but a
// double click still opens the row, in a dialog titled for viewing.
TEST_F(ExemptionSchedule, ADeclaredMonthOpensRowsOnlyForViewing) {
    AddPayeeWith("周己", "JMSE", "60.00");
    DeclareMonth();
    auto* view = open();
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->btnEdit->isEnabled());
    EXPECT_FALSE(view->pcImport->isEnabled());
    ASSERT_TRUE(SelectRow(view->VSTJS, QStringLiteral("周己")));
    bool opened = false;
    WhenModal<Tfrm_YKYJJMSEEdit>([&](Tfrm_YKYJJMSEEdit& d) {
        opened = true;
        EXPECT_EQ(d.windowTitle(), QStringLiteral("减免税额明细查看"));
        EXPECT_FALSE(d.btnSave->isEnabled());
        // The editable dialog starts with an empty line to fill; this one has none and refuses to
        // add one, with the message checked at the end.
        EXPECT_EQ(d.LineCount(), 0);
        d.ClickAdd();
        EXPECT_EQ(d.LineCount(), 0);
        d.reject();
    });
    view->VSTJS->OnDblClick();
    EXPECT_TRUE(opened);
    EXPECT_TRUE(Shown("本月已经申报，不能进行增加！"));
}

// Moving on with an unsaved amount asks first. Cancel keeps the dialog on the same payee,
// discarding moves to the next one, and neither stores the line.
TEST_F(ExemptionSchedule, NextWithUnsavedChangesAndCancelStaysOnTheRow) {
    AddPayeeWith("吴庚", "JMSE", "10.00");
    AddPayeeWith("郑辛", "JMSE", "20.00");
    auto* view = open();
    ASSERT_NE(view, nullptr);
    grid::TVSTNode* first = view->VSTJS->Model()->TopNode(0);
    view->VSTJS->SetFocusedNode(first, 0);
    view->VSTJS->SetSelected(first, true);
    // Read from the grid, since the test does not assume which of the two payees is listed first.
    const QString firstName = CellText(view->VSTJS, 0, 1);
    QString afterCancel, afterDiscard;
    WhenModal<Tfrm_YKYJJMSEEdit>([&](Tfrm_YKYJJMSEEdit& d) {
        EXPECT_TRUE(d.btnBtnNext->isEnabled());
        EXPECT_FALSE(d.btnBtnPrev->isEnabled());
        EXPECT_TRUE(EditCell(d.VSTEdit, 0, 3, QStringLiteral("5.00")));
        // The answer is set before the click, as the question is asked and answered within it.
        ui().answer(3);  // 取消
        d.btnBtnNextClick();
        afterCancel = d.lblValueXM->text();
        ui().answer(2);  // 不保存
        d.btnBtnNextClick();
        afterDiscard = d.lblValueXM->text();
        // The dialog now stands on the second of two rows, so there is no next one.
        EXPECT_FALSE(d.btnBtnNext->isEnabled());
        d.reject();
    });
    view->btnEditClick();
    EXPECT_EQ(afterCancel, firstName);
    EXPECT_NE(afterDiscard, firstName);
    EXPECT_TRUE(rows("SELECT 1 FROM QWT_YKYJ_JMMXB").empty());
}

}  // namespace sched_exemption_cases
}  // namespace qwt::wagetax::views::test

namespace qwt::wagetax::views::test {
namespace sched_exemption_cases {

// No payee is added, so the export has nothing to write and says so with the month in its text.
// The template needs no records and is written all the same.
TEST_F(ExemptionSchedule, TemplateAndExportNameTheirFilesAndSayWhenThereIsNothing) {
    const qwt::test::TempFolder tmp("sched_jm_");
    const auto& folder = tmp.path();
    auto* view = open();
    ASSERT_NE(view, nullptr);
    view->btnExportClick();
    EXPECT_TRUE(Shown("您2019年01月无减免事项和税收协定记录。"));

    // Given before the download, which asks for the file name while it runs.
    ui().answerFile((folder / "模板").string());
    view->DoDownloadTemplate();
    EXPECT_TRUE(Shown("导出成功。"));
    // The chosen name without extension is handed on with ".xls"; the manager picks its workbook's own.
    EXPECT_TRUE(std::filesystem::exists(folder / "模板.xls") || std::filesystem::exists(folder / "模板.xlsx"));
}

}  // namespace sched_exemption_cases
}  // namespace qwt::wagetax::views::test
