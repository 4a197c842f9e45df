#pragma once
// The declaration desk every family shows: the return's rows (the return, its income items, its
// schedules) with persons, amounts and whether each may be declared, the ordered findings that
// stop or question a send, the feedback the desk shows for the record, and the gates before a
// send, an export, the payment offers and the automatic feedback. A family brings what it found
// about its items and schedules, and the order and wording of its findings, through
// DeskFamilyPart; BuildDesk is the only way a desk is made, so that each family's desk decides
// alike and its views only show the answer.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kernel/bo/declare/states.h"
#include "kernel/intf/declaredesk.h"
#include "kernel/intf/declareinfo.h"

namespace qwt {

struct IQWT_FLSD_JMXXManager;

// A finding of the stale-calculation gate: the return's calculation is older than its records.
inline constexpr const char* kDeskFindingStale = "stale";
// What the gate tells the clerk: calculate again before the return may go. A family whose return
// is summed from its records as they are saved tells the clerk to save them again instead.
inline constexpr const char* kDeskStaleText = "存在人员的税款未进行计算，不能申报，请重新进入[税款计算]进行计算。";
inline constexpr const char* kDeskStaleTotalsText =
    "申报表的合计未按所得明细重新汇总，不能申报，请重新保存所得明细后再申报。";

// What a family found about one income item. Its row is shown when it has payees; its findings
// stop the return whether it is shown or not.
struct DeskItem {
    DeskRow row;  // row.declarable false (why in row.problems): the item's own check refused it
    std::vector<std::string> problems;  // the item's own check's texts, each a finding stopping the item
    bool payeeQueryFailed = false;      // the payees' states could not be read
    std::vector<DeskPayee> abnormal;    // payees whose state stops the item
};

// A category of items. Without a caption its items stand directly under the return; with one, a
// category that shows more than one item (or keepsGroup, one of several items) is a row of its
// own with its items below it, and a category that shows one item shows the item.
struct DeskItemGroup {
    std::string caption, code;
    std::vector<DeskItem> items;
    bool keepsGroup = false;
};

// What a family found about one of its schedules.
struct DeskSchedule {
    DeskRow row;                        // row.declarable: the schedule's check passed
    bool shown = false;                 // its row is shown under the return
    std::string title;                  // the schedule's name in the findings
    std::vector<std::string> problems;  // the failed check's texts, findings after its head
    // The problems take the place of what the message area held (the check's own report).
    bool replaces = false;
    // The failed check left nothing to show: the schedule and those after it stay out of the rows,
    // the send stays stopped by the finding.
    bool nothingToShow = false;
};

// The parts of the desk's findings; a family gives them in the order its message area shows them.
enum class DeskSection {
    Answer,     // a declared return: the servers' answer
    Items,      // the items' own checks and their payees, item by item
    Return,     // the return's own refusals (the family's and DeskWording::returnRefused)
    Pending,    // the invitations still to be confirmed
    Schedules,  // the failed schedules' checks
    Empty,      // no item with payees in the month
};

// How a family words and orders its desk; the rules stay the builder's. A section missing from
// the order is not told, but what it found still stops the return.
struct DeskWording {
    std::vector<DeskSection> order{DeskSection::Items, DeskSection::Return, DeskSection::Empty,
                                   DeskSection::Pending, DeskSection::Schedules};
    std::string emptyText = "当前月份申报数据未填写！";
    bool emptyReplaces = false;  // the empty month's text takes the place of the message area
    std::string pendingTail = "申报校验不通过，请核对。";  // after the invitations' lines; empty: none
    std::string scheduleHead = "%s填写校验结果如下：";    // before a failed schedule's texts, %s its title; empty: none
    std::string returnRefused;  // "%s" the return's caption: said when the return may not be declared; empty: not said
    bool schedulesStopReturn = true;  // a failed schedule shown marks the return not declarable
    bool schedulesNeedItems = true;   // the schedules are read only when an item has payees
    bool sumsRows = false;            // groups and the return add up their rows' amounts
    // The return stands alone (no rows below it): only its payees decide.
    bool returnAlone = false;
    std::string staleText = kDeskStaleText;  // the stale-calculation refusal's text
};

// A family's part of its desk. What throws is a failure the desk carries, not an answer.
class DeskFamilyPart {
public:
    virtual ~DeskFamilyPart() = default;
    virtual const DeskWording& Wording() const = 0;
    // The month's record (none: no return yet); the gates ask its states.
    virtual IQWT_DeclareInfo* Record() = 0;
    // Whether the month is declared: its checks are not run.
    virtual bool Declared() { return IsDeclared(Record()); }
    // The return's row: its caption, code, persons and (unless the rows are summed) its amounts.
    virtual DeskRow Totals() = 0;
    // The enabled items, by category, in the desk's order.
    virtual std::vector<DeskItemGroup> Items(bool declared) = 0;
    // Whether the month is empty by the family's own rule (its finding DeskWording::emptyText);
    // none: when no item is shown. A month with no item shown is not declarable either way.
    virtual std::optional<bool> MonthEmpty() { return std::nullopt; }
    // The return's own refusals that name no item (none when declared).
    virtual std::vector<std::string> ReturnProblems(bool) { return {}; }
    // The schedules, in the desk's order.
    virtual std::vector<DeskSchedule> Schedules(bool declared) = 0;
    // The lines that name the invitations still to be confirmed; none: none pending.
    virtual std::vector<std::string> PendingInvitations() { return {}; }
    // A declared return's answer to show (none: the desk shows none).
    virtual std::optional<std::string> DeclaredAnswer() { return std::nullopt; }
    // What the family could not read while it answered (a failure that stops: a check not run).
    virtual std::vector<DeskFailure> Failures() { return {}; }
    // Whether the records changed after the return's calculation (or summary).
    virtual bool RecordsChanged() { return false; }
    // The servers' answers the desk shows for the record (findings: the checks found something);
    // by default the one DeskFeedbackText gives.
    virtual std::vector<std::string> Feedback(bool declared, bool findings);
};

// The desk of a family's month: its rows, its findings in the family's order and texts, its
// failures. It never throws: what failed is a failure that stops the send, told by the view.
// where: the operation named in the log and the failure ("[TFooDeclareManager.GetDesk]").
Desk BuildDesk(DeskFamilyPart& part, const std::string& where);

// The month's donation schedule of a module (1 comprehensive, 2 classified, 3 non-resident income)
// into out.donations, its entries whose payee is gone into invalid (when asked); a load that fails
// leaves none and is a failure "查询捐赠扣除附表" (stops: the family's month is not ready without it).
// False when it failed.
bool LoadDeskDonations(IQWT_ScheduleManager* schedules, const std::string& month, std::int32_t module,
                       const std::string& where, bool stops, DeskPreparation& out,
                       ComPtr<IQWT_JZKCSummarys>* invalid = nullptr);

// The classified-income relief lines of the month that match no summary any more, deleted as the
// desk's preparation deletes them: the note "减免附表本月存在无效数据，已经自动清除。" into out.notes
// when there were some; a deletion refused is a failure "清除" that stops (out.failures). False
// when it failed; true also when there was nothing to clear or no relief manager.
bool CleanDeskReliefOrphans(IQWT_FLSD_JMXXManager* relief, const std::string& where, DeskPreparation& out);

// The month's payees still to confirm an invitation into out.pending, and the time they are
// judged against into out.invitationTime: asked for the manager's month's record as
// LoadDeclareConfirmations asks them, for the
// global income month, the agent's exemption and the host's progress window, of the message
// centre the service factory holds. A list that could not be had is a failure "查询确认邀请" the
// desk carries (out.carried, stops), never a month with nobody pending. False when it failed.
bool LoadDeskInvitations(IQWT_DeclareManager* manager, const std::string& where, DeskPreparation& out);

// The desk of a family that could not even start to answer: the failure stops the send.
Desk FailedDesk(const std::string& caption, const std::string& where, const std::string& reason);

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
// The send gate of a desk: none when it lets the send go, else what stops it, one line each: the
// failures ("<action>失败：<reason>"), then the findings that stop it; a return stopped by
// neither has no payees or failed its checks, said so.
std::optional<std::string> DeskSendRefusal(const Desk& desk, IQWT_DeclareInfo* record);
// The send gate at the click, one call for every family: a fresh desk of the manager's family over
// what its page prepared, and its refusal (DeskSendRefusal), none when it lets the send go. A
// manager that answers no desk refuses, naming the desk's service.
std::optional<std::string> DeskRefusesSend(IQWT_DeclareManager* manager, const DeskPreparation& prepared,
                                           IQWT_DeclareInfo* record);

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
// cloud channel (SYBZ 1) whose state shows it still to be paid or its payment unclear.
bool DeskOffersPaymentRefresh(IQWT_DeclareInfo* record);
// Whether the payment may be offered once the servers accepted the return: its state shows it
// still to be paid.
bool DeskOffersPaymentAfterSend(IQWT_DeclareInfo* record);
// Whether the page fetches the servers' answer by itself, once, when it opens: the income month
// (month, "yyyyMM") is after 2019-08, before which no return is handled here, and the record
// allows the feedback.
bool DeskFetchesFeedbackItself(IQWT_DeclareInfo* record, const std::string& month);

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
