#pragma once
// The tax servers' answers to the declaration workflow, read into a working copy of the record:
// the feedback of a sent return (first stage by the pre-declaration serial, second stage by the
// servers' serial), the invalidation answer and the payment state. Each reader checks the answer
// against the record and the agent, changes the copy and says whether it is to be stored; the
// declaration manager stores it and copies it back.
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "kernel/intf/declareinfo.h"

namespace qwt {

// What an income family passes to the shared declaration workflow (answers, requests, amendment
// backup): its names and codes and the few rules in which the families' returns differ.
struct DeclareFamily {
    const char* managerName;        // "TYKYJDeclareManager": the class named in log lines
    const char* amendName;          // "TYKYJAmendDeclare": the backup's class named in log lines
    const char* businessType;       // the return's business type at the tax servers ("A061005019")
    const char* reportKind;         // the record's report category, the first part of its WYSBH
    const char* reportCategory;     // the return's name in the operation log
    bool stateRequired;             // an ND004 answer without "data.sbjlzt" is malformed
    const char* owedUnclearUpdate;  // mode 2 text of an owed amount whose payment is unclear; nullptr: as at zero
    // A payment answer with tax owed and no item list: read as an empty list (still to pay)
    // when true, refused as unclear when false.
    bool owedWithoutItemsToPay;
};

// An answer text as a JSON object; false when it is empty, no JSON, no object or nested too deep
// (tooDeep tells the last case).
bool ParseDeclareAnswer(const std::string& text, nlohmann::json& out, bool* tooDeep = nullptr);
// A member of the answer ("errorCode") or of its "data" object ("data.sblsh") as text: strings as
// they are, numbers and literals as written, null or missing empty.
std::string DeclareAnswerText(const nlohmann::json& answer, std::string_view path);
// A text as a whole number; def when it is none.
int DeclareAnswerInt(const std::string& text, int def);

// What reading an answer came to. ok false: the answer is refused with message (for the agent)
// and logLine (for the log). store: the copy changed and is to be stored. summary: the line of the
// feedback summary, or the invalidation's message for the agent.
struct DeclareAnswerResult {
    bool ok = false;
    bool store = false;
    std::string message;
    std::string logLine;
    std::string summary;
};

// The agent's values an answer is checked against or written with.
struct DeclareAnswerAgent {
    std::string djxh;     // registration number
    std::string kjywrbm;  // taxpayer identification number
};

// The servers' answer that they hold no return of the serial asked (errorCode 10044, "未找到…的
//申报。"): the request that was to make it never reached them, or they ended before keeping it.
bool IsUnknownReturnAnswer(const std::string& response);
// A feedback answer (ND003 in the first stage, ND004 in the second) worked into copy.
DeclareAnswerResult ReadFeedbackAnswer(const DeclareFamily& family, IQWT_DeclareInfo* copy, const std::string& response,
                                       const DeclareAnswerAgent& agent, bool secondStage);
// An invalidation answer (ND005) worked into copy; ok also when the servers refused (the copy then
// holds the refusal). summary is the message for the agent either way.
DeclareAnswerResult ReadInvalidAnswer(const DeclareFamily& family, IQWT_DeclareInfo* copy, const std::string& response,
                                      const DeclareAnswerAgent& agent);
// A payment answer (NM002) worked into copy: its payment flag, and the outcome text in SBFKXX
// (mode 1, after feedback) or KKFKXX (mode 2, update).
DeclareAnswerResult ReadPaymentAnswer(const DeclareFamily& family, IQWT_DeclareInfo* copy, const std::string& response, int mode);

}  // namespace qwt
