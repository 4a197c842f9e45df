// The month's detail rows kept by payee: each payee's rows together and in the order the statement
// gives them, also when the statement's order keeps a payee's rows apart.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "wagetax/core/calc/calcrun.h"
#include "wagetax/core/calc/calcsql.h"
#include "wagetax/core/calc/detailrows.h"
#include "wagetax/core/tests/support/calcenv.h"

namespace qwt::wagetax::test {
namespace {

// The amounts of the payee's rows, in the order kept.
std::vector<std::string> amountsOf(const MonthRows& month, const std::string& nsrid, const RowColumns& columns) {
    // The column's position is looked up once by name and every row is then read by that index.
    // Naming a column the set does not have would throw here, before any row is looked at.
    std::vector<std::string> out;
    const std::size_t sre = columns.at("SRE");
    for (const DetailRow& row : month.of(nsrid)) {
        // Checked on each row because a row filed under the wrong payee could still carry an
        // expected amount.
        EXPECT_EQ(row.nsrid(), nsrid);
        out.push_back(row.amountAt(sre).toPlainString());
    }
    return out;
}

TEST(MonthRowsTest, EachPayeesRowsAreKeptTogetherInTheStatementsOrder) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    const RowColumns columns{{"SDXM", "SRE"}, {ColumnRead::Text, ColumnRead::Amount}};
    // N numbers the rows from 1 to 5 as the payees alternate: P2 has 1 and 3, P1 has 2 and 5, p1
    // has 4. Sorting by N alone therefore leaves no payee's rows side by side.
    const std::string rows = "SELECT 'P2' AS NSRID, '0101' AS SDXM, 1.5 AS SRE, 1 AS N UNION ALL "
                             "SELECT 'P1', '0101', 2, 2 UNION ALL SELECT 'P2', '0101', 3.25, 3 UNION ALL "
                             "SELECT 'p1', '0101', 4, 4 UNION ALL SELECT 'P1', '0101', 5, 5";
    const struct {
        const char* order;  // the statement's order: by payee (as the month's statements), or apart
        // The lists are for the ids 'P1' and 'P2'. The third order treats 'P1' and 'p1' as equal
        // and so delivers 5, 4, 2 for the two of them: p1's row lands between P1's, and P1 must
        // still come back as 5, 2.
        std::vector<std::string> p1, p2;
    } cases[] = {
        {"NSRID, N", {"2", "5"}, {"1.5", "3.25"}},
        {"N", {"2", "5"}, {"1.5", "3.25"}},
        {"NSRID COLLATE NOCASE, N DESC", {"5", "2"}, {"3.25", "1.5"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.order);
        CalcRun run;
        ComPtr<IDBQuery> query = run.newQuery();
        std::string error;
        ASSERT_TRUE(OpenBound(query.get(), "SELECT * FROM (" + rows + ") ORDER BY " + c.order, {}, error)) << error;
        MonthRows month(columns);
        month.take(query.get());
        // The query is closed before the first lookup, so the month has to hold the rows itself by
        // then.
        query->Close();
        EXPECT_EQ(amountsOf(month, "P1", columns), c.p1);
        EXPECT_EQ(amountsOf(month, "P2", columns), c.p2);
        // The id is matched with its case: the single row of 'p1' stays apart from those of 'P1',
        // even after the order that ignores case.
        EXPECT_EQ(amountsOf(month, "p1", columns), std::vector<std::string>{"4"});
        // Ids without rows give an empty range, not an error. In byte order P3 falls between P2
        // and p1, while P0 comes before all of the ids kept.
        EXPECT_TRUE(month.of("P3").empty());
        EXPECT_TRUE(month.of("P0").empty());
        // Asked again, and out of the ids' order.
        EXPECT_EQ(amountsOf(month, "P2", columns), c.p2);
        EXPECT_EQ(amountsOf(month, "P1", columns), c.p1);
    }
}

TEST(MonthRowsTest, EachColumnGivesWhatItIsReadAsAndNothingElse) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    using R = ColumnRead;
    // NT and NA are NULL in each row, one read as text and one as an amount, to show what a
    // missing value gives for either kind.
    const RowColumns columns{{"T", "A", "B", "I", "NT", "NA"}, {R::Text, R::Amount, R::Both, R::Integer, R::Text, R::Amount}};
    // Out of the ids' order, so that the rows are moved when they are put together by payee.
    const std::string sql =
        "SELECT 'Q2' AS NSRID, '备注甲' AS T, 12.34 AS A, '56.78' AS B, 7 AS I, NULL AS NT, NULL AS NA UNION ALL "
        "SELECT 'Q1', 'x', -0.01, '0', 1, NULL, NULL UNION ALL "
        "SELECT 'Q2', '一个比十五个字节长得多的备注文字', 1, '2', 0, NULL, NULL";
    CalcRun run;
    ComPtr<IDBQuery> query = run.newQuery();
    std::string error;
    ASSERT_TRUE(OpenBound(query.get(), sql, {}, error)) << error;
    MonthRows month(columns);
    month.take(query.get());
    query->Close();
    const auto q2 = month.of("Q2");
    ASSERT_EQ(q2.size(), 2u);
    const DetailRow& row = q2[0];
    EXPECT_EQ(row.text("T"), "备注甲");
    // Asking for a kind the column is not read as converts nothing and does not raise: an amount
    // comes back as zero, a text as empty, an integer as 0. The 12.34 in A thus reads as "" and 0
    // below.
    EXPECT_EQ(row.amount("T"), Currency());
    EXPECT_EQ(row.amount("A").toPlainString(), "12.34");
    EXPECT_EQ(row.text("A"), "");
    EXPECT_EQ(row.integer("A"), 0);
    // B is read as both kinds, so the one value '56.78' answers as an amount and as a text.
    EXPECT_EQ(row.amount("B").toPlainString(), "56.78");
    EXPECT_EQ(row.text("B"), "56.78");
    EXPECT_EQ(row.integer("I"), 7);
    EXPECT_EQ(row.amount("I"), Currency());
    EXPECT_EQ(row.text("I"), "");
    EXPECT_EQ(row.text("NT"), "");
    EXPECT_EQ(row.amount("NA"), Currency());
    // Sixteen characters make 48 bytes in UTF-8, more than the usual std::string keeps inside the
    // object, so a longer text has to survive the regrouping as well as a short one.
    EXPECT_EQ(q2[1].text("T"), "一个比十五个字节长得多的备注文字");
    const auto q1 = month.of("Q1");
    ASSERT_EQ(q1.size(), 1u);
    EXPECT_EQ(q1[0].text("T"), "x");
    EXPECT_EQ(q1[0].amountAt(columns.at("A")).toPlainString(), "-0.01");
    EXPECT_EQ(q1[0].integerAt(columns.at("I")), 1);
}

TEST(MonthRowsTest, AColumnTheStatementDoesNotReadRaises) {
    const RowColumns columns{{"SDXM", "SRE"}, {ColumnRead::Text, ColumnRead::Amount}};
    // Positions count from zero in the order the names are listed, and YNSE is not among them. The
    // lookup needs no database, hence no environment here.
    EXPECT_EQ(columns.at("SRE"), 1u);
    EXPECT_THROW(columns.at("YNSE"), std::logic_error);
}

}  // namespace
}  // namespace qwt::wagetax::test
