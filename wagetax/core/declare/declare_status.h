#pragma once
// What the declaration workflow's files share beyond the manager: reading the tax servers'
// answers, and the declaration-status record that other programs of the agent follow (one value
// per accepted-state change in "<platform root>/Common/dkdjinfo.ini", then the named event).
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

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

// An answer text of the tax servers as a JSON object; false when it is empty, no JSON, no object
// or nested too deep (tooDeep tells the last case).
bool ParseDeclareAnswer(const std::string& text, nlohmann::json& out, bool* tooDeep = nullptr);
// A member of the answer ("errorCode") or of its "data" object ("data.sblsh") as text: strings as
// they are, numbers and literals as written, null or missing empty.
std::string DeclareAnswerText(const nlohmann::json& answer, std::string_view path);
// Whether that member is there with a value (not null).
bool DeclareAnswerHas(const nlohmann::json& answer, std::string_view path);
// A text as a whole number; def when it is none.
int DeclareAnswerInt(const std::string& text, int def);

// The status record's value before its encoding: the JSON text of the record's state, members in
// the order other programs read them.
std::string DeclareStatusText(IQWT_DeclareInfo* info);
// Writes the record's status value under the agent's section with a new key and signals the named
// event; false (the reason logged) when the file cannot be written.
bool WriteDeclareStatusRecord(IQWT_DeclareInfo* info);
// The status file of this installation.
std::string DeclareStatusFileName();

// The host's busy state around a request to the tax servers: 4 from construction, 5 at the end.
class DeclareBusyState {
public:
    DeclareBusyState();
    ~DeclareBusyState();
    DeclareBusyState(const DeclareBusyState&) = delete;
    DeclareBusyState& operator=(const DeclareBusyState&) = delete;
};

}  // namespace qwt::wagetax
