#pragma once
// The withholding family's declaration desk: the return "综合所得预扣预缴表" with its income items
// that have payees, the schedules with entries after it, whether each may be declared, and the
// findings of the checks in the order the message area shows them: the items' own checks, the
// invitations still to be confirmed, the schedules' checks, an empty month last. A declared month
// runs no check and shows the servers' answer. The declaration manager answers it through
// IQWT_DeclareDesk (declare_desk.cpp reads the services); the rules here take what was read, so
// that they are tested without a service. The rules are the kernel's desk builder (BuildDesk); this
// part brings the family's rows, texts and order.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kernel/bo/declare/desk.h"
#include "kernel/intf/declaredesk.h"
#include "wagetax/core/declare/declare_totals.h"

namespace qwt::wagetax {

inline constexpr const char* kYKYJDeskRootCaption = "综合所得预扣预缴表";

// An income item of the return, in the order of the per-item totals: its caption and the keys
// under which the declaration manager's check names its problems.
struct YKYJDeskItemDef {
    const char* caption;
    std::vector<const char*> checkKeys;
};
const std::array<YKYJDeskItemDef, kReturnItemCount>& YKYJDeskItems();

// What was read of one schedule.
struct YKYJDeskSchedule {
    std::string caption;  // the row's name ("减免事项附表")
    std::string title;    // the name its findings give ("减免信息")
    std::int32_t persons = 0;
    bool shown = false;  // it holds entries: its row is shown
    bool passed = true;  // its check passed (or was not run)
    std::string message;                  // the failed check's error message
    std::int32_t code = 0;                // 2: the message names the file of the check's findings
    std::optional<std::string> fileText;  // that file's text, when it exists
};

// What was read of the month.
struct YKYJDeskFound {
    ComPtr<IQWT_DeclareInfo> record;  // the month's record (none: no return yet)
    bool declared = false;
    std::string deductionFeedback, declareFeedback;  // KKFKXX (of a declared month), SBFKXX
    std::array<ReturnItemTotal, kReturnItemCount> totals{};
    bool canDeclare = true;
    std::string refusal;  // the items' check's message: a JSON object of texts by check key, or a text
    std::vector<std::string> pending;          // the invitations' lines, their head first
    std::vector<YKYJDeskSchedule> schedules;  // in the desk's order
    std::vector<DeskFailure> failures;        // what could not be read (a check not run stops)
    bool recordsChanged = false;              // records changed after the month's calculation
};

// The family's part of the desk over what was read. The root's children are the items with
// payees (main), then the schedules shown (main false). The findings come in the message area's
// order: a declared month's answer, the items' checks, the invitations, the schedules' checks, an
// empty month last. A failed schedule gives blocking findings without marking the return.
class YKYJDeskPart final : public DeskFamilyPart {
public:
    explicit YKYJDeskPart(YKYJDeskFound found) : found_(std::move(found)) {}
    const DeskWording& Wording() const override;
    IQWT_DeclareInfo* Record() override { return found_.record.get(); }
    bool Declared() override { return found_.declared; }
    DeskRow Totals() override;
    std::vector<DeskItemGroup> Items(bool declared) override;
    std::vector<std::string> ReturnProblems(bool declared) override;
    std::vector<DeskSchedule> Schedules(bool declared) override;
    std::vector<std::string> PendingInvitations() override { return found_.pending; }
    std::optional<std::string> DeclaredAnswer() override;
    // A month still to be declared shows the declaration's answer kept (a refusal); a declared
    // one shows its answer among the findings.
    std::vector<std::string> Feedback(bool declared, bool) override;
    std::vector<DeskFailure> Failures() override { return found_.failures; }
    bool RecordsChanged() override { return found_.recordsChanged; }

private:
    // The texts the items' check gave each item (in the table's order), and whether it named any.
    std::array<std::vector<std::string>, kReturnItemCount> ItemProblems(bool& named) const;
    YKYJDeskFound found_;
};

}  // namespace qwt::wagetax
