// The export of the month's calculation details: which rows of which items reach the workbook, the
// cells of one row, the paging of a large item, and every way the export stops without a file.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "kernel/intf/excel.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/rtl/format.h"
#include "kernel/tests/support/hostile_text.h"
#include "kernel/tests/support/tempfolder.h"
#include "testing/support/progress.h"
#include "testing/support/python.h"
#include "wagetax/core/calc/calcmgr.h"
#include "kernel/bo/itemmgr/documentcells.h"
#include "wagetax/core/records/globalaccess.h"
#include "wagetax/core/records/itemchecks.h"
#include "wagetax/core/tests/support/calcenv.h"

namespace qwt::wagetax {
// The export's record of the rows each page brought (calcmgr_export.cpp).
}  // namespace qwt::wagetax

namespace qwt::wagetax::test {

using qwt::testsupport::logText;
using qwt::testsupport::money;
using qwt::testsupport::PythonWith;
using qwt::testsupport::RecordingProgressView;
using qwt::testsupport::RunPythonScript;
using qwt::testsupport::TestEnv;

namespace {

namespace fs = std::filesystem;

// The columns run from 0, the 工号, to 37, the 备注. ReadBack sizes each row by this number, so the
// column indexes in the tests must stay below it.
constexpr int kExportColumns = 38;

// A fresh folder for the output, removed with the object.
class OutFolder {
public:
    // The name the user chose and the name the workbook is written under.
    std::string chosen() const { return dir_.folder() + "计算明细.xls"; }
    // The chosen name ends in .xls and the export writes .xlsx, so a test that looks for the
    // result must use this name and not the chosen one.
    std::string saved() const { return chosen() + "x"; }

private:
    const qwt::test::TempFolder dir_{"qwt-export-"};
};

// Both tables are indexed [row][column] and describe the same cells, once as text and once as
// number. The header row is counted in rows(), so the data starts at index 1.
struct Sheet {
    std::vector<std::vector<std::string>> texts;  // row 0 is the header
    std::vector<std::vector<double>> numbers;
    int rows() const { return static_cast<int>(texts.size()); }
};

// A failure to get the service or open the file is recorded and an empty sheet returned. The
// caller carries on, so it should check rows() before it indexes a row.
Sheet ReadBack(const std::string& file) {
    Sheet sheet;
    ComPtr<IExcelService> excel = GetGlobalExcelService();
    if (!excel) {
        ADD_FAILURE() << "no spreadsheet service";
        return sheet;
    }
    // The service may still hold a workbook from an earlier use, so it is closed before the file
    // is opened, and again after the reading.
    excel->Close();
    if (!excel->Open(file)) {
        ADD_FAILURE() << "cannot open " << file;
        return sheet;
    }
    ComPtr<IExcelSheet> active;
    excel->GetActiveSheet(active);
    ComPtr<IExcelCells> cells;
    active->GetCells(cells);
    for (int row = 0; row < cells->RowCount(); ++row) {
        // Each row gets its full width at once, which lets a test index any of the 38 columns even
        // where the cell is blank.
        sheet.texts.emplace_back(kExportColumns);
        sheet.numbers.emplace_back(kExportColumns);
        for (int col = 0; col < kExportColumns; ++col) {
            // The cells are addressed column first, while the sheet is indexed row first.
            cells->GetText(col, row, sheet.texts.back()[col]);
            sheet.numbers.back()[col] = cells->GetNumber(col, row);
        }
    }
    excel->Close();
    return sheet;
}

struct Outcome {
    bool ok = false;
    std::string error;
};

// Each call uses a manager of its own, and the error is taken from that same manager after the
// export, so no message carries over from an earlier call. The default empty params set no item
// filter.
Outcome Export(const std::string& file, const std::string& params = "", IProgressView* view = nullptr) {
    auto manager = makeCom<TYKYJTaxCalcManager>();
    Outcome out;
    out.ok = manager->ExportItems(nullptr, file, view, params);
    out.error = ErrorText(*manager);
    return out;
}

// Without the sub-application's information the folder stays empty and the bare template name is
// returned.
std::string TemplatePath() {
    ComPtr<ISubAppInfo> subApp = GetGlobalSubAppInfo();
    std::string folder;
    if (subApp) subApp->GetTemplatesPath(folder);
    return folder + "综合所得预扣预缴.xls";
}

std::string ItemName(const char* code) {
    std::string name;
    IncomeItemDict()->GetNameByCode(code, name);
    return name;
}

// A wage payee with one split: the detail row's own amounts and the split's accumulated ones.
void InsertWage(const std::string& nsrid, const std::string& sdxm = "0101", const std::string& remark = "") {
    // The month's amounts differ from the split's under the same name, for example SRE 12000.5
    // here and 36001.5 below, so a cell filled from the wrong table shows up.
    InsertDetail("QWT_YKYJ_GZXJB", nsrid, sdxm,
                 {{"SRE", money("12000.5")}, {"MSSD", money("100")}, {"JBYLAOBXF", money("800")},
                  {"JBYLBXF", money("200")}, {"SYBXF", money("50")}, {"ZFGJJ", money("1000")}, {"NJ", money("10")},
                  {"SYJKBX", money("20")}, {"SYYLBX", money("30")}, {"QTJE", money("40")},
                  {"ZNJYZCLJ", money("1000")}, {"JXJYZCLJ", money("400")}, {"ZFDKLXZCLJ", money("1000")},
                  {"ZFZJZCLJ", money("0")}, {"SYLRZCLJ", money("2000")}, {"BZ", remark}});
    // The accumulated amounts are three times the month's: SRE 3 × 12000.5 = 36001.5, ZXKC 3 ×
    // (800 + 200 + 50 + 1000) = 6150, QTKC 3 × (10 + 20 + 30 + 40) = 300. The tax follows from
    // YNSSDE: 3 percent of 10000 is 300, less 10 gives 290, less the 190 in YKJSE leaves 100.
    InsertRow(kGzxjFcb, {{"KJYWRID", std::int64_t{TestEnv::AgentId}}, {"SDYF", std::string(TestEnv::Month)},
                         {"NSRID", nsrid}, {"SDXM", sdxm}, {"SRE", money("36001.5")}, {"MSSR", money("300")},
                         {"JCFY", money("15000")}, {"ZXKC", money("6150")}, {"QTKC", money("300")},
                         {"ZYKCDJZE", money("0")}, {"YNSSDE", money("10000")}, {"SL", money("3")},
                         {"SSKCS", money("0")}, {"YNSE", money("300")}, {"JMSE", money("10")},
                         {"YINGKJSE", money("290")}, {"YKJSE", money("190")}, {"YBTSE", money("100")}});
}

// A one-off labour payment with its result.
void InsertOneOffLabour(const std::string& nsrid, const std::string& wyid) {
    // The detail row and its result carry the same WYID. That keeps two payments of one payee
    // apart: P003's W1 and W2 must give two lines, not four. The amounts agree: 3000 less 800 is
    // 2200, and 20 percent of that is 440.
    InsertDetail("QWT_YKYJ_FGZXJB", nsrid, "0401",
                 {{"WYID", wyid}, {"SRE", money("3000")}, {"FY", money("800")}, {"BQQTKCHJ", money("5")}});
    InsertResult(kFgzxjJsb, nsrid, {{"SDXM", std::string("0401")}, {"WYID", wyid}, {"YNSSDE", money("2200")},
                                    {"SL", money("20")}, {"YNSE", money("440")}, {"YINGKJSE", money("440")},
                                    {"YBTSE", money("440")}});
}

// Continuous labour: the month's row and the accumulated result.
void InsertContinuousLabour(const std::string& nsrid) {
    // Only the detail row has a WYID; the accumulated result is stored without one. The 6000 of
    // the month against the 18000 accumulated shows which table a cell came from.
    InsertDetail("QWT_YKYJ_FGZXJB", nsrid, "0402", {{"WYID", std::string("L1")}, {"SRE", money("6000")},
                                                    {"FY", money("1200")}});
    InsertResult(kFgzxjLjJsb, nsrid, {{"SDXM", std::string("0402")}, {"SRE", money("18000")},
                                      {"MSSR", money("0")}, {"SL", money("3")}, {"YNSE", money("10")}});
}

TEST(ExportTest, AWageMonthExportsItsSplitRowsCellByCell) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    OutFolder out;
    auto payee = AddPayee("P001", "李四", "110101199003070011");
    payee->SetGH("A-007");
    InsertWage("P001", "0101", "备注一");
    InsertResult(kGzxjJsb, "P001", {{"SRE", money("36001.5")}});  // the group's result is not a line
    // Another agent's and another month's splits stay out.
    InsertRow(kGzxjFcb, {{"KJYWRID", std::int64_t{99}}, {"SDYF", std::string(TestEnv::Month)},
                         {"NSRID", std::string("P001")}, {"SDXM", std::string("0101")}});
    InsertRow(kGzxjFcb, {{"KJYWRID", std::int64_t{TestEnv::AgentId}}, {"SDYF", std::string("201812")},
                         {"NSRID", std::string("P001")}, {"SDXM", std::string("0101")}});

    const auto result = Export(out.chosen());
    ASSERT_TRUE(result.ok) << result.error;
    ASSERT_TRUE(fs::exists(out.saved()));
    const Sheet sheet = ReadBack(out.saved());
    // The header and one split. The group's result and the two foreign splits would each raise the
    // count if they were exported.
    ASSERT_EQ(sheet.rows(), 2);
    EXPECT_EQ(sheet.texts[0][0], "工号");  // the template's header stays
    EXPECT_EQ(sheet.texts[0][37], "备注");
    const auto& t = sheet.texts[1];
    const auto& n = sheet.numbers[1];
    EXPECT_EQ(t[0], "A-007");
    EXPECT_EQ(t[1], "李四");
    EXPECT_EQ(t[2], "居民身份证");
    EXPECT_EQ(t[3], "110101199003070011");  // a text, all digits kept
    // The period is written as the first and last day of the month, 201901.
    EXPECT_EQ(t[4], "2019-01-01");
    EXPECT_EQ(t[5], "2019-01-31");
    EXPECT_EQ(t[6], ItemName("0101"));
    // The expected name comes from the dictionary as well, so two empty names would compare equal;
    // this check rules that out.
    EXPECT_FALSE(t[6].empty());
    // Columns 7 to 17 and 22 to 26 come from the detail row, 18 to 21 and 27 to 36 from the split.
    // Column 8 is zero because a wage row is inserted without FY, and column 30 shows the rate 3
    // as the fraction 0.03.
    struct Expected {
        int column;
        double value;
    } expected[] = {
        {7, 12000.5}, {8, 0},     {9, 100},   {10, 800},   {11, 200},   {12, 50},   {13, 1000}, {14, 10},
        {15, 20},     {16, 30},   {17, 40},   {18, 36001.5}, {19, 300}, {20, 15000}, {21, 6150}, {22, 1000},
        {23, 400},    {24, 1000}, {25, 0},    {26, 2000},  {27, 300},   {28, 0},    {29, 10000}, {30, 0.03},
        {31, 0},      {32, 300},  {33, 10},   {34, 290},   {35, 190},   {36, 100},
    };
    for (const auto& e : expected) EXPECT_DOUBLE_EQ(n[e.column], e.value) << "column " << e.column;
    EXPECT_EQ(t[37], "备注一");
}

TEST(ExportTest, TheItemFilterChoosesTheRows) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    AddPayee("P001", "工资甲");
    AddPayee("P002", "连续乙");
    AddPayee("P003", "劳务丙");
    InsertWage("P001");
    InsertContinuousLabour("P002");
    InsertOneOffLabour("P003", "W1");
    InsertOneOffLabour("P003", "W2");

    // An empty filter takes all items. 0400 stands for the one-off payments stored under 0401 and
    // does not bring in the continuous ones of 0402.
    struct Case {
        const char* filter;
        // With no filter the lines follow the items and not the payees: P003's one-off payments
        // come before P002's continuous labour.
        std::vector<std::string> names;  // column 1, in order
        const char* item;                // column 6 of the first row
    } cases[] = {
        {"", {"工资甲", "劳务丙", "劳务丙", "连续乙"}, "0101"},
        {"0101", {"工资甲"}, "0101"},
        {"0402", {"连续乙"}, "0402"},
        {"0400", {"劳务丙", "劳务丙"}, "0401"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        // A folder for each case, so that a workbook from the case before cannot be taken for this
        // one's result.
        OutFolder out;
        const auto result = Export(out.chosen(), std::string("SDXM=") + c.filter + ";");
        ASSERT_TRUE(result.ok) << result.error;
        const Sheet sheet = ReadBack(out.saved());
        std::vector<std::string> names;
        for (int row = 1; row < sheet.rows(); ++row) names.push_back(sheet.texts[row][1]);
        EXPECT_EQ(names, c.names);
        // Row 1 is indexed next, so a sheet with nothing but its header has to end the test here.
        ASSERT_GT(sheet.rows(), 1);
        EXPECT_EQ(sheet.texts[1][6], ItemName(c.item));
    }
    // The continuous labour row: the month's fee, the accumulated income, the rate as a fraction.
    OutFolder out;
    ASSERT_TRUE(Export(out.chosen(), "SDXM=0402;").ok);
    const Sheet sheet = ReadBack(out.saved());
    // Columns 7 and 8 come from the month's detail row, 18 and 30 from the accumulated result,
    // whose rate of 3 becomes 0.03.
    EXPECT_DOUBLE_EQ(sheet.numbers[1][7], 6000);
    EXPECT_DOUBLE_EQ(sheet.numbers[1][8], 1200);
    EXPECT_DOUBLE_EQ(sheet.numbers[1][18], 18000);
    EXPECT_DOUBLE_EQ(sheet.numbers[1][30], 0.03);
}

// Every item's statement runs: one row of each item in its result and detail tables gives one line
// each, in the order of the items.
TEST(ExportTest, EveryItemOfTheMonthIsExported) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    OutFolder out;
    AddPayee("P001", "全体");
    InsertWage("P001");
    InsertOneOffLabour("P001", "W1");
    // These two items share the tables of the one-off labour payment, so each gets a WYID of its
    // own, G0500 and G0600, to pair its detail row with its result.
    for (const char* code : {"0500", "0600"}) {
        InsertDetail("QWT_YKYJ_FGZXJB", "P001", code, {{"WYID", std::string("G") + code}, {"SRE", money("100")}});
        InsertResult(kFgzxjJsb, "P001", {{"SDXM", std::string(code)}, {"WYID", std::string("G") + code}});
    }
    // Each code is tied to the detail and result tables its rows are put into. A new item needs an
    // entry here and its place in the expected order below.
    struct Item {
        const char* code;
        const char* detail;
        const char* result;
    } items[] = {
        {"0103", "QWT_YKYJ_QNJMXB", kQnjJsb},
        {"0110", "QWT_YKYJ_NJLQMXB", kNjlqJsb},
        {"0108", "QWT_YKYJ_JCLDHTYCXBCB", kJchtJsb},
        {"0111", "QWT_YKYJ_TQTXMXB", kTqtxJsb},
        {"0109", "QWT_YKYJ_GRGQJLSRMXB", kGqjlJsb},
        {"0112", "QWT_YKYJ_YQFZRSRMXB", kYqfzrsrJsb},
        {"0113", "QWT_YKYJ_DWDJXZGSFMXB", kDwdjxzgsfJsb},
        {"0107", "QWT_YKYJ_NTBCMXB", kNtbcJsb},
        {"0114", "QWT_YKYJ_SSDYXSYYLJMXB", kSsdyxsyyljJsb},
    };
    for (const auto& item : items) {
        // One set of amounts serves all nine items: 700 less 7 is 693, the value looked for in
        // column 29. Every table named above must therefore have the columns SRE and QT, or
        // YNSSDE.
        InsertDetail(item.detail, "P001", item.code, {{"SRE", money("700")}, {"QT", money("7")}});
        InsertResult(item.result, "P001", {{"SDXM", std::string(item.code)}, {"YNSSDE", money("693")}});
    }
    // Inserted last but expected tenth, so the lines cannot simply be following the order of
    // insertion.
    InsertContinuousLabour("P001");

    const auto result = Export(out.chosen());
    ASSERT_TRUE(result.ok) << result.error;
    const Sheet sheet = ReadBack(out.saved());
    std::vector<std::string> lines;
    for (int row = 1; row < sheet.rows(); ++row) lines.push_back(sheet.texts[row][6]);
    std::vector<std::string> expected;
    for (const char* code : {"0101", "0401", "0500", "0600", "0103", "0110", "0108", "0111", "0109", "0402", "0112",
                             "0113", "0107", "0114"})
        expected.push_back(ItemName(code));
    EXPECT_EQ(lines, expected);
    // The equity incentive's income is its month's income with the earlier ones of the year.
    EXPECT_DOUBLE_EQ(sheet.numbers[9][7], 700);
    // Rows 1 to 4 are 0101, 0401, 0500 and 0600, which were not given 693. Row 10, the continuous
    // labour, has no YNSSDE either and is passed over by its name.
    for (int row = 5; row < sheet.rows(); ++row)
        if (sheet.texts[row][6] != ItemName("0402")) {
            EXPECT_DOUBLE_EQ(sheet.numbers[row][29], 693) << "row " << row;
        }
}

// Read in pages of a thousand: every row once across the page boundaries, and a last page that
// comes back empty ends the item.
TEST(ExportTest, ALargeItemIsExportedWholeAcrossItsPages) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    AddPayee("P001");
    // One detail row serves all the splits, so the number of splits alone decides the number of
    // lines.
    InsertDetail("QWT_YKYJ_GZXJB", "P001", "0101", {{"SRE", money("1")}});
    // 2500 takes two full pages and one of 500, 1000 fills its page exactly so that the next comes
    // back empty, and 999 stays one short of a full page.
    for (const int rows : {2500, 1000, 999}) {
        SCOPED_TRACE(rows);
        // The splits of the previous size are removed first, since the environment lasts for the
        // whole test; the detail row stays.
        Execute(std::string("DELETE FROM ") + kGzxjFcb);
        // The recursive query counts i from 1 to the wanted number and stores it as SRE, which
        // makes each split recognisable. The literals 12 and '201901' have to match TestEnv's
        // agent and month, or the export would find no rows.
        Execute(std::string("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ") +
                std::to_string(rows) + ") INSERT INTO " + kGzxjFcb +
                " (KJYWRID, SDYF, NSRID, SDXM, SRE) SELECT 12, '201901', 'P001', '0101', i FROM n");
        OutFolder out;
        const auto result = Export(out.chosen());
        ASSERT_TRUE(result.ok) << result.error;
        const Sheet sheet = ReadBack(out.saved());
        ASSERT_EQ(sheet.rows(), rows + 1);
        // Every split once: the accumulated incomes are 1 .. rows.
        double sum = 0;
        // A row read twice in place of a lost one would leave the count right but change the sum.
        // For 2500 rows the sum must be 2500 × 2501 / 2 = 3126250.
        for (int row = 1; row < sheet.rows(); ++row) sum += sheet.numbers[row][18];
        EXPECT_DOUBLE_EQ(sum, rows * (rows + 1) / 2.0);
    }
}

// The view moves only when the share of rows written grows, and is ended however the export ends.
TEST(ExportTest, TheViewFollowsTheRowsAndIsEndedEveryTime) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    AddPayee("P001");
    InsertDetail("QWT_YKYJ_GZXJB", "P001", "0101", {{"SRE", money("1")}});
    Execute(std::string("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1500) INSERT INTO ") +
            kGzxjFcb + " (KJYWRID, SDYF, NSRID, SDXM) SELECT 12, '201901', 'P001', '0101' FROM n");
    OutFolder out;
    auto view = makeCom<RecordingProgressView>();
    ASSERT_TRUE(Export(out.chosen(), "", view.get()).ok);
    ASSERT_EQ(view->starts.size(), 1u);
    EXPECT_EQ(view->starts[0].text, "正在导出数据，请稍候...");
    EXPECT_EQ(view->starts[0].max, 100);
    EXPECT_EQ(view->starts[0].caption, "进度");
    // The share is a whole number, and 150000 / 1501 is cut to 99, so the bar stops short of its
    // maximum of 100. The 1500 rows give 99 moves because rows that leave the share unchanged do
    // not touch the view.
    ASSERT_EQ(view->positions.size(), 99u);  // 1 .. 1500 * 100 / 1501
    for (std::size_t i = 0; i < view->positions.size(); ++i) EXPECT_EQ(view->positions[i], static_cast<int>(i) + 1);
    // The message is set once for each move, not once for each row.
    EXPECT_EQ(view->messageCalls, 99);
    EXPECT_TRUE(view->balanced());

    // No row belongs to 0500, so this export fails after the view has been started. The view must
    // be ended on that path too.
    auto stopped = makeCom<RecordingProgressView>();
    EXPECT_FALSE(Export(out.chosen(), "SDXM=0500;", stopped.get()).ok);
    EXPECT_EQ(stopped->starts.size(), 1u);
    EXPECT_TRUE(stopped->balanced());
}

// Every hostile name through the export: those a document can hold are written whole (openpyxl
// reads them back), any other stops the export naming its cell and leaves no file.
TEST(ExportTest, AHostileNameIsWrittenWholeOrStopsTheExportNamingItsCell) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    OutFolder out;
    auto first = AddPayee("P001", "张三", "110101199003070001");
    InsertWage("P001");
    for (const auto& c : qwt::test::HostileTexts()) {
        // The texts a document can hold are left for the second half of the test; the loop takes
        // those that must be refused.
        if (c.xml) continue;
        SCOPED_TRACE(c.what);
        // The same payee is renamed for each text, so the offending name sits in the same cell
        // every time.
        first->SetXM(c.text);
        const auto result = Export(out.chosen());
        EXPECT_FALSE(result.ok);
        // The message counts cells from 1: the name is in index 1, the second column, and the
        // payee's line is the second row, below the header.
        EXPECT_NE(result.error.find(Format(kUnwritableCellText, 2, 2)), std::string::npos) << result.error;
        EXPECT_FALSE(fs::exists(out.saved()));
    }

    std::vector<std::string> whole = qwt::test::WritableHostileTexts();
    // The payee still carries the last refused name, which would stop the export below, so it is
    // replaced before the others are added.
    first->SetXM(whole[0]);
    for (std::size_t i = 1; i < whole.size(); ++i) {
        // The numbers start at 2 because P001 is taken. The same number ends the document number,
        // so each payee has a distinct one.
        const std::string id = Format("P%03d", static_cast<int>(i + 1));
        AddPayee(id, whole[i], Format("110101199003070%03d", static_cast<int>(i + 1)));
        InsertWage(id);
    }
    const auto result = Export(out.chosen());
    ASSERT_TRUE(result.ok) << result.error;
    const std::string py = PythonWith("openpyxl");
    // Without openpyxl the test is skipped from here on; the refusals and the success of the
    // export have been checked by then.
    if (py.empty()) GTEST_SKIP() << "python3 with openpyxl is not at hand";
    // The workbook is read by a second library, so an error shared by the export and its own
    // reader would not go unseen. Parsing is told not to throw: output that is not JSON gives a
    // value that fails the comparison below.
    const auto names = nlohmann::json::parse(RunPythonScript(py, fs::path(out.saved()).parent_path(), R"PY(
import json, sys
import openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
json.dump(sorted(row[1].value or "" for row in ws.iter_rows(min_row=2)), sys.stdout, ensure_ascii=False)
)PY", "'" + out.saved() + "'"), nullptr, false);
    // The script sorts by code point and std::string by byte; for UTF-8 both give the same order,
    // so the lists can be compared directly.
    std::sort(whole.begin(), whole.end());
    EXPECT_EQ(names, nlohmann::json(whole));
}

TEST(ExportTest, StopsWithoutAFile) {
    QWT_REQUIRE_TESTENV();
    struct Case {
        const char* name;
        // A plain function pointer suffices because the lambdas capture nothing. They insert rows,
        // so they may be called only once the case's environment exists.
        void (*prepare)();
        const char* params;
        const char* message;
    } cases[] = {
        {"empty month", [] {}, "", "本月无可导出数据。"},
        {"item without rows", [] { AddPayee("P001"); InsertWage("P001"); }, "SDXM=0402;", "当前所得无可导出数据。"},
        {"deleted payee",
         [] {
             // P001 is complete, but GONE-4711 has wage rows and no payee behind them. One such id
             // stops the whole export, including the lines that could be written.
             AddPayee("P001");
             InsertWage("P001");
             InsertWage("GONE-4711");
         },
         "", "导出文件失败，明细数据中查询不到对应的人员信息。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The environment and the folder are built for each case, after which its rows are
        // prepared.
        CalcEnv env;
        OutFolder out;
        c.prepare();
        const auto result = Export(out.chosen(), c.params);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, c.message);
        EXPECT_FALSE(fs::exists(out.saved()));
        EXPECT_FALSE(fs::exists(out.chosen()));
    }
    // The register's ids are not logged in full.
    EXPECT_NE(logText().find("纳税人ID【*****4711】无对应的人员信息。"), std::string::npos);
    // The mask keeps the last four characters, so 4711 is logged behind five stars and the whole
    // id must appear nowhere.
    EXPECT_EQ(logText().find("GONE-4711"), std::string::npos);
}

TEST(ExportTest, RefusesBeforeReadingAnything) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    OutFolder out;
    AddPayee("P001");
    // The month has a row to export, so each refusal below is due to the obstacle set up for it
    // and not to missing data.
    InsertWage("P001");

    auto result = Export("");
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "未指定保存的文件名。");

    // A file another program holds open, under the chosen name or the one written.
    for (const std::string& held : {out.chosen(), out.saved()}) {
        SCOPED_TRACE(held);
        std::ofstream(held) << "x";
        // The marker lies beside the held file and is named after it: 计算明细.xls gives
        // .~lock.计算明细.xls#.
        const std::string lock = fs::path(held).parent_path() / (".~lock." + fs::path(held).filename().string() + "#");
        std::ofstream(lock) << "x";
        result = Export(out.chosen());
        EXPECT_FALSE(result.ok);
        // The message names the file that is held, which in the second pass is the .xlsx and not
        // the name passed in.
        EXPECT_EQ(result.error, "文件【" + held + "】已打开，请关闭后重试。");
        // Both files are removed before the next pass. Left in place, the first marker would be
        // met again, and the placeholder .xlsx would pass for an exported workbook in the check
        // near the end.
        fs::remove(lock);
        fs::remove(held);
    }

    // The template gone from the templates folder.
    const std::string path = TemplatePath();
    // The rename below throws if the template is not there, so the test ends here with the path in
    // its message.
    ASSERT_TRUE(fs::exists(path)) << path;
    fs::rename(path, path + ".away");
    result = Export(out.chosen());
    // The template goes back before anything is checked, since the later export and other tests
    // read it from the same folder.
    fs::rename(path + ".away", path);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "模板文件【" + path + "】不存在，请联系主管税务机关。");

    // None of the refusals may have left a workbook; checked before the final export, which writes
    // one under this very name.
    EXPECT_FALSE(fs::exists(out.saved()));
    // Nothing stands in the way any more.
    ASSERT_TRUE(Export(out.chosen()).ok);
    EXPECT_TRUE(fs::exists(out.saved()));
}

}  // namespace
}  // namespace qwt::wagetax::test
