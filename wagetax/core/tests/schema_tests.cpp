// The withholding tables' owner: every table it makes that is keyed by the agent is on its list,
// so that a company's removal takes the company's rows from it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/rtl/text.h"
#include "kernel/tests/support/company_tables.h"
#include "wagetax/core/records/schema.h"
#include "wagetax/core/tests/support/wtenv.h"

namespace qwt::wagetax::test {
namespace {

TEST(WagetaxSchema, EveryTableKeyedByTheAgentIsRegistered) {
    QWT_REQUIRE_WTENV();
    auto db = WtEnv::get().db();
    ASSERT_TRUE(db);
    EnsureWagetaxSchema(db.get());
    EXPECT_EQ(RecordedSchemaVersion(db.get(), kWagetaxSchemaName), kWagetaxSchemaVersion);
    // The shared database holds other owners' tables and the tests' own: only this owner's count.
    std::vector<std::string> missing;
    for (const auto& table : qwt::test::UnregisteredCompanyTables(db.get()))
        if (startsText(table, "QWT_YKYJ_") || startsText(table, "QWT_ZXFJKC_")) missing.push_back(table);
    EXPECT_TRUE(missing.empty()) << qwt::join(missing, ", ");
    EXPECT_GE(CompanyTables(db.get()).size(), 29u);
}

}  // namespace
}  // namespace qwt::wagetax::test
