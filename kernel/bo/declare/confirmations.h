#pragma once
// The payees of a month who must agree to a confirmation invitation before the agent may declare
// for them, asked of the host's message centre. One routine for every family's item manager and
// for the declaration views that ask before sending.
#include <cstdint>
#include <string>
#include <vector>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/declareinfo.h"
#include "kernel/intf/notice.h"
#include "kernel/rtl/datetime.h"

namespace qwt {

// The host's message centre as registered now; none (and "[NoticeManager]" with the reason in the
// log) when there is none.
ComPtr<INoticeManager> GetGuardedNoticeManager();

// The time a declaration's confirmations are judged against: now, or for an amendment the
// declaration time of the normal declaration it replaces.
TDateTime DeclareConfirmationTime(IQWT_DeclareManager* manager, IQWT_DeclareInfo* record);

// What a load of confirmation items is given.
struct DeclareConfirmationQuery {
    INoticeManager* centre = nullptr;     // none: the centre could not be had
    IQWT_DeclareManager* manager = nullptr;
    IQWT_DeclareInfo* record = nullptr;   // the month's declaration record
    std::string sdyf;                     // the month whose payees are asked for
    bool agentExempt = false;             // the agent's own flag spares it the confirmations
    IProgressView* progress = nullptr;
};

// Empties list, then fills it with the month's payees still to confirm: nothing for an exempt
// agent, a month already sent (SBBZ 2), a month without payees or no centre; else the manager's payee ids
// of the month asked of the centre for the record's month at DeclareConfirmationTime, those who
// agreed (QRZT "3") left out. 0, or -1 with the manager's or the centre's reason in error.
std::int32_t LoadDeclareConfirmations(const DeclareConfirmationQuery& query, INoticeInfos* list, IErrorInfo* error);

// The names the confirmations show for an entry's document type ("ZZLX") and its state ("QRZT",
// "YQQRZT"), from the code dictionaries; raise ServiceError when a dictionary cannot be had.
std::string ConfirmationDocumentName(const std::string& code);
std::string ConfirmationStateName(const std::string& code);

// The lines naming a list of payees still to confirm: the heading with their count, then one
// line per payee (name, document type and number, state), the list sorted by state and name.
// None for an empty list.
std::vector<std::string> DeclareConfirmationLines(INoticeInfos* list);

}  // namespace qwt
