// The base item manager's spreadsheet import and export: a workbook (.xlsx, and the legacy .xls
// when python3 with xlwt is at hand) with good rows, refused rows and a repeated payee, each
// refused row named with its sheet row and reason; the export of the accepted and of the refused
// records read back by a second reader (python3 with openpyxl).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <nlohmann/json.hpp>

#include "kernel/bo/items.h"
#include "kernel/getters.h"
#include "kernel/rtl/text.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/excelcolumns.h"
#include "kernel/rtl/text.h"
#include "nonres/core/managers/base.h"
#include "nonres/core/records/taxitem_wages.h"
#include "nonres/core/schema.h"
#include "nonres/core/tests/support/fjmmapping.h"
#include "nonres/core/tests/support/wagemanager.h"
#include "nonres/core/tests/support/nrenv.h"
#include "platform/hostsvc/excel/workbook.h"
#include "wagetax/core/tests/support/python.h"

namespace qwt::nonres::test {
namespace fjm_import {  // named: batched compilation puts other files beside this one

namespace fs = std::filesystem;
using wagetax::test::PythonWith;
using wagetax::test::RunPythonScript;

// A wage record whose figures are the sheet's: the manager's import is under test, not the tax.
class ImportedWage : public TQWT_FJM_TaxItemWJRZCGZXJ {
    QWT_CLASS_NAME(ImportedWage)
public:
    std::int32_t CalcTax_HS(const std::string&) override { return 0; }
    std::int32_t Verify(const std::string&) override { return 0; }
};

ComPtr<IQWT_FJM_TaxItem> makeImportedWage() {
    auto r = makeCom<ImportedWage>();
    return ComPtr<IQWT_FJM_TaxItem>(static_cast<IQWT_FJM_TaxItem*>(r.get()));
}

ComPtr<StandInWageManager> newImportManager() {
    return makeCom<StandInWageManager>(&makeImportedWage,
                                       std::vector<StandInColumn>{{"姓名", "XM", 0, true},
                                                                  {"证件类型", "ZZLX", 0, true},
                                                                  {"证件号码", "ZZHM", 0, true},
                                                                  {"收入额", "SRE", 2, true},
                                                                  {"备注", "BZ", 0, false}});
}

using Sheet = std::vector<std::vector<std::string>>;

class NonresImportTest : public ::testing::Test {
protected:
    void SetUp() override {
        QWT_REQUIRE_NRENV();
        dir_ = fs::temp_directory_path() / ("qwt_fjm_import_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        auto register_ = WtEnv::get().payees();
        ASSERT_TRUE(register_);
        if (!register_->IsInitialized()) register_->Init("", 0);
        register_->GetNsrItems(loaded_);
        ASSERT_TRUE(loaded_);
        GetCodeDict(&ICodeDictService::GetZZLXCodeDict)->GetNameByCode(kPassport, passportName_);
        ASSERT_FALSE(passportName_.empty());
        for (const char* id : {"A", "B", "C", "E"}) payee(id, std::string(id) == "C" ? 2 : 0);
        manager_ = newImportManager();
        ASSERT_EQ(manager_->Init(), 0);
        manager_->NewTaxItems(items_);
        manager_->NewTaxItems(failed_);
    }
    void TearDown() override {
        for (auto it = added_.rbegin(); it != added_.rend(); ++it) {
            const int at = loaded_ ? loaded_->IndexOfNSRID(*it) : -1;
            if (at >= 0) loaded_->Delete(at);
        }
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    static constexpr const char* kPassport = "208";
    static std::string number(const std::string& id) { return "PX" + std::to_string(7000 + id[0]); }
    void payee(const std::string& id, std::int32_t sbfs) {
        auto p = NewPayee("FJM_" + id, "外" + id, "", kPassport, number(id));
        p->SetRZSGLX(10);
        p->SetNSRZT(0);
        p->SetSBFS(sbfs);
        p->SetGJ("840");
        const int at = loaded_->IndexOfNSRID("FJM_" + id);
        if (at >= 0) loaded_->Delete(at);
        loaded_->AddNsr(p.get());
        added_.push_back("FJM_" + id);
    }
    std::vector<std::string> row(const std::string& id, const std::string& sre) {
        return {"外" + id, passportName_, number(id), sre, ""};
    }
    // The sheet: a title, the header, then the data rows (sheet rows 3 onwards, counted from 1).
    Sheet sheet() {
        return {{"外籍人员正常工资薪金"},
                {"*姓名", "*证件类型", "*证件号码", "*收入额", "备注"},
                row("A", "100"),
                row("B", "abc"),
                row("A", "200"),
                row("C", "50"),
                {"外D", passportName_, "PX0000", "60", ""},
                {},
                row("E", "300.456")};
    }
    fs::path xlsx(const Sheet& s) {
        auto wb = excel::Workbook::createEmpty();
        auto ws = wb->sheet(0);
        for (std::size_t r = 0; r < s.size(); ++r)
            for (std::size_t c = 0; c < s[r].size(); ++c)
                if (!s[r][c].empty()) wb->setValue(*ws, static_cast<int>(c), static_cast<int>(r), s[r][c]);
        const fs::path file = dir_ / "in.xlsx";
        wb->saveAs(file.string());
        return file;
    }
    ComPtr<IExcelColumnInfoItems> mapping() {
        return NewMapping({{"XM", "姓名", "*姓名"},
                           {"ZZLX", "证件类型", "*证件类型"},
                           {"ZZHM", "证件号码", "*证件号码"},
                           {"SRE", "收入额", "*收入额"},
                           {"BZ", "备注", "备注"}});
    }
    static std::vector<std::string> payeesOf(IQWT_FJM_TaxItems* list) {
        std::vector<std::string> out;
        for (int i = 0; i < list->GetCount(); ++i) {
            ComPtr<IQWT_FJM_TaxItem> r;
            list->GetTaxItem(i, r);
            std::string id;
            r->GetNSRID(id);
            out.push_back(id);
        }
        return out;
    }
    // Each refused record as "row|reason" of its first message.
    static std::vector<std::string> refusals(IQWT_FJM_TaxItems* list) {
        std::vector<std::string> out;
        for (int i = 0; i < list->GetCount(); ++i) {
            ComPtr<IQWT_FJM_TaxItem> r;
            list->GetTaxItem(i, r);
            const auto m = messages(r.get());
            if (m.empty()) {
                out.push_back("?");
                continue;
            }
            // The record's own checks keep the row as text, the import's as a number.
            const auto& row = m[0]["RowId"];
            out.push_back((row.is_string() ? row.get<std::string>() : row.dump()) + "|" +
                          m[0].value("ErrorMsg", std::string()));
        }
        return out;
    }
    std::string errorText() {
        ComPtr<IErrorInfo> e;
        manager_->GetErrorInfo(e);
        std::string text;
        e->GetErrorMsg(text);
        return text;
    }
    void expectOutcome() {
        EXPECT_EQ(payeesOf(items_.get()), (std::vector<std::string>{"FJM_E"}));
        ASSERT_EQ(items_->GetCount(), 1);
        ComPtr<IQWT_FJM_TaxItem> e;
        items_->GetTaxItem(0, e);
        EXPECT_EQ(e->GetSRE(), money("300.46"));
        // Both rows of payee A are refused as duplicates, each under its own sheet row.
        EXPECT_EQ(refusals(failed_.get()),
                  (std::vector<std::string>{"3|模板中该人员存在多条数据，请检查后重新导入。", "4|数据格式不正确",
                                            "5|模板中该人员存在多条数据，请检查后重新导入。",
                                            "6|申报方式为\"汇总申报\"的人员不允许填写非居民所得",
                                            "7|当前企业没有证件号码为[PX0000]的人员信息，请检查。"}));
        // The per-row list names the accepted record's payee on its own line only.
        std::vector<std::string> lines = splitLines(rows_);
        ASSERT_GE(lines.size(), 9u);
        EXPECT_EQ(lines[8], "FJM_E");
        EXPECT_EQ(lines[2], "");
    }

    fs::path dir_;
    ComPtr<INsrItems> loaded_;
    std::vector<std::string> added_;
    std::string passportName_;
    ComPtr<StandInWageManager> manager_;
    ComPtr<IQWT_FJM_TaxItems> items_, failed_;
    std::string rows_;
};

TEST_F(NonresImportTest, AWorkbookGivesItsGoodRowsAndNamesEachRefusedRow) {
    ASSERT_EQ(manager_->ImportExcelObjects(xlsx(sheet()).string(), items_.get(), nullptr, rows_, mapping().get(),
                                           failed_.get()),
              0)
        << errorText();
    expectOutcome();

    // Re-importing takes exactly the refused rows again, and empties the refused list first.
    ASSERT_EQ(manager_->ImportExcelObjects(xlsx(sheet()).string(), items_.get(), nullptr, rows_, mapping().get(),
                                           failed_.get()),
              0);
    EXPECT_EQ(failed_->GetCount(), 5);
}

TEST_F(NonresImportTest, ASheetWithoutItsHeaderRowIsRefusedWithTheReason) {
    Sheet rows = sheet();
    rows.erase(rows.begin(), rows.begin() + 2);  // title and header gone
    EXPECT_EQ(manager_->ImportExcelObjects(xlsx(rows).string(), items_.get(), nullptr, rows_, mapping().get(),
                                           failed_.get()),
              -1);
    EXPECT_EQ(errorText(), "文件中未找到表头行（含有[证件类型][证件号码]的行），请保留导入模板的表头后重新导入。");
    EXPECT_EQ(items_->GetCount() + failed_->GetCount(), 0);
    // The amount limit itself is taken; past it the row is told with the range text.
    rows = {sheet()[1], row("A", "9999999999999.9999"), row("B", "10000000000000")};
    ASSERT_EQ(manager_->ImportExcelObjects(xlsx(rows).string(), items_.get(), nullptr, rows_, mapping().get(),
                                           failed_.get()),
              0)
        << errorText();
    EXPECT_EQ(payeesOf(items_.get()), (std::vector<std::string>{"FJM_A"}));
    EXPECT_EQ(refusals(failed_.get()), (std::vector<std::string>{"3|项目[收入额]数据超过了最大范围，请检查！"}));
}

TEST_F(NonresImportTest, ALegacyWorkbookImportsAlike) {
    const std::string python = PythonWith("xlwt");
    if (python.empty()) GTEST_SKIP() << "python3 with xlwt not found";
    nlohmann::json rows = sheet();
    const fs::path file = dir_ / "legacy.xls";
    const char* script = R"PY(
import json, sys, xlwt
rows = json.loads(open(sys.argv[1], encoding="utf-8").read())
wb = xlwt.Workbook(encoding="utf-8")
ws = wb.add_sheet("Sheet1")
for r, row in enumerate(rows):
    for c, v in enumerate(row):
        if v == "":
            continue
        try:
            ws.write(r, c, float(v))
        except ValueError:
            ws.write(r, c, v)
wb.save(sys.argv[2])
)PY";
    const fs::path json = dir_ / "rows.json";
    {
        std::ofstream out(json);
        out << rows.dump();
    }
    RunPythonScript(python, dir_, script, "'" + json.string() + "' '" + file.string() + "'");
    ASSERT_TRUE(fs::exists(file));
    ASSERT_EQ(manager_->ImportExcelObjects(file.string(), items_.get(), nullptr, rows_, mapping().get(), failed_.get()),
              0)
        << errorText();
    expectOutcome();
}

TEST_F(NonresImportTest, AFileThatIsNoTemplateOrLacksTheDocumentColumnsIsRefused) {
    auto partial = makeCom<Mapping>();
    auto e = makeCom<MappedColumn>();
    e->zdm = "XM";
    e->xtsbx = "姓名";
    e->caption = "*姓名";
    e->index = 0;
    partial->Add(static_cast<IExcelColumnInfoItem*>(e.get()));
    EXPECT_EQ(manager_->ImportExcelObjects(xlsx(sheet()).string(), items_.get(), nullptr, rows_,
                                           static_cast<IExcelColumnInfoItems*>(partial.get()), failed_.get()),
              -1);
    EXPECT_EQ(errorText(), "您选择的文件非系统模板，请下载系统导入模板进行信息填写。");
    EXPECT_EQ(manager_->ImportExcelObjects((dir_ / "missing.xlsx").string(), items_.get(), nullptr, rows_,
                                           mapping().get(), failed_.get()),
              -1);
    EXPECT_FALSE(errorText().empty());
}

// The first sheet of a workbook as openpyxl reads it; discarded without python3 and openpyxl.
nlohmann::json readBack(const fs::path& file) {
    static const std::string py = PythonWith("openpyxl");
    if (py.empty()) return nlohmann::json::value_t::discarded;
    const char* reader = R"PY(
import json, sys
import openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
json.dump([[c.value for c in row] for row in ws.iter_rows()], sys.stdout, ensure_ascii=False)
)PY";
    return nlohmann::json::parse(RunPythonScript(py, fs::temp_directory_path(), reader, "'" + file.string() + "'"),
                                 nullptr, false);
}

TEST_F(NonresImportTest, TheRecordsAndTheRefusedRowsExportAndReadBackWithTheSameValues) {
    ASSERT_EQ(manager_->ImportExcelObjects(xlsx(sheet()).string(), items_.get(), nullptr, rows_, mapping().get(),
                                           failed_.get()),
              0);
    ComPtr<IExportInfo> info;
    manager_->NewItemsExportInfo(info);
    ASSERT_TRUE(info);
    info->SetExportNumber(1);
    info->SetFileName((dir_ / "records.xlsx").string());
    info->SetExportItems(items_.get());
    ASSERT_EQ(manager_->ExportObjects(info.get(), nullptr), 0) << errorText();
    EXPECT_EQ(errorText(), "成功导出1条信息。");
    info->SetFileName((dir_ / "refused.xlsx").string());
    info->SetExportItems(failed_.get());
    ASSERT_EQ(manager_->ExportErrorObjects(info.get(), mapping().get(), nullptr), 0) << errorText();

    const auto records = readBack(dir_ / "records.xlsx");
    if (records.is_discarded()) GTEST_SKIP() << "python3 with openpyxl not found";
    ASSERT_GE(records.size(), 2u);
    EXPECT_EQ(records[0], (nlohmann::json{"姓名", "证件类型", "证件号码", "收入额", "备注"}));
    EXPECT_EQ(records[1][0], "外E");
    EXPECT_EQ(records[1][1], passportName_);
    EXPECT_EQ(records[1][2], number("E"));
    EXPECT_DOUBLE_EQ(records[1][3].get<double>(), 300.46);

    const auto refused = readBack(dir_ / "refused.xlsx");
    ASSERT_EQ(refused.size(), 6u);
    EXPECT_EQ(refused[0], (nlohmann::json{"错误详情", "*姓名", "*证件类型", "*证件号码", "*收入额", "备注"}));
    EXPECT_EQ(refused[2][0], "1、数据格式不正确;");
    EXPECT_EQ(refused[2][4], "abc");  // the cell as the sheet had it
    EXPECT_EQ(refused[5][3], "PX0000");
}

// An empty list exports nothing and says so.
TEST_F(NonresImportTest, AnEmptyListWritesNoFile) {
    ComPtr<IExportInfo> info;
    manager_->NewItemsExportInfo(info);
    info->SetExportNumber(1);
    info->SetFileName((dir_ / "none.xlsx").string());
    EXPECT_EQ(manager_->ExportObjects(info.get(), nullptr), -1);
    EXPECT_EQ(errorText(), "没有可处理的数据！");
    EXPECT_FALSE(fs::exists(dir_ / "none.xlsx"));
}

}  // namespace fjm_import
}  // namespace qwt::nonres::test
