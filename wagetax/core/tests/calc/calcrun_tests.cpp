// The calculation manager's run and upkeep: what it is built with, the month's run with its
// submission check, failure file and transaction, the parameterised and selected-payee forms, the
// clean-up of stale results and the deletion of results whose payee is gone.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kernel/getters.h"
#include "testing/support/progress.h"
#include "wagetax/core/calc/calcitems.h"
#include "wagetax/core/calc/calcmgr.h"
#include "wagetax/core/calc/calcrun.h"
#include "wagetax/core/calc/pretax.h"
#include "wagetax/core/calc/pretaxitem.h"
#include "wagetax/core/records/category_manager.h"
#include "wagetax/core/records/itemchecks.h"
#include "wagetax/core/tests/support/calcenv.h"

namespace qwt::wagetax::test {

using qwt::testsupport::money;
using qwt::testsupport::RecordingProgressView;
using qwt::testsupport::TestEnv;

namespace {

// Looked for as a substring of the refusal, so the wording around it may change without breaking
// the test that uses it.
constexpr const char* kNotSubmittedPart = "【报送成功】";
// Compared with the whole error text once with == and once with !=, so a changed character in the
// message fails the first check and weakens the second.
constexpr const char* kJcfyRefused = "参数传递异常：非往期更正不可选择不计算累计减除费用";

// A stored result: the key columns only (the wage result table has no item code).
void InsertKeys(const std::string& table, const std::string& nsrid, const std::string& sdxm,
                const std::string& sdyf = TestEnv::Month, const std::string& wyid = "") {
    // An empty sdxm or wyid leaves its column out of the row altogether instead of handing over an
    // empty string. That is how one helper serves tables with and without an item code or a row
    // id.
    Row row{{"SDYF", sdyf}};
    if (!sdxm.empty()) row.emplace_back("SDXM", sdxm);
    if (!wyid.empty()) row.emplace_back("WYID", wyid);
    InsertResult(table, nsrid, row);
}

// Counts across item codes: a payee with 0101 and 0102 rows in the month gives 2. The table name
// is joined into the text because SQL cannot bind an identifier; the agent, payee and month are
// bound.
int CountRows(const std::string& table, const std::string& nsrid, const std::string& sdyf = TestEnv::Month) {
    return std::stoi(QueryText("SELECT COUNT(*) FROM " + table + " WHERE KJYWRID = ? AND NSRID = ? AND SDYF = ?",
                               {std::int64_t{TestEnv::AgentId}, nsrid, sdyf}));
}

// Filters by payee and month alone, not by item code, so it is meant for a payee with a single row
// in that table and month. With several rows it would not be settled whose flag comes back. The
// flag is returned as text, "0" or "1".
std::string FlagOf(const std::string& table, const std::string& nsrid, const std::string& sdyf = TestEnv::Month) {
    return QueryText("SELECT GXBZ FROM " + table + " WHERE NSRID = ? AND SDYF = ?", {nsrid, sdyf});
}

// Empty braces give an empty list, not a null pointer, which lets the deletion tests tell the two
// inputs apart.
ComPtr<IYKYJCalcItems> ItemsOf(std::initializer_list<ComPtr<TYKYJCalcItem>> rows) {
    ComPtr<IYKYJCalcItems> items = makeCom<TYKYJCalcItems>();
    for (const auto& row : rows) items->Add(static_cast<IYKYJCalcItem*>(row.get()));
    return items;
}

// A result record of the environment's month for a payee of the register (or none).
ComPtr<TYKYJCalcItem> Record(CalcItemKind kind, const std::string& nsrid, const std::string& sdzm = "") {
    // A field given as an empty string stays unset on the record. Only the labour cases pass sdzm,
    // since there it decides which result table is meant: 0402 is expected in kFgzxjLjJsb and 0401
    // in kFgzxjJsb.
    auto row = MakeCalcItem(kind);
    row->SetSDYF(TestEnv::Month);
    if (!nsrid.empty()) row->SetNSRID(nsrid);
    if (!sdzm.empty()) row->SetSDZM(sdzm);
    return row;
}

// ---- construction ----------------------------------------------------------------------------

TEST(CalcRunTest, ConstructionTakesCodesTablesAndConditionsFromTheDictionaryAndManagers) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    env.ntbc->tableName = "QWT_YKYJ_NTBCMXB_OWN";  // asked of the manager, not assumed
    // Must come after the table name is changed above: the pairs checked below are already
    // complete when construction ends, so a later change would not show in them.
    auto m = makeCom<TYKYJTaxCalcManager>();
    // Vector equality compares the order as well as the content, so moving a code within the list
    // fails here.
    EXPECT_EQ(m->validCodes(), (std::vector<std::string>{"0100", "0400", "0500", "0600", "0103", "0110", "0108",
                                                         "0111", "0109", "0112", "0113", "0107", "0114"}));
    using P = std::pair<std::string, std::string>;
    // Each pair is the result table first and the detail table second. Detail tables may repeat:
    // QWT_YKYJ_GZXJB backs both GZXJFCB and GZXJJSB, and QWT_YKYJ_FGZXJB backs both FGZXJLJJSB and
    // FGZXJJSB.
    EXPECT_EQ(m->detailTables(), (std::vector<P>{{"QWT_YKYJ_GZXJFCB", "QWT_YKYJ_GZXJB"},
                                                 {"QWT_YKYJ_GZXJJSB", "QWT_YKYJ_GZXJB"},
                                                 {"QWT_YKYJ_NJLQJSB", "QWT_YKYJ_NJLQMXB"},
                                                 {"QWT_YKYJ_JCLDHTYCXBCJSB", "QWT_YKYJ_JCLDHTYCXBCB"},
                                                 {"QWT_YKYJ_TQTXJSB", "QWT_YKYJ_TQTXMXB"},
                                                 {"QWT_YKYJ_QNJMXJSB", "QWT_YKYJ_QNJMXB"},
                                                 {"QWT_YKYJ_GRGQJLSRJSB", "QWT_YKYJ_GRGQJLSRMXB"},
                                                 {"QWT_YKYJ_FGZXJLJJSB", "QWT_YKYJ_FGZXJB"},
                                                 {"QWT_YKYJ_FGZXJJSB", "QWT_YKYJ_FGZXJB"},
                                                 {"QWT_YKYJ_YQFZRSRJSB", "QWT_YKYJ_YQFZRSRMXB"},
                                                 {"QWT_YKYJ_DWDJXZGSFJSB", "QWT_YKYJ_DWDJXZGSFMXB"},
                                                 {"QWT_YKYJ_NTBCJSB", "QWT_YKYJ_NTBCMXB_OWN"},
                                                 {"QWT_YKYJ_SSDYXSYYLJJSB", "QWT_YKYJ_SSDYXSYYLJMXB"}}));
    const auto& conditions = m->cleanupConditions();
    // An assertion rather than an expectation, because the loop and the two position checks below
    // index up to 17 and would read past the end of a shorter list.
    ASSERT_EQ(conditions.size(), 18u);
    // The conditions that carry an item code. These two result tables share one detail table and
    // hold several codes, so matching the payee alone would let a row of one code keep a result of
    // another alive.
    const char* coded[][2] = {{"QWT_YKYJ_FGZXJJSB", "0500"},   {"QWT_YKYJ_FGZXJJSB", "0600"},
                              {"QWT_YKYJ_FGZXJJSB", "0401"},   {"QWT_YKYJ_FGZXJJSB", "0499"},
                              {"QWT_YKYJ_FGZXJLJJSB", "0402"}, {"QWT_YKYJ_FGZXJLJJSB", "0403"},
                              {"QWT_YKYJ_FGZXJLJJSB", "0489"}};
    for (int i = 0; i < 18; ++i) {
        // Positions 8 to 14 are the seven coded conditions: i = 8 reads coded[0] (0500) and i = 14
        // reads coded[6] (0489). The eight before and the three after have no extra text.
        if (i >= 8 && i < 15) {
            EXPECT_EQ(conditions[i].first, coded[i - 8][0]) << i;
            // The text starts with a space and AND, so it can only continue a WHERE clause that
            // already has a condition.
            EXPECT_EQ(conditions[i].second, std::string(" AND SDXM = '") + coded[i - 8][1] + "'") << i;
        } else {
            EXPECT_EQ(conditions[i].second, "") << i;
        }
    }
    // Pins the last entry before the coded block and the last of the list, so a shift of the plain
    // entries around the block is noticed too.
    EXPECT_EQ(conditions[7].first, "QWT_YKYJ_YQFZRSRJSB");
    EXPECT_EQ(conditions[17].first, "QWT_YKYJ_SSDYXSYYLJJSB");
    EXPECT_FALSE(m->busy());
}

// ---- CleanDirtyData -----------------------------------------------------------------------------

// The previous-period table is asked for its flagged payees unless the list the run holds as the
// table stands had no flag raised when the run took it: of the code asked for, or of any code.
TEST(CalcRunTest, ThePreviousPeriodTableIsSparedOnlyWhenTheHeldListHadNoFlagRaised) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    AddPayee("P1");
    AddPayee("P2");
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, std::uint32_t>> list;  // item code, flag; payees P1, P2, ...
        // The expected answers for the wage code and for a null code, which stands for any code.
        bool wageSpared, anySpared;
    };
    // The third case separates the two questions: the flag sits on 0402, so asking for 0101 still
    // answers true while asking for any code answers false. The fourth shows that a held empty
    // list counts as unflagged, unlike no list at all.
    const Case cases[] = {
        {"every flag clear", {{"0101", 0}, {"0101", 0}}, true, true},
        {"a wage record flagged", {{"0101", 0}, {"0101", 1}}, false, false},
        {"another item's record flagged", {{"0101", 0}, {"0402", 1}}, true, false},
        {"an empty list", {}, true, true},
    };
    const std::string wage = "0101";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new run for each case, so that the check before the list is set really sees a run
        // holding none.
        CalcRun run;
        EXPECT_FALSE(run.previousUnflagged(&wage)) << "no list held: the table is asked";
        auto list = makeCom<TYKYJPreviousTaxItems>();
        int n = 0;
        for (const auto& [code, flag] : c.list) {
            auto record = makeCom<TYKYJPreviousTaxItem>();
            record->SetSDYF(TestEnv::Month);
            record->SetNSRID("P" + std::to_string(++n));
            record->SetSDXM(code);
            record->SetGXBZ(flag);
            list->Add(static_cast<IYKYJPreviousTaxItem*>(record.get()));
        }
        // The run now answers from this list and not from the table; nothing was saved to the
        // table here, only the records in memory differ between the cases.
        run.setStoredPrevious(ComPtr<IYKYJPreviousTaxItems>(static_cast<IYKYJPreviousTaxItems*>(list.get())));
        EXPECT_EQ(run.previousUnflagged(&wage), c.wageSpared);
        EXPECT_EQ(run.previousUnflagged(nullptr), c.anySpared);
        // Giving up the list brings back the answer false even where the flags were clear: without
        // a list nothing is known, and the table has to be asked.
        run.setStoredPrevious(nullptr);
        EXPECT_FALSE(run.previousUnflagged(nullptr));
    }
}

// With the list saved just before the run held as the table stands, a calculated payee's flagged
// previous-period row is cleared by its rowid at the block's end; a row saved clear is left alone.
TEST(CalcRunTest, ABlockClearsTheFlaggedPreviousRowsOfTheHeldListByRowid) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    AddPayee("P1");
    AddPayee("P2");
    CalcRun run;
    auto list = makeCom<TYKYJPreviousTaxItems>();
    // P1 is saved flagged and P2 clear, so the list holds one row that needs clearing and one that
    // does not.
    for (const auto& [nsrid, flag] : {std::pair{"P1", 1u}, std::pair{"P2", 0u}}) {
        auto record = makeCom<TYKYJPreviousTaxItem>();
        record->SetSDYF(TestEnv::Month);
        record->SetNSRID(nsrid);
        record->SetSDXM(run.normalWageCode());
        record->SetGXBZ(flag);
        list->Add(static_cast<IYKYJPreviousTaxItem*>(record.get()));
    }
    auto saver = makeCom<TYKYJPreviousTaxManager>();
    ASSERT_EQ(saver->SaveObjects(list.get(), true, nullptr), 0);
    // The list has to count as stored for this agent and month before it may be handed to the run
    // as matching the table. Saving it is what brings that about, so this check follows
    // SaveObjects.
    ASSERT_TRUE(list->storedAs(TestEnv::AgentId, TestEnv::Month));
    // The inner query sorts by payee because GROUP_CONCAT alone promises no order; the comparison
    // with a fixed text depends on it.
    const std::string flags = std::string("SELECT GROUP_CONCAT(NSRID || '/' || GXBZ) FROM (SELECT * FROM ") + kWyljb +
                              " ORDER BY NSRID)";
    ASSERT_EQ(QueryText(flags), "P1/1,P2/0");
    auto manager = makeCom<TYKYJTaxCalcManager>();
    // Set before the payees are calculated, since the run needs the held list while it works
    // through them.
    run.setStoredPrevious(ComPtr<IYKYJPreviousTaxItems>(static_cast<IYKYJPreviousTaxItems*>(list.get())));
    // Both payees are calculated within one block. The flags are settled afterwards by
    // clearQueuedFlags, which is called once block mode has been switched off.
    run.setBlockMode(true);
    for (const char* nsrid : {"P1", "P2"})
        ASSERT_EQ(manager->DoRelativeAction(run, nsrid, run.code(CalcItemKind::Wage), "", "", false, ""), 0)
            << ErrorText(manager.get());
    run.setBlockMode(false);
    std::string error;
    // The queued clearing reports failure through its result and the error text, and its effect on
    // the table is only read after it has succeeded.
    ASSERT_TRUE(run.clearQueuedFlags(error)) << error;
    EXPECT_EQ(QueryText(flags), "P1/0,P2/0");
}

TEST(CalcRunTest, CleanDirtyDataRemovesResultsWithoutDetailRowsOfThatMonthOnly) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    // P1 keeps his wage row; P2's was deleted; P2's results of February are not this month's.
    InsertDetail("QWT_YKYJ_GZXJB", "P1", "0101", {});
    // Both payees get the same two results, but only P1 has a detail row behind them, so the
    // detail row alone accounts for the different outcome.
    for (const char* id : {"P1", "P2"}) {
        InsertKeys(kGzxjJsb, id, "");
        InsertKeys(kGzxjFcb, id, "0101");
    }
    // Also without a detail row, so it would be deleted if the statement did not restrict itself
    // to the month it was asked for.
    InsertKeys(kGzxjJsb, "P2", "", "201902");
    // P3: an author's result without an author's row (his general labour row stays), a one-off
    // labour result whose row id is gone, and one whose row is there.
    InsertDetail("QWT_YKYJ_FGZXJB", "P3", "0401", {{"WYID", std::string("W-KEEP")}});
    // P3 does have a row in the detail table, but of code 0401. This result goes only if the item
    // code takes part in the match.
    InsertKeys(kFgzxjJsb, "P3", "0500", TestEnv::Month, "W-AUTHOR");
    InsertKeys(kFgzxjJsb, "P3", "0401", TestEnv::Month, "W-KEEP");
    // Same payee, month and code as the row kept above, different only in WYID: a match on payee
    // and code would find the 0401 detail row and wrongly spare it.
    InsertKeys(kFgzxjJsb, "P3", "0401", TestEnv::Month, "W-GONE");
    // P4: a continuous labour result without a continuous row; an annual-bonus result with its row.
    InsertKeys(kFgzxjLjJsb, "P4", "0402");
    InsertDetail("QWT_YKYJ_QNJMXB", "P4", "0103", {});
    InsertKeys(kQnjJsb, "P4", "0103");

    auto m = makeCom<TYKYJTaxCalcManager>();
    auto view = makeCom<RecordingProgressView>();
    // The month is passed explicitly and the view receives the progress; the next tests pass a
    // null view, so progress is optional.
    ASSERT_TRUE(m->CleanDirtyData(TestEnv::Month, view.get())) << ErrorText(*m);

    EXPECT_EQ(CountRows(kGzxjJsb, "P1"), 1);
    EXPECT_EQ(CountRows(kGzxjFcb, "P1"), 1);
    EXPECT_EQ(CountRows(kGzxjJsb, "P2"), 0);
    EXPECT_EQ(CountRows(kGzxjFcb, "P2"), 0);
    EXPECT_EQ(CountRows(kGzxjJsb, "P2", "201902"), 1);
    // Three results were stored for P3. The single id that comes back proves both that the other
    // two are gone and that the right one stayed.
    EXPECT_EQ(QueryText("SELECT GROUP_CONCAT(WYID) FROM QWT_YKYJ_FGZXJJSB WHERE NSRID = 'P3'"), "W-KEEP");
    EXPECT_EQ(CountRows(kFgzxjLjJsb, "P4"), 0);
    EXPECT_EQ(CountRows(kQnjJsb, "P4"), 1);
    // Checked first because back() on an empty vector is undefined.
    ASSERT_FALSE(view->positions.empty());
    EXPECT_EQ(view->positions.back(), 100);
}

TEST(CalcRunTest, CleanDirtyDataOfAnotherMonthCleansThatMonthsOneOffLabour) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;  // the declaration month stays 201901
    // Neither of these two results has a detail row, so the month is the only thing that can tell
    // them apart.
    InsertKeys(kFgzxjJsb, "P1", "0401", "201812", "W-OLD");
    InsertKeys(kFgzxjJsb, "P1", "0401", TestEnv::Month, "W-NOW");
    auto m = makeCom<TYKYJTaxCalcManager>();
    ASSERT_TRUE(m->CleanDirtyData("201812", nullptr)) << ErrorText(*m);
    EXPECT_EQ(CountRows(kFgzxjJsb, "P1", "201812"), 0);
    // Still an orphan, yet kept: the clean-up works on the month passed to it and not on the
    // declaration month.
    EXPECT_EQ(CountRows(kFgzxjJsb, "P1"), 1);
}

TEST(CalcRunTest, CleanDirtyDataFailureRollsBackEveryDeletion) {
    QWT_REQUIRE_TESTENV();
    struct Case {
        const char* name;
        bool brokenAtConstruction;  // a condition's statement fails, else the one-off labour one
        std::string message;
    };
    for (const Case& c : {Case{"condition", true, kInitFailed},
                          Case{"one-off labour", false, DbRefused("no such table: QWT_YKYJ_NO_SUCH_TABLE")}}) {
        SCOPED_TRACE(c.name);
        // A new environment per case, because each case breaks a table name and leaves a stored
        // row behind.
        CalcEnv env;
        InsertKeys(kGzxjJsb, "P2", "");  // an orphan the first statement deletes
        // The place of these two changes matters. The NTBC name is taken at construction, so it
        // must be broken before the manager exists. The labour name is broken only afterwards and
        // still takes effect, so it is looked up during the clean-up. The two failures also give
        // different messages.
        if (c.brokenAtConstruction) env.ntbc->tableName = "QWT_YKYJ_NO_SUCH_TABLE";
        auto m = makeCom<TYKYJTaxCalcManager>();
        if (!c.brokenAtConstruction) env.lwbc->tableName = "QWT_YKYJ_NO_SUCH_TABLE";
        EXPECT_FALSE(m->CleanDirtyData(TestEnv::Month, nullptr));
        EXPECT_EQ(m->errorInfo()->GetErrorCode(), 1);
        EXPECT_EQ(ErrorText(*m), c.message);
        // The orphan is back, or still there, although the failure came from a different table:
        // the deletions succeed together or not at all.
        EXPECT_EQ(CountRows(kGzxjJsb, "P2"), 1);
    }
}

// ---- DoExecuteQuery ----------------------------------------------------------------------------

TEST(CalcRunTest, DoExecuteQueryBindsItsValuesAndReportsAFailedStatement) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    // The quote in the payee id is deliberate. Joined into the statement it would end the literal
    // early; as a bound value it matches the stored row.
    InsertDetail("QWT_YKYJ_GZXJB", "P'1", "0101", {{"SRE", Currency::fromInt(8000)}});
    auto m = makeCom<TYKYJTaxCalcManager>();
    ComPtr<IDBQuery> query;
    ASSERT_TRUE(m->DoExecuteQuery("SELECT SRE FROM QWT_YKYJ_GZXJB WHERE NSRID = ? AND SDXM = ?",
                                  {std::string("P'1"), std::string("0101")}, query));
    ASSERT_TRUE(query);
    ComPtr<IDBRecord> record;
    query->GetRecord(record);
    // The record is fetched first and the end tested afterwards, so this confirms that a row was
    // really read before its amount is compared.
    ASSERT_FALSE(query->Eof());
    EXPECT_EQ(AmountAt(record.get(), 0), Currency::fromInt(8000));
    query->Close();

    EXPECT_FALSE(m->DoExecuteQuery("SELECT NO_SUCH_COLUMN FROM QWT_YKYJ_GZXJB", {}, query));
    // The variable still held the first query when it was passed in, so a failed statement must
    // clear it; otherwise a caller could go on reading the old one.
    EXPECT_FALSE(query);
    EXPECT_EQ(m->errorInfo()->GetErrorCode(), 1);
    EXPECT_EQ(ErrorText(*m), "数据库查询失败，请联系主管税务机关。原因：no such column: NO_SUCH_COLUMN");
}

// An amount is the four-place decimal of the engine's text of the stored value, however it is
// stored: near half a ten-thousandth, and above 10^10, that text decides.
TEST(CalcRunTest, AmountsReadAsTheDecimalOfTheStoredValuesText) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    // 12.34565 lies midway between 12.3456 and 12.3457 and goes to the even 6; 12.34575 goes to
    // the even 8. 0.00005 does not follow that pattern and gives 0.0001. NULL and text that is no
    // number read as zero, while '12.5' reads as the number. 0.1 + 0.2 is slightly above 0.3 in
    // binary and still reads as 0.3.
    const struct {
        const char* literal;
        const char* amount;
    } cases[] = {
        {"1234.56", "1234.56"},          {"-0.015", "-0.015"},
        {"12.34565", "12.3456"},         {"12.34575", "12.3458"},   // ties to even, as the text is parsed
        {"0.00005", "0.0001"},           {"-7.00004999", "-7"},
        {"42", "42"},                    {"NULL", "0"},
        {"'abc'", "0"},                  {"'12.5'", "12.5"},
        {"1000000000000.5", "1000000000000.5"},
        {"0.1 + 0.2", "0.3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.literal);
        auto m = makeCom<TYKYJTaxCalcManager>();
        ComPtr<IDBQuery> query;
        // The literal becomes part of the statement on purpose: the engine has to evaluate and
        // store it in its own type, which a bound value would decide beforehand.
        ASSERT_TRUE(m->DoExecuteQuery(std::string("SELECT ") + c.literal + " AS V", {}, query));
        ComPtr<IDBRecord> record;
        query->GetRecord(record);
        ASSERT_FALSE(query->Eof());
        EXPECT_EQ(AmountAt(record.get(), 0), money(c.amount));
        query->Close();
    }
}

// ---- DeleteInvalidItems -----------------------------------------------------------------------

TEST(CalcRunTest, DeleteInvalidItemsWithoutRecordsIsRefused) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    auto m = makeCom<TYKYJTaxCalcManager>();
    EXPECT_EQ(m->DeleteInvalidItems(nullptr), -1);
    EXPECT_EQ(ErrorText(*m), "未指定待删除数据。");
    // Clears the first refusal, so the same text found below can only come from the second call.
    m->errorInfo()->Reset();
    EXPECT_EQ(m->DeleteInvalidItems(ItemsOf({}).get()), -1);
    EXPECT_EQ(ErrorText(*m), "未指定待删除数据。");
}

TEST(CalcRunTest, DeleteInvalidItemsKeepsActivePayeesAndDeletesTheOthersWages) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    AddPayee("P1", "王五", "110101199003070099");  // active
    AddPayee("P2", "赵六")->SetNSRZT(1);            // no longer active
    for (const char* id : {"P1", "P2"}) {
        InsertKeys(kGzxjJsb, id, "");
        InsertKeys(kGzxjFcb, id, "0101");
        InsertKeys(kGzxjFcb, id, "0102");
    }
    InsertKeys(kGzxjJsb, "P2", "", "201902");

    auto m = makeCom<TYKYJTaxCalcManager>();
    // One wage record for P2 is enough to remove his result and both of his GZXJFCB rows, 0101 and
    // 0102, while his February result stays.
    EXPECT_EQ(m->DeleteInvalidItems(ItemsOf({Record(CalcItemKind::Wage, "P2")}).get()), 0) << ErrorText(*m);
    EXPECT_EQ(CountRows(kGzxjJsb, "P2"), 0);
    EXPECT_EQ(CountRows(kGzxjFcb, "P2"), 0);
    EXPECT_EQ(CountRows(kGzxjJsb, "P2", "201902"), 1);

    std::string typeName;
    ComPtr<IZZLXCodeDict> types;
    GetCodeDictService()->GetZZLXCodeDict(types);
    types->GetNameByCode("201", typeName);
    // If the dictionary gave no name, the message expected below would be built with an empty
    // bracket and prove nothing about the document type.
    ASSERT_FALSE(typeName.empty());
    // Three answers are told apart: 0 when the records were deleted, 1 when a record was refused,
    // and -1 when there was nothing to work on.
    EXPECT_EQ(m->DeleteInvalidItems(ItemsOf({Record(CalcItemKind::Wage, "P1")}).get()), 1);
    EXPECT_EQ(m->errorInfo()->GetErrorCode(), 1);
    EXPECT_EQ(ErrorText(*m), "姓名【王五】证件类型【" + typeName + "】证件号码【110101199003070099】税款数据有效，不可删除。");
    EXPECT_EQ(CountRows(kGzxjJsb, "P1"), 1);
    // Both rows remain, so a refused payee loses nothing, not even in part.
    EXPECT_EQ(CountRows(kGzxjFcb, "P1"), 2);
}

TEST(CalcRunTest, DeleteInvalidItemsDeletesEachItemFromItsOwnResultTable) {
    QWT_REQUIRE_TESTENV();
    struct Case {
        CalcItemKind kind;
        const char* sdzm;
        const char* table;
        const char* stored;  // the result's item code
        const char* sibling;  // another code of the payee in the same table, which stays
    };
    // For labour the record's sdzm chooses the table and code. For the other kinds sdzm is empty
    // and the code follows from the kind, as with Royalty and 0500. Where a sibling is given, it
    // shares table, payee and month with the deleted row and differs in its code.
    const Case cases[] = {
        {CalcItemKind::Labor, "0402", kFgzxjLjJsb, "0402", "0403"},
        {CalcItemKind::Labor, "0401", kFgzxjJsb, "0401", "0499"},
        {CalcItemKind::Royalty, "", kFgzxjJsb, "0500", "0401"},
        {CalcItemKind::QNJ, "", kQnjJsb, "0103", nullptr},
        {CalcItemKind::NTBC, "", kNtbcJsb, "0107", nullptr},
        {CalcItemKind::SSDYXSYYLJ, "", kSsdyxsyyljJsb, "0114", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " " + c.stored);
        CalcEnv env;
        AddPayee("P2")->SetNSRZT(1);
        // Converting one side to std::string makes this compare the names as text; two const char
        // pointers would be compared by address. Only kFgzxjJsb gets row ids here.
        InsertKeys(c.table, "P2", c.stored, TestEnv::Month, c.table == std::string(kFgzxjJsb) ? "W1" : "");
        if (c.sibling)
            InsertKeys(c.table, "P2", c.sibling, TestEnv::Month, c.table == std::string(kFgzxjJsb) ? "W2" : "");
        InsertKeys(c.table, "P3", c.stored, TestEnv::Month, c.table == std::string(kFgzxjJsb) ? "W3" : "");

        auto m = makeCom<TYKYJTaxCalcManager>();
        EXPECT_EQ(m->DeleteInvalidItems(ItemsOf({Record(c.kind, "P2", c.sdzm)}).get()), 0) << ErrorText(*m);
        EXPECT_EQ(CountRows(c.table, "P2"), c.sibling ? 1 : 0);
        // P3 has the same code and month but is not among the records passed, so the payee must be
        // part of the deletion too.
        EXPECT_EQ(CountRows(c.table, "P3"), 1);
    }
}

TEST(CalcRunTest, DeleteInvalidItemsCollectsEveryRefusalAndDeletesTheRest) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    AddPayee("P1", "王五", "110101199003070099");
    AddPayee("P2", "赵六")->SetNSRZT(1);
    AddPayee("P3", "孙七", "110101199003070077");
    InsertKeys(kQnjJsb, "P2", "0103");
    auto m = makeCom<TYKYJTaxCalcManager>();
    // The deletable record stands between two refused ones, so stopping at the first refusal would
    // leave P2's result in place and lose the second message.
    auto items = ItemsOf({Record(CalcItemKind::Wage, "P1"), Record(CalcItemKind::QNJ, "P2"),
                          Record(CalcItemKind::Wage, "P3")});
    // Two refusals still answer 1: the value says that something was refused, not how many records
    // were.
    EXPECT_EQ(m->DeleteInvalidItems(items.get()), 1);
    const std::string text = ErrorText(*m);
    // Refusals are joined by CR LF in the order of the records, so the text before it must name P1
    // and the text two characters after it P3.
    const auto crlf = text.find("\r\n");
    ASSERT_NE(crlf, std::string::npos) << text;
    EXPECT_NE(text.substr(0, crlf).find("王五"), std::string::npos);
    EXPECT_NE(text.substr(crlf + 2).find("孙七"), std::string::npos);
    EXPECT_EQ(CountRows(kQnjJsb, "P2"), 0);

    // A record without a payee id matches no stored row: it is reported, not passed as deleted.
    EXPECT_EQ(m->DeleteInvalidItems(ItemsOf({Record(CalcItemKind::QNJ, "")}).get()), 1);
    // The whole text is compared and no Reset stands between the two calls, so the messages of the
    // first call must not linger in the second.
    EXPECT_EQ(ErrorText(*m), "所得月份【201901】所得项目【0103】的税款数据未关联纳税人，无法删除。");
}

// ---- the parameterised CalcTax ----------------------------------------------------------------

TEST(CalcRunTest, KeepingTheSavedBasicDeductionIsForPastPeriodAmendmentsOnly) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    AddPayee("P1");
    InsertDetail("QWT_YKYJ_GZXJB", "P1", "0101", {{"SRE", Currency::fromInt(10000)}});
    auto m = makeCom<TYKYJTaxCalcManager>();
    // The refusal has to come before any work: the checks below find the amendment flag off, no
    // result stored and the detail row still flagged for calculation.
    EXPECT_EQ(m->CalcTax(nullptr, "", nullptr, "JCFY=0;"), -1);
    EXPECT_EQ(m->errorInfo()->GetErrorCode(), 1);
    EXPECT_EQ(ErrorText(*m), kJcfyRefused);
    EXPECT_FALSE(m->amendFlag());
    EXPECT_EQ(CountRows(kGzxjJsb, "P1"), 0);
    EXPECT_EQ(FlagOf("QWT_YKYJ_GZXJB", "P1"), "1");

    // An amendment of a month whose next month is declared may keep it.
    env.declare->info->SetSBLX(1);
    env.declare->nextDeclared = 1;
    // The result is not checked on purpose. The test only claims that the parameter is accepted,
    // not that this amendment calculates without an error.
    m->CalcTax(nullptr, "", nullptr, "JCFY=0;");
    EXPECT_TRUE(m->amendFlag());
    EXPECT_NE(ErrorText(*m), kJcfyRefused);
}

TEST(CalcRunTest, SelectedPayeesOfAnotherItemAreRefused) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    AddPayee("P1");
    InsertDetail("QWT_YKYJ_QNJMXB", "P1", "0103", {{"SRE", Currency::fromInt(12000)}});
    auto m = makeCom<TYKYJTaxCalcManager>();
    auto view = makeCom<RecordingProgressView>();
    // P1 has a 0103 row that could be calculated, so the missing result below is due to the
    // refusal and not to a lack of data.
    EXPECT_EQ(m->CalcTax(IdList({"P1"}).get(), "0103", view.get(), ""), -1);
    std::string wageName;
    IncomeItemDict()->GetNameByCode("0101", wageName);
    EXPECT_EQ(ErrorText(*m), "仅支持对" + wageName + "和劳务报酬(保险营销员、证券经纪人)所得进行选中人员税款计算");
    EXPECT_EQ(CountRows(kQnjJsb, "P1"), 0);
    EXPECT_FALSE(m->busy());
    // An early refusal must still close the progress it opened, just as it must leave the manager
    // not busy.
    EXPECT_TRUE(view->balanced());
}

TEST(CalcRunTest, SelectedWagePayeesAloneAreCalculatedAndAnEmptyListRunsTheMonth) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    for (const char* id : {"P1", "P2"}) {
        AddPayee(id);
        InsertDetail("QWT_YKYJ_GZXJB", id, "0101", {{"SRE", Currency::fromInt(10000)}});
    }
    InsertDetail("QWT_YKYJ_QNJMXB", "P2", "0103", {{"SRE", Currency::fromInt(12000)}});
    auto m = makeCom<TYKYJTaxCalcManager>();
    // The selection is given as 0100 although the detail rows carry 0101. P2 has the same kind of
    // wage row, so only the id list keeps him out.
    ASSERT_EQ(m->CalcTax(IdList({"P1"}).get(), "0100", nullptr, ""), 0) << ErrorText(*m);
    EXPECT_EQ(CountRows(kGzxjJsb, "P1"), 1);
    EXPECT_EQ(CountRows(kGzxjJsb, "P2"), 0);
    EXPECT_EQ(CountRows(kQnjJsb, "P2"), 0);
    EXPECT_FALSE(m->busy());

    // An empty list with an empty code means no selection, not a selection of nobody: P2's wage
    // and his 0103 row are now both calculated.
    ASSERT_EQ(m->CalcTax(IdList({}).get(), "", nullptr, ""), 0) << ErrorText(*m);
    EXPECT_EQ(CountRows(kGzxjJsb, "P2"), 1);
    EXPECT_EQ(CountRows(kQnjJsb, "P2"), 1);
    EXPECT_EQ(FlagOf("QWT_YKYJ_GZXJB", "P2"), "0");
}

// ---- the month's run ----------------------------------------------------------------------------

TEST(CalcRunTest, LocalSourceSkipsTheSubmissionCheck) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    TaxBaseSourceScope source(TTaxBaseSource::tbsLocal);
    AddPayee("P1")->SetSBZT(1);  // not submitted, and the declaration's payees cannot be read
    env.declare->monthPayees = {"P1"};
    // With this failure set, a run that did consult the declaration's payees would answer -1, so
    // the 0 below shows that the check was skipped.
    env.declare->loadPayeesResult = -1;
    InsertDetail("QWT_YKYJ_GZXJB", "P1", "0101", {{"SRE", Currency::fromInt(10000)}});
    auto m = makeCom<TYKYJTaxCalcManager>();
    ASSERT_EQ(m->CalcTax(nullptr), 0) << ErrorText(*m);
    EXPECT_EQ(CountRows(kGzxjJsb, "P1"), 1);
}

TEST(CalcRunTest, OnlineSourceRefusesAMonthWithPayeesNotSubmitted) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    TaxBaseSourceScope source(TTaxBaseSource::tbsOnline);
    AddPayee("P1");
    // One payee who has not been submitted is enough to refuse the month, including for P1, who is
    // in order and has the only row to calculate.
    AddPayee("P2")->SetSBZT(1);
    env.declare->monthPayees = {"P1", "P2"};
    InsertDetail("QWT_YKYJ_GZXJB", "P1", "0101", {{"SRE", Currency::fromInt(10000)}});
    auto m = makeCom<TYKYJTaxCalcManager>();
    auto view = makeCom<RecordingProgressView>();
    EXPECT_EQ(m->CalcTax(nullptr, "", view.get(), ""), -1);
    EXPECT_EQ(m->errorInfo()->GetErrorCode(), 1);
    EXPECT_NE(ErrorText(*m).find(kNotSubmittedPart), std::string::npos) << ErrorText(*m);
    EXPECT_EQ(CountRows(kGzxjJsb, "P1"), 0);
    // The flag stays raised, so P1's row is still waiting for calculation once the month is
    // accepted.
    EXPECT_EQ(FlagOf("QWT_YKYJ_GZXJB", "P1"), "1");
    EXPECT_FALSE(m->busy());
    ASSERT_FALSE(view->starts.empty());
    EXPECT_EQ(view->starts.front().text, "正在计算税款，请稍候...");
    EXPECT_EQ(view->starts.front().max, 100);
    EXPECT_EQ(view->starts.front().caption, "进度");
    EXPECT_GE(view->finishes, 1);

    // The declaration's payees that cannot be read end the run with the declaration's error.
    env.declare->loadPayeesResult = -1;
    EXPECT_EQ(m->CalcTax(nullptr), -1);
    // The code is the declaration's own and not the 1 used for the manager's refusals, so a caller
    // can tell an unreadable list from payees not yet submitted.
    EXPECT_EQ(m->errorInfo()->GetErrorCode(), 1000002);
    EXPECT_EQ(ErrorText(*m), kDbFailed);
}

TEST(CalcRunTest, NothingToCalculateAnswersZeroWithoutAFile) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    auto m = makeCom<TYKYJTaxCalcManager>();
    auto view = makeCom<RecordingProgressView>();
    EXPECT_EQ(m->CalcTax(view.get()), 0) << ErrorText(*m);
    // Code 2 is the one that comes with a failure file, whose path then stands in the error text.
    // Its absence means there is no file for a caller to open or delete.
    EXPECT_NE(m->errorInfo()->GetErrorCode(), 2);
    EXPECT_FALSE(m->busy());
    EXPECT_GE(view->finishes, 1);
}

// A month calculated for the first time writes its results without replacing anything; a second
// result of the same key in that run (two continuous labour rows of one kind) still replaces the
// first instead of failing the payee, and the second run replaces every result.
TEST(CalcRunTest, AFirstRunStillReplacesAResultWrittenTwice) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    AddPayee("P1");
    InsertDetail("QWT_YKYJ_FGZXJB", "P1", "0402", {{"WYID", std::string("W1")}, {"SRE", Currency::fromInt(3000)}});
    // Differs from the row above in WYID and amount only. The result table keeps one row for the
    // payee and code, so the second write meets the key of the first.
    InsertDetail("QWT_YKYJ_FGZXJB", "P1", "0402", {{"WYID", std::string("W2")}, {"SRE", Currency::fromInt(4000)}});
    InsertDetail("QWT_YKYJ_GZXJB", "P1", "0101", {{"SRE", Currency::fromInt(9000)}});
    auto m = makeCom<TYKYJTaxCalcManager>();
    ASSERT_EQ(m->CalcTax(nullptr), 0) << ErrorText(*m);
    EXPECT_EQ(CountRows(kFgzxjLjJsb, "P1"), 1);
    EXPECT_EQ(CountRows(kGzxjJsb, "P1"), 1);
    EXPECT_EQ(CountRows(kGzxjFcb, "P1"), 1);
    // Calculating clears the flag of the row, so it is raised again here to give the second run
    // something to calculate.
    Execute("UPDATE QWT_YKYJ_GZXJB SET GXBZ = 1");
    ASSERT_EQ(m->CalcTax(nullptr), 0) << ErrorText(*m);
    // Still one row after two runs: the second result took the place of the first instead of being
    // added or failing on the key.
    EXPECT_EQ(CountRows(kGzxjJsb, "P1"), 1);
    EXPECT_EQ(CountRows(kGzxjFcb, "P1"), 1);
}

TEST(CalcRunTest, AFailingPayeeGoesToTheFailureFileWhileTheOthersAreStored) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    // From 2021 a payee on the yearly list takes 60,000 in full; without that in the months before
    // his wage cannot be calculated in May.
    env.setMonth("202105");
    AddPayee("P1", "李雷", "110101199003070055");
    AddPayee("P2", "韩梅");
    // Puts P1 on the list for 2021. P2 has the same wage in the same month without such a row, so
    // this row alone makes the difference between them.
    InsertRow(kKc6w, {{"KJYWRID", std::int64_t{TestEnv::AgentId}}, {"KCND", std::string("2021")},
                      {"NSRID", std::string("P1")}, {"SFKC", std::int64_t{1}}});
    for (const char* id : {"P1", "P2"})
        InsertDetail("QWT_YKYJ_GZXJB", id, "0101",
                     {{"SDYF", std::string("202105")}, {"SRE", Currency::fromInt(30000)}});

    auto m = makeCom<TYKYJTaxCalcManager>();
    // A positive answer means the run finished with some payees failed. In that case the error
    // code is 2 and the error text is not a message but the path of the failure file.
    ASSERT_EQ(m->CalcTax(nullptr), 1) << ErrorText(*m);
    EXPECT_EQ(m->errorInfo()->GetErrorCode(), 2);
    const std::string file = ErrorText(*m);
    // Guards the next line: with fewer than five characters the unsigned subtraction would wrap
    // and substr would throw.
    ASSERT_GT(file.size(), 5u);
    EXPECT_EQ(file.substr(file.size() - 5), ".~tmp");
    const std::string content = ReadFile(file);
    EXPECT_NE(content.find("李雷"), std::string::npos) << content;
    EXPECT_NE(content.find("上一属期未按照6万扣除累计减除费用"), std::string::npos) << content;
    EXPECT_EQ(content.find("韩梅"), std::string::npos) << content;
    // The file outlives the call that wrote it, so whoever receives the path has to delete it.
    std::filesystem::remove(file);

    EXPECT_EQ(CountRows(kGzxjJsb, "P1", "202105"), 0);
    // The failed payee's row keeps its flag, while P2's is cleared below: the flag follows each
    // payee's own outcome, not that of the run.
    EXPECT_EQ(FlagOf("QWT_YKYJ_GZXJB", "P1", "202105"), "1");
    // Five months of 5,000 from January: 30,000 - 25,000 at 3 %.
    EXPECT_EQ(QueryText("SELECT YNSSDE FROM QWT_YKYJ_GZXJJSB WHERE NSRID = 'P2' AND SDYF = '202105'"), "5000");
    EXPECT_EQ(QueryText("SELECT YNSE FROM QWT_YKYJ_GZXJJSB WHERE NSRID = 'P2' AND SDYF = '202105'"), "150");
    EXPECT_EQ(FlagOf("QWT_YKYJ_GZXJB", "P2", "202105"), "0");
}

TEST(CalcRunTest, AnItemThatCannotBeCalculatedAtAllFailsAndRollsBackTheRun) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    AddPayee("P1");
    InsertDetail("QWT_YKYJ_GZXJB", "P1", "0101", {{"SRE", Currency::fromInt(10000)}});
    InsertDetail("QWT_YKYJ_NTBCMXB", "P1", "0107", {{"SRE", Currency::fromInt(50000)}, {"FTYFS", std::int64_t{10}}});
    env.remove(YkyjManagerKind::NTBC);  // its accumulation stops before any payee
    auto m = makeCom<TYKYJTaxCalcManager>();
    // Answers -1 and not 1, because the item fails as a whole: there is no single payee to list in
    // a failure file, and the run is given up.
    EXPECT_EQ(m->CalcTax(nullptr), -1);
    EXPECT_EQ(m->errorInfo()->GetErrorCode(), 1);
    EXPECT_FALSE(ErrorText(*m).empty());
    EXPECT_EQ(CountRows(kGzxjJsb, "P1"), 0);  // the wages calculated before are not kept
    // The flag goes back together with the result. Were only the result undone, the wage row would
    // look calculated with nothing stored for it.
    EXPECT_EQ(FlagOf("QWT_YKYJ_GZXJB", "P1"), "1");
    EXPECT_FALSE(m->busy());
}

}  // namespace
}  // namespace qwt::wagetax::test
