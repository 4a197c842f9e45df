#include "kernel/rtl/json.h"
#include "wagetax/core/declare/desk.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <utility>

namespace qwt::wagetax {

namespace {

constexpr const char* kItemsRefused = "预扣预缴报告表校验不通过。";
constexpr const char* kEmptyMonth = "当前月份申报数据未填写！";

// The codes whose rows show the accumulated income: wages, continuous labour, equity incentives.
bool ShowsAccumulated(const std::string& sdxm) { return sdxm == "0101" || sdxm == "0402" || sdxm == "0109"; }

// The items' check: its texts as findings; false when it refused. itemOk: each item's own part.
bool CheckItems(const YKYJDeskFound& found, std::array<bool, kReturnItemCount>& itemOk,
                std::vector<DeskFinding>& findings) {
    itemOk.fill(true);
    if (found.canDeclare) return true;
    if (found.refusal.empty()) {
        findings.push_back({kDeskFindingItem, kItemsRefused});
        return false;
    }
    const auto json = ParseBoundedJson<nlohmann::json>(found.refusal);
    const auto& items = YKYJDeskItems();
    for (std::size_t i = 0; json.is_object() && i < items.size(); ++i) {
        for (const char* key : items[i].checkKeys) {
            if (!json.contains(key) || !json[key].is_string()) continue;
            std::string text = json[key].get<std::string>();
            if (text.empty()) continue;
            itemOk[i] = false;
            findings.push_back({kDeskFindingItem, std::move(text)});
        }
    }
    // A refusal that names no item of the table still refuses: its message (or the general line)
    // says so.
    if (std::all_of(itemOk.begin(), itemOk.end(), [](bool ok) { return ok; }))
        findings.push_back({kDeskFindingItem, json.is_object() ? std::string(kItemsRefused) : found.refusal});
    return false;
}

// A failed schedule's finding: its check's report replaces the message area when its file is
// there; a report whose file is gone, or a check without a message, says the schedule is wrong.
DeskFinding ScheduleFinding(const YKYJDeskSchedule& s) {
    DeskFinding f{kDeskFindingSchedule, ""};
    if (s.message.empty()) f.text = s.title + "数据不正确，请确认。";
    else if (s.code != 2) f.text = s.message;
    else if (s.fileText) {
        f.text = *s.fileText;
        f.replaces = true;
    } else f.text = s.title + "数据不正确，不能申报。";
    return f;
}

void AddItemRows(const YKYJDeskFound& found, const std::array<bool, kReturnItemCount>& itemOk, Desk& desk) {
    const auto& items = YKYJDeskItems();
    DeskRow& root = desk.root;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const ReturnItemTotal& t = found.totals[i];
        if (t.persons <= 0) continue;
        DeskRow row;
        row.caption = items[i].caption;
        row.persons = t.persons;
        row.sre = t.currentIncome;
        row.ljsre = t.accumulatedIncome;
        row.ynse = t.taxPayable;
        row.ykjse = t.taxPaid;
        row.ybtse = t.taxDue;
        row.accumulated = ShowsAccumulated(t.sdxm);
        row.declarable = itemOk[i];
        root.children.push_back(std::move(row));
    }
    try {
        for (const auto& row : root.children) {
            root.persons += row.persons;
            root.sre += row.sre;
            root.ljsre += row.ljsre;
            root.ynse += row.ynse;
            root.ykjse += row.ykjse;
            root.ybtse += row.ybtse;
        }
    } catch (const std::overflow_error& e) {
        // A return whose sum cannot be told is no return to send.
        root.persons = 0;
        root.sre = root.ljsre = root.ynse = root.ykjse = root.ybtse = Currency();
        desk.failures.push_back({"统计申报数据", "[TYKYJDeclareManager.GetDesk]", e.what()});
    }
}

}  // namespace

const std::array<YKYJDeskItemDef, kReturnItemCount>& YKYJDeskItems() {
    static const std::array<YKYJDeskItemDef, kReturnItemCount> items{{
        {"正常工资薪金所得", {"wage"}},
        {"全年一次性奖金收入", {"qnj"}},
        {"内退一次性补偿金", {"NTBC"}},
        {"年金领取", {"njlq"}},
        {"解除劳动合同一次性补偿金", {"jcht", "JCHT"}},
        {"央企负责人绩效薪金延期兑现收入和任期奖励", {"yqfzrsr"}},
        {"单位低价向职工售房", {"dwdjxzgsf"}},
        {"提前退休一次性补贴", {"TQTX"}},
        {"稿酬所得", {"Royalty"}},
        {"劳务报酬(一般劳务、其他非连续劳务)", {"labor"}},
        {"劳务报酬(保险营销员、证券经纪人、其他连续劳务)", {"laboraccu"}},
        {"特许权使用费", {"Franchise"}},
        {"个人股权激励收入", {"GRGQJL"}},
        {"税收递延型商业养老金", {"SSDYXSYYLJ"}},
    }};
    return items;
}

Desk BuildYKYJDesk(YKYJDeskFound found) {
    Desk desk;
    desk.failures = std::move(found.failures);
    desk.root.caption = kYKYJDeskRootCaption;
    desk.root.accumulated = true;
    std::array<bool, kReturnItemCount> itemOk{};
    itemOk.fill(true);
    bool checksPass = true;
    if (found.declared) {
        // A declared month runs no check: the servers' answer, the deduction's first.
        const std::string& answer =
            found.deductionFeedback.empty() ? found.declareFeedback : found.deductionFeedback;
        desk.findings.push_back({kDeskFindingFeedback, answer, false, true});
    } else {
        checksPass = CheckItems(found, itemOk, desk.findings);
        for (auto& line : found.pending) {
            desk.findings.push_back({kDeskFindingPending, std::move(line)});
            checksPass = false;
        }
        for (const auto& s : found.schedules)
            if (!s.passed) desk.findings.push_back(ScheduleFinding(s));
    }
    AddItemRows(found, itemOk, desk);
    desk.root.declarable = checksPass && !found.checksFailed && desk.root.persons > 0;
    if (desk.root.children.empty()) desk.findings.push_back({kDeskFindingEmpty, kEmptyMonth, true, true});
    for (const auto& s : found.schedules) {
        if (!s.shown) continue;
        DeskRow row;
        row.caption = s.caption;
        row.persons = s.persons;
        row.main = false;
        row.declarable = found.declared || s.passed;
        desk.root.children.push_back(std::move(row));
    }
    return desk;
}

}  // namespace qwt::wagetax
