// The named states of a declaration record the views and the query decide on: each on both sides
// of its code, and a missing record in none of them.
#include <gtest/gtest.h>

#include <cstdint>

#include "kernel/bo/declare/states.h"
#include "kernel/bo/declareinfo.h"

namespace qwt::test {
namespace states_cases {  // named: batched compilation puts other files beside this one

TEST(DeclareStates, EachNamedStateOnBothSidesOfItsCode) {
    struct Case {
        const char* name;
        void (IQWT_DeclareInfo::*set)(std::int32_t);
        std::int32_t in, out;
        bool (*state)(IQWT_DeclareInfo*);
    } cases[] = {
        {"declared", &IQWT_DeclareInfo::SetSBBZ, 2, 1, &IsDeclared},
        // A new record holds SBBZ 0 and SBFKBZ 0: each of the two moved off it makes it no longer fresh.
        {"fresh: not sent", &IQWT_DeclareInfo::SetSBBZ, 0, 1, &IsFreshReturn},
        {"fresh: no answer kept", &IQWT_DeclareInfo::SetSBFKBZ, 0, 4, &IsFreshReturn},
        {"an amendment", &IQWT_DeclareInfo::SetSBLX, 1, 0, &IsAmendment},
        {"invalidation sent, its answer to come", &IQWT_DeclareInfo::SetZFBZ, -1, -2, &IsInvalidationUnderway},
        {"invalidation in process at the servers", &IQWT_DeclareInfo::SetZFBZ, 2, 1, &IsInvalidationUnderway},
        {"invalidated by the servers", &IQWT_DeclareInfo::SetZFBZ, 1, 2, &IsInvalidationDone},
        {"invalidation refused", &IQWT_DeclareInfo::SetZFBZ, 0, -2, &IsInvalidationRefused},
        {"paid", &IQWT_DeclareInfo::SetKKFKBZ, 1, 5, &IsDeclarationPaid},
        {"paid online", &IQWT_DeclareInfo::SetSYBZ, 1, 0, &IsCloudPayment},
        {"payment settled: paid", &IQWT_DeclareInfo::SetKKFKBZ, 1, 0, &IsDeclarationPaymentSettled},
        {"payment settled: nothing to pay", &IQWT_DeclareInfo::SetKKFKBZ, 3, 2, &IsDeclarationPaymentSettled},
        {"payment settled: being processed", &IQWT_DeclareInfo::SetKKFKBZ, 5, 4, &IsDeclarationPaymentSettled},
        {"payment settled: unclear", &IQWT_DeclareInfo::SetKKFKBZ, 6, 7, &IsDeclarationPaymentSettled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto record = makeCom<TQWT_DeclareInfo>();
        (record.get()->*c.set)(c.in);
        EXPECT_TRUE(c.state(record.get()));
        (record.get()->*c.set)(c.out);
        EXPECT_FALSE(c.state(record.get()));
        EXPECT_FALSE(c.state(nullptr));
    }
}

}  // namespace states_cases
}  // namespace qwt::test
