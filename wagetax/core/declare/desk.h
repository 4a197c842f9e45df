#pragma once
// The withholding family's declaration desk: the return "综合所得预扣预缴表" with its income items
// that have payees, the schedules with entries after it, whether each may be declared, and the
// findings of the checks in the order the message area shows them: the items' own checks, the
// invitations still to be confirmed, the schedules' checks, an empty month last. A declared month
// runs no check and shows the servers' answer. The declaration manager answers it through
// IQWT_DeclareDesk (declare_desk.cpp reads the services); the rules here take what was read, so
// that they are tested without a service.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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
    bool declared = false;
    std::string deductionFeedback, declareFeedback;  // KKFKXX, SBFKXX
    std::array<ReturnItemTotal, kReturnItemCount> totals{};
    bool canDeclare = true;
    std::string refusal;  // the items' check's message: a JSON object of texts by check key, or a text
    std::vector<std::string> pending;          // the invitations' lines, their head first
    std::vector<YKYJDeskSchedule> schedules;  // in the desk's order
    std::vector<DeskFailure> failures;        // what could not be read
    bool checksFailed = false;                // a check could not run: nothing says the month may go
};

// The desk over what was read. The root's children are the items with payees (main), then the
// schedules shown (main false). The root is declarable when its items' check, the invitations and
// its payees allow it; a failed schedule gives blocking findings, so that MaySend asks both.
Desk BuildYKYJDesk(YKYJDeskFound found);

}  // namespace qwt::wagetax
