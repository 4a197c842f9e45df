// Saving one payee's results: the result row of each item in its table and columns, the wage
// splits replaced whole, the recalculation flags cleared for exactly the rows saved, the
// full-deduction remark, and the database failures of every writer.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kernel/rtl/datetime.h"
#include "wagetax/core/calc/calcmgr.h"
#include "wagetax/core/calc/splititem.h"
#include "wagetax/core/records/itemchecks.h"
#include "wagetax/core/tests/support/calcenv.h"

namespace qwt::wagetax::test {

using qwt::testsupport::money;
using qwt::testsupport::RefusedWrites;
using qwt::testsupport::TestEnv;

namespace save_cases {  // named: batched compilation puts other files beside this one

// The full-deduction remark that the manager appends and strips. The tests compare whole remarks,
// so this text must equal the manager's exactly.
constexpr const char* kMarker = "上年各月均有申报且全年收入不超过6万元";

// A row of the environment's agent and month for a registered payee, every amount distinct.
ComPtr<PlainRow> resultRow(const std::string& nsrid, const std::string& sdxm, const std::string& sdzm = "",
                           const std::string& wyid = "") {
    // The amounts agree with one another as well as being distinct, so a value stored in the wrong
    // column shows up at once.
    auto row = KeyedRow(nsrid, sdxm, sdzm, wyid);
    row->SetSRE(money("10000.11"));
    row->SetMSSR(money("100.12"));
    row->SetZXKC(money("200.13"));
    row->SetQTKC(money("300.14"));
    row->SetZXFJKC(money("400.15"));
    // The sum of the three deductions above: 200.13 + 300.14 + 400.15 = 900.42.
    row->SetKCXMHJ(money("900.42"));
    row->SetJCFY(money("5000"));
    // To two decimals this is 10000.11 - 100.12 - 900.42 - 5000 = 3999.57; the extra digits are
    // there to show the rounding on saving.
    row->SetYNSSDE(money("3999.5678"));  // written with two decimals: 3999.57
    row->SetSL(money("3"));
    row->SetSSKCS(money("0"));
    // Three percent of 3999.57 is 119.9871, which gives 119.99.
    row->SetYNSE(money("119.99"));
    row->SetJMSE(money("10.01"));
    // The tax less the relief: 119.99 - 10.01 = 109.98.
    row->SetYINGKJSE(money("109.98"));
    row->SetYKJSE(money("50.02"));
    // What is left after the tax already withheld: 109.98 - 50.02 = 59.96.
    row->SetYBTSE(money("59.96"));
    row->SetZYKCDJZE(money("0.5"));
    row->SetDYGZ(money("8000"));
    row->SetDYGZJCFY(money("5000.01"));
    row->SetYGZXJSDYJCFYECE(money("1.23"));
    row->SetFY(money("2000.03"));
    return row;
}

// Ordering by ROWID gives the rows in the order they were written, so tests may index them. The
// table name is joined into the text because SQL can't bind a name; the values are bound.
std::vector<std::map<std::string, std::string>> rowsOf(const std::string& table, const std::string& nsrid) {
    return QueryRows("SELECT * FROM " + table + " WHERE KJYWRID = ? AND SDYF = ? AND NSRID = ? ORDER BY ROWID",
                     {std::int64_t{TestEnv::AgentId}, std::string(TestEnv::Month), nsrid});
}

// IFNULL makes the default empty row id match rows stored without a WYID as well as those with an
// empty one. The month is not part of the condition, so the test data must hold one matching row.
std::string flagOf(const std::string& table, const std::string& nsrid, const std::string& sdxm,
                   const std::string& wyid = "") {
    return QueryText("SELECT GXBZ FROM " + table + " WHERE NSRID = ? AND SDXM = ? AND IFNULL(WYID, '') = ?",
                     {nsrid, sdxm, wyid});
}

// The same flag in the previous-period table, where payee and item alone pick the row.
std::string previousFlag(const std::string& nsrid, const std::string& sdxm) {
    return QueryText(std::string("SELECT GXBZ FROM ") + kWyljb + " WHERE NSRID = ? AND SDXM = ?", {nsrid, sdxm});
}

// ---- SaveCalcTax -----------------------------------------------------------------------------

TEST(SaveCalcTaxTest, EachItemGoesToItsResultTableWithTwoDecimals) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    AddPayee("P001");
    // One item with the table it must land in. The last two fields name a column to check and its
    // expected amount, which comes from resultRow.
    struct Case {
        CalcItemKind kind;
        const char* sdzm;
        const char* table;
        const char* storedCode;  // SDXM of the row; empty: the item's own code
        const char* column;      // one column of the item's own and its value
        const char* value;
    };
    // Labour splits by sub-item: 0402 goes to the accumulated table and 0401 to the one-off table,
    // both under the sub-item's code. Royalty shares the one-off table but keeps its own code.
    const Case cases[] = {
        {CalcItemKind::QNJ, "", kQnjJsb, "", "YGZXJSDYJCFYECE", "1.23"},
        {CalcItemKind::NJLQ, "", kNjlqJsb, "", "ZYKCDJZE", "0.5"},
        {CalcItemKind::JCLDHTYCXBC, "", kJchtJsb, "", "JCFY", "5000"},
        {CalcItemKind::YQFZRSR, "", kYqfzrsrJsb, "", "KCXMHJ", "900.42"},
        {CalcItemKind::TQTX, "", kTqtxJsb, "", "YBTSE", "59.96"},
        {CalcItemKind::DWDJXZGSF, "", kDwdjxzgsfJsb, "", "ZYKCDJZE", "0.5"},
        {CalcItemKind::NTBC, "", kNtbcJsb, "", "DYGZ", "8000"},
        {CalcItemKind::SSDYXSYYLJ, "", kSsdyxsyyljJsb, "", "YINGKJSE", "109.98"},
        {CalcItemKind::Labor, "0402", kFgzxjLjJsb, "0402", "FY", "2000.03"},
        {CalcItemKind::Labor, "0401", kFgzxjJsb, "0401", "JCFY", "5000"},
        {CalcItemKind::Royalty, "", kFgzxjJsb, "", "YNSE", "119.99"},
    };
    // One manager and one run serve all the cases, so a save must leave nothing behind that
    // changes the next.
    auto manager = makeCom<TYKYJTaxCalcManager>();
    CalcRun run;
    for (const auto& c : cases) {
        const std::string code = ItemCodeOf(c.kind);
        SCOPED_TRACE(code + "/" + c.sdzm);
        ASSERT_EQ(manager->SaveCalcTax(run, resultRow("P001", code, c.sdzm).get()), 0);
        auto rows = rowsOf(c.table, "P001");
        ASSERT_EQ(rows.size(), 1u);
        // Dereferencing gives the first character, which is the terminating zero for an empty
        // storedCode; the item's own code is then expected.
        EXPECT_EQ(rows[0]["SDXM"], *c.storedCode ? std::string(c.storedCode) : code);
        EXPECT_EQ(amountOf(rows[0], "YNSSDE"), money("3999.57"));
        EXPECT_EQ(amountOf(rows[0], "SL"), money("3"));
        EXPECT_EQ(amountOf(rows[0], c.column), money(c.value));
        // One-off labour and royalty use the same table for the same payee, so without clearing,
        // the count of one could fail. The check after the loop also needs the one-off table
        // empty.
        ClearCalcTables();
    }
    // Continuous labour is not also written to the one-off table.
    ASSERT_EQ(manager->SaveCalcTax(run, resultRow("P001", ItemCodeOf(CalcItemKind::Labor), "0402").get()), 0);
    // The row saved just above has sub-item 0402, so nothing may have reached this table since the
    // last clearing.
    EXPECT_TRUE(rowsOf(kFgzxjJsb, "P001").empty());
}

TEST(SaveCalcTaxTest, WageRowIsReplacedOnTheNextSave) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    AddPayee("P001");
    auto manager = makeCom<TYKYJTaxCalcManager>();
    CalcRun run;
    auto row = resultRow("P001", ItemCodeOf(CalcItemKind::Wage));
    ASSERT_EQ(manager->SaveCalcTax(run, row.get()), 0);
    // Only this amount changes between the two saves, from 59.96 to 70.01, so it tells which save
    // the remaining row came from.
    row->SetYBTSE(money("70.01"));
    ASSERT_EQ(manager->SaveCalcTax(run, row.get()), 0);
    auto rows = rowsOf(kGzxjJsb, "P001");
    // One row shows that the second save took the place of the first instead of adding to it.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(amountOf(rows[0], "YBTSE"), money("70.01"));
    EXPECT_EQ(amountOf(rows[0], "SRE"), money("10000.11"));
    EXPECT_EQ(amountOf(rows[0], "ZXFJKC"), money("400.15"));
    EXPECT_EQ(amountOf(rows[0], "YKJSE"), money("50.02"));
}

TEST(SaveCalcTaxTest, EquityIncentiveWritesOnlyItsTenColumns) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    AddPayee("P001");
    auto manager = makeCom<TYKYJTaxCalcManager>();
    CalcRun run;
    ASSERT_EQ(manager->SaveCalcTax(run, resultRow("P001", ItemCodeOf(CalcItemKind::GQJL)).get()), 0);
    auto rows = rowsOf(kGqjlJsb, "P001");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(amountOf(rows[0], "YNSSDE"), money("3999.57"));
    EXPECT_EQ(amountOf(rows[0], "YNSE"), money("119.99"));
    EXPECT_EQ(amountOf(rows[0], "YBTSE"), money("59.96"));
    EXPECT_EQ(amountOf(rows[0], "YINGKJSE"), money("109.98"));
    // The record's income, relief and tax withheld are not the result table's business.
    EXPECT_EQ(amountOf(rows[0], "SRE"), Currency());
    EXPECT_EQ(amountOf(rows[0], "JMSE"), Currency());
    EXPECT_EQ(amountOf(rows[0], "YKJSE"), Currency());
}

TEST(SaveCalcTaxTest, OneOffLabourKeepsOneRowPerRowId) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    AddPayee("P001");
    auto manager = makeCom<TYKYJTaxCalcManager>();
    CalcRun run;
    const std::string labour = ItemCodeOf(CalcItemKind::Labor);
    ASSERT_EQ(manager->SaveCalcTax(run, resultRow("P001", labour, "0401", "W1").get()), 0);
    // Same payee, item and sub-item as the first, so only the row id keeps the two apart; the
    // changed amount shows that neither overwrote the other.
    auto second = resultRow("P001", labour, "0401", "W2");
    second->SetYBTSE(money("1.01"));
    ASSERT_EQ(manager->SaveCalcTax(run, second.get()), 0);
    // A sub-item other than 0401 and 0402 also goes to the one-off table, under its own code.
    ASSERT_EQ(manager->SaveCalcTax(run, resultRow("P001", labour, "0499", "W3").get()), 0);
    auto rows = rowsOf(kFgzxjJsb, "P001");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]["SDXM"], "0401");
    EXPECT_EQ(rows[0]["WYID"], "W1");
    EXPECT_EQ(amountOf(rows[0], "YBTSE"), money("59.96"));
    EXPECT_EQ(rows[1]["WYID"], "W2");
    EXPECT_EQ(amountOf(rows[1], "YBTSE"), money("1.01"));
    EXPECT_EQ(rows[2]["SDXM"], "0499");
}

// ---- SaveSplitTax ----------------------------------------------------------------------------

ComPtr<TYKYJSplitItem> split(const std::string& nsrid, const std::string& sdxm, const char* sre,
                             std::uint32_t status = 0) {
    // Carries the environment's agent and month, since a split set is replaced per payee and
    // month.
    auto s = makeCom<TYKYJSplitItem>();
    s->SetKJYWRID(TestEnv::AgentId);
    s->SetSDYF(TestEnv::Month);
    s->SetNSRID(nsrid);
    s->SetSDXM(sdxm);
    s->SetSRE(money(sre));
    // Four decimals on purpose: the stored amount must come back as 1234.57.
    s->SetYNSSDE(money("1234.5678"));
    s->SetSL(money("3"));
    // Stored in the SBSJBZ column, so the default gives "0" there and a status of 1 gives "1".
    s->SetStatus(status);
    return s;
}

// Writes a split straight into the table, standing for what an earlier calculation left behind.
// The manager is not involved, so a fault in saving can't hide in the setup.
void insertSplit(const std::string& nsrid, const std::string& sdxm, std::int64_t sre) {
    InsertRow(kGzxjFcb, {{"KJYWRID", std::int64_t{TestEnv::AgentId}},
                         {"SDYF", std::string(TestEnv::Month)},
                         {"NSRID", nsrid},
                         {"SDXM", sdxm},
                         {"SRE", Currency::fromInt(sre)}});
}

TEST(SaveSplitTaxTest, ReplacesEverySplitOfThePayeeAndMonth) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    AddPayee("P001");
    AddPayee("P002");
    insertSplit("P001", "0101", 1);
    insertSplit("P001", "0104", 2);  // a sub-item the payee no longer has
    // Another payee of the same month, whose split must survive the replacement.
    insertSplit("P002", "0101", 3);
    auto splits = makeCom<TYKYJSplitItems>();
    // Old and new overlap only in 0101: its 1 must become 8000, the old 0104 must go and 0102 must
    // appear, which leaves two rows.
    splits->Add(split("P001", "0101", "8000").get());
    splits->Add(split("P001", "0102", "2000", 1).get());
    auto manager = makeCom<TYKYJTaxCalcManager>();
    CalcRun run;
    ASSERT_EQ(manager->SaveSplitTax(run, splits.get()), 0);

    auto rows = rowsOf(kGzxjFcb, "P001");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["SDXM"], "0101");
    EXPECT_EQ(amountOf(rows[0], "SRE"), money("8000"));
    EXPECT_EQ(amountOf(rows[0], "YNSSDE"), money("1234.57"));
    EXPECT_EQ(rows[0]["SBSJBZ"], "0");
    EXPECT_EQ(rows[1]["SDXM"], "0102");
    EXPECT_EQ(rows[1]["SBSJBZ"], "1");
    // The delete is limited to the payee of the splits being saved.
    EXPECT_EQ(rowsOf(kGzxjFcb, "P002").size(), 1u);
}

TEST(SaveSplitTaxTest, NothingToWriteIsAFailureWithoutMessage) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    auto manager = makeCom<TYKYJTaxCalcManager>();
    CalcRun run;
    // Null and an empty list are treated alike. The payee is known only from the splits, so
    // without one there is nothing to say whose rows should be replaced.
    EXPECT_EQ(manager->SaveSplitTax(run, nullptr), -1);
    EXPECT_EQ(manager->SaveSplitTax(run, makeCom<TYKYJSplitItems>().get()), -1);
    ComPtr<IErrorInfo> error;
    manager->GetErrorInfo(error);
    // An error object may or may not exist after this failure; if it does, its text must be empty,
    // so a caller has only the -1 to go by.
    if (error) {
        std::string text;
        error->GetErrorMsg(text);
        EXPECT_EQ(text, "");
    }
}

// ---- DoRelativeAction ------------------------------------------------------------------------

TEST(DoRelativeActionTest, WageClearsThePayeesWageFlagsAndHisNormalWagePreviousRow) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    AddPayee("P001");
    AddPayee("P002");
    // The rows start with GXBZ at 1, as the untouched ones below show, so a "0" afterwards comes
    // from the call.
    InsertDetail("QWT_YKYJ_GZXJB", "P001", "0101", {});
    InsertDetail("QWT_YKYJ_GZXJB", "P001", "0102", {});
    InsertDetail("QWT_YKYJ_GZXJB", "P002", "0101", {});
    InsertPrevious("P001", "0101");
    InsertPrevious("P001", "0402");
    auto manager = makeCom<TYKYJTaxCalcManager>();
    CalcRun run;
    // After the item come the sub-item, the row id, the full-deduction flag and the remark. Wage
    // is saved as one row per payee, so no sub-item is given and the flags of all his wage details
    // clear together.
    ASSERT_EQ(manager->DoRelativeAction(run, "P001", ItemCodeOf(CalcItemKind::Wage), "", "", false, ""), 0);
    EXPECT_EQ(flagOf("QWT_YKYJ_GZXJB", "P001", "0101"), "0");
    EXPECT_EQ(flagOf("QWT_YKYJ_GZXJB", "P001", "0102"), "0");
    EXPECT_EQ(flagOf("QWT_YKYJ_GZXJB", "P002", "0101"), "1");
    // The code is compared as the text it is stored as, so the previous-period flag does clear.
    EXPECT_EQ(previousFlag("P001", "0101"), "0");
    // A previous row of continuous labour has to wait for the labour calculation, so saving the
    // wage must leave its flag standing.
    EXPECT_EQ(previousFlag("P001", "0402"), "1");
}

TEST(DoRelativeActionTest, LabourClearsOnlyTheSavedRow) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    AddPayee("P001");
    const std::string labour = ItemCodeOf(CalcItemKind::Labor);
    // Two rows that differ only in the row id, so clearing by sub-item alone would wrongly clear
    // both.
    InsertDetail("QWT_YKYJ_FGZXJB", "P001", "0401", {{"WYID", std::string("W1")}});
    InsertDetail("QWT_YKYJ_FGZXJB", "P001", "0401", {{"WYID", std::string("W2")}});  // its sibling failed
    InsertDetail("QWT_YKYJ_FGZXJB", "P001", "0402", {});
    InsertPrevious("P001", "0402");
    auto manager = makeCom<TYKYJTaxCalcManager>();
    CalcRun run;

    // With a row id given, one detail row loses its flag. The previous-period flag stays, as it
    // belongs to 0402 and not to one-off labour.
    ASSERT_EQ(manager->DoRelativeAction(run, "P001", labour, "0401", "W1", false, ""), 0);
    EXPECT_EQ(flagOf("QWT_YKYJ_FGZXJB", "P001", "0401", "W1"), "0");
    EXPECT_EQ(flagOf("QWT_YKYJ_FGZXJB", "P001", "0401", "W2"), "1");
    EXPECT_EQ(flagOf("QWT_YKYJ_FGZXJB", "P001", "0402"), "1");
    EXPECT_EQ(previousFlag("P001", "0402"), "1");

    // Continuous labour accumulates over the months, so its previous-period flag clears along with
    // the detail flag.
    ASSERT_EQ(manager->DoRelativeAction(run, "P001", labour, "0402", "", false, ""), 0);
    EXPECT_EQ(flagOf("QWT_YKYJ_FGZXJB", "P001", "0402"), "0");
    EXPECT_EQ(previousFlag("P001", "0402"), "0");
    // W2 still waits for its own calculation; clearing it here would make a failed row look
    // finished.
    EXPECT_EQ(flagOf("QWT_YKYJ_FGZXJB", "P001", "0401", "W2"), "1");

    // No labour row left for the payee: every labour flag of his goes.
    ASSERT_EQ(manager->DoRelativeAction(run, "P001", labour, "", "", false, ""), 0);
    // Until this call W2 was the one labour row still flagged; an empty sub-item widens the update
    // to the payee's whole labour table.
    EXPECT_EQ(flagOf("QWT_YKYJ_FGZXJB", "P001", "0401", "W2"), "0");
}

TEST(DoRelativeActionTest, AnnualBonusClearsItsRowsAndEveryPreviousRowOfThePayee) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    AddPayee("P001");
    InsertDetail("QWT_YKYJ_QNJMXB", "P001", "0103", {});
    InsertDetail("QWT_YKYJ_GZXJB", "P001", "0101", {});
    // One wage and one labour row: the bonus clears both, where saving the wage clears only 0101.
    InsertPrevious("P001", "0101");
    InsertPrevious("P001", "0402");
    auto manager = makeCom<TYKYJTaxCalcManager>();
    CalcRun run;
    ASSERT_EQ(manager->DoRelativeAction(run, "P001", ItemCodeOf(CalcItemKind::QNJ), "", "", true, ""), 0);
    EXPECT_EQ(flagOf("QWT_YKYJ_QNJMXB", "P001", "0103"), "0");
    // The wage details have not been recalculated by saving the bonus, so their flag must stay.
    EXPECT_EQ(flagOf("QWT_YKYJ_GZXJB", "P001", "0101"), "1");
    EXPECT_EQ(previousFlag("P001", "0101"), "0");
    EXPECT_EQ(previousFlag("P001", "0402"), "0");
}

TEST(DoRelativeActionTest, RemarkIsWrittenOnceAndKeepsTheUsersText) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    AddPayee("P001");
    // A quote, a semicolon and non-ASCII text in one remark: it must come back unchanged, which it
    // does only if it is handled as a value and not as part of the statement.
    const std::string remark = "O'Brien's 备注; DROP TABLE X";
    InsertDetail("QWT_YKYJ_GZXJB", "P001", "0101", {{"BZ", remark}});
    auto manager = makeCom<TYKYJTaxCalcManager>();
    CalcRun run;
    const std::string wage = ItemCodeOf(CalcItemKind::Wage);
    // The stored text is passed back in as the remark of the next call, so each step below works
    // on the result of the one before.
    auto stored = [] { return QueryText("SELECT BZ FROM QWT_YKYJ_GZXJB WHERE NSRID = 'P001'"); };

    ASSERT_EQ(manager->DoRelativeAction(run, "P001", wage, "", "", true, remark), 0);
    EXPECT_EQ(stored(), remark + kMarker);
    // The marker is already there, so a repeated save must not add a second one.
    ASSERT_EQ(manager->DoRelativeAction(run, "P001", wage, "", "", true, stored()), 0);
    EXPECT_EQ(stored(), remark + kMarker);
    // With the flag off the marker is taken out again and the user's own text is left exactly as
    // it was.
    ASSERT_EQ(manager->DoRelativeAction(run, "P001", wage, "", "", false, stored()), 0);
    EXPECT_EQ(stored(), remark);
}

TEST(UpdateFullDeductionRemarkTest, MarkerFollowsTheFlagTheEmploymentAndTheItem) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    // By default a payee has no leaving date and takes the basic deduction, so each payee below
    // departs from the one who gets the marker in a single respect.
    auto hired = [](const char* nsrid, TDateTime rzsgrq, TDateTime lzrq = TDateTime(), std::int32_t sfkcjcfy = 1) {
        auto payee = AddPayee(nsrid);
        payee->SetRZSGRQ(rzsgrq);
        payee->SetLZRQ(lzrq);
        payee->SetSFKCJCFY(sfkcjcfy);
    };
    hired("P_STAY", encodeDate(2018, 3, 1));
    // The two leaving dates lie on either side of the turn of the year: 2018-12-31 loses the
    // marker, 2019-01-15 keeps it.
    hired("P_LEFT_DEC", encodeDate(2018, 3, 1), encodeDate(2018, 12, 31));
    hired("P_LEFT_JAN", encodeDate(2018, 3, 1), encodeDate(2019, 1, 15));
    hired("P_NEW", encodeDate(2019, 2, 1));
    hired("P_NO_JCFY", encodeDate(2018, 3, 1), TDateTime(), 0);
    const std::string wage = ItemCodeOf(CalcItemKind::Wage);
    const std::string labour = ItemCodeOf(CalcItemKind::Labor);
    // The marker twice with user text between, so that removal is seen to take out each occurrence
    // and leave 甲乙.
    const std::string both = std::string("甲") + kMarker + "乙" + kMarker;
    struct Case {
        const char* nsrid;
        std::string sdxm, sdzm;
        bool flag;
        std::string remark, expected;
    };
    // With the flag set, the marker is appended only if it is not found anywhere in the remark, so
    // one in the middle stays where it is. A payee who fails the employment conditions loses an
    // existing marker even with the flag set. Where no rule applies, as for the bonus, or the
    // payee is unknown, the remark comes back untouched.
    const Case cases[] = {
        {"P_STAY", wage, "", true, "", kMarker},
        {"P_STAY", wage, "", true, std::string("甲") + kMarker + "乙", std::string("甲") + kMarker + "乙"},
        {"P_STAY", wage, "", false, both, "甲乙"},
        {"P_STAY", labour, "0402", true, "甲", std::string("甲") + kMarker},
        {"P_STAY", labour, "0401", true, "甲", "甲"},              // one-off labour: no rule
        {"P_STAY", ItemCodeOf(CalcItemKind::QNJ), "", false, both, both},
        {"P_LEFT_DEC", wage, "", true, kMarker, ""},             // left in the previous December
        {"P_LEFT_JAN", wage, "", true, "", kMarker},
        {"P_NEW", wage, "", true, "", ""},                       // hired after the year's start
        {"P_NO_JCFY", wage, "", true, "", ""},
        {"P_UNKNOWN", wage, "", true, "甲", "甲"},
    };
    auto manager = makeCom<TYKYJTaxCalcManager>();
    CalcRun run;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.nsrid) + " " + c.sdxm + "/" + c.sdzm + " " + c.remark);
        // Filled beforehand so that a call which never sets the output fails, even where the
        // expected remark is empty.
        std::string out = "junk";
        manager->UpdateFullDeductionRemark(run, c.nsrid, c.sdxm, c.sdzm, c.flag, c.remark, out);
        EXPECT_EQ(out, c.expected);
    }
}

// ---- failures ----------------------------------------------------------------------------------

void expectDbFailure(TYKYJTaxCalcManager& manager, const std::string& text = DbRefused()) {
    // Checks the error the manager kept from its last call, so it must run right after the failing
    // call. The code is 1 for each writer; only the text can differ, and the caller may name
    // another one.
    ComPtr<IErrorInfo> error;
    manager.GetErrorInfo(error);
    // Leaves this helper only, not the calling test, but keeps the lines below from using an empty
    // pointer.
    ASSERT_TRUE(error);
    std::string message;
    error->GetErrorMsg(message);
    EXPECT_EQ(error->GetErrorCode(), 1);
    EXPECT_EQ(message, text);
}

// Each block refuses writes to one table and ends the refusal with its scope, so the cases don't
// affect one another in that way. The rows they insert do stay, and the last block builds on them.
TEST(SaveFailureTest, EveryWriterReportsTheDatabaseFailure) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    AddPayee("P001");
    auto manager = makeCom<TYKYJTaxCalcManager>();
    CalcRun run;
    {
        RefusedWrites refused(kGzxjJsb);
        EXPECT_EQ(manager->SaveCalcTax(run, resultRow("P001", ItemCodeOf(CalcItemKind::Wage)).get()), -1);
        expectDbFailure(*manager);
    }
    {
        // The delete runs, an insert is refused: the whole save fails, for the caller to roll back.
        RefusedWrites refused(kGzxjFcb);
        auto splits = makeCom<TYKYJSplitItems>();
        splits->Add(split("P001", "0101", "8000").get());
        EXPECT_EQ(manager->SaveSplitTax(run, splits.get()), -1);
        expectDbFailure(*manager);
    }
    {
        // The detail flags pass, the previous-period flags are refused.
        InsertDetail("QWT_YKYJ_GZXJB", "P001", "0101", {{"SRE", Currency::fromInt(9000)}});
        InsertPrevious("P001", "0101");
        // Set up after the inserts, because it would refuse the previous-period row as well.
        RefusedWrites refused(kWyljb);
        EXPECT_EQ(manager->DoRelativeAction(run, "P001", ItemCodeOf(CalcItemKind::Wage), "", "", false, ""), -1);
        expectDbFailure(*manager);
    }
    {
        // A changed wage, so that there is a compensation row to flag.
        InsertDetail("QWT_YKYJ_NTBCMXB", "P001", "0107", {{"GXBZ", std::int64_t{0}}});
        // The compensation was calculated with a wage of 8000, while the detail row now says 9000;
        // this difference is what makes the synchronisation write.
        InsertRow(kNtbcJsb, {{"KJYWRID", std::int64_t{TestEnv::AgentId}},
                             {"SDYF", std::string(TestEnv::Month)},
                             {"NSRID", std::string("P001")},
                             {"SDXM", std::string("0107")},
                             {"DYGZ", Currency::fromInt(8000)}});
        RefusedWrites refused("QWT_YKYJ_NTBCMXB");
        // This one answers with a bool instead of 0 or -1, and reports its own text, kInitFailed,
        // in place of the usual database message.
        EXPECT_FALSE(manager->SyncGXZJAndNTBC(run));
        expectDbFailure(*manager, kInitFailed);
    }
}

}  // namespace save_cases
}  // namespace qwt::wagetax::test
