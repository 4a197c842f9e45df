/*
 * Builds the declaration desk of a month: a return with its item and schedule rows, the findings
 * of the checks, and the failures met on the way. BuildDesk asks a family part for its data,
 * gathers findings by section while Build runs, and then lays them out in the order of the part's
 * wording. The preparation loaders beside it fetch donations, relief orphans and pending
 * invitations into a DeskPreparation. The remaining functions read a finished desk or a record and
 * decide on sending, exporting, feedback and commands. A send needs a declarable return, no
 * blocking finding and no stopping failure.
 */
#include "kernel/bo/declare/desk.h"

#include <map>
#include <stdexcept>

#include "kernel/bo/declare/confirmations.h"
#include "kernel/getters.h"
#include "kernel/intf/classincsched.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/format.h"

namespace qwt {

namespace {

constexpr const char* kDeskCheckFailed = "申报校验不通过，请核对。";

std::string PayeeLine(const DeskPayee& p) {
    if (p.abnormal)
        return Format("姓名【%s】证件类型【%s】证件号码【%s】：人员状态为：非正常。", p.name, p.documentType,
                      p.documentNumber);
    return Format("姓名【%s】证件类型【%s】证件号码【%s】：任职受雇从业类型为：%s。", p.name, p.documentType,
                  p.documentNumber, p.jobType);
}

// Sums past the range of money raise std::overflow_error.
void AddAmounts(DeskRow& to, const DeskRow& from) {
    to.sre += from.sre;
    to.ljsre += from.ljsre;
    to.ynse += from.ynse;
    to.yingkjse += from.yingkjse;
    to.ykjse += from.ykjse;
    to.ybtse += from.ybtse;
}

// The findings of each section while the desk is built, told in the family's order at the end.
using Sections = std::map<DeskSection, std::vector<DeskFinding>>;

// The item's own findings; false when something stops it. A declared month runs no check.
bool CheckItem(DeskItem& item, bool declared, std::vector<DeskFinding>& findings) {
    if (declared) return true;
    bool ok = true;
    // The texts are moved out, so the item's problems are spent after this; what the rows show
    // comes from row.problems instead.
    for (auto& text : item.problems) {
        findings.push_back({kDeskFindingItem, std::move(text)});
        ok = false;
    }
    // A failed query says nothing about the payees, so it stops the item just as a found abnormal
    // payee does, and the list is not looked at.
    if (item.payeeQueryFailed) {
        findings.push_back({kDeskFindingPayees,
                            Format("查询【%s】状态异常人员失败，请联系主管税务机关。", item.row.caption)});
        ok = false;
    } else if (!item.abnormal.empty()) {
        findings.push_back({kDeskFindingPayees, Format("所得项目【%s】存在以下状态异常人员记录：", item.row.caption)});
        for (const auto& payee : item.abnormal) findings.push_back({kDeskFindingPayees, PayeeLine(payee)});
        ok = false;
    }
    return ok;
}

// The items with payees under the return; false when an item stops it.
bool AddItems(DeskFamilyPart& part, bool declared, Desk& desk, Sections& sections) {
    bool ok = true;
    for (auto& group : part.Items(declared)) {
        std::vector<DeskRow> shown;
        for (auto& item : group.items) {
            // Checked before the payee count is looked at: an item with no payees gets no row, yet
            // its findings are kept and still stop the return.
            if (!CheckItem(item, declared, sections[DeskSection::Items])) {
                ok = false;
                item.row.declarable = false;
            }
            if (item.row.persons <= 0) continue;
            // The part may deliver a row that is already not declarable; this carries that verdict
            // up even when the checks above found nothing.
            if (!item.row.declarable) ok = false;
            shown.push_back(std::move(item.row));
        }
        if (shown.empty()) continue;
        // The return carries its rows' problems, shown when it is clicked.
        for (const auto& row : shown) desk.root.problems += row.problems;
        // Rows of a group without a caption go straight under the return. A captioned group gets
        // its own row when more than one item is shown or when it insists on it; a group of three
        // items of which one has payees is otherwise shown as that single row.
        if (group.caption.empty()) {
            for (auto& row : shown) desk.root.children.push_back(std::move(row));
        } else if (shown.size() > 1 || group.keepsGroup) {
            DeskRow row;
            row.caption = group.caption;
            row.code = group.code;
            for (auto& child : shown) {
                // The child is read here before it is moved into the group below. An overflow in
                // this sum is not caught in AddItems: it ends Build, and BuildDesk reports it.
                if (part.Wording().sumsRows) AddAmounts(row, child);
                if (!child.declarable) row.declarable = false;
                row.problems += child.problems;
                row.children.push_back(std::move(child));
            }
            desk.root.children.push_back(std::move(row));
        } else {
            desk.root.children.push_back(std::move(shown.front()));
        }
    }
    return ok;
}

// The return's amounts from its rows; a sum past the range of money leaves no return to send.
void SumRows(Desk& desk, const std::string& where) {
    // Adds up only the direct children, since a group row already holds the sum of its members: a
    // group of 100 and 200 plus a single row of 50 gives 350, not 650. The result is collected
    // apart and then added to whatever amounts the part's totals brought along.
    DeskRow sums;
    try {
        for (const auto& row : desk.root.children) AddAmounts(sums, row);
        AddAmounts(desk.root, sums);
    } catch (const std::overflow_error& e) {
        // An overflow can strike halfway through the six amounts, so all are reset together. Zero
        // persons makes Build mark the return as not declarable later on.
        desk.root.persons = 0;
        desk.root.sre = desk.root.ljsre = desk.root.ynse = desk.root.yingkjse = desk.root.ykjse = desk.root.ybtse =
            Currency();
        desk.failures.push_back({"统计申报数据", where, e.what(), true});
    }
}

void AddSchedules(DeskFamilyPart& part, bool declared, Desk& desk, Sections& sections) {
    const DeskWording& w = part.Wording();
    for (auto& schedule : part.Schedules(declared)) {
        if (!schedule.row.declarable) {
            auto& said = sections[DeskSection::Schedules];
            // Remembers the count so that the check below can tell whether this schedule added a
            // heading or a problem; earlier schedules share the same section.
            const std::size_t before = said.size();
            if (!w.scheduleHead.empty()) said.push_back({kDeskFindingSchedule, Format(w.scheduleHead, schedule.title)});
            for (auto& text : schedule.problems)
                said.push_back({kDeskFindingSchedule, std::move(text), true, schedule.replaces});
            // A check that failed without a word still stops the return.
            if (said.size() == before) desk.root.declarable = false;
            // Leaves the whole walk, so the schedules after this one are not looked at either.
            // What was said about this one stays.
            if (schedule.nothingToShow) return;
        }
        schedule.row.main = false;
        // A schedule that is not shown adds no row and does not reach the stop rule below, but the
        // findings it gave above remain.
        if (!schedule.shown) continue;
        if (!schedule.row.declarable && w.schedulesStopReturn) desk.root.declarable = false;
        desk.root.children.push_back(std::move(schedule.row));
    }
}

bool Stops(const Desk& desk) {
    for (const auto& failure : desk.failures)
        if (failure.stops) return true;
    return false;
}

// Fills the desk in a fixed order: totals, item rows, sums, checks of the return, emptiness,
// schedules, and last the answer of a declared month. Once the items are in, declarable is only
// ever lowered, so a later step cannot undo an earlier refusal. Exceptions pass through to
// BuildDesk, which keeps what was filled so far.
void Build(DeskFamilyPart& part, const std::string& where, Desk& desk, Sections& sections) {
    const DeskWording& w = part.Wording();
    const bool declared = part.Declared();
    desk.root = part.Totals();
    // Only the part's own values are taken from the totals; rows and verdict are worked out anew
    // here.
    desk.root.children.clear();
    desk.root.declarable = true;
    if (!w.returnAlone) {
        desk.root.declarable = AddItems(part, declared, desk, sections);
        if (w.sumsRows) SumRows(desk, where);
    }
    // An already declared month skips the return's checks and the invitations, as its items skip
    // theirs.
    if (!declared) {
        for (auto& text : part.ReturnProblems(declared)) {
            sections[DeskSection::Return].push_back({kDeskFindingItem, std::move(text)});
            desk.root.declarable = false;
        }
        const std::vector<std::string> pending = part.PendingInvitations();
        if (!pending.empty()) {
            desk.root.declarable = false;
            auto& said = sections[DeskSection::Pending];
            for (const auto& line : pending) said.push_back({kDeskFindingPending, line});
            if (!w.pendingTail.empty()) said.push_back({kDeskFindingPending, w.pendingTail});
        }
    }
    // Taken before the schedules are added, because their rows go into the same children and would
    // make a month without items look filled.
    const bool noItems = desk.root.children.empty();
    if (!w.returnAlone && noItems) desk.root.declarable = false;
    // The part's own word on emptiness wins over the missing rows. If it answers false while no
    // row is shown, the return is still not declarable, but the text about an empty month is not
    // given.
    if (!w.returnAlone && part.MonthEmpty().value_or(noItems)) {
        desk.root.declarable = false;
        sections[DeskSection::Empty].push_back({kDeskFindingEmpty, w.emptyText, true, w.emptyReplaces});
    }
    // A return without payees is nothing to send.
    if (desk.root.persons <= 0) desk.root.declarable = false;
    // Judged before the schedules are added, so a return stopped only by a schedule does not get
    // this sentence.
    if (!desk.root.declarable && !w.returnRefused.empty())
        sections[DeskSection::Return].push_back({kDeskFindingItem, Format(w.returnRefused, desk.root.caption)});
    if (!w.returnAlone && (!w.schedulesNeedItems || !noItems)) AddSchedules(part, declared, desk, sections);
    if (declared)
        if (auto answer = part.DeclaredAnswer())
            sections[DeskSection::Answer].push_back({kDeskFindingFeedback, std::move(*answer), false, true});
}

}  // namespace

bool Desk::MaySend() const {
    if (!root.declarable) return false;
    for (const auto& finding : findings)
        if (finding.blocks) return false;
    for (const auto& failure : failures)
        if (failure.stops) return false;
    return true;
}

// Always hands back a desk for exceptions derived from std::exception, turning them into failures
// that stop the send. Each stage has its own try block, so a failed check does not lose the
// failures the part reports or the findings already gathered.
Desk BuildDesk(DeskFamilyPart& part, const std::string& where) {
    Desk desk;
    Sections sections;
    bool built = false;
    try {
        Build(part, where, desk, sections);
        built = true;
    } catch (const std::exception& e) {
        // The checks stop where they failed: the desk shows what was read, the user is told why.
        LogError(where + e.what());
        desk.root.declarable = false;
        desk.failures.push_back({"检查申报数据", where, e.what(), true});
    }
    try {
        for (auto& failure : part.Failures()) desk.failures.push_back(std::move(failure));
    } catch (const std::exception& e) {
        desk.failures.push_back({"检查申报数据", where, e.what(), true});
    }
    // A month that could not be read is no empty month.
    if (Stops(desk)) {
        desk.root.declarable = false;
        sections.erase(DeskSection::Empty);
    }
    // The wording's order also selects: findings of a section it does not name are not told.
    for (DeskSection section : part.Wording().order)
        for (auto& finding : sections[section]) desk.findings.push_back(std::move(finding));
    try {
        // Feedback is asked for before the stale check, which may add a finding of its own;
        // otherwise that finding would count as one and could silence the feedback.
        if (built) desk.feedback = part.Feedback(part.Declared(), !desk.findings.empty());
        if (built) DeskRefuseStale(desk, part.Record(), part.RecordsChanged(), part.Wording().staleText);
    } catch (const std::exception& e) {
        LogError(where + e.what());
        // The return's own verdict is left as it was here; the stopping failure alone makes
        // MaySend answer false.
        desk.failures.push_back({"检查申报数据", where, e.what(), true});
    }
    return desk;
}

// Returns true with the donations in out, or false with a failure whose weight the caller chooses
// through stops. The invalid summaries are handed over only on success, so the caller's pointer is
// untouched after a failure.
bool LoadDeskDonations(IQWT_ScheduleManager* schedules, const std::string& month, std::int32_t module,
                       const std::string& where, bool stops, DeskPreparation& out, ComPtr<IQWT_JZKCSummarys>* invalid) {
    ComPtr<IQWT_JZKCSummarys> gone;
    std::string reason;
    try {
        if (schedules && schedules->LoadSchedules(out.donations, gone, nullptr, 1, month, module) == 0) {
            if (invalid) *invalid = gone;
            return true;
        }
        reason = schedules ? DeskErrorText(schedules) : std::string("创建附表管理接口失败！");
    } catch (const std::exception& e) {
        reason = e.what();
    }
    // Drops whatever a failed load may have left, so that nobody builds on half a list.
    out.donations = nullptr;
    out.failures.push_back({"查询捐赠扣除附表", where, reason, stops});
    return false;
}

bool CleanDeskReliefOrphans(IQWT_FLSD_JMXXManager* relief, const std::string& where, DeskPreparation& out) {
    // No relief manager means there is nothing to clean, which counts as success. Exceptions are
    // not caught here, unlike in the loaders around it, and reach the caller.
    if (!relief) return true;
    ComPtr<IQWT_FLSD_JMSummarys> orphans;
    relief->GetOrphanSummarys(orphans);
    if (!orphans || orphans->GetCount() == 0) return true;
    if (relief->SaveObjects(orphans.get(), "SAVETYPE=DELETE;", nullptr) != 0) {
        out.failures.push_back({"清除", where, DeskErrorText(relief), true});
        return false;
    }
    // The note is added only once the deletion has succeeded, so the user is not told of a
    // cleaning that did not happen.
    out.notes.push_back("减免附表本月存在无效数据，已经自动清除。");
    orphans->Clear();
    return true;
}

// Fetches the pending invitations and the time they are judged against. The agent's exemption, the
// month and the progress window come from the global services, the record from the manager. False
// means the query failed and the reason is in out.carried, not in out.failures.
bool LoadDeskInvitations(IQWT_DeclareManager* manager, const std::string& where, DeskPreparation& out) {
    out.pending = nullptr;
    std::string reason;
    try {
        ComPtr<IQWT_DeclareInfo> record;
        if (manager) manager->GetDeclareInfo(record);
        DeclareConfirmationQuery query;
        ComPtr<INoticeManager> centre = GetGuardedNoticeManager();
        query.centre = centre.get();
        // Without a centre no list is made; the load then answers 0 at once and the result is true
        // with pending left null, so a missing centre does not stop the desk.
        if (centre) centre->NewNoticeList(out.pending);
        std::string exempt;
        if (auto agent = GetGlobalKjywrInfo()) agent->GetSFMYBMDBZ(exempt);
        query.agentExempt = exempt == "1";
        query.manager = manager;
        query.record = record.get();
        if (auto periods = GetGlobalSystemBusinessInfo()) periods->GetSDYF(query.sdyf);
        ComPtr<IProgressView> progress;
        try {
            if (auto ui = GetUIService()) ui->GetProgressView(progress);
        } catch (const std::exception& e) {
            // Without the host's progress window the centre is asked all the same, unseen.
            LogWarning(where + e.what());
        }
        query.progress = progress.get();
        // Set before the load, so the time is there even when the centre's query fails.
        out.invitationTime = DeclareConfirmationTime(manager, record.get());
        ComPtr<IErrorInfo> error = CreateErrorInfo();
        if (LoadDeclareConfirmations(query, out.pending.get(), error.get()) == 0) return true;
        error->GetErrorMsg(reason);
    } catch (const std::exception& e) {
        reason = e.what();
    }
    out.pending = nullptr;
    out.carried.push_back({"查询确认邀请", where, reason, true});
    return false;
}

std::vector<std::string> DeskFamilyPart::Feedback(bool declared, bool findings) {
    if (auto text = DeskFeedbackText(Record(), declared, findings)) return {std::move(*text)};
    return {};
}

Desk FailedDesk(const std::string& caption, const std::string& where, const std::string& reason) {
    LogError(where + reason);
    Desk desk;
    desk.root.caption = caption;
    desk.root.declarable = false;
    desk.failures.push_back({"检查申报数据", where, reason, true});
    return desk;
}

// No value means there is nothing to tell; an empty text can still come back when the record holds
// none. For a declared month the payment text goes first once a payment flag is set, then the
// declaration feedback unless the send is locked. For an undeclared one only a refused return
// speaks, and only while the desk has no findings of its own.
std::optional<std::string> DeskFeedbackText(IQWT_DeclareInfo* record, bool declared, bool findings) {
    if (!record) return std::nullopt;
    std::string text;
    if (declared) {
        if (IsInvalidationUnderway(record)) return std::nullopt;
        if (record->GetKKFKBZ() != 0) record->GetKKFKXX(text);
        else if (!IsSendLocked(record)) record->GetSBFKXX(text);
        else return std::nullopt;
        return text;
    }
    if (findings || !IsRefusedBack(record)) return std::nullopt;
    record->GetSBFKXX(text);
    return text;
}

// The plain check of the record alone: a missing record and one with no persons are refused alike.
std::optional<std::string> DeskSendRefusal(IQWT_DeclareInfo* record) {
    if (!record || record->GetSBRS() <= 0) return std::string("还未填写报表，请填写后再申报。");
    return std::nullopt;
}

std::optional<std::string> DeskSendRefusal(const Desk& desk, IQWT_DeclareInfo* record) {
    if (desk.MaySend()) return std::nullopt;
    std::vector<std::string> lines;
    // Stopping failures come first, then the blocking findings, joined by line breaks without one
    // at the end.
    for (const auto& failure : desk.failures)
        if (failure.stops) lines.push_back(failure.action + "失败：" + failure.reason);
    for (const auto& finding : desk.findings)
        if (finding.blocks) lines.push_back(finding.text);
    // The return can be not declarable without any words; the record's own refusal is tried then,
    // and the general text last, so a refused send always has a reason.
    if (lines.empty()) return DeskSendRefusal(record).value_or(kDeskCheckFailed);
    std::string text;
    for (const auto& line : lines) text += (text.empty() ? "" : "\r\n") + line;
    return text;
}

std::optional<std::string> DeskRefusesSend(IQWT_DeclareManager* manager, const DeskPreparation& prepared,
                                           IQWT_DeclareInfo* record) {
    auto desk = queryAs<IQWT_DeclareDesk>(manager);
    // A manager without a desk cannot be checked, so the send is refused rather than let through.
    if (!desk) return std::string("获取申报台接口失败！");
    return DeskSendRefusal(desk->GetDesk(prepared), record);
}

std::optional<std::string> DeskStaleRefusal(IQWT_DeclareInfo* record, bool recordsChanged, const std::string& text) {
    if (!IsCalculationStale(record, recordsChanged)) return std::nullopt;
    return text;
}

void DeskRefuseStale(Desk& desk, IQWT_DeclareInfo* record, bool recordsChanged, const std::string& text) {
    auto refusal = DeskStaleRefusal(record, recordsChanged, text);
    if (!refusal) return;
    desk.root.declarable = false;
    // Appended after the ordered findings, so the stale text stands last whatever the wording's
    // order says.
    desk.findings.push_back({kDeskFindingStale, std::move(*refusal)});
}

// The checks run only when their result matters: not for an accepted return, and not for a missing
// or unfilled record, which is refused without them.
bool DeskExportAllowed(IQWT_DeclareInfo* record, const std::function<bool()>& checksPass) {
    if (IsAccepted(record)) return true;
    return record && record->GetSBRS() > 0 && checksPass();
}

bool DeskOffersPaymentRefresh(IQWT_DeclareInfo* record) {
    return IsCloudPayment(record) && (AwaitsPayment(record) || IsPaymentUnclear(record));
}

bool DeskOffersPaymentAfterSend(IQWT_DeclareInfo* record) { return AwaitsPayment(record); }

bool DeskFetchesFeedbackItself(IQWT_DeclareInfo* record, const std::string& month) {
    // Compared as text, which follows the calendar for six-digit year and month: "201909" passes,
    // "201908" does not. The record must also allow the feedback action at this moment.
    return month > "201908" && record &&
           (record->GetAllowedActions() & declareActionBit(TDeclareAction::daFeedback)) != 0;
}

// The top row answers only yes or no; a lower row that nothing stops but that has no persons shows
// "--", as it has nothing to declare.
std::string DeskDeclarableText(const DeskRow& row, bool top) {
    if (top) return row.declarable ? "是" : "否";
    if (!row.declarable) return "否";
    return row.persons > 0 ? "是" : "--";
}

// Judges a command against the record as it stands; no value means it may go ahead. The record
// must belong to the month given, so one of another month or a missing one refuses all three
// commands judged here. Cancelling and amending both need an accepted return with no invalidation
// underway, and cancelling also depends on the payment. Other commands are not judged.
std::optional<std::string> DeskCommandRefusal(TDeclareAction command, IQWT_DeclareInfo* record,
                                              const std::string& month) {
    std::string recordMonth;
    if (record) record->GetSDYF(recordMonth);
    const bool sameMonth = record && recordMonth == month;
    const bool accepted = sameMonth && IsDeclared(record) && IsAccepted(record) && !IsInvalidationUnderway(record);
    switch (command) {
        case TDeclareAction::daCancel:
            if (accepted && PaymentAllowsInvalidation(record)) return std::nullopt;
            return std::string("当前申报状态不能作废申报。");
        case TDeclareAction::daStartAmend:
            if (accepted) return std::nullopt;
            return std::string("当前申报状态不能更正申报。");
        case TDeclareAction::daRevokeAmend:
            if (sameMonth && IsUnsentAmendment(record)) return std::nullopt;
            return std::string("当前申报状态不能撤销更正。");
        default:
            return std::nullopt;
    }
}

// Meant for after an invalidation was answered: any record not marked as refused reads as success,
// while a missing record reads as failure.
std::string DeskInvalidationOutcome(IQWT_DeclareInfo* record) {
    std::string reason;
    if (!record) return "作废失败。";
    if (!IsInvalidationRefused(record)) return "作废成功。";
    record->GetSBFKXX(reason);
    return "作废失败，" + (reason.empty() ? std::string("税务机关未说明原因。") : reason);
}

}  // namespace qwt
