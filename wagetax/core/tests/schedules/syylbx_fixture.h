#pragma once
// The fixture of the pension schedule's tests: the environment's database with empty income and
// schedule tables, the category manager's doubles (declaration month 201901), payees put into
// the staff register's loaded list for one test, and a fresh schedule manager.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "kernel/intf/db.h"
#include "kernel/intf/payees.h"
#include "kernel/intf/schedsyylbx.h"
#include "kernel/tests/support/tempfolder.h"
#include "testing/support/env.h"
#include "wagetax/core/schedules/syylbx_manager.h"
#include "wagetax/core/tests/support/fakes.h"

namespace qwt::wagetax::test {

using qwt::testsupport::TestEnv;
using qwt::testsupport::TextRow;

class SyylbxTest : public ::testing::Test {
protected:
    static constexpr std::int32_t OtherAgent = 99;

    void SetUp() override;
    void TearDown() override;

    // A payee of the loaded list: itemised (SBFS 1), normal, of the current agent unless told.
    ComPtr<INsrItem> payee(const std::string& nsrid, const std::string& xm, const std::string& zzhm,
                           std::int32_t sbfs = 1, std::int32_t agent = TestEnv::AgentId);
    // An income record with a pension amount.
    void income(const std::string& table, const std::string& nsrid, const char* syylbx, const char* sre,
                const std::string& sdxm = "0101", std::int32_t agent = TestEnv::AgentId,
                const std::string& sdyf = TestEnv::Month);
    // A stored policy row (months stored "yyyyMM").
    void stored(const std::string& nsrid, const std::string& sdyf, const std::string& account, const char* bqkcje,
                const char* ydbf = "500", std::int32_t agent = TestEnv::AgentId, const std::string& code = "1234");
    std::vector<TextRow> rows(const std::string& sql);
    std::int64_t count(const std::string& where);
    // Makes the table refuse inserts of the account "REFUSE".
    void refuseAccount();

    // A detail and a summary of the manager, filled.
    ComPtr<IQWT_YKYJ_SYYLBXItem> detail(INsrItem* nsr, const std::string& account, const char* bqkcje,
                                        const char* ydbf = "500", const std::string& code = "1234",
                                        const std::string& month = "2019-01");
    ComPtr<IQWT_YKYJ_SYYLBXSummaryItem> summary(INsrItem* nsr, const char* bxhj, const char* sre,
                                                std::initializer_list<IQWT_YKYJ_SYYLBXItem*> details);
    ComPtr<IQWT_YKYJ_SYYLBXSummaryItems> summaryList() const;
    ComPtr<IQWT_YKYJ_SYYLBXSummaryItem> summaryOf(IQWT_YKYJ_SYYLBXSummaryItems* list, const std::string& nsrid) const;
    std::pair<std::int32_t, std::string> error();
    // The report file the error information names (code 2), read as GBK.
    std::string report();

    ComPtr<IDBMechanism> db_;
    std::unique_ptr<ManagerDoubles> doubles_;
    ComPtr<INsrItems> loaded_;
    std::vector<std::string> enrolled_;
    ComPtr<TQWT_YKYJ_SYYLBXManager> manager_;
    qwt::test::TempFolder tmp_{"qwt_syylbx_"};
    std::filesystem::path dir_ = tmp_.path();  // a folder of the test's own
};

}  // namespace qwt::wagetax::test
