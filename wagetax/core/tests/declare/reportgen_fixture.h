#pragma once
// The fixture of the taxML documents: the month's tables emptied around every case, the login
// doubles, payees put into the loaded staff list, the month's declaration record, a generator run
// that keeps what it wrote for python3's XML parser at the end of the run, and python3's readings
// of archives.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "kernel/info/sqlbind.h"
#include "kernel/intf/payees.h"
#include "kernel/tests/support/fake_company.h"
#include "kernel/tests/support/fake_identity.h"
#include "wagetax/core/declare/reportgen.h"
#include "wagetax/core/records/declare_info.h"

namespace qwt::wagetax::test::reportgen_fixture {

inline constexpr const char* kMonth = "201902";

// The login doubles, registered once for the process.
ComPtr<qwt::test::FakeCompanyManager>& company();
ComPtr<qwt::test::FakeIdentityManager>& identity();

// Runs a statement; one that fails fails the test unless mayFail.
void exec(const std::string& sql, const BoundValues& values = {}, bool mayFail = false);
// Inserts a row of named columns; the agent and month added.
void insert(const std::string& table, const std::vector<std::pair<std::string, BoundValue>>& columns,
            const std::string& month = kMonth);
std::string subAppFolder(void (ISubAppInfo::*getter)(std::string&));
// Output of a python3 script run on the arguments (site packages not loaded: it starts faster),
// or "python3 failed" with the output when it fails.
std::string python(const std::string& script, const std::vector<std::string>& args);
// python3's listing of zip archives: per entry "name:size:md5" a line, archives one after the other.
std::string zipListing(const std::vector<std::string>& archives);

// The values of one element in document order.
std::vector<std::string> elementValues(const std::string& doc, const std::string& tag);

class ReportGenTest : public ::testing::Test {
public:
    void SetUp() override;
    void TearDown() override;
    // One transaction: a commit per table would cost a sync each.
    void clearTables();

    ComPtr<INsrItem> payee(const std::string& nsrid, const std::string& xm, const std::string& zzhm,
                           std::int32_t sfkcjcfy = 1);
    ComPtr<TYKYJDeclareInfo> declaration(std::int32_t sybz);
    // The return of the month, written by a new generator; empty (and the reason kept) on failure.
    std::string generate(std::int32_t sybz, std::string* failure = nullptr, std::int32_t* code = nullptr);
    // A copy of a written document for the parser at the end of the run.
    void keepForCheck(const std::string& file);

    ComPtr<INsrItems> loaded_;
    std::vector<std::string> added_;
    std::string archive_;
    std::string returnPath_;
};

}  // namespace qwt::wagetax::test::reportgen_fixture
