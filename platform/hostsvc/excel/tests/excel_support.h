/*
 * Gives tests what they need to build an xlsx file, open it through the service and check it by a
 * second route. A package starts as the engine's own empty workbook, is unpacked into name and
 * data pairs, has parts swapped in memory and is zipped again under the scratch folder. Results
 * come back through the service's cells, through the raw parts of a saved archive, or as JSON
 * printed by a Python script. The scratch folder and the Python interpreter found are each settled
 * on first use and shared by the later calls.
 */
#pragma once
// Helpers of the workbook tests: a scratch folder, the second reader (python3 with openpyxl /
// xlwt), archive surgery for hand-made packages and a service with short ways to its cells.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "kernel/tests/support/files.h"
#include "kernel/tests/support/tempfolder.h"
#include "platform/hostsvc/excel/register.h"
#include "platform/hostsvc/excel/workbook.h"
#include "platform/hostsvc/excel/zipio.h"

namespace excel_test {

namespace fs = std::filesystem;

// A folder of this test run, removed when the run ends.
inline fs::path scratch(const std::string& name) {
    // Made on the first call and destroyed at program exit. The same name gives the same path each
    // time, so a test reusing a name writes over its earlier file.
    static const qwt::test::TempFolder dir("qwt_excel_");
    return dir / name;
}

// Returns what the command prints to standard output. rc is -1 when the pipe can't be opened,
// otherwise the wait status from pclose and not the plain exit code: on Linux an exit code of 1
// arrives as 256. Compare it with 0 only.
inline std::string runCapture(const std::string& cmd, int& rc) {
    std::string out;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) {
        rc = -1;
        return out;
    }
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    // Closed only after reading to the end: pclose waits for the command, which could otherwise
    // block on a full pipe or be cut off while writing.
    rc = ::pclose(p);
    return out;
}

// A python3 that has openpyxl and xlwt, or empty.
inline const std::string& python() {
    // The candidates are tried once per run, and the first that imports both modules is kept.
    static const std::string py = [] {
        for (const char* cand : {"/usr/bin/python3", "python3"}) {
            int rc = 0;
            runCapture(std::string(cand) + " -c \"import openpyxl, xlwt\" 2>/dev/null", rc);
            if (rc == 0) return std::string(cand);
        }
        return std::string();
    }();
    return py;
}

// A macro because GTEST_SKIP returns from the function it stands in: it has to be used in the test
// body itself, before any call to tool or dump.
#define REQUIRE_PYTHON()                                                           \
    do {                                                                           \
        if (excel_test::python().empty()) GTEST_SKIP() << "python3 with openpyxl/xlwt not found"; \
    } while (0)

// cmd goes in unquoted, so it may carry arguments of its own; the file path is put in single
// quotes and must contain none. A failing script marks the test failed but still returns its
// output.
inline std::string tool(const std::string& cmd, const fs::path& file) {
    int rc = 0;
    std::string out = runCapture(python() + " " EXCEL_TEST_DATA "/xlsx_tool.py " + cmd + " '" + file.string() + "'", rc);
    EXPECT_EQ(rc, 0) << "xlsx_tool " << cmd << " failed";
    return out;
}

inline nlohmann::json dump(const fs::path& file) { return nlohmann::json::parse(tool("dump", file)); }

using qwt::test::readFile;
using qwt::test::writeFile;

// Every entry of an archive, in order.
inline std::vector<std::pair<std::string, std::string>> entries(const fs::path& p) {
    qwt::excel::ZipSource z(readFile(p));
    std::vector<std::pair<std::string, std::string>> out;
    for (std::int64_t i = 0; i < z.count(); ++i) out.emplace_back(z.name(i), z.read(i, 1ull << 31));
    return out;
}

// Unpacks the whole archive on each call. A missing name fails the test and yields an empty
// string, so the test runs on.
inline std::string entry(const fs::path& p, const std::string& name) {
    for (auto& [n, d] : entries(p))
        if (n == name) return d;
    ADD_FAILURE() << "no entry " << name << " in " << p;
    return {};
}

// The empty workbook of the engine with some parts replaced or added.
inline void writePackage(const fs::path& target, const std::vector<std::pair<std::string, std::string>>& replace) {
    fs::path base = scratch("base_empty.xlsx");
    qwt::excel::Workbook::createEmpty()->saveAs(base.string());
    auto parts = entries(base);
    for (auto& [name, data] : replace) {
        bool found = false;
        // A replaced part keeps its place in the archive, and a name given twice ends with its
        // last data.
        for (auto& [n, d] : parts)
            if (n == name) {
                d = data;
                found = true;
            }
        // Adding a part doesn't link it to the workbook: a shared-strings part also needs the pair
        // from relsWithStrings in the same call.
        if (!found) parts.emplace_back(name, data);
    }
    // Holds pointers into parts, so it is filled only once parts has stopped growing; a later
    // append could move the strings.
    std::vector<std::pair<std::string, const std::string*>> list;
    for (auto& [n, d] : parts) list.emplace_back(n, &d);
    qwt::excel::writeZip(target.string(), list, 6);
}

// The workbook relationships of the empty workbook with a shared-strings part added.
inline std::pair<std::string, std::string> relsWithStrings() {
    return {"xl/_rels/workbook.xml.rels",
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
            "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>"
            "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" Target=\"sharedStrings.xml\"/>"
            "</Relationships>"};
}

// The rows are pasted in unescaped, which lets a test pass malformed XML; text meant to be valid
// must come already escaped.
inline std::string sheetXml(const std::string& sheetData) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet "
           "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" +
           sheetData + "</sheetData></worksheet>";
}

// A spreadsheet service with short ways to its sheets' cells and its last error.
struct Svc {
    explicit Svc(const qwt::excel::Limits& limits = {}) : svc(qwt::NewExcelService(limits)) {}
    qwt::ComPtr<qwt::IExcelService> svc;
    qwt::ComPtr<qwt::IExcelSheet> active() {
        qwt::ComPtr<qwt::IExcelSheet> s;
        svc->GetActiveSheet(s);
        return s;
    }
    // Any negative index means the active sheet; others are looked up in the workbook's sheets.
    qwt::ComPtr<qwt::IExcelCells> cells(int sheet = -1) {
        qwt::ComPtr<qwt::IExcelSheet> s;
        if (sheet < 0) {
            s = active();
        } else {
            qwt::ComPtr<qwt::IExcelSheets> all;
            svc->GetSheets(all);
            all->GetSheet(sheet, s);
        }
        qwt::ComPtr<qwt::IExcelCells> c;
        s->GetCells(c);
        return c;
    }
    std::string error() {
        std::string e;
        svc->GetLastError(e);
        return e;
    }
};

}  // namespace excel_test
