#pragma once
// How the schedule step of the non-resident and classified-income desks reads a schedule's line:
// its fill state, the distinct payees it holds and whether it asks for attention. The desks ask
// these and only show the answers.
#include <cstdint>
#include <initializer_list>
#include <set>
#include <string>

#include "kernel/intf/nonressched.h"
#include "kernel/intf/schedjm.h"

namespace qwt {

// The fill states of a schedule line: 1 to be filled, 2 filled, 3 partly filled, 4 nothing to fill
// (kJMState* of the exemption lists); 0 no known state.
inline constexpr std::int32_t kFillNone = 0;

// One of the four fill states (1 to 4).
bool IsFillState(std::int32_t state);
// A row of a schedule (a summary, a treaty item) left unfilled (its own state 1).
bool IsRowUnfilled(std::int32_t rowState);
// Filled, or nothing to fill (2 or 4): the schedule step's hint leaves it alone.
bool IsScheduleFilled(std::int32_t state);
// To be filled or partly filled (1 or 3): "待完善", the line's attention mark.
bool ScheduleWaits(std::int32_t state);
// A list's line state: nothing to fill (4) when it is empty, else the list's own state.
std::int32_t ListFillState(bool empty, std::int32_t state);

// A fill state by name, for a desk that words each one: None for a code of no known state.
enum class FillMark { None, Unfilled, Filled, Partly, NothingToFill };
FillMark FillMarkOf(std::int32_t state);

// A list of a schedule as the rule reads it.
struct ScheduleList {
    bool empty = true;
    std::int32_t state = kFillNone;
};
ScheduleList ScheduleListOf(IQWT_JMSummarys* list);  // none: empty
ScheduleList ScheduleListOf(IQWT_FJM_SSXDItems* list);    // none: empty

// The relief schedule's state over its lists in order: 4 when every list is empty; 1 when a list
// holds rows and is not filled (state other than 2); else 2.
std::int32_t ReliefScheduleState(std::initializer_list<ScheduleList> lists);
// Some list holds rows and waits (state 1 or 3): the relief line's attention mark.
bool ReliefScheduleWaits(std::initializer_list<ScheduleList> lists);
// Every list is empty or filled (2 or 4): nothing of them for the schedule step's hint.
bool ReliefListsFilled(std::initializer_list<ScheduleList> lists);

// The distinct payees of a schedule: payee ids compared as 8-bit text without regard to case,
// leaving out the rows left unfilled (their own state 1).
class SchedulePayees {
public:
    void add(const std::string& nsrid, std::int32_t rowState);
    void addAll(IQWT_JMSummarys* list);
    void addAll(IQWT_FJM_SSXDItems* list);  // by each treaty item's TXZT
    int count() const { return static_cast<int>(ids_.size()); }

private:
    std::set<std::string> ids_;
};

// The relief schedule's line as the schedule step shows it: its state, its distinct payees,
// whether it waits, and whether its reduction and exempt-income lists are filled (the step's hint
// asks those two alone). The treaty items count where the family has them.
struct ReliefScheduleLine {
    std::int32_t state = kFillNone;
    int persons = 0;
    bool waits = false;
    bool filled = true;
};
ReliefScheduleLine ReadReliefSchedule(IQWT_JMSummarys* reductions, IQWT_JMSummarys* exempt,
                                      IQWT_FJM_SSXDItems* treaty = nullptr);

}  // namespace qwt
