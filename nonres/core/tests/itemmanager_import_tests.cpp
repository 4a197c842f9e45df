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
#include "kernel/intf/dicts_region.h"
#include "kernel/intf/excelcolumns.h"
#include "kernel/rtl/text.h"
#include "kernel/tests/support/tempfolder.h"
#include "nonres/core/managers/base.h"
#include "nonres/core/records/nonlabour.h"
#include "nonres/core/records/taxitem_once.h"
#include "nonres/core/records/taxitem_wages.h"
#include "nonres/core/schema.h"
#include "nonres/core/tests/support/fjmmapping.h"
#include "nonres/core/tests/support/wagemanager.h"
#include "nonres/core/tests/support/nrenv.h"
#include "platform/hostsvc/excel/workbook.h"
#include "testing/support/python.h"

namespace qwt::nonres::test {
namespace fjm_import {  // named: batched compilation puts other files beside this one

namespace fs = std::filesystem;
using testsupport::PythonWith;
using testsupport::RunPythonScript;

// A wage record whose figures are the sheet's: the manager's import is under test, not the tax.
class ImportedWage : public TQWT_FJM_TaxItemWJRZCGZXJ {
    QWT_CLASS_NAME(ImportedWage)
public:
    // Returning 0 without touching a field keeps the amounts as the sheet gave them, and a Verify
    // that passes keeps sparsely filled test records out of the refused list.
    std::int32_t CalcTax_HS(const std::string&) override { return 0; }
    std::int32_t Verify(const std::string&) override { return 0; }
};

ComPtr<IQWT_FJM_TaxItem> makeImportedWage() {
    auto r = makeCom<ImportedWage>();
    return ComPtr<IQWT_FJM_TaxItem>(static_cast<IQWT_FJM_TaxItem*>(r.get()));
}

// The columns flagged true are the ones the test sheet heads with an asterisk. The remark column
// has neither the flag nor the asterisk.
ComPtr<StandInWageManager> newImportManager() {
    return makeCom<StandInWageManager>(&makeImportedWage,
                                       std::vector<StandInColumn>{{"姓名", "XM", 0, true},
                                                                  {"证件类型", "ZZLX", 0, true},
                                                                  {"证件号码", "ZZHM", 0, true},
                                                                  {"收入额", "SRE", 2, true},
                                                                  {"备注", "BZ", 0, false}});
}

// Equity-incentive and property-transfer records whose figures are the sheet's: what goes out and
// comes back in is under test, not the tax.
class ImportedEquity : public TQWT_FJM_TaxItemGPQQXQSR {
    QWT_CLASS_NAME(ImportedEquity)
public:
    std::int32_t CalcTax_HS(const std::string&) override { return 0; }
    std::int32_t Verify(const std::string&) override { return 0; }
};
class ImportedTransfer : public TQWT_FJM_TaxItemCCZRSD {
    QWT_CLASS_NAME(ImportedTransfer)
public:
    std::int32_t CalcTax_HS(const std::string&) override { return 0; }
    std::int32_t Verify(const std::string&) override { return 0; }
};
// Each instance has the plain function type of a record maker, so &makeImported<ImportedEquity>
// can be handed to a manager directly.
template <class Record>
ComPtr<IQWT_FJM_TaxItem> makeImported() {
    auto r = makeCom<Record>();
    return ComPtr<IQWT_FJM_TaxItem>(static_cast<IQWT_FJM_TaxItem*>(r.get()));
}

using Sheet = std::vector<std::vector<std::string>>;

// The import looks payees up in the register's loaded list, which outlives a single test. SetUp
// therefore adds its own payees to that list and TearDown takes them out again.
class NonresImportTest : public ::testing::Test {
protected:
    void SetUp() override {
        QWT_REQUIRE_NRENV();
        auto register_ = TestEnv::get().payees();
        ASSERT_TRUE(register_);
        // The register is shared by the tests of the process, so only the first test to arrive
        // initialises it.
        if (!register_->IsInitialized()) register_->Init("", 0);
        register_->GetNsrItems(loaded_);
        ASSERT_TRUE(loaded_);
        // The sheet carries the document type by name, not by code. Taking the name from the
        // dictionary keeps the rows in step with what the import looks up.
        GetCodeDict(&ICodeDictService::GetZZLXCodeDict)->GetNameByCode(kPassport, passportName_);
        ASSERT_FALSE(passportName_.empty());
        // Payee C alone gets SBFS 2, the filing mode that the import refuses on sheet row 6.
        for (const char* id : {"A", "B", "C", "E"}) payee(id, std::string(id) == "C" ? 2 : 0);
        manager_ = newImportManager();
        ASSERT_EQ(manager_->Init(), 0);
        manager_->NewTaxItems(items_);
        manager_->NewTaxItems(failed_);
    }
    void TearDown() override {
        for (auto it = added_.rbegin(); it != added_.rend(); ++it) {
            // The position is looked up again for each id because every deletion shifts those
            // behind it. loaded_ is still null if SetUp ended early, and an id no longer in the
            // list is passed over.
            const int at = loaded_ ? loaded_->IndexOfNSRID(*it) : -1;
            if (at >= 0) loaded_->Delete(at);
        }
    }

    static constexpr const char* kPassport = "208";
    // Gives each payee its own number from the character code of its letter: "A" is 65, so PX7065,
    // and "E" gives PX7069. PX0000 in the sheet therefore belongs to nobody here.
    static std::string number(const std::string& id) { return "PX" + std::to_string(7000 + id[0]); }
    void payee(const std::string& id, std::int32_t sbfs) {
        auto p = NewPayee("FJM_" + id, "外" + id, "", kPassport, number(id));
        p->SetRZSGLX(10);
        p->SetNSRZT(0);
        p->SetSBFS(sbfs);
        p->SetGJ("840");
        // An entry left under the same id is replaced, so the list never holds two payees with one
        // id and the lookup finds the one set up here.
        const int at = loaded_->IndexOfNSRID("FJM_" + id);
        if (at >= 0) loaded_->Delete(at);
        loaded_->AddNsr(p.get());
        added_.push_back("FJM_" + id);
    }
    // Cell order follows the header row of sheet(). The last cell, the remark, stays empty.
    std::vector<std::string> row(const std::string& id, const std::string& sre) {
        return {"外" + id, passportName_, number(id), sre, ""};
    }
    // The sheet: a title, the header, then the data rows (sheet rows 3 onwards, counted from 1).
    Sheet sheet() {
        // Counted from 1, A stands on rows 3 and 5, B on 4, C on 6, the unknown D on 7 and E on 9.
        // Row 8 is blank and must end up in neither list, yet it still counts, or E's row number
        // would be off by one.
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
        // Empty texts are not written, so those cells are truly absent from the file, as in a
        // sheet a user left blank. The file name is fixed, so each call replaces the previous
        // workbook.
        for (std::size_t r = 0; r < s.size(); ++r)
            for (std::size_t c = 0; c < s[r].size(); ++c)
                if (!s[r][c].empty()) wb->setValue(*ws, static_cast<int>(c), static_cast<int>(r), s[r][c]);
        const fs::path file = dir_ / "in.xlsx";
        wb->saveAs(file.string());
        return file;
    }
    // Ties a property to its plain heading and to the heading as the sheet shows it. The third
    // text must carry the asterisk exactly where the sheet does.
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
                // Keeps a refused record without a message visible in the comparison instead of
                // dropping it and shifting the rest.
                out.push_back("?");
                continue;
            }
            // The record's own checks keep the row as text, the import's as a number.
            const auto& row = m[0]["RowId"];
            // dump() would put quotes around a text row number, so text is taken as it is and only
            // a number is dumped. Both forms then compare as "3|reason".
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
    // Shared by the .xlsx and .xls tests, so both formats are held to one result. A failed ASSERT
    // leaves only this helper, not the calling test.
    void expectOutcome() {
        EXPECT_EQ(payeesOf(items_.get()), (std::vector<std::string>{"FJM_E"}));
        ASSERT_EQ(items_->GetCount(), 1);
        ComPtr<IQWT_FJM_TaxItem> e;
        items_->GetTaxItem(0, e);
        // The sheet says 300.456; the amount column keeps two decimals.
        EXPECT_EQ(e->GetSRE(), money("300.46"));
        // Both rows of payee A are refused as duplicates, each under its own sheet row.
        EXPECT_EQ(refusals(failed_.get()),
                  (std::vector<std::string>{"3|模板中该人员存在多条数据，请检查后重新导入。", "4|数据格式不正确",
                                            "5|模板中该人员存在多条数据，请检查后重新导入。",
                                            "6|申报方式为\"汇总申报\"的人员不允许填写非居民所得",
                                            "7|当前企业没有证件号码为[PX0000]的人员信息，请检查。"}));
        // The per-row list names the accepted record's payee on its own line only.
        std::vector<std::string> lines = splitLines(rows_);
        // One line per sheet row, so index 8 is row 9, where E stands, and index 2 is the first
        // row of A, which was refused and stays blank. The size check guards the indexing.
        ASSERT_GE(lines.size(), 9u);
        EXPECT_EQ(lines[8], "FJM_E");
        EXPECT_EQ(lines[2], "");
    }

    // Declared before dir_ because dir_ is initialised from it, and members are initialised in
    // order of declaration.
    qwt::test::TempFolder tmp_{"qwt_fjm_import_"};
    fs::path dir_ = tmp_.path();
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
    // Five refused rows again, not ten, so the list was emptied before it was filled.
    EXPECT_EQ(failed_->GetCount(), 5);
}

TEST_F(NonresImportTest, ASheetWithoutItsHeaderRowIsRefusedWithTheReason) {
    Sheet rows = sheet();
    // The first remaining row is now A's data. Without a header the columns cannot be matched, so
    // the import refuses the file as a whole rather than row by row.
    rows.erase(rows.begin(), rows.begin() + 2);  // title and header gone
    EXPECT_EQ(manager_->ImportExcelObjects(xlsx(rows).string(), items_.get(), nullptr, rows_, mapping().get(),
                                           failed_.get()),
              -1);
    EXPECT_EQ(errorText(), "文件中未找到表头行（含有[证件类型][证件号码]的行），请保留导入模板的表头后重新导入。");
    // The refusal comes before any data row is read, so neither list receives a record.
    EXPECT_EQ(items_->GetCount() + failed_->GetCount(), 0);
    // The amount limit itself is taken; past it the row is told with the range text.
    rows = {sheet()[1], row("A", "9999999999999.9999"), row("B", "10000000000000")};
    // This sheet has no title line, only the header and two data rows, and is accepted: the header
    // is searched for and not expected on a fixed row.
    ASSERT_EQ(manager_->ImportExcelObjects(xlsx(rows).string(), items_.get(), nullptr, rows_, mapping().get(),
                                           failed_.get()),
              0)
        << errorText();
    EXPECT_EQ(payeesOf(items_.get()), (std::vector<std::string>{"FJM_A"}));
    // With the header on row 1, B is on row 3. Its amount is one step past the limit, and the
    // message names the column.
    EXPECT_EQ(refusals(failed_.get()), (std::vector<std::string>{"3|项目[收入额]数据超过了最大范围，请检查！"}));
}

TEST_F(NonresImportTest, ALegacyWorkbookImportsAlike) {
    const std::string python = PythonWith("xlwt");
    if (python.empty()) GTEST_SKIP() << "python3 with xlwt not found";
    // The nested lists become a JSON array of rows, with the blank row as an empty array, so the
    // row numbers survive the trip through Python.
    nlohmann::json rows = sheet();
    const fs::path file = dir_ / "legacy.xls";
    // Any text that reads as a number is written as a numeric cell, so the amounts 100 and 300.456
    // arrive as numbers while "abc" and the document numbers stay text. The import must give the
    // same outcome for them.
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
        // The inner block closes the stream, which writes the text out, before Python opens the
        // file.
        std::ofstream out(json);
        out << rows.dump();
    }
    RunPythonScript(python, dir_, script, "'" + json.string() + "' '" + file.string() + "'");
    // Tells a script that produced no workbook apart from an import that fails on one.
    ASSERT_TRUE(fs::exists(file));
    ASSERT_EQ(manager_->ImportExcelObjects(file.string(), items_.get(), nullptr, rows_, mapping().get(), failed_.get()),
              0)
        << errorText();
    expectOutcome();
}

TEST_F(NonresImportTest, AFileThatIsNoTemplateOrLacksTheDocumentColumnsIsRefused) {
    // A mapping with the name column alone. Without document type and number no payee can be
    // identified, so the import treats the file as no template although its sheet is complete.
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
    // Here the mapping is complete and the file does not exist. The test asks only that some
    // reason is given, not for its wording.
    EXPECT_EQ(manager_->ImportExcelObjects((dir_ / "missing.xlsx").string(), items_.get(), nullptr, rows_,
                                           mapping().get(), failed_.get()),
              -1);
    EXPECT_FALSE(errorText().empty());
}

// The first sheet of a workbook as openpyxl reads it; discarded without python3 and openpyxl.
nlohmann::json readBack(const fs::path& file) {
    // Looked up once per process and remembered, as finding an interpreter with the module means
    // starting Python.
    static const std::string py = PythonWith("openpyxl");
    if (py.empty()) return nlohmann::json::value_t::discarded;
    // Prints the sheet as a list of rows. An empty cell becomes null, and a numeric cell stays a
    // number, so a test can tell an amount from its text.
    const char* reader = R"PY(
import json, sys
import openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
json.dump([[c.value for c in row] for row in ws.iter_rows()], sys.stdout, ensure_ascii=False)
)PY";
    // The last argument turns exceptions off: output that is not JSON gives a discarded value,
    // which callers can ask about, instead of throwing through the test.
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
    // After the import above, this list holds E alone, which is the one record the success message
    // counts.
    info->SetExportItems(items_.get());
    ASSERT_EQ(manager_->ExportObjects(info.get(), nullptr), 0) << errorText();
    // The outcome text is also set on success, so it is not by itself a sign of failure; the
    // return value decides.
    EXPECT_EQ(errorText(), "成功导出1条信息。");
    info->SetFileName((dir_ / "refused.xlsx").string());
    info->SetExportItems(failed_.get());
    // Takes the import mapping as well, so the refused rows go out under the headings of the sheet
    // they came from and can be corrected and imported again.
    ASSERT_EQ(manager_->ExportErrorObjects(info.get(), mapping().get(), nullptr), 0) << errorText();

    const auto records = readBack(dir_ / "records.xlsx");
    // Only the look inside the files needs Python; the checks on the export calls above have
    // already run at this point.
    if (records.is_discarded()) GTEST_SKIP() << "python3 with openpyxl not found";
    ASSERT_GE(records.size(), 2u);
    // The plain column captions of the manager, without the asterisks of the import sheet.
    EXPECT_EQ(records[0], (nlohmann::json{"姓名", "证件类型", "证件号码", "收入额", "备注"}));
    EXPECT_EQ(records[1][0], "外E");
    EXPECT_EQ(records[1][1], passportName_);
    EXPECT_EQ(records[1][2], number("E"));
    // Read as a number, so the amount was written as a numeric cell and not as text.
    EXPECT_DOUBLE_EQ(records[1][3].get<double>(), 300.46);

    const auto refused = readBack(dir_ / "refused.xlsx");
    // The header and the five refused rows in sheet order: index 2 is sheet row 4 (B) and index 5
    // is sheet row 7 (D).
    ASSERT_EQ(refused.size(), 6u);
    // The reason column goes in front, which moves the others one to the right: the amount is at
    // index 4 and the document number at index 3.
    EXPECT_EQ(refused[0], (nlohmann::json{"错误详情", "*姓名", "*证件类型", "*证件号码", "*收入额", "备注"}));
    EXPECT_EQ(refused[2][0], "1、【收入额】：数据格式不正确;");  // named as the result grid names it
    EXPECT_EQ(refused[2][4], "abc");  // the cell as the sheet had it
    EXPECT_EQ(refused[5][3], "PX0000");
}

// Every column whose shown text is not its stored value (the formula's name, a month count, 是/否,
// a rate an amount column shows with "%") goes out as shown and comes back in as stored.
TEST_F(NonresImportTest, AnExportedWorkbookImportsAgainUnchanged) {
    // One record type with the columns it exports and the values to send through. Adding a case
    // needs no change to the loop below.
    struct Kind {
        const char* what;
        FJMItemMaker maker;
        std::vector<StandInColumn> columns;
        // The values of payees A and E, by property.
        std::vector<std::tuple<const char*, const char*, const char*>> values;
    };
    // Columns each kind needs: document type and number let the import find the payee again, and
    // the others give the name and an amount.
    const std::vector<StandInColumn> keys = {{"姓名", "XM", 0, false}, {"证件类型", "ZZLX", 0, true},
                                             {"证件号码", "ZZHM", 0, true}, {"收入额", "SRE", 2, false}};
    auto with = [&keys](std::vector<StandInColumn> more) {
        auto all = keys;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    // Values are picked where the shown text differs from the stored one. GDYFS 13, for instance,
    // is shown as "12个月以上" and has to come back as 13.
    const Kind kinds[] = {
        {"equity incentive", &makeImported<ImportedEquity>,
         with({{"适用公式", "SYGS", 0, false}, {"规定月份数", "GDYFS", 0, false}, {"税率", "SL", 2, false}}),
         {{"SYGS", "3", "0"}, {"GDYFS", "3", "13"}, {"SL", "20.00", "3.50"}, {"SRE", "1000.00", "2500.50"}}},
        {"property transfer", &makeImported<ImportedTransfer>, with({{"是否提供财产原值凭证", "SFTGCCYZPZ", 0, false}}),
         {{"SFTGCCYZPZ", "1", "0"}, {"SRE", "300.00", "400.00"}}},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.what);
        // A manager per kind, because the record maker and the columns are fixed when it is made.
        auto m = makeCom<StandInWageManager>(kind.maker, kind.columns);
        ASSERT_EQ(m->Init(), 0);
        ComPtr<IQWT_FJM_TaxItems> out, in, refused;
        m->NewTaxItems(out);
        m->NewTaxItems(in);
        m->NewTaxItems(refused);
        for (const char* id : {"A", "E"}) {
            ComPtr<IQWT_FJM_TaxItem> r;
            ASSERT_EQ(m->NewTaxItem(r, ""), 0);
            // Taking the payee from the register gives the record the same document number the
            // import will search by, so each row leads back to the payee it came from.
            ComPtr<INsrItem> p;
            loaded_->GetNsrItemByNSRID(std::string("FJM_") + id, p);
            r->SetNsr(p.get());
            r->SetNSRID(std::string("FJM_") + id);
            r->SetXM(std::string("外") + id);
            r->SetZZLX(kPassport);
            r->SetZZHM(number(id));
            // Going by property name lets one loop fill any record type. The letter of the id
            // picks the value of the pair.
            for (const auto& [prop, a, e] : kind.values) r->SetPropValueByName(prop, *id == 'A' ? a : e);
            out->AddTaxItem(r.get());
        }
        ComPtr<IExportInfo> info;
        m->NewItemsExportInfo(info);
        info->SetExportNumber(1);
        const fs::path file = dir_ / (std::string(kind.what) + ".xlsx");
        info->SetFileName(file.string());
        info->SetExportItems(out.get());
        ASSERT_EQ(m->ExportObjects(info.get(), nullptr), 0);

        // The exported headings are the plain captions, so both heading texts are the same here,
        // and the index is the column's place in the export.
        auto mapping = makeCom<Mapping>();
        for (std::size_t c = 0; c < kind.columns.size(); ++c) {
            auto e = makeCom<MappedColumn>();
            e->zdm = kind.columns[c].prop;
            e->xtsbx = kind.columns[c].caption;
            e->caption = kind.columns[c].caption;
            e->index = static_cast<std::int32_t>(c);
            mapping->Add(static_cast<IExcelColumnInfoItem*>(e.get()));
        }
        std::string rows;
        ASSERT_EQ(m->ImportExcelObjects(file.string(), in.get(), nullptr, rows,
                                        static_cast<IExcelColumnInfoItems*>(mapping.get()), refused.get()),
                  0);
        // Comparing with an empty list rather than checking a count prints the row and reason when
        // a record is refused.
        EXPECT_EQ(refusals(refused.get()), std::vector<std::string>{});
        ASSERT_EQ(in->GetCount(), 2);
        for (int i = 0; i < 2; ++i) {
            // Records are compared by position, so the export and the import must both keep the
            // order of the list.
            ComPtr<IQWT_FJM_TaxItem> sent, back;
            out->GetTaxItem(i, sent);
            in->GetTaxItem(i, back);
            for (const auto& [prop, a, e] : kind.values) {
                std::string before, after, shown;
                sent->GetPropValueByName(prop, before);
                back->GetPropValueByName(prop, after);
                m->GetTextByPropName(sent.get(), prop, shown);
                // Compares the stored texts of both records, so the test does not depend on how a
                // value was typed above. The shown text is there only to explain a failure.
                EXPECT_EQ(after, before) << prop << " shown as " << shown;
            }
        }
    }
}

// A typed or imported text into the stored value, column by column; a text that cannot be stored
// raises with the reason (the import puts it on the row).
TEST_F(NonresImportTest, ShownTextsAreStoredAsTheirValues) {
    // BZ and WYID are borrowed as a yes/no and a percentage column. The number after the property
    // sets the kind of column, so the same BZ that is a plain remark elsewhere turns 是 into 1
    // here.
    auto m = makeCom<StandInWageManager>(&makeImported<ImportedEquity>,
                                         std::vector<StandInColumn>{{"证件类型", "ZZLX", 0, false},
                                                                    {"适用公式", "SYGS", 0, false},
                                                                    {"所得月份", "SDYF", 0, false},
                                                                    {"减除费用", "JCFY", 2, false},
                                                                    {"所得期间起", "QSRQ", 6, false},
                                                                    {"是否", "BZ", 11, false},
                                                                    {"比例", "WYID", 10, false},
                                                                    {"规定月份数", "GDYFS", 0, false}});
    ASSERT_EQ(m->Init(), 0);
    // The name of formula 3 comes from the dictionary, and the cases try both that name and the
    // bare code, which are to be stored alike.
    std::string formula3;
    GetCodeDict(&ICodeDictService::GetSYGSCodeDict)->GetNameByCode("3", formula3);
    ASSERT_FALSE(formula3.empty());
    struct Case {
        const char* caption;
        std::string text;
        const char* prop;
        const char* stored;  // or the message raised
    } cases[] = {
        {"证件类型", passportName_, "ZZLX", "208"},
        {"证件类型", "火星证", "ZZLX", "[火星证]为不支持的证件类型。"},
        {"适用公式", formula3, "SYGS", "3"},
        {"适用公式", "3", "SYGS", "3"},
        {"适用公式", "公式(9)", "SYGS", "[公式(9)]为不支持的适用公式。"},
        {"所得月份", "2024年01月", "SDYF", "202401"},
        {"所得月份", "202402", "SDYF", "202402"},
        {"所得月份", "2024年1月", "SDYF", "[2024年1月]不是正确的月份数据格式。"},
        {"减除费用", "不减除", "JCFY", "0.00"},
        {"减除费用", "5000", "JCFY", "5000.00"},
        {"所得期间起", "20240105", "QSRQ", "2024-01-05"},
        {"是否", "是", "BZ", "1"},
        {"是否", "true", "BZ", "1"},
        {"是否", "否", "BZ", "0"},
        {"比例", "50%", "WYID", "50"},
        {"规定月份数", "12个月以上", "GDYFS", "13"},
        {"规定月份数", "3个月", "GDYFS", "3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.caption) + " " + c.text);
        ComPtr<IQWT_FJM_TaxItem> r;
        // A new record for each case, so a value stored by an earlier case cannot pass for the
        // result of this one.
        ASSERT_EQ(m->NewTaxItem(r, ""), 0);
        std::string raised, stored;
        // If the text is refused, the exception skips the read, so either raised or stored is
        // filled and one comparison serves both kinds of case.
        try {
            m->SetTextByCaption(r.get(), c.caption, c.text);
            r->GetPropValueByName(c.prop, stored);
            // Keeps the ten characters of the date, such as 2024-01-05, and drops whatever
            // follows.
            if (std::string(c.prop) == "QSRQ") stored = stored.substr(0, 10);
        } catch (const std::exception& e) {
            raised = e.what();
        }
        // A case that should store a value but raises shows its message in the failure output.
        EXPECT_EQ(raised.empty() ? stored : raised, c.stored);
    }
}

// An empty list exports nothing and says so.
// A row whose document type and number join to a collective payee's id stands for that payee,
// whatever the register holds under the document; a number one letter off is the register's.
TEST_F(NonresImportTest, ARowOfACollectivePayeesDocumentStandsForTheCollectivePayee) {
    std::string collective, specialName, collectiveName;
    auto dict = GetCodeDict(&ICodeDictService::GetZZLXCodeDict);
    // The collective payee's id is a document type and number joined by an underscore. Splitting
    // it at the first underscore gives the two cells a sheet row needs to name that payee.
    dict->GetNCXYSKey(collective);
    dict->GetNCXYSMC(collectiveName);
    const std::string type = collective.substr(0, collective.find('_'));
    const std::string number = collective.substr(collective.find('_') + 1);
    dict->GetNameByCode(type, specialName);
    ASSERT_FALSE(specialName.empty());
    std::string near = number;
    // Changes only the last character, and always to a different one: "1" becomes "2", anything
    // else becomes "1". The length stays the same, so only an exact comparison tells the two
    // numbers apart.
    near.back() = near.back() == '1' ? '2' : '1';
    // FJM_N is registered under exactly the collective document and FJM_M under the near one. The
    // first row must pass FJM_N by, while the second must still reach FJM_M.
    for (const auto& [id, document] : {std::pair{"FJM_N", number}, std::pair{"FJM_M", near}}) {
        auto p = NewPayee(id, "外" + std::string(id), "", type, document);
        p->SetRZSGLX(10);
        p->SetNSRZT(0);
        p->SetGJ("840");
        loaded_->AddNsr(p.get());
        // Remembered so that TearDown removes it. Left in the list, a payee under the collective
        // document could affect later tests.
        added_.push_back(id);
    }
    const Sheet rows = {sheet()[1], {"外N", specialName, number, "100", ""}, {"外M", specialName, near, "100", ""}};
    ASSERT_EQ(manager_->ImportExcelObjects(xlsx(rows).string(), items_.get(), nullptr, rows_, mapping().get(),
                                           failed_.get()),
              0)
        << errorText();
    EXPECT_EQ(refusals(failed_.get()), std::vector<std::string>{});
    EXPECT_EQ(payeesOf(items_.get()), (std::vector<std::string>{collective, "FJM_M"}));
    ASSERT_EQ(items_->GetCount(), 2);
    ComPtr<IQWT_FJM_TaxItem> first;
    items_->GetTaxItem(0, first);
    std::string name;
    first->GetXM(name);
    // The sheet and the register both call this person 外N, so the collective name shows that the
    // whole payee was replaced and not just the id.
    EXPECT_EQ(name, collectiveName);
}

TEST_F(NonresImportTest, AnEmptyListWritesNoFile) {
    ComPtr<IExportInfo> info;
    manager_->NewItemsExportInfo(info);
    info->SetExportNumber(1);
    info->SetFileName((dir_ / "none.xlsx").string());
    // No list was set on the export info at all. The refusal comes before the workbook is created,
    // so no empty file is left for the user to find.
    EXPECT_EQ(manager_->ExportObjects(info.get(), nullptr), -1);
    EXPECT_EQ(errorText(), "没有可处理的数据！");
    EXPECT_FALSE(fs::exists(dir_ / "none.xlsx"));
}

}  // namespace fjm_import
}  // namespace qwt::nonres::test
