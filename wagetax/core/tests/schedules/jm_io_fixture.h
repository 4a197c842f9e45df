#pragma once
// The fixture of the exemption schedule's workbook tests: the item managers' staff-register
// fixture, a month in which tax-free income is filled (202001), a reduction dictionary of the
// test's own (restored afterwards) and a manager whose held summaries the test sets.
// Written workbooks are read back with python3's openpyxl.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "kernel/intf/payees.h"
#include "kernel/intf/schedjm.h"
#include "kernel/tests/support/tempfolder.h"
#include "wagetax/core/schedules/jm_manager.h"
#include "wagetax/core/tests/managers/mgrfixture.h"

namespace qwt::wagetax::test {

class JMIoTest : public RegisterPayeeTest {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // A payee of the register (document type "201"), with the taxpayer number "SBH" + id.
    ComPtr<INsrItem> enrol(const std::string& nsrid, const std::string& xm, const std::string& zzhm);
    // A held summary of the manager, with details (item, nature, amount) when given.
    struct Line {
        const char* jmsx;
        const char* jmxz;
        const char* jmje;
    };
    ComPtr<IQWT_JMSummary> hold(INsrItem* payee, const std::string& sdxm, std::int32_t jmfs,
                                     const char* jmje, std::vector<Line> lines = {});
    // A workbook from the import template with these rows from row 1 on (each eight cells;
    // an empty vector leaves the row empty).
    std::filesystem::path importBook(const std::string& name, const std::vector<std::vector<std::string>>& rows);
    // The error information's code and message.
    std::pair<std::int32_t, std::string> ioError();
    // The report file named by the error information (code 2), as UTF-8.
    std::string report();

    qwt::test::TempFolder tmp_{"qwt_jm_io_"};
    std::filesystem::path dir_ = tmp_.path();
    ComPtr<TQWT_YKYJ_JMXXManager> jm_;
};

// Every sheet of a workbook as openpyxl reads it: {"sheets": [{"name", "rows", "merged"}]}, rows
// of cells (text, number or null); a discarded value when no python3 with openpyxl is at hand.
nlohmann::json ReadWorkbook(const std::filesystem::path& file);
// A cell of a sheet read back; null outside the rows read or for an empty text.
nlohmann::json CellOf(const nlohmann::json& book, int sheet, int row, int col);

// The income-item and document-type names of the dictionaries.
std::string ItemName(const std::string& sdxm);
std::string TypeName(const std::string& zzlx);

// Amounts as text with two decimals.
std::string Money(Currency value);

}  // namespace qwt::wagetax::test
