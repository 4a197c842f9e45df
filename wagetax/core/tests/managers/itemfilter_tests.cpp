// Payees as the base item manager sees them: the checks of a payee, the match of a record to its
// payee, and the payee lists of a month.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "kernel/rtl/datetime.h"
#include "kernel/rtl/format.h"
#include "testing/support/checks.h"
#include "testing/support/env.h"
#include "testing/support/progress.h"
#include "wagetax/core/tests/managers/mgrfixture.h"

namespace qwt::wagetax::test {

using qwt::testsupport::entries;
using qwt::testsupport::Entry;
using qwt::testsupport::exec;
using qwt::testsupport::money;
using qwt::testsupport::NewPayee;
using qwt::testsupport::RecordingProgressView;
using qwt::testsupport::TestEnv;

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
    // The payee ids of a list of payees or of records, in the list's order.
    template <class List>
    std::vector<std::string> inOrder(List* list) {
        std::vector<std::string> out;
        for (int i = 0; list && i < list->GetCount(); ++i) {
            std::string id;
            if constexpr (std::is_same_v<List, INsrItems>) {
                ComPtr<INsrItem> p;
                list->GetNsrItem(i, p);
                p->GetNSRID(id);
            } else {
                ComPtr<IQWT_YKYJ_TaxItem> r;
                list->GetTaxItem(i, r);
                r->GetNSRID(id);
            }
            out.push_back(id);
        }
        return out;
    }
    // The same ids sorted.
    std::vector<std::string> ids(INsrItems* list) {
        auto out = inOrder(list);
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
        TestEnv::get().setMonths(c.kjyf, c.sdyf);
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
    EXPECT_EQ(entries(r.get()), (std::vector<Entry>{testsupport::error("ZZLX", "证件类型[或证件号码]不符合校验规则，请检查。")}));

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
    TestEnv::get().setMonths("201901", "201901");  // the checks of the current month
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
    TestEnv::get().setMonths("201901", "201901");
    exec("DELETE FROM QWT_NSRJCXXZB WHERE KJYWRID=? AND NSRID LIKE 'Q%'",
         [](IDBCommand* c) { c->BindInt64(1, TestEnv::AgentId); });
    for (const auto& [id, name, state] : {std::tuple{"Q1", "王小明", 0}, std::tuple{"Q2", "王大明", 1},
                                          std::tuple{"Q3", "李明", 0}})
        exec("INSERT INTO QWT_NSRJCXXZB (KJYWRID, NSRID, XM, ZZLX, ZZHM, NSRZT, RZSGLX) VALUES (?, ?, ?, '201', ?, ?, 10)",
             [&id = id, &name = name, &state = state](IDBCommand* c) {
                 c->BindInt64(1, TestEnv::AgentId);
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
         [](IDBCommand* c) { c->BindInt64(1, TestEnv::AgentId); });
}

TEST_F(PayeeTest, MonthListsFollowTheOrderOfTheRowsOrRecordsAndCountTheRowsRead) {
    TestEnv::get().setMonths("201901", "201901");
    // Twenty payees stored out of order: an order of the ids' hashes would not be the rows' order.
    const char* stored[] = {"K17", "K03", "K11", "K20", "K01", "K08", "K14", "K05", "K19", "K02",
                            "K12", "K09", "K16", "K06", "K18", "K04", "K13", "K10", "K15", "K07"};
    for (const char* id : stored) {
        payee(id);
        seed(id, std::string(id) < "K05" ? "0" : "10");
    }
    seed("K06", "5");  // a payee's second row of the month
    auto expected = [&](const char* having) {
        std::vector<std::string> out;
        for (const auto& row : rows(std::string("SELECT NSRID FROM QWT_YKYJ_GZXJB WHERE KJYWRID=") +
                                    std::to_string(TestEnv::AgentId) +
                                    " AND SDYF='201901' AND SDXM='0101' GROUP BY NSRID " + having))
            out.push_back(row.at("NSRID"));
        return out;
    };
    struct Case {
        std::int32_t kind;
        const char* having;
        const char* title;
        int rows;
    };
    const Case cases[] = {
        {1, "HAVING SUM(SRE)=0", "查询[正常工资薪金]纳税人无收入数据", 4},
        {2, "HAVING SUM(SRE)<>0", "查询[正常工资薪金]纳税人有收入数据", 16},
    };
    for (const auto& c : cases) {
        auto progress = makeCom<RecordingProgressView>();
        ComPtr<INsrItems> payees;
        ASSERT_EQ(manager_->LoadNsrByOption(payees, true, nullptr, progress.get(), c.kind, ""), 0) << error().second;
        const auto want = expected(c.having);
        ASSERT_EQ(want.size(), static_cast<std::size_t>(c.rows));
        EXPECT_EQ(inOrder(payees.get()), want) << c.kind;
        ASSERT_FALSE(progress->starts.empty());
        EXPECT_EQ(progress->starts[0].text, c.title);
        // One text per row read, numbered against the row count that is the bar's maximum.
        std::vector<std::string> perRow;
        for (int i = 1; i <= c.rows; ++i)
            perRow.push_back(Format("正在校验[201901]所得月份的明细数据[%d/%d]，请稍等", i, c.rows));
        EXPECT_EQ(progress->texts, perRow) << c.kind;
        EXPECT_NE(std::find(progress->maxima.begin(), progress->maxima.end(), c.rows), progress->maxima.end());
        EXPECT_TRUE(progress->balanced());
    }

    // Records given: their order, each payee once, unknown ids left out.
    ComPtr<INsrItems> payees;
    auto records = list({record("K20", "1").get(), record("K01", "1").get(), record("GONE", "1").get(),
                         record("K11", "1").get(), record("k01", "1").get()});
    ASSERT_EQ(manager_->LoadNsrByOption(payees, true, records.get(), nullptr, 2, ""), 0);
    EXPECT_EQ(inOrder(payees.get()), (std::vector<std::string>{"K20", "K01", "K11"}));
}

// The in-memory query over records of real payees of the register: every payee filter and the
// bounds of the amount, each way round and at its edges.
TEST_F(PayeeTest, QueryFiltersRecordsByTheirPayeesEachWayRoundAndAtTheEdges) {
    const TDateTime fortyToday = incMonth(today(), -12 * 40);
    // R1: employee, normal, disabled, male, forty today, resident identity card.
    auto r1 = payee("R1", 10, 0);
    r1->SetSFCJ(1);
    r1->SetXB("1");
    r1->SetCSNY(fortyToday);
    // R2: intern, abnormal, none of the three flags, female, forty tomorrow, a foreign passport.
    auto r2 = payee("R2", 23, 1);
    r2->SetXB("2");
    r2->SetCSNY(TDateTime(fortyToday.value + 1));
    r2->SetZZLX("208");
    // R3: employee, normal, lone elderly, female, sixty, the special document type of a citizen.
    auto r3 = payee("R3", 10, 0);
    r3->SetSFLS(1);
    r3->SetXB("2");
    r3->SetCSNY(incMonth(today(), -12 * 60));
    r3->SetZZLX("50");
    r3->SetGJ("156");
    auto a = record("R1", "100");
    auto b = record("R2", "200");
    auto c = record("R3", "300");
    auto source = list({a.get(), b.get(), c.get()});

    using Set = std::function<void(IQWT_YKYJ_TaxQueryCondition*)>;
    using Ids = std::vector<std::string>;
    struct Case {
        const char* what;
        Set set;
        Ids want;
    };
    const Case cases[] = {
        {"no filter", [](auto*) {}, {"R1", "R2", "R3"}},
        {"state normal", [](auto* q) { q->SetNSRZT(0); }, {"R1", "R3"}},
        {"state abnormal", [](auto* q) { q->SetNSRZT(1); }, {"R2"}},
        {"one of the three flags", [](auto* q) { q->SetTriFilter1(1); }, {"R1", "R3"}},
        {"none of the three flags", [](auto* q) { q->SetTriFilter1(0); }, {"R2"}},
        {"employees", [](auto* q) { q->SetSFGY(10); }, {"R1", "R3"}},
        {"interns", [](auto* q) { q->SetSFGY(23); }, {"R2"}},
        {"foreign", [](auto* q) { q->SetTriFilter4(1); }, {"R2"}},
        {"not foreign", [](auto* q) { q->SetTriFilter4(0); }, {"R1", "R3"}},
        {"male", [](auto* q) { q->SetXB(1); }, {"R1"}},
        {"female", [](auto* q) { q->SetXB(2); }, {"R2", "R3"}},
        {"from forty", [](auto* q) { q->SetAGE_Q(40); }, {"R1", "R3"}},
        {"from forty-one", [](auto* q) { q->SetAGE_Q(41); }, {"R3"}},
        {"up to thirty-nine", [](auto* q) { q->SetAGE_Z(39); }, {"R2"}},
        {"up to forty", [](auto* q) { q->SetAGE_Z(40); }, {"R1", "R2"}},
        {"exactly sixty",
         [](auto* q) {
             q->SetAGE_Q(60);
             q->SetAGE_Z(60);
         },
         {"R3"}},
        {"female employees",
         [](auto* q) {
             q->SetSFGY(10);
             q->SetXB(2);
         },
         {"R3"}},
        {"income from 200", [](auto* q) { q->SetSRE_Q(money("200")); }, {"R2", "R3"}},
        {"income up to 200", [](auto* q) { q->SetSRE_Z(money("200")); }, {"R1", "R2"}},
    };
    for (const auto& k : cases) {
        ComPtr<IQWT_YKYJ_TaxQueryCondition> condition;
        manager_->NewQueryCondition(condition);
        k.set(condition.get());
        ComPtr<IQWT_YKYJ_TaxItems> found;
        ASSERT_EQ(manager_->QueryObjects(found, source.get(), nullptr, condition.get(), false, false), 0) << k.what;
        EXPECT_EQ(inOrder(found.get()), k.want) << k.what;
    }
}

}  // namespace itemfilter_cases
}  // namespace qwt::wagetax::test
