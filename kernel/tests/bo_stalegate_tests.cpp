// The desk's gate before the send of a return whose calculation is older than its records: every
// state still to be declared (a new month, one back to be declared, an amendment being prepared)
// is refused with the text that sends the clerk to recalculate; a declared return, or one whose
// records did not change since the calculation, passes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "kernel/bo/declare/desk.h"
#include "kernel/bo/declareinfo.h"

namespace qwt::test {
namespace stalegate_cases {  // named: batched compilation puts other files beside this one

TEST(DeskStaleGate, EveryReturnStillToBeDeclaredIsRefusedWhileItsRecordsChangedSinceItsCalculation) {
    struct Case {
        const char* name;
        std::int32_t sbbz, sblx;
        bool refused;  // with records changed since the calculation
    } cases[] = {
        {"a new month", 0, 0, true},
        {"an amendment being prepared", 0, 1, true},
        {"an amendment back to be declared", 1, 1, true},
        {"a month sent back to be declared", 3, 0, true},
        {"a declared return", 2, 0, false},
        {"a declared amendment", 2, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto record = makeCom<TQWT_DeclareInfo>();
        record->SetSBBZ(c.sbbz);
        record->SetSBLX(c.sblx);
        EXPECT_EQ(IsCalculationStale(record.get(), true), c.refused);
        EXPECT_FALSE(IsCalculationStale(record.get(), false));
        EXPECT_FALSE(DeskStaleRefusal(record.get(), false).has_value());
        const auto refusal = DeskStaleRefusal(record.get(), true);
        ASSERT_EQ(refusal.has_value(), c.refused);
        if (refusal) EXPECT_EQ(*refusal, "存在人员的税款未进行计算，不能申报，请重新进入[税款计算]进行计算。");
    }
}

TEST(DeskStaleGate, OnADeskTheRefusalStopsTheSendAndAFamilyMayWordIt) {
    auto record = makeCom<TQWT_DeclareInfo>();
    record->SetSBLX(1);
    Desk desk;
    desk.root.persons = 2;
    ASSERT_TRUE(desk.MaySend());
    DeskRefuseStale(desk, record.get(), false);
    EXPECT_TRUE(desk.MaySend());
    EXPECT_TRUE(desk.findings.empty());
    DeskRefuseStale(desk, record.get(), true, "请先计算税款。");
    EXPECT_FALSE(desk.MaySend());
    EXPECT_FALSE(desk.root.declarable);
    ASSERT_EQ(desk.findings.size(), 1u);
    EXPECT_EQ(desk.findings[0].code, kDeskFindingStale);
    EXPECT_EQ(desk.findings[0].text, "请先计算税款。");
    EXPECT_TRUE(desk.findings[0].blocks);
}

}  // namespace stalegate_cases
}  // namespace qwt::test
