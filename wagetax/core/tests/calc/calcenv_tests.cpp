// The calculation environment itself: the engine's tables exist and take rows, and the doubles
// answer through the category manager.
#include <gtest/gtest.h>

#include "wagetax/core/calc/calcsql.h"
#include "wagetax/core/tests/support/calcenv.h"

namespace qwt::wagetax::test {

using qwt::testsupport::TestEnv;

namespace {

TEST(CalcEnvTest, TablesTakeRowsAndTheManagersAnswer) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    AddPayee("P001");
    InsertDetail("QWT_YKYJ_GZXJB", "P001", "0101", {{"SRE", Currency::fromInt(8000)}});
    EXPECT_EQ(QueryText("SELECT SRE FROM QWT_YKYJ_GZXJB WHERE NSRID = ?", {std::string("P001")}), "8000");
    EXPECT_EQ(DetailTableOf(CalcItemKind::NTBC), "QWT_YKYJ_NTBCMXB");
    EXPECT_EQ(CalcMonth(), "201901");
    env.remove(YkyjManagerKind::NTBC);
    EXPECT_EQ(DetailTableOf(CalcItemKind::NTBC), "QWT_YKYJ_NTBCMXB");  // the fixed name without a manager
    EXPECT_EQ(CurrentAgentId(), TestEnv::AgentId);
    // The rules are loaded: the labour, author and royalty codes are the refreshed ones.
    EXPECT_EQ(ItemCodeOf(CalcItemKind::Labor), "0400");
    EXPECT_EQ(ItemCodeOf(CalcItemKind::Royalty), "0500");
    EXPECT_EQ(ItemCodeOf(CalcItemKind::Wage), "0100");
}

}  // namespace
}  // namespace qwt::wagetax::test
