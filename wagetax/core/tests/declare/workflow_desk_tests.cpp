// The withholding desk over what its preparation made ready: the month's invitations, asked of
// the message centre by the declaration manager itself, as findings or as a failure.
#include <gtest/gtest.h>

#include "kernel/intf/declaredesk.h"
#include "kernel/tests/support/desk_invitations.h"
#include "wagetax/core/tests/declare/workflow_fixture.h"

namespace qwt::wagetax::test {
namespace workflow_desk_cases {  // named: batched compilation puts other files beside this one

using namespace workflow_fixture;

TEST_F(WorkflowTest, TheDeskTakesTheInvitationsItsPreparationAskedFor) {
    fillMonth();
    // The month's payees are those of its wage records.
    for (const char* id : {"W0001", "W0002"})
        reportgen_fixture::insert("QWT_YKYJ_GZXJB", {{"NSRID", std::string(id)}, {"SDXM", std::string("0101")}}, kMonth);
    newReturn();
    qwt::test::CheckDeskInvitations(manager_.as<IQWT_DeclareDesk>().get(), kMonth);
}

}  // namespace workflow_desk_cases
}  // namespace qwt::wagetax::test
