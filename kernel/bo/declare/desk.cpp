#include "kernel/bo/declare/desk.h"

#include "kernel/rtl/format.h"

namespace qwt {

namespace {

constexpr const char* kDeskCheckFailed = "申报校验不通过，请核对。";

std::string PayeeLine(const DeskPayee& p) {
    if (!p.state.empty() && p.state != "0")
        return Format("姓名【%s】证件类型【%s】证件号码【%s】：人员状态为：非正常。", p.name, p.documentType,
                      p.documentNumber);
    return Format("姓名【%s】证件类型【%s】证件号码【%s】：任职受雇从业类型为：%s。", p.name, p.documentType,
                  p.documentNumber, p.jobType);
}

// The item's row, its findings added; false when something stops it.
bool CheckItem(DeskItem& item, bool declared, std::vector<DeskFinding>& findings) {
    if (declared) return true;
    bool ok = true;
    for (auto& text : item.problems) {
        findings.push_back({kDeskFindingItem, std::move(text)});
        ok = false;
    }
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

void AddItems(DeskFamilyPart& part, bool declared, Desk& desk) {
    DeskRow& root = desk.root;
    for (auto& group : part.Items(declared)) {
        DeskRow row;
        row.caption = group.caption;
        row.code = group.code;
        for (auto& item : group.items) {
            item.row.declarable = CheckItem(item, declared, desk.findings);
            if (!item.row.declarable) root.declarable = false;
            row.children.push_back(std::move(item.row));
        }
        if (row.children.size() > 1) root.children.push_back(std::move(row));
        else if (row.children.size() == 1) root.children.push_back(std::move(row.children.front()));
    }
}

void AddSchedules(DeskFamilyPart& part, Desk& desk) {
    for (auto& schedule : part.Schedules()) {
        if (!schedule.row.declarable) {
            desk.findings.push_back({kDeskFindingSchedule, schedule.title + "填写校验结果如下："});
            for (auto& text : schedule.problems) desk.findings.push_back({kDeskFindingSchedule, std::move(text)});
            if (schedule.nothingToShow) return;
        }
        schedule.row.main = false;
        if (schedule.row.persons <= 0) continue;
        if (!schedule.row.declarable) desk.root.declarable = false;
        desk.root.children.push_back(std::move(schedule.row));
    }
}

}  // namespace

bool Desk::MaySend() const {
    if (!root.declarable) return false;
    for (const auto& finding : findings)
        if (finding.blocks) return false;
    return true;
}

Desk BuildDesk(DeskFamilyPart& part, bool declared) {
    Desk desk;
    desk.root = part.Totals();
    desk.root.declarable = true;
    desk.root.children.clear();
    AddItems(part, declared, desk);
    const std::vector<std::string> pending = part.PendingInvitations();
    if (desk.root.children.empty()) {
        desk.root.declarable = false;
        desk.findings.push_back({kDeskFindingEmpty, "当前月份申报数据未填写！"});
    }
    if (!pending.empty()) {
        desk.root.declarable = false;
        for (const auto& line : pending) desk.findings.push_back({kDeskFindingPending, line});
        desk.findings.push_back({kDeskFindingPending, kDeskCheckFailed});
    }
    if (!desk.root.children.empty()) AddSchedules(part, desk);
    return desk;
}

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

std::optional<std::string> DeskSendRefusal(IQWT_DeclareInfo* record) {
    if (!record || record->GetSBRS() <= 0) return std::string("还未填写报表，请填写后再申报。");
    return std::nullopt;
}

std::optional<std::string> DeskStaleRefusal(IQWT_DeclareInfo* record, bool recordsChanged, const std::string& text) {
    if (!IsCalculationStale(record, recordsChanged)) return std::nullopt;
    return text;
}

void DeskRefuseStale(Desk& desk, IQWT_DeclareInfo* record, bool recordsChanged, const std::string& text) {
    auto refusal = DeskStaleRefusal(record, recordsChanged, text);
    if (!refusal) return;
    desk.root.declarable = false;
    desk.findings.push_back({kDeskFindingStale, std::move(*refusal)});
}

bool DeskExportAllowed(IQWT_DeclareInfo* record, const std::function<bool()>& checksPass) {
    if (IsAccepted(record)) return true;
    return record && record->GetSBRS() > 0 && checksPass();
}

bool DeskOffersPaymentRefresh(IQWT_DeclareInfo* record) {
    if (!record || record->GetSYBZ() != 1) return false;
    std::string state;
    record->GetStatusText(state);
    return state.find("待缴款") != std::string::npos || state.find("状态不明") != std::string::npos;
}

std::string DeskDeclarableText(const DeskRow& row, bool top) {
    if (top) return row.declarable ? "是" : "否";
    if (!row.declarable) return "否";
    return row.persons > 0 ? "是" : "--";
}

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

std::string DeskInvalidationOutcome(IQWT_DeclareInfo* record) {
    std::string reason;
    if (!record) return "作废失败。";
    if (!IsInvalidationRefused(record)) return "作废成功。";
    record->GetSBFKXX(reason);
    return "作废失败，" + (reason.empty() ? std::string("税务机关未说明原因。") : reason);
}

}  // namespace qwt
