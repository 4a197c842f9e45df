// The pension schedule's spreadsheet work: the import and its report, the declaration form and
// the list in the import layout, each written workbook read back by openpyxl.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kernel/getters.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/tests/support/files.h"
#include "platform/hostsvc/excel/workbook.h"
#include "testing/support/checks.h"
#include "testing/support/workbooks.h"
#include "wagetax/core/records/globalaccess.h"
#include "wagetax/core/tests/schedules/sched_testsupport.h"
#include "wagetax/core/tests/schedules/syylbx_fixture.h"

namespace qwt::wagetax::test {

using qwt::testsupport::money;
using qwt::testsupport::StoreFormulaWithoutResult;

namespace syylbx_io {

namespace fs = std::filesystem;
using SyylbxIo = SyylbxTest;

// The order here is the column order that the row lambdas below must follow, since cells are
// placed by position. Index 8, the deduction, is altered in the refusal test, and the export test
// compares the whole list with the first row of the template and of the written file.
const std::vector<std::string> kHeader{"*姓名",       "*证件类型", "*证件号码", "*税延养老账号编号", "*申报扣除月份",
                                       "*报税校验码", "*年度保费", "*月度保费", "*本期扣除金额"};

// The name is read from the code dictionary instead of being spelled out, so the cells written for
// the import and the cells expected from the exports follow whatever the dictionary holds for code
// 201.
std::string idCardName() {
    std::string name;
    GetCodeDict(&ICodeDictService::GetZZLXCodeDict)->GetNameByCode("201", name);
    return name;
}

// A workbook of the import layout: the header and the rows as given (an empty row stays empty).
fs::path importFile(const fs::path& dir, const std::vector<std::vector<std::string>>& rows,
                    const std::vector<std::string>& header = kHeader) {
    auto wb = qwt::excel::Workbook::createEmpty();
    auto sheet = wb->sheet(0);
    for (std::size_t c = 0; c < header.size(); ++c) wb->setText(*sheet, static_cast<int>(c), 0, header[c]);
    // Data row r goes to zero-based sheet row r + 1, below the header, which a spreadsheet numbers
    // r + 2. The import's messages use that last number: rows[0] is reported as 行:2.
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c)
            if (!rows[r][c].empty()) wb->setText(*sheet, static_cast<int>(c), static_cast<int>(r + 1), rows[r][c]);
    // The name is fixed, so a second call with the same folder writes to the same path. A test
    // that builds two workbooks must finish importing the first before it makes the next.
    const fs::path file = dir / "import.xlsx";
    wb->saveAs(file.string());
    return file;
}

// The summary is borrowed through a plain pointer and must be alive during the call; the returned
// ComPtr holds its own reference to the rows.
ComPtr<IQWT_YKYJ_SYYLBXItems> rowsOf(IQWT_YKYJ_SYYLBXSummaryItem* s) {
    ComPtr<IQWT_YKYJ_SYYLBXItems> rows;
    s->GetItems(rows);
    return rows;
}

// One workbook carries every kind of row at once, so the test also shows that a refused row does
// not stop the rows after it and that messages about one payee do not spill over to another.
TEST_F(SyylbxIo, ImportReportsEveryRefusalAndCountsTheRowsThatStay) {
    const std::string card = idCardName();
    ASSERT_FALSE(card.empty());
    payee("SY80", "甲", "110101199001010801");
    payee("SY81", "乙", "110101199001010812");
    payee("SY82", "丙", "110101199001010823");
    payee("SY83", "丁", "110101199001010834");  // no pension amount this month
    // These amounts are the totals that each payee's imported deductions have to reach: 300 for
    // SY80, 500 for SY81 and 300 for SY82. SY83 gets no income row, which makes the schedule
    // unnecessary for that payee.
    income("QWT_YKYJ_GZXJB", "SY80", "300", "10000");
    income("QWT_YKYJ_GZXJB", "SY81", "500", "20000");
    income("QWT_YKYJ_GZXJB", "SY82", "300", "10000");
    const std::string n80 = "110101199001010801", n81 = "110101199001010812", n82 = "110101199001010823",
                      n83 = "110101199001010834";
    // The defaults describe a valid row, so each call below spells out just what it breaks. An
    // empty type stands for the identity card name, which means this lambda cannot produce a row
    // with a blank type cell.
    auto row = [&](const std::string& name, const std::string& number, const std::string& account,
                   const std::string& bq, const std::string& month = "2019-01", const std::string& code = "1234",
                   const std::string& nd = "6000", const std::string& type = "") {
        return std::vector<std::string>{name, type.empty() ? card : type, number, account, month, code, nd, "500", bq};
    };
    // The numbers in the margin are spreadsheet rows, and the expected messages below depend on
    // them. Inserting a row anywhere but at the end shifts every later number, and the totals in
    // the report head change as well.
    const std::vector<std::vector<std::string>> rows{
        row("甲", n80, "A1", "100"),                                  // 2: merged
        row("甲", n80, "A1", "300"),                                  // 3: same policy, overwrites
        row("甲", n80, "A2", "100", "201901"),                        // 4: month form
        row("甲", n80, "A3", "100", "2019-01", "1234", "-5"),         // 5: not a number
        row("甲", n80, "A4", "100", "2019-01", "12a4"),               // 6: check code
        {},                                                            // 7: empty, no message
        row("无号", "", "X", "100"),                                   // 8
        row("甲", n80, "A5", "100", "2019-01", "1234", "6000", "护照X"),  // 9
        row("无名", "110101199001019999", "X", "100"),                 // 10
        row("丁", n83, "D1", "100"),                                   // 11: not needed
        row("丁", n83, "D2", "100"),                                   // 12: silently skipped
        row("乙", n81, "B1", "100"), row("乙", n81, "B2", "100"), row("乙", n81, "B3", "100"),
        row("乙", n81, "B4", "100"), row("乙", n81, "B5", "100"),     // 13-17: five policies
        row("乙", n81, "B6", "100"),                                   // 18: a sixth is refused
        row("乙", n81, "B7", "100"),                                   // 19: skipped silently
        row("丙", n82, "C1", "100"), row("丙", n82, "C2", "100"),     // 20-21: 200 of 300
        row("甲", n80, std::string(4001, 'Z'), "100"),                 // 22: cell past the cap
    };
    const fs::path file = importFile(dir_, rows);
    ComPtr<IQWT_YKYJ_SYYLBXSummaryItems> list;
    // Refused rows do not make the call fail: it returns 0 and the refusals are found in the
    // report.
    ASSERT_EQ(manager_->ImportObjectsFromFile(file.string(), list, nullptr), 0) << error().second;
    const std::string text = report();

    const std::string rule(51, '=');
    // The 21 rows read are spreadsheet rows 2 to 22, the empty row 7 included. The 7 correct ones
    // match rows 2 and 3, which share a policy but count separately, and rows 13 to 17. Rows 20
    // and 21 are well formed but drop out because their payee's sum is short.
    const std::string head = rule + "\r\n共读取[21]条信息，其中[7]条信息正确，可以导入。\r\n" + rule + "\r\n" + rule +
                             "\r\n导入信息\r\n" + rule + "\r\n";
    // Searching backwards from position 0 can match at the very start alone, so this checks that
    // the report begins with the head.
    EXPECT_EQ(text.rfind(head, 0), 0u) << text;
    // This is the layout for a message about a single row: the number, a space, a line break, then
    // the text. Rows 11 and 18 are written out in full below because their text follows on the
    // same line, after one space and two spaces respectively, and the sum message has no row
    // number since it concerns the whole payee.
    auto rowMessage = [](int r, const std::string& m) {
        return "\r\n行:" + std::to_string(r) + " \r\n" + m + "\r\n\r\n";
    };
    const std::string key80 = "【甲:" + n80 + "】";
    const std::vector<std::string> expected{
        rowMessage(4, key80 + "【申报扣除月份】格式不正确，请填写格式如：2018-01"),
        rowMessage(5, key80 + "年度保费必须是数字。"),
        rowMessage(6, key80 + "【报税校验码】必须都为数字，无法导入。"),
        rowMessage(8, "【证件号码】为空，无法导入。"),
        rowMessage(9, key80 + "证件类型不符合校验规则，请检查。"),
        rowMessage(10, "【无名:110101199001019999】在系统中不存在，无法导入"),
        "\r\n行:11 【丁:" + n83 + "】对应的纳税人未填写税延养老保险费，无需填写税延养老保险附表，请检查。\r\n",
        "\r\n行:18  【乙:" + n81 + "】对应的纳税人税延养老保险附表最多允许添加5条保单明细，请检查。\r\n",
        rowMessage(22, "单元格内容超过4000个字符，请检查。"),
        "\r\n【丙:" + n82 + "】本期扣除金额之和与总税延养老保险费不一致，请检查。\r\n",
    };
    // The search position moves past each hit, so the messages must appear in the listed order.
    // When one is missing the position stays put, and the remaining ones are still looked for from
    // there.
    std::size_t at = 0;
    for (const std::string& e : expected) {
        const std::size_t found = text.find(e, at);
        EXPECT_NE(found, std::string::npos) << "missing in order: " << e << "\n" << text;
        if (found != std::string::npos) at = found + e.size();
    }
    // The space after the number matters: without it, 行:2 would also be found inside 行:22, which
    // does have a message.
    for (const char* silent : {"行:7 ", "行:12 ", "行:19 ", "行:2 ", "行:3 "})
        EXPECT_EQ(text.find(silent), std::string::npos) << silent;

    // SY80 and SY81 remain. SY82 brought 200 against a total of 300 and is left out as a whole,
    // and SY83 needs no schedule.
    ASSERT_EQ(list->GetCount(), 2);
    ComPtr<IQWT_YKYJ_SYYLBXSummaryItem> first, second;
    list->GetItem(0, first);
    list->GetItem(1, second);
    auto firstRows = rowsOf(first.get());
    ASSERT_EQ(firstRows->GetCount(), 1);
    ComPtr<IQWT_YKYJ_SYYLBXItem> merged;
    firstRows->GetItem(0, merged);
    // Rows 2 and 3 name the same policy A1 with 100 and 300. The later row replaces the earlier
    // one, so the result is 300 and not the sum of 400.
    EXPECT_EQ(merged->GetBQKCJE(), money("300"));
    std::string q, z;
    // The sheet has a single month column, yet the item holds a first and a last month; both must
    // be filled from it. Joining the two strings checks them in one comparison.
    merged->GetSBKCYF_Q(q);
    merged->GetSBKCYF_Z(z);
    EXPECT_EQ(q + z, "2019-012019-01");
    EXPECT_EQ(first->GetBXHJ(), money("300"));
    // Five policies of 100 reach the 500 on SY81's income row, so this payee passes the sum check
    // even though rows 18 and 19 were turned away.
    EXPECT_EQ(rowsOf(second.get())->GetCount(), 5);
    // The import saves nothing itself.
    EXPECT_EQ(count("1 = 1"), 0);
}

// A workbook mixing good rows with an amount past the bound, text no document can hold and an
// amount stored as a formula without its result: each bad row is refused with its reason, the
// good rows are saved and nothing else.
TEST_F(SyylbxIo, AMixedWorkbookSavesTheGoodRowsAndRefusesEachBadRowWithItsReason) {
    const std::string card = idCardName();
    // The index of an id is also the last digit of the payee's number and the index of the payee's
    // row in the workbook, which ties every message below to one payee.
    const std::vector<std::string> ids{"SY90", "SY91", "SY92", "SY93", "SY94"};
    for (std::size_t i = 0; i < ids.size(); ++i) {
        payee(ids[i], "某", "11010119900101090" + std::to_string(i));
        income("QWT_YKYJ_GZXJB", ids[i], "100", "10000");
    }
    auto row = [&](std::size_t i, const std::string& account, const std::string& bq) {
        return std::vector<std::string>{"某", card, "11010119900101090" + std::to_string(i), account, "2019-01", "1234",
                                        "6000", "500", bq};
    };
    const std::string key = "【某:110101199001010901】";
    // Each entry pairs the cells with the reason expected for them, and an empty reason marks a
    // good row. The control character's literal is split in two because a hex escape takes in all
    // hex digits that follow, so an unbroken \x02C would be read as one character.
    const std::vector<std::pair<std::vector<std::string>, std::string>> rows{
        {row(0, "G1", "100"), ""},
        {row(1, "B1", "10000000000000000"), key + "项目[本期扣除金额]数据超过了最大范围，请检查！"},
        {row(2, "B\x02" "C", "100"), "第4行[税延养老账号编号]含有控制字符或无效编码的文字，请修改后重新导入。"},
        {row(3, "B3", "100"),  // its deduction made a formula without a stored result below
         "单元格I5是公式，文件中没有保存它的计算结果，无法读取；请用电子表格软件打开并保存该文件后再导入"},
        {row(4, "G2", "100"), ""},
    };
    std::vector<std::vector<std::string>> cells;
    for (const auto& r : rows) cells.push_back(r.first);
    const fs::path file = importFile(dir_, cells);
    // This has to come after the workbook is written, as it changes a cell in the finished file.
    // I5 is the ninth column, the deduction, in spreadsheet row 5, which is rows[3].
    ASSERT_TRUE(StoreFormulaWithoutResult(file, "I5"));

    ComPtr<IQWT_YKYJ_SYYLBXSummaryItems> list;
    ASSERT_EQ(manager_->ImportObjectsFromFile(file.string(), list, nullptr), 0) << error().second;
    const std::string text = report();
    EXPECT_NE(text.find("共读取[5]条信息，其中[2]条信息正确，可以导入。"), std::string::npos) << text;
    for (std::size_t r = 0; r < rows.size(); ++r)
        if (!rows[r].second.empty())
            EXPECT_NE(text.find("\r\n行:" + std::to_string(r + 2) + " \r\n" + rows[r].second + "\r\n"), std::string::npos)
                << rows[r].second << "\n" << text;

    // The rows reach the table through this call, not through the import. The two counts after it
    // work as a pair: G1 and G2 are stored, and the total of 2 leaves no room for a refused row.
    ASSERT_EQ(manager_->SaveObjects(list.get(), "", nullptr), 0) << error().second;
    EXPECT_EQ(count("SYYLZHBH IN ('G1', 'G2')"), 2);
    EXPECT_EQ(count("1 = 1"), 2);
}

// The cases go from no file, to a file that is no workbook, to a workbook with the wrong header,
// to a proper template without data. The first three return -1 with a reason, the last succeeds.
TEST_F(SyylbxIo, ImportRefusesFilesThatAreNoTemplateAndReadsAHeaderAlone) {
    ComPtr<IQWT_YKYJ_SYYLBXSummaryItems> list;
    const std::string missing = (dir_ / "missing.xlsx").string();
    EXPECT_EQ(manager_->ImportObjectsFromFile(missing, list, nullptr), -1);
    EXPECT_EQ(error(), std::make_pair(1, "您选择的导入文件[" + missing + "]不存在！"));

    // Plain text under an .xlsx name shows that the content is examined, not just the extension.
    qwt::test::writeFile(dir_ / "broken.xlsx", "not a workbook");
    EXPECT_EQ(manager_->ImportObjectsFromFile((dir_ / "broken.xlsx").string(), list, nullptr), -1);
    EXPECT_EQ(error(), std::make_pair(1, std::string("文件格式不正确（不是Excel工作簿）")));  // the service's reason

    auto header = kHeader;
    // The one difference from the template is the missing asterisk, so a header cell that merely
    // resembles the expected one is not accepted.
    header[8] = "本期扣除金额";
    EXPECT_EQ(manager_->ImportObjectsFromFile(importFile(dir_, {}, header).string(), list, nullptr), -1);
    EXPECT_EQ(error(), std::make_pair(1, std::string("您选择的文件非系统模板，请下载系统导入模板进行收入信息填写。")));

    // A header without data is a success with an empty list; the list object itself must still be
    // handed out, not left null.
    ASSERT_EQ(manager_->ImportObjectsFromFile(importFile(dir_, {}).string(), list, nullptr), 0);
    EXPECT_NE(report().find("共读取[0]条信息，其中[0]条信息正确，可以导入。"), std::string::npos);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->GetCount(), 0);
}

TEST_F(SyylbxIo, DeclarationFormGrowsBelowItsFirstRowAndReadsBack) {
    auto nsr = payee("SY90", "甲", "110101199001010901");
    ComPtr<IQWT_YKYJ_SYYLBXItems> items;
    manager_->NewItems(items);
    ComPtr<IQWT_YKYJ_SYYLBXItems> none;
    manager_->NewItems(none);
    const fs::path target = dir_ / "form.xlsx";
    EXPECT_EQ(manager_->ExportObjects(target.string(), none.get(), nullptr), -1);
    EXPECT_EQ(error(), std::make_pair(1, std::string("没有可导出信息。")));
    // Twenty-five rows are more than the form has room for. Its prepared rows run from index 7 to
    // 25, which is 19, so 25 - 19 = 6 rows have to be inserted.
    for (int i = 1; i <= 25; ++i) {
        ComPtr<IQWT_YKYJ_SYYLBXItem> row;
        manager_->NewItem(row);
        row->SetNsrItem(nsr.get());
        row->SetSYYLZHBH("ZH" + std::to_string(i));
        row->SetBSJYM("1234");
        row->SetSBKCYF_Q("2019-01");
        row->SetSBKCYF_Z("2019-01");
        row->SetNDBF(money("6000"));
        row->SetYDBF(money("500.5"));
        // The deduction equals the row's number, so a swapped or repeated row shows up when the
        // form is read back.
        row->SetBQKCJE(Currency::fromInt(i));
        items->Add(row.get());
    }
    ComPtr<IExportInfo> info;
    NewExportInfo(info);
    ASSERT_TRUE(info);
    info->SetFileName((dir_ / "form.xls").string());  // a legacy name is written as the workbook it is
    // Mode 1 selects the declaration form here; the list export test below uses mode 0 for the
    // import layout.
    info->SetExportMode(1);
    ASSERT_EQ(manager_->ExportObjects(info.get(), items.get(), nullptr), 0);
    EXPECT_EQ(error(), std::make_pair(1, std::string("导出成功！")));
    EXPECT_EQ(qwt::test::fileMode(target), 0600);
    EXPECT_FALSE(fs::exists(dir_ / "form.xls"));

    // A form that cannot be written is a failure, with the reason.
    qwt::test::writeFile(dir_ / "blocker", "a file, no folder");
    // A regular file stands where the folder would have to be, so writing fails whatever rights
    // the test runs with.
    info->SetFileName((dir_ / "blocker" / "form.xlsx").string());
    EXPECT_EQ(manager_->ExportObjects(info.get(), items.get(), nullptr), -1);
    EXPECT_EQ(error().second.rfind("写文件失败，失败原因：", 0), 0u) << error().second;

    // The written form and the blank template are read together so that row positions can be
    // compared. Everything that needs no Python has been checked by now, and a machine without it
    // skips just the cell comparisons.
    auto sheets = ReadFirstSheets({target, TQWT_YKYJ_SYYLBXManager::DeclarationFormTemplatePath()});
    if (sheets.is_discarded()) GTEST_SKIP() << "python3 with openpyxl not found";
    ASSERT_EQ(sheets.size(), 2u);
    const auto& form = sheets[0];
    const auto& blank = sheets[1];
    ASSERT_GE(form.size(), 33u);
    EXPECT_NE(blank[1][0].get<std::string>().find("年    月    日至    年    月    日"), std::string::npos);
    EXPECT_EQ(form[1][0], "税款所属期：2019年01月01日至2019年01月31日");
    ComPtr<IKjywrInfo> agent = GetGlobalKjywrInfo();
    std::string agentName, agentCode;
    agent->GetKJYWRMC(agentName);
    agent->GetKJYWRBM(agentCode);
    // An empty cell is read back as null, not as an empty string, so an agent without a name has
    // to be expected as null.
    EXPECT_EQ(form[4][3], agentName.empty() ? nlohmann::json() : nlohmann::json(agentName));
    EXPECT_EQ(form[4][7], agentCode);
    EXPECT_TRUE(form[6][0].is_null());
    for (int i = 0; i < 25; ++i) {
        const auto& r = form[7 + i];
        // Serial number, premiums and deduction are compared with numbers, so they must be numeric
        // cells. The list export differs: there amounts are text with two decimals.
        EXPECT_EQ(r[0], i + 1) << i;
        EXPECT_EQ(r[1], "甲");
        EXPECT_EQ(r[2], idCardName());
        EXPECT_EQ(r[3], "110101199001010901");
        EXPECT_EQ(r[4], "ZH" + std::to_string(i + 1));
        EXPECT_EQ(r[5], "2019年01月");
        EXPECT_EQ(r[6], "1234");
        EXPECT_EQ(r[7], 6000);
        EXPECT_EQ(r[8], 500.5);
        EXPECT_EQ(r[9], i + 1);
    }
    // The declaration below the prepared rows moved down by the six inserted ones.
    EXPECT_TRUE(blank[26][0].get<std::string>().rfind("谨声明", 0) == 0);
    // The closing statement stands at index 26 in the template and at 26 + 6 = 32 here, directly
    // after the last data row at 7 + 24 = 31.
    ASSERT_TRUE(form[32][0].is_string());
    EXPECT_TRUE(form[32][0].get<std::string>().rfind("谨声明", 0) == 0);
}

TEST_F(SyylbxIo, ListExportWritesTheImportLayout) {
    payee("SY95", "甲", "110101199001010951");
    payee("SY96", "乙", "110101199001010962");
    income("QWT_YKYJ_GZXJB", "SY95", "300", "10000");
    income("QWT_YKYJ_GZXJB", "SY96", "300", "10000");
    stored("SY95", "201901", "ZH1", "100.5", "500");
    stored("SY95", "201901", "ZH2", "199.5", "500");
    ComPtr<IExportInfo> info;
    NewExportInfo(info);
    ASSERT_TRUE(info);
    // No file name has been set yet, and this is refused before the question of whether there are
    // records arises.
    EXPECT_EQ(manager_->ExportObjects(info.get(), nullptr, nullptr), -1);
    EXPECT_EQ(error(), std::make_pair(1, std::string("导出信息没设置。")));
    const fs::path target = dir_ / "list.xlsx";
    info->SetFileName(target.string());
    info->SetExportMode(0);
    // The payees and rows are in the database already, but the manager's lists are still empty
    // because Init has not run for the month.
    EXPECT_EQ(manager_->ExportObjects(info.get(), nullptr, nullptr), -1);
    EXPECT_EQ(error(), std::make_pair(1, std::string("没有可供导出的记录。")));

    ASSERT_EQ(manager_->Init("201901", false), 0);
    ASSERT_EQ(manager_->ExportObjects(info.get(), nullptr, nullptr), 0) << error().second;
    EXPECT_EQ(qwt::test::fileMode(target), 0600);
    // Comparing the export and the template with the same header shows that an exported list
    // carries the header the import asks for.
    auto sheets = ReadFirstSheets({target, manager_->ImportTemplatePath()});
    if (sheets.is_discarded()) GTEST_SKIP() << "python3 with openpyxl not found";
    ASSERT_EQ(sheets.size(), 2u);
    EXPECT_EQ(sheets[1][0], nlohmann::json(kHeader));
    const auto& list = sheets[0];
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0], nlohmann::json(kHeader));
    const std::string card = idCardName();
    // The stored 201901 appears with its dash and the stored 100.5 with two decimals, both as
    // text.
    const nlohmann::json first = {"甲", card, "110101199001010951", "ZH1", "2019-01", "1234", "6000.00", "500.00", "100.50"};
    const nlohmann::json second = {"甲", card, "110101199001010951", "ZH2", "2019-01", "1234", "6000.00", "500.00", "199.50"};
    // The payee of list A without rows: the payee's three columns only.
    const nlohmann::json third = {"乙", card, "110101199001010962", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    // Rows keep the order the table gave; compare as a set of the two policies.
    EXPECT_TRUE((list[1] == first && list[2] == second) || (list[1] == second && list[2] == first)) << list.dump();
    EXPECT_EQ(list[3], third);
}

}  // namespace syylbx_io
}  // namespace qwt::wagetax::test
