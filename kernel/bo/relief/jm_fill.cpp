/*
 * Derives the state of a schedule line from the lists beneath it. Each list is first reduced to an
 * empty flag and a state, and the rules then combine these without touching the lists again.
 * Payees are gathered separately, row by row, into one set shared by the lists, so a person found
 * in several of them counts once.
 */
#include "kernel/bo/relief/jm_fill.h"

#include "kernel/rtl/text.h"

namespace qwt {

bool IsFillState(std::int32_t state) { return state >= kJMStateUnfilled && state <= kJMStateEmpty; }

bool IsRowUnfilled(std::int32_t rowState) { return rowState == kJMStateUnfilled; }

bool IsScheduleFilled(std::int32_t state) { return state == kJMStateConsistent || state == kJMStateEmpty; }

bool ScheduleWaits(std::int32_t state) { return state == kJMStateUnfilled || state == kJMStateInconsistent; }

std::int32_t ListFillState(bool empty, std::int32_t state) { return empty ? kJMStateEmpty : state; }

FillMark FillMarkOf(std::int32_t state) {
    switch (state) {
        case kJMStateUnfilled: return FillMark::Unfilled;
        case kJMStateConsistent: return FillMark::Filled;
        case kJMStateInconsistent: return FillMark::Partly;
        case kJMStateEmpty: return FillMark::NothingToFill;
        default: return FillMark::None;
    }
}

// A null list and one without rows give the same result, and the list's own verify state is then
// not read.
ScheduleList ScheduleListOf(IQWT_JMSummarys* list) {
    if (!list || list->GetCount() == 0) return {};
    return {false, list->GetVerifyState()};
}

ScheduleList ScheduleListOf(IQWT_FJM_SSXDItems* list) {
    if (!list || list->Count() == 0) return {};
    return {false, list->GetVerifyState()};
}

// States 2 and 2 give 2, and an empty list beside a 2 changes nothing. States 2 and 3 give 1: a
// partly filled list makes the whole line unfilled, so this never returns 3.
std::int32_t ReliefScheduleState(std::initializer_list<ScheduleList> lists) {
    bool allEmpty = true;
    for (const ScheduleList& l : lists) {
        if (l.empty) continue;
        allEmpty = false;
        if (l.state != kJMStateConsistent) return kJMStateUnfilled;
    }
    return allEmpty ? kJMStateEmpty : kJMStateConsistent;
}

bool ReliefScheduleWaits(std::initializer_list<ScheduleList> lists) {
    for (const ScheduleList& l : lists)
        if (!l.empty && ScheduleWaits(l.state)) return true;
    return false;
}

bool ReliefListsFilled(std::initializer_list<ScheduleList> lists) {
    for (const ScheduleList& l : lists)
        if (!l.empty && !IsScheduleFilled(l.state)) return false;
    return true;
}

// Upper-casing makes "ab1" and "AB1" one entry. A payee with one unfilled and one filled row still
// counts, through the filled row.
void SchedulePayees::add(const std::string& nsrid, std::int32_t rowState) {
    if (!IsRowUnfilled(rowState)) ids_.insert(upperCase(nsrid));
}

namespace {
// Adds the payee of every row of a list, by the row's own state: the two kinds of list count and
// read their rows under different names.
template <class Row, class List, class Count, class State>
void addRows(SchedulePayees& payees, List* list, Count count, State state) {
    for (int i = 0; list && i < count(list); ++i) {
        ComPtr<Row> row;
        list->GetItem(i, row);
        if (!row) continue;
        std::string id;
        row->GetNSRID(id);
        payees.add(id, state(row.get()));
    }
}
}  // namespace

void SchedulePayees::addAll(IQWT_JMSummarys* list) {
    addRows<IQWT_JMSummary>(*this, list, [](IQWT_JMSummarys* l) { return l->GetCount(); },
                                 [](IQWT_JMSummary* s) { return s->GetVerifyState(); });
}

void SchedulePayees::addAll(IQWT_FJM_SSXDItems* list) {
    addRows<IQWT_FJM_SSXDItem>(*this, list, [](IQWT_FJM_SSXDItems* l) { return l->Count(); },
                               [](IQWT_FJM_SSXDItem* item) { return item->GetTXZT(); });
}

ReliefScheduleLine ReadReliefSchedule(IQWT_JMSummarys* reductions, IQWT_JMSummarys* exempt,
                                      IQWT_FJM_SSXDItems* treaty) {
    const ScheduleList js = ScheduleListOf(reductions), ms = ScheduleListOf(exempt), xd = ScheduleListOf(treaty);
    SchedulePayees payees;
    payees.addAll(reductions);
    payees.addAll(exempt);
    payees.addAll(treaty);
    // With reductions at 2, no exempt rows and treaty items at 3, the result is state 1, waits
    // true and filled true, because the treaty list is left out of the last test.
    return {ReliefScheduleState({js, ms, xd}), payees.count(), ReliefScheduleWaits({js, ms, xd}),
            ReliefListsFilled({js, ms})};
}

}  // namespace qwt
