/*
 * Prepares exports of the declaration form and reads them back. A test fills the month's tables
 * and the payee register, exportForm runs a fresh exporter over them and gathers its result, code
 * and message, and ReadForms passes the saved workbooks to one Python run whose JSON answer CellOf
 * looks cells up in. Rows and columns count from 0 there. A summary rule has to be written before
 * the export that should see it.
 */
#include "wagetax/core/tests/export/form_fixture.h"

#include <unistd.h>

#include "kernel/getters.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/dicts_match.h"
#include "testing/support/checks.h"
#include "testing/support/python.h"
#include "wagetax/core/export/genreport.h"

namespace qwt::wagetax::test::form_fixture {

using qwt::testsupport::PythonWith;
using qwt::testsupport::RecordingProgressView;
using qwt::testsupport::RunPythonScript;
using qwt::testsupport::writeRule;

namespace fs = std::filesystem;
using namespace reportgen_fixture;

namespace {

// Rows are read 40 columns wide whatever they hold, so a column index below 40 is valid in each of
// them; r[7] and r[33] supply the amount and the rate format.
constexpr const char* kReader = R"PY(
import json, sys
import openpyxl
out = []
for name in sys.argv[1:]:
    wb = openpyxl.load_workbook(name)
    ws = wb['个人所得税扣缴申报表']
    rows = list(ws.iter_rows(min_row=1, max_row=ws.max_row, max_col=40))
    out.append({"sheets": wb.sheetnames, "rows": [[c.value for c in r] for r in rows],
                "formats": [[r[7].number_format, r[33].number_format] for r in rows]})
json.dump(out, sys.stdout, ensure_ascii=False)
)PY";

}  // namespace

void FormTest::SetUp() {
    ReportGenTest::SetUp();
}

void FormTest::TearDown() {
    ReportGenTest::TearDown();
}

Outcome FormTest::exportForm(const std::string& target, const std::string& sdyf, RecordingProgressView* view,
                             bool withRecord) {
    auto record = declaration(0);
    record->SetSDYF(sdyf);
    TQWT_YKYJ_GenerateReport exporter;
    Outcome out;
    out.result = exporter.GenerateReport(withRecord ? record.get() : nullptr, target, view);
    ComPtr<IErrorInfo> error = exporter.GetErrorInfo();
    out.code = error->GetErrorCode();
    error->GetErrorMsg(out.message);
    return out;
}

std::string FormTest::templateFile() { return subAppFolder(&ISubAppInfo::GetPath) + "Help/zy/XXXX年XX月_综合所得申报.xlsx"; }

void FormTest::registerPayee(const std::string& nsrid) {
    // The last two characters of the id end the document number: P001 gives 110101199001010001. An
    // id shorter than two characters makes size() - 2 wrap, and substr throws.
    ComPtr<INsrItem> p = payee(nsrid, "张" + nsrid, "1101011990010100" + nsrid.substr(nsrid.size() - 2));
    p->SetNSRSBH("NSR" + nsrid);
}

void FormTest::insertPair(const std::string& tableA, const Columns& a, const std::string& tableB, const Columns& b) {
    insert(tableA, a);
    insert(tableB, b);
}

void FormTest::declareInSummary(const std::string& codesJson) {
    ASSERT_NO_FATAL_FAILURE(writeRule("hzsbktxx", R"({"hzsbktxxLb":)" + codesJson + "}"));
    // The dictionary is updated after the rule is written; if the writing fails, the assertion
    // returns before this line.
    GetCodeDict(&ICodeDictService::GetHZSBKTXXCodeDict)->UpdateDict(1);
}

nlohmann::json ReadForms(const std::vector<std::string>& files) {
    static const std::string python = PythonWith("openpyxl");
    // Discarded stands for a missing Python and lets the test skip. Output that cannot be parsed
    // becomes null below, which is not discarded, so it does not lead to a skip.
    if (python.empty()) return nlohmann::json::value_t::discarded;
    std::string args;
    for (const auto& f : files) args += " '" + f + "'";
    const auto forms = nlohmann::json::parse(RunPythonScript(python, fs::temp_directory_path(), kReader, args),
                                             nullptr, false);
    return forms.is_discarded() ? nlohmann::json() : forms;  // a file that does not open fails the test
}

nlohmann::json CellOf(const nlohmann::json& form, int row, int col) {
    const auto& rows = form["rows"];
    if (row >= static_cast<int>(rows.size())) return nullptr;
    return rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
}

std::string DocumentTypeName(const std::string& zzlx) {
    std::string name;
    GetCodeDict(&ICodeDictService::GetZZLXCodeDict)->GetNameByCode(zzlx, name);
    return name;
}

std::string ItemName(const std::string& sdxm) {
    std::string name;
    GetCodeDict(&ICodeDictService::GetSDXMCodeDict)->GetNameByCode(sdxm, name);
    return name;
}

}  // namespace qwt::wagetax::test::form_fixture
