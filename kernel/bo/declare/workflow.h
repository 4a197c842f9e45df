#pragma once
// What every income family's declaration workflow shares: the request bodies of sending (ND002),
// feedback (ND003/ND004), invalidation (ND005) and payment state (NM002), the sender through the
// cloud channel with its verdict on whether a failure was the servers' refusal, the transport's
// forced encryption around a send, the payment table's return code and the amendment backup of a
// month's tables. A family's declaration manager keeps its record, its table and its texts and
// calls these with its DeclareFamily (kernel/bo/declare/answers.h).
#include <cstdint>
#include <string>
#include <vector>

#include "kernel/bo/declare/answers.h"
#include "kernel/bo/declare/month.h"
#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/db.h"
#include "kernel/intf/declareinfo.h"
#include "kernel/intf/servicefactory.h"

namespace qwt {

// The caption of the workflow's progress view.
inline constexpr const char* kDeclareFlowCaption = "进度";

// A small random step (0 to 9) the progress view starts from, as the agent is used to see it move.
int DeclareRandomStep();

// The host's transport encrypts every request while "Force_Crypt" is among the factory's global
// values; it is there for the life of one send.
class ForceCryptScope {
public:
    explicit ForceCryptScope(const char* tag);
    ~ForceCryptScope();
    ForceCryptScope(const ForceCryptScope&) = delete;
    ForceCryptScope& operator=(const ForceCryptScope&) = delete;

private:
    ComPtr<INamedStringList> values_;
};

// The current agent's values the answers are checked against; raises when there is no agent.
DeclareAnswerAgent CurrentAnswerAgent();

// The request bodies, as compact JSON texts. The package is the archive's bytes (Base64-encoded
// here). Raise when the agent is missing or the record's month is no month.
std::string DeclareSendRequest(const DeclareFamily& family, IQWT_DeclareInfo* info, const std::string& package);
// secondStage: by the servers' serial (ND004), else by the pre-declaration serial (ND003).
std::string DeclareFeedbackRequest(IQWT_DeclareInfo* info, bool secondStage);
std::string DeclareInvalidRequest(const DeclareFamily& family, IQWT_DeclareInfo* info);
std::string DeclarePaymentRequest(IQWT_DeclareInfo* info);

// Posts requestText (emptied) under the service code through the cloud channel. True with the
// answer's text in response; false with the network manager's error in error and businessError
// telling whether the servers refused (or the request was never sent), so that a locked return is
// to be unlocked; for "ND002" an answer of type "ERROR" also counts as a refusal. A refusal's
// answer, when the servers gave one, is in response too.
bool SendDeclareRequest(const std::string& code, bool& businessError, std::string& response, std::string& requestText,
                        IErrorInfo* error);
// A feedback request (ND003, ND004) posted as SendDeclareRequest posts it, except that the servers'
// answer that they hold no such return (IsUnknownReturnAnswer) is an answer to read, not a failure.
bool SendFeedbackRequest(const std::string& code, std::string& response, std::string& requestText, IErrorInfo* error);

// The agent's operation-log line of a workflow action ("发送申报", "获取反馈", ...) on the record;
// false when it could not be stored.
bool WriteDeclareOperationLog(const DeclareFamily& family, IQWT_DeclareInfo* info, const char* action);
// Tells, after the message error holds, that the action itself was done but its operation-log line
// could not be stored: a failure met after the action's own commit is never left unsaid.
void NoteUnloggedAction(IErrorInfo* error, const char* action);

// The payment table's return code of the record's payment flag (JKZB, by agent and WYSBH): 0 (also
// when there is no such row or table), or -1 with code 1000002 in error.
std::int32_t UpdatePaymentTableCode(const DeclareFamily& family, IDBMechanism* db, std::int64_t agent,
                                    IQWT_DeclareInfo* info, IErrorInfo* error);

// A live table and its amendment backup.
struct AmendTableNames {
    std::string live;
    std::string backup;
};

// Copies the month of an agent from every live table into its backup (backup true: the backup's
// rows of the month replaced) or back (the live rows replaced, the backup's emptied), pair by
// pair, all in one savepoint; the operation log gets the family's line. False with the reason in
// error (code 1 and the database's text for a statement, 1000001 for anything else).
bool CopyAmendMonth(const DeclareFamily& family, IDBMechanism* db, const std::vector<AmendTableNames>& pairs,
                    bool backup, std::int64_t agent, const std::string& sdyf, IProgressView* progress,
                    IErrorInfo* error);

}  // namespace qwt
