#pragma once
// The declaration-status record that other programs of the agent follow (one value per
// accepted-state change in "<platform root>/Common/dkdjinfo.ini", then the named event), and what
// the workflow's progress and busy state share.
#include <string>

#include "kernel/intf/ykyj.h"

namespace qwt::wagetax {

inline constexpr const char* kDeclareStatusFile = "Common/dkdjinfo.ini";
inline constexpr const char* kDeclareStatusEvent = "DS_SB_STATUS_CHANGED_2019";
// The caption of the workflow's progress view.
inline constexpr const char* kDeclareProgressCaption = "进度";
// A small random step (0 to 9) the progress view starts from, as the agent is used to see it move.
int DeclareRandomStep();

// The income family in the status record: comprehensive income.
inline constexpr const char* kDeclareStatusFamily = "1";

// The status record's value before its encoding: the JSON text of the record's state, members in
// the order other programs read them.
std::string DeclareStatusText(IQWT_DeclareInfo* info);
// Writes the record's status value under the agent's section with a new key and signals the named
// event; false (the reason logged) when the file cannot be written.
bool WriteDeclareStatusRecord(IQWT_DeclareInfo* info);
// The status file of this installation.
std::string DeclareStatusFileName();
// Removes the temporary copy that a write of the status file killed midway left beside it (one a
// running write holds stays); a failure is logged, never raised.
void DiscardStaleDeclareStatusTemporary();

// The host's busy state around a request to the tax servers: 4 from construction, 5 at the end.
class DeclareBusyState {
public:
    DeclareBusyState();
    ~DeclareBusyState();
    DeclareBusyState(const DeclareBusyState&) = delete;
    DeclareBusyState& operator=(const DeclareBusyState&) = delete;
};

}  // namespace qwt::wagetax
