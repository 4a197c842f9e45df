#include "testing/support/invalidwalk.h"

#include <gtest/gtest.h>

#include "kernel/bo/declare/desk.h"
#include "kernel/bo/declare/states.h"
#include "testing/support/net.h"

namespace qwt::testsupport {

namespace {

std::string textOf(IQWT_DeclareInfo* r, void (IQWT_DeclareInfo::*getter)(std::string&)) {
    std::string t;
    (r->*getter)(t);
    return t;
}

std::string managerError(IQWT_DeclareManager* manager) {
    ComPtr<IErrorInfo> e;
    manager->GetErrorInfo(e);
    std::string text;
    if (e) e->GetErrorMsg(text);
    return text;
}

// Entries of the month in the payment views' list that are still to pay.
int dueOf(IQWT_DeclareManager* manager, const std::string& month) {
    // A failed load is reported but does not stop the count: a null list gives 0 due entries.
    ComPtr<IQWT_DeclareInfos> list;
    EXPECT_EQ(manager->LoadDataList(0, list), 0) << managerError(manager);
    int due = 0;
    for (int i = 0; list && i < list->GetCount(); ++i) {
        ComPtr<IQWT_DeclareInfo> item;
        list->GetItem(i, item);
        if (item && textOf(item.get(), &IQWT_DeclareInfo::GetSDYF) == month && NeedsPayment(item.get())) ++due;
    }
    return due;
}

// The manager's record of the month, read as the desk reads it.
ComPtr<IQWT_DeclareInfo> current(IQWT_DeclareManager* manager) {
    ComPtr<IQWT_DeclareInfo> record;
    manager->GetDeclareInfo(record);
    EXPECT_TRUE(record) << managerError(manager);
    return record;
}

}  // namespace

void WalkInvalidation(IQWT_DeclareManager* manager, const std::string& month,
                      const std::function<void(IQWT_DeclareInfo*)>& declareAndAccept) {
    auto cached = current(manager);
    ASSERT_TRUE(cached);
    // Not yet declared: nothing to invalidate, nothing asked of the servers.
    EXPECT_EQ(manager->InvalidDeclare(cached.get(), nullptr), -1);
    EXPECT_EQ(managerError(manager), "当前申报记录不可执行作废操作。");
    EXPECT_EQ(TestNet::get().postCount("ND005"), 0);
    declareAndAccept(cached.get());
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_EQ(dueOf(manager, month), 1) << "before: the return is due";

    // Known as paid by the servers only: they refuse, the month stays declared.
    ComPtr<IQWT_DeclareInfo> own;
    manager->LoadData(month, own);
    ASSERT_TRUE(own);
    ASSERT_NE(own.get(), cached.get()) << "the query's way: a record of its own";
    // The key is built from the return's own SBXH, so the paid mark is tied to this return; the
    // one declared later gets a key built from its own.
    const std::string paidKey = "nm002.paid." + textOf(own.get(), &IQWT_DeclareInfo::GetSBXH);
    ASSERT_TRUE(TestNet::get().putState(paidKey, "1"));
    // The call returns 0 although the server refused: 0 says the exchange went through, and the
    // outcome has to be read from the record and the error text.
    ASSERT_EQ(manager->InvalidDeclare(own.get(), nullptr), 0) << managerError(manager);
    EXPECT_EQ(TestNet::get().postCount("ND005"), 1);
    EXPECT_EQ(DeskInvalidationOutcome(own.get()), "作废失败，该申报已缴款，不能作废。");
    EXPECT_NE(managerError(manager).find("作废反馈信息：该申报已缴款，不能作废。"), std::string::npos)
        << managerError(manager);
    auto record = current(manager);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->GetSBCS(), 1);
    EXPECT_EQ(textOf(record.get(), &IQWT_DeclareInfo::GetStatusText), "申报成功,作废失败");
    EXPECT_TRUE(manager->IsDeclared());
    EXPECT_NE(record->GetAllowedActions() & declareActionBit(TDeclareAction::daCancel), 0u) << "it may be asked again";

    // Not paid after all: invalidated.
    ASSERT_TRUE(TestNet::get().putState(paidKey, "0"));
    // Loaded afresh, because own still carries the outcome of the refused attempt.
    manager->LoadData(month, own);
    ASSERT_TRUE(own);
    ASSERT_EQ(manager->InvalidDeclare(own.get(), nullptr), 0) << managerError(manager);
    EXPECT_EQ(DeskInvalidationOutcome(own.get()), "作废成功。");
    EXPECT_NE(managerError(manager).find("作废反馈信息：作废成功"), std::string::npos) << managerError(manager);
    // The earlier pointer is given up for a new read, which has to show the month's next count, 2
    // after 1.
    record = current(manager);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->GetSBCS(), 2) << "the manager reads the month again, not kept as it was";
    EXPECT_EQ(textOf(record.get(), &IQWT_DeclareInfo::GetStatusText), "待申报");
    EXPECT_EQ(record->GetAllowedActions(), declareActionBit(TDeclareAction::daDeclare)) << "the send alone";
    EXPECT_EQ(DeskCommandRefusal(TDeclareAction::daCancel, record.get(), month).value_or(""),
              "当前申报状态不能作废申报。");
    EXPECT_FALSE(manager->IsDeclared());
    EXPECT_EQ(dueOf(manager, month), 0) << "nothing of the month is left to pay";

    // Declared again and paid: refused here, nothing sent.
    declareAndAccept(record.get());
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(TestNet::get().putState("nm002.paid." + textOf(record.get(), &IQWT_DeclareInfo::GetSBXH), "1"));
    // Fetching the payment result brings the paid mark into the record (KKFKBZ 1); the next
    // refusal comes after that, without asking the server.
    ASSERT_EQ(manager->GetTaxPaymentResult(record.get(), nullptr), 0) << managerError(manager);
    ASSERT_EQ(record->GetKKFKBZ(), 1);
    EXPECT_EQ(manager->InvalidDeclare(record.get(), nullptr), -1);
    EXPECT_EQ(managerError(manager), "当前申报记录不可执行作废操作。");
    // Still 2: one post for the refused try, one for the granted one, none for the first and last
    // calls.
    EXPECT_EQ(TestNet::get().postCount("ND005"), 2);
    EXPECT_EQ(record->GetSBCS(), 2);
}

}  // namespace qwt::testsupport
