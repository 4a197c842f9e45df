// The main view's steps: the income items of step 1 with their totals and links, every schedule
// of step 2 with its state, and step 3 reached by the guide button and by the relief schedule's
// message.
#include <gtest/gtest.h>

#include <functional>

#include <QApplication>

#include "classinc/views/tests/cifixture.h"
#include "classinc/views/xsgaccess.h"
#include "kernel/getters.h"
#include "kernel/intf/basefuncs.h"
#include "platform/win/winmsg.h"
#include "testing/support/checks.h"
#include "viewfw/grid/vsttree.h"

namespace qwt::classinc::views::test {
namespace main_view_cases {

class ClassincMainViewTest : public CiViewsTest {
protected:
    // The report grid's line of an item by its name (children of the category included).
    grid::TVSTNode* ItemRow(const QString& name) {
        QApplication::processEvents();  // the grid lays out its rebuilt lines
        auto* model = main_->ReportGrid->Model();
        for (int i = 0; i < model->RootNodeCount(); ++i) {
            grid::TVSTNode* top = model->TopNode(i);
            model->InitNode(top);
            if (main_->ReportCellText(top, 0) == name) return top;
            for (int c = 0; top && c < top->ChildCount(); ++c) {
                grid::TVSTNode* child = model->ChildNode(top, c);
                model->InitNode(child);
                if (main_->ReportCellText(child, 0) == name) return child;
            }
        }
        return nullptr;
    }
    QStringList RowTexts(grid::TVSTNode* node, bool schedule = false) {
        QStringList out;
        for (int c = 0; c < (schedule ? 4 : 7); ++c)
            out << (schedule ? main_->ScheduleCellText(node, c) : main_->ReportCellText(node, c));
        return out;
    }
    static std::string FullCode(const std::string& code) {
        std::string full;
        viewfw::GetMenuManager()->GetFullFuncCode(code, full);
        return full;
    }
    IQWT_FLSD_ReportItem* ReportOf(grid::TVSTNode* node) {
        // The category list holds the row: the plain pointer outlives the reference.
        return node && node->Data() ? queryAs<IQWT_FLSD_ReportItem>(node->Data()).get() : nullptr;
    }
};

TEST_F(ClassincMainViewTest, StepOneShowsEachItemWithItsMonthsTotalsAndLinks) {
    auto* view = OpenMain();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->CurrentStep(), 1);
    EXPECT_EQ(view->lblSDYF->text(), QStringLiteral("2020年01月"));
    EXPECT_EQ(view->lblSDYF2->text(), QStringLiteral("2020年01月"));
    // The category is a line of its own with its items below it: the four classified items and
    // the restricted-share transfers of sharexfer.
    auto* model = view->ReportGrid->Model();
    ASSERT_EQ(model->RootNodeCount(), 1);
    grid::TVSTNode* category = model->TopNode(0);
    EXPECT_EQ(RowTexts(category), (QStringList{"分类所得", "--", "--", "--", "--", "--", "--"}));
    EXPECT_EQ(category->ChildCount(), 5);

    grid::TVSTNode* row = ItemRow(QStringLiteral("偶然所得"));
    ASSERT_TRUE(row);
    EXPECT_EQ(RowTexts(row), (QStringList{"偶然所得", "未填写", "0", "0.00", "0.00", "0.00",
                                          QStringLiteral("填写") + QString(15, ' ')}));

    ASSERT_FALSE(AddIncidental("偶然甲", "10000.00").empty());
    // A list tells the main view after a change.
    win::PostWinMessage(win::HandleOf(view), win::msg::RefreshSchedules, 1, 0);
    QApplication::processEvents();
    row = ItemRow(QStringLiteral("偶然所得"));
    ASSERT_TRUE(row);
    EXPECT_EQ(RowTexts(row), (QStringList{"偶然所得", "已填写", "1", "10000.00", "2000.00", "2000.00",
                                          "填写  清除数据"}));
}

// Each row of step 1 opens its own list and clears its own month, which a declared month keeps:
// a classified item and the restricted-share transfers, each on its own declaration manager.
TEST_F(ClassincMainViewTest, FillOpensTheItemsListAndClearRemovesTheMonthUnlessDeclared) {
    struct Case {
        const char* name;
        const char* code;
        std::function<void()> add;
        ComPtr<IQWT_DeclareManager> (*declare)();
        const char* table;
    };
    const Case cases[] = {
        {"偶然所得", "300-05-02-06-00", [this] { ASSERT_FALSE(AddIncidental("偶然乙", "500.00").empty()); },
         &GetFLSDDeclareManager, "QWT_FLSD_MXB"},
        {"限售股转让所得", "300-05-02-04-00", [this] { AddShareTransfer("限售己", "100", "5"); },
         &GetXSGDeclareManager, "QWT_FLSD_XSGZRSDB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromUtf8(c.name);
        c.add();
        ASSERT_FALSE(HasFatalFailure());
        delete main_.data();
        auto* view = OpenMain();
        ASSERT_TRUE(view);
        grid::TVSTNode* row = ItemRow(name);
        ASSERT_TRUE(row);
        auto* report = ReportOf(row);
        ASSERT_TRUE(report);

        hostFunctions().requests.clear();
        view->DoFillAction(report);
        ASSERT_EQ(hostFunctions().requests.size(), 1u);
        EXPECT_EQ(hostFunctions().requests[0].code, FullCode(c.code));
        std::string previous, handle;
        GetBaseFuncs()->GetParamByKey(hostFunctions().requests[0].params, "PrevFuncCode", previous);
        GetBaseFuncs()->GetParamByKey(hostFunctions().requests[0].params, "Handle", handle);
        EXPECT_EQ(previous, "M9300-05-01-00-00");  // the host's main view code, as the host names it
        EXPECT_EQ(handle, std::to_string(win::HandleOf(view))) << "the list reports back to this view";

        // A declared month keeps its records.
        ComPtr<IQWT_DeclareInfo> record;
        c.declare()->GetDeclareInfo(record);
        ASSERT_TRUE(record);
        record->SetSBBZ(2);
        ui().clear();
        view->DoDeleteAction(report);
        EXPECT_TRUE(Said("您本月[202001]数据已经申报，不能删除数据！")) << testing::PrintToString(ui().messages());
        EXPECT_EQ(view->ReportCellText(ItemRow(name), 2), QStringLiteral("1"));
        record->SetSBBZ(0);

        // The agent says no, then yes.
        ui().clear();
        ui().answer(false);
        view->DoDeleteAction(report);
        EXPECT_EQ(view->ReportCellText(ItemRow(name), 2), QStringLiteral("1"));
        ui().answer(true);
        view->DoDeleteAction(report);
        EXPECT_TRUE(Said("确定删除该所得项目数据吗？"));
        row = ItemRow(name);
        ASSERT_TRUE(row);
        EXPECT_EQ(view->ReportCellText(row, 1), QStringLiteral("未填写"));
        EXPECT_EQ(rows(std::string("SELECT COUNT(*) AS N FROM ") + c.table + " WHERE SDYF = '202001'").at(0).at("N"),
                  "0");
    }
}

TEST_F(ClassincMainViewTest, StepTwoListsEverySchedule) {
    auto* view = OpenMain();
    ASSERT_TRUE(view);
    Click(view->btnTXFB);
    EXPECT_EQ(view->CurrentStep(), 2);
    auto* model = view->ScheduleGrid->Model();
    QStringList names;
    for (int i = 0; i < model->RootNodeCount(); ++i) {
        grid::TVSTNode* node = model->TopNode(i);
        model->InitNode(node);
        names << view->ScheduleCellText(node, 0);
        // An empty month has nothing to fill: no person count, the link to look anyway.
        EXPECT_EQ(RowTexts(node, true).mid(1), (QStringList{"无需填写", "", "填写"})) << names.back().toStdString();
    }
    EXPECT_EQ(names, (QStringList{"减免事项附报表", "个人所得税公益慈善事业捐赠扣除明细表", "个人股东股权转让信息表"}));
    EXPECT_TRUE(view->btnTXFB->TextEx().isEmpty()) << "no schedule waits";

    // "填写" on the equity-transfer schedule opens its list through the host.
    view->DoFillAction(ReportOf(model->TopNode(2)));
    ASSERT_EQ(hostFunctions().requests.size(), 1u);
    EXPECT_EQ(hostFunctions().requests[0].code, FullCode("300-05-03-02-00"));
}

TEST_F(ClassincMainViewTest, TheReliefSchedulesMessageDocksTheDeclarationView) {
    auto* view = OpenMain();
    ASSERT_TRUE(view);
    EXPECT_FALSE(view->SentView);
    win::SendWinMessage(win::HandleOf(view), win::msg::GotoDeclareStep, 3, 0);
    EXPECT_EQ(view->CurrentStep(), 3);
    ASSERT_TRUE(view->SentView);
    EXPECT_EQ(view->SentView->NotifyHandle, win::HandleOf(view));
    EXPECT_TRUE(WaitIdle(view->SentView));
    // Back to step 1 and again: the same view, initialised anew.
    Click(view->btnTXBB);
    EXPECT_EQ(view->CurrentStep(), 1);
    Tfrm_FLSDSent* first = view->SentView;
    Click(view->btnSBBBS);
    EXPECT_EQ(view->SentView.data(), first);
    EXPECT_TRUE(WaitIdle(first));
}

// A company that never had a restricted-share transfer has no table of them yet: the desk's
// totals make it instead of reading a missing table, and say nothing in the log.
TEST_F(ClassincMainViewTest, TheDeskOfACompanyWithoutShareTransfersLogsNoError) {
    {
        auto db = TestEnv::get().db();
        ASSERT_TRUE(db);
        ComPtr<IDBCommand> cmd;
        db->NewCommand(0, cmd);
        ASSERT_TRUE(cmd);
        for (const char* table : {"QWT_FLSD_XSGZRSDB", "QWT_FLSD_XSGZRSDBBG", "QWT_FLSD_XSGZR_SBZB"})
            cmd->ExecSQL(std::string("DROP TABLE IF EXISTS ") + table);
        cmd->ExecSQL("DELETE FROM SCHEMA_VERSION WHERE COMPONENT='sharexfer'");
        cmd->ExecSQL("DELETE FROM COMPANY_TABLES WHERE COMPONENT='sharexfer'");
        ASSERT_FALSE(db->TableExists("QWT_FLSD_XSGZRSDB"));
    }
    const std::size_t before = testsupport::logText().size();
    auto* view = OpenMain();
    ASSERT_TRUE(view);
    const std::string log = testsupport::logText().substr(before);
    EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
    EXPECT_EQ(log.find("no such table"), std::string::npos) << log;
    EXPECT_TRUE(TestEnv::get().db()->TableExists("QWT_FLSD_XSGZRSDB"));
    grid::TVSTNode* row = ItemRow(QStringLiteral("限售股转让所得"));
    ASSERT_TRUE(row);
    EXPECT_EQ(RowTexts(row).mid(1, 5), (QStringList{"未填写", "0", "0.00", "0.00", "0.00"}));
}

}  // namespace main_view_cases
}  // namespace qwt::classinc::views::test
