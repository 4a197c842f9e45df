#pragma once
// The declaration form's tests: the return fixture's month tables, payees and declaration record,
// an exporter run into a folder of the process, and the written forms read back by openpyxl.
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "kernel/tests/support/tempfolder.h"
#include "testing/support/progress.h"
#include "wagetax/core/tests/declare/reportgen_fixture.h"

namespace qwt::wagetax::test::form_fixture {

using qwt::testsupport::RecordingProgressView;

using Columns = std::vector<std::pair<std::string, BoundValue>>;

// What one export answered.
struct Outcome {
    std::int32_t result = 0;
    std::int32_t code = 0;
    std::string message;
};

class FormTest : public reportgen_fixture::ReportGenTest {
public:
    void SetUp() override;
    void TearDown() override;

    // A new exporter writes the month's form of the declaration record (none: no record) into
    // the file.
    Outcome exportForm(const std::string& file, const std::string& sdyf = reportgen_fixture::kMonth,
                       RecordingProgressView* view = nullptr, bool withRecord = true);
    // A file of the process's folder.
    std::string file(const std::string& name) const { return (folder_ / name).string(); }
    // The installed form template.
    static std::string templateFile();

    // The payee used by the rows; registered, with a taxpayer number.
    void registerPayee(const std::string& nsrid);
    // A result row (table A) and its entered row (table B), both of the payee.
    static void insertPair(const std::string& tableA, const Columns& a, const std::string& tableB, const Columns& b);
    // The items declared in summary, as the dictionary's rule.
    static void declareInSummary(const std::string& codesJson);

    qwt::test::TempFolder tmp_{"form_tests_"};
    std::filesystem::path folder_ = tmp_.path();
};

// The form sheets of the workbooks as openpyxl reads them, in one python run: per file
// {"sheets": [names], "rows": [[40 values]], "formats": [[format of column 7, of column 33]]}.
// Discarded when python3 with openpyxl is not at hand.
nlohmann::json ReadForms(const std::vector<std::string>& files);

// A cell of a read form; null past its rows.
nlohmann::json CellOf(const nlohmann::json& form, int row, int col);

// The names the dictionaries give a document type and an income item.
std::string DocumentTypeName(const std::string& zzlx);
std::string ItemName(const std::string& sdxm);

}  // namespace qwt::wagetax::test::form_fixture
