// The annual-bonus, annuity and equity-incentive managers against the environment's database:
// their tables, column files, item condition and month totals; every column their statements
// write, read back; the annuity's month key, single save and receiving texts; the equity
// incentives' cumulative income in the totals and the declaration sub-table.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kernel/info/progress.h"
#include "kernel/intf/ykyjitems.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/format.h"
#include "testing/support/checks.h"
#include "testing/support/env.h"
#include "wagetax/core/managers/gqjl_manager.h"
#include "wagetax/core/managers/njlq_manager.h"
#include "wagetax/core/managers/qnj_manager.h"
#include "wagetax/core/records/category_manager.h"
#include "kernel/rules/hostfuncs.h"
#include "wagetax/core/records/schema.h"
#include "wagetax/core/records/taxitems.h"
#include "wagetax/core/tests/support/taxitems.h"
#include "wagetax/core/units.h"
#include "wagetax/core/tests/support/fakes.h"
#include "wagetax/core/tests/support/itemmgr.h"

namespace qwt::wagetax::test {

using namespace qwt::testsupport;

namespace bonus_cases {  // named: batched compilation puts other files beside this one

using Row = TextRow;

// The detail tables of the three items, then their result tables. Tests here write to both groups,
// so a table added to a test belongs in this list or its rows will reach the next test.
constexpr const char* kTables[] = {"QWT_YKYJ_QNJMXB",   "QWT_YKYJ_NJLQMXB",   "QWT_YKYJ_GRGQJLSRMXB",
                                   "QWT_YKYJ_QNJMXJSB", "QWT_YKYJ_NJLQJSB", "QWT_YKYJ_GRGQJLSRJSB"};

enum class Kind { QNJ, NJLQ, GQJL };

// Returns the base that the three managers share, so one test body can run over all kinds. What
// only one of them offers is reached with as<>() on its interface.
ComPtr<TQWT_YKYJ_OwnTableItemManager> makeManager(Kind kind) {
    switch (kind) {
        case Kind::QNJ: return makeCom<TQWT_YKYJ_TaxItemManagerQNJ>();
        case Kind::NJLQ: return makeCom<TQWT_YKYJ_TaxItemManagerNJLQ>();
        case Kind::GQJL: return makeCom<TQWT_YKYJ_TaxItemManagerGQJL>();
    }
    // Reached only by a value outside the enum. The empty pointer satisfies the return type.
    return {};
}

// Fixture for the three managers on the environment's real database, with doubles for the managers
// around them. Helpers go both ways: record() and save() write through a manager and stored()
// looks at the raw row, while seed() writes raw rows that load() or the totals then read through a
// manager.
class BonusManagerTest : public ::testing::Test {
protected:
    // The order matters: the schema must exist before clean() can delete from its tables, and the
    // doubles must be in place before a test makes a manager that asks for them.
    void SetUp() override {
        QWT_REQUIRE_TESTENV();
        db_ = TestEnv::get().db();
        ASSERT_TRUE(db_);
        EnsureWagetaxSchema(db_.get());
        clean();
        doubles_ = std::make_unique<ManagerDoubles>();
        sbcb_ = &SBCBDouble();
    }
    // GoogleTest calls this even when SetUp stopped early, so without a database there is nothing
    // to undo. The trigger is dropped here as well, because one left behind by an interrupted test
    // would refuse every later update of the annuity table.
    void TearDown() override {
        if (!db_) return;
        exec("DROP TRIGGER IF EXISTS annuity_refuse");
        clean();
    }
    void clean() {
        for (const char* table : kTables) exec(std::string("DELETE FROM ") + table);
    }

    std::vector<Row> rows(const std::string& sql) { return QueryRows(db_.get(), sql); }
    // The one stored row of a payee in a table (the test fails when there is not exactly one).
    Row stored(const std::string& table, const std::string& nsrid) {
        auto found = rows(Format("SELECT * FROM %s WHERE NSRID='%s'", table, nsrid));
        EXPECT_EQ(found.size(), 1u) << table << " " << nsrid;
        // The wrong count is already recorded as a failure. An empty row lets the caller go on
        // comparing columns instead of reading past the end of the list.
        return found.empty() ? Row{} : found[0];
    }
    // Code and text of the manager's latest error as a pair, so a test can compare both at once.
    // Read it before the next call on the manager, which may replace it.
    std::pair<std::int32_t, std::string> error(TQWT_YKYJ_TaxItemManager* manager) {
        ComPtr<IErrorInfo> e;
        manager->GetErrorInfo(e);
        std::string msg;
        e->GetErrorMsg(msg);
        return {e->GetErrorCode(), msg};
    }
    // A new record of the manager's item for a payee, with an income.
    ComPtr<IQWT_YKYJ_TaxItem> record(TQWT_YKYJ_OwnTableItemManager* manager, const std::string& nsrid,
                                     const char* sre) {
        // The item code comes from the manager itself, so the same helper makes a bonus, annuity
        // or equity record. The payee's id doubles as the name, and the months are those the
        // manager fills in.
        std::string sdxm;
        manager->GetSDXM(sdxm);
        ComPtr<IQWT_YKYJ_TaxItem> r;
        EXPECT_EQ(manager->NewTaxItem(r, sdxm), 0);
        if (!r) return r;
        r->SetNSRID(nsrid);
        r->SetXM(nsrid);
        r->SetSRE(money(sre));
        return r;
    }
    // Saves through the list path, with the save type given in the option text, for example
    // "SAVETYPE=UPDATE;". The records are passed as plain pointers, so the caller's ComPtr has to
    // outlive the call.
    std::int32_t save(TQWT_YKYJ_OwnTableItemManager* manager, std::initializer_list<IQWT_YKYJ_TaxItem*> records,
                      const char* saveType) {
        ComPtr<IQWT_YKYJ_TaxItems> items;
        manager->NewTaxItems(items);
        for (auto* r : records) items->AddTaxItem(r);
        return manager->SaveObjects(items.get(), Format("SAVETYPE=%s;", saveType), nullptr);
    }
    // The loaded record of a payee of the current month.
    ComPtr<IQWT_YKYJ_TaxItem> load(TQWT_YKYJ_OwnTableItemManager* manager, const std::string& nsrid) {
        // Loads the whole month and searches it by payee id. A failed load reports the manager's
        // own text, and the test on items in the loop covers a load that returned no list.
        ComPtr<IQWT_YKYJ_TaxItems> items;
        EXPECT_EQ(manager->LoadObjects(items, true, nullptr, nullptr, nullptr, false), 0) << error(manager).second;
        for (int i = 0; items && i < items->GetCount(); ++i) {
            ComPtr<IQWT_YKYJ_TaxItem> r;
            items->GetTaxItem(i, r);
            std::string id;
            r->GetNSRID(id);
            if (id == nsrid) return r;
        }
        ADD_FAILURE() << "no record of " << nsrid;
        return {};
    }
    // Amounts come back as text with two decimals ("6000.00"), unlike the raw rows of stored(),
    // where the same amount reads "6000". Expected values have to follow the helper they are
    // compared with.
    std::string prop(IQWT_YKYJ_TaxItem* r, const std::string& name) {
        std::string text;
        r->GetPropValueByName(name, text);
        return text;
    }
    // Detail rows written straight to a table: agent, month, payee, item and the named columns.
    void seed(const std::string& table, const std::string& nsrid, const std::string& sdxm,
              const std::map<std::string, std::string>& columns, const std::string& sdyf = "201901") {
        // Column values go into the statement as they are written, so text needs its own quotes
        // ("'2019-01-01'") while numbers stand bare. Names and values grow in step, which keeps
        // each value under its column.
        std::string names = "KJYWRID, SDYF, NSRID, SDXM", values = Format("%d, '%s', '%s', '%s'", TestEnv::AgentId, sdyf,
                                                                              nsrid, sdxm);
        for (const auto& [name, value] : columns) {
            names += ", " + name;
            values += ", " + value;
        }
        exec(Format("INSERT INTO %s (%s) VALUES (%s)", table, names, values));
    }

    ComPtr<IDBMechanism> db_;
    // Held by pointer so that a test can drop the doubles before its end, as the category-manager
    // test does to reach the real constructors.
    std::unique_ptr<ManagerDoubles> doubles_;
    // Points to the double of the declaration sub-table and does not own it. Tests read refreshed
    // rows and the number of saves from it, and set saveResult to make a refresh fail.
    FakeSBCBManager* sbcb_ = nullptr;
};

// ---- what tells the three items apart --------------------------------------------------------

struct FactsCase {
    Kind kind;
    const char* table;
    const char* sdxm;
    const char* caption;
};
constexpr FactsCase kFacts[] = {
    {Kind::QNJ, "QWT_YKYJ_QNJMXB", "0103", "全年一次性奖金收入"},
    {Kind::NJLQ, "QWT_YKYJ_NJLQMXB", "0110", "年金领取"},
    {Kind::GQJL, "QWT_YKYJ_GRGQJLSRMXB", "0109", "个人股权激励收入"},
};

// The detail table's name is also the name of the column file, and with "BG" added that of a
// second table, so one name per item drives all three expectations. The item condition carries a
// placeholder and hands over the code separately as a bound value.
TEST_F(BonusManagerTest, EachItemNamesItsTablesCodeConditionAndColumnFile) {
    for (const auto& c : kFacts) {
        SCOPED_TRACE(c.table);
        auto manager = makeManager(c.kind);
        std::string text;
        manager->GetTableName(text);
        EXPECT_EQ(text, c.table);
        manager->GetBGTableName(text);
        EXPECT_EQ(text, std::string(c.table) + "BG");
        manager->GetColumnInfoName(text);
        EXPECT_EQ(text, c.table);
        manager->GetSDXM(text);
        EXPECT_EQ(text, c.sdxm);
        manager->GetSDXMMC(text);
        EXPECT_EQ(text, c.caption);
        EXPECT_TRUE(manager->IsMySDXM(c.sdxm));
        // 0101 belongs to none of the three items. Other tests here use it as well, for rows and
        // records that must be ignored or refused.
        EXPECT_FALSE(manager->IsMySDXM("0101"));
        std::string condition;
        BoundValues values;
        manager->GetSDXMCondition(condition, values);
        EXPECT_EQ(condition, "AND SDXM=?");
        EXPECT_EQ(values, BoundValues{std::string(c.sdxm)});
        // The column file of the item is found and read.
        ASSERT_EQ(manager->Init(), 0) << error(manager.get()).second;
        ComPtr<IColumnInfos> columns;
        manager->GetColumnInfos(columns);
        EXPECT_GE(columns->IndexOfPropName("SRE"), 0);
        // Records carry no unique id: one per payee, item and period.
        auto r = record(manager.get(), "P1", "1");
        ASSERT_TRUE(r);
        r->GetWYID(text);
        EXPECT_EQ(text, "");
    }
}

// Registers the managers the way the program does, through the unit's init, and then asks the
// category manager for each. One unit serves all three items.
TEST_F(BonusManagerTest, TheUnitMakesEachManagerForTheCategoryManager) {
    // Static so that the lambda can use it without a capture, and cleared first because a static
    // keeps its content when the test is repeated in one process.
    static std::vector<ServiceUnit> units;
    units.clear();
    AddBonusManagerUnits([](const ServiceUnit& unit) { units.push_back(unit); });
    ASSERT_EQ(units.size(), 1u);
    doubles_.reset();  // the doubles leave every kind without a constructor
    units[0].init();
    auto category = makeCom<TQWT_YKYJ_CategoryManager>();
    ComPtr<IQWT_YKYJ_TaxItemManagerQNJ> qnj;
    ComPtr<IQWT_YKYJ_TaxItemManagerNJLQ> njlq;
    ComPtr<IQWT_YKYJ_TaxItemManagerGQJL> gqjl;
    category->GetQNJManager(qnj);
    category->GetNJLQManager(njlq);
    category->GetGQJLManager(gqjl);
    std::string table;
    ASSERT_TRUE(qnj && njlq && gqjl);
    qnj->GetTableName(table);
    EXPECT_EQ(table, "QWT_YKYJ_QNJMXB");
    njlq->GetTableName(table);
    EXPECT_EQ(table, "QWT_YKYJ_NJLQMXB");
    gqjl->GetTableName(table);
    EXPECT_EQ(table, "QWT_YKYJ_GRGQJLSRMXB");
    // The views tell the equity-incentive manager by its own interface.
    EXPECT_FALSE(qnj.as<IQWT_YKYJ_TaxItemManagerGQJL>());
    // The counterpart of init above. Both calls undo at the end what this test set up globally,
    // after the last use of the managers.
    units[0].final();
    ReleaseCategoryManagers();
}

// The month's totals: income only of records with a calculation result (for equity incentives
// with what earlier months carried), tax sums of the result table, both for the item's code only.
TEST_F(BonusManagerTest, TotalsReadTheMonthOfTheItemOnly) {
    struct TotalsCase {
        Kind kind;
        const char* table;
        const char* results;
        const char* sdxm;
        const char* ljsre;
        const char* ykjse;
    };
    // Expected sums by hand. Income is P1's 1000.10, for equity plus the carried 500.20, which
    // makes 1500.30. Tax already withheld is 0 for bonus and annuity although their rows hold
    // 2.50. For equity it is 5.00, from P1 and P2, so unlike the income it needs no result row.
    const TotalsCase cases[] = {
        {Kind::QNJ, "QWT_YKYJ_QNJMXB", "QWT_YKYJ_QNJMXJSB", "0103", "1000.10", "0"},
        {Kind::NJLQ, "QWT_YKYJ_NJLQMXB", "QWT_YKYJ_NJLQJSB", "0110", "1000.10", "0"},
        {Kind::GQJL, "QWT_YKYJ_GRGQJLSRMXB", "QWT_YKYJ_GRGQJLSRJSB", "0109", "1500.30", "5.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        clean();
        // Only the equity rows are given LJSRE, the income carried from earlier months. The flag
        // decides whether the seeded rows name that column.
        const bool equity = c.kind == Kind::GQJL;
        auto detail = [&](const char* nsrid, const char* sdxm, const char* sre, const char* sdyf = "201901") {
            std::map<std::string, std::string> columns{{"SRE", sre}, {"YKJSE", "2.50"}};
            if (equity) columns["LJSRE"] = "500.20";
            seed(c.table, nsrid, sdxm, columns, sdyf);
        };
        // The three tax amounts differ from each other, so a total that sums the wrong column is
        // noticed.
        auto result = [&](const char* nsrid, const char* sdxm, const char* sdyf = "201901") {
            seed(c.results, nsrid, sdxm, {{"YINGKJSE", "10.01"}, {"YBTSE", "20.02"}, {"YNSE", "30.03"}}, sdyf);
        };
        // One row that counts, then rows that must each be left out for a single reason. Their
        // incomes of 200, 400 and 800 differ, so a wrong total points to the row that slipped in.
        detail("P1", c.sdxm, "1000.10");
        result("P1", c.sdxm);
        detail("P2", c.sdxm, "200");  // no result yet: not in the income total
        detail("P3", "0101", "400");  // another item's code
        result("P3", "0101");
        detail("P1", c.sdxm, "800", "201812");  // another month
        result("P1", c.sdxm, "201812");
        auto manager = makeManager(c.kind);
        EXPECT_EQ(manager->GetTotalLJSRE(), money(c.ljsre));
        // Just P1's result of the month counts. Adding P3's row of another item or P1's December
        // row would give 20.02 or 30.03 here.
        EXPECT_EQ(manager->GetTotalYingKJSE(), money("10.01"));
        EXPECT_EQ(manager->GetTotalYBTSE(), money("20.02"));
        EXPECT_EQ(manager->GetTotalYNSE(), money("30.03"));
        EXPECT_EQ(manager->GetTotalYKJSE(), money(c.ykjse));
    }
}

// ---- the payee rules --------------------------------------------------------------------------

TEST_F(BonusManagerTest, PayeeRulesOfTheEmploymentTypeHoldFromTheWithholdingMonthOn) {
    struct RuleCase {
        Kind kind;
        std::int32_t rzsglx;
        const char* sdyf;  // the withholding month is 201902
        const char* message;  // empty: kept
    };
    // Bonus and equity take an employee (10) and refuse the other types tried. The annuity takes
    // 10 and 21 and refuses only 23, the intern, with a text of its own. The rows with 201901 lie
    // before the withholding month and pass whatever the type.
    const RuleCase cases[] = {
        {Kind::QNJ, 10, "201902", ""},
        {Kind::QNJ, 21, "201902", "纳税人需为[雇员]。"},
        {Kind::QNJ, 21, "201901", ""},  // an earlier month keeps what it declared
        {Kind::GQJL, 10, "201902", ""},
        {Kind::GQJL, 23, "201903", "纳税人需为[雇员]。"},
        {Kind::NJLQ, 10, "201902", ""},
        {Kind::NJLQ, 21, "201902", ""},
        {Kind::NJLQ, 23, "201902", "实习学生（全日制学历教育）不允许填写年金领取"},
        {Kind::NJLQ, 23, "201901", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Format("%d %d %s", static_cast<int>(c.kind), c.rzsglx, c.sdyf));
        // Set before the manager is made and asked, since the rule compares the income month with
        // the withholding month: 201903 against 201902 is refused for type 23, 201901 is not.
        TestEnv::get().setMonths("201902", c.sdyf);
        auto manager = makeManager(c.kind);
        auto payee = NewPayee("P1", "张三");
        payee->SetRZSGLX(c.rzsglx);
        std::string field;
        const std::int32_t result = manager->DoFilterNsr(payee.get(), field, nullptr);
        if (*c.message == 0) {
            EXPECT_EQ(result, 0) << error(manager.get()).second;
            continue;
        }
        EXPECT_EQ(result, -1);
        // The field reported is SFGY although the rule looks at RZSGLX, so a caller that jumps to
        // the faulty field lands there.
        EXPECT_EQ(field, "SFGY");
        EXPECT_EQ(error(manager.get()), std::make_pair(2002027, std::string(c.message)));
    }
    // The base's checks come first: an abnormal payee is refused by them.
    TestEnv::get().setMonths("201902", "201902");
    auto manager = makeManager(Kind::QNJ);
    auto payee = NewPayee("P1", "张三");
    // An employee satisfies the bonus rule, so the refusal below can only come from the payee's
    // status, as the field name NSRZT confirms.
    payee->SetRZSGLX(10);
    payee->SetNSRZT(1);
    std::string field;
    EXPECT_EQ(manager->DoFilterNsr(payee.get(), field, nullptr), -1);
    EXPECT_EQ(field, "NSRZT");
}

// ---- the statements, column by column ---------------------------------------------------------

// Every column an insert writes, as stored; then what loading reads back.
TEST_F(BonusManagerTest, BonusStatementsWriteEveryColumnAndLoadingReadsItsOwn) {
    // Follows one record through insert, load, update and delete, comparing raw rows after each
    // write. The stored row holds more than loading returns: DYGZ and the nested JCFY are in the
    // table but come back as 0.00.
    auto manager = makeManager(Kind::QNJ);
    auto r = record(manager.get(), "P1", "1000.005");  // halves go away from zero
    auto bonus = r.as<IQWT_YKYJ_TaxItemQNJ>();
    ComPtr<IQWT_YKYJ_BQQTKC> other;
    bonus->GetBQQTKC(other);
    r->SetSJLY(3);
    r->SetMSSD(money("11.11"));
    // A different amount for each column shows a value bound to the wrong place. The derived
    // columns follow from them: QTJE = 4.04 + 5.05 = 9.09, and BQQTKCHJ = 1.01 + 2.02 + 3.03 +
    // 4.04 = 10.10, without JCFY.
    other->SetNJ(money("1.01"));
    other->SetSYJKBX(money("2.02"));
    other->SetSYYLBX(money("3.03"));
    other->SetQT(money("4.04"));
    other->SetJCFY(money("5.05"));
    bonus->SetDYGZ(money("6000"));
    bonus->SetDYGZJCFY(money("5000"));
    bonus->SetYGZXJSDYJCFYECE(money("12.12"));
    r->SetZYKCDJZE(money("13.13"));
    r->SetJMSE(money("14.14"));
    r->SetYKJSE(money("15.15"));
    // The apostrophe would end a text literal in SQL, so the remark arrives whole only if it is
    // not pasted into the statement as it stands.
    r->SetBZ("备注'一");
    ASSERT_EQ(save(manager.get(), {r.get()}, "INSERT"), 0) << error(manager.get()).second;
    // Also covers columns the test never sets: the first and last day of the income month as the
    // period, the two months, the agent and GXBZ.
    const Row expected{{"KJYWRID", "12"},        {"NSRID", "P1"},     {"QSRQ", "2019-01-01"}, {"ZZRQ", "2019-01-31"},
                       {"SDYF", "201901"},       {"SDXM", "0103"},    {"KJYF", "201902"},     {"SJLY", "3"},
                       {"SRE", "1000.01"},       {"MSSD", "11.11"},   {"NJ", "1.01"},         {"SYJKBX", "2.02"},
                       {"SYYLBX", "3.03"},       {"DYGZ", "6000"},  {"DYGZJCFY", "5000"}, {"YGZXJSDYJCFYECE", "12.12"},
                       {"QT", "4.04"},           {"QTJE", "9.09"},    {"BQQTKCHJ", "10.1"},   {"KCJJCHJ", "10.1"},
                       {"ZYKCDJZE", "13.13"},    {"JMSE", "14.14"},   {"YKJSE", "15.15"},     {"GXBZ", "1"},
                       {"BZ", "备注'一"},        {"JCFY", "5.05"}};
    // Whole amounts are stored as integers by the column's numeric affinity.
    Row row = stored("QWT_YKYJ_QNJMXB", "P1");
    for (const auto& [column, value] : expected) EXPECT_EQ(row[column], value) << column;

    auto loaded = load(manager.get(), "P1");
    ASSERT_TRUE(loaded);
    for (const auto& [name, value] :
         std::map<std::string, std::string>{{"SRE", "1000.01"}, {"SJLY", "3"}, {"KJYF", "201902"},
                                            {"YGZXJSDYJCFYECE", "12.12"}, {"BQQTKC.NJ", "1.01"},
                                            {"BQQTKC.SYYLBX", "3.03"}, {"BQQTKC.QT", "4.04"}, {"BZ", "备注'一"},
                                            {"QSRQ", prop(r.get(), "QSRQ")}, {"ZZRQ", prop(r.get(), "ZZRQ")},
                                            // written for the declaration, not read back
                                            {"DYGZ", "0.00"}, {"BQQTKC.JCFY", "0.00"}})
        EXPECT_EQ(prop(loaded.get(), name), value) << name;

    // An update rewrites every column it names; a delete takes the row out.
    other->SetQT(money("40.40"));
    // Along with QT set to 40.40, this checks that an update derives the sums again instead of
    // keeping the inserted ones: QTJE = 40.40 + 5.05 = 45.45 and BQQTKCHJ = 6.06 + 40.40 = 46.46.
    bonus->SetDYGZ(money("7000"));
    r->SetSRE(money("2000"));
    r->SetBZ("改");
    ASSERT_EQ(save(manager.get(), {r.get()}, "UPDATE"), 0);
    row = stored("QWT_YKYJ_QNJMXB", "P1");
    EXPECT_EQ(row["QT"], "40.4");
    EXPECT_EQ(row["QTJE"], "45.45");
    EXPECT_EQ(row["BQQTKCHJ"], "46.46");
    EXPECT_EQ(row["DYGZ"], "7000");
    EXPECT_EQ(row["SRE"], "2000");
    EXPECT_EQ(row["BZ"], "改");
    ASSERT_EQ(save(manager.get(), {r.get()}, "DELETE"), 0);
    EXPECT_TRUE(rows("SELECT * FROM QWT_YKYJ_QNJMXB").empty());
}

// The same round as for the bonus, with two differences to keep in mind: QTJE is QT alone (8.88)
// although JCFY is 9.99, and NJ is written but not read back. BQQTKCHJ is 5.55 + 6.66 + 7.77 +
// 8.88 = 28.86.
TEST_F(BonusManagerTest, AnnuityStatementsWriteEveryColumnAndLoadingReadsItsOwn) {
    auto manager = makeManager(Kind::NJLQ);
    auto r = record(manager.get(), "P1", "3000.50");
    auto annuity = r.as<IQWT_YKYJ_TaxItemNJLQ>();
    ComPtr<IQWT_YKYJ_BQQTKC> other;
    annuity->GetBQQTKC(other);
    r->SetSJLY(2);
    r->SetMSSD(money("1.11"));
    annuity->SetYWSJFE(money("2.22"));
    annuity->SetQBJFE(money("3.33"));
    annuity->SetFTYFS(4);
    // Zero is a real answer here ("否") and must reach the table as 0, not as an empty column. The
    // two codes below are text, so their leading zero has to survive.
    annuity->SetSFYCXLQ(0);
    annuity->SetLQFS("02");
    annuity->SetLQYY("01");
    other->SetNJ(money("5.55"));
    other->SetSYJKBX(money("6.66"));
    other->SetSYYLBX(money("7.77"));
    other->SetQT(money("8.88"));
    other->SetJCFY(money("9.99"));
    r->SetZYKCDJZE(money("10.10"));
    r->SetJMSE(money("11.11"));
    r->SetYKJSE(money("12.12"));
    r->SetBZ("年金");
    ASSERT_EQ(save(manager.get(), {r.get()}, "INSERT"), 0) << error(manager.get()).second;
    const Row expected{{"KJYWRID", "12"},     {"NSRID", "P1"},      {"QSRQ", "2019-01-01"}, {"ZZRQ", "2019-01-31"},
                       {"SDYF", "201901"},    {"SDXM", "0110"},     {"KJYF", "201902"},     {"SJLY", "2"},
                       {"SRE", "3000.5"},     {"YWSJFE", "2.22"},   {"QBJFE", "3.33"},      {"FTYFS", "4"},
                       {"SFYCXLQ", "0"},      {"MSSD", "1.11"},     {"NJ", "5.55"},         {"SYJKBX", "6.66"},
                       {"SYYLBX", "7.77"},    {"QT", "8.88"},       {"QTJE", "8.88"},       {"BQQTKCHJ", "28.86"},
                       {"KCJJCHJ", "28.86"},  {"ZYKCDJZE", "10.1"}, {"JMSE", "11.11"},      {"YKJSE", "12.12"},
                       {"GXBZ", "1"},         {"BZ", "年金"},       {"JCFY", "9.99"},       {"LQFS", "02"},
                       {"LQYY", "01"}};
    Row row = stored("QWT_YKYJ_NJLQMXB", "P1");
    for (const auto& [column, value] : expected) EXPECT_EQ(row[column], value) << column;

    auto loaded = load(manager.get(), "P1");
    ASSERT_TRUE(loaded);
    for (const auto& [name, value] : std::map<std::string, std::string>{
             {"SRE", "3000.50"}, {"YWSJFE", "2.22"}, {"QBJFE", "3.33"}, {"FTYFS", "4"}, {"SFYCXLQ", "0"},
             {"LQFS", "02"}, {"LQYY", "01"}, {"BQQTKC.SYJKBX", "6.66"}, {"BQQTKC.SYYLBX", "7.77"},
             {"BQQTKC.QT", "8.88"}, {"BZ", "年金"},
             // written for the declaration, not read back
             {"BQQTKC.NJ", "0.00"}, {"BQQTKC.JCFY", "0.00"}})
        EXPECT_EQ(prop(loaded.get(), name), value) << name;

    // Turns the answer from 0 to 1 and empties LQFS, so the update must be able to clear a code
    // that was stored before, not just replace it.
    annuity->SetSFYCXLQ(1);
    annuity->SetLQFS("");
    r->SetSRE(money("10"));
    ASSERT_EQ(save(manager.get(), {r.get()}, "UPDATE"), 0);
    row = stored("QWT_YKYJ_NJLQMXB", "P1");
    EXPECT_EQ(row["SFYCXLQ"], "1");
    EXPECT_EQ(row["LQFS"], "");
    EXPECT_EQ(row["SRE"], "10");
    ASSERT_EQ(save(manager.get(), {r.get()}, "DELETE"), 0);
    EXPECT_TRUE(rows("SELECT * FROM QWT_YKYJ_NJLQMXB").empty());
}

// Equity records have no nested deductions: QT sits on the record itself, and no sums are derived
// from it. Unlike bonus and annuity, the columns particular to this item are all read back.
TEST_F(BonusManagerTest, EquityStatementsWriteEveryColumnAndLoadingReadsThemAll) {
    auto manager = makeManager(Kind::GQJL);
    auto r = record(manager.get(), "P1", "5000");
    auto equity = r.as<IQWT_YKYJ_TaxItemGQJL>();
    r->SetSJLY(1);
    equity->SetLJSRE(money("2500.25"));
    r->SetMSSD(money("1.50"));
    equity->SetQT(money("2.50"));
    r->SetZYKCDJZE(money("3.50"));
    r->SetJMSE(money("4.50"));
    r->SetYKJSE(money("5.50"));
    equity->SetSYGS("2");
    equity->SetJNTS(money("20"));
    equity->SetJWTS(money("11"));
    equity->SetJNZF(money("3000"));
    equity->SetJWZF(money("2000"));
    r->SetBZ("期权");
    ASSERT_EQ(save(manager.get(), {r.get()}, "INSERT"), 0) << error(manager.get()).second;
    const Row expected{{"KJYWRID", "12"},    {"NSRID", "P1"},      {"QSRQ", "2019-01-01"}, {"ZZRQ", "2019-01-31"},
                       {"SDYF", "201901"},   {"SDXM", "0109"},     {"KJYF", "201902"},     {"SJLY", "1"},
                       {"SRE", "5000"},    {"LJSRE", "2500.25"}, {"MSSD", "1.5"},        {"QT", "2.5"},
                       {"ZYKCDJZE", "3.5"},  {"JMSE", "4.5"},      {"YKJSE", "5.5"},       {"GXBZ", "1"},
                       {"BZ", "期权"},       {"SYGS", "2"},        {"JNTS", "20"},       {"JWTS", "11"},
                       {"JNZF", "3000"},   {"JWZF", "2000"}};
    Row row = stored("QWT_YKYJ_GRGQJLSRMXB", "P1");
    for (const auto& [column, value] : expected) EXPECT_EQ(row[column], value) << column;

    auto loaded = load(manager.get(), "P1");
    ASSERT_TRUE(loaded);
    for (const auto& [name, value] : std::map<std::string, std::string>{
             {"SRE", "5000.00"}, {"LJSRE", "2500.25"}, {"QT", "2.50"}, {"SYGS", "2"}, {"JNTS", "20.00"},
             {"JWTS", "11.00"}, {"JNZF", "3000.00"}, {"JWZF", "2000.00"}, {"YKJSE", "5.50"}, {"BZ", "期权"}})
        EXPECT_EQ(prop(loaded.get(), name), value) << name;

    // A carried income of zero must overwrite 2500.25 as 0. An update that skipped zero amounts
    // would leave the old figure in the month's totals.
    equity->SetLJSRE(money("0"));
    equity->SetJWZF(money("1"));
    r->SetSJLY(7);
    ASSERT_EQ(save(manager.get(), {r.get()}, "UPDATE"), 0);
    row = stored("QWT_YKYJ_GRGQJLSRMXB", "P1");
    EXPECT_EQ(row["LJSRE"], "0");
    EXPECT_EQ(row["JWZF"], "1");
    EXPECT_EQ(row["SJLY"], "7");
    ASSERT_EQ(save(manager.get(), {r.get()}, "DELETE"), 0);
    EXPECT_TRUE(rows("SELECT * FROM QWT_YKYJ_GRGQJLSRMXB").empty());
}

// A record of another item gets no statement from any of the three.
TEST_F(BonusManagerTest, ARecordOfAnotherItemIsRefused) {
    // Each manager builds its statement from its own record interface, so a plain record cannot be
    // written. The refusal has to come before any statement text exists, with a message that names
    // the interface.
    const std::pair<Kind, const char*> cases[] = {
        {Kind::QNJ, "传入的税收对象不支持全年奖接口。"},
        {Kind::NJLQ, "传入的税收对象不支持年金领取接口。"},
        {Kind::GQJL, "传入的税收对象不支持股权激励接口。"},
    };
    for (const auto& [kind, message] : cases) {
        auto manager = makeManager(kind);
        auto foreign = NewRecord(nullptr, "0101", money("1"));
        // DoGetSaveSQL is called directly, without the list save, so the test sets the tag itself.
        // With a valid save type in place, the record's missing interface is the only reason left
        // to refuse.
        foreign->SetTagValue("SAVETYPE", "INSERT");
        SaveStatement statement;
        EXPECT_EQ(manager->DoGetSaveSQL(statement, foreign.get()), -1) << message;
        EXPECT_TRUE(statement.empty());
        EXPECT_EQ(error(manager.get()), std::make_pair(1, std::string(message)));
    }
}

// ---- saving one record --------------------------------------------------------------------------

TEST_F(BonusManagerTest, ABonusSavedAloneGoesThroughTheListSave) {
    auto manager = makeManager(Kind::QNJ);
    // The seeded period is the full month, the same as the new record's, because the bonus is
    // matched by payee, item and period. With other dates the insert would not meet a stored row.
    seed("QWT_YKYJ_QNJMXB", "P1", "0103", {{"SRE", "1"}, {"QSRQ", "'2019-01-01'"}, {"ZZRQ", "'2019-01-31'"}});
    auto r = record(manager.get(), "P1", "300");
    // An insert of a payee's stored bonus becomes its update, as in a list save.
    ASSERT_EQ(SaveAlone(*manager, r.get(), "SAVETYPE=INSERT;"), 0) << error(manager.get()).second;
    // A successful list save still leaves a code in the error info, so callers have to judge
    // success by the return value and not by an empty error.
    EXPECT_EQ(error(manager.get()).first, kItemMgrReportFile);
    std::string savedAs;
    r->GetTagValue("SAVETYPE", savedAs);
    EXPECT_EQ(savedAs, "UPDATE");
    EXPECT_EQ(stored("QWT_YKYJ_QNJMXB", "P1")["SRE"], "300");
    // The save also refreshes the sub-table row of this month and item. It shows 300 and one
    // person: the old income of 1 is replaced, not added to.
    auto* sub = sbcb_->row("201901", "0103");
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->sre, money("300"));
    EXPECT_EQ(sub->sbrc, 1);
}

// Through the interface, as the views call it: the bonus and equity managers tell the caller that
// the record went through the list save; the annuity manager, with its own statement, does not.
TEST_F(BonusManagerTest, SavedAloneTheBonusAndEquityManagersLeaveSingleSaveInTheCallersText) {
    const std::pair<Kind, const char*> cases[] = {{Kind::QNJ, "1"}, {Kind::GQJL, "1"}, {Kind::NJLQ, ""}};
    for (const auto& [kind, singleSave] : cases) {
        auto manager = makeManager(kind);
        // Called through the interface because the option text is passed by reference and changed
        // by the call. It therefore has to be a variable that can be read afterwards.
        ComPtr<IQWT_YKYJ_TaxItemManager> asCalled = manager.as<IQWT_YKYJ_TaxItemManager>();
        auto r = record(manager.get(), "P1", "300");
        std::string options = "SAVETYPE=INSERT;";
        ASSERT_EQ(asCalled->SaveObject(r.get(), options), 0) << error(manager.get()).second;
        EXPECT_EQ(ParamOf(options, "SingleSave"), singleSave) << options;
        // The caller's save type stays as it was given; SingleSave is added beside it and does not
        // replace it.
        EXPECT_EQ(ParamOf(options, "SAVETYPE"), "INSERT") << options;
    }
}

// The annuity writes its row and refreshes the sub-table as one unit: either both take effect or
// neither. The steps below fail first the statement, then the refresh, then the choice of
// statement, and look at what is left each time.
TEST_F(BonusManagerTest, AnAnnuitySavedAloneRunsItsOwnStatementInATransaction) {
    auto manager = makeManager(Kind::NJLQ);
    auto r = record(manager.get(), "P1", "800");
    ASSERT_EQ(SaveAlone(*manager, r.get(), "SAVETYPE=INSERT;"), 0) << error(manager.get()).second;
    EXPECT_EQ(stored("QWT_YKYJ_NJLQMXB", "P1")["SRE"], "800");
    auto* sub = sbcb_->row("201901", "0110");
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->sre, money("800"));
    EXPECT_EQ(manager->GetSBCBSRE(), money("800"));

    // A refused statement writes nothing and leaves the sub-table alone.
    exec("CREATE TRIGGER annuity_refuse BEFORE UPDATE ON QWT_YKYJ_NJLQMXB "
         "BEGIN SELECT RAISE(ABORT, '拒绝写入'); END");
    // Taken before the refused update, so an unchanged count proves that the refresh was not even
    // tried.
    const int saves = sbcb_->saves;
    r->SetSRE(money("900"));
    EXPECT_EQ(SaveAlone(*manager, r.get(), "SAVETYPE=UPDATE;"), -1);
    // The text raised by the trigger is passed on after the manager's own words, so the user sees
    // the database's reason.
    EXPECT_EQ(error(manager.get()), std::make_pair(1, std::string("数据保存出错。原因：拒绝写入")));
    EXPECT_EQ(sbcb_->saves, saves);
    EXPECT_EQ(stored("QWT_YKYJ_NJLQMXB", "P1")["SRE"], "800");
    exec("DROP TRIGGER annuity_refuse");

    // A failing sub-table refresh takes the written row back.
    sbcb_->saveResult = -1;
    // A new payee, so that a row left behind by the failed refresh can be told from P1's stored
    // one.
    auto second = record(manager.get(), "P2", "5");
    EXPECT_EQ(SaveAlone(*manager, second.get(), "SAVETYPE=INSERT;"), -1);
    EXPECT_TRUE(rows("SELECT * FROM QWT_YKYJ_NJLQMXB WHERE NSRID='P2'").empty());
    // Put back so that the refusals below come from their own causes and not from the failing
    // refresh.
    sbcb_->saveResult = 0;

    // A save type without a statement writes nothing.
    EXPECT_EQ(SaveAlone(*manager, r.get(), "SAVETYPE=MERGE;"), -1);
    EXPECT_EQ(error(manager.get()).first, kItemMgrBadSaveType);
    // This record has the annuity's own code 0110 but not its interface. The refusal shows that
    // the manager goes by the interface, since the code alone would have let it through.
    auto foreign = NewRecord(nullptr, "0110", money("1"));
    EXPECT_EQ(SaveAlone(*manager, foreign.get(), "SAVETYPE=INSERT;"), -1);
    EXPECT_EQ(error(manager.get()), std::make_pair(1, std::string("传入的税收对象不支持年金领取接口。")));
}

// ---- the annuity's own rules ------------------------------------------------------------------

// An annuity row is the payee's of the month, whatever period it was stored with.
TEST_F(BonusManagerTest, AnnuityUpdatesAndDeletesMatchTheMonthWhateverThePeriod) {
    auto manager = makeManager(Kind::NJLQ);
    // Stored with 10 to 20 January, while the new record spans the whole month. A match on the
    // period would miss this row, so the update and delete below succeed only if they go by the
    // month.
    seed("QWT_YKYJ_NJLQMXB", "P1", "0110", {{"SRE", "1"}, {"QSRQ", "'2019-01-10'"}, {"ZZRQ", "'2019-01-20'"}});
    // The same payee in December. It must outlive both statements, which guards against a match on
    // the payee alone.
    seed("QWT_YKYJ_NJLQMXB", "P1", "0110", {{"SRE", "7"}}, "201812");
    auto r = record(manager.get(), "P1", "55");
    ASSERT_EQ(SaveAlone(*manager, r.get(), "SAVETYPE=UPDATE;"), 0) << error(manager.get()).second;
    auto month = rows("SELECT SRE, QSRQ FROM QWT_YKYJ_NJLQMXB WHERE SDYF='201901'");
    ASSERT_EQ(month.size(), 1u);
    EXPECT_EQ(month[0]["SRE"], "55");
    EXPECT_EQ(month[0]["QSRQ"], "2019-01-10");  // the period is not part of what an update writes
    ASSERT_EQ(SaveAlone(*manager, r.get(), "SAVETYPE=DELETE;"), 0);
    EXPECT_TRUE(rows("SELECT * FROM QWT_YKYJ_NJLQMXB WHERE SDYF='201901'").empty());
    EXPECT_EQ(rows("SELECT * FROM QWT_YKYJ_NJLQMXB").size(), 1u);

    // Unlike the list save's other statements, the insert has no blank before its parenthesis.
    SaveStatement insert;
    manager->GetInsertSQL(r.get(), insert);
    EXPECT_EQ(insert.sql.rfind("INSERT INTO QWT_YKYJ_NJLQMXB(KJYWRID, NSRID,", 0), 0u) << insert.sql;
    // One value for each of the columns that the annuity's insert test compares. A column added to
    // the statement has to change both places.
    EXPECT_EQ(insert.values.size(), 29u);
}

// Users enter and see names while the record keeps codes: "按季" is stored as 02 and shown again as
// "按季". SFYCXLQ is a number and the other two are text, so an unknown name ends as -1 in the first
// and as an empty text in the others.
TEST_F(BonusManagerTest, AnnuityReceivingChoicesAreEnteredAndShownByName) {
    auto manager = makeManager(Kind::NJLQ);
    ASSERT_EQ(manager->Init(), 0) << error(manager.get()).second;
    auto r = record(manager.get(), "P1", "1");
    struct TextCase {
        const char* prop;
        const char* entered;
        const char* stored;
        const char* shown;
    };
    const TextCase cases[] = {
        {"SFYCXLQ", "是", "1", "是"},      {"SFYCXLQ", "否", "0", "否"},
        {"SFYCXLQ", "也许", "-1", ""},     {"LQFS", "按季", "02", "按季"},
        {"LQFS", "每周", "", ""},          {"LQYY", "出国定居或个人死亡", "01", "出国定居或个人死亡"},
        {"LQYY", "其他", "02", "其他"},    {"LQYY", "不知道", "", ""},
    };
    // All rows use one record, so an unknown name follows a known one: "也许" turns the 0 of "否"
    // into -1 and "每周" clears 02. Bad input thus replaces the old choice instead of keeping it.
    for (const auto& c : cases) {
        SCOPED_TRACE(Format("%s %s", c.prop, c.entered));
        manager->SetTextByPropName(r.get(), c.prop, c.entered);
        EXPECT_EQ(prop(r.get(), c.prop), c.stored);
        std::string shown;
        manager->GetTextByPropName(r.get(), c.prop, shown);
        EXPECT_EQ(shown, c.shown);
    }
    // A stored value other than 1 and 0 shows nothing; other columns keep the base's texts.
    r.as<IQWT_YKYJ_TaxItemNJLQ>()->SetSFYCXLQ(7);
    std::string shown;
    manager->GetTextByPropName(r.get(), "SFYCXLQ", shown);
    EXPECT_EQ(shown, "");
    // Income has no list of names, so the text goes to the base's handling and is read as an
    // amount.
    manager->SetTextByPropName(r.get(), "SRE", "12.5");
    EXPECT_EQ(r->GetSRE(), money("12.5"));
}

// ---- the equity incentives' own rules ---------------------------------------------------------

TEST_F(BonusManagerTest, EquitySubTableAndTotalsCountIncomeCarriedFromEarlierMonths) {
    auto manager = makeManager(Kind::GQJL);
    // P1 brings 1000 with 400.40 carried over, P2 brings 200 with nothing carried. The sub-table
    // must therefore show 1600.40, and for the deductions 30 + 0.25 = 30.25.
    auto first = record(manager.get(), "P1", "1000");
    first.as<IQWT_YKYJ_TaxItemGQJL>()->SetLJSRE(money("400.40"));
    first.as<IQWT_YKYJ_TaxItemGQJL>()->SetQT(money("30"));
    first->SetMSSD(money("5"));
    auto second = record(manager.get(), "P2", "200");
    second.as<IQWT_YKYJ_TaxItemGQJL>()->SetQT(money("0.25"));
    // Saved alone, the record goes through the list save and its sub-table refresh.
    ASSERT_EQ(SaveAlone(*manager, first.get(), "SAVETYPE=INSERT;"), 0) << error(manager.get()).second;
    ASSERT_EQ(SaveAlone(*manager, second.get(), "SAVETYPE=INSERT;"), 0) << error(manager.get()).second;
    auto* sub = sbcb_->row("201901", "0109");
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->sre, money("1600.40"));
    EXPECT_EQ(sub->kcjjchj, money("30.25"));  // the other deductions stand for the deductions
    EXPECT_EQ(sub->mssd, money("5"));
    // Both payees were saved one at a time, so a count of 2 shows that each refresh covers the
    // whole month and not just the record saved last.
    EXPECT_EQ(sub->sbrc, 2);
    EXPECT_EQ(sub->sbrs, 2);
    // The month's own income leaves out what was carried, and needs no calculation result.
    EXPECT_EQ(manager.as<IQWT_YKYJ_TaxItemManagerGQJL>()->GetBQSRE(), money("1200"));
    // Only P1 gets a result row. The total then takes 1000 + 400.40 = 1400.40 and leaves out P2's
    // 200, whereas the sub-table counted both without any result.
    seed("QWT_YKYJ_GRGQJLSRJSB", "P1", "0109", {});
    EXPECT_EQ(manager->GetTotalLJSRE(), money("1400.40"));
}

// SYGS is cleared when the income column is about to be changed in bulk, so that it does not stay
// beside an income it no longer belongs to. Changes to other columns keep it.
TEST_F(BonusManagerTest, AnEquityBulkEditOfIncomeDropsTheFormula) {
    auto manager = makeManager(Kind::GQJL);
    auto r = record(manager.get(), "P1", "1");
    auto equity = r.as<IQWT_YKYJ_TaxItemGQJL>();
    std::string sygs;
    // The column name is compared with its case, so "sre" counts as another column. SYGS is set
    // anew in each round, so every column starts from the same state.
    for (const char* column : {"MSSD", "sre", "SRE"}) {
        equity->SetSYGS("3");
        manager->DoBeforeModifyColumn(r.get(), column);
        equity->GetSYGS(sygs);
        EXPECT_EQ(sygs, std::string(column) == "SRE" ? "" : "3") << column;
    }
    // A record of another item is left alone.
    manager->DoBeforeModifyColumn(NewRecord(nullptr, "0101", money("1")).get(), "SRE");
}

}  // namespace bonus_cases
}  // namespace qwt::wagetax::test
