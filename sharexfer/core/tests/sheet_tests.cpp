// Workbooks: the import's template check and rows, the record export, and the standard form and
// hall package read back with openpyxl.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kernel/bo/itemmgr/documentcells.h"
#include "kernel/bo/itemmgr/sheetimport.h"
#include "kernel/intf/excel.h"
#include "kernel/intf/globalvars.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "kernel/tests/support/passes.h"
#include "kernel/tests/support/tempfolder.h"
#include "platform/hostsvc/excel/workbook.h"
#include "sharexfer/core/managers/xsgmgr.h"
#include "sharexfer/core/tests/xsgenv.h"
#include "testing/support/python.h"

namespace qwt::sharexfer::test {
namespace {

namespace fs = std::filesystem;

// Fixture for the workbook cases. XsgTest supplies the services, the emptied tables and the payee
// register. A case then either writes records straight into the table and exports them, or fills a
// copy of the shipped import template and imports it. Finished files are read back by a python
// script, so those cases first ask havePython().
class XsgSheetTest : public XsgTest {
protected:
    void SetUp() override {
        XsgTest::SetUp();
    }
    void TearDown() override {
        XsgTest::TearDown();
    }
    // The path is plain concatenation, so programFolder() has to end in a separator.
    static std::string helpFile(const std::string& name) {
        return TestEnv::get().programFolder() + "AppModules/RAZERO/Help/zy/" + name;
    }
    // n records of one payee straight into the table, income i x 100 for record i.
    void rows(int n) {
        // The rows below point at NSRID 'P1', so the payee is enrolled first. They also carry
        // KJYWRID 12 as a literal, which must stay equal to TestEnv::AgentId for the deletes in
        // start() and stop() to reach them. The first ? is n and the second the month. The seed
        // row of seq is there whatever n is, so n below 1 still gives one record.
        enrol({{"P1", "张三", "110101199003070011"}});
        // One statement for all of them: record i has the income i x 100.
        Exec("WITH RECURSIVE seq(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM seq WHERE i < ?) "
             "INSERT INTO QWT_FLSD_XSGZRSDB (KJYWRID, WYID, NSRID, SDYF, SDXM, ZQZH, GPDM, GPMC, MGJSJG, ZRGS, SRE, "
             "YZSFHJ, YNSSDE, SL, YNSE, SJYNSE) SELECT 12, 'W' || i, 'P1', ?, '0904', 'A1', '600001', 'S', 1.5, i, "
             "i * 100.0, 15, i * 100.0 - 15, 20, 1, 1 FROM seq",
             {std::int64_t{n}, std::string(kMonth)});
    }
    // Needs py_, which havePython() sets. args goes on as one string, so callers put the quotes
    // round a path themselves. The trim drops the newline of the last print, which lets the
    // expected texts end without one.
    std::string python(const char* script, const std::string& args) {
        return trim(testsupport::RunPythonScript(py_, dir_, script, args));
    }
    bool havePython() {
        py_ = testsupport::PythonWith("openpyxl");
        return !py_.empty();
    }

    // totalsRow counts from 0, as the workbook code does, while openpyxl counts from 1. A skip or
    // a failed ASSERT returns from this helper only, so a case should do nothing after calling it.
    void standardForm(int n, int totalsRow) {
        if (!havePython()) GTEST_SKIP() << "python3 with openpyxl is not installed";
        rows(n);
        // rows() writes to the table directly, after start() has already reset the declare
        // information, so it is reset again before the export.
        declare_->ResetDeclareInfo();
        ComPtr<IQWT_ExportMgr> forms;
        mgr_->GetExportMgr(forms);
        const std::string file = (dir_ / "form.xlsx").string();
        ASSERT_EQ(forms->ExportStandardExcel(file, nullptr), 0);
        // For 13 records and totalsRow 22 the script reads the totals in row 23: subtotal 15 x 13
        // = 195 and tax 13. Row 10 is the first detail row, where the stored rate 20 must appear
        // as 0.2. Row 22 is the last detail row and must still hold a name, which shows that the
        // totals follow the details without a gap.
        EXPECT_EQ(python("import sys, openpyxl\n"
                         "ws = openpyxl.load_workbook(sys.argv[1])['限售股扣缴报告表']\n"
                         "r = int(sys.argv[2])\n"
                         "print(ws.cell(r + 1, 13).value, ws.cell(r + 1, 19).value, ws.cell(10, 2).value, "
                         "ws.cell(10, 18).value, ws.cell(r, 2).value)\n",
                         "'" + file + "' " + std::to_string(totalsRow)),
                  std::to_string(15 * n) + " " + std::to_string(n) + " 张三 0.2 张三");
    }

    // The import template, each column found by its caption (stars dropped).
    struct TemplateSheet {
        std::unique_ptr<excel::Workbook> wb;
        std::shared_ptr<excel::Sheet> s;
        // Caption without stars to column, counted from 0.
        std::map<std::string, int> col;
        // at() throws for a caption the template lacks, so a renamed column fails the case instead
        // of putting the text in a wrong cell.
        void put(int row, const char* caption, const std::string& text) { wb->setText(*s, col.at(caption), row, text); }
        // A transfer of a payee: the payee's keys, the stock, its price and the shares.
        void transfer(int row, const std::string& name, const std::string& number, const std::string& price,
                      const std::string& shares) {
            put(row, "姓名", name);
            put(row, "证件类型", "居民身份证");
            put(row, "证件号码", number);
            put(row, "证券账户号", "A1234");
            put(row, "股票代码", "600001");
            put(row, "股票名称", "测试");
            put(row, "每股计税价格", price);
            put(row, "转让股数", shares);
        }
    };
    static TemplateSheet importTemplate() {
        TemplateSheet t;
        t.wb = excel::Workbook::open(helpFile("限售股转让所得.xlsx"), {});
        t.s = t.wb->sheet(0);
        // Reads the first 30 columns of the header row; a caption further right would be unknown
        // to put(). Of two equal captions the later column wins, and blank header cells all fall
        // under the empty key.
        for (int c = 0; c < 30; ++c) t.col[replaceAll(t.wb->text(*t.s, c, 0), "*", "")] = c;
        return t;
    }

    // Must stay above dir_: members are initialised in the order of declaration, and dir_ takes
    // its path from tmp_.
    qwt::test::TempFolder tmp_{"xsgsheet_"};
    fs::path dir_ = tmp_.path();
    std::string py_;
};

// The texts are hashed as one run of bytes in column order, with no separator. For "ab" and "中"
// the GBK bytes are 97, 98, 214, 208, so h goes 97, 12805, 1677669, 219774847.
TEST_F(XsgSheetTest, TheHeaderHashIsTheTemplatesFormula) {
    // h = h x 131 + byte over the header texts in GBK, wrapping at 32 bits.
    struct Case {
        std::vector<const char*> header;
        std::uint32_t hash;
    } cases[] = {{{"ab", "中"}, 219774847u}, {{"证件类型", "证件号码", "姓名"}, 746392650u}, {{}, 0u}};
    for (const Case& c : cases) {
        auto wb = excel::Workbook::createEmpty();
        for (std::size_t i = 0; i < c.header.size(); ++i)
            wb->setText(*wb->sheet(0), static_cast<int>(i), 0, c.header[i]);
        // Text in the row under the header must leave the hash alone. In the case without a header
        // it is the only cell of the sheet, and the hash must still be 0.
        wb->setText(*wb->sheet(0), 0, 1, "not in the header");
        const std::string file = (dir_ / "h.xlsx").string();
        wb->saveAs(file);
        // Starts at 1 so that the expected 0 of the empty header can only come from the call.
        std::uint32_t hash = 1;
        std::string message;
        ASSERT_TRUE(WorkbookHeaderHash(file, hash, message)) << message;
        EXPECT_EQ(hash, c.hash) << c.header.size();
    }
    std::uint32_t hash = 0;
    std::string message;
    EXPECT_FALSE(WorkbookHeaderHash((dir_ / "missing.xlsx").string(), hash, message));
    EXPECT_FALSE(message.empty());
}

TEST_F(XsgSheetTest, AWorkbookPastTheColumnCapIsRefusedBeforeARowIsRead) {
    enrol({{"P1", "张三", "110101199003070011"}});
    auto wb = excel::Workbook::open(helpFile("限售股转让所得.xlsx"), {});
    // Columns count from 0, so this cell is the first one past the cap. It lies in row 1 and
    // leaves the header as the template has it, so the refusal is about the width and not about
    // the captions.
    wb->setText(*wb->sheet(0), kImportMaxColumns, 1, "x");
    const std::string file = (dir_ / "wide.xlsx").string();
    wb->saveAs(file);
    // The -1 shows that even a refused import sets valid to 0.
    std::int32_t valid = -1, failed = -1;
    ComPtr<IItems> errors;
    EXPECT_EQ(mgr_->ImportObjects(file, valid, nullptr, "", errors, failed), -1);
    EXPECT_EQ(lastError(), Format("导入文件超过%d列，请检查文件内容。", kImportMaxColumns));
    EXPECT_EQ(valid, 0);
    EXPECT_TRUE(QueryRows(TestEnv::get().db().get(), "SELECT 1 FROM QWT_FLSD_XSGZRSDB WHERE KJYWRID=12").empty());
}

TEST_F(XsgSheetTest, AnImportTakesTheTemplatesRowsAndReportsTheRefusedOnes) {
    enrol({{"P1", "张三", "110101199003070011"}, {"P2", "李四", "110101199003070022"}});
    TemplateSheet t = importTemplate();
    auto& wb = t.wb;
    auto put = [&](int row, const char* caption, const std::string& text) { t.put(row, caption, text); };
    // The income is 12.3456789 x 1000 = 12345.6789, stored as 12345.68. A price rounded to two
    // decimals before the multiplication would give 12350.00 instead.
    t.transfer(1, "张三", "110101199003070011", "12.3456789", "1000");
    t.transfer(2, "李四", "110101199003070022", "12.3456789", "1000");
    const int row = 3;
    put(row, "姓名", "王五");  // nobody of that number in the register
    put(row, "证件类型", "居民身份证");
    put(row, "证件号码", "110101199003070099");
    const std::string file = (dir_ / "import.xlsx").string();
    wb->saveAs(file);
    std::int32_t valid = 0, failed = 0;
    ComPtr<IItems> errors;
    // A refused row does not fail the import: the call returns 0, the good rows are stored, and
    // the bad one is counted in failed and listed in errors.
    ASSERT_EQ(mgr_->ImportObjects(file, valid, nullptr, "", errors, failed), 0) << lastError();
    EXPECT_EQ(valid, 2);
    EXPECT_EQ(failed, 1);
    ASSERT_EQ(errors->GetCount(), 1);
    ComPtr<IErrorInfo> refusal;
    errors.as<IErrorList>()->GetError(0, refusal);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->GetErrorCode(), 3);  // the sheet's row from 0
    const auto stored = QueryRows(TestEnv::get().db().get(), "SELECT MGJSJG, SRE FROM QWT_FLSD_XSGZRSDB WHERE KJYWRID=12");
    ASSERT_EQ(stored.size(), 2u);
    // The query has no order, but both rows have the same price and shares, so either may come
    // first.
    EXPECT_EQ(stored[0].at("SRE"), "12345.68");
    // A header that differs from the template's is refused.
    put(0, "备注", "*备注");
    wb->saveAs(file);
    // A wrong header refuses the whole file with -1, unlike a bad row, which is only counted.
    EXPECT_EQ(mgr_->ImportObjects(file, valid, nullptr, "", errors, failed), -1);
    EXPECT_EQ(lastError(), "您选择的文件非系统模板，请下载系统导入模板进行收入信息填写。");
}

TEST_F(XsgSheetTest, ACellThatIsNoNumberOrTooLargeIsToldByItsColumnInChinese) {
    enrol({{"P1", "张三", "110101199003070011"}});
    struct Case {
        const char* price;
        const char* shares;
        const char* told;  // the reason after the row's description
    };
    // In the last case the price is just under 10^13 and the shares are 10^8. Each passes alone,
    // but their product is near 10^21, so the message names the income and no single cell. The row
    // told is 2 because the transfer stands in row 1 from 0.
    const Case cases[] = {
        {"abc", "1000", "行:2 列:%d 列名:[每股计税价格]\r\n数据格式不正确"},
        {"1000000000000000", "1000", "行:2 列:%d 列名:[每股计税价格]\r\n项目[每股计税价格]数据超过了最大范围，请检查！"},
        {"12.5", "abc", "行:2 列:%d 列名:[转让股数]\r\n数据格式不正确"},
        // each cell in range, their product not: told in Chinese, not as the arithmetic's English
        {"9999999999999", "100000000", "项目[转让收入额]数据超过了最大范围，请检查转让股数和每股计税价格！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.price) + " x " + c.shares);
        // A fresh template for each case, so that no cell of the case before is left in the sheet.
        TemplateSheet t = importTemplate();
        t.transfer(1, "张三", "110101199003070011", c.price, c.shares);
        const std::string file = (dir_ / "bad.xlsx").string();
        t.wb->saveAs(file);
        std::int32_t valid = 0, failed = 0;
        ComPtr<IItems> errors;
        ASSERT_EQ(mgr_->ImportObjects(file, valid, nullptr, "", errors, failed), 0) << lastError();
        EXPECT_EQ(valid, 0);
        ASSERT_EQ(errors->GetCount(), 1);
        ComPtr<IErrorInfo> refusal;
        errors.as<IErrorList>()->GetError(0, refusal);
        std::string text;
        refusal->GetErrorMsg(text);
        // Picks the column for the %d in the expected text by the caption in its brackets; the + 1
        // turns the column from 0 into the one told to the user. The last text has no %d, so the
        // choice makes no difference there.
        const bool price = std::string(c.told).find("每股计税价格]\r\n") != std::string::npos;
        const std::string told = Format(c.told, t.col.at(price ? "每股计税价格" : "转让股数") + 1);
        EXPECT_NE(text.find(told), std::string::npos) << text;
        // Neither an internal class name nor the arithmetic's own English may reach the user.
        EXPECT_EQ(text.find("TQWT"), std::string::npos) << text;
        EXPECT_EQ(text.find("overflow"), std::string::npos) << text;
    }
}

// n records of subtotal 15 and tax 1 each: the totals row after the detail rows (row 22 at least).
TEST_F(XsgSheetTest, ThirteenRecordsFillTheStandardFormsRows) { standardForm(13, 22); }

// Detail rows start at row 9 from 0, so 14 records end at row 22, the template's own totals row,
// and the totals must go to row 23 with subtotal 210 and tax 14.
TEST_F(XsgSheetTest, AFourteenthRecordMovesTheStandardFormsTotalsDown) { standardForm(14, 23); }

TEST_F(XsgSheetTest, TheHallPackageSplitsAfter5001Records) {
    if (!havePython()) GTEST_SKIP() << "python3 with openpyxl is not installed";
    // The sanitizers see the same writer make two copies in the case below.
    QWT_RELEASE_PASS_ONLY("5,002 records through the hall writer");
    rows(5002);
    ComPtr<IQWT_ExportMgr> forms;
    mgr_->GetExportMgr(forms);
    const fs::path out = dir_ / "hall";
    // The files are named after the agent, whose name cannot lead them out of their folder.
    auto agent = GetGlobalKjywrInfo();
    // The agent object is global, so its name is kept here and put back before the ASSERT, which
    // would leave the case on failure and let the odd name reach later cases.
    std::string name;
    agent->GetKJYWRMC(name);
    agent->SetKJYWRMC("上/../海");
    const std::int32_t exported = forms->ExportHallExcel(out.string() + "/", "", nullptr);
    agent->SetKJYWRMC(name);
    ASSERT_EQ(exported, 0);
    fs::path package;
    // The export makes the folder, and the package is expected to be its one entry. With no entry
    // the path stays empty and the extension check fails.
    for (const auto& e : fs::directory_iterator(out)) package = e.path();
    ASSERT_EQ(package.extension(), ".zip");
    EXPECT_EQ(package.filename().string(), std::string("上_.._海_限售股申报表_") + kMonth + ".zip");
    // Prints a line for each workbook in the zip. Data starts in row 6 from 1, so last - 5 is the
    // number of records, and first[9] is the income of its first record. Record 5002 opens the
    // second workbook with 5002 x 100 = 500200.
    const std::string listing = python(
        "import sys, zipfile, io, openpyxl\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "for n in sorted(z.namelist()):\n"
        "    ws = openpyxl.load_workbook(io.BytesIO(z.read(n)), read_only=True)['限售股申报表']\n"
        "    last = ws.max_row\n"
        "    first = next(ws.iter_rows(min_row=6, max_row=6, values_only=True))\n"
        "    print(last - 5, first[9], first[1])\n",
        "'" + package.string() + "'");
    EXPECT_EQ(listing, "5001 100 201|居民身份证\n1 500200 201|居民身份证");
}

TEST_F(XsgSheetTest, EveryHallCopyCarriesTheAgentsHeaderAndThePackageIsPrivate) {
    if (!havePython()) GTEST_SKIP() << "python3 with openpyxl is not installed";
    rows(5002);
    ComPtr<IQWT_ExportMgr> forms;
    mgr_->GetExportMgr(forms);
    const fs::path out = dir_ / "hall";
    ASSERT_EQ(forms->ExportHallExcel(out.string() + "/", "", nullptr), 0);
    const fs::path package = *fs::directory_iterator(out);
    // Only the owner may read or write the package. The mask leaves just the nine rwx bits to
    // compare.
    EXPECT_EQ(fs::status(package).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    // The agent's code and the month's first and last day (the test agent has no name).
    std::string code;
    GetGlobalKjywrInfo()->GetKJYWRBM(code);
    // These values stand in B3, I3 and K3, each one cell right of its label in the hall template.
    // The header is expected twice because 5002 records make two workbooks.
    const std::string header = code + " 2020-01-01 2020-01-31";
    EXPECT_EQ(python("import sys, zipfile, io, openpyxl\n"
                     "z = zipfile.ZipFile(sys.argv[1])\n"
                     "for n in sorted(z.namelist()):\n"
                     "    ws = openpyxl.load_workbook(io.BytesIO(z.read(n)), read_only=True)['限售股申报表']\n"
                     "    print(ws['B3'].value, ws['I3'].value, ws['K3'].value)\n",
                     "'" + package.string() + "'"),
              header + "\n" + header);
}

TEST_F(XsgSheetTest, ANameNoWorkbookMayHoldStopsBothLayoutsBeforeTheCallersFiles) {
    rows(2);
    // XML 1.0 does not allow the character U+0001, so no cell of an xlsx can hold this name. The
    // \x escape ends before 三, whose bytes are no hex digits.
    Exec("UPDATE QWT_NSRJCXXZB SET XM=? WHERE KJYWRID=12 AND NSRID='P1'", {std::string("张\x01三")});
    declare_->ResetDeclareInfo();
    ComPtr<IQWT_ExportMgr> forms;
    mgr_->GetExportMgr(forms);
    // The clerk is told which cell (row and column from 1) to mend, as a message of code 1.
    auto refusal = [&](std::int32_t result) {
        ComPtr<IErrorInfo> e;
        forms->GetErrorInfo(e);
        std::string text;
        e->GetErrorMsg(text);
        return std::to_string(result) + " " + std::to_string(e->GetErrorCode()) + " " + text;
    };
    const fs::path file = dir_ / "form.xlsx";
    // The export runs while the argument is evaluated, so the lambda reads the error of that very
    // call. The name sits in row 10, column 2 here, and in row 6, column 1 of the hall sheet,
    // counted from 1.
    EXPECT_EQ(refusal(forms->ExportStandardExcel(file.string(), nullptr)), "-1 1 " + Format(kUnwritableCellText, 10, 2));
    EXPECT_FALSE(fs::exists(file));
    const fs::path out = dir_ / "hall";
    EXPECT_EQ(refusal(forms->ExportHallExcel(out.string() + "/", "", nullptr)), "-1 1 " + Format(kUnwritableCellText, 6, 1));
    // Not even the output folder may be made when the export is refused.
    EXPECT_FALSE(fs::exists(out));
}

TEST_F(XsgSheetTest, TheRecordExportWritesTheVisibleColumns) {
    if (!havePython()) GTEST_SKIP() << "python3 with openpyxl is not installed";
    rows(3);
    // A name given as ".xls" is written as an .xlsx workbook of that name with "x".
    const std::string file = (dir_ / "records.xlsx").string();
    // No record has the id "NONE". It is left out of the count of 2 in the message but keeps its
    // place in the sheet: row 3 is empty between W1 with 100 and W3 with 300.
    ASSERT_EQ(mgr_->ExportObjects((dir_ / "records.xls").string(), "lists", nullptr, {"W1", "NONE", "W3"}), 0)
        << lastError();
    EXPECT_EQ(lastError(), "成功导出2条信息。");
    EXPECT_FALSE(fs::exists(dir_ / "records.xls"));
    // The income column is found by its caption, so the check does not depend on the order of the
    // visible columns.
    EXPECT_EQ(python("import sys, openpyxl\n"
                     "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                     "h = [c.value for c in ws[1]]\n"
                     "sre = h.index('转让收入额') + 1\n"
                     "print(ws.cell(2, sre).value, ws.cell(3, sre).value, ws.cell(4, sre).value)\n",
                     "'" + file + "'"),
              "100 None 300");
}

}  // namespace
}  // namespace qwt::sharexfer::test
