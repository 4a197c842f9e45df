// The calculation-detail query: which detail rows one calculated row finds for each income item,
// joined with which result or previous-period rows, and the JSON text they come back as.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <set>
#include <string>

#include "wagetax/core/calc/querymgr.h"
#include "wagetax/core/tests/support/calcenv.h"

namespace qwt::wagetax::test {

using qwt::testsupport::logText;
using qwt::testsupport::money;

namespace querymgr_cases {  // named: batched compilation puts other files beside this one

// One query's outcome, as the tests compare it. The result starts at -1, so an answer that was
// never filled reads as a failure, while error and code keep their empty and zero defaults unless
// the manager left an error object behind.
struct Answer {
    std::int32_t result = -1;
    std::string text;
    std::string error;
    std::int32_t code = 0;
};

// Makes a new manager for each call, so that an error read back belongs to this query and not to
// an earlier one. The item goes through unchecked, which lets a test pass null and see the
// manager's own refusal.
Answer Query(IYKYJCalcItem* item) {
    auto manager = makeCom<TQWT_YKYJ_QueryManager>();
    Answer a;
    a.result = manager->QueryCalcItemMX(item, a.text);
    ComPtr<IErrorInfo> error;
    manager->GetLastError(error);
    // A call that left no error object keeps the defaults, so the pointer is checked before it is
    // used.
    if (error) {
        error->GetErrorMsg(a.error);
        a.code = error->GetErrorCode();
    }
    return a;
}

// Uses EXPECT because gtest's ASSERT macros need a function returning void. After a failed query
// the parse therefore still runs, and an empty text makes it throw, which gtest also reports as a
// failure of the test.
nlohmann::json Rows(const Answer& a) {
    EXPECT_EQ(a.result, 0) << a.error;
    return nlohmann::json::parse(a.text);
}

// Gathers one column as a set, so neither the order of the rows nor repeated values matter; a test
// that cares about the number of rows must check the size itself. A missing column or a value that
// is not a text throws.
std::set<std::string> Column(const nlohmann::json& rows, const char* name) {
    std::set<std::string> values;
    for (const auto& row : rows) values.insert(row.at(name).get<std::string>());
    return values;
}

// The record names the group code 0100, while the rows are stored under 0101 and 0102; both must
// be found, and the other payee's 99 must not.
TEST(QueryManagerTest, WageGroupFindsEveryDetailRowWithItsPreviousAmountsWhenThereAreAny) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    AddPayee("P001");
    AddPayee("P002");
    InsertDetail("QWT_YKYJ_GZXJB", "P001", "0101", {{"SRE", money("10000.5")}, {"BZ", std::string("年中调薪")}});
    InsertDetail("QWT_YKYJ_GZXJB", "P001", "0102", {{"SRE", money("200")}});
    InsertDetail("QWT_YKYJ_GZXJB", "P002", "0101", {{"SRE", money("99")}});  // another payee
    // Only 0101 gets a previous-period row, so 0102 shows what the joined columns hold when there
    // is nothing to join.
    InsertPrevious("P001", "0101", {{"SRE", money("30000")}, {"MSSR", money("12")}});

    const auto rows = Rows(Query(KeyedRow("P001", "0100").get()));
    ASSERT_EQ(rows.size(), 2u);
    for (const auto& row : rows) {
        // The rows are const, and looking up a missing key with [] in a const json object is
        // undefined, so the joined columns are checked first.
        ASSERT_TRUE(row.contains("LJSRE") && row.contains("LSMSSR") && row.contains("SRE")) << row.dump();
        if (row["SDXM"] == "0101") {
            EXPECT_EQ(row["SRE"], "10000.5");
            EXPECT_EQ(row["LJSRE"], "30000");
            EXPECT_EQ(row["LSMSSR"], "12");
            EXPECT_EQ(row["BZ"], "年中调薪");
        } else {
            EXPECT_EQ(row["SDXM"], "0102");
            // The column is present with an empty text; it is neither left out nor filled with
            // zero.
            EXPECT_EQ(row["LJSRE"], "");  // no previous-period row: still listed
        }
    }
}

TEST(QueryManagerTest, TheTextIsCompactJsonOfTextsWithNonAsciiEscapedInColumnOrder) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    AddPayee("P001");
    InsertDetail("QWT_YKYJ_GZXJB", "P001", "0101", {{"SRE", money("1.25")}, {"BZ", std::string("备注")}});

    // The raw text is examined here, since parsing would undo the escapes and hide the spacing.
    const auto a = Query(KeyedRow("P001", "0100").get());
    ASSERT_EQ(a.result, 0) << a.error;
    EXPECT_EQ(a.text.find("备注"), std::string::npos);
    // The doubled backslash is one backslash in the text: 备 is U+5907 and 注 is U+6CE8, written
    // with lower-case hex digits.
    EXPECT_NE(a.text.find("\\u5907\\u6ce8"), std::string::npos) << a.text;
    EXPECT_EQ(a.text.find(": "), std::string::npos);
    EXPECT_EQ(a.text.find('\n'), std::string::npos);
    // Numbers are quoted too: the id is the text "12", not the JSON number 12.
    EXPECT_NE(a.text.find("\"KJYWRID\":\"12\""), std::string::npos) << a.text;
    // The detail table's own columns first, in its order, then the joined ones.
    EXPECT_LT(a.text.find("\"KJYWRID\""), a.text.find("\"NSRID\""));
    EXPECT_LT(a.text.find("\"BZ\""), a.text.find("\"LJSRE\""));
}

TEST(QueryManagerTest, LabourRowsByTheirSubItem) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    AddPayee("P001");
    // Each 0401 row has a result of its own with the same WYID, so these join row to row.
    for (const char* wyid : {"W1", "W2"}) {
        InsertDetail("QWT_YKYJ_FGZXJB", "P001", "0401", {{"WYID", std::string(wyid)}, {"SRE", money("800")}});
        InsertResult(kFgzxjJsb, "P001", {{"SDXM", std::string("0401")}, {"WYID", std::string(wyid)}});
    }
    for (const char* wyid : {"W3", "W4"})
        InsertDetail("QWT_YKYJ_FGZXJB", "P001", "0402", {{"WYID", std::string(wyid)}, {"SRE", money("600")}});
    // One accumulated result without a WYID serves both 0402 rows, so the row id can't take part
    // in this join.
    InsertResult(kFgzxjLjJsb, "P001", {{"SDXM", std::string("0402")}, {"SRE", money("1200")}});
    InsertDetail("QWT_YKYJ_FGZXJB", "P001", "0403", {{"WYID", std::string("W5")}});  // not calculated

    // The sub-item, the row id asked for and the WYIDs expected back. For 0401 the row id selects,
    // so W9 finds nothing; for 0402 it is ignored, so W3 still brings W4 along.
    struct Case {
        const char* sdzm;
        const char* wyid;
        std::set<std::string> found;
    } cases[] = {
        {"0401", "W1", {"W1"}},
        {"0401", "W2", {"W2"}},
        {"0401", "W9", {}},
        {"0402", "", {"W3", "W4"}},
        {"0402", "W3", {"W3", "W4"}},  // continuous labour: every row of the sub-item
        {"0403", "", {}},              // no accumulated result to join
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.sdzm) + "/" + c.wyid);
        const auto rows = Rows(Query(KeyedRow("P001", "0400", c.sdzm, c.wyid).get()));
        EXPECT_EQ(Column(rows, "WYID"), c.found);
    }
}

TEST(QueryManagerTest, AuthorsRemunerationWithAndWithoutRowId) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    AddPayee("P001");
    InsertDetail("QWT_YKYJ_FGZXJB", "P001", "0500", {{"WYID", std::string("G1")}, {"SRE", money("5000")}});
    InsertDetail("QWT_YKYJ_FGZXJB", "P001", "0500", {{"WYID", std::string("G2")}, {"SRE", money("700")}});
    // Stored under 0600 in the same detail table, so it must stay out of both answers below.
    InsertDetail("QWT_YKYJ_FGZXJB", "P001", "0600", {{"WYID", std::string("T1")}});
    InsertPrevious("P001", "0500", {{"SRE", money("2000")}});

    auto all = Rows(Query(KeyedRow("P001", "0500").get()));
    EXPECT_EQ(Column(all, "WYID"), (std::set<std::string>{"G1", "G2"}));
    // Both rows carry the same previous amount, so the set shrinks to one value: that join goes by
    // payee and item, not by row id.
    EXPECT_EQ(Column(all, "LJSRE"), (std::set<std::string>{"2000"}));

    auto one = Rows(Query(KeyedRow("P001", "0500", "", "G2").get()));
    // Stops the test before one[0], since indexing past the end of a non-const json array would
    // add a null element instead of failing.
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0]["WYID"], "G2");
    EXPECT_EQ(one[0]["SRE"], "700");
}

// Each further item joins its detail rows with its own results (the annual bonus with the
// previous-period amounts); a row of the payee without a result is not found, except the bonus's.
TEST(QueryManagerTest, EveryOtherItemFindsItsRows) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    AddPayee("P001");
    AddPayee("P002");
    // One item code with the tables that feed it. A null extraColumn skips the check for a further
    // column.
    struct Case {
        const char* sdxm;
        const char* detail;
        const char* result;  // none: joined with the previous-period amounts
        const char* extraColumn;
    } cases[] = {
        {"0103", "QWT_YKYJ_QNJMXB", nullptr, "YGZXJSDYJCFYECE"},
        {"0110", "QWT_YKYJ_NJLQMXB", kNjlqJsb, nullptr},
        {"0108", "QWT_YKYJ_JCLDHTYCXBCB", kJchtJsb, nullptr},
        {"0112", "QWT_YKYJ_YQFZRSRMXB", kYqfzrsrJsb, nullptr},
        {"0113", "QWT_YKYJ_DWDJXZGSFMXB", kDwdjxzgsfJsb, nullptr},
        {"0111", "QWT_YKYJ_TQTXMXB", kTqtxJsb, nullptr},
        {"0107", "QWT_YKYJ_NTBCMXB", kNtbcJsb, "DYGZ"},
        {"0114", "QWT_YKYJ_SSDYXSYYLJMXB", kSsdyxsyyljJsb, nullptr},
    };
    // The cases have different detail tables, so rows left by an earlier round can't disturb the
    // count and nothing is cleared in between.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sdxm);
        InsertDetail(c.detail, "P001", c.sdxm, {{"SRE", money("4321")}});
        // This payee gets a detail row but no result, which serves twice: it must not appear in
        // P001's answer, and it must not be found on its own below.
        InsertDetail(c.detail, "P002", c.sdxm, {{"SRE", money("1")}});
        if (c.result) InsertResult(c.result, "P001", {{"SDXM", std::string(c.sdxm)}});
        // Gives DYGZ a value that differs from the detail row's 4321, so the 6000 checked below
        // shows that the joined column was read.
        if (std::string(c.sdxm) == "0107") Execute("UPDATE QWT_YKYJ_NTBCJSB SET DYGZ = 6000");

        const auto rows = Rows(Query(KeyedRow("P001", c.sdxm).get()));
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0]["NSRID"], "P001");
        EXPECT_EQ(rows[0]["SRE"], "4321");
        if (c.extraColumn) {
            EXPECT_TRUE(rows[0].contains(c.extraColumn)) << rows[0].dump();
        }
        if (std::string(c.sdxm) == "0107") {
            EXPECT_EQ(rows[0]["DYGZ"], "6000");
        }
        // Skipped for 0103, whose detail row is listed even with nothing to join, so P002's answer
        // would not be empty.
        if (c.result) {
            EXPECT_EQ(Rows(Query(KeyedRow("P002", c.sdxm).get())), nlohmann::json::array());
        }
    }
}

TEST(QueryManagerTest, FindingNothingIsAnEmptyArray) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    AddPayee("P001");
    // The wage row belongs to another month, so the query for 0100 finds nothing although payee
    // and item match. The other codes have no rows at all.
    InsertDetail("QWT_YKYJ_GZXJB", "P001", "0101", {{"SDYF", std::string("201812")}});
    for (const char* sdxm : {"0100", "0103", "0110", "0500"}) {
        SCOPED_TRACE(sdxm);
        const auto a = Query(KeyedRow("P001", sdxm).get());
        EXPECT_EQ(a.result, 0) << a.error;
        // Finding nothing is a success with result 0, and the text is still valid JSON rather than
        // an empty string.
        EXPECT_EQ(a.text, "[]");
    }
}

TEST(QueryManagerTest, RefusesARecordWithoutAKnownItem) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    AddPayee("P001");
    // A missing record and a record without a known item share code 1 and differ only in the
    // message.
    const auto none = Query(nullptr);
    EXPECT_EQ(none.result, -1);
    EXPECT_EQ(none.code, 1);
    EXPECT_EQ(none.error, "查询对象没有！");
    // Empty, unknown, and a known code with more text behind it: the code must match as a whole,
    // so the last is refused like the others.
    for (const char* sdxm : {"", "9999", "0101' OR '1'='1"}) {
        SCOPED_TRACE(sdxm);
        const auto a = Query(KeyedRow("P001", sdxm).get());
        EXPECT_EQ(a.result, -1);
        EXPECT_EQ(a.code, 1);
        EXPECT_EQ(a.error, "查询对象无所得项目！");
    }
}

// Values from the record are bound: a quote in a row id finds nothing instead of breaking the
// statement or widening it.
TEST(QueryManagerTest, ValuesWithQuotesAreOnlyCompared) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    AddPayee("P001");
    InsertDetail("QWT_YKYJ_FGZXJB", "P001", "0500", {{"WYID", std::string("G1")}});
    // The stored id itself holds a quote, so finding it below shows that the value is compared
    // exactly as given.
    InsertDetail("QWT_YKYJ_FGZXJB", "P001", "0500", {{"WYID", std::string("G'2")}});
    // Were the text read as part of the statement, its condition would be true for both rows; as a
    // plain value it matches neither.
    EXPECT_EQ(Rows(Query(KeyedRow("P001", "0500", "", "x' OR '1'='1").get())), nlohmann::json::array());
    const auto rows = Rows(Query(KeyedRow("P001", "0500", "", "G'2").get()));
    EXPECT_EQ(Column(rows, "WYID"), (std::set<std::string>{"G'2"}));
}

TEST(QueryManagerTest, AFailedStatementIsADatabaseFailure) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    AddPayee("P001");
    // The item is valid, so the checks before the statement pass and the failure comes from the
    // database. That gives code 1000002 instead of the 1 of a refused record.
    env.gzxj->tableName = "QWT_YKYJ_NO_SUCH_TABLE";
    const auto a = Query(KeyedRow("P001", "0100").get());
    EXPECT_EQ(a.result, -1);
    EXPECT_EQ(a.code, 1000002);
    EXPECT_NE(logText().find("TQWT_YKYJ_QueryManager.DoQueryMXInfo 执行SQL【"), std::string::npos);
}

}  // namespace querymgr_cases
}  // namespace qwt::wagetax::test
