#pragma once
// The declaration desk a family's core answers for its month (the rules: kernel/bo/declare/desk.h):
// the return's rows with persons, amounts and whether each may be declared, and the ordered
// findings that stop or question a send. The desk views only show it.
#include <cstdint>
#include <string>
#include <vector>

#include "kernel/com/com.h"
#include "kernel/intf/notice.h"
#include "kernel/intf/schedule.h"
#include "kernel/rtl/currency.h"
#include "kernel/rtl/datetime.h"

namespace qwt {

// One row of the desk: the return, an income item (or a group of them) or a schedule.
struct DeskRow {
    std::string code;     // the function the row opens; empty: none
    std::string caption;  // the item's or schedule's name
    std::int32_t persons = 0;
    Currency sre, ynse, ykjse, ybtse;
    Currency yingkjse;  // the tax to withhold, where the return shows it
    Currency ljsre;     // the accumulated income, where the return shows it
    bool accumulated = false;  // the row shows ljsre (else "--")
    bool main = true;  // carries amounts (false for schedules)
    bool declarable = true;
    std::string problems;  // why it may not be declared, shown when the row is clicked; empty: none
    std::vector<DeskRow> children;
};

// A finding of the desk's checks, in the order the desk shows them.
struct DeskFinding {
    std::string code;  // kDeskFinding*
    std::string text;
    bool blocks = true;  // false: the user is asked, the send may go on
    // The text takes the place of what the message area held (a check's own report, the
    // servers' answer to a declared return), instead of following it.
    bool replaces = false;
};

inline constexpr const char* kDeskFindingItem = "item";          // an item's own check
inline constexpr const char* kDeskFindingPayees = "payees";      // payees not in a normal state
inline constexpr const char* kDeskFindingEmpty = "empty";        // no item filled in the month
inline constexpr const char* kDeskFindingPending = "pending";    // invitations still to be confirmed
inline constexpr const char* kDeskFindingSchedule = "schedule";  // a schedule's check
inline constexpr const char* kDeskFindingFeedback = "feedback";  // the servers' answer to a declared return

// Something the desk could not read or check: the user is told "<action>失败：<reason>"; the desk
// shows what it read without it. A failure that stops leaves nothing saying the month may go.
struct DeskFailure {
    std::string action, where, reason;
    bool stops = false;
};

// A payee whose state stops its item: not normal (IsAbnormalPayee), or of an employment type the
// item does not take.
struct DeskPayee {
    std::string name, documentType, documentNumber;
    bool abnormal = false;  // its state is not normal
    std::string jobType;    // the employment type's name
};

struct Desk {
    DeskRow root;  // the return; its children are the items (a category of one item: the item) and schedules
    std::vector<DeskFinding> findings;
    std::vector<DeskFailure> failures;
    // The servers' answers the desk shows for the record, each under the family's feedback heading.
    std::vector<std::string> feedback;
    // Whether the desk lets the send go: the return may be declared, no finding and no failure
    // stops it.
    bool MaySend() const;
};

// What a family made ready before its desk is built: its donation schedule of the month (none:
// the family has none here), the month's invitations still to be confirmed, what it cleaned on
// the way, to tell the clerk, and what it could not do (a failure that stops: the month is not
// ready).
struct DeskPreparation {
    ComPtr<IQWT_JZKCSummarys> donations;
    // The payees still to confirm an invitation, for the desk's findings and the confirmation
    // dialog; none or empty: none pending.
    ComPtr<INoticeInfos> pending;
    TDateTime invitationTime;  // the time the dialog's invitations are judged against
    std::vector<std::string> notes;
    std::vector<DeskFailure> failures;  // told by the page as it prepares
    // What the desk carries of the preparation and tells with its own failures: the invitations
    // that could not be asked for, which stop the send, since nobody knows who must still agree.
    std::vector<DeskFailure> carried;
};

struct IQWT_DeclareDesk : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{6B1E4D0A-93C2-4F7E-8A51-2D7C0E9B4F13}");
    // The month's desk over what PrepareDesk made ready: its donation schedule (none: no donation
    // schedule), its invitations still to be confirmed and what it carries.
    virtual Desk GetDesk(const DeskPreparation& prepared) = 0;
    // The gate before an export (DeskExportAllowed): an accepted return exports as it stands;
    // another needs payees and every check of the family (its items and schedules) passed.
    virtual bool MayExport(IQWT_JZKCSummarys* donations) = 0;
    // Makes the month ready for its desk when the desk page opens: the family's cleaning of rows
    // that no longer belong to the month, the load of its donation schedule and of its
    // invitations still to be confirmed.
    virtual DeskPreparation PrepareDesk() = 0;

protected:
    ~IQWT_DeclareDesk() = default;
};

}  // namespace qwt
