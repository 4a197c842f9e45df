/*
 * Prepares what the workbook tests need and reads back what they produce. A reduction dictionary
 * is put in once per test suite, while the months and the manager are set anew for each test.
 * Tests then enrol payees, hold summaries in the manager's own lists and either export them or
 * import a workbook built from the import template. Workbooks are written through the process-wide
 * spreadsheet service, which is closed around each use, but read back with a separate Python
 * script, so a mistake in the service cannot hide itself.
 */
#include "wagetax/core/tests/schedules/jm_io_fixture.h"

#include <cstdio>
#include <unistd.h>

#include "kernel/getters.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/dicts_region.h"
#include "kernel/intf/excel.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/rtl/text.h"
#include "kernel/tests/support/files.h"
#include "testing/support/checks.h"
#include "testing/support/env.h"
#include "testing/support/python.h"
#include "wagetax/core/records/itemchecks.h"

namespace qwt::wagetax::test {

using qwt::testsupport::NewPayee;
using qwt::testsupport::PythonWith;
using qwt::testsupport::RestoreReliefDictionary;
using qwt::testsupport::RunPythonScript;
using qwt::testsupport::TestEnv;
using qwt::testsupport::UseReliefDictionary;

namespace fs = std::filesystem;

namespace {

// Mode 0 (jmlx "1"): the disabled/elderly/bereaved item and an item with six natures for income
// items of class 0100, the first also for 0400, and an item whose only nature expired before
// 2020; mode 1: one tax-free item of class 0100.
constexpr const char* kReliefs = R"({"jmxxLb":[
 {"jmsxdm":"SXA031900042","jmsxmc":"残疾、孤老、烈属减征个人所得税","jmlx":"1","sdxmdm":"0100","jmxzLb":[
   {"jmxzdm":"0005012710","jmxzmc":"残疾、孤老人员和烈属的所得减征个人所得税","yxbz":"Y","yxqq":"2019-01-01","yxqz":"9999-12-31"}]},
 {"jmsxdm":"SXA031900042","jmsxmc":"残疾、孤老、烈属减征个人所得税","jmlx":"1","sdxmdm":"0400","jmxzLb":[
   {"jmxzdm":"0005012710","jmxzmc":"残疾、孤老人员和烈属的所得减征个人所得税","yxbz":"Y","yxqq":"2019-01-01","yxqz":"9999-12-31"}]},
 {"jmsxdm":"SXA031900783","jmsxmc":"其他","jmlx":"1","sdxmdm":"0100","jmxzLb":[
   {"jmxzdm":"0005013001","jmxzmc":"其他减免一","yxbz":"Y","yxqq":"2019-01-01","yxqz":"9999-12-31"},
   {"jmxzdm":"0005013002","jmxzmc":"其他减免二","yxbz":"Y","yxqq":"2019-01-01","yxqz":"9999-12-31"},
   {"jmxzdm":"0005013003","jmxzmc":"其他减免三","yxbz":"Y","yxqq":"2019-01-01","yxqz":"9999-12-31"},
   {"jmxzdm":"0005013004","jmxzmc":"其他减免四","yxbz":"Y","yxqq":"2019-01-01","yxqz":"9999-12-31"},
   {"jmxzdm":"0005013005","jmxzmc":"其他减免五","yxbz":"Y","yxqq":"2019-01-01","yxqz":"9999-12-31"},
   {"jmxzdm":"0005013006","jmxzmc":"其他减免六","yxbz":"Y","yxqq":"2019-01-01","yxqz":"9999-12-31"}]},
 {"jmsxdm":"SXA031900500","jmsxmc":"已过期事项","jmlx":"1","sdxmdm":"0100","jmxzLb":[
   {"jmxzdm":"0005010500","jmxzmc":"已过期性质","yxbz":"Y","yxqq":"2010-01-01","yxqz":"2018-12-31"}]},
 {"jmsxdm":"SXA031999998","jmsxmc":"免税项目","jmlx":"2","sdxmdm":"0100","jmxzLb":[
   {"jmxzdm":"0005129999","jmxzmc":"其他免税","yxbz":"Y","yxqq":"2019-01-01","yxqz":"9999-12-31"}]}]})";


// Rows and cells start at A1, so an index in the JSON is the sheet's number less one. In a merged
// range only the top left cell has a value.
constexpr const char* kReader = R"PY(
import json, sys
import openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
out = {"sheets": []}
for ws in wb.worksheets:
    rows = [[c.value for c in row] for row in ws.iter_rows()]
    out["sheets"].append({"name": ws.title, "rows": rows,
                          "merged": sorted(str(r) for r in ws.merged_cells.ranges)})
json.dump(out, sys.stdout, ensure_ascii=False)
)PY";

}  // namespace

nlohmann::json ReadWorkbook(const fs::path& file) {
    // Looked up once per process, since every call needs the same answer.
    static const std::string py = PythonWith("openpyxl");
    if (py.empty()) return nlohmann::json::value_t::discarded;
    const std::string out = RunPythonScript(py, fs::temp_directory_path(), kReader, "'" + file.string() + "'");
    // Parsing without exceptions turns the output of a failed script into a discarded value as
    // well, so callers must test is_discarded() before they ask for a cell.
    return nlohmann::json::parse(out, nullptr, false);
}

// Indexes count from 0, so row 5, column 8 is cell I6. The sheet must exist and no index may be
// negative; only the upper bounds of row and column are checked.
nlohmann::json CellOf(const nlohmann::json& book, int sheet, int row, int col) {
    const auto& rows = book["sheets"][sheet]["rows"];
    if (row >= static_cast<int>(rows.size()) || col >= static_cast<int>(rows[row].size())) return nullptr;
    const auto& v = rows[row][col];
    // A cell written with an empty text and one never written compare as equal.
    if (v.is_string() && v.get<std::string>().empty()) return nullptr;
    return v;
}

std::string ItemName(const std::string& sdxm) {
    std::string name;
    IncomeItemDict()->GetNameByCode(sdxm, name);
    return name;
}

std::string TypeName(const std::string& zzlx) {
    std::string name;
    GetCodeDict(&ICodeDictService::GetZZLXCodeDict)->GetNameByCode(zzlx, name);
    return name;
}

std::string Money(Currency value) { return value.toString(2); }

void JMIoTest::SetUpTestSuite() {
    if (TestEnv::get().ok()) UseReliefDictionary(kReliefs);
}

void JMIoTest::TearDownTestSuite() {
    if (TestEnv::get().ok()) RestoreReliefDictionary();
}

void JMIoTest::SetUp() {
    RegisterPayeeTest::SetUp();
    // A failed ASSERT in the base SetUp only returns from there; without this check the lines
    // below would run on a half-built fixture.
    if (HasFatalFailure()) return;
    // The withholding month comes first, then the income month, which the declaration double must
    // share.
    TestEnv::get().setMonths("202002", "202001");
    doubles_->declare->sdyf = "202001";
    jm_ = makeCom<TQWT_YKYJ_JMXXManager>();
}

void JMIoTest::TearDown() {
    // The manager goes before the register fixture it works with is taken down.
    jm_ = nullptr;
    RegisterPayeeTest::TearDown();
}

ComPtr<INsrItem> JMIoTest::enrol(const std::string& nsrid, const std::string& xm, const std::string& zzhm) {
    auto payee = NewPayee(nsrid, xm, "", "201", zzhm);
    payee->SetNSRSBH("SBH" + nsrid);
    // The qualified name is needed because this overload hides the one of the base class.
    return RegisterPayeeTest::enrol(payee);
}

ComPtr<IQWT_JMSummary> JMIoTest::hold(INsrItem* payee, const std::string& sdxm, std::int32_t jmfs,
                                           const char* jmje, std::vector<Line> lines) {
    std::string nsrid;
    payee->GetNSRID(nsrid);
    ComPtr<IQWT_JMSummary> summary;
    jm_->NewJMSummary(summary);
    summary->SetKJYWRID(TestEnv::AgentId);
    summary->SetNsrItem(payee);
    summary->SetNSRID(nsrid);
    summary->SetSDYF("202001");
    summary->SetSDXM(sdxm);
    summary->SetJMFS(jmfs);
    // The amount is taken as given and not added up from the lines, so a test can make the two
    // disagree. The text must be a valid amount, as the parse result is used unchecked.
    summary->SetJMJE(*Currency::parse(jmje));
    ComPtr<IQWT_JMItems> details;
    summary->GetJMItems(details);
    for (const auto& line : lines) {
        ComPtr<IQWT_JMItem> detail;
        jm_->NewJMItem(detail);
        detail->SetKJYWRID(TestEnv::AgentId);
        detail->SetNsrItem(payee);
        detail->SetNSRID(nsrid);
        detail->SetSDYF("202001");
        detail->SetSDXM(sdxm);
        detail->SetJMFS(jmfs);
        detail->SetJMSX(line.jmsx);
        detail->SetJMXZ(line.jmxz);
        detail->SetJMJE(*Currency::parse(line.jmje));
        details->Add(detail.get());
    }
    ComPtr<IQWT_JMSummarys> held;
    if (jmfs == 1) jm_->GetMSSDSummarys(held);
    else jm_->GetJMSummarys(held);
    // The list is the manager's own, and the caller gets the same summary object, so later changes
    // to it reach an export.
    held->Add(summary.get());
    return summary;
}

fs::path JMIoTest::importBook(const std::string& name, const std::vector<std::vector<std::string>>& rows) {
    auto excel = GetGlobalExcelService();
    std::string folder;
    GetGlobalSubAppInfo()->GetPath(folder);
    const fs::path file = dir_ / name;
    // The service is shared, so a workbook left open by earlier steps is closed first.
    excel->Close();
    EXPECT_TRUE(excel->Open(folder + "Help/zy/综合所得减免事项附表导入模板.xlsx"));
    ComPtr<IExcelSheet> sheet;
    excel->GetActiveSheet(sheet);
    ComPtr<IExcelCells> cells;
    sheet->GetCells(cells);
    // Row 0 keeps the template's headings: rows[0] goes to index 1, which is row 2 in the import's
    // messages. Empty texts are not written, so those cells stay as the template has them.
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c)
            if (!rows[r][c].empty()) cells->SetText(static_cast<int>(c), static_cast<int>(r + 1), rows[r][c]);
    EXPECT_TRUE(excel->SaveAs(file.string()));
    excel->Close();
    return file;
}

std::pair<std::int32_t, std::string> JMIoTest::ioError() {
    ComPtr<IErrorInfo> e;
    jm_->GetErrorInfo(e);
    std::string message;
    e->GetErrorMsg(message);
    return {e->GetErrorCode(), message};
}

std::string JMIoTest::report() {
    auto [code, file] = ioError();
    // Only code 2 means that the message is a file path. ASSERT cannot be used in a function that
    // returns a value, hence the check and the early return.
    EXPECT_EQ(code, 2) << file;
    if (code != 2) return {};
    const std::string text = fromGbk(qwt::test::readFile(file));
    // The report is deleted once read, so this works once per import.
    fs::remove(file);
    return text;
}

}  // namespace qwt::wagetax::test
