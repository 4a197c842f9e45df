/*
 * Makes template workbooks, reads written ones back and starts the network managers for the
 * channel tests. Both workbook jobs run a short Python script with openpyxl: one creates empty
 * named sheets in the templates folder, the other prints the whole book as JSON, from which single
 * cells are then picked. They share one interpreter lookup, and without openpyxl a template is
 * reported as not made and a book reads as null.
 */
#include "pay/core/tests/channels_support.h"

#include <filesystem>

#include <unistd.h>

#include "kernel/getters.h"
#include "kernel/intf/globalvars.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/intf/net.h"
#include "kernel/tests/support/env_helpers.h"
#include "testing/support/python.h"

namespace qwt::pay::test {

namespace fs = std::filesystem;

namespace {

// Takes the path and then the sheet names. The sheet openpyxl creates by itself is removed, so the
// book holds just the named ones in their order. The "ok" comes after the save and is the success
// sign MakeTemplate looks for.
constexpr const char* kMaker = R"(
import sys, openpyxl
book = openpyxl.Workbook()
book.remove(book.active)
for name in sys.argv[2:]:
    book.create_sheet(name)
book.save(sys.argv[1])
print("ok")
)";

// Empty cells become empty text and other values go through str, so a numeric 2.4 would read "2.4"
// and not "2.40".
constexpr const char* kReader = R"(
import sys, json, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
out = {"names": book.sheetnames, "sheets": []}
for ws in book.worksheets:
    rows = []
    for row in ws.iter_rows(min_row=1, max_row=ws.max_row, max_col=ws.max_column):
        rows.append(["" if c.value is None else str(c.value) for c in row])
    out["sheets"].append(rows)
print(json.dumps(out, ensure_ascii=False))
)";

}  // namespace

const std::string& OpenpyxlPython() {
    static const std::string python = testsupport::PythonWith("openpyxl");
    return python;
}

bool MakeTemplate(const std::string& name, const std::vector<std::string>& sheets) {
    std::string folder;
    if (auto subApp = GetGlobalSubAppInfo()) subApp->GetTemplatesPath(folder);
    if (folder.empty() || OpenpyxlPython().empty()) return false;
    fs::create_directories(folder);
    // The name is appended directly, so the folder must end in a separator. "a.xls" becomes
    // "a.xlsx", the format openpyxl writes.
    std::string path = folder + name;
    if (path.size() >= 4 && path.substr(path.size() - 4) == ".xls") path += "x";
    // Arguments are wrapped in single quotes for the shell, so paths and sheet names must not
    // contain one.
    std::string args = " '" + path + "'";
    for (const auto& sheet : sheets) args += " '" + sheet + "'";
    return testsupport::RunPythonScript(OpenpyxlPython(), fs::temp_directory_path(), kMaker, args).find("ok") !=
           std::string::npos;
}

nlohmann::json ReadWorkbook(const std::string& file) {
    if (OpenpyxlPython().empty()) return nullptr;
    // Parsing runs without exceptions: script output that is not JSON comes back as discarded and
    // is turned into null.
    auto book = nlohmann::json::parse(
        testsupport::RunPythonScript(OpenpyxlPython(), fs::temp_directory_path(), kReader, " '" + file + "'"),
        nullptr, false);
    return book.is_discarded() ? nlohmann::json() : book;
}

std::string CellText(const nlohmann::json& book, int sheet, int col, int row) {
    if (!book.is_object()) return {};
    const auto& sheets = book["sheets"];
    if (sheet >= static_cast<int>(sheets.size())) return {};
    const auto& rows = sheets[static_cast<std::size_t>(sheet)];
    if (row >= static_cast<int>(rows.size())) return {};
    const auto& cells = rows[static_cast<std::size_t>(row)];
    if (col >= static_cast<int>(cells.size())) return {};
    return cells[static_cast<std::size_t>(col)].get<std::string>();
}

bool StartChannels() {
    ComPtr<IGlobalVars> vars = GetGlobalVars();
    if (!vars) return false;
    ComPtr<INetManager> cloud, json, xml;
    vars->GetGlobalNetManagerCloud(cloud);
    vars->GetGlobalNetManagerJson(json);
    vars->GetNetManager(xml);
    // Stops at the first manager that is absent or fails to start; those before it stay started.
    for (INetManager* m : {cloud.get(), json.get(), xml.get()})
        if (!m || m->Init() != 0) return false;
    return true;
}

// Ends in a slash so that callers can append a file name directly.
std::string OutputFolder(const std::string& name) { return qwt::test::MakeTempFolder("paych_" + name + "_") + "/"; }

}  // namespace qwt::pay::test
