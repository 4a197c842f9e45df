// What single income types' managers add to the base: the property-transfer totals and their
// cache, the wage manager's guard and recalculation of the annual bonus, the copy of the previous
// month's wages, the code lists and the treaty-rate text.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "kernel/db/sqlbind.h"
#include "kernel/intf/servicefactory.h"
#include "kernel/rendezvous.h"
#include "kernel/intf/nonresitems.h"
#include "kernel/intf/nonresmgr.h"
#include "nonres/core/access.h"
#include "nonres/core/managers/employee_managers.h"
#include "nonres/core/managers/labour_managers.h"
#include "nonres/core/managers/nonlabour_managers.h"
#include "nonres/core/managers/registration.h"
#include "nonres/core/schema.h"
#include "nonres/core/tests/support/nrcategory.h"
#include "nonres/core/tests/support/nrenv.h"

namespace qwt::nonres::test {
namespace {

class TypeManagersTest : public ::testing::Test {
public:
    void SetUp() override {
        QWT_REQUIRE_NRENV();
        db_ = TestEnv::get().db();
        ASSERT_TRUE(db_);
        EnsureNonresSchema(db_.get());
        db_->NewCommand(0, command_);
        // The managers reach one another through the factory: each is registered for this case only
        // (taken back after it), so that the cases after it find the factory as it was.
        ASSERT_TRUE(GetServiceFactory());
        for (int i = 0; i < ManagerKindCount; ++i) {
            const auto kind = static_cast<ManagerKind>(i);
            if (const ServiceClass* cls = PerTypeManagerClass(kind))
                RegisterForTheCase(ManagerServiceOf(kind).iid, cls->create().get());
        }
        SetWageQuery(NewManagerWageQuery());
        clear();
    }
    void TearDown() override {
        if (!command_) return;
        clear();
        SetWageQuery(nullptr);
    }
    void clear() { exec("DELETE FROM QWT_FJM_FLDSDB"), exec("DELETE FROM QWT_FJM_LDSDB"); }
    void exec(const std::string& sql, const BoundValues& values = {}) {
        std::string error;
        ASSERT_TRUE(ExecCommand(command_.get(), sql, values, error)) << sql << ": " << error;
    }
    // One non-labour row of the agent (the environment's unless given) in the month.
    void transferRow(const char* nsrid, const char* sdxm, const char* srehs, const char* month = TestEnv::Month,
                     std::int64_t agent = TestEnv::AgentId) {
        exec("INSERT INTO QWT_FJM_FLDSDB (WYID, KJYWRID, NSRID, SDYF, SDXM, SREHS, YNSE) VALUES (?, ?, ?, ?, ?, ?, ?)",
             {std::string(nsrid) + sdxm + month, agent, std::string(nsrid), std::string(month), std::string(sdxm),
              std::stod(srehs), 1.5});
    }

    ComPtr<IDBMechanism> db_;
    ComPtr<IDBCommand> command_;
};

// A property's value read as an amount.
Currency amountOfProp(IQWT_FJM_TaxItem* r, const char* prop) {
    std::string text;
    r->GetPropValueByName(prop, text);
    return Currency::parse(text).value_or(Currency::fromRaw(-12345));
}

TEST_F(TypeManagersTest, TransferTotalsComeFromTheTableOncePerMonthUntilASave) {
    auto m = makeCom<TQWT_FJM_TaxItemManagerCCZRSD>();
    // A month without rows totals 0.
    EXPECT_EQ(m->GetTotalSRE(), Currency());
    EXPECT_EQ(m->GetTotalRS(), 0);

    transferRow("P1", "0904", "100.25");
    transferRow("P1", "0905", "50.50");
    transferRow("P2", "0901", "1000");                   // not a transfer code
    transferRow("P3", "0999", "7", TestEnv::Month, 99);  // another agent
    transferRow("P4", "0999", "9", "201812");           // another month
    // The empty month was cached: the rows show only after the cache is made stale.
    EXPECT_EQ(m->GetTotalSRE(), Currency());
    m->Reset();
    const int before = m->TotalQueries();
    EXPECT_EQ(m->GetTotalSRE(), money("150.75"));
    EXPECT_EQ(m->GetTotalSRE(), money("150.75"));
    EXPECT_EQ(m->TotalQueries(), before + 1);
    EXPECT_EQ(m->GetTotalRS(), 1);  // one payee with two codes
    EXPECT_EQ(m->GetTotalYNSE(), money("3"));

    // After Reset every total asks again, the last one too.
    m->Reset();
    const int afterReset = m->TotalQueries();
    m->GetTotalYingKJSE();
    EXPECT_EQ(m->TotalQueries(), afterReset + 1);
}

TEST_F(TypeManagersTest, AFailedTransferTotalIsNotKept) {
    auto m = makeCom<TQWT_FJM_TaxItemManagerCCZRSD>();
    transferRow("P1", "0904", "80");
    exec("ALTER TABLE QWT_FJM_FLDSDB RENAME TO QWT_FJM_FLDSDB_AWAY");
    EXPECT_EQ(m->GetTotalSRE(), Currency());
    ComPtr<IErrorInfo> error;
    m->GetErrorInfo(error);
    EXPECT_EQ(error->GetErrorCode(), 1000002);
    std::string text;
    error->GetErrorMsg(text);
    EXPECT_EQ(text, "查询收入信息出错！");
    exec("ALTER TABLE QWT_FJM_FLDSDB_AWAY RENAME TO QWT_FJM_FLDSDB");
    // The failure left nothing behind: the same month asks the table again.
    EXPECT_EQ(m->GetTotalSRE(), money("80"));
}

TEST_F(TypeManagersTest, CodeLists) {
    auto lgh = makeCom<TQWT_FJM_TaxItemManagerLGH>();
    std::string codes;
    EXPECT_EQ(lgh->GetSDXMList(codes), 10);
    EXPECT_EQ(codes, "0701,0702,0703,0704,0705,0706,0707,0799,0708,0709");
    auto lease = makeCom<TQWT_FJM_TaxItemManagerQTCCZL>();
    EXPECT_TRUE(lease->IsSupportSDXM("0801"));
    EXPECT_TRUE(lease->IsSupportSDXM("0899"));
    EXPECT_FALSE(lease->IsSupportSDXM("0800"));
    auto orsd = makeCom<TQWT_FJM_TaxItemManagerORSD>();
    EXPECT_FALSE(orsd->IsSupportSDXM("1007"));
    EXPECT_TRUE(orsd->IsSupportSDXM("1008"));

    auto lwbc = makeCom<TQWT_FJM_TaxItemManagerLWBC>();
    for (auto [given, expected] : {std::pair{"", "0401"}, {"0400", "0401"}, {"0402", "0402"}}) {
        std::string code = given;
        EXPECT_TRUE(lwbc->CheckSDXM(code));
        EXPECT_EQ(code, expected) << given;
    }
}

TEST_F(TypeManagersTest, ATreatyNotClaimedReadsNotClaimed) {
    // Through the column file the manager loads: the grid's and the spreadsheet's text.
    auto m = makeCom<TQWT_FJM_TaxItemManagerTXQSYFSD>();
    ASSERT_EQ(m->Init(), 0);
    ComPtr<IColumnInfos> columns;
    m->GetColumnInfos(columns);
    const int xdsl = columns->IndexOfPropName("XDSL");
    ASSERT_GE(xdsl, 0);
    ComPtr<IQWT_FJM_TaxItem> r;
    m->NewTaxItem(r, "");
    m->SetTextByColumn(r.get(), xdsl, "不享受");
    EXPECT_EQ(amountOfProp(r.get(), "XDSL"), money("-1"));
    std::string text;
    m->GetTextByColumn(r.get(), xdsl, text);
    EXPECT_EQ(text, "不享受");
    m->SetTextByColumn(r.get(), xdsl, "10");
    m->GetTextByColumn(r.get(), xdsl, text);
    EXPECT_NE(text, "不享受");
    EXPECT_NE(text.find("10"), std::string::npos) << text;
}

TEST_F(TypeManagersTest, ACompensationImportedWithoutItsExemptPartTakesUpToThreeAverageWages) {
    // Through the column file the import reads: an exempt income left empty (or 0) becomes the
    // income up to three local annual average wages; one given stays as given.
    testsupport::AnnualAverageWage wage("90000");
    auto m = makeCom<TQWT_FJM_TaxItemManagerJCLDHTYCXBC>();
    ASSERT_EQ(m->Init(), 0);
    ComPtr<IColumnInfos> columns;
    m->GetColumnInfos(columns);
    const int mssd = columns->IndexOfPropName("MSSD");
    ASSERT_GE(mssd, 0);
    struct Case {
        const char* income;
        const char* given;
        const char* exempt;
    } cases[] = {
        {"300000", "", "270000"},          // past three wages: three wages
        {"270000.01", "", "270000"},       // a cent past the edge
        {"270000", "", "270000"},          // on it
        {"200000", "", "200000"},          // between two and three wages: the whole income
        {"269999.99", "0", "269999.99"},   // 0 reads as not given
        {"300000", "1000", "1000"},        // given: kept
    };
    for (const auto& c : cases) {
        ComPtr<IQWT_FJM_TaxItem> r;
        m->NewTaxItem(r, "0108");
        ASSERT_TRUE(r);
        r->SetSRE(money(c.income));
        m->SetTextByColumn(r.get(), mssd, c.given);
        EXPECT_EQ(r->GetMSSD().toString(2), money(c.exempt).toString(2)) << "income " << c.income << ", given \"" << c.given << "\"";
    }
}

TEST_F(TypeManagersTest, PickingALoadedRecordByCode) {
    auto lgh = makeCom<TQWT_FJM_TaxItemManagerLGH>();
    ComPtr<IQWT_FJM_TaxItems> loaded;
    lgh->NewTaxItems(loaded);
    ComPtr<IQWT_FJM_TaxItem> wanted;
    lgh->NewTaxItem(wanted, "0799");
    bool found = true;
    EXPECT_EQ(lgh->DoFilterLoadedList(wanted.get(), loaded.get(), found), 0);  // nothing loaded
    EXPECT_FALSE(found);
    for (const char* code : {"0701", "0799"}) {
        ComPtr<IQWT_FJM_TaxItem> r;
        lgh->NewTaxItem(r, code);
        r->SetBZ(std::string("行") + code);
        loaded->AddTaxItem(r.get());
    }
    EXPECT_EQ(lgh->DoFilterLoadedList(wanted.get(), loaded.get(), found), 0);
    EXPECT_TRUE(found);
    std::string bz;
    wanted->GetBZ(bz);
    EXPECT_EQ(bz, "行0799");

    ComPtr<IQWT_FJM_TaxItem> foreign;
    lgh->NewTaxItem(foreign, "0701");
    foreign->SetSDXM("0801");
    EXPECT_EQ(lgh->DoFilterLoadedList(foreign.get(), loaded.get(), found), -1);
    ComPtr<IErrorInfo> error;
    lgh->GetErrorInfo(error);
    std::string text;
    error->GetErrorMsg(text);
    EXPECT_EQ(text, "【0801】不是有效的利息股息红利所得代码。");
}

// The first line of a report file, and the file removed.
std::string reportOf(IErrorInfo* error) {
    std::string path;
    error->GetErrorMsg(path);
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::filesystem::remove(path);
    return text.str();
}

TEST_F(TypeManagersTest, CopyingThePreviousMonthsWages) {
    auto m = makeCom<TQWT_FJM_TaxItemManagerWJRZCGZXJ>();
    ASSERT_EQ(m->Init(), 0);
    std::string report;
    ComPtr<IErrorInfo> error;
    m->GetErrorInfo(error);

    // The month before the current one is the latest that can be copied from.
    EXPECT_EQ(m->ImportFromPreMonth("201902", report, nullptr, nullptr), -1);
    EXPECT_EQ(error->GetErrorCode(), 2002026);

    // Nothing in the previous month: nothing to offer, nothing done, no report.
    bool has = true;
    ASSERT_EQ(m->HasPreMonthData("201901", has), 0);
    EXPECT_FALSE(has);
    EXPECT_EQ(m->ImportFromPreMonth("201901", report, nullptr, nullptr), 0);
    EXPECT_NE(error->GetErrorCode(), 2);

    // A record of a payee the register does not know is dropped and reported.
    exec("INSERT INTO QWT_FJM_LDSDB (KJYWRID, NSRID, QSRQ, ZZRQ, SDYF, SDXM, KJYF, SRE, WYID) "
         "VALUES (?, 'P-GONE', '2018-12-01', '2018-12-31', '201812', '0102', '201812', 8000, 'W-OLD')",
         {std::int64_t{TestEnv::AgentId}});
    ASSERT_EQ(m->HasPreMonthData("201901", has), 0);
    EXPECT_TRUE(has);
    EXPECT_EQ(m->ImportFromPreMonth("201901", report, nullptr, nullptr), 6);
    EXPECT_EQ(error->GetErrorCode(), 2);
    const std::string text = reportOf(error.get());
    EXPECT_NE(text.find("复制上月数据\r\n===================================================\r\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("成功【0】条，失败【1】条，失败原因：\r\n存在无对应人员的无效数据。\r\n"), std::string::npos) << text;
    const auto rows = QueryRows(db_.get(), "SELECT NSRID FROM QWT_FJM_LDSDB WHERE SDYF = '201901'");
    EXPECT_TRUE(rows.empty());
}

// A payee with an annual bonus of the month whose stored tax (999) no calculation gives, and the
// wage manager's save of one 8,000.00 wage of that payee with the save type; the manager is kept
// for its error information.
std::int32_t saveWageBesideBonus(TypeManagersTest& t, const char* saveType,
                                 ComPtr<TQWT_FJM_TaxItemManagerWJRZCGZXJ>& m);

TEST_F(TypeManagersTest, WagesOfAPayeeWithAnAnnualBonusAreNotDeleted) {
    ComPtr<TQWT_FJM_TaxItemManagerWJRZCGZXJ> m;
    EXPECT_EQ(saveWageBesideBonus(*this, "DELETE", m), -1);
    ComPtr<IErrorInfo> error;
    m->GetErrorInfo(error);
    std::string text;
    error->GetErrorMsg(text);
    EXPECT_NE(text.find("人员 [姓名]：[奖金甲]"), std::string::npos) << text;
    EXPECT_NE(text.find("存在全年一次性奖金数据，请先删除。\r\n"), std::string::npos) << text;
    EXPECT_EQ(QueryRows(db_.get(), "SELECT 1 FROM QWT_FJM_LDSDB WHERE NSRID = 'P-QNJ'").size(), 1u);
}

TEST_F(TypeManagersTest, SavingWagesRecalculatesThePayeesAnnualBonus) {
    ComPtr<TQWT_FJM_TaxItemManagerWJRZCGZXJ> m;
    ASSERT_EQ(saveWageBesideBonus(*this, "INSERT", m), 0);
    const auto rows = QueryRows(db_.get(), "SELECT SDXM, YNSE FROM QWT_FJM_LDSDB WHERE NSRID = 'P-QNJ' ORDER BY SDXM");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].at("SDXM"), "0102");
    EXPECT_EQ(rows[1].at("SDXM"), "0103");
    EXPECT_NE(Currency::parse(rows[1].at("YNSE")), money("999"));
}

std::int32_t saveWageBesideBonus(TypeManagersTest& t, const char* saveType,
                                 ComPtr<TQWT_FJM_TaxItemManagerWJRZCGZXJ>& m) {
    auto payee = NewPayee("P-QNJ", "奖金甲");
    RegisterLookupPayee(payee.get());
    t.exec("INSERT INTO QWT_FJM_LDSDB (KJYWRID, NSRID, QSRQ, ZZRQ, SDYF, SDXM, KJYF, SRE, YNSE, WYID) "
           "VALUES (?, 'P-QNJ', '2019-01-01', '2019-01-31', ?, '0103', '201902', 36000, 999, 'W-QNJ')",
           {std::int64_t{TestEnv::AgentId}, std::string(TestEnv::Month)});
    m = makeCom<TQWT_FJM_TaxItemManagerWJRZCGZXJ>();
    EXPECT_EQ(m->Init(), 0);
    ComPtr<IQWT_FJM_TaxItems> items;
    m->NewTaxItems(items);
    ComPtr<IQWT_FJM_TaxItem> wage;
    m->NewTaxItem(wage, "");
    wage->SetNSRID("P-QNJ");
    wage->SetNsr(payee.get());
    wage->SetSRE(money("8000"));
    EXPECT_EQ(wage->CalcTax(""), 0);
    items->AddTaxItem(wage.get());
    std::string command = std::string("SAVETYPE=") + saveType + ";";
    return m->SaveObjects(items.get(), command, nullptr);
}

}  // namespace
}  // namespace qwt::nonres::test

namespace qwt::nonres::test {
namespace {

TEST_F(TypeManagersTest, EquityIncentiveTakesTheLatestEarlierExerciseOfTheYear) {
    TestEnv::get().setMonths("201903", "201903");
    auto insert = [&](const char* month, const char* sre, const char* ljxqsr, const char* ybtse, const char* ykjse) {
        exec("INSERT INTO QWT_FJM_LDSDB (KJYWRID, NSRID, SDYF, SDXM, SRE, LJXQSR, YBTSE, YKJSE) "
             "VALUES (?, 'P-GQ', ?, '0109', ?, ?, ?, ?)",
             {std::int64_t{TestEnv::AgentId}, std::string(month), std::stod(sre), std::stod(ljxqsr), std::stod(ybtse),
              std::stod(ykjse)});
    };
    auto m = makeCom<TQWT_FJM_TaxItemManagerGPQQXQSR>();
    auto fresh = [&] {
        ComPtr<IQWT_FJM_TaxItem> r;
        m->NewTaxItem(r, "");
        r->SetNSRID("P-GQ");
        return r;
    };
    // No earlier exercise this year (December is another year): both start at 0.
    insert("201812", "500", "0", "50", "0");
    auto first = fresh();
    ASSERT_EQ(m->DoUpdateTaxItemBasicData(first.get(), nullptr, false), 0);
    EXPECT_EQ(queryAs<IQWT_FJM_TaxItemGPQQXQSR>(first.get())->GetLJXQSR(), Currency());
    EXPECT_EQ(first->GetYKJSE(), Currency());

    insert("201901", "1000", "0", "100", "0");
    insert("201902", "2000", "1000", "200", "100");
    auto march = fresh();
    ASSERT_EQ(m->DoUpdateTaxItemBasicData(march.get(), nullptr, false), 0);
    EXPECT_EQ(queryAs<IQWT_FJM_TaxItemGPQQXQSR>(march.get())->GetLJXQSR(), money("3000"));
    EXPECT_EQ(march->GetYKJSE(), money("300"));

    // A record that already carries tax withheld is left as it is.
    auto kept = fresh();
    kept->SetYKJSE(money("5"));
    ASSERT_EQ(m->DoUpdateTaxItemBasicData(kept.get(), nullptr, false), 0);
    EXPECT_EQ(queryAs<IQWT_FJM_TaxItemGPQQXQSR>(kept.get())->GetLJXQSR(), Currency());
}

TEST_F(TypeManagersTest, WhichPayeesATypeTakes) {
    // From the withholding month on the rules apply; before it every payee is taken.
    TestEnv::get().setMonths("201901", "201901");
    auto wage = makeCom<TQWT_FJM_TaxItemManagerWJRZCGZXJ>();
    auto bonus = makeCom<TQWT_FJM_TaxItemManagerQNJ>();
    auto labour = makeCom<TQWT_FJM_TaxItemManagerLWBC>();
    auto author = makeCom<TQWT_FJM_TaxItemManagerGCSD>();
    struct Case {
        TFJMTypedManager* manager;
        const char* sdxm;
        std::int32_t type;  // employment type: 10 employee, 21 insurance salesperson, 22 broker, 23 intern
        const char* refusedOn;  // the property named on refusal; none when taken
    } cases[] = {
        {wage.get(), "0102", 10, nullptr},   {wage.get(), "0102", 23, nullptr},  {wage.get(), "0102", 21, "SFGY"},
        {bonus.get(), "0103", 29, "SFGY"},   {labour.get(), "0401", 10, "SFGY"}, {labour.get(), "0402", 22, "SDXM"},
        {labour.get(), "0403", 22, nullptr}, {labour.get(), "0403", 21, "SDXM"}, {labour.get(), "0401", 22, nullptr},
        {author.get(), "0500", 10, nullptr},
    };
    for (const auto& c : cases) {
        auto payee = NewPayee("P-RULE", "规则甲", "", "208", "E12345678");
        payee->SetRZSGLX(c.type);
        ComPtr<IQWT_FJM_TaxItem> r;
        c.manager->NewTaxItem(r, c.sdxm);
        r->SetSDXM(c.sdxm);
        std::string field;
        const std::int32_t result = c.manager->DoFilterNsr(payee.get(), field, r.get());
        EXPECT_EQ(result, c.refusedOn ? -1 : 0) << c.sdxm << " " << c.type;
        EXPECT_EQ(field, c.refusedOn ? c.refusedOn : "") << c.sdxm << " " << c.type;
    }
    TestEnv::get().setMonths("201902", "201901");
    auto payee = NewPayee("P-RULE", "规则甲", "", "208", "E12345678");
    payee->SetRZSGLX(21);
    std::string field;
    EXPECT_EQ(wage->DoFilterNsr(payee.get(), field, nullptr), 0);
}

TEST_F(TypeManagersTest, SmallRulesOfSingleTypes) {
    // A new auction record starts at 3 % without a voucher; a share transfer keeps the defaults.
    auto transfer = makeCom<TQWT_FJM_TaxItemManagerCCZRSD>();
    ComPtr<IQWT_FJM_TaxItem> auction, shares;
    ASSERT_EQ(transfer->NewTaxItem(auction, "0904"), 0);
    EXPECT_EQ(auction->GetSL(), money("3"));
    ASSERT_EQ(transfer->NewTaxItem(shares, "0905"), 0);
    EXPECT_NE(shares->GetSL(), money("3"));

    // The pension's exempt income follows a batch edit of the income and never falls below a quarter.
    auto pension = makeCom<TQWT_FJM_TaxItemManagerSSDYXSYYLJ>();
    ComPtr<IQWT_FJM_TaxItem> r;
    pension->NewTaxItem(r, "");
    r->SetSRE(money("1000"));
    pension->DoAfterModifyColumn(r.get(), "SRE");
    EXPECT_EQ(r->GetMSSD(), money("250"));
    for (auto [given, kept] : {std::pair{"100", "250"}, {"300", "300"}}) {
        r->SetMSSD(money(given));
        pension->DoAfterModifyColumn(r.get(), "MSSD");
        EXPECT_EQ(r->GetMSSD(), money(kept)) << given;
    }

    // The withdrawn pension item (0708) of the current month blocks a declaration.
    auto lgh = makeCom<TQWT_FJM_TaxItemManagerLGH>();
    transferRow("P1", "0708", "10", "201812");
    transferRow("P1", "0708", "10", TestEnv::Month, 99);
    EXPECT_EQ(lgh->CheckExistSSDYXSYYLJ(), 0);
    transferRow("P1", "0708", "10");
    EXPECT_EQ(lgh->CheckExistSSDYXSYYLJ(), 5);
    ComPtr<IErrorInfo> error;
    lgh->GetErrorInfo(error);
    std::string text;
    error->GetErrorMsg(text);
    EXPECT_EQ(text, "申报数据中存在所得项目【税收递延型商业养老金（已失效）】，不能申报。");
}

}  // namespace
}  // namespace qwt::nonres::test
