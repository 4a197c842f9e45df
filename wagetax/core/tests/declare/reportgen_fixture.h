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

#include "kernel/db/sqlbind.h"
#include "kernel/intf/payees.h"
#include "kernel/tests/support/fake_company.h"
#include "kernel/tests/support/fake_identity.h"
#include "wagetax/core/declare/reportgen.h"
#include "wagetax/core/records/declare_info.h"
#include "wagetax/core/schedules/jm_manager.h"
#include "wagetax/core/schedules/syjkbx_manager.h"
#include "wagetax/core/schedules/syylbx_manager.h"

namespace qwt::wagetax::test::reportgen_fixture {

inline constexpr const char* kMonth = "201902";

// The login doubles, registered once for the process.
ComPtr<qwt::test::FakeCompanyManager>& company();
ComPtr<qwt::test::FakeIdentityManager>& identity();

// Schedule managers whose month is what a test puts into their held lists: Init answers 0, or
// the refusal set, and remembers how it was asked.
struct ScheduleLoad {
    std::int32_t code = 0;  // a refusal's error code; 0 loads
    std::string message;
    std::string month;      // of the last Init
    int carry = -1;         // its carry-forward flag (1 or 0)
    template <class Manager>
    std::int32_t answer(Manager& manager, const std::string& sdyf, bool carryForward) {
        month = sdyf;
        carry = carryForward ? 1 : 0;
        if (code == 0) return 0;
        ComPtr<IErrorInfo> error;
        manager.GetErrorInfo(error);
        error->SetError(code, message);
        return -1;
    }
};
class LoadedJMXXManager : public TQWT_YKYJ_JMXXManager {
public:
    std::int32_t Init(const std::string& sdyf) override { return load.answer(*this, sdyf, false); }
    ScheduleLoad load;
};
class LoadedSYJKBXManager : public TQWT_YKYJ_SYJKBXManager {
public:
    std::int32_t Init(const std::string& sdyf, bool carry) override { return load.answer(*this, sdyf, carry); }
    ScheduleLoad load;
};
class LoadedSYYLBXManager : public TQWT_YKYJ_SYYLBXManager {
public:
    std::int32_t Init(const std::string& sdyf, bool carry) override { return load.answer(*this, sdyf, carry); }
    ScheduleLoad load;
};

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

    // The category manager's schedule managers for the case (empty unless a case fills them).
    ComPtr<LoadedJMXXManager> jmxx_;
    ComPtr<LoadedSYJKBXManager> syjkbx_;
    ComPtr<LoadedSYYLBXManager> syylbx_;
    ComPtr<INsrItems> loaded_;
    std::vector<std::string> added_;
    std::string archive_;
    std::string returnPath_;
};

}  // namespace qwt::wagetax::test::reportgen_fixture
