// Payees as the base item manager sees them: the checks of a payee, the match of a record to its
// payee, and the payee lists of a month.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "kernel/rtl/datetime.h"
#include "wagetax/core/tests/managers/mgrfixture.h"
#include "wagetax/core/tests/support/checks.h"
#include "wagetax/core/tests/support/wtenv.h"

namespace qwt::wagetax::test {
namespace itemfilter_cases {  // named: batched compilation puts other files beside this one

// Puts payees into the staff register's loaded list for one test and takes them out again.
class PayeeTest : public RegisterPayeeTest {
protected:
    ComPtr<INsrItem> payee(const std::string& nsrid, std::int32_t rzsglx = 10, std::int32_t nsrzt = 0,
                           const std::string& zzhm = "110101199003070011") {
        auto p = NewPayee(nsrid, "某" + nsrid, "", "201", zzhm);
        p->SetRZSGLX(rzsglx);
        p->SetNSRZT(nsrzt);
        return enrol(p);
    }
    std::vector<std::string> ids(INsrItems* list) {
        std::vector<std::string> out;
        for (int i = 0; list && i < list->GetCount(); ++i) {
            ComPtr<INsrItem> p;
            list->GetNsrItem(i, p);
            std::string id;
            p->GetNSRID(id);
            out.push_back(id);
        }
        std::sort(out.begin(), out.end());
        return out;
    }

};

TEST_F(PayeeTest, InternsAreRefusedForPastMonthsFrom202007AndAbnormalPayeesForCurrentOnes) {
    struct Case {
        const char* kjyf;
        const char* sdyf;
        std::int32_t rzsglx;
        std::int32_t nsrzt;
        std::int32_t result;
        const char* field;
        const char* message;
    };
    const Case cases[] = {
        {"202008", "202007", 10, 0, 0, "", ""},
        {"202008", "202007", 23, 1, -1, "SFGY", "任职受雇从业类型【实习学生】不允许填写正常工资薪金"},
        {"202007", "202006", 23, 1, 0, "", ""},  // before July 2020 interns may have wages
        {"202007", "202007", 10, 1, -1, "NSRZT", "状态不能为[非正常]。"},
        {"202007", "202007", 23, 0, 0, "", ""},
    };
    for (const auto& c : cases) {
        WtEnv::get().setMonths(c.kjyf, c.sdyf);
        auto p = payee("F1", c.rzsglx, c.nsrzt);
        std::string field = "stale";
        EXPECT_EQ(manager_->DoFilterNsr(p.get(), field, nullptr), c.result) << c.sdyf << " " << c.rzsglx;
        EXPECT_EQ(field, c.field) << c.sdyf;
        if (c.result != 0) {
            EXPECT_EQ(error().second, c.message) << c.sdyf;
        }
    }
}

TEST_F(PayeeTest, ARecordFindsItsPayeeByIdOrDocumentOrSaysWhyNot) {
    payee("M1", 10, 0, "110101199003070099");
    auto r = record("", "1");
    EXPECT_EQ(manager_->UpdateNsrInfo("201_110101199003070099", r.get(), 3, 0, 0), 0) << error().second;
    std::string nsrid;
    r->GetNSRID(nsrid);
    EXPECT_EQ(nsrid, "M1");

    EXPECT_EQ(manager_->UpdateNsrInfo("201_", r.get(), 4, 0, 0), -1);
    EXPECT_EQ(error(), std::make_pair(kItemMgrBadDocument, std::string("证件类型[或证件号码]不符合校验规则，请检查。")));
    EXPECT_EQ(entries(r.get()), (std::vector<Entry>{test::error("ZZLX", "证件类型[或证件号码]不符合校验规则，请检查。")}));

    EXPECT_EQ(manager_->UpdateNsrInfo("201_999", r.get(), 5, 0, 0), -1);
    EXPECT_EQ(error().second, "当前企业没有证件号码为[999]的人员信息，请检查。");
    EXPECT_EQ(manager_->UpdateNsrInfo("NOBODY", r.get(), 5, 0, 1), -1);
    EXPECT_EQ(error().second, "当前企业没有证件号码为[]的人员信息，请检查。");
}

TEST_F(PayeeTest, MonthListsTakeTheirIdsFromRecordsOrTheTableAndLeaveOutUnknownPayees) {
    payee("A1");
    payee("A2");
    payee("A3");
    payee("A4", 10, 1);  // abnormal
    seed("A1", "0");
    seed("A2", "100");
    seed("A4", "5");
    seed("GONE", "7");  // the register does not know it
    WtEnv::get().setMonths("201901", "201901");  // the checks of the current month
    ComPtr<INsrItems> payees;
    ASSERT_EQ(manager_->LoadNsrByOption(payees, true, nullptr, nullptr, 1, ""), 0) << error().second;
    EXPECT_EQ(ids(payees.get()), (std::vector<std::string>{"A1"}));
    ASSERT_EQ(manager_->LoadNsrByOption(payees, true, nullptr, nullptr, 2, ""), 0);
    EXPECT_EQ(ids(payees.get()), (std::vector<std::string>{"A2", "A4"}));
    ASSERT_EQ(manager_->LoadNsrByOption(payees, true, nullptr, nullptr, 5, ""), 0);
    EXPECT_EQ(ids(payees.get()), (std::vector<std::string>{"A4"}));

    // Payees without a record: the ids of the records given, not of the table.
    ASSERT_EQ(manager_->LoadNsrByOption(payees, true, list({record("A3", "1").get()}).get(), nullptr, 0, ""), 0);
    auto without = ids(payees.get());
    EXPECT_NE(std::find(without.begin(), without.end(), "A1"), without.end());
    EXPECT_EQ(std::find(without.begin(), without.end(), "A3"), without.end());
    EXPECT_EQ(std::find(without.begin(), without.end(), "A4"), without.end());  // fails the checks

    const int before = payees->GetCount();
    EXPECT_EQ(manager_->LoadNsrByOption(payees, true, nullptr, nullptr, 3, ""), -1);
    EXPECT_EQ(manager_->LoadNsrByOption(payees, true, nullptr, nullptr, 4, ""), -1);
    EXPECT_EQ(payees->GetCount(), before);
}

TEST_F(PayeeTest, ThePayeeQueryTakesItsOptionsAndDropsPayeesThatFailTheChecks) {
    WtEnv::get().setMonths("201901", "201901");
    exec("DELETE FROM QWT_NSRJCXXZB WHERE KJYWRID=? AND NSRID LIKE 'Q%'",
         [](IDBCommand* c) { c->BindInt64(1, WtEnv::AgentId); });
    for (const auto& [id, name, state] : {std::tuple{"Q1", "王小明", 0}, std::tuple{"Q2", "王大明", 1},
                                          std::tuple{"Q3", "李明", 0}})
        exec("INSERT INTO QWT_NSRJCXXZB (KJYWRID, NSRID, XM, ZZLX, ZZHM, NSRZT, RZSGLX) VALUES (?, ?, ?, '201', ?, ?, 10)",
             [&](IDBCommand* c) {
                 c->BindInt64(1, WtEnv::AgentId);
                 c->BindText(2, id);
                 c->BindText(3, name);
                 c->BindText(4, std::string("1101011990030700") + id);
                 c->BindInt64(5, state);
             });
    ComPtr<INsrItems> found;
    // NSRZT given as "any": the abnormal payee comes from the register and the checks drop it.
    ASSERT_EQ(manager_->QueryNsrInfos("XM=王;NSRZT=-1;", found), 0) << error().second;
    EXPECT_EQ(ids(found.get()), (std::vector<std::string>{"Q1"}));
    ASSERT_EQ(manager_->QueryNsrInfos("XM=王小明;QUERYMATCH=PRECISE;", found), 0);
    EXPECT_EQ(ids(found.get()), (std::vector<std::string>{"Q1"}));
    exec("DELETE FROM QWT_NSRJCXXZB WHERE KJYWRID=? AND NSRID LIKE 'Q%'",
         [](IDBCommand* c) { c->BindInt64(1, WtEnv::AgentId); });
}

}  // namespace itemfilter_cases
}  // namespace qwt::wagetax::test
