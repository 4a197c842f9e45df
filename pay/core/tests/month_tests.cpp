// A declared month of the withholding family paid against the stand-in, through the real
// declaration manager of wagetaxcore.so.
#include <nlohmann/json.hpp>

#include "kernel/getters.h"
#include "pay/core/access.h"
#include "pay/core/tests/payflow.h"

namespace qwt::pay::test {
namespace {

using MonthTest = PayFlowTest;

// Takes one SB0701 record through saving, agreement and arrears download, payment and reloading,
// with the real family in place of the fixture's fake.
TEST_F(MonthTest, ADeclaredWithholdingMonthIsPaidAndItsRecordSaysSo) {
    ASSERT_TRUE(TestEnv::get().loadWagetaxCore());
    // Replaces the fake that SetUp installed for SB0701. This has to come before the downloads:
    // the fake holds no records here, so DownLoadMX would find nothing to pay.
    GetServiceFactory()->RegisterService(PayFamilySB0701, NewComprehensiveFamily().get());
    ComPtr<IYKYJDeclareManager> declarations;
    auto root = GetYKYJCategoryManager();
    ASSERT_TRUE(root);
    root->GetDeclareManager(declarations);
    ASSERT_TRUE(declarations);
    ComPtr<IQWT_DeclareInfo> record;
    declarations->NewDeclareInfo(record);
    ASSERT_TRUE(record);
    record->SetKJYWRID(TestEnv::AgentId);
    record->SetSDYF("201901");
    record->SetKJYF("201902");
    record->SetWYSBH("SB0701_KJ0012_20190215000000000_0_01");
    record->SetSBCS(1);
    record->SetSBRS(3);
    record->SetSBBZ(2);
    record->SetSBFKBZ(3);
    record->SetKKFKBZ(0);
    record->SetSBXH("20019099");
    record->SetSYBZ(1);
    record->SetYBTSE(Currency::fromInt(88));
    ASSERT_EQ(declarations->SaveDeclareInfo(record.get()), 0);
    // declare() would put its record into the fake, so the tax is placed by hand in the same form.
    // The key ends in the record's SBXH, and 88.00 comes back in the deduction text checked below.
    ASSERT_TRUE(TestNet::get().putState("pay.decl.20019099",
                                      nlohmann::json{{"djxh", TestNet::Djxh}, {"ybtse", "88.00"}, {"sdyf", "201901"},
                                                     {"skssqq", "2019-01-01"}, {"skssqz", "2019-01-31"}}
                                          .dump()));

    ComPtr<ITaxPayK7XYItems> agreements;
    ASSERT_EQ(manager_->DownLoadXY(agreements, nullptr), 0) << errorText();
    ComPtr<ITaxPayK7XYItem> agreement;
    agreements->GetItem(0, agreement);
    ASSERT_TRUE(agreement && agreement->GetSFYX());
    ComPtr<ITaxPayK7PCItems> batches;
    ASSERT_EQ(manager_->DownLoadMX(batches, period().get(), nullptr), 0) << errorText();
    ASSERT_EQ(batches->GetCount(), 1);
    EXPECT_EQ(manager_->PayTax_YB(agreement.get(), batches, nullptr), 0) << errorText();

    ComPtr<IQWT_DeclareInfos> reread;
    // Checks a newly loaded list rather than the record object above, so the paid flag has to have
    // come through the manager.
    ASSERT_EQ(declarations->LoadDataList(0, reread), 0);
    ASSERT_EQ(reread->GetCount(), 1);
    ComPtr<IQWT_DeclareInfo> paid;
    reread->GetItem(0, paid);
    EXPECT_EQ(paid->GetKKFKBZ(), 1);
    std::string text;
    paid->GetKKFKXX(text);
    EXPECT_EQ(text, "缴款成功，扣款金额[88.00]！\r\n");
    auto rows = stored();
    EXPECT_EQ(rows["SB0701_KJ0012_20190215000000000_0_01"]["KKFHDM"], "000");
    EXPECT_EQ(rows["SB0701_KJ0012_20190215000000000_0_01"]["SFXYH"], "SFXY20190001");

    // Starts as true so that the false expected below must be written by AutoFeedBack. The call
    // returns 0 and still leaves its notice in the manager's error object.
    bool payNeeded = true;
    EXPECT_EQ(manager_->AutoFeedBack(period().get(), payNeeded, nullptr), 0);
    EXPECT_FALSE(payNeeded);
    EXPECT_EQ(errorText(), "2019年01月缴款已经完成，暂无需缴款。");
    // ResetPayment empties only JKZB, JKMX and SFXY, so the declaration rows need their own delete
    // to stay out of later tests.
    exec("DELETE FROM QWT_YKYJ_SBZB WHERE KJYWRID = 12");
}

}  // namespace
}  // namespace qwt::pay::test
