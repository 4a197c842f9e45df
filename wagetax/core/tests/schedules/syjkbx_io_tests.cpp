// The commercial health insurance import from the template and the two exports, the written
// workbooks read back by a second reader (python3 with openpyxl).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include <nlohmann/json.hpp>

#include "kernel/rtl/datetime.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/text.h"
#include "kernel/rtl/format.h"
#include "kernel/tests/support/files.h"
#include "kernel/tests/support/hostile_text.h"
#include "kernel/tests/support/tempfolder.h"
#include "platform/hostsvc/excel/workbook.h"
#include "kernel/bo/itemmgr/documentcells.h"
#include "testing/support/checks.h"
#include "testing/support/workbooks.h"
#include "wagetax/core/records/globalaccess.h"
#include "wagetax/core/tests/schedules/sched_testsupport.h"
#include "wagetax/core/tests/schedules/syjkbx_fixture.h"

namespace qwt::wagetax::test {

using qwt::testsupport::money;
using qwt::testsupport::StoreFormulaWithoutResult;

namespace syjkbx_io {

namespace fs = std::filesystem;

using Sheet = std::vector<std::vector<std::string>>;
// The column order of the template. The tests use these positions as indexes: 5 is the yearly
// premium, 6 the monthly one and 7 the deduction.
const std::vector<std::string> kHeader = {"*姓名",         "*证件类型", "*证件号码", "*税优识别码",
                                          "*保单生效日期", "*年度保费", "*月度保费", "*本期扣除金额"};

// Gives null for a cell outside the rows read and for output that is no array at all. An
// unreadable workbook thus fails the comparisons one by one instead of breaking the test run on a
// bad index.
nlohmann::json cell(const nlohmann::json& rows, std::size_t row, std::size_t col) {
    if (!rows.is_array() || row >= rows.size() || col >= rows[row].size()) return nullptr;
    return rows[row][col];
}

class SyjkbxIoTest : public SyjkbxTest {
protected:
    void SetUp() override {
        SyjkbxTest::SetUp();
    }
    void TearDown() override {
        SyjkbxTest::TearDown();
    }

    // Writes the rows as text cells, amounts and dates included, and leaves out empty ones so that
    // the cell is truly absent. The default name is reused, so a second call in a test replaces
    // the first workbook.
    fs::path workbook(const Sheet& rows, const std::string& name = "in.xlsx") {
        auto wb = excel::Workbook::createEmpty();
        auto s = wb->sheet(0);
        for (std::size_t r = 0; r < rows.size(); ++r)
            for (std::size_t c = 0; c < rows[r].size(); ++c)
                if (!rows[r][c].empty()) wb->setText(*s, static_cast<int>(c), static_cast<int>(r), rows[r][c]);
        const fs::path file = dir_ / name;
        wb->saveAs(file.string());
        return file;
    }

    // A data row in the order of kHeader. The name is deliberately not the enrolled one: the
    // import finds the payee by document type and number, and its messages show the name from the
    // register.
    static std::vector<std::string> row(const std::string& nsrid, const std::string& code, const std::string& bqkcje,
                                        const std::string& type = "居民身份证") {
        return {"某人", type, documentNumber(nsrid), code, "2019-01-01", "2400", "200", bqkcje};
    }

    // Mode 1 writes the form from the lines passed in; mode 0 writes the list from what the
    // manager holds.
    ComPtr<IExportInfo> exportInfo(const fs::path& file, std::int32_t mode) {
        ComPtr<IExportInfo> info;
        NewExportInfo(info);
        info->SetFileName(file.string());
        info->SetExportMode(mode);
        return info;
    }

    // An import that read the sheet leaves code 2 and the path of its log as the message, even
    // when rows were refused. The log must be readable by its owner alone and is written in GBK,
    // so it is converted before it is compared.
    std::string importLog() {
        auto [code, path] = managerError();
        EXPECT_EQ(code, 2) << path;
        EXPECT_EQ(qwt::test::fileMode(path), 0600);
        return fromGbk(LoadFileToString(path));
    }

    // Must stay before dir_, which is initialised from it; members are initialised in the order
    // they are declared.
    qwt::test::TempFolder tmp_{"qwt_syjkbx_io_"};
    fs::path dir_ = tmp_.path();
};

// Runs one sheet that meets the refusals in turn and compares the whole log. The premiums below
// are chosen for it: S00003 has none, and those of S00001 and S00004 equal the sum of the lines
// that are kept.
TEST_F(SyjkbxIoTest, ImportReportsEachRefusalAndCountsTheRowsItTakes) {
    payee("S00001", "甲");
    payee("S00002", "乙");
    payee("S00003", "丙");
    payee("S00004", "丁");
    payee("S00005", "戊");
    payee("S00006", "己");
    payee("S00007", "庚");
    premium("S00001", "200.00");
    premium("S00002", "300.00");
    premium("S00004", "250.00");
    premium("S00005", "100.00");
    premium("S00006", "100.00");
    premium("S00007", "300.00");
    const auto c = [](int n) { return SyjkbxCode(n); };

    Sheet sheet = {kHeader,
                   row("S00001", c(1), "120"),
                   row("S00001", c(2), "80"),
                   row("S00001", c(2), "80"),  // the same code again: ignored
                   {"某人", "居民身份证", "", c(3), "2019-01-01", "1", "1", "1"},
                   row("S00001", c(3), "1", "护照X"),
                   row("S00099", c(3), "1"),
                   row("S00002", c(3), "1,200.00"),
                   row("S00002", c(4), "100"),  // the payee was refused: skipped silently
                   row("S00003", c(5), "100")};
    // Six lines against a limit of five. The first five make 5 x 50 = 250, the whole premium, so
    // the payee is kept with them and just the sixth is reported.
    for (int i = 0; i < 6; ++i) sheet.push_back(row("S00004", c(6 + i), "50"));
    sheet.push_back(row("S00005", c(1), "100"));  // the code is the first payee's
    sheet.push_back(row("S00006", c(12), ""));    // no deduction: 0
    sheet.push_back(row("S00007", c(13), "100"));  // does not add up to 300
    const fs::path file = workbook(sheet);

    ComPtr<IQWT_YKYJ_SYJKBXSummaryItems> result;
    // Refused rows do not fail the import: it returns 0 and the log tells what was left out.
    ASSERT_EQ(schedule_->ImportObjectsFromFile(file.string(), result, nullptr), 0) << managerError().second;
    const std::string rule(51, '=');
    // The lead is a parameter because some of the messages start with a blank and others do not.
    const auto who = [](const char* lead, const char* xm, const std::string& nsrid) {
        return std::string(lead) + "姓名【" + xm + "】证件类型【居民身份证】证件号码【" + documentNumber(nsrid) + "】";
    };
    const auto rowMessage = [](const std::string& m) { return "\r\n\r\n" + m + "\r\n\r\n"; };
    // The 18 rows read are 9 + 6 + 3, counting the repeated code and the second row of S00002,
    // which leave no message. The 7 correct ones are two lines of S00001 and five of S00004. The
    // messages follow the order of the rows in the sheet.
    const std::string expected =
        rule + "\r\n共读取[18]条信息，其中[7]条信息正确，可以导入。\r\n" + rule + "\r\n" + rule + "\r\n导入信息\r\n" + rule +
        "\r\n" + rowMessage("证件类型[或证件号码]为空，请检查。") + rowMessage("证件类型不符合校验规则，请检查。") +
        rowMessage("不存在当前纳税人[" + documentNumber("S00099") + "]，请检查。") +
        rowMessage("本期扣除金额必须是数字。") + "\r\n" + who("", "丙", "S00003") +
        "对应的纳税人未填写商业健康保险费，无需填写商业健康保险附表，请检查。" + "\r\n" + who(" ", "丁", "S00004") +
        "对应的纳税人商业健康保险附表最多允许添加5条保单明细，请检查。" + "\r\n 税优识别码【" + c(1) +
        "】已被姓名【甲】证件类型【居民身份证】证件号码【" + documentNumber("S00001") + "】使用，请勿重复录入\r\n" +
        rowMessage("项目[本期扣除金额]不能小于等于0！") + "\r\n" + who("", "庚", "S00007") +
        "总商业健康保险费与商业健康保险附表中本期扣除总金额不一致，请修改。" + "\r\n";
    EXPECT_EQ(importLog(), expected);

    // A payee with a total that does not match, or with a bad amount, is left out altogether,
    // while S00001 and S00004 lose just the surplus row.
    ASSERT_EQ(result->GetCount(), 2);
    ComPtr<IQWT_YKYJ_SYJKBXSummaryItem> first, fourth;
    result->FindByNSRID("S00001", first);
    result->FindByNSRID("S00004", fourth);
    ASSERT_TRUE(first && fourth);
    EXPECT_EQ(lineCount(first.get()), 2);
    EXPECT_EQ(lineCount(fourth.get()), 5);
    EXPECT_EQ(first->GetBXHJ(), money("200.00"));
    ComPtr<IQWT_YKYJ_SYJKBXItems> lines;
    first->GetItems(lines);
    ComPtr<IQWT_YKYJ_SYJKBXItem> l;
    lines->GetItem(0, l);
    EXPECT_EQ(l->GetNDBF(), money("2400"));
    EXPECT_EQ(l->GetYDBF(), money("200"));
    EXPECT_EQ(l->GetBQKCJE(), money("120"));
    EXPECT_EQ(dateToStr(l->GetBDSXRQ()), "2019-01-01");
    // The sheet has no column for QSRQ; the import fills it in.
    EXPECT_EQ(dateToStr(l->GetQSRQ()), "2019-01-01");
    EXPECT_TRUE(storedLines().empty());  // the import stores nothing

    // What the import gave can be saved as it is.
    ASSERT_EQ(schedule_->SaveObjects(result.get(), "", nullptr), 0) << managerError().second;
    // Two lines of S00001 and five of S00004.
    EXPECT_EQ(storedLines().size(), 7u);
}

// Separators, signs, a second point and units are refused, each with the name of the column in the
// message.
TEST_F(SyjkbxIoTest, AmountsMustBePlainDecimals) {
    payee("S00001", "甲");
    premium("S00001", "200.00");
    struct Case {
        int col;
        const char* text;
        const char* message;
    } cases[] = {
        {7, "1,200.00", "本期扣除金额必须是数字。"}, {7, "-5", "本期扣除金额必须是数字。"},
        {7, "1.2.3", "本期扣除金额必须是数字。"},    {5, "2400元", "年度保费必须是数字。"},
        {6, "-200", "月度保费必须是数字。"},
    };
    for (const auto& c : cases) {
        // Starts from a row that would be accepted, with a deduction equal to the premium of 200,
        // and spoils a single cell, so the message can come from nothing else.
        auto r = row("S00001", SyjkbxCode(1), "200");
        r[static_cast<std::size_t>(c.col)] = c.text;
        ComPtr<IQWT_YKYJ_SYJKBXSummaryItems> result;
        ASSERT_EQ(schedule_->ImportObjectsFromFile(workbook({kHeader, r}).string(), result, nullptr), 0);
        // The line breaks around the message are part of the search, so a longer message that
        // merely contains the text does not pass.
        EXPECT_NE(importLog().find("\r\n\r\n" + std::string(c.message) + "\r\n\r\n"), std::string::npos) << c.text;
        EXPECT_EQ(result->GetCount(), 0) << c.text;
    }
    // Line breaks inside the cell and surrounding blanks are dropped; the amount is kept exactly.
    auto r = row("S00001", SyjkbxCode(1), " 19\n9.995 ");
    // The monthly premium is set to the same 199.995 as the deduction, which reads so once its
    // line break and blanks are gone.
    r[6] = "199.995";
    ComPtr<IQWT_YKYJ_SYJKBXSummaryItems> result;
    ASSERT_EQ(schedule_->ImportObjectsFromFile(workbook({kHeader, r}).string(), result, nullptr), 0);
    // Rounded to 200.00, the deduction agrees with the stored premium, so the payee is taken.
    ASSERT_EQ(result->GetCount(), 1) << importLog();
    EXPECT_EQ(result->GetMXBQKCJE(), money("200.00"));  // rounded to two places, half up
}

// A workbook mixing good rows with an amount past the bound, text no document can hold and an
// amount stored as a formula without its result: each bad row is refused with its reason, the
// good rows are saved and nothing else.
TEST_F(SyjkbxIoTest, AMixedWorkbookSavesTheGoodRowsAndRefusesEachBadRowWithItsReason) {
    // One payee for each row: a refusal can drop all the rows of its payee, and here it must not
    // reach a good row.
    for (const char* id : {"S00001", "S00002", "S00003", "S00004", "S00005", "S00006"}) {
        payee(id, "某");
        premium(id, "100.00");
    }
    const auto c = [](int n) { return SyjkbxCode(n); };
    // Takes the cells by value, so the row passed in is not changed.
    auto named = [](std::vector<std::string> cells, const std::string& name) {
        cells[0] = name;
        return cells;
    };
    struct MixedRow {
        std::vector<std::string> cells;
        std::string reason;  // empty: the row is saved
    };
    // Row numbers in the messages are those of the sheet, where the header is row 1. The third
    // data row is therefore row 4, the fourth is row 5 with its deduction in H5, and the fifth is
    // row 6.
    const std::vector<MixedRow> rows = {
        {row("S00001", c(1), "100"), ""},
        {row("S00002", c(2), "10000000000000000"), "项目[本期扣除金额]数据超过了最大范围，请检查！"},
        {row("S00003", c(3).insert(9, "\x01"), "100"), "第4行[税优识别码]含有控制字符或无效编码的文字，请修改后重新导入。"},
        {row("S00004", c(4), "100"),  // its deduction made a formula without a stored result below
         "单元格H5是公式，文件中没有保存它的计算结果，无法读取；请用电子表格软件打开并保存该文件后再导入"},
        {named(row("S00005", c(5), "100"), "某\xEF\xBF\xBE"), "第6行[姓名]含有控制字符或无效编码的文字，请修改后重新导入。"},
        {row("S00006", c(6), "100"), ""},
    };
    Sheet sheet = {kHeader};
    for (const auto& r : rows) sheet.push_back(r.cells);
    const fs::path file = workbook(sheet);
    // Changes the saved file, so it has to come after workbook() and before the import. It
    // replaces the deduction of S00004.
    ASSERT_TRUE(StoreFormulaWithoutResult(file, "H5"));

    ComPtr<IQWT_YKYJ_SYJKBXSummaryItems> result;
    ASSERT_EQ(schedule_->ImportObjectsFromFile(file.string(), result, nullptr), 0) << managerError().second;
    const std::string log = importLog();
    EXPECT_NE(log.find("共读取[6]条信息，其中[2]条信息正确，可以导入。"), std::string::npos) << log;
    for (const auto& r : rows)
        if (!r.reason.empty()) EXPECT_NE(log.find("\r\n\r\n" + r.reason + "\r\n\r\n"), std::string::npos) << r.reason << log;

    ASSERT_EQ(schedule_->SaveObjects(result.get(), "", nullptr), 0) << managerError().second;
    // Saving the result stores the two rows without a reason and none of the refused ones.
    EXPECT_EQ(storedLines(), (std::vector<std::string>{"S00001 201901 " + c(1) + " 100.00", "S00006 201901 " + c(6) + " 100.00"}));
}

// These refusals concern the whole file: the import returns -1 with code 1 and a message, and not
// code 2 with a log.
TEST_F(SyjkbxIoTest, ImportRefusesWhatIsNotTheTemplate) {
    ComPtr<IQWT_YKYJ_SYJKBXSummaryItems> result;
    EXPECT_EQ(schedule_->ImportObjectsFromFile((dir_ / "none.xlsx").string(), result, nullptr), -1);
    EXPECT_EQ(managerError(), std::make_pair(1, "您选择的导入文件[" + (dir_ / "none.xlsx").string() + "]不存在！"));
    ASSERT_TRUE(result);  // a list is made for the caller

    auto header = kHeader;
    // The missing star in one heading is enough for the file not to count as the template.
    header[0] = "姓名";
    EXPECT_EQ(schedule_->ImportObjectsFromFile(workbook({header, row("S00001", SyjkbxCode(1), "1")}).string(), result,
                                               nullptr),
              -1);
    EXPECT_EQ(managerError(),
              std::make_pair(1, std::string("您选择的文件非系统模板，请下载系统导入模板进行收入信息填写。")));

    // One data row past the cap: refused before a row is read.
    auto wb = excel::Workbook::createEmpty();
    auto s = wb->sheet(0);
    for (std::size_t c = 0; c < kHeader.size(); ++c) wb->setText(*s, static_cast<int>(c), 0, kHeader[c]);
    // Row indexes start at 0 and the header takes row 0, so index 300001 makes 300001 data rows,
    // one over the limit of 300000. Just the last row has text, so the limit goes by the position
    // of the last row and not by the number of filled ones.
    wb->setText(*s, 0, 300001, "某人");
    const fs::path tooLong = dir_ / "too-long.xlsx";
    wb->saveAs(tooLong.string());
    EXPECT_EQ(schedule_->ImportObjectsFromFile(tooLong.string(), result, nullptr), -1);
    EXPECT_EQ(managerError(), std::make_pair(1, std::string("导入文件超过300000行，请分成多个文件导入。")));

    // One character over the limit of 4000. Unlike the cases above this refuses the row alone, so
    // the import returns 0 and the reason is in the log.
    auto longCell = row("S00001", std::string(4001, '2'), "1");
    ASSERT_EQ(schedule_->ImportObjectsFromFile(workbook({kHeader, longCell}).string(), result, nullptr), 0);
    EXPECT_NE(importLog().find("第[2]行单元格内容超过4000个字符，请检查。"), std::string::npos);
}

TEST_F(SyjkbxIoTest, ExportedWorkbooksOpenInASecondReader) {
    auto a = payee("S00001", "甲");
    payee("S00002", "乙");
    premium("S00001", "200.00");
    premium("S00002", "100.00");
    stored("S00001", "201901", SyjkbxCode(1), "120.00");
    stored("S00001", "201901", SyjkbxCode(2), "80.00");
    // The rows are stored first because Init reads the month into the manager, and the list export
    // below works from that.
    ASSERT_EQ(schedule_->Init("201901", false), 0);

    // The form of 25 lines: six rows inserted below the first data row, rows 6 to 30 filled.
    ComPtr<IQWT_YKYJ_SYJKBXItems> lines;
    schedule_->NewItems(lines);
    for (int i = 0; i < 25; ++i) {
        auto l = line(a.get(), SyjkbxCode(i + 1), "8.00");
        // The second line has no effective date, and the form must leave that cell empty; this is
        // the k == 1 case below.
        if (i == 1) l->SetBDSXRQ(TDateTime());
        lines->Add(l.get());
    }
    // Asked for under a legacy name, the form is written as the workbook it is.
    const fs::path form = dir_ / "form.xlsx";
    // A successful export also sets code 1, so the return value and not the code tells success
    // from refusal.
    ASSERT_EQ(schedule_->ExportObjects(exportInfo(dir_ / "form.xls", 1).get(), lines.get(), nullptr), 0);
    EXPECT_FALSE(fs::exists(dir_ / "form.xls"));
    EXPECT_EQ(managerError(), std::make_pair(1, std::string("导出成功！")));
    const fs::path list = dir_ / "list.xlsx";
    // The same 25 lines are passed in, yet the list must show the stored ones: this mode takes its
    // rows from the manager.
    ASSERT_EQ(schedule_->ExportObjects(exportInfo(list, 0).get(), lines.get(), nullptr), 0) << managerError().second;
    for (const auto& f : {form, list}) EXPECT_EQ(qwt::test::fileMode(f), 0600) << f;

    // Both files go through one Python run, and the results come in the order of the arguments.
    // What can be checked without Python stands above, so it still counts when the test is skipped
    // here.
    const auto books = ReadFirstSheets({form, list});
    if (books.is_discarded()) GTEST_SKIP() << "python3 with openpyxl not found";
    const auto& f = books[0];
    EXPECT_EQ(cell(f, 1, 0), "税款所属期：2019年01月01日至2019年01月31日");
    EXPECT_EQ(cell(f, 4, 0), "序号");
    for (int k = 0; k < 25; ++k) {
        // Indexes start at 0: the first line is at index 6 and the last at 6 + 24 = 30, so the
        // declaration that closes the form must have moved to index 31.
        const std::size_t r = 6 + static_cast<std::size_t>(k);
        EXPECT_EQ(cell(f, r, 0), k + 1) << r;
        EXPECT_EQ(cell(f, r, 1), "甲") << r;
        EXPECT_EQ(cell(f, r, 2), "居民身份证") << r;
        EXPECT_EQ(cell(f, r, 3), documentNumber("S00001")) << r;
        EXPECT_EQ(cell(f, r, 4), SyjkbxCode(k + 1)) << r;
        EXPECT_EQ(cell(f, r, 5), k == 1 ? nlohmann::json(nullptr) : nlohmann::json("2019-01-01")) << r;
        // The form holds amounts as numbers, whereas the list below holds them as text with two
        // places.
        EXPECT_EQ(cell(f, r, 6), 2400.0) << r;
        EXPECT_EQ(cell(f, r, 7), 200.0) << r;
        EXPECT_EQ(cell(f, r, 8), 8.0) << r;
    }
    EXPECT_EQ(cell(f, 31, 0), "谨声明：本表是根据国家税收法律法规及相关规定填报的，是真实的、可靠的、完整的。");

    // The list: every premium payee; one without lines shows name, type and number only.
    const auto& l = books[1];
    for (std::size_t c = 0; c < kHeader.size(); ++c) EXPECT_EQ(cell(l, 0, c), kHeader[c]);
    const std::vector<std::vector<nlohmann::json>> expected = {
        {"甲", "居民身份证", documentNumber("S00001"), SyjkbxCode(1), "2018-06-01", "2400.00", "200.00", "120.00"},
        {"甲", "居民身份证", documentNumber("S00001"), SyjkbxCode(2), "2018-06-01", "2400.00", "200.00", "80.00"},
        {"乙", "居民身份证", documentNumber("S00002"), nullptr, nullptr, nullptr, nullptr, nullptr},
    };
    // The header and three rows. A fatal check, since comparing cells of a sheet with the wrong
    // number of rows would bury the cause.
    ASSERT_EQ(l.size(), 4u) << l.dump();
    for (std::size_t r = 0; r < expected.size(); ++r)
        for (std::size_t c = 0; c < 8; ++c) EXPECT_EQ(cell(l, r + 1, c), expected[r][c]) << r << "," << c;
}

// Every hostile name through the schedules' export: those a document can hold are written whole
// (openpyxl reads them back), any other stops the export naming its cell and leaves no file.
TEST_F(SyjkbxIoTest, AHostileNameIsWrittenWholeOrStopsTheExportNamingItsCell) {
    ASSERT_EQ(schedule_->Init("201901", false), 0);
    auto a = payee("S00001", "甲");
    ComPtr<IQWT_YKYJ_SYJKBXItems> one;
    schedule_->NewItems(one);
    one->Add(line(a.get(), SyjkbxCode(1), "8.00").get());
    for (const auto& c : qwt::test::HostileTexts()) {
        // Texts marked xml are left to the second half, which expects them to be written; this
        // loop is for those that must stop the export.
        if (c.xml) continue;
        SCOPED_TRACE(c.what);
        // The line in the list shares this payee object, so changing its name here changes what
        // the next export writes.
        a->SetXM(c.text);
        const fs::path form = dir_ / "refused.xlsx";
        EXPECT_EQ(schedule_->ExportObjects(exportInfo(form, 1).get(), one.get(), nullptr), -1);
        // The message counts from 1, so row 7 and column 2 are the cell that the reader below
        // finds at indexes 6 and 1.
        EXPECT_NE(managerError().second.find(Format(kUnwritableCellText, 7, 2)), std::string::npos)
            << managerError().second;
        EXPECT_FALSE(fs::exists(form));
    }

    const std::vector<std::string> whole = qwt::test::WritableHostileTexts();
    ComPtr<IQWT_YKYJ_SYJKBXItems> lines;
    schedule_->NewItems(lines);
    for (std::size_t i = 0; i < whole.size(); ++i) {
        // Ids start at S00010 to stay clear of S00001 above. The document number is made from the
        // last two digits, so up to 90 texts get numbers of their own.
        auto p = payee(Format("S%05d", static_cast<int>(i + 10)), whole[i]);
        lines->Add(line(p.get(), SyjkbxCode(static_cast<int>(i + 1)), "8.00").get());
    }
    const fs::path form = dir_ / "whole.xlsx";
    ASSERT_EQ(schedule_->ExportObjects(exportInfo(form, 1).get(), lines.get(), nullptr), 0) << managerError().second;
    const auto books = ReadFirstSheets({form});
    if (books.is_discarded()) GTEST_SKIP() << "python3 with openpyxl not found";
    // The name must come back exactly as it was given, not trimmed, cut or replaced.
    for (std::size_t i = 0; i < whole.size(); ++i) EXPECT_EQ(cell(books[0], 6 + i, 1), whole[i]) << i;
}

TEST_F(SyjkbxIoTest, ExportsRefuseWithoutWhatTheyNeed) {
    ComPtr<IQWT_YKYJ_SYJKBXItems> empty;
    schedule_->NewItems(empty);
    // The missing export information is reported before the empty list, which is wrong here as
    // well.
    EXPECT_EQ(schedule_->ExportObjects(nullptr, empty.get(), nullptr), -1);
    EXPECT_EQ(managerError(), std::make_pair(1, std::string("导出信息没设置。")));
    // The form needs at least one line to be passed in.
    EXPECT_EQ(schedule_->ExportObjects(exportInfo(dir_ / "f.xlsx", 1).get(), empty.get(), nullptr), -1);
    EXPECT_EQ(managerError(), std::make_pair(1, std::string("没有可导出信息。")));
    ASSERT_EQ(schedule_->Init("201901", false), 0);
    // The list does not depend on the lines passed in. It is refused because no payee has a
    // premium in the month that Init has just read, and the message differs from that of the form.
    EXPECT_EQ(schedule_->ExportObjects(exportInfo(dir_ / "l.xlsx", 0).get(), empty.get(), nullptr), -1);
    EXPECT_EQ(managerError(), std::make_pair(1, std::string("没有可供导出的记录。")));
    // A refused export must not leave an empty or half-written file behind.
    EXPECT_FALSE(fs::exists(dir_ / "f.xlsx") || fs::exists(dir_ / "l.xlsx"));
}

}  // namespace syjkbx_io
}  // namespace qwt::wagetax::test
