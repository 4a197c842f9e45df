// The whole month calculated at once over every item: the amounts each result table receives, the
// recalculation flags, the full-deduction remark, the failure file of a payee who cannot be
// calculated, and a second run of the same data giving the same results.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "testing/support/progress.h"
#include "wagetax/core/calc/calcmgr.h"
#include "wagetax/core/tests/support/calcenv.h"

namespace qwt::wagetax::test {

using qwt::testsupport::money;
using qwt::testsupport::RecordingProgressView;
using qwt::testsupport::TestEnv;

namespace {

constexpr const char* kMonth = "202105";
constexpr const char* kFullDeduction = "上年各月均有申报且全年收入不超过6万元";

SqlValue amount(const char* text) { return money(text); }
SqlValue integer(std::int64_t value) { return value; }
SqlValue text(const char* value) { return std::string(value); }

void Detail(const char* table, const char* nsrid, const char* sdxm, Row more) {
    more.emplace_back("SDYF", text(kMonth));
    InsertDetail(table, nsrid, sdxm, more);
}

void Previous(const char* nsrid, const char* sdxm, Row more) {
    more.emplace_back("SDYF", text(kMonth));
    InsertPrevious(nsrid, sdxm, more);
}

void OnYearlyList(const char* nsrid) {
    InsertRow(kKc6w, {{"KJYWRID", integer(TestEnv::AgentId)}, {"KCND", text("2021")}, {"NSRID", text(nsrid)},
                      {"SFKC", integer(1)}});
}

// May 2021 of one agent: every item, each payee with what makes his case.
void SeedMonth() {
    // Wages in two sub-items on top of January to April's wages.
    AddPayee("A01", "张伟", "110101199003070011");
    Detail("QWT_YKYJ_GZXJB", "A01", "0101", {{"SRE", amount("20000")}});
    Detail("QWT_YKYJ_GZXJB", "A01", "0102", {{"SRE", amount("6000")}});
    Previous("A01", "0101", {{"SRE", amount("80000")}, {"JCFY", amount("20000")}, {"YKJSE", amount("1800")}});
    // One-off labour (20 % cost already in FY).
    AddPayee("B01", "王芳", "110101199003070022");
    Detail("QWT_YKYJ_FGZXJB", "B01", "0401", {{"SRE", amount("5000")}, {"FY", amount("1000")}, {"WYID", text("L1")}});
    // Continuous labour of an insurance agent, with its earlier months.
    AddPayee("C01", "李娜", "110101199003070033");
    Detail("QWT_YKYJ_FGZXJB", "C01", "0402", {{"SRE", amount("10000")}, {"FY", amount("2000")}, {"WYID", text("L2")}});
    Previous("C01", "0402", {{"SRE", amount("40000")}, {"FY", amount("8000")}, {"JCFY", amount("20000")}});
    // Annual bonus and a one-off annuity on emigration.
    AddPayee("D01", "赵强", "110101199003070044");
    Detail("QWT_YKYJ_QNJMXB", "D01", "0103", {{"SRE", amount("36000")}});
    Detail("QWT_YKYJ_NJLQMXB", "D01", "0110",
           {{"SRE", amount("120000")}, {"YWSJFE", amount("20000")}, {"SFYCXLQ", integer(1)}, {"LQYY", text("01")}});
    // Early retirement over two years, internal retirement over ten months beside his wage.
    AddPayee("E01", "孙丽", "110101199003070066");
    Detail("QWT_YKYJ_TQTXMXB", "E01", "0111",
           {{"SRE", amount("200000")}, {"YearNum", integer(2)}, {"JCFY", amount("120000")}});
    Detail("QWT_YKYJ_NTBCMXB", "E01", "0107", {{"SRE", amount("60000")}, {"FTYFS", integer(10)}});
    Detail("QWT_YKYJ_GZXJB", "E01", "0101", {{"SRE", amount("8000")}});
    // Equity incentive and the other per-row items.
    AddPayee("F01", "钱进", "110101199003070077");
    Detail("QWT_YKYJ_GRGQJLSRMXB", "F01", "0109", {{"SRE", amount("50000")}});
    Detail("QWT_YKYJ_JCLDHTYCXBCB", "F01", "0108", {{"SRE", amount("40000")}});
    Detail("QWT_YKYJ_YQFZRSRMXB", "F01", "0112", {{"SRE", amount("24000")}});
    Detail("QWT_YKYJ_DWDJXZGSFMXB", "F01", "0113", {{"SRE", amount("60000")}});
    Detail("QWT_YKYJ_SSDYXSYYLJMXB", "F01", "0114", {{"SRE", amount("10000")}, {"MSSD", amount("2500")}});
    // Author's remuneration and royalties.
    AddPayee("G01", "周敏", "110101199003070088");
    Detail("QWT_YKYJ_FGZXJB", "G01", "0500",
           {{"SRE", amount("10000")}, {"FY", amount("2000")}, {"MSSD", amount("2400")}, {"WYID", text("L3")}});
    Detail("QWT_YKYJ_FGZXJB", "G01", "0600", {{"SRE", amount("10000")}, {"FY", amount("2000")}, {"WYID", text("L4")}});
    // On the yearly list and with the full deduction in the months before.
    AddPayee("H01", "周杰", "110101199003070099");
    OnYearlyList("H01");
    Detail("QWT_YKYJ_GZXJB", "H01", "0101", {{"SRE", amount("5000")}});
    Previous("H01", "0101", {{"SRE", amount("20000")}, {"JCFY", amount("60000")}});
    // On the yearly list without it before: refused.
    AddPayee("R01", "吴敏", "110101199003070010");
    OnYearlyList("R01");
    Detail("QWT_YKYJ_GZXJB", "R01", "0101", {{"SRE", amount("5000")}});
}

Currency ResultOf(const char* table, const char* nsrid, const char* sdxm, const char* column) {
    std::string sql = std::string("SELECT ") + column + " FROM " + table + " WHERE KJYWRID = ? AND SDYF = ? AND NSRID = ?";
    SqlValues values{integer(TestEnv::AgentId), text(kMonth), text(nsrid)};
    if (*sdxm) {
        sql += " AND SDXM = ?";
        values.push_back(text(sdxm));
    }
    const std::string value = QueryText(sql, values);
    if (value.empty()) return Currency::fromInt(-1);  // no row
    auto parsed = Currency::parse(value);
    return parsed ? *parsed : Currency::fromInt(-2);
}

const char* const kResultTables[] = {kGzxjJsb, kGzxjFcb, kFgzxjJsb, kFgzxjLjJsb, kQnjJsb, kNjlqJsb, kJchtJsb,
                                     kTqtxJsb, kGqjlJsb, kYqfzrsrJsb, kDwdjxzgsfJsb, kNtbcJsb, kSsdyxsyyljJsb};

// Every row of every result table of the month, as text, in a fixed order.
std::map<std::string, std::vector<std::map<std::string, std::string>>> Snapshot() {
    std::map<std::string, std::vector<std::map<std::string, std::string>>> all;
    for (const char* table : kResultTables)
        all[table] = QueryRows(std::string("SELECT * FROM ") + table + " WHERE SDYF = ? ORDER BY NSRID" +
                                   (table == std::string(kGzxjJsb) ? "" : ", SDXM"),
                               {text(kMonth)});
    return all;
}

TEST(CalcMonthTest, TheWholeMonthIsCalculatedStoredAndFlaggedOnce) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    env.setMonth(kMonth);
    SeedMonth();

    auto m = makeCom<TYKYJTaxCalcManager>();
    auto view = makeCom<RecordingProgressView>();
    ASSERT_EQ(m->CalcTax(view.get()), 1);
    ASSERT_EQ(m->errorInfo()->GetErrorCode(), 2);
    std::string file;
    m->errorInfo()->GetErrorMsg(file);
    const std::string failures = ReadFile(file);
    std::filesystem::remove(file);
    EXPECT_NE(failures.find("吴敏"), std::string::npos) << failures;
    for (const char* other : {"张伟", "王芳", "李娜", "赵强", "孙丽", "钱进", "周敏", "周杰"})
        EXPECT_EQ(failures.find(other), std::string::npos) << other;
    EXPECT_NE(std::find(view->maxima.begin(), view->maxima.end(), 9), view->maxima.end());

    struct Expected {
        const char* table;
        const char* nsrid;
        const char* sdxm;
        const char* column;
        const char* value;
    };
    const Expected expected[] = {
        // 106,000 of the year less five months of 5,000 at 10 % less 2,520; 1,800 withheld before.
        {kGzxjJsb, "A01", "", "SRE", "106000"},
        {kGzxjJsb, "A01", "", "JCFY", "25000"},
        {kGzxjJsb, "A01", "", "YNSSDE", "81000"},
        {kGzxjJsb, "A01", "", "YNSE", "5580"},
        {kGzxjJsb, "A01", "", "YKJSE", "1800"},
        {kGzxjJsb, "A01", "", "YBTSE", "3780"},
        // Shares 100,000 / 106,000 and 6,000 / 106,000; the last takes the remainder.
        {kGzxjFcb, "A01", "0101", "SRE", "100000"},
        {kGzxjFcb, "A01", "0101", "JCFY", "25000"},
        {kGzxjFcb, "A01", "0101", "YNSSDE", "76415.09"},
        {kGzxjFcb, "A01", "0101", "YBTSE", "3566.04"},
        {kGzxjFcb, "A01", "0102", "SRE", "6000"},
        {kGzxjFcb, "A01", "0102", "JCFY", "0"},
        {kGzxjFcb, "A01", "0102", "YNSSDE", "4584.91"},
        {kGzxjFcb, "A01", "0102", "YBTSE", "213.96"},
        {kFgzxjJsb, "B01", "0401", "YNSSDE", "4000"},
        {kFgzxjJsb, "B01", "0401", "YNSE", "800"},
        // 50,000 less 10,000 cost and 25,000 at 3 %.
        {kFgzxjLjJsb, "C01", "0402", "SRE", "50000"},
        {kFgzxjLjJsb, "C01", "0402", "JCFY", "25000"},
        {kFgzxjLjJsb, "C01", "0402", "YNSSDE", "15000"},
        {kFgzxjLjJsb, "C01", "0402", "YBTSE", "450"},
        {kQnjJsb, "D01", "0103", "YNSSDE", "36000"},
        {kQnjJsb, "D01", "0103", "YNSE", "1080"},
        {kNjlqJsb, "D01", "0110", "YNSSDE", "100000"},
        {kNjlqJsb, "D01", "0110", "YNSE", "7480"},
        {kTqtxJsb, "E01", "0111", "YNSSDE", "80000"},
        {kTqtxJsb, "E01", "0111", "YNSE", "2960"},
        {kNtbcJsb, "E01", "0107", "DYGZ", "8000"},
        {kNtbcJsb, "E01", "0107", "YNSE", "6000"},
        {kGzxjJsb, "E01", "", "YNSSDE", "0"},
        {kGqjlJsb, "F01", "0109", "YNSSDE", "50000"},
        {kGqjlJsb, "F01", "0109", "YNSE", "2480"},
        {kJchtJsb, "F01", "0108", "YNSE", "1480"},
        {kYqfzrsrJsb, "F01", "0112", "YNSE", "720"},
        {kDwdjxzgsfJsb, "F01", "0113", "YNSE", "5790"},
        {kSsdyxsyyljJsb, "F01", "0114", "YNSSDE", "7500"},
        {kSsdyxsyyljJsb, "F01", "0114", "YNSE", "750"},
        {kFgzxjJsb, "G01", "0500", "YNSSDE", "5600"},
        {kFgzxjJsb, "G01", "0500", "YNSE", "1120"},
        {kFgzxjJsb, "G01", "0600", "YNSE", "1600"},
        {kGzxjJsb, "H01", "", "JCFY", "60000"},
        {kGzxjJsb, "H01", "", "YNSSDE", "0"},
        {kGzxjJsb, "R01", "", "SRE", "-1"},  // no row
    };
    for (const auto& e : expected)
        EXPECT_EQ(ResultOf(e.table, e.nsrid, e.sdxm, e.column).toString(), money(e.value).toString())
            << e.table << " " << e.nsrid << " " << e.sdxm << " " << e.column;

    // The splits of a payee always add up to his result.
    for (const char* column : {"YNSSDE", "YNSE", "YINGKJSE", "YBTSE"})
        EXPECT_EQ((ResultOf(kGzxjFcb, "A01", "0101", column) + ResultOf(kGzxjFcb, "A01", "0102", column)).toString(),
                  ResultOf(kGzxjJsb, "A01", "", column).toString())
            << column;

    // Only the refused payee is left to calculate.
    const char* const details[] = {"QWT_YKYJ_GZXJB",       "QWT_YKYJ_FGZXJB",       "QWT_YKYJ_QNJMXB",
                                   "QWT_YKYJ_NJLQMXB",     "QWT_YKYJ_TQTXMXB",      "QWT_YKYJ_NTBCMXB",
                                   "QWT_YKYJ_GRGQJLSRMXB", "QWT_YKYJ_JCLDHTYCXBCB", "QWT_YKYJ_YQFZRSRMXB",
                                   "QWT_YKYJ_DWDJXZGSFMXB", "QWT_YKYJ_SSDYXSYYLJMXB", kWyljb};
    for (const char* table : details)
        EXPECT_EQ(QueryText(std::string("SELECT GROUP_CONCAT(DISTINCT NSRID) FROM ") + table + " WHERE GXBZ <> 0"),
                  table == std::string("QWT_YKYJ_GZXJB") ? "R01" : "")
            << table;
    EXPECT_EQ(QueryText("SELECT BZ FROM QWT_YKYJ_GZXJB WHERE NSRID = 'H01'"), kFullDeduction);
    EXPECT_EQ(QueryText("SELECT IFNULL(BZ, '') FROM QWT_YKYJ_GZXJB WHERE NSRID = 'A01' AND SDXM = '0101'"), "");

    // The same data calculated again give the same results.
    const auto first = Snapshot();
    for (const char* table : details) Execute(std::string("UPDATE ") + table + " SET GXBZ = 1");
    auto again = makeCom<TYKYJTaxCalcManager>();
    ASSERT_EQ(again->CalcTax(nullptr), 1);
    again->errorInfo()->GetErrorMsg(file);
    std::filesystem::remove(file);
    EXPECT_EQ(Snapshot(), first);
    EXPECT_EQ(QueryText("SELECT COUNT(*) FROM QWT_YKYJ_GZXJB WHERE BZ = ?", {text(kFullDeduction)}), "1");
}

// The month of one payee with one wage row to calculate.
void OneWage(const CalcEnv& env) {
    env.setMonth(kMonth);
    AddPayee("A01", "张伟", "110101199003070011");
    Detail("QWT_YKYJ_GZXJB", "A01", "0101", {{"SRE", amount("20000")}});
}

// Makes the database refuse the commit that ends a transaction in which a wage result was written,
// as a full disk would at the last moment: the result's insert leaves an orphan of a deferred
// foreign key, which the engine checks at the commit alone.
class CommitRefused {
public:
    CommitRefused() {
        ok_ = Execute("CREATE TEMP TABLE refused_parent (ID INTEGER PRIMARY KEY)") &&
              Execute("CREATE TEMP TABLE refused_child (PID INTEGER REFERENCES refused_parent (ID) "
                      "DEFERRABLE INITIALLY DEFERRED)") &&
              Execute(std::string("CREATE TEMP TRIGGER refused_commit AFTER INSERT ON main.") + kGzxjJsb +
                      " BEGIN INSERT INTO refused_child VALUES (1); END") &&
              Execute("PRAGMA foreign_keys = ON");
    }
    ~CommitRefused() {
        Execute("PRAGMA foreign_keys = OFF");
        Execute("DROP TRIGGER IF EXISTS temp.refused_commit");
        Execute("DROP TABLE IF EXISTS temp.refused_child");
        Execute("DROP TABLE IF EXISTS temp.refused_parent");
    }
    CommitRefused(const CommitRefused&) = delete;
    CommitRefused& operator=(const CommitRefused&) = delete;
    bool ok() const { return ok_; }

private:
    bool ok_ = false;
};

// The month's wage rows the step's download and save read serve the run that follows only while
// the connection has changed no row since (the set-up between them may write wage rows), and only
// for the agent's month and table they were read for; the save carries the payees with a flagged
// normal-wage row alone.
TEST(CalcMonthTest, HandedWageRowsServeOnlyWhileNothingWasWrittenSince) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    OneWage(env);
    AddPayee("A02", "李娜", "110101199003070022");
    Detail("QWT_YKYJ_GZXJB", "A02", "0101", {{"SRE", amount("8000")}, {"GXBZ", integer(0)}});
    AddPayee("A03", "王芳", "110101199003070033");
    Detail("QWT_YKYJ_GZXJB", "A03", "0102", {{"SRE", amount("3000")}});
    auto db = CalcDB();
    HandedWageRows handed;
    handed.agent = CurrentAgentId();
    handed.month = kMonth;
    handed.table = "QWT_YKYJ_GZXJB";
    std::string error;
    ASSERT_TRUE(ReadWageMonthRows(db.get(), handed.agent, handed.month, handed.rows, error)) << error;
    EXPECT_EQ(FlaggedNormalWagePayees(*handed.rows, "0101"), std::vector<std::string>{"A01"});

    ASSERT_TRUE(handed.stamp(db.get()));
    EXPECT_TRUE(handed.fits(db.get(), handed.agent, kMonth, "QWT_YKYJ_GZXJB")) << "nothing written";
    EXPECT_FALSE(handed.fits(db.get(), handed.agent, "202106", "QWT_YKYJ_GZXJB")) << "another month";
    EXPECT_FALSE(handed.fits(db.get(), handed.agent + 1, kMonth, "QWT_YKYJ_GZXJB")) << "another agent";
    EXPECT_FALSE(handed.fits(db.get(), handed.agent, kMonth, "QWT_YKYJ_LWBCB")) << "another table";
    const struct {
        const char* write;
        bool fits;
    } cases[] = {
        {"UPDATE QWT_YKYJ_GZXJB SET GXBZ = 1 WHERE NSRID = 'nobody'", true},
        {"UPDATE QWT_YKYJ_GZXJB SET GXBZ = 1 WHERE NSRID = 'A02'", false},
        {"UPDATE QWT_YKYJ_GZXJB SET GXBZ = GXBZ WHERE NSRID = 'A01'", false},
        {"DELETE FROM QWT_YKYJ_WYLJB WHERE NSRID = 'nobody'", true},
        {"INSERT INTO QWT_YKYJ_WYLJB (KJYWRID, SDYF, NSRID, SDXM) VALUES (1, '202105', 'A09', '0101')", false},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(handed.stamp(db.get()));
        ASSERT_TRUE(Execute(c.write));
        EXPECT_EQ(handed.fits(db.get(), handed.agent, kMonth, "QWT_YKYJ_GZXJB"), c.fits) << c.write;
    }
}

TEST(CalcMonthTest, ACommitTheDatabaseRefusesTellsItsReasonAndKeepsNothing) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    OneWage(env);
    {
        CommitRefused refused;
        ASSERT_TRUE(refused.ok());
        auto m = makeCom<TYKYJTaxCalcManager>();
        EXPECT_EQ(m->CalcTax(nullptr), -1);
        EXPECT_EQ(m->errorInfo()->GetErrorCode(), 1);
        EXPECT_EQ(ErrorText(*m), DbRefused("FOREIGN KEY constraint failed"));
    }
    EXPECT_EQ(QueryText(std::string("SELECT COUNT(*) FROM ") + kGzxjJsb), "0");
    EXPECT_EQ(QueryText("SELECT GXBZ FROM QWT_YKYJ_GZXJB WHERE NSRID = 'A01'"), "1");
    // The connection works on: the same month goes through once the database takes it.
    auto again = makeCom<TYKYJTaxCalcManager>();
    EXPECT_EQ(again->CalcTax(nullptr), 0) << ErrorText(*again);
    EXPECT_EQ(QueryText(std::string("SELECT COUNT(*) FROM ") + kGzxjJsb), "1");
}

// Notes every rewrite of a detail row of the given tables for the life of the object, with the
// flag before and after, through the connection's own temporary triggers.
class DetailRewrites {
public:
    explicit DetailRewrites(std::initializer_list<const char*> tables) {
        Execute("CREATE TEMP TABLE QWT_TEST_REWRITES (TBL TEXT, NSRID TEXT, SDXM TEXT, BEFORE INTEGER, AFTER INTEGER)");
        for (const char* table : tables) {
            const std::string name = std::string("QWT_TEST_REWRITE_") + table;
            if (Execute("CREATE TEMP TRIGGER " + name + " AFTER UPDATE ON main." + table +
                        " BEGIN INSERT INTO QWT_TEST_REWRITES VALUES ('" + table +
                        "', OLD.NSRID, OLD.SDXM, OLD.GXBZ, NEW.GXBZ); END"))
                triggers_.push_back(name);
        }
    }
    ~DetailRewrites() {
        for (const auto& name : triggers_) Execute("DROP TRIGGER IF EXISTS temp." + name);
        Execute("DROP TABLE IF EXISTS temp.QWT_TEST_REWRITES");
    }
    DetailRewrites(const DetailRewrites&) = delete;
    DetailRewrites& operator=(const DetailRewrites&) = delete;

    std::vector<std::map<std::string, std::string>> rows() const {
        return QueryRows("SELECT TBL, NSRID, SDXM, BEFORE, AFTER FROM temp.QWT_TEST_REWRITES ORDER BY TBL, NSRID, SDXM");
    }

private:
    std::vector<std::string> triggers_;
};

// Clearing the flags rewrites only the rows whose flag is set: a row already clear is left as it
// is (its page neither written nor journalled again), and the results still count it. A few
// payees clear theirs by payee and key, many by the rowids read with the month's rows.
TEST(CalcMonthTest, OnlyTheDetailRowsWhoseFlagIsSetAreRewritten) {
    QWT_REQUIRE_TESTENV();
    for (int payees : {1, 20}) {
        SCOPED_TRACE(payees);
        CalcEnv env;
        env.setMonth(kMonth);
        std::vector<std::array<std::string, 3>> expected;
        for (int i = 0; i < payees; ++i) {
            const std::string n = std::to_string(100 + i);
            const std::string id = "11010119900307" + n;
            const std::string w = "W" + n, q = "Q" + n, l = "L" + n;
            AddPayee(w, "张伟", id + "1");
            Detail("QWT_YKYJ_GZXJB", w.c_str(), "0101", {{"SRE", amount("20000")}});
            Detail("QWT_YKYJ_GZXJB", w.c_str(), "0102", {{"SRE", amount("6000")}, {"GXBZ", integer(0)}});
            AddPayee(q, "赵强", id + "2");
            Detail("QWT_YKYJ_QNJMXB", q.c_str(), "0103", {{"SRE", amount("36000")}});
            Detail("QWT_YKYJ_QNJMXB", q.c_str(), "0103", {{"SRE", amount("12000")}, {"GXBZ", integer(0)}});
            AddPayee(l, "王芳", id + "3");
            Detail("QWT_YKYJ_FGZXJB", l.c_str(), "0401",
                   {{"SRE", amount("5000")}, {"FY", amount("1000")}, {"WYID", SqlValue("A" + n)}});
            Detail("QWT_YKYJ_FGZXJB", l.c_str(), "0401",
                   {{"SRE", amount("3000")}, {"FY", amount("600")}, {"WYID", SqlValue("B" + n)}, {"GXBZ", integer(0)}});
            expected.push_back({"QWT_YKYJ_FGZXJB", l, "0401"});
            expected.push_back({"QWT_YKYJ_GZXJB", w, "0101"});
            expected.push_back({"QWT_YKYJ_QNJMXB", q, "0103"});
        }
        std::sort(expected.begin(), expected.end());

        DetailRewrites rewrites({"QWT_YKYJ_GZXJB", "QWT_YKYJ_QNJMXB", "QWT_YKYJ_FGZXJB"});
        auto m = makeCom<TYKYJTaxCalcManager>();
        ASSERT_EQ(m->CalcTax(nullptr), 0) << ErrorText(*m);

        const auto rows = rewrites.rows();
        ASSERT_EQ(rows.size(), expected.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].at("TBL"), expected[i][0]);
            EXPECT_EQ(rows[i].at("NSRID"), expected[i][1]);
            EXPECT_EQ(rows[i].at("SDXM"), expected[i][2]);
            EXPECT_EQ(rows[i].at("BEFORE"), "1");
            EXPECT_EQ(rows[i].at("AFTER"), "0");
        }
        for (const char* table : {"QWT_YKYJ_GZXJB", "QWT_YKYJ_QNJMXB", "QWT_YKYJ_FGZXJB"})
            EXPECT_EQ(QueryText(std::string("SELECT COUNT(*) FROM ") + table + " WHERE GXBZ IS NOT 0"), "0") << table;
        // The wage row whose flag was clear still counts in the payee's wage.
        EXPECT_EQ(ResultOf(kGzxjJsb, "W100", "", "SRE").toString(), money("26000").toString());
        EXPECT_EQ(ResultOf(kQnjJsb, "Q100", "0103", "YNSSDE").toString(), money("36000").toString());
        EXPECT_EQ(ResultOf(kFgzxjJsb, "L100", "0401", "YNSE").toString(), money("800").toString());
    }
}

// Reads the connection's page cache each time the run reports a step of its own.
class CacheWatch : public RecordingProgressView {
public:
    std::vector<std::string> sizes;
    void SetText(const std::string& text) override {
        RecordingProgressView::SetText(text);
        sizes.push_back(QueryText("PRAGMA cache_size"));
    }
};

TEST(CalcMonthTest, TheRunWorksWithALargePageCacheAndGivesTheConnectionsOwnBack) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    OneWage(env);
    const std::string own = QueryText("PRAGMA cache_size");
    auto m = makeCom<TYKYJTaxCalcManager>();
    auto view = makeCom<CacheWatch>();
    ASSERT_EQ(m->CalcTax(view.get()), 0) << ErrorText(*m);
    ASSERT_FALSE(view->sizes.empty());
    for (const auto& size : view->sizes) EXPECT_EQ(size, "-262144");
    EXPECT_EQ(QueryText("PRAGMA cache_size"), own);
    EXPECT_NE(own, "-262144");
}

}  // namespace
}  // namespace qwt::wagetax::test
