// The host's schedule manager as the host runs it: globalsvc and payeecore loaded through the
// factory on a copy of the program folder, the donations kept in the agent's database.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "kernel/getters.h"
#include "kernel/intf/globalvars.h"
#include "kernel/intf/payees.h"
#include "kernel/tests/support/env_helpers.h"
#include "kernel/tests/support/test_host.h"
#include "platform/hostsvc/base/testing/hosted_program.h"
#include "platform/hostsvc/schedule/register.h"
#include "platform/hostsvc/schedule/testing/donations.h"

namespace qwt::test {
namespace schedule_cases {

namespace fs = std::filesystem;

// Runs the schedule manager against a real database in a temporary program folder. The suite
// starts the host once, registers the manager and adds the payees P1 and P2 to the register; the
// id GONE is never added and stands for a payee the register lacks. Before each test the table is
// emptied and the agent is set again. The tests save through the shared donation helper and
// compare what a load returns as one line of text, so a wrong field, order or grouping shows up in
// a single comparison.
constexpr std::int32_t kAgent = 31;

using Donation = TestDonation;

class ScheduleManagerTest : public ::testing::Test {
protected:
    // Runs once for the whole suite. The folder has to exist before the host starts in it, and the
    // manager is registered here so that SetUp can fetch it from the factory as a program would.
    static void SetUpTestSuite() {
        ASSERT_NO_THROW(folder_ = MakeTempFolder("hostschedule"));
        try {
            gv_ = StartHostedProgram(folder_);
        } catch (const std::exception& e) {
            FAIL() << e.what();
        }
        RegisterScheduleManager(GetServiceFactory().get());
        useAgent(kAgent);
        ComPtr<ITaxNsrManager> payees = GetTaxNsrManager();
        ASSERT_TRUE(payees);
        ASSERT_EQ(payees->Init("", 0), 0) << ErrorText(payees.get());
        ComPtr<INsrItems> loaded;
        payees->GetNsrItems(loaded);
        ASSERT_TRUE(loaded);
        // The payees are added to the loaded register in memory. The manager's lookup by id finds
        // them there, which puts their donations in the valid list.
        for (const char* id : {"P1", "P2"}) {
            ComPtr<INsrItem> p;
            payees->NewNsrItem(p);
            p->SetNSRID(id);
            p->SetXM(std::string("捐赠人") + id);
            loaded->AddNsr(p.get());
        }
    }
    static void TearDownTestSuite() {
        // The reference to the global variables is dropped before the host stops, so that none is
        // left to release afterwards. The folder is removed last, and the error code keeps a
        // failed removal from throwing.
        gv_ = nullptr;
        TestHost::stop();
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    void SetUp() override {
        ASSERT_TRUE(gv_);
        // Set again for each test, because one test switches to another agent and could stop at an
        // assertion before switching back.
        useAgent(kAgent);
        ComPtr<IInterface> found;
        GetServiceFactory()->GetService(IQWT_ScheduleManager::IID, found);
        manager_ = found.as<IQWT_ScheduleManager>();
        ASSERT_TRUE(manager_);
        ComPtr<IDBMechanism> db;
        gv_->GetGlobalDBMechanism(db);
        db_ = db;
        // Empties the table for all agents, months and modules. The result is ignored because the
        // statement fails while the table does not exist yet.
        Exec(db_.get(), "DELETE FROM QWT_JZKCFB");  // absent before the first save
    }

    static void useAgent(std::int32_t id) {
        ComPtr<IKjywrInfo> agent;
        gv_->NewKjywrInfo(agent);
        agent->SetKJYWRID(id);
        agent->SetKJYWRBM("A" + std::to_string(id));
        gv_->SetKjywrInfo(agent.get());
    }

    // The defaults, March 2020 and module 1, match those of load, so a test names a month or
    // module only where it matters.
    std::int32_t save(const std::string& nsrid, const std::vector<Donation>& donations,
                      const std::string& sdyf = "202003", std::int32_t module = 1) {
        return SaveTestDonations(manager_.get(), nsrid, sdyf, module, donations);
    }

    // Each entry as "NSRID:voucher/date/amount/ratio/deducted/remark,..." after a load.
    std::string load(const std::string& sdyf = "202003", std::int32_t module = 1, std::string* invalid = nullptr,
                     ComPtr<IQWT_JZKCSummarys>* kept = nullptr) {
        // A failed load returns its error text in place of the list, so a comparison with the
        // expected line shows the reason. The two optional pointers are left untouched in that
        // case.
        ComPtr<IQWT_JZKCSummarys> list, lost;
        const std::int32_t rc = manager_->LoadSchedules(list, lost, nullptr, 1, sdyf, module);
        if (rc != 0) return "failed: " + ErrorText(manager_.get());
        if (invalid) *invalid = describe(lost.get());
        if (kept) *kept = list;
        return describe(list.get());
    }

    // An entry reads as id, "@", month and ":", then each donation's fields joined by "/" with a
    // comma after it, then ";". The date brings its own slashes and an empty remark leaves two in
    // a row: V3 of 2020/3/3 with 30 given and 9 deducted starts "V3/2020/3/3/30/1/9//".
    static std::string describe(IQWT_JZKCSummarys* list) {
        std::string out;
        for (std::int32_t i = 0; i < list->GetCount(); ++i) {
            ComPtr<IQWT_JZKCSummary> entry;
            list->GetSummary(i, entry);
            std::string nsrid, sdyf;
            entry->GetNSRID(nsrid);
            entry->GetSDYF(sdyf);
            out += nsrid + "@" + sdyf + ":";
            for (std::int32_t k = 0; k < entry->GetItemCount(); ++k) {
                ComPtr<IQWT_JZKCItem> d;
                entry->GetItem(k, d);
                std::string pzh, rq, bz, mc, sbh, sdxm;
                d->GetJZPZH(pzh);
                d->GetJZRQ(rq);
                d->GetBZ(bz);
                d->GetSZDWMC(mc);
                d->GetSZDWNSRSBH(sbh);
                d->GetSDXM(sdxm);
                out += pzh + "/" + rq + "/" + d->GetJZJE().toPlainString() + "/" + std::to_string(d->GetKCBL()) + "/" +
                       d->GetKCJE().toPlainString() + "/" + bz + "/" + mc + "/" + sbh + "/" + sdxm + ",";
            }
            out += ";";
        }
        return out;
    }

    static inline std::string folder_;
    static inline ComPtr<IGlobalVars> gv_;
    ComPtr<IQWT_ScheduleManager> manager_;
    ComPtr<IDBMechanism> db_;
};

// P2 is saved before P1 yet expected after it, since a load sorts by payee. The dates go in with
// dashes, slashes and outer blanks and come out in one form, and 1000.0001 keeps its four
// decimals.
TEST_F(ScheduleManagerTest, DonationsSaveAndLoadByAgentModuleAndMonthWithExactAmountsAndOneDateForm) {
    ASSERT_EQ(save("P2", {{"V21", "2020-03-05", "1000.0001", "300", 1, "R&<1>"}}), 0) << ErrorText(manager_.get());
    ASSERT_EQ(save("P1", {{"V11", "2020/3/1", "200", "200", 2}, {"V12", " 2020-12-31 ", "50.5", "15.15"}}), 0)
        << ErrorText(manager_.get());
    // Other months, modules and agents keep their own.
    ASSERT_EQ(save("P1", {{"X1", "2020/4/1", "1", "1"}}, "202004"), 0);
    ASSERT_EQ(save("P1", {{"X2", "2020/3/2", "1", "1"}}, "202003", 2), 0);
    // The same payee, month and module under agent 32. X3 must not appear in the load for agent
    // 31, which shows that the agent is part of the key.
    useAgent(kAgent + 1);
    ASSERT_EQ(save("P1", {{"X3", "2020/3/3", "1", "1"}}), 0);
    useAgent(kAgent);

    ComPtr<IQWT_JZKCSummarys> list;
    EXPECT_EQ(load("202003", 1, nullptr, &list),
              "P1@202003:V11/2020/3/1/200/2/200//某某慈善基金会/53100000500021676K/0101,"
              "V12/2020/12/31/50.5/1/15.15//某某慈善基金会/53100000500021676K/0101,;"
              "P2@202003:V21/2020/3/5/1000.0001/1/300/R&<1>/某某慈善基金会/53100000500021676K/0101,;");
    EXPECT_EQ(list->GetRecordCount(), 3);
    EXPECT_EQ(list->GetPersonCount(), 2);
    // The deducted amounts of the three donations: 200 + 15.15 + 300 = 515.15. The donated amounts
    // would give 1250.5001.
    EXPECT_EQ(list->GetAmountTotal().toPlainString(), "515.15");
    EXPECT_EQ(list->GetFillState(), 2);
    ComPtr<IQWT_JZKCSummary> first;
    list->GetSummary(0, first);
    ComPtr<INsrItem> payee;
    first->GetNsrItem(payee);
    ASSERT_TRUE(payee);
    std::string xm;
    payee->GetXM(xm);
    EXPECT_EQ(xm, "捐赠人P1");

    EXPECT_EQ(load("202003", 2), "P1@202003:X2/2020/3/2/1/1/1//某某慈善基金会/53100000500021676K/0101,;");
    ComPtr<IQWT_JZKCSummarys> empty;
    EXPECT_EQ(load("202005", 1, nullptr, &empty), "");
    EXPECT_EQ(empty->GetFillState(), 4);
    EXPECT_EQ(empty->GetRecordCount(), 0);
}

// The second save leaves V3 alone, without V1 and V2. GONE can be saved, because a save does not
// ask the register; only a load tells the payee apart.
TEST_F(ScheduleManagerTest, ASaveReplacesThePayeesMonthAndEntriesOfUnknownPayeesAreInvalid) {
    ASSERT_EQ(save("P1", {{"V1", "2020/3/1", "10", "3"}, {"V2", "2020/3/2", "20", "6"}}), 0);
    ASSERT_EQ(save("P1", {{"V3", "2020/3/3", "30", "9"}}), 0);
    ASSERT_EQ(save("GONE", {{"V9", "2020/3/9", "90", "27"}}), 0);
    std::string invalid;
    EXPECT_EQ(load("202003", 1, &invalid), "P1@202003:V3/2020/3/3/30/1/9//某某慈善基金会/53100000500021676K/0101,;");
    EXPECT_EQ(invalid, "GONE@202003:V9/2020/3/9/90/1/27//某某慈善基金会/53100000500021676K/0101,;");
    // No donations: the payee leaves the month.
    ASSERT_EQ(manager_->SaveDonations("P1", "202003", 1, nullptr, 0), 0);
    EXPECT_EQ(load("202003", 1, &invalid), "");
}

// Each case is one donation list, month or module that a save must refuse with its own message.
// The month is compared with its first state after every case, so a refusal that had already
// deleted something would show.
TEST_F(ScheduleManagerTest, WhatCannotBeStoredIsRefusedWithAReasonAndTheStoredMonthStaysWhole) {
    ASSERT_EQ(save("P1", {{"OLD", "2020/3/1", "10", "3"}}), 0);
    const std::string before = load();
    const Donation good{"V1", "2020/3/1", "100", "30"};
    struct Case {
        const char* what;
        std::vector<Donation> donations;
        const char* sdyf;
        std::int32_t module;
        const char* message;
    };
    // Each copy of the good donation gets one fault, so the message can only come from the rule
    // under test.
    Donation noVoucher = good, badDate = good, badRatio = good, overDeducted = good, longRemark = good,
             negative = good, noOrganisation = good;
    noVoucher.jzpzh = " ";
    badDate.jzrq = "2020/2/30";
    badRatio.kcbl = 3;
    overDeducted.kcje = "100.01";
    // One character past the cap of 500. The donation keeps just the pointer, so this string has
    // to live until the cases have run.
    const std::string remark(501, 'x');
    longRemark.bz = remark.c_str();
    // The 30 deducted is now also more than the amount given. The expected message names the
    // range, as the range is tested first.
    negative.jzje = "-1";
    noOrganisation.szdwmc = "";
    const std::vector<Case> cases = {
        {"no voucher in the second row", {good, noVoucher}, "202003", 1, "第2条捐赠未填写捐赠凭证号。"},
        {"no organisation", {noOrganisation}, "202003", 1, "第1条捐赠未填写受赠单位名称。"},
        {"no calendar day", {badDate}, "202003", 1, "第1条捐赠的捐赠日期【2020/2/30】无效。"},
        {"an unknown ratio", {badRatio}, "202003", 1, "第1条捐赠的扣除比例无效。"},
        {"more deducted than given", {overDeducted}, "202003", 1, "第1条捐赠的实际扣除金额不能大于捐赠金额。"},
        {"a remark past its cap", {longRemark}, "202003", 1, "第1条捐赠的备注超过500个字符。"},
        {"a negative amount", {negative}, "202003", 1, "第1条捐赠的捐赠金额须在0至9999999999999之间。"},
        {"too many donations", std::vector<Donation>(1001, good), "202003", 1, "每人每月的捐赠不能超过1000条。"},
        {"a month that is none", {good}, "202013", 1, "所得月份【202013】无效。"},
        {"an unknown module", {good}, "202003", 4, "附表所属模块【4】无效。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(save("P1", c.donations, c.sdyf, c.module), -1);
        ComPtr<IErrorInfo> e;
        manager_->GetErrorInfo(e);
        // Code 1 marks a refusal. An unexpected exception would have given 1000001.
        EXPECT_EQ(e->GetErrorCode(), 1);
        EXPECT_EQ(ErrorText(manager_.get()), c.message);
        EXPECT_EQ(load(), before);
    }
}

TEST_F(ScheduleManagerTest, AStatementFailingHalfwayKeepsTheOldDonations) {
    ASSERT_EQ(save("P1", {{"OLD", "2020/3/1", "10", "3"}}), 0);
    const std::string before = load();
    // Makes the database itself fail at the second row. The trigger is temporary, so it exists
    // only on the connection that created it; the save meets it because it writes through the same
    // one.
    ASSERT_TRUE(Exec(db_.get(), "CREATE TEMP TRIGGER schedule_boom BEFORE INSERT ON QWT_JZKCFB "
                                "WHEN NEW.JZPZH = 'BOOM' BEGIN SELECT RAISE(ABORT, 'boom'); END"));
    // By the time BOOM fails, OLD is deleted and NEW is inserted. ABORT undoes just the failing
    // statement, so OLD can come back only if the manager rolls back its transaction. The check
    // does not stop the test, so the trigger is dropped either way.
    EXPECT_EQ(save("P1", {{"NEW", "2020/3/2", "10", "3"}, {"BOOM", "2020/3/3", "10", "3"}}), -1);
    EXPECT_NE(ErrorText(manager_.get()).find("保存捐赠扣除附表失败："), std::string::npos);
    Exec(db_.get(), "DROP TRIGGER schedule_boom");
    EXPECT_EQ(load(), before);
}

// GONE has donations in modules 1 and 2. Clearing the list loaded for module 1 must delete V9 and
// leave W9, because each delete carries the module of its entry.
TEST_F(ScheduleManagerTest, OnlyTheDonationsOfPayeesTheRegisterLacksAreCleared) {
    ASSERT_EQ(save("P1", {{"V1", "2020/3/1", "10", "3"}}), 0);
    ASSERT_EQ(save("GONE", {{"V9", "2020/3/9", "90", "27"}}), 0);
    ASSERT_EQ(save("GONE", {{"W9", "2020/3/9", "5", "5"}}, "202003", 2), 0);
    ComPtr<IQWT_JZKCSummarys> list, lost;
    ASSERT_EQ(manager_->LoadSchedules(list, lost, nullptr, 1, "202003", 1), 0);
    ASSERT_EQ(lost->GetCount(), 1);
    // Handed the valid list by mistake: nothing is lost.
    EXPECT_EQ(manager_->ClearInvalidRows(list.get()), 0);
    EXPECT_EQ(manager_->ClearInvalidRows(lost.get()), 0) << ErrorText(manager_.get());
    std::string invalid;
    EXPECT_EQ(load("202003", 1, &invalid), "P1@202003:V1/2020/3/1/10/1/3//某某慈善基金会/53100000500021676K/0101,;");
    EXPECT_EQ(invalid, "");
    // The other module's donations of the same payee stay.
    load("202003", 2, &invalid);
    EXPECT_EQ(invalid, "GONE@202003:W9/2020/3/9/5/1/5//某某慈善基金会/53100000500021676K/0101,;");
    EXPECT_EQ(manager_->ClearInvalidRows(nullptr), -1);
    EXPECT_EQ(ErrorText(manager_.get()), "附表列表为空。");
}

// Covers the ways a loaded list is judged: untouched, empty, edited, with an unknown payee, and
// null.
TEST_F(ScheduleManagerTest, ValidationNamesThePayeeAndTheFirstFault) {
    ASSERT_EQ(save("P1", {{"V1", "2020/3/1", "10", "3"}}), 0);
    ComPtr<IQWT_JZKCSummarys> list, lost;
    ASSERT_EQ(manager_->LoadSchedules(list, lost, nullptr, 1, "202003", 1), 0);
    EXPECT_TRUE(manager_->ValidateSchedules(list.get()));
    EXPECT_TRUE(manager_->ValidateSchedules(lost.get())) << "an empty list is valid";
    ComPtr<IQWT_JZKCSummary> entry;
    list->GetSummary(0, entry);
    ComPtr<IQWT_JZKCItem> donation;
    entry->GetItem(0, donation);
    // Edits the loaded item without saving: 11 deducted from a donation of 10. The validation sees
    // it because the list handed out its own item and not a copy.
    donation->SetKCJE(Currency::fromInt(11));
    EXPECT_FALSE(manager_->ValidateSchedules(list.get()));
    EXPECT_EQ(ErrorText(manager_.get()), "【捐赠人P1】第1条捐赠的实际扣除金额不能大于捐赠金额。");
    ASSERT_EQ(save("GONE", {{"V9", "2020/3/9", "90", "27"}}), 0);
    // A fresh load replaces both lists. The edit was never saved, so P1 is back at 3 deducted and
    // valid, while GONE fails for its missing payee before its donations are looked at.
    ASSERT_EQ(manager_->LoadSchedules(list, lost, nullptr, 1, "202003", 1), 0);
    EXPECT_TRUE(manager_->ValidateSchedules(list.get()));
    EXPECT_FALSE(manager_->ValidateSchedules(lost.get()));
    EXPECT_EQ(ErrorText(manager_.get()), "人员编号【GONE】的人员信息不存在。");
    EXPECT_FALSE(manager_->ValidateSchedules(nullptr));
}

}  // namespace schedule_cases
}  // namespace qwt::test
