#pragma once
// The checks before the current month's return is sent, in their fixed order: the declaration
// period, a return with payees, the payees added after a correction, the month's payee list, the
// special deductions' report status, the payees' report and identity, the view's data checks,
// uncalculated payees, the whole-staff check and the earlier month. The run stops at the first
// finding that blocks; findings that ask the user (identity, whole-staff warnings) come before
// it. What the checks ask of other services comes through SendGateSources, so the order and the
// texts are tested without them.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/ykyj.h"

namespace qwt::wagetax {

struct SendFinding {
    std::string code;  // the check, as IQWT_DeclareFinding names it
    bool blocks = true;
    std::string message;
    ComPtr<IErrorInfo> error;  // the reporting service's, when it gave one
};

// A service's answer: its result and its error information.
struct SourceAnswer {
    std::int32_t result = 0;
    ComPtr<IErrorInfo> error;
};

// The payees whose identity could not be verified (name and document number of the first 500
// found in the register; `failed` counts all) and those sharing a mobile number.
struct IdentityReport {
    std::int32_t failed = 0;
    std::vector<std::pair<std::string, std::string>> listed;
    bool more = false;  // more failures than the list holds
    std::int32_t mobileCount = 0;
    std::string mobileText;
};

struct SendGateSources {
    std::function<bool()> inDeclareTime;
    std::function<SourceAnswer(const std::string& params)> canDeclareEx;  // "Check=AfterAmend;" / "Check=WholeClerk;"
    // The month's payee ids (the list stays with the sources for the checks that take it).
    std::function<SourceAnswer()> loadPayeeIds;
    // The special deductions' report status; a missing service throws its failure text.
    std::function<SourceAnswer()> deductionReport;
    std::function<bool()> hasUnreportedPayees;
    std::function<IdentityReport()> identity;
    std::function<std::int32_t()> uncalculatedCount;
    // Whether the earlier month's return changed since the calculation; result non-zero: the
    // check failed. Without a previous-period service the check is skipped.
    std::function<SourceAnswer(bool& changed)> previousChanged;
};

// The text the viewer shows for the identity findings; empty when there are none.
std::string PayeeIdentityText(const IdentityReport& report);

// Runs the checks; exceptions of the sources propagate.
std::vector<SendFinding> RunSendGate(const SendGateSources& sources, std::int32_t totalPersons, bool dataChecked);

// The findings handed across the interface.
ComPtr<IQWT_DeclareFindings> NewDeclareFindings(std::vector<SendFinding> findings);

}  // namespace qwt::wagetax
