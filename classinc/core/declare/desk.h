#pragma once
// The classified-income declaration desk: the return "一般分类所得" with its income items (a
// category of several items as a group), the schedules below it, whether each may be declared
// and why not, the findings that stop a send, the state rules of the commands and the export
// gate. The declaration manager answers it through IQWT_DeclareDesk; the desk view only shows it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kernel/bo/declare/desk.h"
#include "kernel/com/com.h"
#include "kernel/intf/classincmgr.h"
#include "kernel/intf/declaredesk.h"
#include "kernel/intf/declareinfo.h"
#include "kernel/intf/schedule.h"

namespace qwt::classinc {

inline constexpr const char* kFLSDDeskRootCaption = "一般分类所得";
inline constexpr const char* kFLSDDeskRootCode = "300-05-01-00-00";

// A category of income items as the desk found it.
struct FLSDDeskCategory {
    std::string caption;
    int reportCount = 0;           // the items it holds, enabled or not: one is shown without its group
    std::vector<DeskRow> reports;  // the enabled items, each its persons, amounts, check and problems
};

// What the desk found in the month: the return's payees, the items by category, the enabled
// schedules (each row.main false), the lines naming the invitations still to be confirmed and
// what the preparation could not do.
struct FLSDDeskFound {
    std::int32_t persons = 0;
    std::vector<FLSDDeskCategory> items;
    std::vector<DeskRow> schedules;
    std::vector<std::string> pending;
    std::vector<DeskFailure> failures;
};

// The family's part of the desk over what was found (the rules: BuildDesk). The root row is the
// return: its children are the items with payees (main) and then the schedules to show (main
// false: a schedule with no entries that passes its check is left out). An item row's declarable
// is its own check, a group's that of all its items; the return is declarable when every item
// is, none is pending and it has payees. The invitations' lines come first, then each of the
// return and the schedules that is not declarable gives a finding "<name>不可申报，请填写完整。",
// in the order shown.
class FLSDDeskPart final : public DeskFamilyPart {
public:
    FLSDDeskPart(FLSDDeskFound found, ComPtr<IQWT_DeclareInfo> record, bool recordsChanged = false)
        : found_(std::move(found)), record_(std::move(record)), recordsChanged_(recordsChanged) {}
    const DeskWording& Wording() const override;
    IQWT_DeclareInfo* Record() override { return record_.get(); }
    DeskRow Totals() override;
    std::vector<DeskItemGroup> Items(bool declared) override;
    // The month is empty when its return has no payees (none without a return), whatever items
    // are shown: its finding heads the others, and the page shows it alone in its check log.
    std::optional<bool> MonthEmpty() override { return found_.persons <= 0; }
    std::vector<DeskSchedule> Schedules(bool declared) override;
    std::vector<std::string> PendingInvitations() override { return found_.pending; }
    std::vector<DeskFailure> Failures() override { return found_.failures; }
    bool RecordsChanged() override { return recordsChanged_; }
    // The declaration's and the payment's answers kept, each after the line naming its month.
    std::vector<std::string> Feedback(bool declared, bool findings) override;

private:
    FLSDDeskFound found_;
    ComPtr<IQWT_DeclareInfo> record_;
    bool recordsChanged_;
};

inline constexpr const char* kFLSDDeskWhere = "[TQWT_FLSD_DeclareManager.GetDesk]";

// Whether every row of the desk passed its own check (the export's part of the items and
// schedules): the items and the schedules shown; a return without items passes unless
// invitations are pending.
bool FLSDDeskRowsPass(const Desk& desk, bool pending);

// Where the desk finds the month.
struct FLSDDeskSources {
    ComPtr<IQWT_DeclareInfo> record;                 // none: no payees
    ComPtr<IQWT_FLSD_CategoryManagerEx> categories;  // none: nothing found
    ComPtr<IQWT_ScheduleManager> schedules;          // the host's, for the donation schedule
    ComPtr<IQWT_JZKCSummarys> donations;             // the donation schedule's entries
    std::vector<std::string> pending;                // the invitations' lines
    std::vector<DeskFailure> failures;               // what the preparation could not do, carried
    // The problems of each row are read (the abnormal payees, the schedules' findings): only
    // when the return may be sent, as they are shown then.
    bool detailed = false;
};

// What the managers hold, read into the desk's findings.
FLSDDeskFound FindFLSDDesk(const FLSDDeskSources& sources);

}  // namespace qwt::classinc
