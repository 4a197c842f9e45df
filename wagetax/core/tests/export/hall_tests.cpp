// The hall filing package: its names, which files a month gives, the detail rows per income item,
// the move to a second workbook after 5,000 rows, the summary rows merged by item, sign and rate,
// and the failures that stop it. Every file is read back by openpyxl.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "kernel/getters.h"
#include "kernel/db/transaction.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts_match.h"
#include "kernel/rtl/format.h"
#include "kernel/tests/support/hostile_text.h"
#include "kernel/tests/support/passes.h"
#include "testing/support/checks.h"
#include "testing/support/env.h"
#include "wagetax/core/declare/amend_schema.h"
#include "wagetax/core/export/hallexport.h"
#include "kernel/bo/itemmgr/documentcells.h"
#include "wagetax/core/tests/export/hall_fixture.h"

namespace qwt::wagetax::test {

using qwt::testsupport::logText;
using qwt::testsupport::NewPayee;
using qwt::testsupport::TestEnv;
using qwt::testsupport::writeRule;

namespace hall_cases {  // named: batched compilation puts other files beside this one

namespace fs = std::filesystem;
using namespace hall_fixture;
using reportgen_fixture::exec;
using reportgen_fixture::insert;
using reportgen_fixture::kMonth;

void openSummaryItems(const char* listJson) {
    ASSERT_NO_FATAL_FAILURE(writeRule("hzsbktxx", listJson));
    GetCodeDict(&ICodeDictService::GetHZSBKTXXCodeDict)->UpdateDict(1);
}

// A wage result and its entered row.
void wage(const std::string& nsrid, double sre, double sl = 3.0) {
    insert("QWT_YKYJ_GZXJFCB", {{"NSRID", nsrid}, {"SDXM", "0101"}, {"SRE", sre * 2}, {"JCFY", 10000.0}, {"SL", sl}});
    insert("QWT_YKYJ_GZXJB", {{"NSRID", nsrid}, {"SDXM", "0101"}, {"SRE", sre}, {"JCFY", 5000.0}});
}

TEST(HallPackageNames, TheAgentsNameStaysOnePlainComponent) {
    struct Case {
        const char* agent;
        const char* detail;
    } cases[] = {
        {"测试&<科技>有限公司", "测试&<科技>有限公司_扣缴个人所得税申报表（适用于综合所得预扣预缴）_201902.zip"},
        {"../../etc/公司", ".._.._etc_公司_扣缴个人所得税申报表（适用于综合所得预扣预缴）_201902.zip"},
        {"a\\b", "a_b_扣缴个人所得税申报表（适用于综合所得预扣预缴）_201902.zip"},
        {"第一\n第二\t\x7f", "第一_第二___扣缴个人所得税申报表（适用于综合所得预扣预缴）_201902.zip"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TQWT_YKYJ_ExportHallExcel::DetailPackageName(c.agent, "201902"), c.detail) << c.agent;
        std::string summary = c.detail;
        summary.replace(summary.find("）_"), std::string("）_").size(), "）汇总申报_");
        summary.replace(summary.size() - 4, 4, ".xlsx");
        EXPECT_EQ(TQWT_YKYJ_ExportHallExcel::SummaryPackageName(c.agent, "201902"), summary) << c.agent;
    }
    // A very long name is cut on a character boundary, well below the file system's limit.
    const std::string longName = TQWT_YKYJ_ExportHallExcel::DetailPackageName(std::string(200, 'a') + "公司", "201902");
    EXPECT_LT(longName.size(), 255u);
    EXPECT_EQ(longName.substr(0, 120), std::string(120, 'a'));
}

TEST_F(HallTest, AnAgentNameWithSeparatorsWritesIntoTheChosenFolderOnly) {
    GetGlobalKjywrInfo()->SetKJYWRMC("../逃逸/公司");
    person("P001", "张三", 1);
    wage("P001", 1000.0);
    ASSERT_EQ(run(declaration(1).get()), 0);
    EXPECT_EQ(written(), std::vector<std::string>{".._逃逸_公司_扣缴个人所得税申报表（适用于综合所得预扣预缴）_201902.zip"});
    EXPECT_FALSE(fs::exists(fs::path(out_).parent_path().parent_path() / "逃逸"));
}

TEST_F(HallTest, AMonthGivesTheArchiveForDetailPayeesAndTheWorkbookForSummaryPayees) {
    struct Case {
        const char* name;
        std::function<void(HallTest&)> data;
        std::vector<std::string> files;
    } cases[] = {
        {"no results", [](HallTest&) {}, {}},
        {"detail payees only",
         [](HallTest& t) {
             t.person("P001", "张三", 1);
             wage("P001", 1000.0);
         },
         {detailPackage()}},
        {"summary payees only",
         [](HallTest& t) {
             t.person("P001", "张三", 2);
             wage("P001", 1000.0);
         },
         {summaryPackage()}},
        {"a summary-declared item only",
         [](HallTest&) {
             ASSERT_NO_FATAL_FAILURE(openSummaryItems(R"({"hzsbktxxLb":["0500"]})"));
             insert("QWT_YKYJ_HZSJMXB", {{"SDXM", "0500"}, {"SRE", 100.0}, {"SL", 20.0}});
         },
         {summaryPackage()}},
        {"both",
         [](HallTest& t) {
             t.person("P001", "张三", 1);
             t.person("P002", "李四", 2);
             wage("P001", 1000.0);
             wage("P002", 1000.0);
         },
         {summaryPackage(), detailPackage()}},
    };
    std::vector<std::string> all;
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearTables();
        const std::string folder = out_ + std::to_string(++n) + "/";
        fs::create_directories(folder);
        c.data(*this);
        std::string message;
        EXPECT_EQ(run(declaration(1).get(), &message, folder), 0) << message;
        auto files = c.files;
        std::sort(files.begin(), files.end());
        EXPECT_EQ(written(folder), files);
        for (const auto& f : files) {
            EXPECT_EQ(fs::status(folder + f).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
            all.push_back(folder + f);
        }
    }
    // Every file opens, and holds its sheets.
    const Readout books = read(all, "2");
    EXPECT_EQ(books.failure, "");
    EXPECT_EQ(books.entries, std::vector<std::string>(2, kFirstBook));
    EXPECT_EQ(books.at(summaryPackage(), kSummarySheet, 2, 13), "'测试&<科技>有限公司'");
}

// Every income item's row of the main sheet, the totals row and the schedules' rows.
TEST_F(HallTest, DetailRowsShowEachItemsColumns) {
    person("P001", "张三", 1);
    person("P002", "李四", 1, 0);  // takes no basic deduction
    // Wages of both (rows 9 and 10).
    insert("QWT_YKYJ_GZXJFCB", {{"NSRID", "P001"}, {"SDXM", "0101"}, {"SRE", 30000.0}, {"JCFY", 10000.0}, {"SL", 3.0}});
    insert("QWT_YKYJ_GZXJB", {{"NSRID", "P001"}, {"SDXM", "0101"}, {"SRE", 15000.0}, {"JCFY", 5000.0},
                              {"JBYLAOBXF", 800.0}, {"JBYLBXF", 200.0}, {"SYBXF", 50.0}, {"ZFGJJ", 1000.0},
                              {"ZNJYZCLJ", 2000.0}, {"SYLRZCLJ", 3000.0}, {"NJ", 100.0}, {"QT", 10.0},
                              {"MSSD", 60.0}, {"SYJKBX", 20.0}, {"SYYLBX", 30.0}, {"ZYKCDJZE", 40.0},
                              {"JMSE", 5.0}, {"YKJSE", 123.45}, {"BZ", "备注一"}});
    wage("P002", 4000.0);
    // Early-retirement subsidy (row 11), annuity receipts (row 12), one-off labour (row 13) and
    // continuous labour (row 14): the statements run in this order.
    insert("QWT_YKYJ_TQTXJSB", {{"NSRID", "P001"}, {"SDXM", "0111"}, {"YNSSDE", 50000.0}, {"SL", 45.0},
                                {"SSKCS", 15160.0}, {"YNSE", 7340.0}});
    insert("QWT_YKYJ_TQTXMXB", {{"NSRID", "P001"}, {"SDXM", "0111"}, {"SRE", 60000.0}, {"QT", 200.0},
                                {"JCFY", 5000.0}, {"YearNum", std::int64_t{3}}});
    insert("QWT_YKYJ_NJLQJSB", {{"NSRID", "P001"}, {"SDXM", "0110"}, {"YNSSDE", 12000.0}, {"SL", 10.0},
                                {"SSKCS", 210.0}, {"YNSE", 990.0}});
    insert("QWT_YKYJ_NJLQMXB", {{"NSRID", "P001"}, {"SDXM", "0110"}, {"SRE", 12000.0}, {"SFYCXLQ", std::int64_t{1}},
                                {"YWSJFE", 300.0}, {"QBJFE", 600.0}, {"LQFS", ""}, {"LQYY", ""}});
    insert("QWT_YKYJ_FGZXJJSB", {{"NSRID", "P002"}, {"SDXM", "0400"}, {"WYID", "W1"}, {"SL", 20.0}});
    insert("QWT_YKYJ_FGZXJB", {{"NSRID", "P002"}, {"SDXM", "0400"}, {"WYID", "W1"}, {"SRE", 4000.0}, {"FY", 800.0}});
    insert("QWT_YKYJ_FGZXJLJJSB", {{"NSRID", "P001"}, {"SDXM", "0402"}, {"SRE", 20000.0}, {"SL", 3.0}});
    insert("QWT_YKYJ_FGZXJB", {{"NSRID", "P001"}, {"SDXM", "0402"}, {"WYID", "W2"}, {"SRE", 10000.0},
                               {"FY", 2000.0}, {"JCFY", 5000.0}});
    // The schedules: an exemption line and a health-insurance line.
    insert("QWT_YKYJ_JMMXB", {{"NSRID", "P001"}, {"SDXM", "0101"}, {"JMSX", "X1"}, {"JMXZ", "Y1"},
                              {"JMJE", 12.5}, {"JMFS", std::int64_t{0}}});
    insert("QWT_YKYJ_SYJKBXMXB", {{"NSRID", "P002"}, {"SYSBM", "SY001"}, {"BDSXRQ", "2019-01-15"},
                                  {"YDBF", 200.0}, {"NDBF", 2400.0}, {"BQKCJE", 200.0}});

    std::string message;
    ASSERT_EQ(run(declaration(1).get(), &message), 0) << message;
    const Readout book = read(out_ + detailPackage());
    ASSERT_EQ(book.failure, "");
    EXPECT_EQ(book.entries, std::vector<std::string>{kFirstBook});
    const std::string wageName = "'" + itemName("0101") + "'";
    struct Cell {
        int row, col;
        std::string value;
    } cells[] = {
        // header
        {2, 9, "'测试&<科技>有限公司'"}, {2, 15, "'2019-02-01'"}, {2, 21, "'2019-02-28'"}, {3, 3, "'否'"},
        // wages of P001: payee, amounts, the three sums, no tax columns, recalculated deduction
        {9, 1, "'张三'"}, {9, 2, "'" + documentText("201") + "'"}, {9, 3, "'110101199001010001'"},
        {9, 5, wageName}, {9, 6, "15000.0"}, {9, 7, "0.0"}, {9, 8, "60.0"}, {9, 9, "5000.0"},
        {9, 16, "800.0"}, {9, 17, "200.0"}, {9, 18, "50.0"}, {9, 19, "1000.0"}, {9, 20, "2050.0"},
        {9, 21, "2000.0"}, {9, 22, "3000.0"}, {9, 26, "5000.0"}, {9, 27, "100.0"}, {9, 28, "20.0"},
        {9, 29, "30.0"}, {9, 31, "10.0"}, {9, 32, "160.0"}, {9, 33, "40.0"}, {9, 36, "0.0"}, {9, 38, "5.0"},
        {9, 39, "123.45"}, {9, 40, "'是'"}, {9, 41, "'备注一'"},
        // wages of P002, who takes no basic deduction
        {10, 1, "'李四'"}, {10, 6, "4000.0"}, {10, 9, "0.0"}, {10, 40, "'是'"},
        // early retirement: no basic deduction written, years spread, tax columns
        {11, 5, "'" + itemName("0111") + "'"}, {11, 6, "60000.0"}, {11, 9, "None"}, {11, 15, "'3'"},
        {11, 31, "200.0"}, {11, 34, "50000.0"}, {11, 35, "'0.45(15160.00)'"}, {11, 36, "15160.0"},
        {11, 37, "7340.0"}, {11, 40, "None"},
        // annuity receipts
        {12, 6, "12000.0"}, {12, 10, "'是'"}, {12, 13, "300.0"}, {12, 14, "600.0"}, {12, 35, "'0.10(210.00)'"},
        {12, 37, "990.0"},
        // one-off labour: expenses, no tax columns, no deduction mark
        {13, 1, "'李四'"}, {13, 6, "4000.0"}, {13, 7, "800.0"}, {13, 13, "None"}, {13, 40, "None"},
        // continuous labour
        {14, 6, "10000.0"}, {14, 7, "2000.0"}, {14, 9, "5000.0"}, {14, 40, "'是'"},
        // totals
        {8, 6, "105000.0"}, {8, 7, "2800.0"}, {8, 20, "2050.0"}, {8, 31, "210.0"}, {8, 34, "'-'"},
        {8, 38, "5.0"}, {8, 39, "123.45"},
        {15, 1, "None"},
    };
    for (const auto& c : cells)
        EXPECT_EQ(book.at(kFirstBook, kMainSheet, c.row, c.col), c.value) << "row " << c.row << " col " << c.col;

    EXPECT_EQ(book.at(kFirstBook, "减免事项报告表（减免税额明细）", 3, 1), "'张三'");
    EXPECT_EQ(book.at(kFirstBook, "减免事项报告表（减免税额明细）", 3, 5), wageName);
    EXPECT_EQ(book.at(kFirstBook, "减免事项报告表（减免税额明细）", 3, 8), "12.5");
    EXPECT_EQ(book.at(kFirstBook, "商业保险附表", 3, 1), "'李四'");
    EXPECT_EQ(book.at(kFirstBook, "商业保险附表", 3, 5), "'SY001'");
    EXPECT_EQ(book.at(kFirstBook, "商业保险附表", 3, 6), "datetime.datetime(2019, 1, 15, 0, 0)");
    EXPECT_EQ(book.at(kFirstBook, "商业保险附表", 3, 9), "200.0");
    // This edition files no payee list.
    for (const auto& sheet : book.sheets) EXPECT_EQ(sheet.find("纳税人名单"), std::string::npos) << sheet;
}

// 5,001 wage rows of 5,001 payees, made by one statement each.
TEST_F(HallTest, TheMainSheetMovesOnToASecondWorkbookAfter5000Rows) {
    QWT_RELEASE_PASS_ONLY("5,001 rows through the hall writer");
    constexpr int kRows = 5001;
    // Added at the end of the loaded list and taken off from its end again: one at a time from
    // the front would cost seconds.
    const int before = loaded_->GetCount();
    for (int i = 1; i <= kRows; ++i) {
        ComPtr<INsrItem> p = NewPayee("R" + std::to_string(100000 + i), "某某");
        p->SetSBFS(1);
        loaded_->AddNsr(p.get());
    }
    struct TakeOff {
        INsrItems* list;
        int keep;
        ~TakeOff() {
            while (list->GetCount() > keep) list->Delete(list->GetCount() - 1);
        }
    } takeOff{loaded_.get(), before};
    const std::string numbers =
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5001) ";
    exec(numbers + "INSERT INTO QWT_YKYJ_GZXJFCB (KJYWRID, SDYF, NSRID, SDXM, SRE, SL) "
                   "SELECT ?, ?, 'R' || (100000 + i), '0101', i, 3 FROM n",
         {std::int64_t{TestEnv::AgentId}, std::string(kMonth)});
    exec(numbers + "INSERT INTO QWT_YKYJ_GZXJB (KJYWRID, SDYF, NSRID, SDXM, SRE) "
                   "SELECT ?, ?, 'R' || (100000 + i), '0101', i FROM n",
         {std::int64_t{TestEnv::AgentId}, std::string(kMonth)});

    std::string message;
    ASSERT_EQ(run(declaration(1).get(), &message), 0) << message;
    const Readout book = read(out_ + detailPackage(), "2,8,9,5008,5009");
    ASSERT_EQ(book.failure, "");
    EXPECT_EQ(book.entries, (std::vector<std::string>{kFirstBook, "zhsdykyjsbb_template1.xlsx"}));
    const std::string second = "zhsdykyjsbb_template1.xlsx";
    EXPECT_EQ(book.at(kFirstBook, kMainSheet, 9, 6), "1.0");
    EXPECT_EQ(book.at(kFirstBook, kMainSheet, 5008, 6), "5000.0");
    EXPECT_EQ(book.at(kFirstBook, kMainSheet, 5009, 6), "None");
    EXPECT_EQ(book.at(kFirstBook, kMainSheet, 8, 6), "12502500.0");  // 1 + ... + 5000
    EXPECT_EQ(book.at(second, kMainSheet, 9, 6), "5001.0");
    EXPECT_EQ(book.at(second, kMainSheet, 8, 6), "5001.0");
    EXPECT_EQ(book.at(second, kMainSheet, 2, 9), "'测试&<科技>有限公司'");
}

TEST_F(HallTest, SummaryRowsAreMergedByItemRefundSignAndRate) {
    ASSERT_NO_FATAL_FAILURE(openSummaryItems(R"({"hzsbktxxLb":["0111"]})"));
    person("P001", "张三", 2);
    person("P002", "李四", 2);
    person("P003", "王五", 2);
    person("P004", "赵六", 2);
    // P001 and P002 merge; P003 at another rate; P004 is owed a refund.
    for (const auto& [nsrid, sre, sl, yknse] :
         std::vector<std::tuple<std::string, double, double, double>>{
             {"P001", 1000.0, 3.0, 0.0}, {"P002", 2000.0, 3.0, 0.0}, {"P003", 4000.0, 10.0, 0.0}, {"P004", 8000.0, 3.0, 50.0}}) {
        insert("QWT_YKYJ_GZXJFCB", {{"NSRID", nsrid}, {"SDXM", "0101"}, {"SRE", sre * 3}, {"JCFY", 15000.0},
                                    {"SL", sl}, {"YNSE", 30.0}, {"YKJSE", yknse}, {"YINGKJSE", 30.0}});
        insert("QWT_YKYJ_GZXJB", {{"NSRID", nsrid}, {"SDXM", "0101"}, {"SRE", sre}, {"JCFY", 5000.0},
                                  {"MSSD", 10.0}, {"YKJSE", 7.0}});
    }
    // An early-retirement row of the summary table.
    insert("QWT_YKYJ_HZSJMXB", {{"SDXM", "0111"}, {"SRE", 500.0}, {"YJCFY", 5000.0}, {"SL", 10.0}, {"YNSE", 20.0}});

    std::string message;
    ASSERT_EQ(run(declaration(1).get(), &message), 0) << message;
    EXPECT_EQ(written(), std::vector<std::string>{summaryPackage()});
    const Readout book = read(out_ + summaryPackage());
    ASSERT_EQ(book.failure, "");
    const std::string wageName = "'" + itemName("0101") + "'";
    struct Cell {
        int row, col;
        std::string value;
    } cells[] = {
        {2, 13, "'测试&<科技>有限公司'"}, {2, 22, "'2019-02-01'"}, {2, 31, "'2019-02-28'"}, {3, 4, "'否'"},
        // P001 + P002: summed, the remark of a merge, exempt income counted as other deductions
        {9, 1, wageName}, {9, 2, "3000.0"}, {9, 3, "9000.0"}, {9, 6, "10000.0"}, {9, 7, "30000.0"},
        {9, 22, "20.0"}, {9, 28, "'0.03(0.00)'"}, {9, 30, "60.0"}, {9, 32, "14.0"}, {9, 35, "'汇总申报'"},
        // P003 at 10 %
        {10, 2, "4000.0"}, {10, 28, "'0.10(0.00)'"},
        {10, 35, "';\"免税收入\"、\"商业健康保险\"、\"税延养老保险\"计入其他扣除'"},
        // P004's refund row at 3 %
        {11, 2, "8000.0"}, {11, 28, "'0.03(0.00)'"},
        // the summary table's early-retirement row: no period basic deduction
        {12, 1, "'" + itemName("0111") + "'"}, {12, 2, "500.0"}, {12, 6, "None"},
        // totals: all rows, without the early-retirement row's basic deduction
        {8, 2, "15500.0"}, {8, 6, "20000.0"}, {8, 30, "140.0"}, {8, 1, "'合计'"},
        {13, 1, "None"},
    };
    for (const auto& c : cells)
        EXPECT_EQ(book.at(summaryPackage(), kSummarySheet, c.row, c.col), c.value) << "row " << c.row << " col " << c.col;
}

// In an amended return a cumulatively withheld row whose cumulative basic deduction is the one
// declared before the amendment is marked as not recalculated.
TEST_F(HallTest, AnAmendmentMarksRowsWhoseBasicDeductionWasDeclaredAlready) {
    EnsureAmendBackupSchema(TestEnv::get().db().get());
    struct Backups {
        ~Backups() {
            for (const char* t : {"QWT_YKYJ_GZXJJSBGB", "QWT_YKYJ_FGZXJLJJSBBG"}) exec(std::string("DELETE FROM ") + t, {}, true);
        }
    } backups;
    person("P001", "张三", 1);
    person("P002", "李四", 1);
    person("P003", "王五", 1);
    for (const char* nsrid : {"P001", "P002", "P003"}) wage(nsrid, 1000.0);  // cumulative deduction 10000
    insert("QWT_YKYJ_GZXJJSBGB", {{"NSRID", "P001"}, {"JCFY", 10000.0}});
    insert("QWT_YKYJ_GZXJJSBGB", {{"NSRID", "P002"}, {"JCFY", 5000.0}});
    insert("QWT_YKYJ_FGZXJLJJSB", {{"NSRID", "P001"}, {"SDXM", "0402"}, {"JCFY", 5000.0}, {"SL", 3.0}});
    insert("QWT_YKYJ_FGZXJB", {{"NSRID", "P001"}, {"SDXM", "0402"}, {"WYID", "W2"}, {"SRE", 10.0}});
    insert("QWT_YKYJ_FGZXJLJJSBBG", {{"NSRID", "P001"}, {"SDXM", "0402"}, {"JCFY", 5000.0}});

    struct Case {
        std::int32_t sblx;
        const char* marks[4];  // rows 9 to 12: P001, P002, P003 wages, P001 labour
    } cases[] = {
        {1, {"'否'", "'是'", "'是'", "'否'"}},
        {0, {"'是'", "'是'", "'是'", "'是'"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sblx);
        fs::remove_all(out_);
        fs::create_directories(out_);
        auto info = declaration(1);
        info->SetSBLX(c.sblx);
        std::string message;
        ASSERT_EQ(run(info.get(), &message), 0) << message;
        const Readout book = read(out_ + detailPackage(), "9,10,11,12");
        for (int i = 0; i < 4; ++i) EXPECT_EQ(book.at(kFirstBook, kMainSheet, 9 + i, 40), c.marks[i]) << "row " << 9 + i;
    }
}

// Every hostile name through the hall package: one a document can hold is written and the
// package opens in a second reader, any other stops the package naming its cell.
TEST_F(HallTest, AHostileNameIsWrittenOrStopsThePackageNamingItsCell) {
    const auto& names = qwt::test::HostileTexts();
    std::vector<std::string> archives;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const auto& c = names[i];
        SCOPED_TRACE(c.what);
        clearTables();
        const std::string folder = out_ + std::to_string(i) + "/";
        fs::create_directories(folder);
        person("P001", c.text, 1);
        wage("P001", 1000.0);
        std::string message;
        const std::int32_t result = run(declaration(1).get(), &message, folder);
        if (c.xml) {
            ASSERT_EQ(result, 0) << message;
            ASSERT_EQ(written(folder), std::vector<std::string>{detailPackage()});
            archives.push_back(folder + detailPackage());
        } else {
            EXPECT_EQ(result, -1);
            EXPECT_NE(message.find(Format(kUnwritableCellText, 10, 2)), std::string::npos) << message;
            EXPECT_EQ(written(folder), std::vector<std::string>{});
        }
    }
    // The archives' books share their entry's name: each one read, the last one's name seen.
    const Readout books = read(archives, "9");
    EXPECT_EQ(books.failure, "");
    EXPECT_EQ(books.entries.size(), archives.size());
    EXPECT_NE(books.at(kFirstBook, kMainSheet, 9, 1), "None");
}

TEST_F(HallTest, FailuresStopThePackageWithTheirMessage) {
    struct Case {
        const char* name;
        std::function<void(HallTest&)> data;
        bool noRecord;
        std::string message;
        std::vector<std::string> files;
    } cases[] = {
        {"no declaration record", [](HallTest&) {}, true, "参数异常。", {}},
        {"a result of a payee the register does not know",
         [](HallTest& t) {
             t.person("P001", "张三", 1);
             wage("P001", 1000.0);
             wage("NOBODY", 1000.0);
         },
         false, "导出申报表失败，明细数据中查询不到对应的人员信息。", {}},
        {"a summary row at rate 0, after a good detail archive",
         [](HallTest& t) {
             t.person("P001", "张三", 1);
             t.person("P002", "李四", 2);
             wage("P001", 1000.0);
             wage("P002", 1000.0, 0.0);
         },
         false, "系统检测到您本次申报数据中存在税率非法的异常数据，请联系主管税务机关处理。", {detailPackage()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearTables();
        fs::remove_all(out_);
        fs::create_directories(out_);
        c.data(*this);
        std::string message;
        EXPECT_EQ(run(c.noRecord ? nullptr : declaration(1).get(), &message), -1);
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(written(), c.files);
    }
    // The log names no payee in full.
    EXPECT_EQ(logText().find("NOBODY"), std::string::npos);
}

}  // namespace hall_cases
}  // namespace qwt::wagetax::test
