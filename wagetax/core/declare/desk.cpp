/*
 * Turns what was read of a month into the rows and findings from which the desk is built. Figures
 * are matched to captions by position, and the refusal of the items' check is split into texts per
 * item through the check keys. Items and ReturnProblems both rely on that split, so a refusal
 * appears either at the items it names or at the return. No service is called here; everything
 * comes from the found_ value given at construction.
 */
#include "kernel/rtl/json.h"
#include "wagetax/core/declare/desk.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <utility>

#include "kernel/bo/declare/reporttext.h"

namespace qwt::wagetax {

namespace {

constexpr const char* kItemsRefused = "预扣预缴报告表校验不通过。";
constexpr const char* kEmptyMonth = "当前月份申报数据未填写！";

// The codes whose rows show the accumulated income: wages, continuous labour, equity incentives.
bool ShowsAccumulated(const std::string& sdxm) { return sdxm == "0101" || sdxm == "0402" || sdxm == "0109"; }

}  // namespace

// Must keep the order of the return's item table, since totals and problems are joined to it by
// index. Keys are matched by exact case, which is why one item lists both "jcht" and "JCHT".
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

const DeskWording& YKYJDeskPart::Wording() const {
    static const DeskWording wording = [] {
        DeskWording w;
        w.order = {DeskSection::Answer, DeskSection::Items,     DeskSection::Return,
                   DeskSection::Pending, DeskSection::Schedules, DeskSection::Empty};
        w.emptyText = kEmptyMonth;
        w.emptyReplaces = true;
        w.pendingTail.clear();
        w.scheduleHead.clear();
        w.schedulesStopReturn = false;
        w.schedulesNeedItems = false;
        w.sumsRows = true;
        return w;
    }();
    return wording;
}

// Adds up the positive counts only: 10, 0 and 4 give 14. Items are not compared with each other,
// so a payee with two kinds of income counts twice.
DeskRow YKYJDeskPart::Totals() {
    DeskRow root;
    root.caption = kYKYJDeskRootCaption;
    root.accumulated = true;
    for (const auto& t : found_.totals)
        if (t.persons > 0) root.persons += t.persons;
    return root;
}

// With {"wage":"","jcht":"A"} the fifth entry gets "A", the first stays empty because blank texts
// are dropped, and named becomes true. A refusal that is no JSON object leaves every entry empty
// and named false.
std::array<std::vector<std::string>, kReturnItemCount> YKYJDeskPart::ItemProblems(bool& named) const {
    std::array<std::vector<std::string>, kReturnItemCount> out;
    named = false;
    if (found_.canDeclare || found_.refusal.empty()) return out;
    const auto json = ParseBoundedJson<nlohmann::json>(found_.refusal);
    const auto& items = YKYJDeskItems();
    for (std::size_t i = 0; json.is_object() && i < items.size(); ++i) {
        for (const char* key : items[i].checkKeys) {
            // Both tests are needed: indexing a const object by an absent key is undefined, and
            // get throws on a value that is not a string.
            if (!json.contains(key) || !json[key].is_string()) continue;
            std::string text = json[key].get<std::string>();
            if (text.empty()) continue;
            named = true;
            out[i].push_back(std::move(text));
        }
    }
    return out;
}

std::vector<DeskItemGroup> YKYJDeskPart::Items(bool declared) {
    bool named = false;
    // A declared month skips the split, so an old refusal does not appear beside its items.
    auto problems = declared ? std::array<std::vector<std::string>, kReturnItemCount>{} : ItemProblems(named);
    const auto& items = YKYJDeskItems();
    std::vector<DeskItemGroup> groups(1);  // no caption: the items stand under the return
    for (std::size_t i = 0; i < items.size(); ++i) {
        const ReturnItemTotal& t = found_.totals[i];
        DeskItem& item = groups.front().items.emplace_back();
        item.row.caption = items[i].caption;
        item.row.persons = t.persons;
        item.row.sre = t.currentIncome;
        item.row.ljsre = t.accumulatedIncome;
        item.row.ynse = t.taxPayable;
        item.row.ykjse = t.taxPaid;
        item.row.ybtse = t.taxDue;
        // Goes by the code read with the totals; a row whose manager was missing has an empty code
        // and shows no accumulated income.
        item.row.accumulated = ShowsAccumulated(t.sdxm);
        item.problems = std::move(problems[i]);
    }
    return groups;
}

// An empty refusal gives the general line. One that names items gives nothing here, as the items
// carry the texts. Otherwise an object without a usable key gives the general line, and plain text
// is shown as it is.
std::vector<std::string> YKYJDeskPart::ReturnProblems(bool) {
    if (found_.canDeclare) return {};
    if (found_.refusal.empty()) return {kItemsRefused};
    bool named = false;
    ItemProblems(named);
    if (named) return {};
    // A refusal that names no item of the table still refuses: its message (or the general line)
    // says so.
    const auto json = ParseBoundedJson<nlohmann::json>(found_.refusal);
    return {json.is_object() ? std::string(kItemsRefused) : found_.refusal};
}

std::vector<DeskSchedule> YKYJDeskPart::Schedules(bool declared) {
    std::vector<DeskSchedule> out;
    for (const auto& s : found_.schedules) {
        DeskSchedule& schedule = out.emplace_back();
        schedule.row.caption = s.caption;
        schedule.row.persons = s.persons;
        // Once the month is declared, a failed check no longer counts and its text is not built.
        schedule.row.declarable = declared || s.passed;
        schedule.shown = s.shown;
        schedule.title = s.title;
        if (!schedule.row.declarable)
            schedule.problems.push_back(DeskCheckText(s.title, s.message, s.code, s.fileText, schedule.replaces));
    }
    return out;
}

std::vector<std::string> YKYJDeskPart::Feedback(bool declared, bool) {
    if (declared || found_.declareFeedback.empty()) return {};
    return {found_.declareFeedback};
}

// The optional always holds a string, which is empty when neither answer was kept.
std::optional<std::string> YKYJDeskPart::DeclaredAnswer() {
    // The deduction's answer first.
    return found_.deductionFeedback.empty() ? found_.declareFeedback : found_.deductionFeedback;
}

}  // namespace qwt::wagetax
