// The yearly basic-deduction list from local data: the income months it is offered for, the
// candidates of the previous year's records, and whether every month of that year was declared.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/rtl/datetime.h"
#include "wagetax/core/calc/calcsql.h"
#include "wagetax/core/calc/jcfy6w.h"
#include "wagetax/core/records/declare_info.h"
#include "wagetax/core/tests/support/calcenv.h"

namespace qwt::wagetax::test {

using qwt::testsupport::TestEnv;

namespace {

std::vector<std::string> Ids(IQWT_YKYJ_Jcfy6wItems* list) {
    std::vector<std::string> ids;
    for (int i = 0; list && i < list->GetCount(); ++i) {
        ComPtr<IQWT_YKYJ_Jcfy6wItem> item;
        list->GetJcfy6wItem(i, item);
        std::string id;
        item->GetNSRID(id);
        ids.push_back(id + ":" + std::to_string(item->GetSFKC()));
    }
    return ids;
}

// The register's list of payees in the normal state follows its loaded list.
void RefreshNormalPayees() {
    auto payees = TestEnv::get().payees();
    ASSERT_TRUE(payees);
    ASSERT_EQ(payees->RefreshCurrSdyfStatisticsInfo(), 0);
}

// Monthly rows of one payee in a detail table: months first..last of `year`, each with `sre`.
void Months(const std::string& table, const std::string& nsrid, const std::string& sdxm, int first, int last,
            const std::string& sre, const std::string& year = "2020") {
    for (int m = first; m <= last; ++m) {
        const std::string sdyf = year + (m < 10 ? "0" : "") + std::to_string(m);
        InsertDetail(table, nsrid, sdxm, {{"SDYF", sdyf}, {"SRE", *Currency::parse(sre)}});
    }
}

TEST(Jcfy6wLocalTest, OperationsBeforeTwentyTwentyOneAreRefused) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    AddPayee("P1");
    env.setMonth("202012");
    auto manager = makeCom<TQWT_YKYJ_Jcfy6wManager>();
    ComPtr<IQWT_YKYJ_Jcfy6wItems> items;
    EXPECT_EQ(manager->LoadData(items, nullptr), 0);
    ASSERT_TRUE(items);
    EXPECT_EQ(items->GetCount(), 0);
    EXPECT_EQ(ErrorText(manager.get()), "当前属期不允许办理该业务。");

    ComPtr<IQWT_YKYJ_Jcfy6wItems> local, net;
    EXPECT_EQ(manager->LocalDownLoad(local, nullptr), -1);
    EXPECT_EQ(ErrorText(manager.get()), "当前属期不允许办理该业务。");
    EXPECT_TRUE(local);
    EXPECT_EQ(manager->NetDownLoad(net, nullptr), -1);
    EXPECT_EQ(ErrorText(manager.get()), "当前属期不允许办理该业务。");
}

TEST(Jcfy6wLocalTest, CandidatesHaveTwelveMonthsOfOneKindOfIncomeUpToSixtyThousand) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    env.setMonth("202101");
    const std::string wages = "QWT_YKYJ_GZXJB", labour = "QWT_YKYJ_FGZXJB";
    auto db = TestEnv::get().db();
    ASSERT_TRUE(db->BeginTrans());  // the rows below in one write

    AddPayee("EXACT");  // 12 x 5,000.00 = 60,000.00
    Months(wages, "EXACT", "0101", 1, 12, "5000");
    AddPayee("OVER");  // one cent above
    Months(wages, "OVER", "0101", 1, 11, "5000");
    Months(wages, "OVER", "0101", 12, 12, "5000.01");
    AddPayee("ELEVEN");  // November is missing
    Months(wages, "ELEVEN", "0101", 1, 10, "3000");
    Months(wages, "ELEVEN", "0101", 12, 12, "3000");
    AddPayee("BOTH");  // wages and continuous labour
    Months(wages, "BOTH", "0101", 1, 12, "1000");
    Months(labour, "BOTH", "0402", 6, 6, "100");
    AddPayee("LABOUR");  // continuous labour only, across its sub-items
    Months(labour, "LABOUR", "0489", 1, 6, "2000");
    Months(labour, "LABOUR", "0403", 7, 12, "2000");
    AddPayee("ONEOFF");  // one-off labour is no income of the list
    Months(labour, "ONEOFF", "0401", 1, 12, "1000");
    AddPayee("SPREAD");  // December's only record is an annual bonus
    Months(wages, "SPREAD", "0101", 1, 11, "1000");
    Months("QWT_YKYJ_QNJMXB", "SPREAD", "0103", 12, 12, "2000");
    AddPayee("OUTOFYEAR");  // the twelfth month lies in the year before
    Months(wages, "OUTOFYEAR", "0101", 2, 12, "1000");
    Months(wages, "OUTOFYEAR", "0101", 12, 12, "1000", "2019");
    AddPayee("OTHERTYPE")->SetRZSGLX(29);
    Months(wages, "OTHERTYPE", "0101", 1, 12, "1000");
    AddPayee("NODEDUCT")->SetSFKCJCFY(0);
    Months(wages, "NODEDUCT", "0101", 1, 12, "1000");
    AddPayee("LATEHIRE")->SetRZSGRQ(encodeDate(2021, 2, 1));
    Months(wages, "LATEHIRE", "0101", 1, 12, "1000");
    AddPayee("JANHIRE")->SetRZSGRQ(encodeDate(2021, 1, 20));  // January of the income year still counts
    Months(wages, "JANHIRE", "0101", 1, 12, "1000");
    AddPayee("NOROWS");
    // Another agent's rows are not the payee's.
    InsertRow(wages, {{"KJYWRID", std::int64_t{TestEnv::AgentId + 1}}, {"NSRID", std::string("NOROWS")},
                      {"SDYF", std::string("202001")}, {"SDXM", std::string("0101")}, {"SRE", std::int64_t{1}}});
    ASSERT_TRUE(db->CommitTrans());
    RefreshNormalPayees();

    auto manager = makeCom<TQWT_YKYJ_Jcfy6wManager>();
    ComPtr<IQWT_YKYJ_Jcfy6wItems> items;
    ASSERT_EQ(manager->LocalDownLoad(items, nullptr), 0) << ErrorText(manager.get());
    EXPECT_EQ(Ids(items.get()), (std::vector<std::string>{"EXACT:1", "LABOUR:1", "SPREAD:1", "JANHIRE:1"}));
    ComPtr<IQWT_YKYJ_Jcfy6wItem> found;
    items->FindByNsrid("LABOUR", found);
    EXPECT_TRUE(found);
    // Candidates only: nothing is stored.
    EXPECT_EQ(QueryText("SELECT COUNT(*) FROM QWT_YKYJ_KC6W"), "0");
}

TEST(Jcfy6wLocalTest, ABrokenTableFailsTheCandidatesWithTheDatabaseMessage) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    env.setMonth("202101");
    AddPayee("P1");
    RefreshNormalPayees();
    env.gzxj->tableName = "QWT_YKYJ_NOSUCHTABLE";
    auto manager = makeCom<TQWT_YKYJ_Jcfy6wManager>();
    ComPtr<IQWT_YKYJ_Jcfy6wItems> items;
    EXPECT_EQ(manager->LocalDownLoad(items, nullptr), -1);
    EXPECT_EQ(ErrorText(manager.get()), DbRefused("no such table: QWT_YKYJ_NOSUCHTABLE"));
    EXPECT_EQ(items->GetCount(), 0);
}

TEST(Jcfy6wLocalTest, PreviousYearMatchesOnlyWhenEveryMonthWasDeclared) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    env.setMonth("202103");
    auto declareAll = [&] {
        env.declare->otherMonths.clear();
        for (int m = 1; m <= 12; ++m) {
            auto info = makeCom<TQWT_DeclareInfo>();
            info->SetSBRC(3);
            env.declare->otherMonths[std::string("2020") + (m < 10 ? "0" : "") + std::to_string(m)] = info;
        }
    };
    auto manager = makeCom<TQWT_YKYJ_Jcfy6wManager>();

    struct Case {
        const char* what;
        const char* month;  // the month changed
        bool drop;          // no record at all, else a record without payees
        bool matched;
    };
    const Case cases[] = {
        {"all twelve", nullptr, false, true},
        {"June without a record", "202006", true, false},
        {"December with no payees", "202012", false, false},
    };
    for (const auto& c : cases) {
        declareAll();
        if (c.month && c.drop) env.declare->otherMonths.erase(c.month);
        if (c.month && !c.drop) env.declare->otherMonths[c.month]->SetSBRC(0);
        bool matched = !c.matched;
        EXPECT_EQ(manager->PreYearHasMatchedData(matched, nullptr), 0) << c.what;
        EXPECT_EQ(matched, c.matched) << c.what;
    }
}

}  // namespace
}  // namespace qwt::wagetax::test
