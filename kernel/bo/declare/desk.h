#pragma once
// The declaration desk every family shows: the return's rows (the return, its income items, its
// schedules) with persons, amounts and whether each may be declared, the ordered findings that
// stop or question a send, the feedback the desk shows for the record, and the gates before a
// send and an export. A family brings what it found about its items and schedules through
// DeskFamilyPart; the rules and their texts are here, so that each family's desk decides alike
// and its views only show the answer.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kernel/bo/declare/states.h"
#include "kernel/intf/declaredesk.h"
#include "kernel/intf/declareinfo.h"

namespace qwt {

// What a family found about one income item with payees in the month.
struct DeskItem {
    DeskRow row;
    std::vector<std::string> problems;  // the item's own check's texts, each stopping the item
    bool payeeQueryFailed = false;      // the payees' states could not be read
    std::vector<DeskPayee> abnormal;    // payees whose state stops the item
};

struct DeskItemGroup {
    std::string caption, code;
    std::vector<DeskItem> items;
};

// What a family found about one of its schedules.
struct DeskSchedule {
    DeskRow row;                        // row.declarable: the schedule's check passed
    std::string title;                  // the schedule's name in the findings
    std::vector<std::string> problems;  // the failed check's texts
    // The failed check left nothing to show: the schedule and those after it stay out of the rows,
    // the send stays stopped by the finding.
    bool nothingToShow = false;
};

// A family's part of its desk.
class DeskFamilyPart {
public:
    virtual ~DeskFamilyPart() = default;
    // The return's totals, as the record holds them.
    virtual DeskRow Totals() = 0;
    // The enabled items with payees, grouped by category; declared: the month is declared, and
    // the items' checks are not run.
    virtual std::vector<DeskItemGroup> Items(bool declared) = 0;
    // The schedules, in the desk's order (asked only when an item is filled in).
    virtual std::vector<DeskSchedule> Schedules() = 0;
    // The lines that name the invitations still to be confirmed; none: none pending.
    virtual std::vector<std::string> PendingInvitations() = 0;
};


Desk BuildDesk(DeskFamilyPart& part, bool declared);

// The message of an owner's error information (a manager's, a schedule's): the text a desk
// shows for its failed check; empty when it has none.
template <class M>
std::string DeskErrorText(M* owner) {
    ComPtr<IErrorInfo> error;
    std::string text;
    if (owner) owner->GetErrorInfo(error);
    if (error) error->GetErrorMsg(text);
    return text;
}

// The feedback the desk shows for the record (none: nothing): the payment's or the declaration's
// answer of a declared return not invalidated, or the servers' refusal of a return back to be
// declared when the checks found nothing.
std::optional<std::string> DeskFeedbackText(IQWT_DeclareInfo* record, bool declared, bool findings);

// The gate before a send: the text that stops it (a return without payees), else none.
std::optional<std::string> DeskSendRefusal(IQWT_DeclareInfo* record);

// A finding of the stale-calculation gate: the return's calculation is older than its records.
inline constexpr const char* kDeskFindingStale = "stale";
// What the gate tells the clerk: calculate again before the return may go. A family whose return
// is summed from its records as they are saved tells the clerk to save them again instead.
inline constexpr const char* kDeskStaleText = "存在人员的税款未进行计算，不能申报，请重新进入[税款计算]进行计算。";
inline constexpr const char* kDeskStaleTotalsText =
    "申报表的合计未按所得明细重新汇总，不能申报，请重新保存所得明细后再申报。";

// Whether a return's calculation is older than its records: a return still to be declared (a new
// month, one back to be declared, an amendment being prepared) whose records changed after its
// last calculation (recordsChanged, as the family tells it). A declared return is what was sent.
inline bool IsCalculationStale(IQWT_DeclareInfo* record, bool recordsChanged) {
    return recordsChanged && IsUndeclared(record);
}

// The gate before the send of a stale return: the text that tells the clerk to recalculate (the
// family's own wording, or the desk's), else none. Every family's desk asks it, so that an
// amended return goes out only with the tax of its records.
std::optional<std::string> DeskStaleRefusal(IQWT_DeclareInfo* record, bool recordsChanged,
                                            const std::string& text = kDeskStaleText);
// The same gate on a desk: a stale return is not declarable and its finding stops the send.
void DeskRefuseStale(Desk& desk, IQWT_DeclareInfo* record, bool recordsChanged,
                     const std::string& text = kDeskStaleText);
// The gate before an export: an accepted return exports as it stands; another needs payees and
// every check of the family (its items and schedules) passed.
bool DeskExportAllowed(IQWT_DeclareInfo* record, const std::function<bool()>& checksPass);

// Whether the desk offers "(更新)", the payment state asked again: a return declared through the
// cloud channel (SYBZ 1) whose state is still to be paid or unknown.
bool DeskOffersPaymentRefresh(IQWT_DeclareInfo* record);

// The text of the column "是否可申报": a top row (the return, a schedule) "是"/"否"; a row below
// the return "否" when its check fails, else "是" with payees and "--" without.
std::string DeskDeclarableText(const DeskRow& row, bool top);

// The refusal of a command the record's state does not allow (none: allowed); month, the month
// the declaration manager is on. Invalidation needs the month's accepted return (neither
// invalidated nor being invalidated) whose payment allows it, an amendment the month's accepted
// return, revoking one the month's amendment not yet sent.
std::optional<std::string> DeskCommandRefusal(TDeclareAction command, IQWT_DeclareInfo* record,
                                              const std::string& month);

// What the agent is told once the servers answered an invalidation of record (the record as the
// manager left it): "作废成功。", or "作废失败，" with the servers' reason when they refused it, so
// that a refusal, which the manager's operation reports as done, is never told as a success.
std::string DeskInvalidationOutcome(IQWT_DeclareInfo* record);

}  // namespace qwt
