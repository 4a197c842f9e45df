#pragma once
// The steps of the declaration workflow that the families' managers take alike, over the
// family's own save and record copy: locking a return for sending and unlocking it, asking the
// feedback and working it into the record, and asking the payment state with the payment
// table's code. A manager keeps its guard, its texts and its log lines around them.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "kernel/bo/declare/answers.h"
#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/db.h"
#include "kernel/intf/declareinfo.h"

namespace qwt {

// What a family brings to the sending of its return; the rest is the same for every family.
struct DeclareSendParts {
    // Writes the return's documents into one archive, its path in package; false with the reason
    // in the manager's error information.
    std::function<bool(IQWT_DeclareInfo*, std::string& package, IProgressView*)> generate;
    // The family's operation-log line of a return sent; false when it could not be stored.
    std::function<bool(IQWT_DeclareInfo*)> logSent;
    // Logs an exception of the sending into the manager's error information.
    std::function<void(const std::exception&)> caught;
    // A host state held while the request is out (none: nothing is held).
    std::function<std::shared_ptr<void>()> whileSending;
    // The log tag of the sending ("<manager>.DoDeclare").
    const char* tag = "";
};

class DeclareSteps {
public:
    // save: stores the record, false with the reason in the manager's error information (error).
    // copy: a working copy of a record of the family.
    using Save = std::function<bool(IQWT_DeclareInfo*)>;
    using Copy = std::function<ComPtr<IQWT_DeclareInfo>(IQWT_DeclareInfo*)>;
    DeclareSteps(const DeclareFamily& family, IErrorInfo* error, Save save, Copy copy);

    // Locks the record for sending (a normal return takes the servers' cloud flag first): SBBZ 2,
    // SBFKBZ 5, a new pre-declaration serial; saved.
    bool Lock(IQWT_DeclareInfo* info);
    // Sends the return: locks the month, writes the documents, posts them (ND002) and logs the
    // sending. The attempt's files go whatever happened; a refused or unsent return is unlocked
    // again, one whose answer was lost stays locked for the feedback to settle. The progress view
    // is started and finished here.
    bool Send(IQWT_DeclareInfo* info, IProgressView* progress, const DeclareSendParts& parts);
    // Back to be declared (SBBZ 1, SBFKBZ 0, no sending time); the reason that stopped the sending
    // stays in the error information unless the save fails.
    bool Unlock(IQWT_DeclareInfo* info);
    // Clears the sub-application's temporary folder after a sending; failures are logged.
    static void ClearSendingFiles(const char* tag);
    // Asks the feedback (by the servers' serial once accepted, else by the pre-declaration
    // serial), works it into the record and saves it (a new state that cannot be saved fails);
    // an accepted amendment then asks its payment state (mode 1), whose outcome is the message.
    bool Feedback(IQWT_DeclareInfo* info, std::string& message);
    // Asks the servers to invalidate the record and reads their answer into copy (a new working
    // copy). The intent is stored first (ZFBZ -1, "作废处理中"), taken back when the servers refuse
    // the request, kept when its answer is lost so that the next feedback settles it; an
    // invalidation carried out marks the return the servers had (ZFBZ 1) in the history. The
    // agent's message (also of a refusal by the servers) is in the error information as code 1;
    // false when the request failed or the answer was refused.
    bool Invalidation(IQWT_DeclareInfo* info, IProgressView* progress, ComPtr<IQWT_DeclareInfo>& copy);
    // Stores a record the servers' answer changed: when they invalidated the return (the answer
    // starts the month's next count) the return they had is kept in the history marked so (ZFBZ 1)
    // together with the next count, in one transaction. False with the reason.
    bool SaveAnswered(IQWT_DeclareInfo* info, IQWT_DeclareInfo* answered);
    // Asks the payment state and saves it with (mode 2) the payment table's code, together or
    // not at all: 0, or -1 with the reason.
    std::int32_t Payment(IQWT_DeclareInfo* info, int mode, IDBMechanism* db, std::int64_t agent);

private:
    const DeclareFamily& family_;
    IErrorInfo* error_;
    Save save_;
    Copy copy_;
};

}  // namespace qwt
