// The declaration form read back by openpyxl: the header lines and the empty month, one row of
// every section with the columns its kind shows and the totals with their two exceptions, the rows
// inserted past the six prepared ones, and the failures that leave no file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "kernel/getters.h"
#include "kernel/db/transaction.h"
#include "kernel/rtl/format.h"
#include "kernel/tests/support/files.h"
#include "kernel/tests/support/hostile_text.h"
#include "platform/hostsvc/excel/workbook.h"
#include "kernel/bo/itemmgr/documentcells.h"
#include "testing/support/checks.h"
#include "testing/support/env.h"
#include "wagetax/core/tests/export/form_fixture.h"

namespace qwt::wagetax::test {

using qwt::testsupport::RecordingProgressView;
using qwt::testsupport::removeRule;
using qwt::testsupport::TestEnv;

namespace form_cases {  // named: batched compilation puts other files beside this one

namespace fs = std::filesystem;
using namespace form_fixture;
using reportgen_fixture::exec;
using reportgen_fixture::insert;
using nlohmann::json;

constexpr const char* kMonth = reportgen_fixture::kMonth;
// Columns, counted from 0, whose total is compared with the sum over the rows. The gaps are
// deliberate: column 18 is checked apart and must total 0, and columns 30, 33, 34 and 39 show a
// dash in the totals row. A column added to the form has to go into one of these groups.
constexpr int kSummed[] = {7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 19, 20, 21,
                           22, 23, 24, 25, 26, 27, 28, 29, 31, 32, 35, 36, 37, 38};

// The expected value chooses the comparison. A number matches any numeric cell within 1e-9, so an
// expected integer 15000 equals a cell read as 15000.0 and 0.03 survives the division of a
// percentage. An expected empty string means an empty cell, which openpyxl reports as null.
// Everything else, such as a dash, "100%" or null, must match exactly.
bool sameCell(const json& got, const json& want) {
    if (want.is_number()) return got.is_number() && std::fabs(got.get<double>() - want.get<double>()) < 1e-9;
    if (want.is_string() && want.get<std::string>().empty()) return got.is_null();
    return got == want;
}

// Columns 7 to 39 of a row as the column tables give them.
using Amounts = std::vector<json>;
Amounts dashes(int n) { return Amounts(static_cast<std::size_t>(n), "-"); }
Amounts zeros(int n) { return Amounts(static_cast<std::size_t>(n), 0); }
// Joins the parts into one row. The lengths have to add up to 33, the columns 7 to 39: the bonus
// row is 4 amounts, 9 zeros, 1 amount, 9 dashes and 10 closing cells. A part of the wrong length
// shifts all cells after it.
Amounts cat(std::initializer_list<Amounts> parts) {
    Amounts all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// ---- the header lines and an empty month --------------------------------------------------------

TEST_F(FormTest, EmptyMonthKeepsTheTemplateRowsAndShowsTheHeaderAndZeroTotals) {
    struct Period {
        const char* sdyf;
        const char* line;
    };
    const Period periods[] = {
        {"201902", "税款所属期：2019年02月01日至2019年02月28日"},
        {"202002", "税款所属期：2020年02月01日至2020年02月29日"},  // a leap year
        {"201912", "税款所属期：2019年12月01日至2019年12月31日"},
    };
    std::vector<std::string> files;
    RecordingProgressView view;
    // One view serves all three exports and is cleared before each, so the progress checks after
    // the loop see the last export alone. The files are collected first and read together later,
    // which needs only one Python run.
    for (const Period& p : periods) {
        files.push_back(file(std::string(p.sdyf) + ".xlsx"));
        view.clear();
        const Outcome out = exportForm(files.back(), p.sdyf, &view);
        ASSERT_EQ(out.result, 0) << out.message;
        struct stat st {};
        ASSERT_EQ(::stat(files.back().c_str(), &st), 0);
        // The form holds personal data of payees, and the saved file must be readable and writable
        // by its owner only.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    // One start of fourteen steps, each shown, the bar full at the end, and finished once.
    ASSERT_EQ(view.starts.size(), 1u);
    EXPECT_EQ(view.starts[0].max, 14);
    EXPECT_EQ(view.starts[0].caption, "进度");
    std::vector<std::string> texts;
    // The steps count from 1, so the last text reads 14/14 and agrees with the final position of
    // the bar.
    for (int i = 1; i <= 14; ++i) texts.push_back("正在导出[" + std::to_string(i) + "/14]，请稍等");
    EXPECT_EQ(view.texts, texts);
    ASSERT_FALSE(view.positions.empty());
    EXPECT_EQ(view.positions.back(), 14);
    EXPECT_TRUE(view.balanced());

    const json forms = ReadForms(files);
    // The skip comes after the checks on result, file mode and progress, so these still count on a
    // machine without openpyxl.
    if (forms.is_discarded()) GTEST_SKIP() << "python3 with openpyxl is not at hand";
    ASSERT_EQ(forms.size(), 3u);
    for (std::size_t i = 0; i < forms.size(); ++i) {
        SCOPED_TRACE(periods[i].sdyf);
        const json& f = forms[i];
        EXPECT_EQ(f["sheets"], json::array({"个人所得税扣缴申报表"}));
        EXPECT_EQ(CellOf(f, 0, 0), "个人所得税扣缴申报表");
        EXPECT_EQ(CellOf(f, 1, 0), periods[i].line);
        EXPECT_EQ(CellOf(f, 2, 0), "扣缴义务人名称：测试&<科技>有限公司");
        const std::string agent = CellOf(f, 3, 0).get<std::string>();
        std::string number;
        GetGlobalKjywrInfo()->GetKJYWRBM(number);
        // rfind with position 0 tests for a prefix. The number must be followed by 318 spaces,
        // which separate it from the currency note on the same line; the note itself is looked for
        // anywhere in the cell.
        EXPECT_EQ(agent.rfind("扣缴义务人纳税人识别号（统一社会信用代码）：" + number + std::string(318, ' '), 0), 0u);
        EXPECT_NE(agent.find("金额单位：人民币元（列至角分）"), std::string::npos);
        // Rows 8 to 13 are the six prepared rows. With no data they stay in the sheet, entirely
        // empty, and the totals keep their place at row 14.
        for (int row = 8; row <= 13; ++row)
            for (int col = 0; col < 40; ++col) EXPECT_TRUE(CellOf(f, row, col).is_null()) << row << "," << col;
        // The pair holds the formats of columns 7 and 33 in the first prepared row: amounts have
        // two decimals, and the rate is a percentage, which is why rates are expected as fractions
        // such as 0.03.
        EXPECT_EQ(f["formats"][8], json::array({"#,##0.00", "0.00%"}));
        EXPECT_EQ(CellOf(f, 14, 0), "合计");
        for (int col : kSummed) EXPECT_TRUE(sameCell(CellOf(f, 14, col), 0)) << col;
        EXPECT_TRUE(sameCell(CellOf(f, 14, 18), 0));
        for (int col : {30, 33, 34, 39}) EXPECT_EQ(CellOf(f, 14, col), "-") << col;
        EXPECT_EQ(CellOf(f, 16, 0).get<std::string>().rfind("谨声明", 0), 0u);
    }
}

// ---- one row of every section ---------------------------------------------------------------------

struct SectionRow {
    const char* what;
    // Inserts the rows for this section. It runs inside the transaction the test has opened, so it
    // must not commit by itself.
    std::function<void()> fill;
    // The item code; the form shows its dictionary name in column 6.
    std::string sdxm;
    Amounts cells;  // columns 7 to 39
    // What the totals take beyond the cells shown: (column, amount).
    std::vector<std::pair<int, double>> totalsBeyond;
};

// Twelve kinds of row, all for payee P001, in the order in which the form lists them. The order is
// part of the expectation, because the test looks for entry i at form row 8 + i. Amounts that
// occur in both the result table and the entered table mostly differ, so a cell taken from the
// wrong table shows up as a wrong number.
std::vector<SectionRow> sectionRows() {
    const std::string p = "P001";
    return {
        {"wages",
         [p] {
             // The month's columns come from the entered row, the cumulative ones from the result
             // row. Income is 15000 in column 7, while column 21 shows 30000 - 100 = 29900, the
             // result's SRE less its MSSR. Donation 50, reduction 10 and tax withheld 200 are the
             // result's too, not the entered 25, 5 and 100. The rate 3.0 appears as 0.03.
             FormTest::insertPair("QWT_YKYJ_GZXJFCB",
                                  {{"NSRID", p}, {"SDXM", "0101"}, {"SRE", 30000.0}, {"MSSR", 100.0}, {"JCFY", 10000.0},
                                   {"ZXKC", 2400.0}, {"QTKC", 300.0}, {"YNSSDE", 12900.0}, {"SL", 3.0}, {"SSKCS", 11.0},
                                   {"YNSE", 387.0}, {"JMSE", 10.0}, {"YINGKJSE", 377.0}, {"YKJSE", 200.0},
                                   {"YBTSE", 177.0}, {"ZYKCDJZE", 50.0}},
                                  "QWT_YKYJ_GZXJB",
                                  {{"NSRID", p}, {"SDXM", "0101"}, {"SRE", 15000.0}, {"MSSD", 60.0}, {"JCFY", 5000.0},
                                   {"JBYLAOBXF", 800.0}, {"JBYLBXF", 200.0}, {"SYBXF", 20.0}, {"ZFGJJ", 1000.0},
                                   {"NJ", 11.0}, {"SYJKBX", 12.0}, {"SYYLBX", 13.0}, {"QTJE", 14.0},
                                   {"ZNJYZCLJ", 2000.0}, {"SYLRZCLJ", 4000.0}, {"ZFDKLXZCLJ", 1200.0},
                                   {"ZFZJZCLJ", 3000.0}, {"JXJYZCLJ", 800.0}, {"ZYKCDJZE", 25.0}, {"JMSE", 5.0},
                                   {"YKJSE", 100.0}, {"BZ", "备注&<>"}});
         },
         "0101",
         {15000, 0, 60, 5000, 800, 200, 20, 1000, 11, 12, 13, 0, 0, 14, 29900, 10000, 2400, 2000, 4000, 1200, 3000,
          800, 300, "100%", 50, 12900, 0.03, 11, 387, 10, 200, 177, "备注&<>"},
         {}},
        {"labour per payment",
         [p] {
             // The two rows belong together through WYID as well as payee and item. Column 31
             // shows the entered donation 8, not the 7 of the result, and YXKCDSF lands in column
             // 19. The cumulative columns 21 to 29 do not apply to a single payment and show
             // dashes.
             FormTest::insertPair("QWT_YKYJ_FGZXJJSB",
                                  {{"NSRID", p}, {"SDXM", "0400"}, {"WYID", "W1"}, {"YNSSDE", 3200.0}, {"SL", 20.0},
                                   {"SSKCS", 21.0}, {"YNSE", 640.0}, {"YINGKJSE", 640.0}, {"YBTSE", 635.0},
                                   {"ZYKCDJZE", 7.0}},
                                  "QWT_YKYJ_FGZXJB",
                                  {{"NSRID", p}, {"SDXM", "0400"}, {"WYID", "W1"}, {"SRE", 4000.0}, {"FY", 800.0},
                                   {"MSSD", 5.0}, {"NJ", 1.0}, {"SYJKBX", 2.0}, {"SYYLBX", 3.0}, {"QTJE", 4.0},
                                   {"YXKCDSF", 6.0}, {"ZYKCDJZE", 8.0}, {"JMSE", 9.0}, {"YKJSE", 5.0}, {"BZ", "劳务"}});
             // A result whose entered row is another payment's: not on the form.
             insert("QWT_YKYJ_FGZXJJSB", {{"NSRID", p}, {"SDXM", "0400"}, {"WYID", "W9"}, {"SL", 20.0}});
         },
         "0400",
         cat({{4000, 800, 5}, zeros(5), {1, 2, 3, 0, 6, 4}, dashes(9),
              {"100%", 8, 3200, 0.2, 21, 640, 9, 5, 635, "劳务"}}),
         {}},
        {"annual bonus",
         [p] {
             // Columns 15 to 17 show 0 although NJ, SYJKBX and SYYLBX were entered as 16, 17 and
             // 18. The totals count them all the same, which the last list states. The deduction
             // 30 in column 10 comes from the result row, since the entered row has none.
             FormTest::insertPair("QWT_YKYJ_QNJMXJSB",
                                  {{"NSRID", p}, {"SDXM", "0103"}, {"JCFY", 30.0}, {"YNSSDE", 10000.0}, {"SL", 10.0},
                                   {"SSKCS", 210.0}, {"YNSE", 790.0}, {"YINGKJSE", 790.0}, {"YBTSE", 780.0}},
                                  "QWT_YKYJ_QNJMXB",
                                  {{"NSRID", p}, {"SDXM", "0103"}, {"SRE", 10000.0}, {"MSSD", 15.0}, {"NJ", 16.0},
                                   {"SYJKBX", 17.0}, {"SYYLBX", 18.0}, {"QTJE", 19.0}, {"ZYKCDJZE", 41.0},
                                   {"JMSE", 20.0}, {"YKJSE", 10.0}, {"BZ", "奖金"}});
         },
         "0103",
         cat({{10000, 0, 15, 30}, zeros(9), {19}, dashes(9), {"100%", 41, 10000, 0.1, 210, 790, 20, 10, 780, "奖金"}}),
         {{15, 16}, {16, 17}, {17, 18}}},
        {"internal retirement",
         [p] {
             // The deduction 5000 appears in columns 10 and 22 and the other deduction 23 in
             // columns 20 and 29. The totals count each only once, in the first column of its
             // pair, so the last list takes 5000 off column 22 and 23 off column 29.
             FormTest::insertPair("QWT_YKYJ_NTBCJSB",
                                  {{"NSRID", p}, {"SDXM", "0107"}, {"YNSSDE", 2000.0}, {"SL", 3.0}, {"YNSE", 60.0},
                                   {"YINGKJSE", 60.0}, {"YBTSE", 60.0}},
                                  "QWT_YKYJ_NTBCMXB",
                                  {{"NSRID", p}, {"SDXM", "0107"}, {"SRE", 50000.0}, {"MSSD", 22.0}, {"QTJE", 23.0},
                                   {"JCFY", 5000.0}, {"ZYKCDJZE", 24.0}, {"JMSE", 25.0}, {"YKJSE", 26.0},
                                   {"BZ", "内退"}});
         },
         "0107",
         cat({{50000, 0, 22, 5000}, zeros(9), {23, "-", 5000}, dashes(6), {23},
              {"100%", 24, 2000, 0.03, 0, 60, 25, 26, 60, "内退"}}),
         {{22, -5000}, {29, -23}}},
        {"annuity",
         [p] {
             // Here NJ, SYJKBX and SYYLBX are shown in columns 15 to 17 as 33, 34 and 35. The
             // totals therefore need no correction, unlike those of the bonus.
             FormTest::insertPair("QWT_YKYJ_NJLQJSB",
                                  {{"NSRID", p}, {"SDXM", "0110"}, {"JCFY", 31.0}, {"YNSSDE", 12000.0}, {"SL", 10.0},
                                   {"SSKCS", 210.0}, {"YNSE", 990.0}, {"YINGKJSE", 990.0}, {"YBTSE", 990.0}},
                                  "QWT_YKYJ_NJLQMXB",
                                  {{"NSRID", p}, {"SDXM", "0110"}, {"SRE", 12000.0}, {"MSSD", 32.0}, {"NJ", 33.0},
                                   {"SYJKBX", 34.0}, {"SYYLBX", 35.0}, {"QTJE", 36.0}, {"ZYKCDJZE", 37.0},
                                   {"JMSE", 38.0}, {"YKJSE", 39.0}, {"BZ", "年金"}});
         },
         "0110",
         cat({{12000, 0, 32, 31}, zeros(4), {33, 34, 35, 0, 0, 36}, dashes(9),
              {"100%", 37, 12000, 0.1, 210, 990, 38, 39, 990, "年金"}}),
         {}},
        {"contract termination",
         [p] {
             // SSKCS is not inserted, and column 34 must then show 0 rather than stay empty. As
             // with the bonus, 43, 44 and 45 are hidden behind zeros in columns 15 to 17 but
             // counted in the totals.
             FormTest::insertPair("QWT_YKYJ_JCLDHTYCXBCJSB",
                                  {{"NSRID", p}, {"SDXM", "0108"}, {"JCFY", 41.0}, {"YNSSDE", 3000.0}, {"SL", 3.0},
                                   {"YNSE", 90.0}, {"YINGKJSE", 90.0}, {"YBTSE", 90.0}},
                                  "QWT_YKYJ_JCLDHTYCXBCB",
                                  {{"NSRID", p}, {"SDXM", "0108"}, {"SRE", 100000.0}, {"MSSD", 42.0}, {"NJ", 43.0},
                                   {"SYJKBX", 44.0}, {"SYYLBX", 45.0}, {"QTJE", 46.0}, {"ZYKCDJZE", 47.0},
                                   {"JMSE", 48.0}, {"YKJSE", 49.0}, {"BZ", "解除"}});
         },
         "0108",
         cat({{100000, 0, 42, 41}, zeros(9), {46}, dashes(9), {"100%", 47, 3000, 0.03, 0, 90, 48, 49, 90, "解除"}}),
         {{15, 43}, {16, 44}, {17, 45}}},
        {"deferred pay of central-enterprise heads",
         [p] {
             // Laid out like the bonus row: deduction 51 from the result, zeros in columns 15 to
             // 17, and the entered 53, 54 and 55 found only in the totals.
             FormTest::insertPair("QWT_YKYJ_YQFZRSRJSB",
                                  {{"NSRID", p}, {"SDXM", "0112"}, {"JCFY", 51.0}, {"YNSSDE", 4000.0}, {"SL", 10.0},
                                   {"SSKCS", 210.0}, {"YNSE", 190.0}, {"YINGKJSE", 190.0}, {"YBTSE", 190.0}},
                                  "QWT_YKYJ_YQFZRSRMXB",
                                  {{"NSRID", p}, {"SDXM", "0112"}, {"SRE", 4000.0}, {"MSSD", 52.0}, {"NJ", 53.0},
                                   {"SYJKBX", 54.0}, {"SYYLBX", 55.0}, {"QTJE", 56.0}, {"ZYKCDJZE", 57.0},
                                   {"JMSE", 58.0}, {"YKJSE", 59.0}, {"BZ", "央企"}});
         },
         "0112",
         cat({{4000, 0, 52, 51}, zeros(9), {56}, dashes(9), {"100%", 57, 4000, 0.1, 210, 190, 58, 59, 190, "央企"}}),
         {{15, 53}, {16, 54}, {17, 55}}},
        {"housing sold below price",
         [p] {
             // JCFY 999 and NJ 63 are entered but have no place in this section: columns 10 and 15
             // show 0, and the empty last list says that the totals leave them out as well.
             FormTest::insertPair("QWT_YKYJ_DWDJXZGSFJSB",
                                  {{"NSRID", p}, {"SDXM", "0113"}, {"YNSSDE", 5000.0}, {"SL", 10.0}, {"SSKCS", 210.0},
                                   {"YNSE", 290.0}, {"YINGKJSE", 290.0}, {"YBTSE", 290.0}},
                                  "QWT_YKYJ_DWDJXZGSFMXB",
                                  {{"NSRID", p}, {"SDXM", "0113"}, {"SRE", 5000.0}, {"MSSD", 62.0}, {"NJ", 63.0},
                                   {"JCFY", 999.0}, {"QTJE", 66.0}, {"ZYKCDJZE", 67.0}, {"JMSE", 68.0},
                                   {"YKJSE", 69.0}, {"BZ", "售房"}});
         },
         "0113",
         cat({{5000, 0, 62, 0}, zeros(9), {66}, dashes(9), {"100%", 67, 5000, 0.1, 210, 290, 68, 69, 290, "售房"}}),
         {}},
        {"early retirement",
         [p] {
             // The deduction 71 is taken from the entered row here, as the result row carries
             // none, and column 20 is filled from QT instead of QTJE.
             FormTest::insertPair("QWT_YKYJ_TQTXJSB",
                                  {{"NSRID", p}, {"SDXM", "0111"}, {"YNSSDE", 50000.0}, {"SL", 45.0},
                                   {"SSKCS", 15160.0}, {"YNSE", 7340.0}, {"YINGKJSE", 7340.0}, {"YBTSE", 7340.0}},
                                  "QWT_YKYJ_TQTXMXB",
                                  {{"NSRID", p}, {"SDXM", "0111"}, {"SRE", 60000.0}, {"MSSD", 72.0}, {"QT", 200.0},
                                   {"JCFY", 71.0}, {"ZYKCDJZE", 77.0}, {"JMSE", 78.0}, {"YKJSE", 79.0},
                                   {"BZ", "提前"}});
         },
         "0111",
         cat({{60000, 0, 72, 71}, zeros(9), {200}, dashes(9),
              {"100%", 77, 50000, 0.45, 15160, 7340, 78, 79, 7340, "提前"}}),
         {}},
        {"equity incentive",
         [p] {
             // Column 21 shows 9918, which is this month's 8000 plus the earlier 2000 less the
             // exempt 82. Columns 8 to 20 are dashes, so the exempt amount is visible only through
             // that difference, and QT 83 goes to column 29. Dashes add nothing to the totals.
             FormTest::insertPair("QWT_YKYJ_GRGQJLSRJSB",
                                  {{"NSRID", p}, {"SDXM", "0109"}, {"YNSSDE", 8000.0}, {"SL", 10.0}, {"SSKCS", 2520.0},
                                   {"YNSE", 280.0}, {"YINGKJSE", 280.0}, {"YBTSE", 281.0}},
                                  "QWT_YKYJ_GRGQJLSRMXB",
                                  {{"NSRID", p}, {"SDXM", "0109"}, {"SRE", 8000.0}, {"LJSRE", 2000.0}, {"MSSD", 82.0},
                                   {"QT", 83.0}, {"ZYKCDJZE", 87.0}, {"JMSE", 88.0}, {"YKJSE", 89.0},
                                   {"BZ", "股权"}});
         },
         "0109",
         cat({{8000}, dashes(13), {9918}, zeros(7), {83}, {"100%", 87, 8000, 0.1, 2520, 280, 88, 89, 281, "股权"}}),
         {}},
        {"tax-deferred pension",
         [p] {
             // Neither row carries JCFY or SSKCS, so columns 10 and 34 are expected as 0.
             FormTest::insertPair("QWT_YKYJ_SSDYXSYYLJJSB",
                                  {{"NSRID", p}, {"SDXM", "0114"}, {"YNSSDE", 6000.0}, {"SL", 3.0}, {"YNSE", 180.0},
                                   {"YINGKJSE", 180.0}, {"YBTSE", 180.0}},
                                  "QWT_YKYJ_SSDYXSYYLJMXB",
                                  {{"NSRID", p}, {"SDXM", "0114"}, {"SRE", 6000.0}, {"MSSD", 92.0}, {"QTJE", 96.0},
                                   {"ZYKCDJZE", 97.0}, {"JMSE", 98.0}, {"YKJSE", 99.0}, {"BZ", "养老金"}});
         },
         "0114",
         cat({{6000, 0, 92, 0}, zeros(9), {96}, dashes(9), {"100%", 97, 6000, 0.03, 0, 180, 98, 99, 180, "养老金"}}),
         {}},
        {"continuous labour",
         [p] {
             // The entered row lies in the same table as the 0400 payment and must not be mixed up
             // with it. Column 21 is 20000 - 4000 - 101 = 15899, the result's SRE less FY and
             // MSSR. Donation 104, reduction 103 and tax withheld 150 come from the result,
             // whereas the per-payment row takes them from the entered one. The rate 2.5 becomes
             // 0.025.
             FormTest::insertPair("QWT_YKYJ_FGZXJLJJSB",
                                  {{"NSRID", p}, {"SDXM", "0402"}, {"SRE", 20000.0}, {"MSSR", 101.0}, {"JCFY", 5000.0},
                                   {"QTKC", 102.0}, {"YNSSDE", 12000.0}, {"SL", 2.5}, {"YNSE", 300.0}, {"JMSE", 103.0},
                                   {"YINGKJSE", 300.0}, {"YKJSE", 150.0}, {"YBTSE", 150.0}, {"ZYKCDJZE", 104.0},
                                   {"FY", 4000.0}},
                                  "QWT_YKYJ_FGZXJB",
                                  {{"NSRID", p}, {"SDXM", "0402"}, {"WYID", "W2"}, {"SRE", 10000.0}, {"FY", 2000.0},
                                   {"MSSD", 105.0}, {"JCFY", 2500.0}, {"NJ", 106.0}, {"SYJKBX", 107.0},
                                   {"SYYLBX", 108.0}, {"QTJE", 109.0}, {"YXKCDSF", 30.0}, {"ZYKCDJZE", 110.0},
                                   {"JMSE", 111.0}, {"YKJSE", 112.0}, {"BZ", "连续"}});
         },
         "0402",
         cat({{10000, 2000, 105, 2500}, zeros(4), {106, 107, 108, 0, 30, 109, 15899, 5000}, zeros(6), {102},
              {"100%", 104, 12000, 0.025, 0, 300, 103, 150, 150, "连续"}}),
         {}},
    };
}

// A summary-declared row's amounts; the donation in column 31 depends on the item.
const Columns kSummaryAmounts = {
    {"SL", 3.0},          {"SRE", 1000.0},      {"FY", 200.0},        {"MSSD", 10.0},       {"YJCFY", 5000.0},
    {"JBYLAOBXF", 300.0}, {"JBYLBXF", 301.0},   {"SYBXF", 302.0},     {"ZFGJJ", 303.0},     {"NJ", 304.0},
    {"SYJKBX", 305.0},    {"SYYLBX", 306.0},    {"YXKCDSF", 307.0},   {"QTJE", 308.0},      {"LJSRE", 3000.0},
    {"LJFY", 600.0},      {"LJJCFY", 15000.0},  {"LJZXKC", 309.0},    {"ZNJYZCLJ", 310.0},  {"SYLRZCLJ", 311.0},
    {"ZFDKLXZCLJ", 312.0}, {"ZFZJZCLJ", 313.0}, {"JXJYZCLJ", 314.0},  {"LJQTKC", 315.0},    {"LJZYKCDJZE", 316.0},
    {"ZYKCDJZE", 317.0},  {"YNSSDE", 900.0},    {"YNSE", 27.0},       {"JMSE", 2.0},        {"YKJSE", 5.0},
    {"YBTSE", 20.0},      {"BZ", "汇总"},
};
// The expected cells for kSummaryAmounts. Column 21 is 3000 - 600 - 10 = 2390, the cumulative
// income less LJFY and this month's MSSD. SSKCS is not inserted, which gives 0 in column 34. The
// donation is the one cell that varies: 316 is LJZYKCDJZE, 317 is ZYKCDJZE.
Amounts summaryCells(double donation) {
    return {1000, 200, 10, 5000, 300, 301, 302, 303, 304, 305, 306, 0, 307, 308, 2390, 15000, 309,
            310,  311, 312, 313, 314, 315, "100%", donation, 900, 0.03, 0, 27, 2, 5, 20, "汇总"};
}

// Fills all sections and two summary rows, exports once, then checks each cell while adding up the
// totals the form ought to show. A new kind of row needs an entry in sectionRows, and the place
// where the summary rows begin has to move with it.
TEST_F(FormTest, EveryKindOfRowShowsItsColumnsAndTheTotalsCountEachAmountOnce) {
    registerPayee("P001");
    std::vector<SectionRow> rows = sectionRows();
    {
        TransactionGuard transaction(TestEnv::get().db().get());
        for (const auto& r : rows) r.fill();
        // Both items get identical amounts, so any difference between their two form rows comes
        // from how the item code is treated.
        for (const char* sdxm : {"0101", "0103"}) {
            Columns c = kSummaryAmounts;
            c.emplace_back("SDXM", sdxm);
            insert("QWT_YKYJ_HZSJMXB", c);
        }
        transaction.commit();
    }
    ASSERT_NO_FATAL_FAILURE(declareInSummary(R"(["0101","0103"])"));
    // The cumulatively withheld wage item shows the cumulative donation, the bonus this month's.
    rows.push_back({"summary of 0101", {}, "0101", summaryCells(316), {}});
    rows.push_back({"summary of 0103", {}, "0103", summaryCells(317), {}});

    const std::string target = file("form.xlsx");
    const Outcome out = exportForm(target);
    ASSERT_EQ(out.result, 0) << out.message;
    const json forms = ReadForms({target});
    if (forms.is_discarded()) GTEST_SKIP() << "python3 with openpyxl is not at hand";
    const json& f = forms[0];

    double totals[40] = {};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const SectionRow& r = rows[i];
        SCOPED_TRACE(r.what);
        const int row = 8 + static_cast<int>(i);
        // The twelve section rows have the indexes 0 to 11; the two summary rows follow. A summary
        // row has no payee, so its name is a fixed text and the document type, document number and
        // taxpayer number are empty.
        const bool summary = i >= 12;
        EXPECT_EQ(CellOf(f, row, 0), std::to_string(i + 1));
        EXPECT_EQ(CellOf(f, row, 1), summary ? json("汇总申报") : json("张P001"));
        EXPECT_EQ(CellOf(f, row, 2), summary ? json(nullptr) : json(DocumentTypeName("201")));
        EXPECT_EQ(CellOf(f, row, 3), summary ? json(nullptr) : json("110101199001010001"));
        EXPECT_EQ(CellOf(f, row, 4), summary ? json(nullptr) : json("NSRP001"));
        EXPECT_EQ(CellOf(f, row, 5), "否");
        EXPECT_EQ(CellOf(f, row, 6), ItemName(r.sdxm));
        // Stops before the loop below could index past a row that was put together with too few
        // cells.
        ASSERT_EQ(r.cells.size(), 33u);
        for (int col = 7; col < 40; ++col) {
            const json& want = r.cells[static_cast<std::size_t>(col - 7)];
            EXPECT_TRUE(sameCell(CellOf(f, row, col), want)) << "column " << col << ": " << CellOf(f, row, col)
                                                             << " wanted " << want;
            // Dashes and "100%" are no numbers and drop out by themselves. The rate in column 33
            // and SSKCS in column 34 are numbers, but adding them up has no meaning, and the
            // totals row shows a dash for them.
            if (want.is_number() && col != 33 && col != 34) totals[col] += want.get<double>();
        }
        // Corrects the sum where the cells shown and the amounts counted differ: a positive amount
        // was hidden in its row, a negative one was shown twice.
        for (const auto& [col, amount] : r.totalsBeyond) totals[col] += amount;
    }
    // Fourteen rows fill the form rows 8 to 21, more than the six prepared ones, so the totals
    // follow directly at row 22 and the closing statement two rows below.
    const int totalsRow = 8 + static_cast<int>(rows.size());
    EXPECT_EQ(CellOf(f, totalsRow, 0), "合计");
    for (int col : kSummed)
        EXPECT_TRUE(sameCell(CellOf(f, totalsRow, col), totals[col]))
            << "total of column " << col << ": " << CellOf(f, totalsRow, col) << " wanted " << totals[col];
    EXPECT_TRUE(sameCell(CellOf(f, totalsRow, 18), 0));
    for (int col : {30, 33, 34, 39}) EXPECT_EQ(CellOf(f, totalsRow, col), "-") << col;
    EXPECT_EQ(CellOf(f, totalsRow + 2, 0).get<std::string>().rfind("谨声明", 0), 0u);
}

// ---- rows past the six prepared ones ---------------------------------------------------------------

// n rows of one section, each of its own payee (F<section><k>), income 100 * the serial.
void fillSection(FormTest& t, const std::string& section, int n, int& serial) {
    // The serial is shared by all sections of a case, so income identifies the form row: row r
    // must show 100 * (r - 7). Ids start at 10 to keep two digits, which gives registerPayee its
    // document number ending and keeps the ids of a section in the same order as text and as
    // numbers.
    for (int k = 0; k < n; ++k, ++serial) {
        const std::string id = "F" + section + std::to_string(10 + k);
        t.registerPayee(id);
        const double sre = 100.0 * serial;
        if (section == "GZ") {
            insert("QWT_YKYJ_GZXJFCB", {{"NSRID", id}, {"SDXM", "0101"}, {"SL", 3.0}});
            insert("QWT_YKYJ_GZXJB", {{"NSRID", id}, {"SDXM", "0101"}, {"SRE", sre}});
        } else if (section == "LW") {
            FormTest::insertPair("QWT_YKYJ_FGZXJJSB", {{"NSRID", id}, {"SDXM", "0400"}, {"WYID", "W"}, {"SL", 20.0}},
                                 "QWT_YKYJ_FGZXJB", {{"NSRID", id}, {"SDXM", "0400"}, {"WYID", "W"}, {"SRE", sre}});
        } else if (section == "QNJ") {
            FormTest::insertPair("QWT_YKYJ_QNJMXJSB", {{"NSRID", id}, {"SDXM", "0103"}, {"SL", 3.0}},
                                 "QWT_YKYJ_QNJMXB", {{"NSRID", id}, {"SDXM", "0103"}, {"SRE", sre}});
        } else {  // NTBC
            FormTest::insertPair("QWT_YKYJ_NTBCJSB", {{"NSRID", id}, {"SDXM", "0107"}, {"SL", 3.0}},
                                 "QWT_YKYJ_NTBCMXB", {{"NSRID", id}, {"SDXM", "0107"}, {"SRE", sre}});
        }
    }
}

// The template has room for six rows, 8 to 13, with the totals at row 14. The cases put the
// boundary inside a section, between sections and before the first row of a later section. Three
// wage rows and five labour rows, for example, end at row 15, so the totals must have moved to row
// 16.
TEST_F(FormTest, RowsPastTheSixPreparedAreInsertedAboveTheTotals) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, int>> sections;  // in the export's order
    };
    const Case cases[] = {
        {"exactly six rows", {{"GZ", 6}}},
        {"seven wage rows", {{"GZ", 7}}},
        {"three wage rows, five of the next section", {{"GZ", 3}, {"LW", 5}}},
        {"first section A at the first row", {{"LW", 7}}},
        {"first section B at the first row", {{"NTBC", 8}}},
        {"section B within the prepared rows", {{"GZ", 3}, {"NTBC", 4}}},
        {"section A below the prepared rows", {{"GZ", 6}, {"QNJ", 2}}},
        {"section B below the prepared rows", {{"GZ", 7}, {"NTBC", 2}}},
        {"sections A then B below", {{"LW", 9}, {"QNJ", 1}, {"NTBC", 3}}},
    };
    // The name of each section's item, in the export's order.
    const std::vector<std::pair<std::string, std::string>> items = {
        {"GZ", ItemName("0101")}, {"LW", ItemName("0400")}, {"QNJ", ItemName("0103")}, {"NTBC", ItemName("0107")}};
    std::vector<std::string> files;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from empty tables and serial 1; rows left from the previous case would
        // shift all the expected positions.
        clearTables();
        int serial = 1;
        {
            TransactionGuard transaction(TestEnv::get().db().get());
            for (const auto& [section, n] : c.sections) fillSection(*this, section, n, serial);
            transaction.commit();
        }
        files.push_back(file(std::to_string(files.size()) + ".xlsx"));
        const Outcome out = exportForm(files.back());
        ASSERT_EQ(out.result, 0) << out.message;
    }
    const json forms = ReadForms(files);
    if (forms.is_discarded()) GTEST_SKIP() << "python3 with openpyxl is not at hand";
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        const json& f = forms[i];
        int row = 8;
        double income = 0;
        for (const auto& [section, n] : c.sections) {
            std::string name;
            for (const auto& [s, item] : items)
                if (s == section) name = item;
            for (int k = 0; k < n; ++k, ++row) {
                // Row 8 stands for 100, row 9 for 200 and so on; seven rows make a total income of
                // 2800. A row that is lost, doubled or out of order is noticed in its own cell,
                // and a total that misses inserted rows is noticed below.
                income += 100.0 * (row - 7);
                EXPECT_EQ(CellOf(f, row, 0), std::to_string(row - 7)) << row;
                EXPECT_EQ(CellOf(f, row, 6), name) << row;
                EXPECT_TRUE(sameCell(CellOf(f, row, 7), 100.0 * (row - 7))) << row << ": " << CellOf(f, row, 7);
            }
        }
        // After the loops row is the first one past the data. Six rows end at 14, where the totals
        // already stand; seven push them to 15. With fewer than six the totals would stay at 14
        // and the rows between would be empty.
        const int totalsRow = std::max(row, 14);
        for (int r = row; r < totalsRow; ++r) EXPECT_TRUE(CellOf(f, r, 0).is_null()) << r;
        EXPECT_EQ(CellOf(f, totalsRow, 0), "合计");
        EXPECT_TRUE(sameCell(CellOf(f, totalsRow, 7), income)) << CellOf(f, totalsRow, 7);
        EXPECT_EQ(CellOf(f, totalsRow + 2, 0).get<std::string>().rfind("谨声明", 0), 0u);
        // Rows inserted among the prepared ones keep the amount format.
        EXPECT_EQ(f["formats"][totalsRow - 1][0], "#,##0.00");
    }
}

// ---- failures ---------------------------------------------------------------------------------------

constexpr const char* kRate = "系统检测到您本次申报数据中存在税率非法的异常数据，请联系主管税务机关处理。";
// The bonus section reports an illegal rate with a longer text than the wage and summary rows, so
// the cases need both constants.
constexpr const char* kRateBonus =
    "系统检测到您本次申报数据中存在税率非法的异常数据，无法完成申报。请联系主管税务机关处理。";

// Puts a file aside for the life of the object and back afterwards.
class FileAside {
public:
    // The rename throws if the file is missing, and then no object exists whose destructor would
    // try to put it back.
    explicit FileAside(std::string path) : path_(std::move(path)), aside_(path_ + ".aside") { fs::rename(path_, aside_); }
    ~FileAside() {
        // A destructor must not throw, so errors go into ec. Whatever a test has saved under the
        // original path is removed before the real file returns to it.
        std::error_code ec;
        fs::remove(path_, ec);
        fs::rename(aside_, path_, ec);
    }
    // A copy would move the same file back a second time, deleting the restored one first.
    FileAside(const FileAside&) = delete;
    FileAside& operator=(const FileAside&) = delete;

private:
    std::string path_, aside_;
};

// Each case spoils one thing and exports over an existing file. The answer must be -1 with code 1
// and the exact message, the old file must keep its content, and the progress must be closed if it
// was opened. Cases run one after another on the same database and template, so each has to be
// undone before the next begins.
TEST_F(FormTest, FailuresLeaveTheTargetAsItWasAndFinishTheProgress) {
    struct Case {
        const char* what;
        std::function<void(FormTest&)> fill;
        std::function<std::string()> message;
        // False for a missing record, a missing template and a missing sheet, which are found
        // before the progress starts; failures in the data come after it.
        bool started;     // whether the progress view was shown
        bool noRecord = false;
    };
    // Adds a result row without an entered one, which is enough to have the rate looked at.
    const auto wageRow = [](FormTest& t, double sl) {
        t.registerPayee("P001");
        insert("QWT_YKYJ_GZXJFCB", {{"NSRID", "P001"}, {"SDXM", "0101"}, {"SL", sl}});
    };
    // Declared outside the cases because their fill functions set it: the template has to stay
    // aside until the export is over, not just until fill returns.
    std::unique_ptr<FileAside> aside;
    const Case cases[] = {
        {"no declaration record", [](FormTest&) {}, [] { return std::string("参数异常。"); }, false, true},
        {"a payee not in the register",
         [](FormTest&) { insert("QWT_YKYJ_GZXJFCB", {{"NSRID", "GHOST1"}, {"SDXM", "0101"}, {"SL", 3.0}}); },
         [] { return std::string("导出申报表失败，明细数据中查询不到对应的人员信息。"); }, true},
        {"a wage row at rate 0", [&](FormTest& t) { wageRow(t, 0.0); }, [] { return std::string(kRate); }, true},
        {"a bonus row at rate 0 after a good wage row",
         [&](FormTest& t) {
             wageRow(t, 3.0);
             // The rate is not exactly 0 but is expected to be refused as if it were. The good
             // wage row before it means that the failure comes only after an earlier section has
             // passed.
             FormTest::insertPair("QWT_YKYJ_QNJMXJSB", {{"NSRID", "P001"}, {"SDXM", "0103"}, {"SL", 0.00004}},
                                  "QWT_YKYJ_QNJMXB", {{"NSRID", "P001"}, {"SDXM", "0103"}, {"SRE", 1.0}});
         },
         [] { return std::string(kRateBonus); }, true},
        {"a summary row at rate 0",
         [](FormTest&) {
             // The assertion returns from this lambda only; the test itself goes on. The rule also
             // outlives the case, and is removed at the end of the test.
             ASSERT_NO_FATAL_FAILURE(declareInSummary(R"(["0500"])"));
             insert("QWT_YKYJ_HZSJMXB", {{"SDXM", "0500"}, {"SRE", 100.0}});
         },
         [] { return std::string(kRate); }, true},
        {"a statement that fails",
         [](FormTest&) { exec("ALTER TABLE QWT_YKYJ_TQTXJSB RENAME TO QWT_YKYJ_TQTXJSB_OFF"); },
         [] { return std::string("执行数据库操作失败，请联系主管税务机关。"); }, true},
        {"no template",
         [&](FormTest&) { aside = std::make_unique<FileAside>(templateFile()); },
         [] { return "[" + templateFile() + "]模板文件没有找到。"; }, false},
        {"a template without the form sheet",
         [&](FormTest&) {
             // The order matters: the real template is moved away first, then a workbook without
             // the form sheet is saved under its path. The other way round, the real template
             // would be overwritten.
             aside = std::make_unique<FileAside>(templateFile());
             auto wb = qwt::excel::Workbook::createEmpty();
             wb->saveAs(templateFile());
         },
         [] { return std::string("Excel文件中[个人所得税扣缴申报表]工作表不存在。"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearTables();
        {
            TransactionGuard transaction(TestEnv::get().db().get());
            c.fill(*this);
            transaction.commit();
        }
        const std::string target = file("old.xlsx");
        // Known content in the target shows that a failed export neither truncates, replaces nor
        // deletes a form written earlier.
        qwt::test::writeFile(target, "older form");
        RecordingProgressView view;
        const Outcome out = exportForm(target, kMonth, &view, !c.noRecord);
        // The template goes back before anything is checked, so the next case finds it in place.
        aside.reset();
        // Runs after every case, though only one of them renames the table; in the others there is
        // nothing to rename back.
        exec("ALTER TABLE QWT_YKYJ_TQTXJSB_OFF RENAME TO QWT_YKYJ_TQTXJSB", {}, true);
        EXPECT_EQ(out.result, -1);
        EXPECT_EQ(out.code, 1);
        EXPECT_EQ(out.message, c.message());
        EXPECT_EQ(qwt::test::readFile(target), "older form");
        EXPECT_EQ(view.starts.size(), c.started ? 1u : 0u);
        EXPECT_TRUE(view.balanced());
    }
    removeRule("hzsbktxx");
}

// Every hostile name through the form: one a document can hold is written whole (openpyxl
// reads it back), any other stops the export naming its cell and leaves no file.
TEST_F(FormTest, AHostileNameIsWrittenWholeOrStopsTheExportNamingItsCell) {
    // The flag xml of a text says which outcome is due. Texts that can be written are gathered in
    // two parallel lists, since their position among the written files differs from their position
    // among all texts.
    const auto& names = qwt::test::HostileTexts();
    std::vector<std::string> written;
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const auto& c = names[i];
        SCOPED_TRACE(c.what);
        clearTables();
        payee("P001", c.text, "110101199001010011");
        insert("QWT_YKYJ_GZXJFCB", {{"NSRID", "P001"}, {"SDXM", "0101"}, {"SL", 3.0}});
        insert("QWT_YKYJ_GZXJB", {{"NSRID", "P001"}, {"SDXM", "0101"}, {"SRE", 100.0}});
        const std::string target = file("hostile" + std::to_string(i) + ".xlsx");
        const Outcome out = exportForm(target);
        if (c.xml) {
            ASSERT_EQ(out.result, 0) << out.message;
            written.push_back(target);
            expected.push_back(c.text);
        } else {
            EXPECT_EQ(out.result, -1);
            // The message counts cells from 1: row 9, column 2 is the name cell that CellOf reads
            // as 8, 1.
            EXPECT_NE(out.message.find(Format(kUnwritableCellText, 9, 2)), std::string::npos) << out.message;
            EXPECT_FALSE(fs::exists(target));
        }
    }
    const json forms = ReadForms(written);
    if (forms.is_discarded()) GTEST_SKIP() << "python3 with openpyxl is not at hand";
    // A workbook that openpyxl cannot open makes the whole answer null, whose size is 0, so the
    // test stops here unless nothing was written.
    ASSERT_EQ(forms.size(), written.size());
    for (std::size_t i = 0; i < written.size(); ++i) EXPECT_EQ(CellOf(forms[i], 8, 1), expected[i]) << written[i];
}

TEST_F(FormTest, SavingIntoAMissingFolderFailsWithTheReason) {
    RecordingProgressView view;
    const Outcome out = exportForm(file("no-such-folder/form.xlsx"), kMonth, &view);
    EXPECT_EQ(out.result, -1);
    EXPECT_EQ(out.code, 1);
    EXPECT_EQ(out.message.rfind("写文件失败，失败原因：", 0), 0u) << out.message;
    // The prefix alone is not enough; some reason has to follow it. Its wording is left open.
    EXPECT_GT(out.message.size(), std::string("写文件失败，失败原因：").size());
    EXPECT_FALSE(fs::exists(file("no-such-folder")));
    EXPECT_TRUE(view.balanced());
}

TEST_F(FormTest, NoItemsDeclaredInSummaryMeansNoSummaryRowsAndNoStatement) {
    ASSERT_NO_FATAL_FAILURE(declareInSummary("[]"));
    registerPayee("P001");
    // The result row has no entered row beside it and still has to appear as row 1 of the form,
    // with its YNSSDE of 10 reaching the total in column 32.
    insert("QWT_YKYJ_GZXJFCB", {{"NSRID", "P001"}, {"SDXM", "0101"}, {"SL", 3.0}, {"YNSSDE", 10.0}});
    // A statement on the summary table would fail now.
    exec("ALTER TABLE QWT_YKYJ_HZSJMXB RENAME TO QWT_YKYJ_HZSJMXB_OFF");
    const Outcome out = exportForm(file("form.xlsx"));
    // The table gets its name back before the first assertion, which would leave the test on
    // failure and let later tests run without the table.
    exec("ALTER TABLE QWT_YKYJ_HZSJMXB_OFF RENAME TO QWT_YKYJ_HZSJMXB");
    ASSERT_EQ(out.result, 0) << out.message;
    const json forms = ReadForms({file("form.xlsx")});
    if (forms.is_discarded()) GTEST_SKIP() << "python3 with openpyxl is not at hand";
    EXPECT_EQ(CellOf(forms[0], 8, 0), "1");
    EXPECT_TRUE(CellOf(forms[0], 9, 0).is_null());
    EXPECT_TRUE(sameCell(CellOf(forms[0], 14, 32), 10));
}

}  // namespace form_cases
}  // namespace qwt::wagetax::test
