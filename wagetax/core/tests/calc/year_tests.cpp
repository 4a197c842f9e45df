// A year of twenty payees declared month by month: each month calculated online from what the
// tax-server stand-in accepted of the months before, every payee's figures checked against the
// cumulative withholding computed from the law's brackets, then declared and accepted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/tests/support/passes.h"
#include "testing/support/net.h"
#include "wagetax/core/tests/support/calcenv.h"
#include "wagetax/core/tests/support/yearrun.h"

namespace qwt::wagetax::test {

using qwt::testsupport::TestEnv;
using qwt::testsupport::TestNet;

namespace year_cases {  // named: batched compilation puts other files beside this one

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines) out += line + "\n";
    return out;
}

TEST(YearTest, TwelveMonthsDeclaredOneAfterAnotherEachCarryEveryMonthTheStandInAccepted) {
    QWT_RELEASE_PASS_ONLY("twelve returns calculated, declared and accepted by the stand-in");
    QWT_REQUIRE_TESTNET();
    CalcEnv env;
    ASSERT_TRUE(TestNet::get().cloud()) << "the cloud channel is pointed at the stand-in when it is initialised";
    TaxBaseSourceScope online(TTaxBaseSource::tbsOnline);
    YearRun run(env, YearPayees(20));
    for (int m = 1; m <= 12; ++m) {
        const std::string month = YearMonth(2026, m);
        SCOPED_TRACE(month);
        run.writeWages(month, m);
        ASSERT_EQ(run.calculate(month), "");
        const auto wrong = run.check(month, m);
        ASSERT_TRUE(wrong.empty()) << joined(wrong);
        ASSERT_EQ(run.declare(month), "");
    }
    // Every month after January asked the stand-in for the months before.
    EXPECT_GE(TestNet::get().postCount("ND001"), 11);

    // The check itself tells a cent's difference, naming the payee and the column.
    const auto& payee = run.payees()[7];
    ASSERT_TRUE(Execute(std::string("UPDATE ") + kGzxjJsb + " SET YBTSE = YBTSE + 0.01 WHERE SDYF = '202612' AND NSRID = '" +
                        payee.nsrid + "'"));
    const auto wrong = run.check("202612", 12);
    ASSERT_EQ(wrong.size(), 1u) << joined(wrong);
    EXPECT_NE(wrong[0].find(payee.nsrid + " YBTSE"), std::string::npos) << wrong[0];
}

}  // namespace year_cases
}  // namespace qwt::wagetax::test
