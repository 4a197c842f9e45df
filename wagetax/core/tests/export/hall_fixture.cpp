/*
 * Runs the hall exporter against a month of test results and turns the files it writes into text
 * that tests can compare. SetUp finds a python with openpyxl, makes sure the schedule tables exist
 * and empties them; person and the tests then add payees and rows, run exports into a folder, and
 * written and read inspect the outcome. The embedded script prints one tagged line per entry,
 * sheet or cell, and read sorts those lines into a Readout by their first character, so script and
 * parser must change together.
 */
#include "wagetax/core/tests/export/hall_fixture.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "kernel/getters.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "testing/support/env.h"
#include "testing/support/python.h"
#include "wagetax/core/export/hallexport.h"
#include "wagetax/core/schedules/jm_schema.h"
#include "wagetax/core/schedules/syjkbx_schema.h"
#include "wagetax/core/schedules/syylbx_schema.h"

namespace qwt::wagetax::test::hall_fixture {

using qwt::testsupport::PythonWith;
using qwt::testsupport::RunPythonScript;
using qwt::testsupport::TestEnv;

namespace fs = std::filesystem;
using reportgen_fixture::exec;

namespace {

// Cells of every sheet, one line each (numbers as floats); "@entry" before each workbook of an archive.
constexpr const char* kReadScript = R"(import sys, os, zipfile, tempfile, openpyxl
rows = set(int(x) for x in sys.argv[1].split(',')) if sys.argv[1] else None
def dump(book, f):
    wb = openpyxl.load_workbook(f, read_only=True, data_only=True)
    for ws in wb.worksheets:
        print('#%s|%s' % (book, ws.title))
        for r, values in enumerate(ws.iter_rows(min_row=1, min_col=1, values_only=True)):
            if rows is not None and r not in rows:
                continue
            for c, v in enumerate(values):
                if isinstance(v, (int, float)) and not isinstance(v, bool):
                    v = float(v)
                if v is not None:
                    print('%s|%s|%d,%d=%r' % (book, ws.title, r, c, v))
for path in sys.argv[2:]:
    if path.endswith('.zip'):
        with tempfile.TemporaryDirectory() as d:
            for n in zipfile.ZipFile(path).namelist():
                print('@' + n)
                zipfile.ZipFile(path).extract(n, d)
                dump(n, os.path.join(d, n))
    else:
        dump(os.path.basename(path), path)
)";

constexpr const char* kScheduleTables[] = {"QWT_YKYJ_JMMXB", "QWT_YKYJ_SYJKBXMXB", "QWT_YKYJ_SYYLBXMXB"};

}  // namespace

// The script prints no line for an empty cell, so a missing key means "None"; a mistyped book or
// sheet gives "None" too. Text values keep python's quotes, as in "'张三'", while numbers read like
// "15000.0".
std::string Readout::at(const std::string& book, const std::string& sheet, int row, int col) const {
    auto it = cells.find(book + "|" + sheet + "|" + std::to_string(row) + "," + std::to_string(col));
    return it == cells.end() ? "None" : it->second;
}

std::string detailPackage() {
    return TQWT_YKYJ_ExportHallExcel::DetailPackageName("测试&<科技>有限公司", reportgen_fixture::kMonth);
}
std::string summaryPackage() {
    return TQWT_YKYJ_ExportHallExcel::SummaryPackageName("测试&<科技>有限公司", reportgen_fixture::kMonth);
}

void HallTest::SetUp() {
    ASSERT_NO_FATAL_FAILURE(ReportGenTest::SetUp());
    python_ = PythonWith("openpyxl");
    // The skip returns from SetUp at once, so the tables below stay untouched, yet gtest still
    // calls TearDown.
    if (python_.empty()) GTEST_SKIP() << "python3 with openpyxl is not installed";
    TestEnv::get().setMonths("201903", reportgen_fixture::kMonth);
    auto db = TestEnv::get().db();
    // The schemas come before the deletes, which need the tables to exist.
    EnsureJMSchema(db.get());
    EnsureSyjkbxSchema(db.get());
    EnsureSyylbxSchema(db.get());
    for (const char* table : kScheduleTables) exec(std::string("DELETE FROM ") + table);
    exec("DELETE FROM QWT_JZKCFB", {}, true);
}

void HallTest::TearDown() {
    // This also runs after a skipped or failed SetUp, so the tables may not have been prepared.
    // The base class is torn down last, the reverse of SetUp.
    if (TestEnv::get().ok()) {
        for (const char* table : kScheduleTables) exec(std::string("DELETE FROM ") + table, {}, true);
        exec("DELETE FROM QWT_JZKCFB", {}, true);
    }
    ReportGenTest::TearDown();
}

ComPtr<INsrItem> HallTest::person(const std::string& nsrid, const std::string& xm, std::int32_t sbfs,
                                  std::int32_t sfkcjcfy) {
    // Sixteen fixed digits plus the last two characters of nsrid make an 18-character number:
    // "P001" gives 110101199001010001. nsrid needs at least two characters, and ids with the same
    // ending share a number.
    ComPtr<INsrItem> p = payee(nsrid, xm, "1101011990010100" + nsrid.substr(nsrid.size() - 2), sfkcjcfy);
    p->SetSBFS(sbfs);
    return p;
}

std::int32_t HallTest::run(IQWT_DeclareInfo* info, std::string* message, const std::string& folder) {
    TQWT_YKYJ_ExportHallExcel exporter;
    const std::int32_t result = exporter.ExportExcel(info, folder.empty() ? out_ : folder, nullptr, "test");
    // Fetched whatever the result, so a test can print it when a run expected to succeed does not.
    if (message) exporter.GetErrorInfo()->GetErrorMsg(*message);
    return result;
}

std::vector<std::string> HallTest::written(const std::string& folder) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.empty() ? out_ : folder)) names.push_back(entry.path().filename().string());
    // directory_iterator promises no order, so sorting makes the list comparable with a fixed one.
    std::sort(names.begin(), names.end());
    return names;
}

Readout HallTest::read(const std::vector<std::string>& paths, const std::string& rows) const {
    Readout out;
    // The quotes keep an empty rows as an argument of its own; otherwise the first path would take
    // its place. They also hold together paths with & and < from the agent's name, so no path may
    // contain a single quote.
    std::string args = "'" + rows + "'";
    for (const auto& path : paths) args += " '" + path + "'";
    const std::string text = RunPythonScript(python_, fs::temp_directory_path(), kReadScript, args);
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t end = text.find('\n', from);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(from, end - from);
        from = end + 1;
        if (line.empty()) continue;
        // A cell line is cut at its first "=", so a value may contain more of them. Lines of no
        // known form, such as a traceback, collect in failure. Archives sharing an entry name each
        // add to entries, but the later one's cells overwrite equal keys.
        if (line[0] == '@') out.entries.push_back(line.substr(1));
        else if (line[0] == '#') out.sheets.push_back(line.substr(1));
        else if (const std::size_t eq = line.find('='); eq != std::string::npos && line.find('|') != std::string::npos)
            out.cells[line.substr(0, eq)] = line.substr(eq + 1);
        else out.failure += line + "\n";
    }
    return out;
}

std::string HallTest::itemName(const std::string& sdxm) {
    std::string name;
    GetCodeDict(&ICodeDictService::GetSDXMCodeDict)->GetNameByCode(sdxm, name);
    return name;
}

std::string HallTest::documentText(const std::string& zzlx) {
    std::string name;
    GetCodeDict(&ICodeDictService::GetZZLXCodeDict)->GetNameByCode(zzlx, name);
    return zzlx + "|" + name;
}

}  // namespace qwt::wagetax::test::hall_fixture
