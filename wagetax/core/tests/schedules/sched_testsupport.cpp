/*
 * Runs a short Python script over a set of workbooks and hands back the cell values it prints as
 * JSON.
 */
#include "wagetax/core/tests/schedules/sched_testsupport.h"

#include <string>

#include "testing/support/python.h"

namespace qwt::wagetax::test {

using qwt::testsupport::PythonWith;
using qwt::testsupport::RunPythonScript;

namespace {

const char* kFirstSheetsReader = R"PY(
import json, sys
import openpyxl
out = []
for name in sys.argv[1:]:
    ws = openpyxl.load_workbook(name).worksheets[0]
    out.append([[c.value for c in row] for row in ws.iter_rows()])
json.dump(out, sys.stdout, ensure_ascii=False)
)PY";

}  // namespace

nlohmann::json ReadFirstSheets(const std::vector<std::filesystem::path>& files) {
    // Static, so the search for an interpreter with openpyxl runs once per process.
    static const std::string python = PythonWith("openpyxl");
    if (python.empty()) return nlohmann::json::value_t::discarded;
    std::string args;
    for (const auto& f : files) args += " '" + f.string() + "'";
    const auto sheets =
        nlohmann::json::parse(RunPythonScript(python, std::filesystem::temp_directory_path(), kFirstSheetsReader, args),
                              nullptr, false);
    // Discarded already means that there is no interpreter, on which callers skip, so unreadable
    // output is turned into null instead.
    return sheets.is_discarded() ? nlohmann::json() : sheets;  // a file that does not open fails the test
}

}  // namespace qwt::wagetax::test
