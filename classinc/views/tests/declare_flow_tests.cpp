// The declaration view through its widgets against the tax-server stand-in: a month with an
// incidental income sent, its feedback fetched to "申报成功", payment offered and the hall
// package exported; an amendment started and revoked; a refusal of the servers shown with their
// message; an empty month refused by the checks.
#include <gtest/gtest.h>

#include <QHeaderView>

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <filesystem>
#include <unistd.h>

#include "classinc/views/tests/cifixture.h"
#include "kernel/getters.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/tests/support/tempfolder.h"
#include "platform/win/winmsg.h"
#include "viewfw/controls/speedbutton.h"
#include "viewfw/grid/vsttree.h"

namespace qwt::classinc::views::test {
namespace declare_flow_cases {

namespace fs = std::filesystem;

class ClassincDeclareTest : public CiViewsTest {
protected:
    void SetUp() override {
        CiViewsTest::SetUp();
        if (auto config = GetGlobalSysConfig()) payType_ = config->GetPayType();
    }
    void TearDown() override {
        if (auto config = GetGlobalSysConfig()) config->SetPayType(payType_);
        CiViewsTest::TearDown();
    }
    // Sends the month through the view and fetches until the servers answer "申报成功".
    bool DeclareMonth(Tfrm_FLSDSent* sent) {
        if (!TestNet::get().putState("nd003.polls", "0")) return false;
        FetchFeedbackAtOnce();
        Click(sent->btnSent);
        const bool ok = WaitFor([&] {
            if (sent->lblSbzt->text().startsWith(QStringLiteral("申报成功"))) return true;
            if (sent->btnFeedback->isVisible() && !sent->Busy) Click(sent->btnFeedback);
            return false;
        }, 10000);
        EXPECT_TRUE(ok) << sent->lblSbzt->text().toStdString() << " / " << testing::PrintToString(ui().messages())
                        << sent->LogText();
        return ok;
    }
    std::int32_t payType_ = 0;
};

TEST_F(ClassincDeclareTest, AMonthIsSentFedBackOfferedPaymentAndExportedForTheHall) {
    ASSERT_FALSE(AddIncidental("偶然丙", "10000.00").empty());
    GetGlobalSysConfig()->SetPayType(1);
    auto* sent = EnterDeclareStep(OpenMain());
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->lbl_NY->text(), QStringLiteral("2020年01月"));
    EXPECT_EQ(sent->lblSbzt->text(), QStringLiteral("待申报"));
    EXPECT_EQ(sent->lblSblx->text(), QStringLiteral("正常申报"));
    // The return's line: the month's person and amounts, the item below it.
    ASSERT_FALSE(sent->Rows.empty());
    grid::TVSTNode* root = sent->VSTFLSDGrid->Model()->TopNode(0);
    QStringList line;
    for (int c = 0; c < 7; ++c) line << sent->CellText(root, c);
    EXPECT_EQ(line, (QStringList{"一般分类所得", "1", "10000.00", "2000.00", "0.00", "2000.00", "是"}));
    // On a 1,024-pixel window every column is in sight, "是否可申报" too.
    sent->window()->resize(1024, 700);
    QHeaderView* header = sent->VSTFLSDGrid->header();
    EXPECT_TRUE(WaitFor([&] {
        return header->sectionViewportPosition(6) + header->sectionSize(6) <= sent->VSTFLSDGrid->viewport()->width();
    }, 5000)) << header->sectionViewportPosition(6) << "+" << header->sectionSize(6) << " > "
              << sent->VSTFLSDGrid->viewport()->width();
    ASSERT_EQ(sent->Rows[0].children.size(), 1u);
    EXPECT_EQ(sent->Rows[0].children[0].caption, "分类所得");
    EXPECT_TRUE(sent->CheckCanDeclare().empty());
    ASSERT_TRUE(sent->btnSent->isVisible());
    EXPECT_TRUE(sent->btnSent->isEnabled());

    ui().answer(true);  // pay now
    ASSERT_TRUE(DeclareMonth(sent));
    EXPECT_GE(TestNet::get().postCount("ND002"), 1);
    EXPECT_TRUE(GetFLSDDeclareManager()->IsDeclared());
    EXPECT_FALSE(sent->btnSent->isVisible()) << "a declared month is not sent again";
    EXPECT_TRUE(Said("申报成功，是否立即办理缴税业务？")) << testing::PrintToString(ui().messages());
    ASSERT_FALSE(hostFunctions().requests.empty());
    EXPECT_EQ(hostFunctions().requests.back().code, "M9300-20-00-00-00");
    EXPECT_EQ(hostFunctions().requests.back().params, "CloseOldForm=1;");
    EXPECT_NE(sent->LogText().find("【分类所得代扣代缴申报表】反馈结果："), std::string::npos) << sent->LogText();

    // The hall package: the agent agrees to the warning and names the file.
    const qwt::test::TempFolder tmp("civiews_hall_");
    const auto& folder = tmp.path();
    ui().clear();
    ui().answer(true);
    ui().answerFile((folder / "hall").string());
    ASSERT_TRUE(sent->DoGenerateReport("form=hall;")) << testing::PrintToString(ui().messages());
    EXPECT_TRUE(fs::exists(folder / "hall.zip"));
    EXPECT_GT(fs::file_size(folder / "hall.zip"), 0u);
    EXPECT_TRUE(Said("导出申报表成功！"));
    // An existing file is replaced only when the agent agrees.
    ui().clear();
    ui().answer(true);
    ui().answerFile((folder / "hall").string());
    ui().answer(false);
    EXPECT_FALSE(sent->DoGenerateReport("form=hall;"));
    EXPECT_TRUE(Said("hall.zip文件已存在。\r\n要替换它吗？")) << testing::PrintToString(ui().messages());
}

TEST_F(ClassincDeclareTest, AnAmendmentIsStartedAndRevoked) {
    ASSERT_FALSE(AddIncidental("偶然丁", "800.00").empty());
    auto* view = OpenMain();
    auto* sent = EnterDeclareStep(view);
    ASSERT_TRUE(sent);
    ASSERT_TRUE(DeclareMonth(sent));
    ASSERT_TRUE(WaitIdle(sent));
    ASSERT_TRUE(sent->btnUpdate->isVisible());

    ui().clear();
    ui().answer(true);
    Click(sent->btnUpdate);
    ASSERT_TRUE(WaitFor([&] { return Said("已启动更正申报"); })) << testing::PrintToString(ui().messages());
    ASSERT_TRUE(WaitIdle(sent));
    EXPECT_EQ(sent->lblSblx->text(), QStringLiteral("更正申报"));
    EXPECT_TRUE(sent->btnCancel->isVisible());

    // Revoking tells the main view, which reloads its schedules; the month is declared again.
    ui().clear();
    ui().answer(true);
    Click(sent->btnCancel);
    ASSERT_TRUE(WaitFor([&] { return sent->lblSblx->text() == QStringLiteral("正常申报") && !sent->Busy; }))
        << testing::PrintToString(ui().messages());
    EXPECT_TRUE(Said("撤销更正后，申报表当前修改的内容将无法还原，请确认是否要撤销更正？"));
    EXPECT_TRUE(sent->lblSbzt->text().startsWith(QStringLiteral("申报成功"))) << sent->lblSbzt->text().toStdString();
    EXPECT_FALSE(sent->btnCancel->isVisible());

    // While the payment is under way the return cannot be invalidated: told why, nothing asked or sent.
    ComPtr<IQWT_DeclareInfo> record;
    GetFLSDDeclareManager()->GetDeclareInfo(record);
    ASSERT_TRUE(record);
    record->SetKKFKBZ(5);
    ui().clear();
    sent->btnDeleteClick();
    EXPECT_EQ(ui().messages(), std::vector<std::string>{"当前申报状态不能作废申报。"});
    EXPECT_EQ(TestNet::get().postCount("ND005"), 0);
}

// The servers' refusal of an invalidation is told as a failure naming their reason, the month
// still declared and the command still offered; their consent as done, the month to be declared.
TEST_F(ClassincDeclareTest, AnInvalidationIsToldAsTheServersAnsweredIt) {
    ASSERT_FALSE(AddIncidental("偶然己", "1000.00").empty());
    auto* sent = EnterDeclareStep(OpenMain());
    ASSERT_TRUE(sent);
    ASSERT_TRUE(DeclareMonth(sent));
    ASSERT_TRUE(WaitIdle(sent));
    ASSERT_TRUE(sent->btnDelete->isVisible());

    ASSERT_TRUE(TestNet::get().putState("nd005.refuse", "该申报已进入征收环节，不能作废。"));
    ui().clear();
    ui().answer(true);
    Click(sent->btnDelete);
    ASSERT_TRUE(WaitFor([&] { return Said("作废失败，该申报已进入征收环节，不能作废。"); }))
        << testing::PrintToString(ui().messages());
    ASSERT_TRUE(WaitIdle(sent));
    EXPECT_FALSE(Said("作废成功。"));
    EXPECT_EQ(sent->lblSbzt->text(), QStringLiteral("申报成功,作废失败"));
    EXPECT_TRUE(sent->btnDelete->isVisible()) << "the agent may ask again";

    ASSERT_TRUE(TestNet::get().putState("nd005.refuse", ""));
    ui().clear();
    ui().answer(true);
    Click(sent->btnDelete);
    ASSERT_TRUE(WaitFor([&] { return Said("作废成功。"); })) << testing::PrintToString(ui().messages());
    ASSERT_TRUE(WaitIdle(sent));
    EXPECT_EQ(TestNet::get().postCount("ND005"), 2);
    EXPECT_EQ(sent->lblSbzt->text(), QStringLiteral("待申报"));
    EXPECT_TRUE(sent->btnSent->isVisible()) << "the month is to be declared again";
    EXPECT_FALSE(sent->btnDelete->isVisible());
}

TEST_F(ClassincDeclareTest, ARefusalShowsTheServersMessageAndTheMonthStaysUndeclared) {
    ASSERT_FALSE(AddIncidental("偶然戊", "1000.00").empty());
    auto* sent = EnterDeclareStep(OpenMain());
    ASSERT_TRUE(sent);
    ASSERT_TRUE(TestNet::get().putState("nd002.refuse", "申报表数据有误"));
    Click(sent->btnSent);
    ASSERT_TRUE(WaitFor([&] {
        return Said("申报表数据有误") || sent->LogText().find("申报表数据有误") != std::string::npos;
    }, 5000)) << sent->LogText() << " / " << testing::PrintToString(ui().messages());
    EXPECT_FALSE(sent->lblSbzt->text().startsWith(QStringLiteral("申报成功")));
    EXPECT_FALSE(GetFLSDDeclareManager()->IsDeclared());
    EXPECT_TRUE(sent->btnSent->isVisible()) << "a refused return may be sent again";
}

TEST_F(ClassincDeclareTest, AnEmptyMonthIsRefusedByTheChecks) {
    auto* sent = EnterDeclareStep(OpenMain());
    ASSERT_TRUE(sent);
    ASSERT_EQ(sent->Rows.size(), 1u) << "empty schedules that are complete are no lines";
    grid::TVSTNode* root = sent->VSTFLSDGrid->Model()->TopNode(0);
    EXPECT_EQ(sent->CellText(root, 1), QStringLiteral("0"));
    EXPECT_EQ(sent->CellText(root, 6), QStringLiteral("否"));
    EXPECT_EQ(sent->LogText(), "【分类所得代扣代缴申报表】校验结果：\n当前月份申报数据未填写！\n");
    EXPECT_EQ(sent->CheckCanDeclare(), "一般分类所得不可申报，请填写完整。\r\n");
    EXPECT_FALSE(sent->btnSent->isEnabled());
    // The export checks refuse it too.
    ui().clear();
    EXPECT_FALSE(sent->DoGenerateReport("form=standard;"));
    EXPECT_TRUE(Said("申报校验不通过，请核对。"));

    // "导出结果": the area's lines in a file of the owner only, its folder opened by the desktop.
    const qwt::test::TempFolder tmp("civiews_log_");
    const auto& folder = tmp.path();
    ui().answerFile((folder / "结果.txt").string());
    Click(sent->pnlStreamInfo);
    ASSERT_TRUE(fs::exists(folder / "结果.txt")) << testing::PrintToString(ui().messages());
    EXPECT_EQ(fs::status(folder / "结果.txt").permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(desktopOpens(), (std::vector<std::string>{folder.string()}));
    EXPECT_TRUE(Said("文件保存成功。"));
}

}  // namespace declare_flow_cases
}  // namespace qwt::classinc::views::test
