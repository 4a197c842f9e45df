#pragma once
// The non-resident family's part of the declaration desk (kernel/bo/declare/desk.h): its
// categories' enabled items with payees, the pension item's own check and the payees whose state
// stops an item, the relief, equity-transfer and donation schedules with their checks. The
// services come from the caller, so that the desk is built from any of them.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kernel/bo/declare/desk.h"
#include "kernel/com/com.h"
#include "kernel/intf/declareinfo.h"
#include "kernel/intf/nonresdeclare.h"
#include "kernel/intf/nonressched.h"
#include "kernel/intf/schedule.h"

namespace qwt::nonres {

struct FJMDeskSources {
    ComPtr<IQWT_DeclareInfo> record;  // the month's record (totals), none: zeros
    std::string month;
    ComPtr<IQWT_FJM_CategoryManager> categories;
    ComPtr<IQWT_FJM_JMXXManager> relief;        // none: no relief schedule
    ComPtr<IFJM_GQZRFB_Manager> equity;         // none: no equity-transfer schedule
    ComPtr<IQWT_ScheduleManager> schedules;     // with donations: the donation schedule
    ComPtr<IQWT_JZKCSummarys> donations;
    std::vector<std::string> pending;           // the pending invitations' lines
    std::vector<DeskFailure> failures;          // what the preparation could not do, carried
    bool recordsChanged = false;                // the return's totals are not its records' sums
    // The return's own check before a send (its payees reported), asked while it is to be
    // declared: the refusal's text, none when it passes; unset: none.
    std::function<std::optional<std::string>()> returnRefusal;
    // An item manager that could not be made: logged, the item is left out.
    std::function<void(const std::string&)> logFailure;
};

// The non-residents' message area: the items' checks and their payees, an empty month, the
// invitations with the closing line, each failed schedule under its head; a failed schedule
// marks the return.
const DeskWording& FJMDeskWording();

class FJMDeskPart final : public DeskFamilyPart {
public:
    explicit FJMDeskPart(FJMDeskSources sources) : s_(std::move(sources)) {}
    const DeskWording& Wording() const override { return FJMDeskWording(); }
    IQWT_DeclareInfo* Record() override { return s_.record.get(); }
    DeskRow Totals() override;
    std::vector<DeskItemGroup> Items(bool declared) override;
    std::vector<DeskSchedule> Schedules(bool declared) override;
    std::vector<std::string> ReturnProblems(bool declared) override;
    std::vector<std::string> PendingInvitations() override { return s_.pending; }
    std::vector<DeskFailure> Failures() override { return s_.failures; }
    bool RecordsChanged() override { return s_.recordsChanged; }

    // Whether every schedule's check passes (the export gate's family checks with CanDeclare).
    bool SchedulesPass();

private:
    FJMDeskSources s_;
};

}  // namespace qwt::nonres
