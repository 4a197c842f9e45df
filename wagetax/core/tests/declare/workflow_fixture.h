#pragma once
// The fixture of the declaration workflow: the return fixture's tables and doubles, the tax-server
// stand-in, the declaration and payment tables emptied around every case, a month of wage results
// that makes a return the stand-in accepts, the month's record, and the declaration-status file
// read back by python3.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "testing/support/env.h"
#include "wagetax/core/declare/declare_manager.h"
#include "wagetax/core/records/declare_info.h"
#include "wagetax/core/tests/declare/reportgen_fixture.h"

namespace qwt::wagetax::test::workflow_fixture {

using qwt::testsupport::TextRow;

// A month the workflow handles (earlier months are refused).
inline constexpr const char* kMonth = "201910";
inline constexpr const char* kNextMonth = "201911";

class WorkflowTest : public reportgen_fixture::ReportGenTest {
public:
    void SetUp() override;
    void TearDown() override;

    // Wage results of two registered payees in the month; each owes the tax given.
    void fillMonth(const std::string& ybtse = "30.00");
    // The month's return, stored, ready to be declared.
    ComPtr<TYKYJDeclareInfo> newReturn(std::int32_t sblx = 0);
    // A declared return taken to the servers' acceptance (send, then feedback until accepted).
    ComPtr<TYKYJDeclareInfo> acceptedReturn(std::int32_t sblx = 0);
    // Stores a copy of the record as it stands, outside the manager.
    void storeAsIs(IQWT_DeclareInfo* record);

    std::vector<TextRow> rows(const std::string& sql) const;
    // The stored row of the record's month and count.
    TextRow storedRow(IQWT_DeclareInfo* record) const;
    std::string errorText(std::int32_t* code = nullptr) const;
    // Whether the factory's global values hold "Force_Crypt".
    static bool forceCryptSet();
    // The status file and its values under the agent's section, in file order, each decoded from
    // Base64 and parsed by python3 (an empty list when there is no file).
    static std::string statusFile();
    std::vector<nlohmann::ordered_json> statusValues() const;
    // How many values the agent's section holds, by our own INI reader (python3 starts slowly).
    static std::size_t statusCount();

    ComPtr<TYKYJDeclareManager> manager_;
};

}  // namespace qwt::wagetax::test::workflow_fixture
