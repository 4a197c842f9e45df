#pragma once
// The fixture of the base item manager's tests: the environment's database with an empty wage
// month, the category manager's doubles (declaration month 201901), the sub-table double and a
// wage manager over the base.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kernel/intf/db.h"
#include "kernel/intf/payees.h"
#include "testing/support/env.h"
#include "wagetax/core/tests/support/fakes.h"
#include "wagetax/core/tests/support/itemmgr.h"

namespace qwt::wagetax::test {

using qwt::testsupport::TextRow;

class ItemManagerTest : public ::testing::Test {
protected:
    using Row = TextRow;

    void SetUp() override;
    void TearDown() override;

    std::vector<Row> rows(const std::string& sql);
    std::int64_t scalar(const std::string& sql);
    // Operation-log texts written since the test began.
    std::vector<std::string> newLogEntries();
    // Stored wage rows of the agent: payee, amount, data source, month and item code.
    void seed(const std::string& nsrid, const char* sre, std::int32_t sjly = 0, const std::string& sdyf = "201901",
              const std::string& sdxm = "0101");
    // Many rows in one transaction: payees P00001... with the amount 100 + i.
    void seedMany(int count, const std::string& sdyf = "201901");
    std::int64_t monthRows(const std::string& sdyf = "201901");

    // A new record of the manager for a payee with an amount and a name.
    ComPtr<IQWT_YKYJ_TaxItem> record(const std::string& nsrid, const char* sre, const std::string& xm = "");
    ComPtr<IQWT_YKYJ_TaxItems> list(std::initializer_list<IQWT_YKYJ_TaxItem*> records);
    std::pair<std::int32_t, std::string> error();
    std::string tag(IQWT_YKYJ_TaxItem* r, const char* key);
    // The save report named by the error information after a list save.
    std::string report();

    ComPtr<IDBMechanism> db_;
    std::int64_t logMark_ = 0;
    std::unique_ptr<ManagerDoubles> doubles_;
    FakeSBCBManager* sbcb_ = nullptr;
    ComPtr<TestWageManager> manager_;
};

// The fixture with payees put into the staff register's loaded list for one test and taken out
// again afterwards.
class RegisterPayeeTest : public ItemManagerTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Puts the payee into the loaded list in place of one of the same id.
    ComPtr<INsrItem> enrol(ComPtr<INsrItem> payee);

    ComPtr<INsrItems> loaded_;
    std::vector<std::string> added_;
};

// The report's frame as the manager writes it.
std::string ReportHeader(const std::string& caption);
std::string ReportFooter(int total, int added, int updated, int deleted);

}  // namespace qwt::wagetax::test
