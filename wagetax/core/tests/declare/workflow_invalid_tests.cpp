// Invalidating an accepted return against the tax-server stand-in, as the agent then finds the
// month: the month's current return a fresh one to declare wherever it is read (also when the
// invalidated record was loaded apart from the manager's own, as the query view does), nothing of
// it left to pay, and the agent told the outcome; a paid return refused here without a request, one
// the servers know as paid refused by them and never told as invalidated.
#include <gtest/gtest.h>

#include <string>

#include "kernel/bo/declare/desk.h"
#include "kernel/bo/declare/states.h"
#include "wagetax/core/tests/declare/workflow_fixture.h"
#include "wagetax/core/tests/support/wtnet.h"

namespace qwt::wagetax::test {
namespace workflow_invalid_cases {  // named: batched compilation puts other files beside this one

using namespace workflow_fixture;

std::string textOf(IQWT_DeclareInfo* r, void (IQWT_DeclareInfo::*getter)(std::string&)) {
    std::string t;
    (r->*getter)(t);
    return t;
}

class InvalidTest : public WorkflowTest {
public:
    // The manager on the test's month, its record read (and cached) before the case acts.
    ComPtr<IQWT_DeclareInfo> monthRecord() {
        EXPECT_EQ(manager_->Init(), 0);
        manager_->SetSDYF(kMonth);
        ComPtr<IQWT_DeclareInfo> record;
        manager_->GetDeclareInfo(record);
        return record;
    }
    // The month's entry of the list the payment views read (the latest record of every month).
    ComPtr<IQWT_DeclareInfo> paymentEntry() {
        ComPtr<IQWT_DeclareInfos> list;
        EXPECT_EQ(manager_->LoadDataList(0, list), 0) << errorText();
        for (int i = 0; list && i < list->GetCount(); ++i) {
            ComPtr<IQWT_DeclareInfo> item;
            list->GetItem(i, item);
            if (item && textOf(item.get(), &IQWT_DeclareInfo::GetSDYF) == kMonth) return item;
        }
        return {};
    }
};

TEST_F(InvalidTest, AnInvalidatedMonthIsAFreshReturnWhereverTheAgentLooks) {
    fillMonth();
    auto info = acceptedReturn();
    auto cached = monthRecord();
    ASSERT_TRUE(cached);
    ASSERT_NE(cached.get(), static_cast<IQWT_DeclareInfo*>(info.get())) << "the query's way: a record of its own";
    ASSERT_TRUE(NeedsPayment(paymentEntry().get())) << "before: the return is due";

    ASSERT_EQ(manager_->InvalidDeclare(info.get(), nullptr), 0) << errorText();
    EXPECT_EQ(DeskInvalidationOutcome(info.get()), "作废成功。");

    ComPtr<IQWT_DeclareInfo> current;
    manager_->GetDeclareInfo(current);
    ASSERT_TRUE(current);
    EXPECT_EQ(current->GetSBCS(), 2) << "the manager's month is read again, not kept as it was";
    EXPECT_EQ(textOf(current.get(), &IQWT_DeclareInfo::GetStatusText), "待申报");
    EXPECT_EQ(current->GetAllowedActions(), declareActionBit(TDeclareAction::daDeclare))
        << "the desk offers the send alone";
    EXPECT_FALSE(manager_->IsDeclared());
    EXPECT_EQ(DeskCommandRefusal(TDeclareAction::daCancel, current.get(), kMonth).value_or(""),
              "当前申报状态不能作废申报。");

    auto entry = paymentEntry();
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->GetSBCS(), 2);
    EXPECT_FALSE(NeedsPayment(entry.get())) << "nothing of the month is left to pay";
    EXPECT_EQ(entry->GetAllowedActions() & declareActionBit(TDeclareAction::daPay), 0u);

    // The fresh return has nothing to invalidate.
    ASSERT_EQ(manager_->InvalidDeclare(info.get(), nullptr), -1);
    EXPECT_EQ(errorText(), "当前申报记录不可执行作废操作。");
}

TEST_F(InvalidTest, APaidReturnIsRefusedHereOrByTheServersAndNeverToldAsInvalidated) {
    fillMonth();
    auto info = acceptedReturn();
    const std::string sbxh = textOf(info.get(), &IQWT_DeclareInfo::GetSBXH);

    // The servers know it as paid, the record not yet: they refuse, the month stays declared.
    ASSERT_TRUE(WtNet::get().putState("nm002.paid." + sbxh, "1"));
    ASSERT_EQ(manager_->InvalidDeclare(info.get(), nullptr), 0) << errorText();
    EXPECT_EQ(WtNet::get().postCount("ND005"), 1);
    EXPECT_EQ(DeskInvalidationOutcome(info.get()), "作废失败，该申报已缴款，不能作废。");
    EXPECT_NE(errorText().find("作废反馈信息：该申报已缴款，不能作废。"), std::string::npos) << errorText();
    auto current = monthRecord();
    ASSERT_TRUE(current);
    EXPECT_EQ(current->GetSBCS(), 1);
    EXPECT_EQ(textOf(current.get(), &IQWT_DeclareInfo::GetStatusText), "申报成功,作废失败");
    EXPECT_TRUE(manager_->IsDeclared());

    // Its payment state read: paid, so nothing is asked of the servers again.
    ASSERT_EQ(manager_->GetTaxPaymentResult(current.get(), nullptr), 0) << errorText();
    ASSERT_EQ(current->GetKKFKBZ(), 1);
    EXPECT_EQ(current->GetAllowedActions() & declareActionBit(TDeclareAction::daCancel), 0u);
    ASSERT_EQ(manager_->InvalidDeclare(current.get(), nullptr), -1);
    EXPECT_EQ(errorText(), "当前申报记录不可执行作废操作。");
    EXPECT_EQ(WtNet::get().postCount("ND005"), 1);
    EXPECT_EQ(current->GetSBCS(), 1);
}

TEST_F(InvalidTest, AMonthBeforeTheClientsFirstIsRefusedBeforeAnythingIsSent) {
    fillMonth();
    auto info = acceptedReturn();
    info->SetSDYF("201908");
    ASSERT_EQ(manager_->InvalidDeclare(info.get(), nullptr), -1);
    EXPECT_EQ(errorText(), "系统当前不支持2019年8月及之前属期的申报表操作。");
    EXPECT_EQ(WtNet::get().postCount("ND005"), 0);
}

}  // namespace workflow_invalid_cases
}  // namespace qwt::wagetax::test
