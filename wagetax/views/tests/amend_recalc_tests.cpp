// An amended return whose records change, through the plug-in's own managers against the
// tax-server stand-in: the month is marked for recalculation as a new month is, the desk refuses
// to send it until the tax is calculated again, the amended return then carries the new tax, and
// revoking the amendment puts the earlier return back with its records and results. Then the
// calculation view of a correction of an earlier period: "重新计算" opens its menu and recalculates.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "kernel/bo/declare/desk.h"
#include "kernel/getters.h"
#include "kernel/intf/declaredesk.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/intf/ykyjcalc.h"
#include "testing/support/checks.h"
#include "viewfw/controls/popmenu.h"
#include "viewfw/controls/qwtradio.h"
#include "viewfw/controls/speedbutton.h"
#include "viewfw/viewservices.h"
#include "wagetax/views/calctaxview.h"
#include "wagetax/views/recalcdlg.h"
#include "wagetax/views/tests/declare_fixture.h"
#include "wagetax/views/viewopeners.h"

namespace qwt::wagetax::views::test {
namespace amend_recalc_cases {  // named: batched compilation puts other files beside this one

using qwt::testsupport::money;

class AmendRecalcTest : public DeclareViewTest {
protected:
    void TearDown() override {
        if (auto* v = LivingCalcTax()) delete v;
        DeclareViewTest::TearDown();
    }

    ComPtr<IQWT_DeclareInfo> current() {
        ComPtr<IQWT_DeclareInfo> record;
        declareManager()->GetDeclareInfo(record);
        return record;
    }
    std::string managerError() {
        ComPtr<IErrorInfo> e;
        declareManager()->GetErrorInfo(e);
        std::string text;
        if (e) e->GetErrorMsg(text);
        return text;
    }
    // The filled month declared and accepted by the stand-in.
    void declareAccepted() {
        TestNet::get().putState("nd003.polls", "0");
        auto record = current();
        ASSERT_TRUE(record);
        ASSERT_EQ(declareManager()->Declare(record.get(), nullptr), 0) << managerError();
        ASSERT_EQ(declareManager()->FeedBack(record.get(), nullptr), 0) << managerError();
        ASSERT_TRUE(IsAccepted(record.get()));
    }
    void startAmend() {
        auto record = current();
        ASSERT_EQ(declareManager()->StartAmend(record.get(), nullptr), 0) << managerError();
        ASSERT_TRUE(IsAmendment(current().get()));
    }
    // A payee's wage changed as the fill grid's cell edit changes it: the stored record, its new
    // income, saved; nothing but the save tells the calculation.
    void changeWage(const std::string& nsrid, const char* sre) {
        ComPtr<IQWT_YKYJ_TaxItemManagerGZXJ> wages;
        categoryManager()->GetGZXJManager(wages);
        ASSERT_TRUE(wages);
        ComPtr<IQWT_YKYJ_TaxItems> items;
        ASSERT_EQ(wages->LoadObjects(items, true, nullptr, nullptr, nullptr, false), 0);
        ComPtr<IQWT_YKYJ_TaxItem> found;
        for (std::int32_t i = 0; items && i < items->GetCount(); ++i) {
            ComPtr<IQWT_YKYJ_TaxItem> item;
            items->GetTaxItem(i, item);
            std::string id;
            if (item) item->GetNSRID(id);
            if (id == nsrid) found = item;
        }
        ASSERT_TRUE(found) << nsrid;
        ASSERT_EQ(found->GetGXBZ(), 0) << "calculated";
        found->SetSRE(money(sre));
        std::string options = "SAVETYPE=UPDATE;";
        ASSERT_EQ(wages->SaveObject(found.get(), options), 0);
    }
    Desk desk() {
        auto d = ComPtr<IYKYJDeclareManager>(declareManager()).as<IQWT_DeclareDesk>();
        return d ? d->GetDesk({}) : Desk{};
    }
    void recalculate() {
        auto calc = GetYKYJTaxCalcManager();
        ASSERT_TRUE(calc);
        ASSERT_EQ(calc->CalcTax(nullptr, "", nullptr, ""), 0);
        ASSERT_TRUE(calc->Summarize(nullptr));
    }
    // The payee's calculated income of the month, as the calculation view shows it.
    std::string resultSRE(const std::string& nsrid) {
        auto found = rows("SELECT printf('%.2f', SRE) AS SRE FROM QWT_YKYJ_GZXJFCB WHERE KJYWRID = 12 AND SDYF = '" +
                          std::string(kMonth) + "' AND NSRID = '" + nsrid + "'");
        return found.size() == 1 ? found[0]["SRE"] : "<none>";
    }
};

TEST_F(AmendRecalcTest, AChangedWageOfAnAmendmentStopsItsSendUntilRecalculatedAndTheReturnCarriesTheNewTax) {
    fillMonth();
    recalculate();  // the month's return summed from its results
    declareAccepted();
    const Currency taxBefore = current()->GetYNSE();
    startAmend();
    EXPECT_TRUE(desk().MaySend()) << "an amendment nothing changed in may go as it stands";

    changeWage("D0001", "70000.00");
    // Marked as a new month is: the calculation has payees to calculate again.
    auto calc = GetYKYJTaxCalcManager();
    ComPtr<INsrItems> pending;
    calc->UnCalcClerkList(pending);
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->GetCount(), 1);
    Desk stale = desk();
    EXPECT_FALSE(stale.MaySend());
    EXPECT_EQ(qwt::testsupport::StaleFindingText(stale),
              "存在人员的税款未进行计算，不能申报，请重新进入[税款计算]进行计算。");

    recalculate();
    EXPECT_EQ(resultSRE("D0001"), "70000.00");
    Desk fresh = desk();
    EXPECT_EQ(qwt::testsupport::StaleFindingText(fresh), "");
    EXPECT_TRUE(fresh.MaySend());
    // 10,000.00 more wage, still in the 3 % bracket of October's accumulated income.
    const Currency taxAfter = current()->GetYNSE();
    EXPECT_EQ(taxBefore, money("600.00"));
    EXPECT_EQ(taxAfter, taxBefore + money("300.00"));
    EXPECT_EQ(fresh.root.ynse, taxAfter);

    ASSERT_EQ(declareManager()->Declare(current().get(), nullptr), 0) << managerError();
    ASSERT_EQ(declareManager()->FeedBack(current().get(), nullptr), 0) << managerError();
    EXPECT_TRUE(IsAccepted(current().get()));
    EXPECT_TRUE(IsAmendment(current().get()));
    EXPECT_EQ(current()->GetYNSE(), taxAfter);
}

TEST_F(AmendRecalcTest, RevokingTheAmendmentPutsTheEarlierReturnBackWithItsRecordsAndResults) {
    fillMonth();
    recalculate();
    declareAccepted();
    auto before = current();
    const Currency tax = before->GetYNSE(), income = before->GetSRE();
    const std::int32_t count = before->GetSBCS();
    startAmend();
    changeWage("D0001", "70000.00");
    recalculate();
    ASSERT_EQ(resultSRE("D0001"), "70000.00");

    ASSERT_EQ(declareManager()->RevokeAmend(current().get(), nullptr), 0) << managerError();
    auto back = current();
    EXPECT_FALSE(IsAmendment(back.get()));
    EXPECT_TRUE(IsAccepted(back.get()));
    EXPECT_EQ(back->GetSBCS(), count);
    EXPECT_EQ(back->GetYNSE(), tax);
    EXPECT_EQ(back->GetSRE(), income);
    EXPECT_EQ(resultSRE("D0001"), "60000.00");
    EXPECT_EQ(rows("SELECT printf('%.2f', SRE) AS SRE FROM QWT_YKYJ_GZXJB WHERE KJYWRID = 12 AND SDYF = '" +
                   std::string(kMonth) + "' AND NSRID = 'D0001'")[0]["SRE"],
              "60000.00");
    // The wage manager shows the restored month, not the amendment it held.
    ComPtr<IQWT_YKYJ_TaxItemManagerGZXJ> wages;
    categoryManager()->GetGZXJManager(wages);
    ASSERT_TRUE(wages);
    EXPECT_EQ(wages->GetSBCBSRE(), money("120000.00"));
    auto calc = GetYKYJTaxCalcManager();
    ComPtr<INsrItems> pending;
    calc->UnCalcClerkList(pending);
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->GetCount(), 0) << "the earlier return stands calculated as it was declared";
}

// The payees still to calculate cannot be read (their previous-months table is gone): the desk
// and the export refuse, instead of taking the month for one without payees to calculate.
TEST_F(AmendRecalcTest, AListOfPayeesToCalculateThatCannotBeReadStopsTheDeskAndTheExport) {
    fillMonth();
    recalculate();
    auto d = ComPtr<IYKYJDeclareManager>(declareManager()).as<IQWT_DeclareDesk>();
    ASSERT_TRUE(d);
    ASSERT_TRUE(desk().MaySend());
    auto db = TestEnv::get().db();
    ComPtr<IDBCommand> cmd;
    db->NewCommand(0, cmd);
    ASSERT_TRUE(cmd);
    cmd->ExecSQL("ALTER TABLE QWT_YKYJ_WYLJB RENAME TO QWT_YKYJ_WYLJB_AWAY");
    const Desk unread = desk();
    const bool exported = d->MayExport(nullptr);
    cmd->ExecSQL("ALTER TABLE QWT_YKYJ_WYLJB_AWAY RENAME TO QWT_YKYJ_WYLJB");
    EXPECT_FALSE(unread.MaySend());
    EXPECT_TRUE(std::any_of(unread.failures.begin(), unread.failures.end(), [](const DeskFailure& f) {
        return f.reason.find("QWT_YKYJ_WYLJB") != std::string::npos;
    })) << unread.failures.size();
    EXPECT_FALSE(exported);
    EXPECT_TRUE(desk().MaySend());
}

void Click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }

TEST_F(AmendRecalcTest, InACorrectionOfAnEarlierPeriodRecalculationOpensItsMenuAndCalculatesTheChangedWage) {
    fillMonth();
    declareAccepted();
    // The following month is declared: the amendment corrects an earlier period.
    ComPtr<IQWT_DeclareInfo> next;
    declareManager()->NewDeclareInfo(next);
    ASSERT_TRUE(next);
    next->SetKJYWRID(TestEnv::AgentId);
    next->SetSDYF("201911");
    next->SetSBBZ(2);
    ASSERT_EQ(declareManager()->SaveDeclareInfo(next.get()), 0);
    // No workbook of the forms is wanted on the desktop.
    if (auto config = GetGlobalUserConfig()) config->WriteString("SysConfig", "AmendBackup", "0");
    startAmend();

    // The view opens on a month with nothing changed: it calculates without asking.
    const win::WinHandle h = ShowCalcTaxInfo(0, container(), "");
    ASSERT_NE(h, -1);
    auto* view = LivingCalcTax();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->PastPeriodCorrection());
    ASSERT_TRUE(view->pcntrl_ReCalc->isEnabled());

    changeWage("D0001", "70000.00");
    Click(view->pcntrl_ReCalc);
    auto* menu = view->pcntrl_ReCalc->Menu();
    ASSERT_TRUE(menu->isVisible()) << "the click opens the choice of payees";
    const auto& shown = menu->Shown();
    int whole = -1;
    for (int i = 0; i < static_cast<int>(shown.size()); ++i)
        if (shown[static_cast<std::size_t>(i)].Name == QStringLiteral("M_WHOLE")) whole = i;
    ASSERT_GE(whole, 0);
    // Keeping the accumulated basic deduction is what a correction of an earlier period allows.
    WhenModal<Tfrm_ReCalcJcfy>([](Tfrm_ReCalcJcfy& dlg) {
        dlg.rbRemain->setChecked(true);
        Click(dlg.btnConfirm);
    });
    menu->ChooseRow(whole);
    EXPECT_TRUE(WaitFor([this] { return resultSRE("D0001") == "70000.00"; }));
    EXPECT_TRUE(desk().MaySend());
    if (auto config = GetGlobalUserConfig()) config->WriteString("SysConfig", "AmendBackup", "1");
}

}  // namespace amend_recalc_cases
}  // namespace qwt::wagetax::views::test
