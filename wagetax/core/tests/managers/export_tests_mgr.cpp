// The item managers' spreadsheet export of records and of refused records, checked by opening
// the written workbook with a second reader (python3 with openpyxl).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include <nlohmann/json.hpp>

#include "kernel/info/columns.h"
#include "kernel/info/descriptors.h"
#include "kernel/rtl/format.h"
#include "kernel/tests/support/files.h"
#include "kernel/tests/support/hostile_text.h"
#include "kernel/bo/itemmgr/documentcells.h"
#include "kernel/tests/support/tempfolder.h"
#include "testing/support/env.h"
#include "testing/support/progress.h"
#include "testing/support/python.h"
#include "wagetax/core/records/taxitems.h"
#include "wagetax/core/tests/managers/column_manager.h"

namespace qwt::wagetax::test {

using qwt::testsupport::PythonWith;
using qwt::testsupport::RecordingProgressView;
using qwt::testsupport::RunPythonScript;
using qwt::testsupport::TestEnv;

namespace item_export {

namespace fs = std::filesystem;

// The first sheet of a workbook as openpyxl reads it: rows of cells, each a text, a number or
// null; a discarded value when no python3 with openpyxl is at hand or the file does not open.
const char* kReader = R"PY(
import json, sys
import openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
rows = [[c.value for c in row] for row in ws.iter_rows()]
json.dump(rows, sys.stdout, ensure_ascii=False)
)PY";

// Gives a discarded value on two paths: no interpreter was found, or the script's output is not
// JSON, as when openpyxl raised and printed nothing. A caller must test is_discarded() before
// looking at cells, since cell() would turn such a value into plain nulls. The interpreter is
// looked up once per process and kept.
nlohmann::json readSheet(const fs::path& file) {
    static const std::string py = PythonWith("openpyxl");
    if (py.empty()) return nlohmann::json::value_t::discarded;
    const std::string out = RunPythonScript(py, fs::temp_directory_path(), kReader, "'" + file.string() + "'");
    // The false turns parse exceptions off, so broken or empty output comes back as a discarded
    // value instead of throwing out of the test.
    return nlohmann::json::parse(out, nullptr, false);
}

// A cell as the second reader gives it; an empty text and no value both read as null.
nlohmann::json cell(const nlohmann::json& rows, std::size_t row, std::size_t col) {
    // The row bound is tested before rows[row] is touched, because indexing a const json array
    // past its end is undefined. A row or column outside the sheet therefore reads as null, which
    // also means that a null alone does not prove the cell exists.
    if (!rows.is_array() || row >= rows.size() || col >= rows[row].size()) return nullptr;
    const auto& v = rows[row][col];
    if (v.is_string() && v.get<std::string>().empty()) return nullptr;
    return v;
}

// Fixture that wires one manager, one record list and one export description together for each
// test. The description is given the list while it is still empty; tests fill the list afterwards
// and expect those records in the workbook, so the list must be changed in place and not replaced.
class ItemExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        QWT_REQUIRE_TESTENV();
        manager_ = makeCom<ColumnTestManager>("QWT_YKYJ_GZXJMXB", "0101", "正常工资薪金所得");
        records_ = makeCom<TQWT_YKYJ_TaxItems>();
        info_ = makeCom<TExportInfo>();
        // 1 selects the workbook; a test below sets 0 and expects the export to be refused for its
        // file type.
        info_->SetExportNumber(1);
        info_->SetExportItems(records_.get());
        progress_ = makeCom<RecordingProgressView>();
    }

    // Only name, income and remark vary; the other values are the same for every record, so tests
    // can expect them as constants. The record is returned so that a test can still attach
    // messages to it after it has joined the list.
    ComPtr<TQWT_YKYJ_TaxItemGZXJ> addRecord(const std::string& xm, const std::string& sre, const std::string& bz) {
        auto r = makeCom<TQWT_YKYJ_TaxItemGZXJ>();
        r->SetKJYWRID(TestEnv::AgentId);
        r->SetSDXM("0101");
        r->SetSDYF("201901");
        r->SetPropValueByName("XM", xm);
        r->SetPropValueByName("ZZLX", "201");
        r->SetPropValueByName("ZZHM", "110101199003070011");
        r->SetPropValueByName("SRE", sre);
        // The dotted name reaches a property of a nested object, and the amount goes in as text:
        // "400.5" is expected back from the sheet as the number 400.5.
        r->SetPropValueByName("BQZXKC.JBYLAOBXF", "400.5");
        r->SetBZ(bz);
        records_->AddTaxItem(r.get());
        return r;
    }
    // Points the shared export description at the file and returns the same path for the checks.
    // It creates nothing, so a later fs::exists tells whether the export wrote the file.
    fs::path target(const std::string& name) {
        const fs::path file = dir_ / name;
        info_->SetFileName(file.string());
        return file;
    }
    // Code and text of the manager's last outcome. Code 1 accompanies successes as well as several
    // failures here, so success is judged by the export's return value and the text, not by this
    // code.
    std::pair<std::int32_t, std::string> error() { return manager_->lastError(); }
    std::vector<std::string> ownCaptions() {
        ComPtr<IColumnInfos> columns;
        manager_->GetColumnInfos(columns);
        std::vector<std::string> out;
        for (int i = 0; i < columns->GetCount(); ++i) {
            ComPtr<IColumnInfo> c;
            columns->GetColumn(i, c);
            // Columns not meant for export are left out, so position i of the result is the
            // sheet's column i.
            if (!c->GetIsExport()) continue;
            std::string caption;
            c->GetCaption(caption);
            out.push_back(caption);
        }
        return out;
    }
    // Counts among all of the manager's columns, including those not exported. Using the result as
    // a sheet column holds only while no unexported column stands before it.
    int ownIndex(const std::string& prop) {
        ComPtr<IColumnInfos> columns;
        manager_->GetColumnInfos(columns);
        return columns->IndexOfPropName(prop);
    }

    // Must stay declared before dir_, whose initialiser reads tmp_.path(); members are initialised
    // in the order of declaration.
    qwt::test::TempFolder tmp_{"qwt_item_export_"};
    fs::path dir_ = tmp_.path();
    ComPtr<ColumnTestManager> manager_;
    ComPtr<TQWT_YKYJ_TaxItems> records_;
    ComPtr<TExportInfo> info_;
    ComPtr<RecordingProgressView> progress_;
};

TEST_F(ItemExportTest, TheExportWritesTheCaptionsAndTheCellTextsASecondReaderSees) {
    addRecord("张三", "5000", "第一行");
    addRecord("李四", "12345.67", "");
    const fs::path file = target("工资.xlsx");
    // The export initialises the manager itself.
    ASSERT_EQ(manager_->ExportObjects(info_.get(), progress_.get()), 0) << error().second;
    EXPECT_EQ(error(), std::make_pair(1, std::string("成功导出2条信息。")));
    ASSERT_TRUE(fs::exists(file));
    // The workbook carries names and document numbers, so only the file's owner may read or write
    // it.
    EXPECT_EQ(qwt::test::fileMode(file), 0600);

    const auto rows = readSheet(file);
    // GTEST_SKIP returns from the test body: without the reader nothing below runs, while the
    // checks above still count.
    if (rows.is_discarded()) GTEST_SKIP() << "python3 with openpyxl not found";
    const auto captions = ownCaptions();
    // Fixed number of exported columns. Adding or removing one in the column file means changing
    // it here and in the message count below.
    ASSERT_EQ(captions.size(), 37u);
    for (std::size_t c = 0; c < captions.size(); ++c) EXPECT_EQ(cell(rows, 0, c), captions[c]) << c;
    const auto col = [&](const char* prop) { return static_cast<std::size_t>(ownIndex(prop)); };
    EXPECT_EQ(cell(rows, 1, col("XM")), "张三");
    // The record holds the code 201; the sheet shows the text that belongs to it.
    EXPECT_EQ(cell(rows, 1, col("ZZLX")), "居民身份证");
    // Must stay text: a number cell is a double, which keeps about 15 to 17 significant digits,
    // and this value has 18.
    EXPECT_EQ(cell(rows, 1, col("ZZHM")), "110101199003070011");
    EXPECT_EQ(cell(rows, 1, col("SRE")), 5000.0);  // amounts are numbers
    EXPECT_EQ(cell(rows, 1, col("BQZXKC.JBYLAOBXF")), 400.5);
    // addRecord does not set this amount, and it is written as a zero, not as an empty cell.
    EXPECT_EQ(cell(rows, 1, col("MSSD")), 0.0);
    EXPECT_EQ(cell(rows, 1, col("BZ")), "第一行");
    EXPECT_EQ(cell(rows, 1, col("SDXM")), "正常工资薪金");
    EXPECT_EQ(cell(rows, 2, col("XM")), "李四");
    EXPECT_EQ(cell(rows, 2, col("SRE")), 12345.67);
    EXPECT_EQ(cell(rows, 2, col("BZ")), nullptr);
    // One caption row and two records. cell() would not notice surplus rows, so the upper bound is
    // checked separately.
    EXPECT_LE(rows.size(), 3u);

    ASSERT_EQ(progress_->starts.size(), 1u);
    EXPECT_EQ(progress_->starts[0].text, "");
    EXPECT_EQ(progress_->starts[0].max, 2);
    EXPECT_EQ(progress_->starts[0].caption, "进度");
    EXPECT_EQ(progress_->texts, (std::vector<std::string>{"正在导出[1/2]，请稍等", "正在导出[2/2]，请稍等"}));
    // One call per record cell, 2 records times 37 columns makes 74; the caption row adds none.
    EXPECT_EQ(progress_->messageCalls, 2 * 37);
    EXPECT_TRUE(progress_->balanced());
}

// Every hostile name through the grid export: those a document can hold are written whole (openpyxl
// reads them back), any other stops the export naming its cell and leaves no file.
TEST_F(ItemExportTest, AHostileNameIsWrittenWholeOrStopsTheExportNamingItsCell) {
    for (const auto& c : qwt::test::HostileTexts()) {
        if (c.xml) continue;
        SCOPED_TRACE(c.what);
        // The export description refers to this same list, so it is emptied before the next text
        // is tried.
        records_->Clear();
        // A record that can be written comes first, so the refusal happens at the second record,
        // after the export has already passed a good one.
        addRecord("张三", "100", "");
        addRecord(c.text, "100", "");
        const fs::path file = target("refused.xlsx");
        EXPECT_EQ(manager_->ExportObjects(info_.get(), progress_.get()), -1);
        // Row and column in the message count from 1: the captions are row 1, 张三 is row 2 and the
        // hostile name is row 3. ownIndex counts from 0, hence the + 1.
        EXPECT_NE(error().second.find(Format(kUnwritableCellText, 3, ownIndex("XM") + 1)), std::string::npos)
            << error().second;
        EXPECT_FALSE(fs::exists(file));
    }

    const std::vector<std::string> whole = qwt::test::WritableHostileTexts();
    records_->Clear();
    for (const auto& name : whole) addRecord(name, "100", "");
    const fs::path file = target("whole.xlsx");
    // Runs on the manager that has just refused a series of exports, so it also shows that a
    // refusal does not hinder the next one.
    ASSERT_EQ(manager_->ExportObjects(info_.get(), progress_.get()), 0) << error().second;
    const auto rows = readSheet(file);
    if (rows.is_discarded()) GTEST_SKIP() << "python3 with openpyxl not found";
    for (std::size_t i = 0; i < whole.size(); ++i)
        EXPECT_EQ(cell(rows, i + 1, static_cast<std::size_t>(ownIndex("XM"))), whole[i]) << i;
}

TEST_F(ItemExportTest, AChosenColumnListExportsItsVisibleColumnsThroughTheManagersColumns) {
    addRecord("张三", "5000", "不导出");
    ASSERT_EQ(manager_->Init(), 0);
    auto chosen = makeCom<TColumnInfos>();
    // Builds one column of the caller's list; the order of the calls below is the order of the
    // sheet's columns.
    auto add = [&](const char* caption, const char* prop, bool visible, std::int32_t type) {
        auto c = makeCom<TColumnInfo>();
        c->SetCaption(caption);
        c->SetPropName(prop);
        c->SetVisible(visible);
        c->SetColumnType(type);
        chosen->Add(c.get());
    };
    add("收入额", "SRE", true, 0);        // the manager's column decides: an amount
    add("备注", "BZ", false, 0);          // hidden: not exported
    add("无此列", "NOSUCH", true, 2);     // no column of the manager: empty cells
    add("所得项目", "SDXM", true, 0);     // shown through the manager: the item's name
    const fs::path file = target("选列.xlsx");
    // The progress view may be null; the export then runs without one.
    ASSERT_EQ(manager_->ExportObjects(info_.get(), chosen.get(), nullptr), 0) << error().second;
    EXPECT_EQ(error(), std::make_pair(1, std::string("成功导出1条信息。")));

    const auto rows = readSheet(file);
    if (rows.is_discarded()) GTEST_SKIP() << "python3 with openpyxl not found";
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(cell(rows, 0, 0), "收入额");
    EXPECT_EQ(cell(rows, 0, 1), "无此列");
    EXPECT_EQ(cell(rows, 0, 2), "所得项目");
    // A hidden column leaves no gap: of four chosen columns the three visible ones fill positions
    // 0 to 2, and nothing follows.
    EXPECT_EQ(cell(rows, 0, 3), nullptr);
    EXPECT_EQ(cell(rows, 1, 0), 5000.0);
    EXPECT_EQ(cell(rows, 1, 1), nullptr);
    EXPECT_EQ(cell(rows, 1, 2), "正常工资薪金");
}

TEST_F(ItemExportTest, TheRefusedRecordsExportPutsTheNumberedMessagesFirst) {
    auto refused = addRecord("张三", "5000", "");
    // The messages are added after the record joined the list and are still exported. They end up
    // in one cell, numbered from 1 in the order added, each closed by a semicolon.
    refused->AddError("SRE", "收入额不能为负数。", "3", false, false);
    refused->AddError("ZZHM", "格式有误。", "3", true, false);  // names its column in the sheet
    refused->AddError("XM", "姓名不能为空。", "3", true, false);  // names it already
    addRecord("李四", "100", "");  // no messages
    const fs::path file = target("错误.xlsx");
    ASSERT_EQ(manager_->ExportErrorObjects(info_.get(), nullptr), 0) << error().second;
    EXPECT_EQ(error(), std::make_pair(1, std::string("成功导出2条信息。")));

    const auto rows = readSheet(file);
    if (rows.is_discarded()) GTEST_SKIP() << "python3 with openpyxl not found";
    EXPECT_EQ(cell(rows, 0, 0), "错误详情");
    // A message names the sheet's column it is about, as the result grid does.
    EXPECT_EQ(cell(rows, 1, 0), "1、【本期收入】：收入额不能为负数。;2、【证件号码】：格式有误。;3、姓名不能为空。;");
    // A record without messages is exported all the same, with its first cell empty; the count of
    // 2 above includes it.
    EXPECT_EQ(cell(rows, 2, 0), nullptr);
    const auto captions = ownCaptions();
    // The message column takes position 0 and moves the manager's own columns one to the right:
    // captions[0] stands in sheet column 1.
    for (std::size_t c = 0; c < captions.size(); ++c) EXPECT_EQ(cell(rows, 0, c + 1), captions[c]) << c;
    EXPECT_EQ(cell(rows, 1, 1 + static_cast<std::size_t>(ownIndex("XM"))), "张三");
    EXPECT_EQ(cell(rows, 2, 1 + static_cast<std::size_t>(ownIndex("SRE"))), 100.0);
}

TEST_F(ItemExportTest, NothingToExportAnotherFileTypeOrAnUnwritableFileFail) {
    ASSERT_EQ(manager_->Init(), 0);
    // No record: no workbook is made.
    const fs::path none = target("空.xlsx");
    EXPECT_EQ(manager_->ExportObjects(info_.get(), progress_.get()), -1);
    EXPECT_EQ(error(), std::make_pair(1, std::string("没有可处理的数据！")));
    EXPECT_EQ(manager_->ExportErrorObjects(info_.get(), progress_.get()), -1);
    EXPECT_EQ(error(), std::make_pair(1, std::string("没有可处理的数据！")));
    // A missing list is answered like an empty one.
    info_->SetExportItems(nullptr);
    EXPECT_EQ(manager_->ExportObjects(info_.get(), progress_.get()), -1);
    EXPECT_EQ(error(), std::make_pair(1, std::string("没有可处理的数据！")));
    EXPECT_FALSE(fs::exists(none));
    // None of the three refusals opened the progress view, so there is nothing to close.
    EXPECT_TRUE(progress_->starts.empty());

    // A text file is not what this export writes.
    info_->SetExportItems(records_.get());
    addRecord("张三", "5000", "");
    info_->SetExportNumber(0);
    EXPECT_EQ(manager_->ExportObjects(info_.get(), progress_.get()), -1);
    EXPECT_EQ(error(), std::make_pair(1, std::string("不支持该类型文件的导出。")));
    // The description still names the same path as before, so this covers the refused file type
    // too.
    EXPECT_FALSE(fs::exists(none));

    // A folder that does not exist: the reason of the spreadsheet service, the progress closed.
    info_->SetExportNumber(1);
    info_->SetFileName((dir_ / "无此目录" / "工资.xlsx").string());
    EXPECT_EQ(manager_->ExportObjects(info_.get(), progress_.get()), -1);
    const auto [code, message] = error();
    EXPECT_EQ(code, 1);
    EXPECT_EQ(message.rfind("写文件失败，失败原因：", 0), 0u) << message;
    // The text must go on after the fixed prefix, so that an actual reason reaches the user.
    EXPECT_GT(message.size(), std::string("写文件失败，失败原因：").size());
    EXPECT_TRUE(progress_->balanced());

    // The service holds no half-written workbook: the next export starts from an empty sheet.
    const fs::path again = target("再次.xlsx");
    ASSERT_EQ(manager_->ExportObjects(info_.get(), progress_.get()), 0) << error().second;
    const auto rows = readSheet(again);
    if (rows.is_discarded()) GTEST_SKIP() << "python3 with openpyxl not found";
    // The captions and the single record added above; rows left over from the failed export would
    // raise the number.
    EXPECT_EQ(rows.size(), 2u);
}

TEST_F(ItemExportTest, AManagerWithoutItsColumnFileDoesNotExport) {
    addRecord("张三", "5000", "");
    // Set before anything has initialised the manager, so the export's own initialisation meets
    // the unknown column file and fails, leaving the manager uninitialised and no workbook behind.
    manager_->setColumnFile("QWT_YKYJ_NOSUCHMXB");
    const fs::path file = target("无列.xlsx");
    EXPECT_EQ(manager_->ExportObjects(info_.get(), progress_.get()), -1);
    EXPECT_EQ(error().first, 1000003);
    EXPECT_FALSE(manager_->IsInitialized());
    EXPECT_FALSE(fs::exists(file));
}

}  // namespace item_export
}  // namespace qwt::wagetax::test
