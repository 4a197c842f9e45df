// The services the views reach: every getter of the view library answers in the fixture, and the
// host's message centre and special additional deduction service answer what the views ask.
#include <string>

#include "kernel/getters.h"
#include "kernel/info/errorinfo.h"
#include "kernel/intf/notice.h"
#include "kernel/intf/zxfjkc.h"
#include "testing/support/checks.h"
#include "viewfw/dialogs/invitedlg.h"
#include "viewfw/viewservices.h"
#include "wagetax/views/tests/viewsfixture.h"

namespace qwt::wagetax::views::test {
namespace entry_services_cases {

using qwt::testsupport::exec;

// A null error gives an empty text, so a comparison fails with a readable message instead of a
// crash.
std::string errorText(IErrorInfo* e) {
    std::string text;
    if (e) e->GetErrorMsg(text);
    return text;
}

using ServicesTest = ViewsTest;

TEST_F(ServicesTest, EveryGetterOfTheViewsAnswers) {
    // EXPECT rather than ASSERT throughout: one run then names every getter that gives nothing,
    // not just the first.
    EXPECT_TRUE(GetUIService());
    EXPECT_TRUE(GetExcelService());
    EXPECT_TRUE(GetBaseFuncs());
    EXPECT_TRUE(GetGlobalVars());
    EXPECT_TRUE(GetCodeDictService());
    EXPECT_TRUE(TryGetTaxNsrManager());
    EXPECT_TRUE(GetYKYJCategoryManager());
    EXPECT_TRUE(viewfw::GetMenuManager());
    EXPECT_TRUE(GetYKYJPreviousTaxManager());
    EXPECT_TRUE(GetYKYJTaxCalcManager());
    EXPECT_TRUE(viewfw::GetScheduleManager());
    EXPECT_TRUE(viewfw::GetZXFJKCCategoryManager());
    EXPECT_TRUE(viewfw::GetNoticeManager());
    // The accessors through the global-variables service.
    EXPECT_TRUE(GetGlobalDBMechanism());
    EXPECT_TRUE(GetGlobalUIService());
    EXPECT_TRUE(GetGlobalBaseFuncs());
    EXPECT_TRUE(GetGlobalPlatformManager());
    EXPECT_TRUE(GetGlobalKjywrInfo());
    EXPECT_TRUE(GetGlobalSubAppInfo());
    EXPECT_TRUE(GetGlobalSysConfig());
    EXPECT_TRUE(GetGlobalUserConfig());
    EXPECT_TRUE(GetGlobalSystemBusinessInfo());
    EXPECT_TRUE(GetGlobalNetManagerCloud());
    // The UI service the views show their boxes through is the scripted double.
    EXPECT_EQ(GetUIService().get(), static_cast<IUIService*>(&ui()));
}

TEST_F(ServicesTest, TheMessageCentreHasNobodyPendingAndRefusesAnEmptyInvitationWithItsReason) {
    auto centre = viewfw::GetNoticeManager();
    ASSERT_TRUE(centre);
    ComPtr<INoticeInfos> list;
    centre->NewNoticeList(list);
    ASSERT_TRUE(list);
    // A leftover entry, put in on purpose: the count of 0 after the query shows that the query
    // empties the caller's list.
    list->Add(makeCom<TErrorInfo>().get());
    EXPECT_EQ(centre->QueryPendingConfirmations(TestEnv::Month, "P1,P2", nullptr, TDateTime{}, list.get()), 0);
    EXPECT_EQ(list->GetCount(), 0);
    ComPtr<IErrorInfo> e;
    // -1 means the query was refused, 0 that nobody is pending. "2019" is a year without a month,
    // and the reason quotes it back.
    EXPECT_EQ(centre->QueryPendingConfirmations("2019", "", nullptr, TDateTime{}, list.get()), -1);
    centre->GetErrorInfo(e);
    EXPECT_EQ(errorText(e.get()), "所得月份【2019】无效。");
    // With a valid month, the missing result list alone is enough for a refusal.
    EXPECT_EQ(centre->QueryPendingConfirmations(TestEnv::Month, "", nullptr, TDateTime{}, nullptr), -1);

    // The list holds no payee at this point, so there is nobody to invite. The call answers false
    // and leaves code 1 with its reason to be fetched by GetErrorInfo.
    EXPECT_FALSE(centre->SendConfirmInvitation("A061005019", TestEnv::Month, list.get(), TDateTime{}, nullptr));
    centre->GetErrorInfo(e);
    EXPECT_EQ(e->GetErrorCode(), 1);
    EXPECT_EQ(errorText(e.get()), "所选纳税人均在等待确认，无需再次发起确认邀请。");

    // The list sorts by two fields, stable for equal ones.
    auto entry = [](std::int32_t code, const char* msg) {
        auto e = makeCom<TErrorInfo>();
        e->SetError(code, msg);
        return e;
    };
    // Added as b2, b1, a3, b1, so neither the messages nor the codes are in order beforehand.
    for (auto e : {entry(2, "b"), entry(1, "b"), entry(3, "a"), entry(1, "b")}) list->Add(e.get());
    // The first flag belongs to Msg and the second to Code: messages ascending, codes descending
    // within one message. That gives a3, then b2 before the two b1.
    list->Sort("Msg", "Code", true, false);
    std::string order;
    for (std::int32_t i = 0; i < list->GetCount(); ++i) {
        ComPtr<IBusinessObject> item;
        list->GetItem(i, item);
        std::string msg, code;
        item->GetPropValueByName("Msg", msg);
        item->GetPropValueByName("Code", code);
        order += msg + code + " ";
    }
    EXPECT_EQ(order, "a3 b2 b1 b1 ");
}

// Adds the deduction service and an empty deduction table to the shared fixture; the tests fill
// the table through deduction().
class DeductionServiceTest : public ViewsTest {
protected:
    void SetUp() override {
        ViewsTest::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function. Without this check
        // the lines below would go on with a half-made environment.
        if (HasFatalFailure()) return;
        service_ = viewfw::GetZXFJKCCategoryManager();
        ASSERT_TRUE(service_);
        // The deduction table is the core's, made with its other tables when the environment starts.
        if (TestEnv::get().db()->TableExists("QWT_ZXFJKC_KCJEB")) exec("DELETE FROM QWT_ZXFJKC_KCJEB");
    }
    void TearDown() override {
        // Emptied here as well as in SetUp, so the rows do not reach tests of other fixtures that
        // use the same database.
        if (TestEnv::get().db()->TableExists("QWT_ZXFJKC_KCJEB")) exec("DELETE FROM QWT_ZXFJKC_KCJEB");
        ViewsTest::TearDown();
    }
    // Stores one deduction row. Type and amount are fixed because the tests only vary the payee,
    // the year and the agent.
    void deduction(const std::string& nsrid, const std::string& year, std::int32_t agent = TestEnv::AgentId) {
        exec("INSERT INTO QWT_ZXFJKC_KCJEB (kjywrid, nsrid, bsnd, kclx, kcje) VALUES (?, ?, ?, '0201', 1000)",
             [&](IDBCommand* cmd) {
                 // Parameters count from 1 in the order of the question marks; the last two
                 // columns are literals in the statement.
                 cmd->BindInt64(1, agent);
                 cmd->BindText(2, nsrid);
                 cmd->BindText(3, year);
             });
    }
    // Reads the reason of the service's latest call, so it has to be taken before the next call is
    // made.
    std::string result() {
        ComPtr<IErrorInfo> e;
        service_->GetErrorInfo(e);
        return errorText(e.get());
    }
    ComPtr<IQWT_ZXFJKC_CategoryManager> service_;
};

TEST_F(DeductionServiceTest, DeductionDataOfTheAgentsYearIsFound) {
    ASSERT_TRUE(TestEnv::get().db()->TableExists("QWT_ZXFJKC_KCJEB"));
    // The table exists but has no row yet, which must answer false rather than fail.
    EXPECT_FALSE(service_->HasDeductionData("2019"));
    deduction("Z1", "2019", TestEnv::AgentId + 1);
    EXPECT_FALSE(service_->HasDeductionData("2019")) << "another agent's data";
    deduction("Z1", "2019");
    EXPECT_TRUE(service_->HasDeductionData("2019"));
    // The agent's 2019 row is stored by now, so every false here is due to the year asked for. The
    // last text would match that row if it were pasted into the statement instead of being taken
    // as a year.
    for (const char* year : {"2020", "201", "abcd", "", "2019' OR '1'='1"}) EXPECT_FALSE(service_->HasDeductionData(year)) << year;
}

TEST_F(DeductionServiceTest, PayeesWithDeductionsMustHaveBeenReported) {
    // Also shows that the progress argument may be null; the next check passes the double's
    // progress.
    EXPECT_EQ(service_->CheckReportStatus("", nullptr), 0) << "no deduction data, nothing to check";
    AddWage("Z1", "孙八", "110101199003070054", "9000");
    ComPtr<INsrItem> payee;
    // AddWage has registered the payee along with the wage, so the record can be fetched and its
    // report state set.
    TestEnv::get().payees()->GetNsrItemByNsrid("Z1", payee);
    ASSERT_TRUE(payee);
    payee->SetSBZT(0);  // not reported yet
    deduction("Z1", "2019");
    // Z9 has no payee record and must be listed as removed. Z8 has data of 2018 only and must not
    // be listed at all.
    deduction("Z9", "2019");
    deduction("Z8", "2018");
    // The answer 1 says that something is wrong, not how many: two people are at fault here, and
    // that number stands in the text.
    EXPECT_EQ(service_->CheckReportStatus("", &ui().progress()), 1);
    const std::string text = result();
    EXPECT_NE(text.find("以下2名人员有2019年专项附加扣除信息"), std::string::npos) << text;
    EXPECT_NE(text.find("孙八【110101199003070054】"), std::string::npos) << text;
    EXPECT_NE(text.find("人员编号【Z9】（人员信息已删除）"), std::string::npos) << text;
    EXPECT_EQ(text.find("Z8"), std::string::npos) << "another year's data";

    // Reported, and the removed payee's data gone: nothing wrong.
    payee->SetSBZT(2);
    // Z1 keeps its deduction row and only its state has changed from 0 to 2; Z8's row of 2018
    // stays too. Neither may be reported now.
    exec("DELETE FROM QWT_ZXFJKC_KCJEB WHERE nsrid = 'Z9'");
    EXPECT_EQ(service_->CheckReportStatus("", nullptr), 0) << result();
}

}  // namespace entry_services_cases
}  // namespace qwt::wagetax::views::test
