// The register's part of the start-up repairs: the move from the old tables (the 52 columns of the
// main row, the supplement, the payees left behind, what is kept when it fails), the date repair
// of an earlier move and the bank codes of older releases.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "kernel/info/progress.h"
#include "kernel/db/transaction.h"
#include "kernel/tests/support/query_lines.h"
#include "payees/core/legacytransfer.h"
#include "payees/core/nsrdao.h"
#include "payees/core/nsrrepairs.h"
#include "payees/core/tests/payees_env.h"

namespace qwt::payees::test {
namespace legacy_cases {

constexpr const char* kCard = "201";
constexpr const char* kFurther = "227,210,213,237,238,208,233,239,240,241";

constexpr const char* kOldMainColumns[] = {
    "KJYWRID", "NSRID", "ZZLX", "ZZHM", "NSRSBH", "GH", "XM", "GJ", "XB", "CSNY", "LXDZ_SHENG", "LXDZ_SHI", "LXDZ_QX",
    "LXDZ_JD", "LXDZ", "HJSZD_SHENG", "HJSZD_SHI", "HJSZD_QX", "HJSZD_JD", "HJSZD_XXDZ", "NEWLXDZ_SHENG",
    "NEWLXDZ_SHI", "NEWLXDZ_QX", "NEWLXDZ_JD", "NEWLXDZ_XXDZ", "LXDH", "DZYX", "ZW", "XL", "SJLY", "GRGBZE", "GRTZBL",
    "GXSJ", "KHYH", "YHZH", "SFBMD", "RZSGRQ", "LZRQ", "ZZRDJXH", "ZZRDZDAH", "SBZT", "RZZT", "FKXX", "BDDAH", "SFCJ",
    "SFGL", "SFLS", "CJZH", "LSZH", "NSRBZ", "QTZZLX", "QTZZHM"};

// A bar that keeps its position.
class BarPosition : public TDefaultProgressView {
public:
    std::int32_t GetPosition() override { return position; }
    void SetPosition(std::int32_t value) override { position = value; }
    std::int32_t position = 0;
};

class LegacyRegisterTest : public ::testing::Test {
protected:
    void SetUp() override {
        db = FreshDatabase();
        ASSERT_TRUE(db) << "the database component has not been built";
        EnsurePayeeSchema(db.get());
        std::string cols;
        for (const char* c : kOldMainColumns) cols += std::string(cols.empty() ? "" : ", ") + c;
        exec("CREATE TABLE NSRJCXXZB (" + cols + ")");
        exec("CREATE TABLE NSRJCXXBDB (KJYWRID INTEGER, NSRID TEXT, BDYF TEXT, SFGY INTEGER, NSRZT INTEGER)");
        exec("CREATE TABLE NSRJCXXFB (KJYWRID INTEGER, NSRID TEXT, XMZW TEXT, CSD TEXT, SCRJSJ, YJLJSJ, SSSY TEXT)");
    }
    void exec(const std::string& sql) { ASSERT_TRUE(Exec(db.get(), sql)) << sql; }
    std::string scalar(const std::string& sql) { return QueryText(db.get(), sql); }
    std::vector<std::string> rows(const std::string& sql) { return qwt::test::QueryLines(db.get(), sql); }
    // An old payee: every text column holds its own name, the given ones override.
    void payee(int agent, const std::string& nsrid, const std::string& zzlx, const std::string& zzhm,
               const std::vector<std::pair<std::string, std::string>>& values = {}) {
        std::string cols, vals;
        for (const char* c : kOldMainColumns) {
            std::string v = std::string("'") + c + "'";
            const std::string name = c;
            if (name == "KJYWRID") v = std::to_string(agent);
            if (name == "NSRID") v = "'" + nsrid + "'";
            if (name == "ZZLX") v = "'" + zzlx + "'";
            if (name == "ZZHM") v = "'" + zzhm + "'";
            if (name == "SBZT") v = "2";
            for (const auto& [k, given] : values)
                if (k == name) v = given;
            cols += std::string(cols.empty() ? "" : ", ") + c;
            vals += std::string(vals.empty() ? "" : ", ") + v;
        }
        exec("INSERT INTO NSRJCXXZB (" + cols + ") VALUES (" + vals + ")");
    }
    LegacyOutcome transfer(IProgressView* progress = nullptr) {
        return TransferLegacyRegister(db.get(), kCard, kFurther, progress);
    }

    ComPtr<IDBMechanism> db;
};

// Every column of the new main row takes the old column the mapping names.
TEST_F(LegacyRegisterTest, MainRowTakesThe52Columns) {
    payee(7, "P1", "201", "110101198005060011",
          {{"CSNY", "'1980-05-06'"}, {"GXSJ", "43831.5"}, {"RZSGRQ", "43831"}, {"LZRQ", "0"}, {"SBZT", "1"},
           {"XM", "'O''Brien'"}});
    exec("INSERT INTO NSRJCXXBDB VALUES (7, 'P1', '202001', 0, 0), (7, 'P1', '999999', 1, 2)");
    ASSERT_EQ(transfer(), kLegacyDone);
    const auto migrated = rows(
        "SELECT KJYWRID, NSRID, ZZLX, ZZHM, NSRSBH, GH,  XM, GJ, XB, CSNY, JCJZD_SHENG, JCJZD_SHI, JCJZD_QX, "
        "JCJZD_JD, JCJZD_XXDZ,  HJSZD_SHENG, HJSZD_SHI, HJSZD_QX, HJSZD_JD, HJSZD_XXDZ, LXDZ_SHENG, LXDZ_SHI, LXDZ_QX, "
        "LXDZ_JD, LXDZ_XXDZ, LXDH,  DZYX, ZW, XL, SJLY, GRTZE, GRTZBL, GXSJ, KHYH, YHZH, SFBMD, RZSGLX, RZSGRQ, LZRQ, "
        "ZRRDJXH, ZRRDZDAH, SBZT, RZZT, NSRZT, FKXX,  BDDAH, SFCJ, SFGL, SFLS, CJZH, LSZH, BZ FROM QWT_NSRJCXXZB");
    ASSERT_EQ(migrated.size(), 1u);
    EXPECT_EQ(migrated[0],
              "7|P1|201|110101198005060011|NSRSBH|GH|O'Brien|GJ|XB|1980-05-06|LXDZ_SHENG|LXDZ_SHI|LXDZ_QX|LXDZ_JD|LXDZ|"
              "HJSZD_SHENG|HJSZD_SHI|HJSZD_QX|HJSZD_JD|HJSZD_XXDZ|NEWLXDZ_SHENG|NEWLXDZ_SHI|NEWLXDZ_QX|NEWLXDZ_JD|"
              "NEWLXDZ_XXDZ|LXDH|DZYX|ZW|XL|SJLY|GRGBZE|GRTZBL|2020-01-01|KHYH|YHZH|SFBMD|1|2020-01-01||ZZRDJXH|"
              "ZZRDZDAH|0|RZZT|2|FKXX|BDDAH|SFCJ|SFGL|SFLS|CJZH|LSZH|NSRBZ");
    // An identity card gets no supplement row.
    EXPECT_EQ(scalar("SELECT count(*) FROM QWT_NSRJCXXFB"), "0");
}

TEST_F(LegacyRegisterTest, SupplementOnlyForOtherDocumentsWithAnOldSupplementRow) {
    payee(1, "F1", "208", "H001", {{"QTZZLX", "'227'"}, {"QTZZHM", "'P999'"}});
    payee(1, "F2", "208", "H002");
    payee(1, "F3", "227", "E003", {{"QTZZLX", "'208'"}, {"QTZZHM", "''"}, {"SBZT", "2"}});
    exec("INSERT INTO NSRJCXXFB VALUES (1, 'F1', 'Li Ming', '344', '2019-07-01', 0, 'S1'), "
         "(1, 'F3', 'Kim', '410', '1899-12-29', '2030-01-01', 'S3')");
    auto bar = makeCom<BarPosition>();
    ASSERT_EQ(transfer(bar.get()), kLegacyDone);
    // Three payees of one agent, a third each: the bar moves once a step passes one percent and
    // drops the fraction.
    EXPECT_EQ(bar->position, 99);
    EXPECT_EQ(rows("SELECT NSRID, SBZT, RZSGLX, NSRZT FROM QWT_NSRJCXXZB ORDER BY NSRID"),
              (std::vector<std::string>{"F1|2|0|0", "F2|2|0|0", "F3|2|0|0"}));
    EXPECT_EQ(rows("SELECT KJYWRID, NSRID, WJR_XM, WJR_QTZZLX, WJR_QTZZHM, WJR_CSGJ, WJR_SCRJSJ, WJR_YJLJSJ, WJR_SSSY "
                   "FROM QWT_NSRJCXXFB ORDER BY NSRID"),
              (std::vector<std::string>{"1|F1|Li Ming|227|P999|344|2019-07-01||S1", "1|F3|Kim|||410||2030-01-01|S3"}));
}

// Unsupported document types and 15-character identity cards stay behind; 1900-01-01 is the first
// date kept.
TEST_F(LegacyRegisterTest, PayeesLeftBehindAndDateBounds) {
    payee(1, "A", "201", "110101800101001", {{"CSNY", "'1980-01-01'"}});
    payee(1, "B", "999", "Z1");
    payee(1, "C", "201", "110101190001010011", {{"CSNY", "'1900-01-01'"}, {"RZSGRQ", "'1899-12-31'"}});
    payee(2, "D", "239", "WP1", {{"CSNY", "2"}});
    ASSERT_EQ(transfer(), kLegacyDone);
    EXPECT_EQ(rows("SELECT KJYWRID, NSRID, CSNY, RZSGRQ FROM QWT_NSRJCXXZB ORDER BY NSRID"),
              (std::vector<std::string>{"1|C|1900-01-01|", "2|D|1900-01-01|"}));
}

// What the move answers when it has nothing to do or cannot complete; a refused insert takes back
// the rows written before it, and the old tables are only read.
TEST_F(LegacyRegisterTest, OutcomesAndNothingKeptOnFailure) {
    EXPECT_EQ(transfer(), kLegacyEmpty);
    payee(1, "A", "999", "Z1");
    EXPECT_EQ(transfer(), kLegacyNothingDone);
    EXPECT_EQ(scalar("SELECT count(*) FROM QWT_NSRJCXXZB"), "0");

    payee(1, "B", "201", "110101198001010011");
    payee(2, "C", "201", "110101198001010022");
    exec("INSERT INTO QWT_NSRJCXXZB (KJYWRID, NSRID, ZZLX, ZZHM) VALUES (2, 'C', '201', 'taken')");
    EXPECT_THROW(transfer(), std::runtime_error);
    EXPECT_EQ(scalar("SELECT group_concat(NSRID) FROM QWT_NSRJCXXZB"), "C");
    EXPECT_EQ(scalar("SELECT count(*) FROM NSRJCXXZB"), "3");

    exec("DROP TABLE NSRJCXXZB");
    EXPECT_EQ(transfer(), kLegacyUnreadable);
}

// Inside the caller's transaction the move's rows are the caller's to keep or take back.
TEST_F(LegacyRegisterTest, RunsInsideTheCallersTransaction) {
    payee(1, "B", "201", "110101198001010011");
    {
        TransactionGuard outer(db.get());
        ASSERT_EQ(transfer(), kLegacyDone);
    }
    EXPECT_EQ(scalar("SELECT count(*) FROM QWT_NSRJCXXZB"), "0");
}

// An earlier release moved the register without the dates: they are rewritten from the old table.
TEST_F(LegacyRegisterTest, DatesRewrittenFromTheOldTable) {
    EXPECT_EQ(RepairDatesFromLegacy(db.get(), nullptr), kLegacyEmpty);
    payee(1, "A", "201", "110101198001010011", {{"CSNY", "29221"}, {"RZSGRQ", "'2020-03-04'"}, {"LZRQ", "0"}});
    exec("INSERT INTO QWT_NSRJCXXZB (KJYWRID, NSRID, ZZLX, ZZHM, CSNY, RZSGRQ, LZRQ) VALUES "
         "(1, 'A', '201', '110101198001010011', '29221', '2020/3/4', '1899-12-30')");
    ASSERT_EQ(RepairDatesFromLegacy(db.get(), nullptr), kLegacyDone);
    EXPECT_EQ(rows("SELECT CSNY, RZSGRQ, LZRQ FROM QWT_NSRJCXXZB"), (std::vector<std::string>{"1980-01-01|2020-03-04|"}));
    exec("DROP TABLE NSRJCXXZB");
    EXPECT_EQ(RepairDatesFromLegacy(db.get(), nullptr), kLegacyUnreadable);
}

TEST(DateTextInRangeTest, KeepsDatesFrom1900To9999) {
    const struct {
        TDateTime value;
        const char* text;
    } cases[] = {{TDateTime{0}, ""},          {encodeDate(1899, 12, 31), ""}, {encodeDate(1900, 1, 1), "1900-01-01"},
                 {encodeDate(2024, 2, 29), "2024-02-29"}, {encodeDateTime(2020, 1, 1, 23, 59), "2020-01-01"},
                 {MinDateTime, ""}};
    for (const auto& c : cases) EXPECT_EQ(DateTextInRange(c.value), c.text) << c.value.value;
}

TEST_F(LegacyRegisterTest, BankCodesOfOlderReleasesAreConverted) {
    exec("INSERT INTO QWT_NSRJCXXZB (KJYWRID, NSRID, ZZLX, ZZHM, KHYH) VALUES "
         "(1, 'A', '201', 'N1', '313'), (1, 'B', '201', 'N2', '402'), (1, 'C', '201', 'N3', '105'), "
         "(2, 'D', '201', 'N4', ''), (2, 'E', '201', 'N5', NULL)");
    ConvertLegacyBankCodes(db.get());
    EXPECT_EQ(rows("SELECT NSRID, KHYH FROM QWT_NSRJCXXZB ORDER BY NSRID"),
              (std::vector<std::string>{"A|", "B|", "C|105000000001", "D|", "E|NULL"}));
}

}  // namespace legacy_cases
}  // namespace qwt::payees::test
