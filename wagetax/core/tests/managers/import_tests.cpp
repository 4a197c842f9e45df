// The item managers' spreadsheet import: header detection, conversion and checks of each row,
// duplicates, re-import of the rejected rows, the sheet caps, the legacy format, and the import
// templates of the program folder read back by a second reader.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include "kernel/info/columns.h"
#include "kernel/intf/servicefactory.h"
#include "kernel/intf/uiservice.h"
#include "kernel/tests/support/tempfolder.h"
#include "kernel/tests/support/test_host.h"
#include "kernel/tests/support/files.h"
#include "platform/hostsvc/excel/workbook.h"
#include "testing/support/checks.h"
#include "testing/support/env.h"
#include "testing/support/progress.h"
#include "testing/support/python.h"
#include "testing/support/workbooks.h"
#include "wagetax/core/records/category_manager.h"
#include "wagetax/core/records/declare_info.h"
#include "wagetax/core/records/taxitems.h"
#include "wagetax/core/tests/managers/mgrfixture.h"
#include "wagetax/core/tests/support/importmap.h"
#include "wagetax/core/tests/support/taxitems.h"
#include "wagetax/core/tools/import_templates.h"

namespace qwt::wagetax::test {

using qwt::testsupport::entries;
using qwt::testsupport::Entry;
using qwt::testsupport::messages;
using qwt::testsupport::money;
using qwt::testsupport::NewPayee;
using qwt::testsupport::PythonWith;
using qwt::testsupport::RecordingProgressView;
using qwt::testsupport::RunPythonScript;
using qwt::testsupport::StoreFormulaWithoutResult;
using qwt::testsupport::TestEnv;

namespace import_cases {  // named: batched compilation puts other files beside this one

namespace fs = std::filesystem;

// A wage-like record that also carries a share price and the annuity's receipt mode, properties
// the plain test record lacks.
class ImportRecord : public TTestTaxItem {
public:
    // The two extra names are answered here and every other name goes on to the plain record. The
    // three overrides must agree on the split, or a property would be reported as present and then
    // read from the wrong place.
    bool HasProperty(const std::string& name) override { return extra(name) || TTestTaxItem::HasProperty(name); }
    void SetPropValueByName(const std::string& name, const std::string& value) override {
        if (extra(name)) extras[name] = value;
        else TTestTaxItem::SetPropValueByName(name, value);
    }
    void GetPropValueByName(const std::string& name, std::string& out) override {
        // Reading a name that was never set gives an empty string, since the map adds the missing
        // entry.
        if (extra(name)) out = extras[name];
        else TTestTaxItem::GetPropValueByName(name, out);
    }
    // The values stay as the text the import handed over, so a test can see the number of
    // decimals, such as 1.2346 against 1.23.
    std::map<std::string, std::string> extras;

private:
    // A further property that the plain record lacks has to be named here before a column can be
    // imported into it.
    static bool extra(const std::string& name) { return name == "GPQQXQGPMGJG" || name == "LQFS"; }
};

// The wage test manager with the item codes it takes and the duplicate rule chosen by the test.
class ImportManager : public TestWageManager {
public:
    ImportManager() {
        // Every record the manager creates through this factory is an ImportRecord. The tests
        // depend on that when they cast an imported record back to look at calcCalls.
        ItemClass = [] { return ComPtr<IQWT_YKYJ_TaxItem>(makeCom<ImportRecord>().get()); };
    }
    // Starts with the ordinary wage item alone. A test widens the set to make the manager accept
    // another item, and rows whose item is not in it are rejected.
    std::set<std::string> codes{"0101"};
    bool IsMySDXM(const std::string& sdxm) override { return codes.count(sdxm) > 0; }
    void setCode(const std::string& sdxm) { SDXM = sdxm; }
    // True allows one row for each payee, false lets a payee have several. The duplicate test
    // switches it between two imports of the same sheet.
    void setOnePerPayee(bool v) { NoWYID = v; }
};

using Sheet = std::vector<std::vector<std::string>>;

// A header as the template has it; the data rows follow below.
const std::vector<std::string> kHeader = {"工号", "*姓名", "*证件类型", "*证件号码", "所得项目", "*本期收入",
                                          "本期免税收入", "备注"};

class ImportTest : public ItemManagerTest {
protected:
    // The payees must be in the register before any import, because each row is matched to one by
    // its document. The manager's Init comes before the first column map, which is built from the
    // manager's columns.
    void SetUp() override {
        ItemManagerTest::SetUp();
        auto register_ = TestEnv::get().payees();
        ASSERT_TRUE(register_);
        // The register belongs to the shared test environment and outlives the single test, so it
        // is initialised only when no earlier test has done it.
        if (!register_->IsInitialized()) register_->Init("", 0);
        register_->GetNsrItems(loaded_);
        ASSERT_TRUE(loaded_);
        for (const char* id : {"A", "B", "C", "D"}) payee(id);
        im_ = makeCom<ImportManager>();
        ASSERT_EQ(im_->Init(), 0);
        items_ = makeCom<TQWT_YKYJ_TaxItems>();
        failed_ = makeCom<TQWT_YKYJ_TaxItems>();
    }
    // The payees go into a register that later tests share, so they are taken out again here.
    // GoogleTest runs TearDown even after a fatal failure in SetUp, which is why loaded_ may still
    // be null. A payee added twice is listed twice; the second look-up gives -1 and is passed
    // over.
    void TearDown() override {
        // Last added first: removing the list's last record keeps its look-up indexes valid.
        for (auto it = added_.rbegin(); it != added_.rend(); ++it) {
            const std::string& id = *it;
            const int at = loaded_ ? loaded_->IndexOfNSRID(id) : -1;
            if (at >= 0) loaded_->Delete(at);
        }
        ItemManagerTest::TearDown();
    }

    // A payee of the register whose document number ends in its id's letter code.
    static std::string number(const std::string& id) { return "11010119900307" + std::to_string(1000 + id[0]); }
    void payee(const std::string& id) {
        // The document number ends in 1000 plus the character code of the id's first letter: A is
        // 65, so it ends in 1065. Ids must therefore differ in their first letter, or two payees
        // would share a number.
        auto p = NewPayee("IMP_" + id, "某" + id, "", "201", number(id));
        // 10 and 0 are the employment type and state that gzxj_tests.cpp uses for a normal
        // employee, so the payee himself gives no reason for a refusal.
        p->SetRZSGLX(10);
        p->SetNSRZT(0);
        const int at = loaded_->IndexOfNSRID("IMP_" + id);
        // Adding an id again replaces the earlier payee. Tests that loop over A to H can call this
        // for the four that SetUp has already added.
        if (at >= 0) loaded_->Delete(at);
        loaded_->AddNsr(p.get());
        added_.push_back("IMP_" + id);
    }
    // A data row for a payee of the register.
    static std::vector<std::string> row(const std::string& id, const std::string& sre, const std::string& mssd = "",
                                        const std::string& item = "") {
        // The cells follow kHeader position by position: 2 is the document type, 5 the income, 6
        // the tax-free part and 7 the remark. Some tests change cells by these indexes, so the two
        // have to be changed together.
        return {"", "某" + id, "居民身份证", number(id), item, sre, mssd, ""};
    }

    // The workbook written by our spreadsheet engine; a cell that reads as a plain decimal becomes
    // a number cell unless it starts with "'".
    fs::path xlsx(const Sheet& sheet, const std::string& name = "in.xlsx") {
        auto wb = excel::Workbook::createEmpty();
        auto s = wb->sheet(0);
        for (std::size_t r = 0; r < sheet.size(); ++r)
            for (std::size_t c = 0; c < sheet[r].size(); ++c) {
                const std::string& v = sheet[r][c];
                // An empty string leaves the cell out of the workbook altogether, so an empty row
                // in the table becomes a row without cells.
                if (v.empty()) continue;
                if (v[0] == '\'') wb->setText(*s, static_cast<int>(c), static_cast<int>(r), v.substr(1));
                else wb->setValue(*s, static_cast<int>(c), static_cast<int>(r), v);
            }
        // Without a name, each call in a test writes to the same file again. Give a name when an
        // earlier workbook is still needed.
        const fs::path file = dir_ / name;
        wb->saveAs(file.string());
        return file;
    }

    std::vector<TExcelColumnInfoRec> map(const std::vector<std::string>& header) {
        return ImportColumnMap(im_.get(), header);
    }

    // items_, failed_ and keys_ are handed in and updated by each call. A second call therefore
    // continues the first and reads only rows without a key. A test that wants a fresh import must
    // clear the records and the keys first.
    std::int32_t import(const fs::path& file, const std::vector<TExcelColumnInfoRec>& columns,
                        IProgressView* progress = nullptr) {
        return im_->ImportExcelObjects(file.string(), items_.get(), failed_.get(), columns.data(),
                                       static_cast<std::int32_t>(columns.size()), keys_, progress);
    }
    std::int32_t import(const Sheet& sheet) { return import(xlsx(sheet), map(kHeader)); }

    // The manager keeps its last refusal here even when the import as a whole returns 0, so this
    // can also be read after single rows were rejected.
    std::pair<std::int32_t, std::string> lastError() {
        ComPtr<IErrorInfo> e;
        im_->GetErrorInfo(e);
        std::string msg;
        e->GetErrorMsg(msg);
        return {e->GetErrorCode(), msg};
    }
    static ComPtr<IQWT_YKYJ_TaxItem> at(IQWT_YKYJ_TaxItems* list, int i) {
        ComPtr<IQWT_YKYJ_TaxItem> r;
        list->GetTaxItem(i, r);
        return r;
    }
    static std::vector<std::string> ids(IQWT_YKYJ_TaxItems* list) {
        std::vector<std::string> out;
        for (int i = 0; i < list->GetCount(); ++i) {
            std::string id;
            at(list, i)->GetNSRID(id);
            out.push_back(id);
        }
        return out;
    }
    static std::string prop(IQWT_YKYJ_TaxItem* r, const char* name) {
        std::string v;
        r->GetPropValueByName(name, v);
        return v;
    }
    // The row keys, one per line.
    std::vector<std::string> keyLines() const {
        // Line i belongs to sheet row i, counted from 0, and is empty for a row that gave no
        // record. Carriage returns are dropped, and a last line without a line feed is kept if it
        // has text: "\r\nIMP_A" gives an empty line and IMP_A.
        std::vector<std::string> out;
        std::string line;
        for (char ch : keys_) {
            if (ch == '\n') {
                out.push_back(line);
                line.clear();
            } else if (ch != '\r') {
                line += ch;
            }
        }
        if (!line.empty()) out.push_back(line);
        return out;
    }

    // Must stay declared before dir_, whose initialiser calls it: members are initialised in the
    // order of their declaration.
    qwt::test::TempFolder tmp_{"qwt_item_import_"};
    fs::path dir_ = tmp_.path();
    ComPtr<INsrItems> loaded_;
    std::vector<std::string> added_;
    ComPtr<ImportManager> im_;
    ComPtr<TQWT_YKYJ_TaxItems> items_, failed_;
    // Holds the payee id of each row already imported. It is what lets a later import of a
    // corrected sheet pass over those rows.
    std::string keys_;
};

TEST_F(ImportTest, TitleAndBlankRowsAreSkippedAndRecordsFollowTheSheet) {
    auto progress = makeCom<RecordingProgressView>();
    const Sheet sheet = {
        {"2019年1月工资薪金导入表"},
        {},
        kHeader,
        row("B", "5000", "12.345"),
        {"", "", "", "   "},                         // blanks only: skipped
        row("A", "1.23456"),
        {"", "某无号", "居民身份证", "", "", "100"},  // no document number: dropped
        row("C", "'8000.5"),                         // a number held as text
    };
    ASSERT_EQ(import(xlsx(sheet), map(kHeader), progress.get()), 0) << lastError().second;
    EXPECT_EQ(ids(items_.get()), (std::vector<std::string>{"IMP_B", "IMP_A", "IMP_C"}));
    EXPECT_EQ(failed_->GetCount(), 0);
    // Eight sheet rows give eight lines. The title, the empty row, the header, the row of blanks
    // and the row without a document number each leave an empty one, so the keys stay in step with
    // the sheet.
    EXPECT_EQ(keyLines(), (std::vector<std::string>{"", "", "", "IMP_B", "", "IMP_A", "", "IMP_C"}));

    auto b = at(items_.get(), 0);
    EXPECT_EQ(b->GetSRE(), money("5000"));
    EXPECT_EQ(b->GetMSSD(), money("12.35"));  // amounts keep two places, halves away from zero
    // 1.23456 becomes 1.23 here. The test on share prices shows the case where four places are
    // kept.
    EXPECT_EQ(at(items_.get(), 1)->GetSRE(), money("1.23"));
    EXPECT_EQ(at(items_.get(), 2)->GetSRE(), money("8000.5"));
    EXPECT_EQ(tag(b.get(), "EDITSTATE"), "3");
    EXPECT_EQ(tag(b.get(), "SAVETYPE"), "INSERT");
    // Names the properties this row filled. The row of A has no tax-free amount, so MSSD is
    // missing from its list below.
    EXPECT_EQ(tag(b.get(), "COL_USERCHANGE"), "|XM|ZZLX|ZZHM|SRE|MSSD|");
    EXPECT_EQ(tag(at(items_.get(), 1).get(), "COL_USERCHANGE"), "|XM|ZZLX|ZZHM|SRE|");
    auto* own = dynamic_cast<ImportRecord*>(b.get());
    ASSERT_TRUE(own);
    // The record is calculated once after all its cells are set, not once for each amount.
    EXPECT_EQ(own->calcCalls, 1);

    std::string content;
    b->GetExcelContent(content);
    const auto cells = nlohmann::json::parse(content);
    // The stored content has one entry for every mapped column, including those whose cell was
    // empty.
    ASSERT_EQ(cells.size(), map(kHeader).size());
    // Counted from 0 here: the row of B is the fourth of the sheet. The row numbers in the
    // messages of rejected rows count from 1.
    EXPECT_EQ(cells[0]["RowId"], 3);
    EXPECT_EQ(cells[0]["ColId"], 0);
    // Finding the text ends the test successfully, so any check added after this loop would be
    // skipped.
    for (const auto& c : cells)
        if (c["Value"] == "12.345") return;  // the cell's own text, untouched by the rounding
    ADD_FAILURE() << content;
}

TEST_F(ImportTest, ASecondRowOfAPayeeRejectsBothUnlessThePayeeMayHaveSeveral) {
    const Sheet sheet = {kHeader, row("A", "100"), row("B", "200"), row("A", "300")};
    ASSERT_EQ(import(sheet), 0) << lastError().second;
    EXPECT_EQ(ids(items_.get()), (std::vector<std::string>{"IMP_B"}));
    ASSERT_EQ(failed_->GetCount(), 2);
    // The rule cannot tell which of the two rows is right, so neither is imported and both carry
    // the same message.
    const std::string message = "模板中该人员存在多条数据，请检查后重新导入。";
    EXPECT_EQ(entries(at(failed_.get(), 0).get()), (std::vector<Entry>{testsupport::error("", message)}));
    EXPECT_EQ(entries(at(failed_.get(), 1).get()), (std::vector<Entry>{testsupport::error("", message)}));
    // The row number is text in this message and counts from 1, so the first data row is 2. The
    // comparison with a string would fail if it became a JSON number.
    EXPECT_EQ(messages(at(failed_.get(), 0).get())[0]["RowId"], "2");
    EXPECT_EQ(messages(at(failed_.get(), 1).get())[0]["RowId"], "4");
    // Only the row of B gets a key. Both rows of A stay open and would be read again from a
    // corrected sheet.
    EXPECT_EQ(keyLines(), (std::vector<std::string>{"", "", "IMP_B", ""}));

    im_->setOnePerPayee(false);
    // All three are cleared so that the same sheet is read from the start. With the old keys the
    // row of B would be passed over.
    items_->Clear();
    failed_->Clear();
    keys_.clear();
    ASSERT_EQ(import(sheet), 0) << lastError().second;
    EXPECT_EQ(ids(items_.get()), (std::vector<std::string>{"IMP_A", "IMP_B", "IMP_A"}));
    EXPECT_EQ(failed_->GetCount(), 0);
}

TEST_F(ImportTest, RowErrorsRejectTheRowAndTheImportGoesOn) {
    // Each bad row fails at a different stage: A when the text is converted to amounts, B in the
    // record's own check of two valid amounts, and X in the search for the payee. The good row of
    // C stands between them to show that the import carries on.
    const Sheet sheet = {
        kHeader,
        row("A", "abc", "1x"),    // both amounts refused, each named once
        row("B", "100", "200"),   // the record's own check: more tax-free than income
        row("C", "100"),
        row("X", "100"),          // no such payee
    };
    ASSERT_EQ(import(sheet), 0) << lastError().second;
    EXPECT_EQ(ids(items_.get()), (std::vector<std::string>{"IMP_C"}));
    ASSERT_EQ(failed_->GetCount(), 3);
    const auto a = messages(at(failed_.get(), 0).get());
    ASSERT_EQ(a.size(), 2u) << a.dump();
    // The messages come in the order of the columns, income before tax-free income.
    EXPECT_EQ(a[0]["PropName"], "SRE");
    EXPECT_EQ(a[0]["ErrorMsg"], "数据格式不正确");
    EXPECT_EQ(a[0]["RowId"], 2);  // the import's own entries carry the row as a number
    EXPECT_EQ(a[1]["PropName"], "MSSD");
    EXPECT_EQ(entries(at(failed_.get(), 1).get()),
              (std::vector<Entry>{testsupport::error("MSSD", "免税收入不能大于收入，请检查。")}));
    const auto x = entries(at(failed_.get(), 2).get());
    ASSERT_EQ(x.size(), 1u);
    EXPECT_EQ(x[0].prop, "ZZHM");
    // The message has to quote the unknown document number so that the agent can find the row.
    // Only that part is checked, not the whole wording.
    EXPECT_NE(x[0].message.find(number("X")), std::string::npos) << x[0].message;
    EXPECT_EQ(lastError().first, kItemMgrPayeeUnknown);  // the last refusal stays in the error information
}

TEST_F(ImportTest, ARefusedDocumentTypeIsToldUnderItsOwnColumn) {
    auto bad = row("A", "100");
    // Plain digits are written as a number cell by xlsx(). The message must still show 123 without
    // decimals.
    bad[2] = "123";  // a number where the document type belongs
    ASSERT_EQ(import(Sheet{kHeader, bad, row("C", "100")}), 0) << lastError().second;
    EXPECT_EQ(ids(items_.get()), (std::vector<std::string>{"IMP_C"}));
    ASSERT_EQ(failed_->GetCount(), 1);
    const auto a = messages(at(failed_.get(), 0).get());
    ASSERT_EQ(a.size(), 1u) << a.dump();
    EXPECT_EQ(a[0]["PropName"], "ZZLX");
    EXPECT_EQ(a[0]["ErrorMsg"], "[123]为不支持的证件类型。");
}

// Amounts past the records' bound refuse their own row with the range text; amounts too large
// for the fixed point ("Floating point overflow" once failed the whole import) are no exception.
TEST_F(ImportTest, AnAmountPastTheBoundRefusesItsRowAndTheOthersImport) {
    // Each case has its own payee, so no row can be refused as a duplicate. With the header in row
    // 1, case i counted from 0 stands in row i + 2: B is in row 3 and G in row 8.
    struct Case {
        const char* id;
        const char* sre;
        const char* mssd;
        const char* refused;  // the property refused; none: the row is imported
    } cases[] = {
        {"A", "9999999999999.99", "", nullptr},  // the largest two-place amount in range
        {"B", "10000000000000", "", "SRE"},
        {"C", "1000000000000000", "", "SRE"},  // 10^15
        {"D", "1E15", "", "SRE"},
        {"E", "123456789012345678901234567890", "", "SRE"},
        {"F", "9999999999999.9999", "", nullptr},  // the bound itself: cut to cents, not rounded past it
        {"G", "100", "-1E20", "MSSD"},
        {"H", "100", "", nullptr},
    };
    Sheet sheet = {kHeader};
    for (const auto& c : cases) {
        payee(c.id);
        sheet.push_back(row(c.id, c.sre, c.mssd));
    }
    ASSERT_EQ(import(sheet), 0) << lastError().second;
    EXPECT_EQ(ids(items_.get()), (std::vector<std::string>{"IMP_A", "IMP_F", "IMP_H"}));
    EXPECT_EQ(at(items_.get(), 0)->GetSRE(), money("9999999999999.99"));
    // The input has four nines after the point. Rounding would carry it to 10000000000000.00,
    // which is past the bound, so it is cut to .99.
    EXPECT_EQ(at(items_.get(), 1)->GetSRE(), money("9999999999999.99"));
    std::vector<std::string> refused;
    for (int i = 0; i < failed_->GetCount(); ++i) {
        const auto list = messages(at(failed_.get(), i).get());
        ASSERT_EQ(list.size(), 1u) << list.dump();
        // The message names the column by its caption without the star of the header, so the
        // expected caption is chosen by the property refused.
        const std::string caption = list[0]["PropName"] == "SRE" ? "本期收入" : "本期免税收入";
        EXPECT_EQ(list[0]["ErrorMsg"], "项目[" + caption + "]数据超过了最大范围，请检查！") << list.dump();
        refused.push_back(list[0]["PropName"].get<std::string>() + "@" + std::to_string(list[0]["RowId"].get<int>()));
    }
    EXPECT_EQ(refused, (std::vector<std::string>{"SRE@3", "SRE@4", "SRE@5", "SRE@6", "MSSD@8"}));
}

// A workbook of good rows among bad ones: the good rows are saved, each bad row is refused with
// its reason and row, and nothing else in the month changes. Each row is written by its own
// writer, so that a row the engine writes another way (a formula, say) can join the table.
TEST_F(ImportTest, AMixedWorkbookSavesTheGoodRowsAndRefusesEachBadRowWithItsReason) {
    // A row that was in the month before the import. It must still read 777 at the end, which
    // shows that the save adds rows without touching others.
    seed("IMP_KEEP", "777");
    payee("E");
    payee("F");
    struct MixedRow {
        std::vector<std::string> cells;
        const char* refused;  // the property refused; none: the row is saved
        std::string reason;
    };
    // Puts the remark in cell 7, the last column of kHeader, on an otherwise valid row, so that
    // the remark alone decides the outcome.
    auto remarked = [](const std::string& id, const std::string& remark) {
        auto cells = row(id, "300");
        cells[7] = remark;
        return cells;
    };
    const std::vector<MixedRow> rows = {
        {row("A", "5000"), nullptr, ""},
        {row("B", "1000000000000000"), "SRE", "项目[本期收入]数据超过了最大范围，请检查！"},
        {remarked("C", "加班\x01费"), "BZ", "第4行[备注]含有控制字符或无效编码的文字，请修改后重新导入。"},
        {remarked("D", "补贴\xEF\xBF\xBE"), "BZ", "第5行[备注]含有控制字符或无效编码的文字，请修改后重新导入。"},
        {remarked("E", "\t奖金\n"), nullptr, ""},  // blanks around a remark are trimmed, not refused
        {row("F", "300"), "SRE",  // its amount made a formula without a stored result below
         "单元格F7是公式，文件中没有保存它的计算结果，无法读取；请用电子表格软件打开并保存该文件后再导入"},
    };
    auto wb = excel::Workbook::createEmpty();
    auto s = wb->sheet(0);
    // Every cell is written as text here, the amounts too, so the good rows also show that an
    // amount held as text is read.
    auto write = [&](int r, const std::vector<std::string>& cells) {
        for (std::size_t c = 0; c < cells.size(); ++c)
            if (!cells[c].empty()) wb->setText(*s, static_cast<int>(c), r, cells[c]);
    };
    write(0, kHeader);
    for (std::size_t r = 0; r < rows.size(); ++r) write(static_cast<int>(r) + 1, rows[r].cells);
    const fs::path file = dir_ / "mixed.xlsx";
    wb->saveAs(file.string());
    // F is the sixth column, the income, and row 7 is the last entry of the table: index 5 plus
    // the header, counted from 1. Adding or moving entries in rows changes this address and the
    // one quoted in the reason.
    ASSERT_TRUE(StoreFormulaWithoutResult(file, "F7"));

    ASSERT_EQ(import(file, map(kHeader)), 0) << lastError().second;
    std::vector<std::string> refused;
    for (int i = 0; i < failed_->GetCount(); ++i) {
        const auto list = messages(at(failed_.get(), i).get());
        ASSERT_EQ(list.size(), 1u) << list.dump();
        refused.push_back(list[0]["PropName"].get<std::string>() + "@" + std::to_string(list[0]["RowId"].get<int>()) +
                          ":" + list[0]["ErrorMsg"].get<std::string>());
    }
    // Built from the same table as the sheet. Entry r is written to sheet row r + 1 counted from
    // 0, which the messages give as r + 2.
    std::vector<std::string> expected;
    for (std::size_t r = 0; r < rows.size(); ++r)
        if (rows[r].refused)
            expected.push_back(std::string(rows[r].refused) + "@" + std::to_string(r + 2) + ":" + rows[r].reason);
    EXPECT_EQ(refused, expected);

    // The import fills the lists but writes nothing to the table. Passing only items_ keeps the
    // rejected records out of the save.
    ASSERT_EQ(im_->SaveObjects(items_.get(), "SAVETYPE=INSERT;", nullptr), 0) << lastError().second;
    // this-> is needed because the local table rows hides the fixture's query helper of that name.
    const auto saved = this->rows(Format("SELECT NSRID, SRE, BZ FROM QWT_YKYJ_GZXJB WHERE KJYWRID=%d ORDER BY NSRID, SRE",
                                         TestEnv::AgentId));
    std::vector<std::string> lines;
    for (const auto& r : saved) lines.push_back(r.at("NSRID") + " " + money(r.at("SRE").c_str()).toString(2) + " " + r.at("BZ"));
    EXPECT_EQ(lines, (std::vector<std::string>{"IMP_A 5000.00 ", "IMP_E 300.00 奖金", "IMP_KEEP 777.00 "}));
}

TEST_F(ImportTest, AReImportReadsOnlyTheRejectedRowsAgain) {
    // Leaves the keys of A and C and an empty line for B, the state the second import starts from.
    ASSERT_EQ(import({kHeader, row("A", "100"), row("B", "bad"), row("C", "300")}), 0) << lastError().second;
    ASSERT_EQ(ids(items_.get()), (std::vector<std::string>{"IMP_A", "IMP_C"}));
    ASSERT_EQ(failed_->GetCount(), 1);

    // The agent fixes row 2 and also changes row 1, which is not read again.
    const fs::path fixed = xlsx({kHeader, row("A", "999"), row("B", "200"), row("C", "300")}, "fixed.xlsx");
    ASSERT_EQ(import(fixed, map(kHeader)), 0) << lastError().second;
    // B takes its place between A and C, so the records keep the order of the sheet and are not
    // just appended.
    EXPECT_EQ(ids(items_.get()), (std::vector<std::string>{"IMP_A", "IMP_B", "IMP_C"}));
    EXPECT_EQ(failed_->GetCount(), 0);
    // Still the amount of the first import: the 999 in the corrected sheet is never read, since
    // the row of A already has a key.
    EXPECT_EQ(at(items_.get(), 0)->GetSRE(), money("100"));
    EXPECT_EQ(at(items_.get(), 1)->GetSRE(), money("200"));
    EXPECT_EQ(keyLines(), (std::vector<std::string>{"", "IMP_A", "IMP_B", "IMP_C"}));
}

TEST_F(ImportTest, SharePricesKeepFourPlacesAndOtherAmountsTwo) {
    // The test manager has no such column, so it is added by hand. Marking it as importable lets
    // the column map match it to its caption.
    auto price = makeCom<TColumnInfo>();
    price->SetCaption("股票期权行权股票每股价格");
    price->SetPropName("GPQQXQGPMGJG");
    price->SetColumnType(2);
    price->SetIsImport(true);
    im_->AddColumnInfo(price.get());
    // The columns stand in another order than in kHeader. They are found by caption, not by
    // position.
    const std::vector<std::string> header = {"*证件类型", "*证件号码", "*本期收入", "*姓名", "股票期权行权股票每股价格"};
    const Sheet sheet = {header, {"居民身份证", number("A"), "1.23456", "某A", "1.23456"}};
    for (const bool equity : {false, true}) {
        SCOPED_TRACE(equity ? "equity incentives" : "wages");
        // The wages pass has to come first, as the code is never taken out again. Once the manager
        // takes item 0109, the price keeps four places.
        if (equity) im_->codes.insert("0109");
        items_->Clear();
        failed_->Clear();
        keys_.clear();
        ASSERT_EQ(import(xlsx(sheet), map(header)), 0) << lastError().second;
        ASSERT_EQ(items_->GetCount(), 1) << failed_->GetCount();
        auto r = at(items_.get(), 0);
        EXPECT_EQ(r->GetSRE(), money("1.23"));
        // 1.23456 rounds to 1.2346 at four places and to 1.23 at two. The income from the same
        // text stays at 1.23 in both passes.
        EXPECT_EQ(prop(r.get(), "GPQQXQGPMGJG"), equity ? "1.2346" : "1.23");
    }
}

TEST_F(ImportTest, YesNoCellsAreReadWithoutRegardToLetterCase) {
    auto flag = makeCom<TColumnInfo>();
    flag->SetCaption("是否一次性领取");
    flag->SetPropName("LQFS");
    flag->SetColumnType(11);
    flag->SetIsImport(true);
    im_->AddColumnInfo(flag.get());
    const std::vector<std::string> header = {"*证件类型", "*证件号码", "*本期收入", "*姓名", "是否一次性领取"};
    // No cell uses the letter case of another by chance: "true" and "True" must both be stored as
    // 1, and "no" as 0.
    const Sheet sheet = {header,
                         {"居民身份证", number("A"), "1", "某A", "true"},
                         {"居民身份证", number("B"), "1", "某B", "True"},
                         {"居民身份证", number("C"), "1", "某C", "no"}};
    ASSERT_EQ(import(xlsx(sheet), map(header)), 0) << lastError().second;
    ASSERT_EQ(items_->GetCount(), 3);
    EXPECT_EQ(prop(at(items_.get(), 0).get(), "LQFS"), "1");
    EXPECT_EQ(prop(at(items_.get(), 1).get(), "LQFS"), "1");
    EXPECT_EQ(prop(at(items_.get(), 2).get(), "LQFS"), "0");
}

// The current month is an amendment and the next month is already declared.
class AmendedMonth : public FakeDeclareManager {
public:
    // Handed out by GetDeclareInfo as the same object each time, so a test can set its fields
    // before the import asks for it.
    ComPtr<TQWT_DeclareInfo> info = makeCom<TQWT_DeclareInfo>();
    std::int32_t nextDeclared = 0;
    void GetDeclareInfo(ComPtr<IQWT_DeclareInfo>& out) override { out = info; }
    std::int32_t IsDeclaredNextSDYF(IQWT_DeclareInfo*) override { return nextDeclared; }
};

// Only nextDeclared differs between the passes, and SBLX is 1 in both. An amendment alone
// therefore leaves the tag empty, and the next month has to be declared as well.
TEST_F(ImportTest, WhileTheNextMonthIsDeclaredImportedWagesKeepTheirCumulativeDeductions) {
    for (const std::int32_t nextDeclared : {0, 1}) {
        SCOPED_TRACE(nextDeclared);
        auto declare = makeCom<AmendedMonth>();
        declare->info->SetSBLX(1);
        declare->nextDeclared = nextDeclared;
        // The lambda holds its own reference to the declare manager, so the object stays alive for
        // as long as the constructor is registered.
        SetManagerConstructor(YkyjManagerKind::Declare, [declare]() -> ComPtr<IInterface> {
            return ComPtr<IInterface>(static_cast<IYKYJDeclareManager*>(declare.get()));
        });
        // Comes after the new constructor is set, so that managers already held are let go and the
        // next request uses it.
        ReleaseCategoryManagers();
        items_->Clear();
        keys_.clear();
        ASSERT_EQ(import({kHeader, row("A", "100")}), 0) << lastError().second;
        ASSERT_EQ(items_->GetCount(), 1);
        // This tag makes a later update keep the accumulated deductions stored in the row, as the
        // update test in gzxj_tests.cpp shows.
        EXPECT_EQ(tag(at(items_.get(), 0).get(), "FIELDFILTER"), nextDeclared ? "LJZXFJKC" : "");
    }
    // The fixture's doubles take the category managers back when the test ends.
}

TEST_F(ImportTest, ARowOfAnItemTheManagerDoesNotKeepIsRejectedAndLaterRowsAreRead) {
    im_->setCode("0100");  // the wage group: the row's item column decides the record's item
    // The item names in the cells decide the record's item: the second resolves to 0103, which is
    // not among the manager's codes. The empty cell of C is no error, and its row is imported.
    const Sheet sheet = {kHeader, row("A", "100", "", "正常工资薪金"), row("B", "200", "", "全年一次性奖金收入"),
                         row("C", "300", "", "")};
    ASSERT_EQ(import(sheet), 0) << lastError().second;
    EXPECT_EQ(ids(items_.get()), (std::vector<std::string>{"IMP_A", "IMP_C"}));
    ASSERT_EQ(failed_->GetCount(), 1);
    const auto b = messages(at(failed_.get(), 0).get());
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0]["PropName"], "SDXM");
    EXPECT_EQ(b[0]["ErrorMsg"], "不支持的所得项目类型[0103]！");
    EXPECT_EQ(b[0]["RowId"], 3);
}

TEST_F(ImportTest, AnAmountThatIsAFormulaWithoutAStoredResultRejectsItsRowNamingTheCell) {
    // Programs that do not calculate store formulas without results: such an amount is not read
    // as nothing (0.00) but refused, and the other rows import.
    const fs::path file = xlsx({kHeader, row("A", "100"), row("B", "200", "20"), row("C", "300")});
    // F3 is the income of B, in the third sheet row. The formula would come to 200, but the file
    // holds no result for it.
    ASSERT_TRUE(StoreFormulaWithoutResult(file, "F3", "SUM(F2,100)"));

    ASSERT_EQ(import(file, map(kHeader)), 0) << lastError().second;
    EXPECT_EQ(ids(items_.get()), (std::vector<std::string>{"IMP_A", "IMP_C"}));
    ASSERT_EQ(failed_->GetCount(), 1);
    const auto b = messages(at(failed_.get(), 0).get());
    // One message only: the tax-free 20 is not also reported as greater than an income that could
    // not be read.
    ASSERT_EQ(b.size(), 1u) << b.dump();
    EXPECT_EQ(b[0]["PropName"], "SRE");
    EXPECT_EQ(b[0]["RowId"], 3);
    EXPECT_NE(b[0]["ErrorMsg"].get<std::string>().find("单元格F3是公式"), std::string::npos) << b.dump();
}

TEST_F(ImportTest, AMapWithoutTheRequiredOrKeyColumnsIsRefusedBeforeAnyRow) {
    const fs::path file = xlsx({kHeader, row("A", "100")});
    // Leaves the column in the map but without a place in the sheet, as when nothing was chosen
    // for it. The dropped map below lacks the entry altogether, and the two cases are answered
    // with different codes.
    auto without = [&](const std::string& prop) {
        auto columns = map(kHeader);
        for (auto& e : columns)
            if (e.PropName == prop) e.ExcelIndex = -1;
        return columns;
    };
    auto dropped = map(kHeader);
    std::erase_if(dropped, [](const TExcelColumnInfoRec& e) { return e.PropName == "SRE"; });
    struct Case {
        const char* name;
        std::vector<TExcelColumnInfoRec> columns;
        std::int32_t code;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"required column missing", dropped, 1, "您选择的文件非系统模板，请下载系统导入模板进行信息填写。"},
        {"document type unmapped", without("ZZLX"), 2002021, "[证件类型]为必导入列，请重新选择。"},
        {"document number unmapped", without("ZZHM"), 2002021, "[证件号码]为必导入列，请重新选择。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(import(file, c.columns), -1);
        EXPECT_EQ(lastError(), std::make_pair(c.code, std::string(c.message)));
        // The refusal comes before the rows are read, so not even a rejected record is left
        // behind.
        EXPECT_EQ(items_->GetCount() + failed_->GetCount(), 0);
    }
    EXPECT_EQ(import(dir_ / "missing.xlsx", map(kHeader)), -1);
    // A file that cannot be opened gives an error code and some text. The wording is not fixed
    // here.
    EXPECT_EQ(lastError().first, 1);
    EXPECT_FALSE(lastError().second.empty());
}

TEST_F(ImportTest, SheetsPastTheCapsAreRefusedWithAMessage) {
    auto wide = excel::Workbook::createEmpty();
    auto s = wide->sheet(0);
    // Positions count from 0, so this is column 1001, one past the limit. A single cell is enough
    // because the limit concerns the extent of the sheet, not the number of filled cells.
    wide->setText(*s, 1000, 0, "x");
    const fs::path tooWide = dir_ / "wide.xlsx";
    wide->saveAs(tooWide.string());
    EXPECT_EQ(import(tooWide, map(kHeader)), -1);
    EXPECT_EQ(lastError(), std::make_pair(1, std::string("导入文件超过1000列，请检查文件内容。")));

    auto tall = excel::Workbook::createEmpty();
    s = tall->sheet(0);
    // Row 300001 counted from 1, again one past the limit.
    tall->setText(*s, 0, 300000, "x");
    const fs::path tooTall = dir_ / "tall.xlsx";
    tall->saveAs(tooTall.string());
    EXPECT_EQ(import(tooTall, map(kHeader)), -1);
    EXPECT_EQ(lastError(), std::make_pair(1, std::string("导入文件超过300000行，请分成多个文件导入。")));

    auto longRow = row("A", "100");
    // One character over the limit of 4000. Unlike the two limits above, this one refuses only the
    // row, and the row of B is still imported.
    longRow[7] = std::string(4001, 'x');
    ASSERT_EQ(import({kHeader, longRow, row("B", "100")}), 0) << lastError().second;
    EXPECT_EQ(ids(items_.get()), (std::vector<std::string>{"IMP_B"}));
    ASSERT_EQ(failed_->GetCount(), 1);
    EXPECT_EQ(messages(at(failed_.get(), 0).get())[0]["ErrorMsg"], "单元格内容超过4000个字符，请检查。");
}

TEST_F(ImportTest, ALegacyWorkbookImportsLikeTheCurrentFormat) {
    const std::string python = PythonWith("xlwt");
    // The legacy file can only be made with this Python module, so without it the test is skipped
    // and not failed.
    if (python.empty()) GTEST_SKIP() << "python3 with xlwt not found";
    // xlwt writes the legacy binary format: a title, the header, a number and a text amount.
    const char* script = R"PY(
import sys, xlwt
header = sys.argv[2].split(",")
wb = xlwt.Workbook(encoding="utf-8")
ws = wb.add_sheet("工资")
ws.write(0, 0, "工资表")
for c, h in enumerate(header):
    ws.write(1, c, h)
ws.write(2, 1, "某A"); ws.write(2, 2, "居民身份证"); ws.write(2, 3, sys.argv[3]); ws.write(2, 5, 1234.567)
ws.write(3, 1, "某B"); ws.write(3, 2, "居民身份证"); ws.write(3, 3, sys.argv[4]); ws.write(3, 5, "88")
wb.save(sys.argv[1])
)PY";
    std::string headerArg;
    // The captions are joined with commas and split again in the script, so a caption in kHeader
    // must not contain a comma itself.
    for (const auto& h : kHeader) headerArg += (headerArg.empty() ? "" : ",") + h;
    const fs::path file = dir_ / "legacy.xls";
    RunPythonScript(python, dir_, script,
              "'" + file.string() + "' '" + headerArg + "' " + number("A") + " " + number("B"));
    // Without this check a failed script would show up only as an import error about a missing
    // file.
    ASSERT_TRUE(fs::exists(file));
    ASSERT_EQ(import(file, map(kHeader)), 0) << lastError().second;
    EXPECT_EQ(ids(items_.get()), (std::vector<std::string>{"IMP_A", "IMP_B"}));
    // The number cell 1234.567 is rounded to two places as in the current format, and the text 88
    // is read as an amount.
    EXPECT_EQ(at(items_.get(), 0)->GetSRE(), money("1234.57"));
    EXPECT_EQ(at(items_.get(), 1)->GetSRE(), money("88"));
}

// The import templates of the program folder, each read back by openpyxl: its header row is the
// item's importable columns in order, required ones marked with "*".
TEST(ImportTemplates, EachTemplateHoldsItsItemsImportableColumns) {
    QWT_REQUIRE_TESTENV();
    const std::string python = PythonWith("openpyxl");
    if (python.empty()) GTEST_SKIP() << "python3 with openpyxl not found";
    const fs::path help = fs::path(TestEnv::get().programFolder()) / "AppModules/RAZERO/Help/zy";
    // The readable column files the templates are made from.
    const fs::path sources = fs::path(__FILE__).parent_path() / "../../../../data/src/columns";
    const qwt::test::TempFolder tmp("qwt_import_templates_");
    const auto& dir = tmp.path();
    const char* reader = R"PY(
import json, sys
import openpyxl
out = {}
for path in sys.argv[1:]:
    ws = openpyxl.load_workbook(path).worksheets[0]
    out[path] = [[c.value for c in row] for row in ws.iter_rows()]
json.dump(out, sys.stdout, ensure_ascii=False)
)PY";
    std::string args;
    // One template for every item's column file (the summary declaration's columns have none).
    std::set<std::string> itemFiles, templateFiles;
    // The two sets are compared for equality, which finds both a column file without a template
    // and a template whose column file is gone.
    for (const auto& entry : fs::directory_iterator(sources))
        if (entry.path().stem() != "QWT_YKYJ_HZSBMXB") itemFiles.insert(entry.path().stem().string());
    for (const auto& [file, name] : kImportTemplates) {
        templateFiles.insert(file);
        args += " '" + (help / (std::string(name) + ".xlsx")).string() + "'";
    }
    EXPECT_EQ(templateFiles, itemFiles);
    // Parsing is told not to throw. Output that is not JSON gives a discarded value, which the
    // next check reports as a normal failure.
    const auto read = nlohmann::json::parse(RunPythonScript(python, dir, reader, args), nullptr, false);
    ASSERT_TRUE(read.is_object());
    for (const auto& [columnFile, itemName] : kImportTemplates) {
        const std::string file = columnFile, name = itemName;
        SCOPED_TRACE(name);
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_file((sources / (file + ".xml")).c_str()));
        nlohmann::json expected = nlohmann::json::array();
        for (auto column : doc.document_element().children()) {
            // A column without the attribute reads as an empty string in pugixml and so counts as
            // not importable.
            if (std::string(column.attribute("IsImport").value()) != "1") continue;
            const std::string star = std::string(column.attribute("IsMust").value()) == "1" ? "*" : "";
            expected.push_back(star + column.attribute("Caption").value());
        }
        const std::string path = (help / (name + ".xlsx")).string();
        ASSERT_TRUE(read.contains(path));
        ASSERT_EQ(read[path].size(), 1u);  // the header row alone
        // JSON arrays compare element by element, so the order of the columns counts as well as
        // their captions and stars.
        EXPECT_EQ(read[path][0], expected);
    }
}

TEST_F(ImportTest, TheTemplateIsNamedByTheItemAndItsHeaderIsFoundByTheImport) {
    std::string file;
    im_->GetTempletFileName(file);
    // Only the file name is compared. It differs from the real template opened below, which is why
    // the download test finds no template for this manager.
    EXPECT_EQ(fs::path(file).filename().string(), "正常工资薪金.xlsx");  // the test manager's item name
    const fs::path real = fs::path(TestEnv::get().programFolder()) / "AppModules/RAZERO/Help/zy/正常工资薪金所得.xlsx";
    ASSERT_TRUE(fs::exists(real)) << real;
    // The template with data rows appended imports as a sheet made by the agent.
    auto wb = excel::Workbook::open(real.string(), {});
    auto s = wb->sheet(0);
    std::vector<std::string> header;
    // The header is taken from the template itself, so the column map is built from what an agent
    // would really have in the file.
    for (int c = 0; c < wb->usedCols(*s); ++c) header.push_back(wb->text(*s, c, 0));
    auto cell = [&](const char* caption) {
        for (std::size_t c = 0; c < header.size(); ++c)
            if (header[c] == caption) return static_cast<int>(c);
        return -1;
    };
    wb->setText(*s, cell("*姓名"), 1, "某A");
    wb->setText(*s, cell("*证件类型"), 1, "居民身份证");
    wb->setText(*s, cell("*证件号码"), 1, number("A"));
    // Row 1 counted from 0 is the first line under the header. The amount is written as a real
    // number cell, the other three as text.
    wb->setNumber(*s, cell("*本期收入"), 1, 6000);
    const fs::path filled = dir_ / "filled.xlsx";
    wb->saveAs(filled.string());
    ASSERT_EQ(import(filled, map(header)), 0) << lastError().second;
    EXPECT_EQ(ids(items_.get()), (std::vector<std::string>{"IMP_A"}));
    EXPECT_EQ(at(items_.get(), 0)->GetSRE(), money("6000"));
}

// The process's "Default" UI service for the template download: the file the user picks (none:
// cancelled) and the boxes shown.
class DownloadUi : public ComObject<IUIService> {
public:
    static DownloadUi& get() {
        static DownloadUi* ui = [] {
            auto u = makeCom<DownloadUi>();
            qwt::test::TestHost::start().factory()->RegisterNamedService(IUIService::IID, "Default",
                                                                          static_cast<IUIService*>(u.get()));
            // The reference is given up on purpose and never released, so the service registered
            // under this name stays valid until the process ends. Its fields are therefore shared
            // by the whole process, and a test has to reset them before use.
            return u.detach();
        }();
        return *ui;
    }
    std::string choice;                 // empty: the dialog is cancelled
    std::string proposed;               // the name the dialog was opened with
    std::vector<std::string> shown;

    // All three kinds of box go into one list, so a test sees the texts and their order but not
    // the kind.
    void ShowInfo(const std::string& text, std::int32_t) override { shown.push_back(text); }
    void ShowWarning(const std::string& text) override { shown.push_back(text); }
    void ShowError(const std::string& text, std::int32_t) override { shown.push_back(text); }
    bool Confirm(const std::string&, std::int32_t) override { return true; }
    std::int32_t AskYesNo(const std::string&) override { return 1; }
    std::int32_t MessageDlg(const std::string&, const std::string&, const std::string&) override { return 1; }
    bool ConfirmWithCheck(const std::string&, const std::string&, const std::string&, bool&) override { return true; }
    bool ShowNoticeOnce(const std::string&, const std::string&) override { return false; }
    void ShowLongNotice(const std::string&, const std::string&, const std::string&) override {}
    std::int32_t ShowResultText(const std::string&, const std::string&, const std::string&) override { return 1; }
    bool OpenFileDialog(std::string&, const std::string&, const std::string&, const std::string&) override {
        return false;
    }
    // The proposed name is recorded before it is overwritten, and also when the dialog is
    // cancelled. On a cancel the caller's string stays as it was.
    bool SaveFileDialog(std::string& fileName, const std::string&, const std::string&, const std::string&) override {
        proposed = fileName;
        if (choice.empty()) return false;
        fileName = choice;
        return true;
    }
    bool SelectDirectory(std::string&, const std::string&) override { return false; }
    void GetTextFileViewer(ComPtr<ITextFileViewer>& out) override { out = nullptr; }
    void GetBusyHint(ComPtr<IBusyHint>& out) override { out = nullptr; }
    void GetProgressView(ComPtr<IProgressView>& out) override { out = nullptr; }
    void GetBackgroundProgressView(ComPtr<IProgressView>& out) override { out = nullptr; }
};

class WagesWithTemplate : public ImportManager {
public:
    // Names the template that exists in the program folder, unlike the plain test manager.
    WagesWithTemplate() { TempletName = "正常工资薪金所得"; }
};

TEST_F(ImportTest, TheTemplateDownloadCopiesTheItemsTemplateWhereTheUserChooses) {
    auto& ui = DownloadUi::get();
    auto wages = makeCom<WagesWithTemplate>();
    std::string source;
    wages->GetTempletFileName(source);

    ui.shown.clear();
    ui.choice.clear();
    // A cancelled dialog counts as success and shows no box, although the dialog was opened with
    // the template's name.
    EXPECT_EQ(wages->DownLoadTemplet(), 0);  // cancelled
    EXPECT_EQ(ui.proposed, "正常工资薪金所得.xlsx");
    EXPECT_TRUE(ui.shown.empty());

    ui.choice = (dir_ / "我的模板").string();  // no extension: the workbook's is added
    EXPECT_EQ(wages->DownLoadTemplet(), 0);
    const fs::path copy = dir_ / "我的模板.xlsx";
    ASSERT_TRUE(fs::exists(copy));
    // The copy must match the template byte for byte.
    EXPECT_EQ(qwt::test::readFile(copy), qwt::test::readFile(source));
    // Octal: the owner may read and write the copy, the group and others have no access.
    EXPECT_EQ(qwt::test::fileMode(copy), 0600);
    EXPECT_EQ(ui.shown, (std::vector<std::string>{"模板下载成功"}));

    // Downloading again keeps the earlier copy under another name.
    EXPECT_EQ(wages->DownLoadTemplet(), 0);
    EXPECT_TRUE(fs::exists(copy));
    int files = 0;
    // Counts names that contain the chosen text, so the earlier copy is found whatever was added
    // to its name.
    for (const auto& entry : fs::directory_iterator(dir_))
        files += entry.path().filename().string().find("我的模板") != std::string::npos;
    EXPECT_EQ(files, 2);

    ui.shown.clear();
    // The choice made above is still set, so this -1 comes from the absent template and not from a
    // cancelled dialog.
    EXPECT_EQ(im_->DownLoadTemplet(), -1);  // the test manager's item has no template
    EXPECT_EQ(ui.shown, (std::vector<std::string>{"模板文件不存在！"}));
}

}  // namespace import_cases
}  // namespace qwt::wagetax::test
