// The accumulations per income item: the wage result and its split over the sub-items, labour with
// and without the earlier months, the annual bonus, the per-row items with their own set-ups, the
// failure texts and counts, and the transactions that keep a failed payee from leaving half a result.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "kernel/getters.h"
#include "wagetax/core/calc/calcmgr.h"
#include "wagetax/core/calc/jcfy6w.h"
#include "wagetax/core/calc/pretax.h"
#include "wagetax/core/tests/support/calcenv.h"

namespace qwt::wagetax::test {

using qwt::testsupport::money;
using qwt::testsupport::RefusedWrites;
using qwt::testsupport::TestEnv;

namespace {

using ::testing::HasSubstr;
using Rows = std::vector<std::map<std::string, std::string>>;

constexpr const char* kCrLfText = "\r\n";

SqlValue cash(const char* text) { return money(text); }

// A payee's rows of a table, in the order given (the wage result table has no SDXM).
Rows rowsOf(const std::string& table, const std::string& nsrid, const std::string& order = "ROWID") {
    return QueryRows("SELECT * FROM " + table + " WHERE KJYWRID = ? AND NSRID = ? ORDER BY " + order,
                     {std::int64_t{TestEnv::AgentId}, nsrid});
}

std::string flagsOf(const std::string& table, const std::string& nsrid) {
    std::string out;
    for (const auto& row : QueryRows("SELECT GXBZ FROM " + table + " WHERE NSRID = ? ORDER BY ROWID", {nsrid}))
        out += row.at("GXBZ");
    return out;
}

// The yearly basic-deduction list with these payees taking the deduction in full.
ComPtr<IQWT_YKYJ_Jcfy6wItems> FullDeduction(std::initializer_list<const char*> ids) {
    auto list = makeCom<TQWT_YKYJ_Jcfy6wItems>();
    for (const char* id : ids) {
        auto entry = makeCom<TQWT_YKTJ_Jcfy6wItem>();
        entry->SetNSRID(id);
        entry->SetSFKC(1);
        list->AddItem(entry.get());
    }
    return list;
}

// ---- wages ---------------------------------------------------------------------------------------

struct SplitCase {
    const char* name;
    const char* month;
    std::vector<std::pair<const char*, const char*>> rows;  // sub-item, income of the month
    const char* previousSre;                                  // "0101" of the earlier months; null: none
    const char* previousJcfy;
    const char* previousYkjse;
    // Expected wage result and its splits (sub-item order): SRE, YNSSDE, YNSE, YBTSE, JCFY, SSKCS, SBSJBZ.
    const char* wageSre;
    const char* wageYnssde;
    const char* wageYnse;
    const char* wageYbtse;
    std::vector<std::vector<const char*>> splits;
};

TEST(AccumulateWageTest, SplitsTheResultByIncomeShareAndTheLastSplitTakesTheRest) {
    const std::vector<SplitCase> cases = {
        // 120,000 of 130,000 is "0101" (12/13): its shares are rounded, "0102" takes what is left.
        {"two sub-items with earlier months", "201903", {{"0101", "40000"}, {"0102", "10000"}}, "80000", "10000",
         "5000", "130000", "115000", "8980", "3980",
         {{"0101", "120000", "106153.85", "8289.23", "3673.85", "15000", "2520", "0"},
          {"0102", "10000", "8846.15", "690.77", "306.15", "0", "0", "0"}}},
        // "0101" exists only in the earlier months: a split of its own, marked as such, comes last.
        {"earlier months only for 0101", "201903", {{"0102", "3000"}}, "20000", "10000", "0", "23000", "8000",
         "240", "240",
         {{"0101", "20000", "6956.52", "208.70", "208.70", "15000", "0", "1"},
          {"0102", "3000", "1043.48", "31.30", "31.30", "0", "0", "0"}}},
        // One split carries the whole result, rounded to the cent.
        {"single sub-item", "201901", {{"0101", "12345.67"}}, nullptr, nullptr, nullptr, "12345.67", "7345.67",
         "220.37", "220.37", {{"0101", "12345.67", "7345.67", "220.37", "220.37", "5000", "0", "0"}}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.name);
        QWT_REQUIRE_TESTENV();
        CalcEnv env;
        env.setMonth(c.month);
        AddPayee("P001");
        for (const auto& [sdxm, sre] : c.rows)
            InsertDetail("QWT_YKYJ_GZXJB", "P001", sdxm, {{"SDYF", std::string(c.month)}, {"SRE", cash(sre)}});
        if (c.previousSre)
            InsertPrevious("P001", "0101",
                           {{"SDYF", std::string(c.month)}, {"GXBZ", std::int64_t{0}}, {"SRE", cash(c.previousSre)}, {"JCFY", cash(c.previousJcfy)},
                            {"YKJSE", cash(c.previousYkjse)}});

        auto manager = makeCom<TYKYJTaxCalcManager>();
        CalcRun run;
        std::int32_t failures = -1, total = -1;
        ASSERT_EQ(manager->AccumulateWage(run, nullptr, "", nullptr, nullptr, failures, total), 0) << ErrorText(*manager);
        EXPECT_EQ(total, 1);
        EXPECT_EQ(failures, 0);

        auto wage = rowsOf(kGzxjJsb, "P001");
        ASSERT_EQ(wage.size(), 1u);
        EXPECT_EQ(amountOf(wage[0], "SRE"), money(c.wageSre));
        EXPECT_EQ(amountOf(wage[0], "YNSSDE"), money(c.wageYnssde));
        EXPECT_EQ(amountOf(wage[0], "YNSE"), money(c.wageYnse));
        EXPECT_EQ(amountOf(wage[0], "YBTSE"), money(c.wageYbtse));

        auto splits = rowsOf(kGzxjFcb, "P001", "SDXM");
        ASSERT_EQ(splits.size(), c.splits.size());
        Currency ynssde, ynse, yingkjse, ybtse;
        for (std::size_t i = 0; i < splits.size(); ++i) {
            const auto& want = c.splits[i];
            const auto& got = splits[i];
            SCOPED_TRACE(want[0]);
            EXPECT_EQ(got.at("SDXM"), want[0]);
            EXPECT_EQ(amountOf(got, "SRE"), money(want[1]));
            EXPECT_EQ(amountOf(got, "YNSSDE"), money(want[2]));
            EXPECT_EQ(amountOf(got, "YNSE"), money(want[3]));
            EXPECT_EQ(amountOf(got, "YBTSE"), money(want[4]));
            EXPECT_EQ(amountOf(got, "JCFY"), money(want[5]));
            EXPECT_EQ(amountOf(got, "SSKCS"), money(want[6]));
            EXPECT_EQ(got.at("SBSJBZ"), want[7]);
            EXPECT_EQ(amountOf(got, "SL"), amountOf(wage[0], "SL"));  // every split has the payee's rate
            ynssde += amountOf(got, "YNSSDE");
            ynse += amountOf(got, "YNSE");
            yingkjse += amountOf(got, "YINGKJSE");
            ybtse += amountOf(got, "YBTSE");
        }
        // The shares add up to the payee's amounts to the cent.
        EXPECT_EQ(ynssde, amountOf(wage[0], "YNSSDE"));
        EXPECT_EQ(ynse, amountOf(wage[0], "YNSE"));
        EXPECT_EQ(yingkjse, amountOf(wage[0], "YINGKJSE"));
        EXPECT_EQ(ybtse, amountOf(wage[0], "YBTSE"));
        EXPECT_EQ(flagsOf("QWT_YKYJ_GZXJB", "P001"), std::string(c.rows.size(), '0'));
    }
}

TEST(AccumulateWageTest, PayeeWhoseFlaggedRowsAreGoneHasHisFlagsClearedAndNoResult) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    AddPayee("P001");
    // Only the earlier months' row is flagged; the month's wage rows were deleted.
    InsertPrevious("P001", "0101", {{"SRE", cash("8000")}});

    auto manager = makeCom<TYKYJTaxCalcManager>();
    CalcRun run;
    std::int32_t failures = -1, total = -1;
    ASSERT_EQ(manager->AccumulateWage(run, nullptr, "", nullptr, nullptr, failures, total), 0) << ErrorText(*manager);
    EXPECT_EQ(total, 1);
    EXPECT_TRUE(rowsOf(kGzxjJsb, "P001").empty());
    EXPECT_TRUE(rowsOf(kGzxjFcb, "P001").empty());
    EXPECT_EQ(flagsOf(kWyljb, "P001"), "0");
}

// What PrepareCalcParams sets for one payee (the yearly deduction in full) must not reach the next:
// the second payee would then be held to 60,000 and fail against his 10,000 of the earlier months.
TEST(AccumulateWageTest, EachPayeeCalculatesWithHisOwnCopyOfTheParameters) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    env.setMonth("201903");
    AddPayee("P001", "张三");
    AddPayee("P002", "李四", "110101199003070027");
    for (const char* id : {"P001", "P002"})
        InsertDetail("QWT_YKYJ_GZXJB", id, "0101", {{"SDYF", std::string("201903")}, {"SRE", cash("10000")}});
    InsertPrevious("P001", "0101", {{"SDYF", std::string("201903")}, {"GXBZ", std::int64_t{0}}, {"SRE", cash("20000")}, {"JCFY", cash("60000")}});
    InsertPrevious("P002", "0101", {{"SDYF", std::string("201903")}, {"GXBZ", std::int64_t{0}}, {"SRE", cash("20000")}, {"JCFY", cash("10000")}});

    auto manager = makeCom<TYKYJTaxCalcManager>();
    CalcRun run;
    auto full = FullDeduction({"P001"});
    std::int32_t failures = -1, total = -1;
    ASSERT_EQ(manager->AccumulateWage(run, IdList({"P001", "P002"}).get(), "", full.get(), nullptr, failures, total), 0)
        << ErrorText(*manager);
    EXPECT_EQ(total, 2);
    EXPECT_EQ(amountOf(rowsOf(kGzxjJsb, "P001").at(0), "JCFY"), money("60000"));
    EXPECT_EQ(amountOf(rowsOf(kGzxjJsb, "P002").at(0), "JCFY"), money("15000"));
    // The full-deduction flag reaches the saving of the payee it belongs to only.
    const char* marker = "上年各月均有申报且全年收入不超过6万元";
    EXPECT_THAT(QueryText("SELECT BZ FROM QWT_YKYJ_GZXJB WHERE NSRID = ?", {std::string("P001")}), HasSubstr(marker));
    EXPECT_EQ(QueryText("SELECT IFNULL(BZ, '') FROM QWT_YKYJ_GZXJB WHERE NSRID = ?", {std::string("P002")}), "");
}

// Inside a run (the run's transaction open) a payee whose saving fails keeps nothing,
// not even the result row written before his splits were refused; the others' results stand.
TEST(AccumulateWageTest, FailedSavingRollsBackThatPayeeOnlyInsideTheRun) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    AddPayee("P001");
    AddPayee("P002", "李四", "110101199003070027");
    for (const char* id : {"P001", "P002"}) InsertDetail("QWT_YKYJ_GZXJB", id, "0101", {{"SRE", cash("9000")}});
    RefusedWrites refuse(kGzxjFcb, "P002");

    auto manager = makeCom<TYKYJTaxCalcManager>();
    CalcRun run;
    auto db = CalcDB();
    ASSERT_TRUE(db->BeginTrans());
    std::int32_t failures = -1, total = -1;
    const auto result = manager->AccumulateWage(run, nullptr, "", nullptr, nullptr, failures, total);
    ASSERT_TRUE(db->CommitTrans());

    EXPECT_EQ(result, 1);
    EXPECT_EQ(total, 2);
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(ErrorText(*manager), DbRefused() + kCrLfText);
    EXPECT_EQ(rowsOf(kGzxjJsb, "P001").size(), 1u);
    EXPECT_EQ(rowsOf(kGzxjFcb, "P001").size(), 1u);
    EXPECT_TRUE(rowsOf(kGzxjJsb, "P002").empty());
    EXPECT_EQ(flagsOf("QWT_YKYJ_GZXJB", "P001"), "0");
    EXPECT_EQ(flagsOf("QWT_YKYJ_GZXJB", "P002"), "1");
}

// ---- labour remuneration -------------------------------------------------------------------------

TEST(AccumulateNonWageTest, ContinuousLabourIsAlwaysRecalculatedOneOffOnlyWhenFlagged) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    AddPayee("P001");
    InsertDetail("QWT_YKYJ_FGZXJB", "P001", "0402",
                 {{"WYID", std::string("W1")}, {"SRE", cash("10000")}, {"GXBZ", std::int64_t{0}}});
    InsertDetail("QWT_YKYJ_FGZXJB", "P001", "0401",
                 {{"WYID", std::string("W2")}, {"SRE", cash("5000")}, {"GXBZ", std::int64_t{0}}});

    auto manager = makeCom<TYKYJTaxCalcManager>();
    CalcRun run;
    std::int32_t failures = -1, total = -1;
    ASSERT_EQ(manager->AccumulateNonWage(run, IdList({"P001"}).get(), "", nullptr, nullptr, failures, total), 0)
        << ErrorText(*manager);
    EXPECT_EQ(total, 1);
    auto continuous = rowsOf(kFgzxjLjJsb, "P001");
    ASSERT_EQ(continuous.size(), 1u);
    EXPECT_EQ(continuous[0].at("SDXM"), "0402");
    EXPECT_EQ(amountOf(continuous[0], "SRE"), money("10000"));
    EXPECT_TRUE(rowsOf(kFgzxjJsb, "P001").empty());
}

TEST(AccumulateNonWageTest, EveryPayeeFailingAnswersMinusOneWithEveryMessageAndKeepsNothing) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    AddPayee("P001");
    // The first record fails in its formula, the second in its saving.
    InsertDetail("QWT_YKYJ_FGZXJB", "P001", "0401", {{"WYID", std::string("W1")}, {"SRE", cash("-100")}});
    InsertDetail("QWT_YKYJ_FGZXJB", "P001", "0402", {{"WYID", std::string("W2")}, {"SRE", cash("10000")}});
    RefusedWrites refuse(kFgzxjLjJsb, "P001");

    auto manager = makeCom<TYKYJTaxCalcManager>();
    CalcRun run;
    const std::string payeeText = std::string("【收入】不能小于0。") + kCrLfText + DbRefused();

    std::int32_t failures = -1, total = -1;
    ComPtr<IYKYJPreviousTaxItems> previous = makeCom<TYKYJPreviousTaxItems>();
    EXPECT_EQ(manager->DoCalcSingleNsrForNonWage(run, "P001", "", nullptr, previous.get(), "", failures, total), 1);
    EXPECT_EQ(failures, 2);
    EXPECT_EQ(total, 2);
    EXPECT_EQ(ErrorText(*manager), payeeText);  // in order, no line break after the last

    // P002 is not in the staff register: both payees fail.
    ASSERT_EQ(manager->AccumulateNonWage(run, IdList({"P001", "P002"}).get(), "", nullptr, nullptr, failures, total), -1);
    EXPECT_EQ(failures, 2);
    EXPECT_EQ(total, 2);
    EXPECT_EQ(ErrorText(*manager), payeeText + kCrLfText + "NSRID：P002无对应人员。" + kCrLfText);
    EXPECT_TRUE(rowsOf(kFgzxjJsb, "P001").empty());
    EXPECT_TRUE(rowsOf(kFgzxjLjJsb, "P001").empty());
    EXPECT_EQ(flagsOf("QWT_YKYJ_FGZXJB", "P001"), "11");
}

// A block of payees clears its flags together at its end: a labour row that failed keeps its flag
// beside a sibling that is cleared, and a clear the database refuses takes the block back, after
// which each payee is done alone and only the refused one fails, with the database's reason.
TEST(AccumulateNonWageTest, ABlocksFlagsAreClearedRowByRowAndARefusedClearFailsThatPayeeAlone) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    AddPayee("P001");
    AddPayee("P002", "李四", "110101199003070027");
    AddPayee("P003", "王五", "110101199003070043");
    InsertDetail("QWT_YKYJ_FGZXJB", "P001", "0401", {{"WYID", std::string("W1")}, {"SRE", cash("5000")}});
    InsertDetail("QWT_YKYJ_FGZXJB", "P002", "0401", {{"WYID", std::string("W1")}, {"SRE", cash("6000")}});
    InsertDetail("QWT_YKYJ_FGZXJB", "P002", "0401", {{"WYID", std::string("W2")}, {"SRE", cash("-100")}});
    InsertDetail("QWT_YKYJ_FGZXJB", "P003", "0401", {{"WYID", std::string("W1")}, {"SRE", cash("7000")}});
    auto run = [](std::int32_t& failures, std::int32_t& total, std::string& text) {
        auto manager = makeCom<TYKYJTaxCalcManager>();
        CalcRun calc;
        auto db = CalcDB();
        EXPECT_TRUE(db->BeginTrans());
        const auto result = manager->AccumulateNonWage(calc, nullptr, "", nullptr, nullptr, failures, total);
        EXPECT_TRUE(db->CommitTrans());
        text = ErrorText(*manager);
        return result;
    };
    const std::string negative = std::string("【收入】不能小于0。");

    {
        std::int32_t failures = -1, total = -1;
        std::string text;
        ASSERT_TRUE(Execute("CREATE TEMP TRIGGER QWT_TEST_REFUSE_FLAG BEFORE UPDATE OF GXBZ ON main.QWT_YKYJ_FGZXJB "
                            "WHEN NEW.NSRID = 'P003' BEGIN SELECT RAISE(ABORT, 'refused by test'); END"));
        EXPECT_EQ(run(failures, total, text), 1);
        Execute("DROP TRIGGER IF EXISTS temp.QWT_TEST_REFUSE_FLAG");
        EXPECT_EQ(total, 3);
        EXPECT_EQ(failures, 2);
        EXPECT_THAT(text, HasSubstr(negative));
        EXPECT_THAT(text, HasSubstr(DbRefused()));
    }
    EXPECT_EQ(flagsOf("QWT_YKYJ_FGZXJB", "P001"), "0");
    EXPECT_EQ(flagsOf("QWT_YKYJ_FGZXJB", "P002"), "01");
    EXPECT_EQ(flagsOf("QWT_YKYJ_FGZXJB", "P003"), "1");
    EXPECT_EQ(rowsOf(kFgzxjJsb, "P001").size(), 1u);
    ASSERT_EQ(rowsOf(kFgzxjJsb, "P002").size(), 1u);
    EXPECT_EQ(rowsOf(kFgzxjJsb, "P002")[0].at("WYID"), "W1");
    EXPECT_TRUE(rowsOf(kFgzxjJsb, "P003").empty());

    // Run again without the refusal: the block clears P003's row and leaves the failed one.
    std::int32_t failures = -1, total = -1;
    std::string text;
    EXPECT_EQ(run(failures, total, text), 1);
    EXPECT_EQ(total, 2);
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(flagsOf("QWT_YKYJ_FGZXJB", "P002"), "01");
    EXPECT_EQ(flagsOf("QWT_YKYJ_FGZXJB", "P003"), "0");
    EXPECT_EQ(rowsOf(kFgzxjJsb, "P003").size(), 1u);
}

// ---- annual one-off bonus ------------------------------------------------------------------------

TEST(AccumulateQNJTest, FlaggedBonusRowsAreCalculatedAndAFailedPayeeIsCounted) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    AddPayee("P001");
    AddPayee("P002", "李四", "110101199003070027");
    // 36,000 / 12 = 3,000: 3 %, tax 1,080.00.
    InsertDetail("QWT_YKYJ_QNJMXB", "P001", "0103", {{"SRE", cash("36000")}});
    // Relief above the tax payable fails the check.
    InsertDetail("QWT_YKYJ_QNJMXB", "P002", "0103", {{"SRE", cash("1000")}, {"JMSE", cash("500")}});

    auto manager = makeCom<TYKYJTaxCalcManager>();
    CalcRun run;
    std::int32_t failures = -1, total = -1;
    ASSERT_EQ(manager->AccumulateQNJ(run, total, failures, nullptr), 1);
    EXPECT_EQ(total, 2);
    EXPECT_EQ(failures, 1);
    EXPECT_THAT(ErrorText(*manager), HasSubstr("应纳税额不能小于减免税额"));
    auto bonus = rowsOf(kQnjJsb, "P001");
    ASSERT_EQ(bonus.size(), 1u);
    EXPECT_EQ(amountOf(bonus[0], "YNSE"), money("1080"));
    EXPECT_EQ(flagsOf("QWT_YKYJ_QNJMXB", "P001"), "0");
    EXPECT_TRUE(rowsOf(kQnjJsb, "P002").empty());
    EXPECT_EQ(flagsOf("QWT_YKYJ_QNJMXB", "P002"), "1");
}

// ---- a month read at once -------------------------------------------------------------------------

// A run over the month's many payees reads each item's rows with one statement; what it computes,
// stores and flags must be what each payee reading his own rows gives: several wage sub-items with
// the last one's remark, labour rows told apart by row id, bonus rows already done left alone.
TEST(AccumulateMonthTest, ReadingTheMonthAtOnceGivesWhatEachPayeeReadingHisOwnGives) {
    QWT_REQUIRE_TESTENV();
    // A run that names no payees reads each item's whole month at once, whatever their number;
    // twelve payees give every mix of the second wage row, second labour row and bonus already done.
    constexpr int kPayees = 12;
    auto fill = [] {
        for (int i = 0; i < kPayees; ++i) {
            const std::string id = "M" + std::to_string(1000 + i);
            AddPayee(id);
            InsertDetail("QWT_YKYJ_GZXJB", id, "0101",
                         {{"SRE", money((std::to_string(4000 + 137 * i) + ".35").c_str())}, {"BZ", std::string("a") + id}});
            if (i % 2 == 0)
                InsertDetail("QWT_YKYJ_GZXJB", id, "0102",
                             {{"SRE", money((std::to_string(500 + 11 * i)).c_str())}, {"BZ", std::string("b") + id}});
            InsertDetail("QWT_YKYJ_FGZXJB", id, "0401",
                         {{"WYID", std::string("W1") + id}, {"SRE", money((std::to_string(800 + 91 * i)).c_str())}});
            if (i % 3 == 0)
                InsertDetail("QWT_YKYJ_FGZXJB", id, "0401",
                             {{"WYID", std::string("W2") + id}, {"SRE", money((std::to_string(6000 + 7 * i)).c_str())}});
            InsertDetail("QWT_YKYJ_QNJMXB", id, "0103",
                         {{"SRE", money((std::to_string(3000 + 1500 * i)).c_str())}, {"GXBZ", std::int64_t{i % 4 == 0 ? 0 : 1}}});
        }
    };
    auto snapshot = [] {
        std::vector<Rows> out;
        for (const char* table : {kGzxjJsb, kGzxjFcb, kFgzxjJsb, kQnjJsb})
            out.push_back(QueryRows(std::string("SELECT * FROM ") + table + " ORDER BY ROWID"));
        for (const char* detail : {"QWT_YKYJ_GZXJB", "QWT_YKYJ_FGZXJB", "QWT_YKYJ_QNJMXB"})
            out.push_back(QueryRows(std::string("SELECT NSRID, SDXM, GXBZ, BZ FROM ") + detail + " ORDER BY ROWID"));
        return out;
    };
    std::vector<std::string> ids;
    for (int i = 0; i < kPayees; ++i) ids.push_back("M" + std::to_string(1000 + i));

    std::vector<Rows> atOnce, oneByOne;
    {
        CalcEnv env;
        fill();
        auto manager = makeCom<TYKYJTaxCalcManager>();
        CalcRun run;
        std::int32_t failures = -1, total = -1;
        ASSERT_EQ(manager->AccumulateWage(run, nullptr, "", nullptr, nullptr, failures, total), 0) << ErrorText(*manager);
        EXPECT_EQ(total, kPayees);
        ASSERT_EQ(manager->AccumulateNonWage(run, nullptr, "", nullptr, nullptr, failures, total), 0)
            << ErrorText(*manager);
        ASSERT_EQ(manager->AccumulateQNJ(run, total, failures, nullptr), 0) << ErrorText(*manager);
        EXPECT_EQ(total, kPayees - kPayees / 4);
        atOnce = snapshot();
    }
    {
        CalcEnv env;
        fill();
        auto manager = makeCom<TYKYJTaxCalcManager>();
        CalcRun run;
        // A list of payees given by the caller: each reads his own rows.
        ComPtr<IStringList> list;
        GetListFactory()->NewStringList(list);
        for (const auto& id : ids) list->Add(id);
        std::int32_t failures = -1, total = -1;
        ASSERT_EQ(manager->AccumulateWage(run, list.get(), "", nullptr, nullptr, failures, total), 0)
            << ErrorText(*manager);
        ASSERT_EQ(manager->AccumulateNonWage(run, list.get(), "", nullptr, nullptr, failures, total), 0)
            << ErrorText(*manager);
        for (const auto& id : ids) {
            std::int32_t payeeTotal = 0, payeeFailures = 0;
            ASSERT_EQ(manager->DoCalcSingleNsrForQNJ(run, id, payeeTotal, "", payeeFailures), 0) << id;
        }
        oneByOne = snapshot();
    }
    ASSERT_EQ(atOnce.size(), oneByOne.size());
    for (std::size_t t = 0; t < atOnce.size(); ++t) {
        SCOPED_TRACE(t);
        EXPECT_FALSE(atOnce[t].empty());
        EXPECT_EQ(atOnce[t], oneByOne[t]);
    }
}

// ---- the per-row items ---------------------------------------------------------------------------

using RowAccumulation = std::function<std::int32_t(TYKYJTaxCalcManager&, CalcRun&, std::int32_t&, std::int32_t&)>;

// The same row through each item that reads statement A (and equity incentive with its own columns):
// a wrong column would change the taxable income.
TEST(AccumulateRowsTest, EachItemReadsItsColumnsIntoTheTaxableIncome) {
    struct Case {
        const char* name;
        const char* detail;
        const char* sdxm;
        const char* result;
        RowAccumulation run;
        const char* ynssde;
    };
    const std::vector<Case> cases = {
        {"JCHT", "QWT_YKYJ_JCLDHTYCXBCB", "0108", kJchtJsb,
         [](auto& m, auto& r, auto& t, auto& f) { return m.AccumulateJCHT(r, t, f, nullptr); }, "88500"},
        {"YQFZESR", "QWT_YKYJ_YQFZRSRMXB", "0112", kYqfzrsrJsb,
         [](auto& m, auto& r, auto& t, auto& f) { return m.AccumulateYQFZESR(r, t, f, nullptr); }, "88500"},
        {"DWDJXZGSF", "QWT_YKYJ_DWDJXZGSFMXB", "0113", kDwdjxzgsfJsb,
         [](auto& m, auto& r, auto& t, auto& f) { return m.AccumulateDWDJXZGSF(r, t, f, nullptr); }, "88500"},
        {"SSDYXSYYLJ", "QWT_YKYJ_SSDYXSYYLJMXB", "0114", kSsdyxsyyljJsb,
         [](auto& m, auto& r, auto& t, auto& f) { return m.AccumulateSSDYXSYYLJ(r, t, f, nullptr); }, "88500"},
        // 100,000 + 20,000 earlier − 10,000 tax-free − 1,000 other − 500 donations.
        {"GQJL", "QWT_YKYJ_GRGQJLSRMXB", "0109", kGqjlJsb,
         [](auto& m, auto& r, auto& t, auto& f) { return m.AccumulateGQJL(r, t, f, nullptr); }, "108500"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWT_REQUIRE_TESTENV();
        CalcEnv env;
        AddPayee("P001");
        Row row{{"SRE", cash("100000")}, {"MSSD", cash("10000")}, {"BQQTKCHJ", cash("1000")}, {"QT", cash("1000")},
                {"ZYKCDJZE", cash("500")}};
        if (std::string(c.sdxm) == "0109") row.push_back({"LJSRE", cash("20000")});
        InsertDetail(c.detail, "P001", c.sdxm, row);
        auto manager = makeCom<TYKYJTaxCalcManager>();
        CalcRun run;
        std::int32_t failures = -1, total = -1;
        ASSERT_EQ(c.run(*manager, run, total, failures), 0) << ErrorText(*manager);
        EXPECT_EQ(total, 1);
        auto saved = rowsOf(c.result, "P001");
        ASSERT_EQ(saved.size(), 1u);
        EXPECT_EQ(amountOf(saved[0], "YNSSDE"), money(c.ynssde));
        EXPECT_EQ(flagsOf(c.detail, "P001"), "0");
    }
}

TEST(AccumulateRowsTest, RowOfAPayeeMissingFromTheRegisterFailsWithHisId) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    AddPayee("P001");
    InsertDetail("QWT_YKYJ_JCLDHTYCXBCB", "P001", "0108", {{"SRE", cash("1000")}});
    InsertDetail("QWT_YKYJ_JCLDHTYCXBCB", "GONE", "0108", {{"SRE", cash("1000")}});
    auto manager = makeCom<TYKYJTaxCalcManager>();
    CalcRun run;
    std::int32_t failures = -1, total = -1;
    EXPECT_EQ(manager->AccumulateJCHT(run, total, failures, nullptr), 1);
    EXPECT_EQ(total, 2);
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(ErrorText(*manager), std::string("NSRID：GONE无对应人员。") + kCrLfText);
    EXPECT_EQ(rowsOf(kJchtJsb, "P001").size(), 1u);
    EXPECT_EQ(flagsOf("QWT_YKYJ_JCLDHTYCXBCB", "GONE"), "1");
}

// Early retirement: YNSSDE = max(0, SRE − tax-free − JCFY − donations − other) before the formula.
TEST(AccumulateRowsTest, EarlyRetirementTaxableIncomeHasAFloorOfZero) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    AddPayee("P001");
    AddPayee("P002", "李四", "110101199003070027");
    InsertDetail("QWT_YKYJ_TQTXMXB", "P001", "0111",
                 {{"SRE", cash("50000")}, {"JCFY", cash("60000")}, {"YearNum", std::int64_t{1}}});
    InsertDetail("QWT_YKYJ_TQTXMXB", "P002", "0111",
                 {{"SRE", cash("100000")}, {"JCFY", cash("60000")}, {"QT", cash("1000")},
                  {"YearNum", std::int64_t{2}}});
    auto manager = makeCom<TYKYJTaxCalcManager>();
    CalcRun run;
    std::int32_t failures = -1, total = -1;
    ASSERT_EQ(manager->AccumulateTQTX(run, total, failures, nullptr), 0) << ErrorText(*manager);
    EXPECT_EQ(total, 2);
    EXPECT_EQ(amountOf(rowsOf(kTqtxJsb, "P001").at(0), "YNSSDE"), Currency());
    EXPECT_EQ(amountOf(rowsOf(kTqtxJsb, "P002").at(0), "YNSSDE"), money("39000"));
}

TEST(AccumulateRowsTest, InternalRetirementJoinsTheMonthsNormalWageOrZero) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    AddPayee("P001");
    AddPayee("P002", "李四", "110101199003070027");
    for (const char* id : {"P001", "P002"})
        InsertDetail("QWT_YKYJ_NTBCMXB", id, "0107", {{"SRE", cash("120000")}, {"FTYFS", std::int64_t{60}}});
    InsertDetail("QWT_YKYJ_GZXJB", "P002", "0101", {{"SRE", cash("8000")}, {"GXBZ", std::int64_t{0}}});
    InsertDetail("QWT_YKYJ_GZXJB", "P002", "0102", {{"SRE", cash("500")}, {"GXBZ", std::int64_t{0}}});
    auto manager = makeCom<TYKYJTaxCalcManager>();
    CalcRun run;
    std::int32_t failures = -1, total = -1;
    ASSERT_EQ(manager->AccumulateNTBC(run, total, failures, nullptr), 0) << ErrorText(*manager);
    EXPECT_EQ(total, 2);
    EXPECT_EQ(amountOf(rowsOf(kNtbcJsb, "P001").at(0), "DYGZ"), Currency());
    EXPECT_EQ(amountOf(rowsOf(kNtbcJsb, "P002").at(0), "DYGZ"), money("8000"));
}

TEST(AccumulateRowsTest, AnnuityRowsTakeTheirMonthsAndTaxableIncomeFromReasonAndMode) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    struct Case {
        const char* nsrid;
        std::int64_t oneOff;
        const char* lqyy;
        const char* lqfs;
        const char* sre;
        const char* ywsjfe;
        const char* qbjfe;
        const char* ynssde;  // null: the row fails
        const char* sl;      // tells the months: 12 the yearly table, 1 and 3 the monthly one
    };
    const std::vector<Case> cases = {
        {"A01", 1, "01", "", "120000", "20000", "0", "100000", "10"},  // emigration or death: 12 months
        {"A02", 1, "02", "", "120000", "20000", "0", "100000", "45"},  // any other reason: 1 month
        {"A03", 0, "", "02", "9000", "0", "0", "0", "3"},              // quarterly without contributions
        {"A04", 0, "", "01", "1000", "1", "3", "666.67", "3"},         // 1,000 × (1 − 1/3), rounded
        {"A05", 1, "", "01", "1000", "0", "0", nullptr, nullptr},      // one-off without a reason
        {"A06", 0, "01", "", "1000", "0", "0", nullptr, nullptr},      // periodic without a mode
    };
    for (const Case& c : cases) {
        AddPayee(c.nsrid);
        InsertDetail("QWT_YKYJ_NJLQMXB", c.nsrid, "0110",
                     {{"SFYCXLQ", c.oneOff}, {"LQYY", std::string(c.lqyy)}, {"LQFS", std::string(c.lqfs)},
                      {"SRE", cash(c.sre)}, {"YWSJFE", cash(c.ywsjfe)}, {"QBJFE", cash(c.qbjfe)},
                      {"FTYFS", std::int64_t{99}}});
    }
    auto manager = makeCom<TYKYJTaxCalcManager>();
    CalcRun run;
    std::int32_t failures = -1, total = -1;
    ASSERT_EQ(manager->AccumulateNJLQ(run, total, failures, nullptr), 1) << ErrorText(*manager);
    EXPECT_EQ(total, 6);
    EXPECT_EQ(failures, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nsrid);
        auto saved = rowsOf(kNjlqJsb, c.nsrid);
        if (!c.ynssde) {
            EXPECT_TRUE(saved.empty());
            continue;
        }
        ASSERT_EQ(saved.size(), 1u);
        EXPECT_EQ(amountOf(saved[0], "YNSSDE"), money(c.ynssde));
        EXPECT_EQ(amountOf(saved[0], "SL"), money(c.sl));
    }
    const std::string text = ErrorText(*manager);
    const auto reason = text.find("证件号码【110101199003070011】请选择[领取原因]。\r\n");
    const auto mode = text.find("证件号码【110101199003070011】请选择[领取方式]。\r\n");
    EXPECT_NE(reason, std::string::npos) << text;
    EXPECT_NE(mode, std::string::npos) << text;
    EXPECT_LT(reason, mode);
    EXPECT_THAT(text, HasSubstr("姓名【张三】"));
}

TEST(AccumulateRowsTest, AnnuityRowsAllFailingAnswerMinusOne) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    AddPayee("P001");
    InsertDetail("QWT_YKYJ_NJLQMXB", "P001", "0110", {{"SFYCXLQ", std::int64_t{1}}, {"SRE", cash("1000")}});
    auto manager = makeCom<TYKYJTaxCalcManager>();
    CalcRun run;
    std::int32_t failures = -1, total = -1;
    EXPECT_EQ(manager->AccumulateNJLQ(run, total, failures, nullptr), -1);
    EXPECT_EQ(total, 1);
    EXPECT_EQ(failures, 1);
    EXPECT_THAT(ErrorText(*manager), HasSubstr("请选择[领取原因]"));
}

TEST(AccumulateRowsTest, MissingItemManagerEndsTheAccumulationBeforeAnyRow) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    AddPayee("P001");
    InsertDetail("QWT_YKYJ_JCLDHTYCXBCB", "P001", "0108", {{"SRE", cash("1000")}});
    env.remove(YkyjManagerKind::JCLDHTYCXBC);
    auto manager = makeCom<TYKYJTaxCalcManager>();
    CalcRun run;
    std::int32_t failures = -1, total = -1;
    EXPECT_EQ(manager->AccumulateJCHT(run, total, failures, nullptr), -1);
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(manager->errorInfo()->GetErrorCode(), 1);
    EXPECT_EQ(flagsOf("QWT_YKYJ_JCLDHTYCXBCB", "P001"), "1");
}

}  // namespace
}  // namespace qwt::wagetax::test
