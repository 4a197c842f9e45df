// Summarising the month into the declaration record: head and record counts, the five totals
// from each item's detail and result tables, and a record left alone when any step fails.
#include <gtest/gtest.h>

#include <string>

#include "wagetax/core/calc/calcmgr.h"
#include "wagetax/core/tests/support/calcenv.h"

namespace qwt::wagetax::test {

using qwt::testsupport::money;
using qwt::testsupport::TestEnv;

namespace {

// The declaration record as the view last saw it.
void Preset(IQWT_DeclareInfo* info) {
    info->SetSBRS(9);
    info->SetSBRC(9);
    info->SetSRE(money("123.45"));
    info->SetYNSE(money("1"));
    info->SetYINGKJSE(money("2"));
    info->SetYKJSE(money("3"));
    info->SetYBTSE(money("4"));
}

void ExpectPreset(IQWT_DeclareInfo* info) {
    EXPECT_EQ(info->GetSBRS(), 9);
    EXPECT_EQ(info->GetSBRC(), 9);
    EXPECT_EQ(info->GetSRE(), money("123.45"));
    EXPECT_EQ(info->GetYBTSE(), money("4"));
}

// Wages and one-off labour of one payee, annuity, equity incentive, continuous labour and
// low-price housing of four others, and a row of another month.
void InsertMonth(CalcEnv& env) {
    for (const char* id : {"P001", "P002", "P003", "P004", "P005"}) AddPayee(id);
    InsertDetail("QWT_YKYJ_GZXJB", "P001", "0101", {{"SRE", money("10000.10")}});
    InsertResult(kGzxjJsb, "P001", {{"SRE", money("10000.10")}, {"YNSE", money("150.03")},
                                    {"YINGKJSE", money("150.03")}, {"YKJSE", money("50.01")},
                                    {"YBTSE", money("100.02")}});
    InsertDetail("QWT_YKYJ_FGZXJB", "P001", "0401",
                 {{"WYID", std::string("W1")}, {"SRE", money("3000.20")}, {"YKJSE", money("440.04")}});
    InsertResult(kFgzxjJsb, "P001", {{"SDXM", std::string("0401")}, {"WYID", std::string("W1")},
                                     {"YNSE", money("440.04")}, {"YINGKJSE", money("440.04")}, {"YBTSE", money("0")}});
    InsertDetail("QWT_YKYJ_NJLQMXB", "P002", "0110", {{"SRE", money("2000")}});
    InsertResult(kNjlqJsb, "P002", {{"SDXM", std::string("0110")}, {"YNSE", money("60")}, {"YINGKJSE", money("60")},
                                    {"YBTSE", money("60")}});
    InsertDetail("QWT_YKYJ_GRGQJLSRMXB", "P003", "0109",
                 {{"SRE", money("1000.5")}, {"LJSRE", money("500.25")}, {"YKJSE", money("10")}});
    InsertResult(kGqjlJsb, "P003", {{"SDXM", std::string("0109")}, {"YNSE", money("45.02")},
                                    {"YINGKJSE", money("40.02")}, {"YBTSE", money("35.02")}});
    // Continuous labour: its income and withheld tax already stand in the labour detail table.
    InsertDetail("QWT_YKYJ_FGZXJB", "P004", "0402", {{"WYID", std::string("W9")}, {"SRE", money("20000")}});
    InsertResult(kFgzxjLjJsb, "P004", {{"SDXM", std::string("0402")}, {"SRE", money("99999")},
                                       {"YNSE", money("300")}, {"YINGKJSE", money("300")}, {"YKJSE", money("777")},
                                       {"YBTSE", money("300")}});
    InsertDetail("QWT_YKYJ_DWDJXZGSFMXB", "P005", "0113", {{"SRE", money("500")}, {"YKJSE", money("5")}});
    InsertResult(kDwdjxzgsfJsb, "P005", {{"SDXM", std::string("0113")}, {"YNSE", money("15")},
                                         {"YINGKJSE", money("15")}, {"YBTSE", money("10")}});
    InsertRow("QWT_YKYJ_GZXJB", {{"KJYWRID", std::int64_t{TestEnv::AgentId}}, {"SDYF", std::string("201812")},
                                 {"NSRID", std::string("P006")}, {"SDXM", std::string("0101")},
                                 {"SRE", money("7777")}});
    env.gzxj->recordCount = 1;
    env.lwbc->recordCount = 2;
    env.gcsd->recordCount = 3;
    env.njlq->recordCount = 7;  // annuity records are not among the counted
    env.gqjl->recordCount = 1;
    env.dwdjxzgsf->recordCount = 1;
}

TEST(SummaryTest, AnEmptyMonthIsSavedWithZeros) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    Preset(env.declare->info.get());
    auto manager = makeCom<TYKYJTaxCalcManager>();
    ASSERT_TRUE(manager->Summarize(nullptr)) << ErrorText(*manager);
    EXPECT_EQ(env.declare->saves, 1);
    for (IQWT_DeclareInfo* info : {env.declare->info.get(), env.declare->lastSaved.get()}) {
        ASSERT_TRUE(info);
        EXPECT_EQ(info->GetSBRS(), 0);
        EXPECT_EQ(info->GetSBRC(), 0);
        EXPECT_EQ(info->GetSRE(), Currency());
        EXPECT_EQ(info->GetYNSE(), Currency());
        EXPECT_EQ(info->GetYINGKJSE(), Currency());
        EXPECT_EQ(info->GetYKJSE(), Currency());
        EXPECT_EQ(info->GetYBTSE(), Currency());
        EXPECT_EQ(info->GetKJYWRID(), TestEnv::AgentId);
    }
}

TEST(SummaryTest, CountsAndTotalsTakeEachItemFromItsOwnTables) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    InsertMonth(env);
    auto manager = makeCom<TYKYJTaxCalcManager>();
    ASSERT_TRUE(manager->Summarize(nullptr)) << ErrorText(*manager);
    auto* info = env.declare->info.get();
    // P001 has wages and labour and counts once; the annuity payee counts.
    EXPECT_EQ(info->GetSBRS(), 5);
    EXPECT_EQ(info->GetSBRC(), 8);
    // Income: wage result, every labour detail row, annuity, equity with its earlier income, housing.
    EXPECT_EQ(info->GetSRE(), money("37001.05"));
    EXPECT_EQ(info->GetYNSE(), money("1010.09"));
    EXPECT_EQ(info->GetYINGKJSE(), money("1005.09"));
    // Withheld: the continuous-labour result's own figure is not added a second time.
    EXPECT_EQ(info->GetYKJSE(), money("505.05"));
    EXPECT_EQ(info->GetYBTSE(), money("505.04"));
    ASSERT_EQ(env.declare->saves, 1);
    EXPECT_EQ(env.declare->lastSaved->GetSRE(), money("37001.05"));
    EXPECT_EQ(env.declare->lastSaved->GetSBRS(), 5);
}

// The month's income added over the items: the largest total money holds is kept, one past it (or
// a table whose own sum is past it) refuses naming the total and leaves the record as it was.
TEST(SummaryTest, TotalsPastTheRangeOfMoneyRefuseNamingTheTotal) {
    QWT_REQUIRE_TESTENV();
    const std::string refusal = "金额合计超出范围：本月收入额的合计超过了最大范围，请检查！";
    struct Case {
        const char* name;
        const char* secondWage;  // a second wage result of 900,000,000,000,000.00, or none
        const char* annuity;
        bool fits;
    } cases[] = {
        {"the largest total", nullptr, "22337203685477", true},
        {"one past it", nullptr, "22337203685478", false},
        {"a table's own sum past it", "900000000000000", "1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CalcEnv env;
        for (const char* id : {"P001", "P002", "P003"}) AddPayee(id);
        // A wage result stays with its detail row (the summary's clean-up drops a result without one).
        InsertDetail("QWT_YKYJ_GZXJB", "P001", "0101", {{"SRE", money("900000000000000")}});
        InsertResult(kGzxjJsb, "P001", {{"SRE", money("900000000000000")}});
        if (c.secondWage) {
            InsertDetail("QWT_YKYJ_GZXJB", "P003", "0101", {{"SRE", money(c.secondWage)}});
            InsertResult(kGzxjJsb, "P003", {{"SRE", money(c.secondWage)}});
        }
        InsertDetail("QWT_YKYJ_NJLQMXB", "P002", "0110", {{"SRE", money(c.annuity)}});
        Preset(env.declare->info.get());
        auto manager = makeCom<TYKYJTaxCalcManager>();
        const bool done = manager->Summarize(nullptr);
        ASSERT_EQ(done, c.fits) << ErrorText(*manager);
        if (c.fits) {
            EXPECT_EQ(env.declare->info->GetSRE(), money("922337203685477"));
            continue;
        }
        EXPECT_EQ(ErrorText(*manager), refusal);
        EXPECT_EQ(env.declare->saves, 0);
        ExpectPreset(env.declare->info.get());
    }
}

// The pension results' table swapped for one without the tax columns: the clean-up before the
// summary still finds its keys, and only the second sum statement fails.
class TaxColumnsGone {
public:
    TaxColumnsGone() {
        const std::string table = kSsdyxsyyljJsb;
        ok_ = Execute("ALTER TABLE " + table + " RENAME TO " + table + "_AWAY");
        if (ok_) made_ = Execute("CREATE TABLE " + table + " (KJYWRID INTEGER, SDYF TEXT, NSRID TEXT, SDXM TEXT)");
    }
    ~TaxColumnsGone() {
        const std::string table = kSsdyxsyyljJsb;
        if (made_) Execute("DROP TABLE " + table);
        if (ok_) Execute("ALTER TABLE " + table + "_AWAY RENAME TO " + table);
    }
    bool ok() const { return ok_ && made_; }

private:
    bool ok_ = false;
    bool made_ = false;
};

TEST(SummaryTest, AnyFailureLeavesTheDeclarationRecordAsItWas) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    InsertMonth(env);
    {
        SCOPED_TRACE("second sum statement");
        Preset(env.declare->info.get());
        TaxColumnsGone renamed;
        ASSERT_TRUE(renamed.ok());
        auto manager = makeCom<TYKYJTaxCalcManager>();
        EXPECT_FALSE(manager->Summarize(nullptr));
        EXPECT_EQ(manager->errorInfo()->GetErrorCode(), 1);
        // The database's own reason follows the text.
        const std::string told = std::string(kDbFailed) + "原因：";
        EXPECT_EQ(ErrorText(*manager).rfind(told, 0), 0u) << ErrorText(*manager);
        EXPECT_GT(ErrorText(*manager).size(), told.size()) << ErrorText(*manager);
        EXPECT_EQ(env.declare->saves, 0);
        ExpectPreset(env.declare->info.get());
    }
    {
        SCOPED_TRACE("saving");
        env.declare->saveResult = 1;
        auto manager = makeCom<TYKYJTaxCalcManager>();
        EXPECT_FALSE(manager->Summarize(nullptr));
        EXPECT_EQ(env.declare->saves, 1);
        EXPECT_EQ(ErrorText(*manager), "保存申报信息失败");
        ExpectPreset(env.declare->info.get());
        env.declare->saveResult = 0;
    }
    {
        SCOPED_TRACE("no new record");
        env.declare->newInfoFails = true;
        auto manager = makeCom<TYKYJTaxCalcManager>();
        EXPECT_FALSE(manager->Summarize(nullptr));
        EXPECT_EQ(ErrorText(*manager), "创建申报信息失败");
        EXPECT_EQ(env.declare->saves, 1);
        ExpectPreset(env.declare->info.get());
    }
}

}  // namespace
}  // namespace qwt::wagetax::test
