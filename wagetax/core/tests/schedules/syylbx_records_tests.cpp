// The tax-deferred pension insurance records: row checks, copies, states and sums.
#include <gtest/gtest.h>

#include "wagetax/core/schedules/syylbx_records.h"

namespace qwt::wagetax::syylbx_records_tests {

TEST(SyylbxRecords, FreshSummaryHasNoRows) {
    auto summary = makeCom<TQWT_YKYJ_SYYLBXSummaryItem>();
    EXPECT_EQ(summary->GetVerifyState(), 1);
}

}  // namespace qwt::wagetax::syylbx_records_tests
