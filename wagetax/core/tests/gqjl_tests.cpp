// The equity-incentive record: income by apportionment formula, its checks with their texts, and
// the amounts it takes over from the earlier months of the year.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "testing/support/checks.h"
#include "testing/support/env.h"
#include "wagetax/core/records/category_manager.h"
#include "wagetax/core/records/schema.h"
#include "wagetax/core/records/taxitem_gqjl.h"
#include "wagetax/core/tests/support/fakes.h"

namespace qwt::wagetax::test {

using qwt::testsupport::describe;
using qwt::testsupport::entries;
using qwt::testsupport::Entry;
using qwt::testsupport::exec;
using qwt::testsupport::messages;
using qwt::testsupport::money;
using qwt::testsupport::NewPayee;
using qwt::testsupport::setApportionment;
using qwt::testsupport::TestEnv;

namespace {

using Entries = std::vector<Entry>;

constexpr const char* kYearIncome = "[本年累计其他]不能大于[本月股权激励收入]+[本年累计股权激励收入（不含本月）]，请检查。";
constexpr const char* kTaxFree =
    "[本年累计免税收入]不能大于[本月股权激励收入]+[本年累计股权激励收入（不含本月）]，请检查。";
constexpr const char* kRemark = "根据政策要求，填写[本年累计其他]项，需在备注中写明具体扣除项目名称。";
constexpr const char* kTotal = "项目[收入总额]不能小于等于零，请检查。";
constexpr const char* kDays = "项目[收入所属工作期间公历天数]必须大于0";
constexpr const char* kDaysOfDetail = "录入的明细中项目[收入所属工作期间公历天数]必须大于0";

class GqjlTest : public ::testing::Test {
protected:
    void SetUp() override {
        QWT_REQUIRE_TESTENV();
        doubles_ = std::make_unique<ManagerDoubles>();
    }
    void TearDown() override {
        doubles_.reset();
        if (!TestEnv::get().ok()) return;
        auto db = TestEnv::get().db();
        EnsureWagetaxSchema(db.get());
        for (const char* table : {"QWT_YKYJ_GRGQJLSRMXB", "QWT_YKYJ_GRGQJLSRJSB"})
            exec(std::string("DELETE FROM ") + table + " WHERE NSRID LIKE 'GQT%'");
        exec("DROP TABLE IF EXISTS QWT_TEST_GQJL_OTHER");
    }

    // A record of the environment's agent and month for payee `nsrid`.
    ComPtr<TQWT_YKYJ_TaxItemGQJL> record(const std::string& nsrid = "GQT001") {
        auto r = makeCom<TQWT_YKYJ_TaxItemGQJL>();
        r->SetKJYWRID(TestEnv::AgentId);
        r->SetSDYF(TestEnv::Month);
        r->SetSDXM("0109");
        auto payee = NewPayee(nsrid, "李四");
        r->SetNSRID(nsrid);
        r->SetNsrItem(payee.get());
        return r;
    }

    // One detail row of a payee's month.
    static void addDetail(const std::string& nsrid, const std::string& sdyf, const char* sre, const char* ljsre,
                          const char* ykjse, std::int32_t agent = TestEnv::AgentId,
                          const std::string& table = "QWT_YKYJ_GRGQJLSRMXB") {
        auto db = TestEnv::get().db();
        EnsureWagetaxSchema(db.get());
        exec(
             "INSERT INTO " + table +
                 " (KJYWRID, NSRID, SDYF, SDXM, SRE, LJSRE, YKJSE) VALUES (?, ?, ?, '0109', ?, ?, ?)",
             [&](IDBCommand* c) {
                 c->BindInt64(1, agent);
                 c->BindText(2, nsrid);
                 c->BindText(3, sdyf);
                 c->BindText(4, sre);
                 c->BindText(5, ljsre);
                 c->BindText(6, ykjse);
             });
    }

    // One result row of a payee's month.
    static void addResult(const std::string& nsrid, const std::string& sdyf, const char* ybtse,
                          std::int32_t agent = TestEnv::AgentId) {
        auto db = TestEnv::get().db();
        EnsureWagetaxSchema(db.get());
        exec(
             "INSERT INTO QWT_YKYJ_GRGQJLSRJSB (KJYWRID, NSRID, SDYF, SDXM, YBTSE) VALUES (?, ?, ?, '0109', ?)",
             [&](IDBCommand* c) {
                 c->BindInt64(1, agent);
                 c->BindText(2, nsrid);
                 c->BindText(3, sdyf);
                 c->BindText(4, ybtse);
             });
    }

    // The declaration manager on May 2019 and the system's income month May too.
    void useMay() {
        doubles_->declare->sdyf = "201905";
        TestEnv::get().setMonths("201906", "201905");
    }

    std::unique_ptr<ManagerDoubles> doubles_;
};

TEST_F(GqjlTest, CalcDerivesTheIncomeByTheFormulaRule) {
    struct Case {
        const char* sygs;
        const char* jnts;
        const char* jwts;
        const char* jnzf;
        const char* jwzf;
        const char* sre;  // the result; the entered income is 777.77
    } cases[] = {
        // A: domestic days' share of the domestic payment.
        {"0", "10", "20", "3000", "0", "1000"},
        {"4", "10", "20", "3000", "999", "1000"},
        {"0", "0", "0", "3000", "0", "0"},
        {"0", "1", "2", "100", "0", "33.33"},
        // B: domestic days' share of all payments.
        {"2", "10", "20", "1000", "2000", "1000"},
        {"6", "10.5", "20", "1000", "2000", "1032.79"},
        {"6", "0", "0", "1000", "2000", "0"},
        // C: all payments less the foreign days' share of the foreign payment.
        {"3", "10", "20", "1000", "2000", "1666.67"},
        {"5", "10", "20", "1000", "2000", "1666.67"},
        {"3", "10", "20", "0", "0", "0"},
        {"5", "0", "0", "1000", "2000", "0"},
        // D: the domestic payment whatever the days.
        {"1", "0", "0", "1234.56", "5000", "1234.56"},
        // No rule: the income stays as entered.
        {"7", "10", "20", "3000", "0", "777.77"},
        {"8", "10", "20", "3000", "0", "777.77"},
        {"", "10", "20", "3000", "0", "777.77"},
        {"9", "10", "20", "3000", "0", "777.77"},
    };
    for (const auto& c : cases) {
        auto r = record();
        r->SetSRE(money("777.77"));
        setApportionment(*r, c);
        r->Calc("");
        EXPECT_EQ(r->GetSRE(), money(c.sre)) << "SYGS " << c.sygs << " days " << c.jnts << "/" << c.jwts;
    }
}

TEST_F(GqjlTest, AccumulatedAmountChecksListTheirTextsInOrder) {
    struct Case {
        const char* name;
        const char* sre;
        const char* ljsre;
        const char* mssd;
        const char* qt;
        const char* bz;
        Entries expected;
    } cases[] = {
        {"valid", "600", "400", "1000", "1000", "企业年金", {}},
        {"negative earlier income also lowers the year", "0", "-0.01", "0", "0", "",
         {{"LJSRE", "[本年累计股权激励收入（不含本月）]不能小于零，请检查。"}, {"MSSD", kTaxFree}, {"QT", kYearIncome}}},
        {"tax-free above the year", "100", "0", "100.01", "0", "", {{"MSSD", kTaxFree}}},
        {"negative other", "100", "0", "0", "-1", "", {{"QT", "项目[本年累计其他]不能小于零！"}}},
        {"other above the bound, no remark", "100", "0", "0", "10000000000000", "",
         {{"QT", "项目[本年累计其他]数据超过了最大范围，请检查！"}, {"BZ", kRemark}, {"QT", kYearIncome}}},
        {"other without remark", "600", "400", "0", "1", "", {{"BZ", kRemark}}},
        {"other at the year's income", "600", "400", "0", "1000", "x", {}},
        {"other one cent above", "600", "400", "0", "1000.01", "x", {{"QT", kYearIncome}}},
    };
    for (const auto& c : cases) {
        auto r = record();
        r->SetSRE(money(c.sre));
        r->SetLJSRE(money(c.ljsre));
        r->SetMSSD(money(c.mssd));
        r->SetQT(money(c.qt));
        r->SetBZ(c.bz);
        const int result = r->Verify("");
        const Entries got = entries(r.get());
        EXPECT_EQ(got, c.expected) << c.name << "\n" << describe(got);
        EXPECT_EQ(result, c.expected.empty() ? 0 : -1) << c.name;
    }
}

TEST_F(GqjlTest, ApportionmentChecksRunOnlyUnderAFormulaThatApportions) {
    struct Case {
        const char* sygs;
        const char* jnts;
        const char* jwts;
        const char* jnzf;
        const char* jwzf;
        Entries expected;
    } cases[] = {
        {"0", "10", "20", "3000", "0", {}},
        {"1", "10.5", "0.5", "100", "0", {}},
        {"0", "10", "20", "0", "0", {{"JNZF", kTotal}, {"JWZF", kTotal}}},
        // No working days at all: two entries on the day fields and one on the income.
        {"2", "0", "0", "100", "0", {{"JNTS", kDays}, {"JWTS", kDays}, {"SRE", kDaysOfDetail}}},
        {"3", "-1", "31", "-5", "10", {{"JNTS", "项目[境内天数]必须大于等于0"}, {"JNZF", "项目[境内支付]必须大于等于0"}}},
        {"5", "31", "-1", "10", "-1", {{"JWTS", "项目[境外天数]必须大于等于0"}, {"JWZF", "项目[境外支付]必须大于等于0"}}},
        {"4", "10.25", "20", "100", "0", {{"JNTS", "项目[境内工作天数]只能为0.5的倍数，请检查！"}}},
        {"6", "10", "0.75", "100", "0", {{"JWTS", "项目[境外工作天数]只能为0.5的倍数，请检查！"}}},
        // An unknown code is checked like a formula.
        {"9", "0", "0", "0", "0",
         {{"JNZF", kTotal}, {"JWZF", kTotal}, {"JNTS", kDays}, {"JWTS", kDays}, {"SRE", kDaysOfDetail}}},
        // Residents and six-year payees, and no formula, skip the checks even with nothing filled.
        {"7", "0", "0", "0", "0", {}},
        {"8", "-1", "0.25", "-1", "0", {}},
        {"", "0", "0", "0", "0", {}},
    };
    for (const auto& c : cases) {
        auto r = record();
        r->SetSRE(money("100"));
        setApportionment(*r, c);
        const int result = r->Verify("3");
        const Entries got = entries(r.get());
        EXPECT_EQ(got, c.expected) << "SYGS " << c.sygs << " days " << c.jnts << "/" << c.jwts << "\n"
                                   << describe(got);
        EXPECT_EQ(result, c.expected.empty() ? 0 : -1) << c.sygs;
        for (const auto& e : messages(r.get())) {
            EXPECT_EQ(e["RowId"], "3");
            EXPECT_EQ(e["Type"], "Error");
        }
    }
}

TEST_F(GqjlTest, OwnChecksFollowTheCommonOnesInOneList) {
    auto r = makeCom<TQWT_YKYJ_TaxItemGQJL>();  // no payee: the common check fails first
    r->SetSDXM("0109");
    r->SetSRE(money("-1"));
    r->SetLJSRE(money("1"));
    r->SetQT(money("-2"));
    r->SetSYGS("0");
    r->SetJNTS(money("1"));
    r->SetJNZF(money("1"));
    EXPECT_EQ(r->Verify(""), -1);
    const nlohmann::json expected = nlohmann::json::parse(R"([
      {"PropName":"XM","RowId":"-1","ErrorMsg":"纳税人信息不全，系统不能保存，请检查。","Type":"Error"},
      {"PropName":"SRE","RowId":"-1","ErrorMsg":"收入不能小于零，请检查。","Type":"Error"},
      {"PropName":"QT","RowId":"-1","ErrorMsg":"项目[本年累计其他]不能小于零！","Type":"Error"}])");
    EXPECT_EQ(messages(r.get()), expected);
    // A second run starts afresh.
    r->SetSRE(money("1"));
    r->SetQT(Currency());
    r->SetNSRID("GQT001");
    r->SetNsrItem(NewPayee("GQT001", "李四").get());
    EXPECT_EQ(r->Verify(""), 0);
    EXPECT_EQ(messages(r.get()).size(), 0u);
}

TEST_F(GqjlTest, DerivedValuesPropertiesAndCopy) {
    auto r = record();
    r->SetQT(money("500"));
    r->SetLJSRE(money("1200.5"));
    r->SetSYGS("3");
    r->SetJNTS(money("10.5"));
    r->SetJWTS(money("20"));
    r->SetJNZF(money("1000"));
    r->SetJWZF(money("2000.01"));
    EXPECT_EQ(r->GetGZTS(), money("30.5"));
    EXPECT_EQ(r->GetSRZE(), money("3000.01"));
    // The record has no deductions of its own: both totals stay 0 whatever QT holds.
    EXPECT_EQ(r->GetKCJJCHJ(), Currency());
    EXPECT_EQ(r->GetQTJE(), Currency());
    std::string text;
    r->GetPropValueByName("KCJJCHJ", text);
    EXPECT_EQ(text, "0.00");
    r->GetPropValueByName("QTJE", text);
    EXPECT_EQ(text, "0.00");
    r->GetPropValueByName("GZTS", text);
    EXPECT_EQ(text, "30.50");
    r->GetPropValueByName("SRZE", text);
    EXPECT_EQ(text, "3000.01");

    auto copy = makeCom<TQWT_YKYJ_TaxItemGQJL>();
    copy->CopyFrom(r.get());
    std::string sygs;
    copy->GetSYGS(sygs);
    EXPECT_EQ(sygs, "3");
    EXPECT_EQ(copy->GetLJSRE(), money("1200.5"));
    EXPECT_EQ(copy->GetQT(), money("500"));
    EXPECT_EQ(copy->GetGZTS(), money("30.5"));
    EXPECT_EQ(copy->GetSRZE(), money("3000.01"));
    // Reached through its interface by GUID.
    ComPtr<IQWT_YKYJ_TaxItem> base(r.get());
    auto asItem = base.as<IQWT_YKYJ_TaxItemGQJL>();
    ASSERT_TRUE(asItem);
    EXPECT_EQ(asItem->GetJWZF(), money("2000.01"));
}

TEST_F(GqjlTest, EarlierIncomeComesFromTheLatestEarlierMonthOfTheYear) {
    useMay();
    const std::string payee = "GQT'01";  // a quote in the id is data, not SQL
    addDetail(payee, "201812", "9000", "90000", "0");   // last year
    addDetail(payee, "201902", "100", "0", "0");
    addDetail(payee, "201904", "300.25", "1000.5", "0");  // the latest earlier month
    addDetail(payee, "201905", "7000", "7000", "0");      // the current month
    addDetail("GQT002", "201904", "5555", "5555", "0");     // another payee
    addDetail(payee, "201904", "8888", "8888", "0", 13);  // another agent

    auto r = record(payee);
    r->SetLJSRE(money("1"));
    r->LoadPreMonthLJSRE();
    EXPECT_EQ(r->GetLJSRE(), money("1300.75"));

    // Nothing earlier in the year: the value stays.
    auto none = record("GQT003");
    addDetail("GQT003", "201812", "100", "100", "0");
    none->SetLJSRE(money("42"));
    none->LoadPreMonthLJSRE();
    EXPECT_EQ(none->GetLJSRE(), money("42"));

    // January has no earlier month at all.
    doubles_->declare->sdyf = "201901";
    TestEnv::get().setMonths("201902", "201901");
    auto january = record(payee);
    january->SetLJSRE(money("5"));
    january->LoadPreMonthLJSRE();
    EXPECT_EQ(january->GetLJSRE(), money("5"));
}

TEST_F(GqjlTest, EarlierIncomeReadsTheTableTheItemManagerNames) {
    useMay();
    auto db = TestEnv::get().db();
    EnsureWagetaxSchema(db.get());
    exec("CREATE TABLE QWT_TEST_GQJL_OTHER AS SELECT * FROM QWT_YKYJ_GRGQJLSRMXB WHERE 0");
    addDetail("GQT010", "201903", "10", "20", "0", TestEnv::AgentId, "QWT_TEST_GQJL_OTHER");
    addDetail("GQT010", "201903", "1", "2", "0");

    doubles_->gqjl->tableName = "QWT_TEST_GQJL_OTHER";
    auto r = record("GQT010");
    r->LoadPreMonthLJSRE();
    EXPECT_EQ(r->GetLJSRE(), money("30"));

    // Without an item manager the detail table of the item is read.
    doubles_->remove(static_cast<int>(YkyjManagerKind::GQJL));
    r->SetLJSRE(Currency());
    r->LoadPreMonthLJSRE();
    EXPECT_EQ(r->GetLJSRE(), money("3"));

    // A table that does not exist fails the query: the value stays.
    doubles_.reset();
    doubles_ = std::make_unique<ManagerDoubles>();
    doubles_->declare->sdyf = "201905";
    doubles_->gqjl->tableName = "QWT_TEST_GQJL_MISSING";
    r->SetLJSRE(money("7"));
    r->LoadPreMonthLJSRE();
    EXPECT_EQ(r->GetLJSRE(), money("7"));
}

// The year starts in January of the declaration manager's month; the earlier months end before
// the system's income month, which need not be the declaration manager's.
TEST_F(GqjlTest, EarlierMonthsRunFromJanuaryOfTheDeclarationYearToTheSystemMonth) {
    const std::string payee = "GQT030";
    addDetail(payee, "201812", "1", "1", "0");
    addResult(payee, "201812", "1");
    addDetail(payee, "201903", "10", "20", "4");
    addResult(payee, "201903", "5");
    addDetail(payee, "201904", "100", "200", "40");
    addResult(payee, "201904", "50");
    addDetail(payee, "201912", "1000", "2000", "400");
    addResult(payee, "201912", "500");
    struct Case {
        const char* declared;
        const char* systemMonth;
        const char* ljsre;  // "" keeps the entered 7
        const char* ykjse;  // "" keeps the entered 7
    } cases[] = {
        {"201905", "201904", "30", "9"},       // April itself is not earlier
        {"201905", "201905", "300", "90"},     // April is the latest earlier month
        {"201905", "202001", "3000", "900"},   // December counts: the year is the declaration's
        {"202001", "202001", "", ""},          // a new year: nothing of 2019 counts
        {"201904", "201903", "", ""},          // before March nothing in 2019
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.declared) + " / " + c.systemMonth);
        doubles_->declare->sdyf = c.declared;
        TestEnv::get().setMonths(c.systemMonth, c.systemMonth);
        auto r = record(payee);
        r->SetLJSRE(money("7"));
        r->SetYKJSE(money("7"));
        r->LoadPreMonthLJSRE();
        r->LoadPreMonthYKJSE();
        EXPECT_EQ(r->GetLJSRE(), money(*c.ljsre ? c.ljsre : "7"));
        EXPECT_EQ(r->GetYKJSE(), money(*c.ykjse ? c.ykjse : "7"));
    }
}

TEST_F(GqjlTest, EarlierTaxAddsTheLatestResultToWhatWasWithheldBefore) {
    useMay();
    const std::string payee = "GQT020";
    addResult(payee, "201812", "999");
    addResult(payee, "201902", "10");
    addResult(payee, "201903", "25.5");  // the latest earlier result
    addResult(payee, "201905", "500");   // the current month
    addDetail(payee, "201903", "100", "0", "40.25");
    addResult(payee, "201903", "777", 13);  // another agent

    auto r = record(payee);
    r->SetYKJSE(money("1"));
    r->LoadPreMonthYKJSE();
    EXPECT_EQ(r->GetYKJSE(), money("65.75"));

    // A result without its detail row counts the result alone.
    addResult("GQT021", "201904", "12.34");
    auto lone = record("GQT021");
    lone->LoadPreMonthYKJSE();
    EXPECT_EQ(lone->GetYKJSE(), money("12.34"));

    // No earlier result in the year: the value stays.
    addResult("GQT022", "201812", "50");
    auto none = record("GQT022");
    none->SetYKJSE(money("3"));
    none->LoadPreMonthYKJSE();
    EXPECT_EQ(none->GetYKJSE(), money("3"));
}

}  // namespace
}  // namespace qwt::wagetax::test
