#pragma once
// The declaration-status record that other programs of the agent follow (one value per
// accepted-state change in "<platform root>/Common/dkdjinfo.ini", then the named event), and what
// the workflow's progress and busy state share.
#include <string>

#include "kernel/bo/declare/workflow.h"
#include "kernel/db/declarestore.h"
#include "kernel/intf/ykyj.h"

namespace qwt::wagetax {

// The caption of the workflow's progress view; DeclareRandomStep: kernel/bo/declare/workflow.h.
inline constexpr const char* kDeclareProgressCaption = kDeclareFlowCaption;

// The income family in the status record: comprehensive income.
inline constexpr const char* kDeclareStatusFamily = "1";

// Writes the return's status entry for other programs (kernel/db/declarestore.h).
bool WriteDeclareStatusRecord(IQWT_DeclareInfo* info);

// The host's busy state around a request to the tax servers: 4 from construction, 5 at the end.
class DeclareBusyState {
public:
    DeclareBusyState();
    ~DeclareBusyState();
    DeclareBusyState(const DeclareBusyState&) = delete;
    DeclareBusyState& operator=(const DeclareBusyState&) = delete;
};

}  // namespace qwt::wagetax
