// The yearly basic-deduction list's spreadsheets: the import template handed out, a filled
// template checked row by row and stored, and the list exported into its template.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "kernel/getters.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/excel.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/format.h"
#include "kernel/tests/support/files.h"
#include "kernel/tests/support/tempfolder.h"
#include "testing/support/workbooks.h"
#include "wagetax/core/calc/calcsql.h"
#include "wagetax/core/calc/jcfy6w.h"
#include "kernel/bo/itemmgr/documentcells.h"
#include "wagetax/core/tests/support/calcenv.h"

namespace qwt::wagetax::test {

using qwt::testsupport::StoreFormulaWithoutResult;
using qwt::testsupport::TestEnv;

namespace jcfy6w_excel_cases {  // named: batched compilation puts other files beside this one

namespace fs = std::filesystem;

using Sheet = std::vector<std::vector<std::string>>;

// The import compares header cells with these texts exactly, asterisks included: a later case
// drops only the asterisk before 证件类型 and is refused. The header of the exported list differs, so
// the two are not interchangeable.
const std::vector<std::string> kHeader = {"姓名", "*证件类型", "*证件号码", "*是否确认享受扣除6万元减除费用"};

// A folder of its own per test, removed at the end.
class Folder {
public:
    // Only joins the path. Nothing is created, so a caller may name a file that must not exist
    // yet, or a subfolder that never will.
    std::string file(const std::string& name) const { return (dir_ / name).string(); }

private:
    const qwt::test::TempFolder dir_{"jcfy6w_"};
};

// Writes rows[r][c] to column c of sheet row r + 1, so list position 0 is the header in row 1. The
// ASSERTs leave only this helper when they fail; the calling test carries on and then fails on the
// file itself.
void WriteSheet(const std::string& file, const Sheet& rows) {
    auto excel = GetExcelService();
    ASSERT_TRUE(excel);
    excel->Close();
    ComPtr<IExcelSheet> sheet;
    excel->GetActiveSheet(sheet);
    ComPtr<IExcelCells> cells;
    sheet->GetCells(cells);
    // Empty strings take up their cells too, so a blank row keeps its place and the row numbers
    // below it still match the list. SetText takes the column before the row.
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c)
            cells->SetText(static_cast<int>(c), static_cast<int>(r), rows[r][c]);
    ASSERT_TRUE(excel->SaveAs(file));
    excel->Close();
}

// Gives each row exactly cols texts, whatever the sheet's width. A file that can't be opened
// yields no rows, so callers assert on the row count before they index into the result.
Sheet ReadSheet(const std::string& file, int cols) {
    Sheet rows;
    auto excel = GetExcelService();
    excel->Close();
    if (!excel->Open(file)) return rows;
    ComPtr<IExcelSheet> sheet;
    excel->GetActiveSheet(sheet);
    ComPtr<IExcelCells> cells;
    sheet->GetCells(cells);
    for (int r = 0; r < cells->RowCount(); ++r) {
        std::vector<std::string> row;
        for (int c = 0; c < cols; ++c) {
            std::string text;
            cells->GetText(c, r, text);
            row.push_back(text);
        }
        rows.push_back(row);
    }
    excel->Close();
    return rows;
}

// The tests take the name from the code dictionary, so the sheets carry the same wording as the
// dictionary does. An unknown code is expected to show up as an empty name.
std::string DocumentTypeName(const std::string& code) {
    ComPtr<IZZLXCodeDict> dict;
    GetCodeDictService()->GetZZLXCodeDict(dict);
    std::string name;
    dict->GetNameByCode(code, name);
    return name;
}

// Reads the table itself, so what it returns was really stored and not just put in the manager's
// list. Limited to the test agent and 2021, which is why the importing test sets a month of that
// year.
std::map<std::string, std::string> Stored() {
    std::map<std::string, std::string> out;
    for (const auto& row : QueryRows("SELECT NSRID, SFKC FROM QWT_YKYJ_KC6W WHERE KJYWRID = ? AND KCND = ?",
                                     {std::int64_t{TestEnv::AgentId}, std::string("2021")}))
        out[row.at("NSRID")] = row.at("SFKC");
    return out;
}

TEST(Jcfy6wExcelTest, ImportStoresTheGoodRowsAndListsEveryRefusedOneByRow) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    env.setMonth("202101");
    Folder folder;
    const std::string id = DocumentTypeName("201");
    // With an empty name the type cells would be blank and the good rows would be refused for a
    // reason this test isn't about.
    ASSERT_FALSE(id.empty());
    AddPayee("YES", "张三", "110101199001010011");
    AddPayee("NO", "李四", "110101199001010022");
    // From here on, each payee breaks one rule, measured against January 2021 where dates matter:
    // a start on 1 March 2021 is too late, a leaving date of 30 June 2020 too early. 周九 is never
    // added, which gives row 9 its refusal.
    AddPayee("LATE", "王五", "110101199001010033")->SetRZSGRQ(encodeDate(2021, 3, 1));
    AddPayee("LEFT", "赵六", "110101199001010044")->SetLZRQ(encodeDate(2020, 6, 30));
    AddPayee("OTHER", "钱七", "110101199001010055")->SetRZSGLX(29);
    AddPayee("NODEDUCT", "孙八", "110101199001010066")->SetSFKCJCFY(0);

    const std::string file = folder.file("import.xlsx");
    // The list position plus one is the sheet row. Row 3 has spaces around the number and still
    // finds 李四; row 5 is blank and is neither stored nor reported. Rows 4 and 14 repeat 张三, and
    // row 15 repeats 李四 with the opposite choice, so a refused row that got through could alter a
    // stored value.
    WriteSheet(file, {kHeader,
                      {"张三", id, "110101199001010011", "是"},
                      {"李四", id, " 110101199001010022 ", "否"},
                      {"张三", id, "110101199001010011", "Y"},
                      {"", "", "", ""},
                      {"周九", "", "110101199001010077", "是"},
                      {"周九", "外星证件", "110101199001010077", "是"},
                      {"周九", id, "", "是"},
                      {"周九", id, "110101199001010099", "是"},
                      {"王五", id, "110101199001010033", "是"},
                      {"赵六", id, "110101199001010044", "否"},
                      {"钱七", id, "110101199001010055", "是"},
                      {"孙八", id, "110101199001010066", "是"},
                      {"张\x03三", id, "110101199001010011", "是"},
                      {"李四", id, "110101199001010022", "是"}});
    // The last choice a formula stored without its result: refused, not read as nothing.
    ASSERT_TRUE(StoreFormulaWithoutResult(file, "D15", "IF(1,\"是\",\"否\")"));

    auto manager = makeCom<TQWT_YKYJ_Jcfy6wManager>();
    ComPtr<IQWT_YKYJ_Jcfy6wItems> items;
    // -1 means that at least one row was refused, not that nothing happened: the two good rows are
    // still returned in items and stored.
    EXPECT_EQ(manager->ImportExcelObjects(items, file, nullptr), -1);
    ASSERT_TRUE(items);
    EXPECT_EQ(items->GetCount(), 2);
    // NO stays "0" from row 3, which shows that row 15 did not overwrite it.
    EXPECT_EQ(Stored(), (std::map<std::string, std::string>{{"YES", "1"}, {"NO", "0"}}));
    // The whole text is compared, so the order by row and the single message per row count too.
    // Rows 6 to 8 are refused on their own cells, before the question of whether 周九 exists comes
    // up.
    EXPECT_EQ(ErrorText(manager.get()),
              "以下记录导入失败："
              "\r\n行:4 张三[110101199001010011] 【是否确认享受扣除6万元减除费用】项数据不合法，无法导入，请检查。[Y]"
              "\r\n行:6 【证件类型】项为空，无法导入，请检查。"
              "\r\n行:7 【证件类型】项数据不合法，无法导入，请检查。[外星证件]"
              "\r\n行:8 【证件号码】项为空，无法导入，请检查。"
              "\r\n行:9 周九[110101199001010099] 纳税人在系统中不存在，无法导入。"
              "\r\n行:10 王五[110101199001010033] 人员信息采集中“任职受雇从业日期”晚于2021年1月的纳税人不允许添加。"
              "\r\n行:11 赵六[110101199001010044] 人员信息采集中“离职日期”小于2021年1月的纳税人不允许添加。"
              "\r\n行:12 钱七[110101199001010055] 人员信息采集中“任职受雇从业类型”为“其他”的纳税人不允许添加。"
              "\r\n行:13 孙八[110101199001010066] 人员信息采集中“是否扣除减除费用”为“否”的纳税人不允许添加。"
              "\r\n行:14 第14行[姓名]含有控制字符或无效编码的文字，请修改后重新导入。"
              "\r\n行:15 单元格D15是公式，文件中没有保存它的计算结果，无法读取；请用电子表格软件打开并保存该文件后再导入");

    // A file of good rows only answers 0.
    const std::string good = folder.file("good.xlsx");
    WriteSheet(good, {kHeader, {"李四", id, "110101199001010022", "是"}});
    EXPECT_EQ(manager->ImportExcelObjects(items, good, nullptr), 0) << ErrorText(manager.get());
    // NO held "0" after the first import, so importing a person again replaces the stored choice.
    EXPECT_EQ(Stored().at("NO"), "1");
}

TEST(Jcfy6wExcelTest, ImportRefusesAMissingFileAndAForeignHeader) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    env.setMonth("202101");
    Folder folder;
    auto manager = makeCom<TQWT_YKYJ_Jcfy6wManager>();
    ComPtr<IQWT_YKYJ_Jcfy6wItems> items;
    const std::string missing = folder.file("missing.xlsx");
    EXPECT_EQ(manager->ImportExcelObjects(items, missing, nullptr), -1);
    EXPECT_EQ(ErrorText(manager.get()), "您选择的导入文件[" + missing + "]不存在！");

    struct Case {
        const char* what;
        std::vector<std::string> header;
    };
    // Each case departs from the template in one way: a lost asterisk, a missing last column, the
    // first two columns swapped.
    const Case cases[] = {
        {"a column renamed", {"姓名", "证件类型", "*证件号码", "*是否确认享受扣除6万元减除费用"}},
        {"a column missing", {"姓名", "*证件类型", "*证件号码"}},
        {"columns moved", {"*证件类型", "姓名", "*证件号码", "*是否确认享受扣除6万元减除费用"}},
    };
    for (const auto& c : cases) {
        const std::string file = folder.file("foreign.xlsx");
        // The sheet has a header and no data rows, so the refusal can only come from the header.
        WriteSheet(file, {c.header});
        EXPECT_EQ(manager->ImportExcelObjects(items, file, nullptr), -1) << c.what;
        EXPECT_EQ(ErrorText(manager.get()), "您选择的文件非系统模板，请下载系统导入模板进行填写。") << c.what;
    }

    const std::string broken = folder.file("broken.xlsx");
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // import opens the file.
    std::ofstream(broken) << "no workbook";
    EXPECT_EQ(manager->ImportExcelObjects(items, broken, nullptr), -1);
    EXPECT_FALSE(ErrorText(manager.get()).empty());
}

TEST(Jcfy6wExcelTest, ExportWritesOneRowPerItemWithAPayee) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    env.setMonth("202101");
    Folder folder;
    auto a = AddPayee("A", "张三", "110101199001010011");
    AddPayee("B", "李四", "110101199001010022");
    auto items = makeCom<TQWT_YKYJ_Jcfy6wItems>();
    // GONE has no payee and must leave no row or gap. B stands before A, unlike the order in which
    // the payees were added, so the rows show that the export follows the list.
    for (auto [id, sfkc] : std::vector<std::pair<std::string, int>>{{"B", 0}, {"GONE", 1}, {"A", 1}}) {
        auto item = makeCom<TQWT_YKTJ_Jcfy6wItem>();
        item->SetNSRID(id);
        item->SetSFKC(sfkc);
        items->AddItem(item.get());
    }
    auto manager = makeCom<TQWT_YKYJ_Jcfy6wManager>();
    const std::string file = folder.file("export.xlsx");
    ASSERT_EQ(manager->ExportFile(items.get(), file, nullptr), 0) << ErrorText(manager.get());
    const Sheet rows = ReadSheet(file, 5);
    // One header row plus B and A. It must hold before the cells below are indexed.
    ASSERT_EQ(rows.size(), 3u);
    // No asterisks here, and 国籍(地区) comes fourth, which moves the choice to index 4; in the import
    // template it is at index 3.
    EXPECT_EQ(rows[0], (std::vector<std::string>{"姓名", "证件类型", "证件号码", "国籍(地区)",
                                                 "是否确认享受扣除6万元减除费用"}));
    const std::string id = DocumentTypeName("201");
    EXPECT_EQ(rows[1][0], "李四");
    EXPECT_EQ(rows[1][1], id);
    EXPECT_EQ(rows[1][2], "110101199001010022");
    EXPECT_EQ(rows[1][4], "否");
    EXPECT_EQ(rows[2][0], "张三");
    EXPECT_EQ(rows[2][4], "是");

    auto empty = makeCom<TQWT_YKYJ_Jcfy6wItems>();
    EXPECT_EQ(manager->ExportFile(empty.get(), file, nullptr), -1);
    EXPECT_EQ(ErrorText(manager.get()), "参数异常，待导出数据列表为空");

    // A name no document can hold (stray bytes here) stops the export, naming its cell.
    a->SetXM("张\xFF\xFE三");
    const std::string refused = folder.file("refused.xlsx");
    EXPECT_EQ(manager->ExportFile(items.get(), refused, nullptr), -1);
    // 张三 is the second item written, so below the header his name is in row 3, column 1, both
    // counted from 1. The skipped GONE takes no row number.
    EXPECT_NE(ErrorText(manager.get()).find(Format(kUnwritableCellText, 3, 1)), std::string::npos)
        << ErrorText(manager.get());
    // The export uses a file name not used before, so this proves that a refused export leaves no
    // file behind.
    EXPECT_FALSE(fs::exists(refused));
}

TEST(Jcfy6wExcelTest, TheImportTemplateIsCopiedOverTheTarget) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    Folder folder;
    auto manager = makeCom<TQWT_YKYJ_Jcfy6wManager>();
    // An empty target answers -1 without any error text, unlike the failed copy at the end of this
    // test, which reports a message.
    EXPECT_EQ(manager->ExportTemplate("", nullptr), -1);
    EXPECT_EQ(ErrorText(manager.get()), "");

    const std::string target = folder.file("模板.xlsx");
    std::ofstream(target) << "an older file";
    ASSERT_EQ(manager->ExportTemplate(target, nullptr), 0) << ErrorText(manager.get());
    // Mode 0600 lets only the owner read and write the copy.
    EXPECT_EQ(qwt::test::fileMode(target), 0600);
    const Sheet rows = ReadSheet(target, 4);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0], kHeader);
    // The file that was there is kept beside it.
    std::ifstream older(folder.file("模板.old.xlsx"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(older), {}), "an older file");

    // The missing parent folders are not created; the copy fails with the general download
    // message.
    EXPECT_EQ(manager->ExportTemplate(folder.file("no/such/folder/模板.xlsx"), nullptr), -1);
    EXPECT_EQ(ErrorText(manager.get()), "减除费用扣除确认导入模板下载失败，请重试！");
}

}  // namespace jcfy6w_excel_cases
}  // namespace qwt::wagetax::test
