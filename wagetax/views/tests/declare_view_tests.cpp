// The declaration view as it opens: the status and type of the month's record in their colours,
// the update link, the buttons the record allows in their order, the tree and message area of an
// empty month, the status event that follows a changed status, which agent the confirmation
// question spares, and a result file in GBK in the message area.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "kernel/getters.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/text.h"
#include "kernel/intf/schedule.h"
#include "kernel/intf/servicefactory.h"
#include "kernel/tests/support/notice_centre.h"
#include "kernel/tests/support/tempfolder.h"
#include "testing/support/checks.h"
#include "viewfw/viewservices.h"
#include "kernel/win/sync.h"
#include "viewfw/controls/kitdraw.h"
#include "viewfw/controls/popmenu.h"
#include "viewfw/controls/speedbutton.h"
#include "viewfw/grid/vsttree.h"
#include "wagetax/views/declareview.h"
#include "wagetax/views/tests/declare_fixture.h"

namespace qwt::wagetax::views::test {
namespace declare_view_cases {  // named: batched compilation puts other files beside this one

// One row of the table: the codes stored in the record, then what the view must show for them. The
// rows are filled by position, so a member moved or inserted here shifts the values of every row.
struct StateCase {
    const char* name;
    std::int32_t sbbz, sbfkbz, zfbz, kkfkbz, sblx, sybz;
    const char* status;
    QColor statusColor;
    const char* type;
    bool updateLink;
    std::vector<std::string> buttons;  // captions left to right after the export pop-up
};

const QColor kGrey(153, 157, 166), kGreen(49, 195, 124), kRed(252, 85, 65), kBlue(0, 187, 242), kDark(51, 51, 51);

// Neighbouring rows differ in few codes, which shows what each decides. With SBBZ 2 and SBFKBZ 3,
// KKFKBZ 0 gives "待缴款", 1 gives "缴款成功" and 6 gives "缴款状态不明". The two unclear rows differ in SYBZ
// alone, and only 1 shows the update link. ZFBZ 2 in place of 9 turns an accepted month into
// "作废处理中".
TEST_F(DeclareViewTest, StatusTypeAndButtonsFollowTheRecord) {
    const StateCase cases[] = {
        {"not declared", 0, 0, 9, 9, 0, 0, "待申报", kGrey, "正常申报", false, {"发送申报"}},
        {"correction not sent", 1, 0, 9, 9, 1, 0, "待申报", kGrey, "更正申报", false, {"发送申报", "撤销更正"}},
        {"sent, no answer", 2, 0, 9, 0, 0, 1, "申报待反馈", kDark, "正常申报", false, {"获取反馈"}},
        {"processing", 2, 5, 9, 0, 0, 1, "申报处理中", kBlue, "正常申报", false, {"获取反馈"}},
        {"failed", 2, 4, 9, 0, 0, 1, "申报失败", kRed, "正常申报", false, {"获取反馈"}},
        {"accepted, to pay", 2, 3, 9, 0, 0, 1, "申报成功,待缴款", kGreen, "正常申报", true,
         {"获取反馈", "作废申报", "更正申报"}},
        {"accepted, paid", 2, 3, 9, 1, 0, 1, "申报成功,缴款成功", kGreen, "正常申报", false, {"更正申报"}},
        {"accepted, unclear", 2, 3, 9, 6, 0, 1, "申报成功,缴款状态不明", kGreen, "正常申报", true,
         {"获取反馈", "更正申报"}},
        {"unclear on the local channel", 2, 3, 9, 6, 0, 0, "申报成功,缴款状态不明", kGreen, "正常申报", false,
         {"获取反馈", "更正申报"}},
        {"invalidating", 2, 3, 2, 0, 0, 1, "作废处理中", kBlue, "正常申报", false, {"获取反馈"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All six codes are set for each row, so none stored by the row before can carry over into
        // this one.
        storeRecord([&](IQWT_DeclareInfo* r) {
            r->SetSBBZ(c.sbbz);
            r->SetSBFKBZ(c.sbfkbz);
            r->SetZFBZ(c.zfbz);
            r->SetKKFKBZ(c.kkfkbz);
            r->SetSBLX(c.sblx);
            r->SetSYBZ(c.sybz);
        });
        auto* view = openView();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->lblStatus->text().toStdString(), c.status);
        EXPECT_EQ(view->lblStatus->palette().color(QPalette::WindowText), c.statusColor);
        EXPECT_EQ(view->lblSBLX->text().toStdString(), c.type);
        // The type is wrapped in std::string because comparing two char pointers would compare
        // addresses and not the texts.
        EXPECT_EQ(view->lblSBLX->palette().color(QPalette::WindowText),
                  std::string(c.type) == "更正申报" ? kBlue : kGreen);
        // isVisibleTo asks whether the link would show once the view does, so the result does not
        // depend on the container being on screen.
        EXPECT_EQ(view->lblUpdate->isVisibleTo(view), c.updateLink);
        auto controls = actionCaptions(view);
        ASSERT_FALSE(controls.empty());
        // The export pop-up is there in every state. It is checked once and taken off, so that the
        // table lists only the buttons that change, still in their order.
        EXPECT_EQ(controls.front(), "导出申报表");
        controls.erase(controls.begin());
        EXPECT_EQ(controls, c.buttons);
    }
}

// Even without data the tree keeps its root line, with "--" for the count and zero amounts. The
// send button stays in its place but disabled, unlike a declared month, where it is missing
// altogether.
TEST_F(DeclareViewTest, AnEmptyMonthCannotBeSent) {
    auto* view = openView();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->VSTMain->RootNodeCount(), 1);
    auto* root = view->VSTMain->Model()->TopNode(0);
    EXPECT_EQ(view->VSTMain->NodeText(root, 0).toStdString(), "综合所得预扣预缴表");
    EXPECT_EQ(view->VSTMain->NodeText(root, 1).toStdString(), "--");
    EXPECT_EQ(view->VSTMain->NodeText(root, 2).toStdString(), "0.00");
    EXPECT_EQ(view->VSTMain->NodeText(root, 6).toStdString(), "0.00");
    EXPECT_EQ(view->MemoLines(),
              (std::vector<std::string>{"【综合所得预扣预缴表】校验结果：", "当前月份申报数据未填写！"}));
    auto* send = view->ActionButton("Declare");
    ASSERT_NE(send, nullptr);
    EXPECT_FALSE(send->isEnabled());
}

// The desk's findings in the message area: a declared month runs no check and shows the servers'
// answer (the deduction's before the declaration's) under the feedback header; a month to be
// sent shows its check results under theirs, the declaration's earlier answer after them.
TEST_F(DeclareViewTest, TheMessageAreaShowsTheDesksFindingsUnderTheirHeaders) {
    // The month is filled so that its own checks find nothing. That is why the last case, though
    // still to be sent, shows no check header and only the servers' earlier answer.
    fillMonth();
    const struct {
        const char* name;
        std::int32_t sbbz;
        const char* kkfkxx;
        std::vector<std::string> lines;
    } cases[] = {
        {"declared, paid", 2, "扣款成功。", {"【综合所得预扣预缴表】反馈结果：", "扣款成功。"}},
        {"declared, to pay", 2, "", {"【综合所得预扣预缴表】反馈结果：", "申报成功。"}},
        {"refused, back to send", 1, "", {"【综合所得预扣预缴表】反馈结果：", "申报成功。"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        storeRecord([&](IQWT_DeclareInfo* r) {
            r->SetSBBZ(c.sbbz);
            r->SetSBFKBZ(3);
            r->SetSBFKXX("申报成功。");
            r->SetKKFKXX(c.kkfkxx);
        });
        auto* view = openView();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->MemoLines(), c.lines);
    }
}

// The wages are the root's only child, so both lines carry the same amount. The number of payees
// stands on the child alone; the root shows "--" there.
TEST_F(DeclareViewTest, TheTreeShowsTheMonthsWages) {
    fillMonth();
    auto* view = openView();
    ASSERT_NE(view, nullptr);
    auto* root = view->VSTMain->Model()->TopNode(0);
    ASSERT_NE(root, nullptr);
    auto* model = view->VSTMain->Model();
    // Checked before the child is taken, so that a failed load ends the test here with the model's
    // own error.
    ASSERT_EQ(model->rowCount(model->IndexOf(root)), 1) << model->LastError();
    auto* wages = model->ChildNode(root, 0);
    EXPECT_EQ(view->VSTMain->NodeText(wages, 0).toStdString(), "正常工资薪金所得");
    EXPECT_EQ(view->VSTMain->NodeText(wages, 1).toStdString(), "2");
    EXPECT_EQ(view->VSTMain->NodeText(wages, 2).toStdString(), "120000.00");
    EXPECT_EQ(view->VSTMain->NodeText(root, 2).toStdString(), "120000.00");
    EXPECT_EQ(view->VSTMain->NodeText(root, 1).toStdString(), "--");
}

// Only the agent's SFMYBMDBZ "1" spares the month's payees the confirmation question; the
// agent's other flags (SFQRPL) do not.
TEST_F(DeclareViewTest, OnlyTheAgentsExemptFlagSparesTheConfirmationQuestion) {
    fillMonth();
    auto factory = GetServiceFactory();
    ASSERT_TRUE(factory);
    auto agent = GetGlobalKjywrInfo();
    ASSERT_TRUE(agent);
    // The notice centre and the agent are shared with other tests. The destructor puts them back
    // on every way out, also when a failed ASSERT returns early.
    struct Restore {
        ComPtr<IServiceFactory> factory;
        ComPtr<IKjywrInfo> agent;
        ComPtr<IInterface> centre;
        std::string exempt, sfqrpl;
        ~Restore() {
            factory->RegisterService(INoticeManager::IID, centre.get());
            agent->SetSFMYBMDBZ(exempt);
            agent->SetSFQRPL(sfqrpl);
        }
    } restore{factory, agent, nullptr, "", ""};
    // The present values are read before anything is replaced. Were the scripted centre registered
    // first, the destructor would put that one back in place of the real one.
    factory->GetService(INoticeManager::IID, restore.centre);
    agent->GetSFMYBMDBZ(restore.exempt);
    agent->GetSFQRPL(restore.sfqrpl);
    auto centre = makeCom<qwt::test::ScriptedNoticeCentre>();
    factory->RegisterService(INoticeManager::IID, static_cast<INoticeManager*>(centre.get()));

    const struct {
        const char* exempt;
        const char* sfqrpl;
        int pending;
    } cases[] = {{"0", "1", 2}, {"1", "0", 0}, {"", "", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.exempt) + "/" + c.sfqrpl);
        agent->SetSFMYBMDBZ(c.exempt);
        agent->SetSFQRPL(c.sfqrpl);
        // Cleared for each case, so the size below counts the questions of one opening: a single
        // question for the whole month, not one for each payee, and none when nobody is pending.
        centre->asked.clear();
        auto* view = openView();
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(view->Prepared.pending);
        EXPECT_EQ(view->Prepared.pending->GetCount(), c.pending);
        ASSERT_EQ(centre->asked.size(), c.pending ? 1u : 0u);
        if (c.pending) EXPECT_EQ(centre->asked[0].sdyf, kMonth);
    }
}

// The same donation is tried twice, first valid and then with a changed ratio, so the refusal can
// come from nothing but the ratio.
TEST_F(DeclareViewTest, ADonationThatCannotStandIsReportedAndKeepsTheMonthFromBeingSent) {
    fillMonth();
    auto schedules = viewfw::GetScheduleManager();
    ASSERT_TRUE(schedules);
    ComPtr<IQWT_JZKCItem> donation;
    schedules->NewDonation(donation);
    donation->SetJZPZH("PZ001");
    donation->SetSZDWMC("红十字会");
    donation->SetSZDWNSRSBH("91110000000000001X");
    donation->SetJZRQ("2019/10/8");
    donation->SetJZJE(*Currency::parse("100.00"));
    donation->SetKCBL(2);
    donation->SetSDXM("0101");
    donation->SetKCJE(*Currency::parse("100.00"));
    IQWT_JZKCItem* items[] = {donation.get()};
    ASSERT_EQ(schedules->SaveDonations("D0001", kMonth, 1, items, 1), 0);
    // Empties the donation table when the test ends, also after a failed assertion, so that the
    // donation does not show up in a later test's month.
    struct Cleanup {
        ~Cleanup() { qwt::testsupport::exec("DELETE FROM QWT_JZKCFB"); }
    } cleanup;

    auto* view = openView();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->MonthDesk.MaySend()) << "a donation stored as it stands passes";
    EXPECT_TRUE(view->ActionButton("Declare")->isEnabled());

    // A ratio no longer valid, as an older store could leave it.
    qwt::testsupport::exec("UPDATE QWT_JZKCFB SET KCBL = 7");
    view = openView();
    ASSERT_NE(view, nullptr);
    // Guards Rows[1] below. The donations' line is listed beside the return but cannot be declared
    // by itself.
    ASSERT_EQ(view->Rows.size(), 2u) << "the return, then the donations' line";
    EXPECT_EQ(view->Rows[1].caption, "捐赠扣除附表");
    EXPECT_FALSE(view->Rows[1].declarable);
    const auto lines = view->MemoLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "【员工D0001】第1条捐赠的扣除比例无效。"), lines.end())
        << "lines: " << ::testing::PrintToString(lines);
    EXPECT_FALSE(view->ActionButton("Declare")->isEnabled());
}

TEST_F(DeclareViewTest, AChangedStatusSignalsTheEventOnce) {
    win::NamedEvent event(kDeclareStatusEvent);
    ASSERT_TRUE(event.valid());
    // A named event lives outside this test and may still be signalled from earlier, which would
    // make the first check below fail without cause.
    event.reset();
    storeRecord([](IQWT_DeclareInfo* r) {
        r->SetSBBZ(2);
        r->SetSBFKBZ(5);
    });
    auto* view = openView();
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(event.wait(0)) << "the first refresh of a showing never signals";
    // Moves the record from processing (SBFKBZ 5) to accepted and still to pay (SBFKBZ 3 with
    // KKFKBZ 0), so the next refresh finds a different status.
    storeRecord([](IQWT_DeclareInfo* r) {
        r->SetSBBZ(2);
        r->SetSBFKBZ(3);
        r->SetKKFKBZ(0);
    });
    view->RefreshUI();
    EXPECT_EQ(view->lblStatus->text().toStdString(), "申报成功,待缴款");
    // wait(0) looks without blocking. The successful wait also has to use up the signal, because
    // nothing resets the event before the last check expects it to be silent.
    EXPECT_TRUE(event.wait(0));
    view->RefreshUI();
    EXPECT_FALSE(event.wait(0)) << "an unchanged status does not signal";
}

TEST_F(DeclareViewTest, AFeedbackFileInGbkReadsAsTheServersText) {
    auto* view = openView();
    ASSERT_NE(view, nullptr);
    // The core writes the feedback file in GBK; the message area shows its text.
    const std::string text = "“获取反馈”操作完成。\r\n申报成功，应补（退）税额600.00元，请及时缴纳税款。";
    const qwt::test::TempFolder tmp("declare_view_gbk_");
    const auto file = tmp / "declare_view_gbk";
    ASSERT_TRUE(SavePrivateFile(file.string(), toGbk(text)));
    auto info = CreateErrorInfo();
    // The error info carries the file's path as its message and not the text itself, so the view
    // has to open the file and convert what it reads.
    info->SetError(2, file.string());
    view->AddErrorInfoToMemo("反馈", info.get(), false, true);
    // The line break inside the text must split it into two lines, with no blank line between them
    // and no stray carriage return at the end of the first.
    EXPECT_EQ(view->MemoLines(), (std::vector<std::string>{"“获取反馈”操作完成。", "申报成功，应补（退）税额600.00元，请及时缴纳税款。"}));
}

}  // namespace declare_view_cases
}  // namespace qwt::wagetax::views::test
