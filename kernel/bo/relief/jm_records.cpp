/*
 * Copies, totals and judges the records of the exemption schedule. Copying goes from the list
 * down: a summary list is copied summary by summary, and each summary's Assign builds new detail
 * lines, while the payee objects stay shared between original and copy. A summary's state comes
 * from comparing the total of its lines with its own amount, and the list's state is drawn from
 * those of its summaries. New lines and line lists come from virtual makers, so a derived family's
 * copies are of its own classes.
 */
#include "kernel/bo/relief/jm_records.h"

namespace qwt {

// ---- detail lines ------------------------------------------------------------------------------

void TQWT_YKYJ_JMItem::Assign(IQWT_JMItem* source) {
    if (!source || source == static_cast<IQWT_JMItem*>(this)) return;
    // The payee is fetched separately because it is a shared object and not one of the declared
    // properties.
    CopyFrom(source);
    source->GetNsrItem(payee_);
}

void TQWT_YKYJ_JMItems::GetItem(int index, ComPtr<IQWT_JMItem>& out) {
    out = queryAs<IQWT_JMItem>(item(index));
}

void TQWT_YKYJ_JMItems::SetItem(int index, IQWT_JMItem* line) { TItems::SetItem(index, line); }

void TQWT_YKYJ_JMItems::Assign(IQWT_JMItems* source) {
    // Must come before Clear, or assigning a list to itself would erase it. A null source, by
    // contrast, leaves the list empty.
    if (source == static_cast<IQWT_JMItems*>(this)) return;
    Clear();
    if (!source) return;
    for (int i = 0; i < source->GetCount(); ++i) {
        ComPtr<IQWT_JMItem> from;
        source->GetItem(i, from);
        if (!from) continue;
        ComPtr<IQWT_JMItem> copy = NewLine();
        copy->Assign(from.get());
        TItems::Add(copy.get());
    }
}

ComPtr<IQWT_JMItem> TQWT_YKYJ_JMItems::NewLine() {
    auto line = makeCom<TQWT_YKYJ_JMItem>();
    return ComPtr<IQWT_JMItem>(static_cast<IQWT_JMItem*>(line.get()));
}

ComPtr<IQWT_JMItems> TQWT_YKYJ_JMSummary::NewDetails() {
    auto list = makeCom<TQWT_YKYJ_JMItems>();
    return ComPtr<IQWT_JMItems>(static_cast<IQWT_JMItems*>(list.get()));
}

// ---- summaries ---------------------------------------------------------------------------------

TQWT_YKYJ_JMSummary::TQWT_YKYJ_JMSummary() : items_(makeCom<TQWT_YKYJ_JMItems>()) {}

TQWT_YKYJ_JMSummary::~TQWT_YKYJ_JMSummary() {
    // The list is emptied, not merely released, so anyone who still holds it after the summary is
    // gone finds no lines.
    if (items_) items_->Clear();
}

Currency TQWT_YKYJ_JMSummary::GetMXJMJE() {
    Currency sum;
    for (int i = 0; i < items_->GetCount(); ++i) {
        ComPtr<IQWT_JMItem> line;
        items_->GetItem(i, line);
        if (line) sum += line->GetJMJE();
    }
    return sum;
}

std::int32_t TQWT_YKYJ_JMSummary::GetVerifyState() {
    // No lines means unfilled, even if the amount is zero.
    if (items_->GetCount() == 0) return kJMStateUnfilled;
    // The comparison is exact: an amount of 300.00 with lines of 100.00 and 200.00 is consistent,
    // with 100.00 and 150.00 it is not.
    return GetMXJMJE() == jmje_ ? kJMStateConsistent : kJMStateInconsistent;
}

void TQWT_YKYJ_JMSummary::SetJMItems(IQWT_JMItems* items) {
    // The summary always holds a list, so its readers never meet none.
    items_ = items ? ComPtr<IQWT_JMItems>(items) : NewDetails();
}

// Takes over the fields, shares the payee and copies the lines one by one, so later changes to the
// copy's lines do not reach the source.
void TQWT_YKYJ_JMSummary::Assign(IQWT_JMSummary* source) {
    if (!source || source == static_cast<IQWT_JMSummary*>(this)) return;
    CopyFrom(source);
    source->GetNsrItem(payee_);
    ComPtr<IQWT_JMItems> from;
    source->GetJMItems(from);
    // A fresh list: another summary may share the old one through SetJMItems.
    ComPtr<IQWT_JMItems> copy = NewDetails();
    copy->Assign(from.get());
    items_ = copy;
}

void TQWT_YKYJ_JMSummarys::GetItem(int index, ComPtr<IQWT_JMSummary>& out) {
    out = queryAs<IQWT_JMSummary>(item(index));
}

// One inconsistent summary settles the result at once. Otherwise a mix counts as inconsistent too:
// two consistent summaries and one unfilled give inconsistent, while three unfilled give unfilled.
std::int32_t TQWT_YKYJ_JMSummarys::GetVerifyState() {
    if (count() == 0) return kJMStateEmpty;
    bool unfilled = false, consistent = false;
    for (int i = 0; i < count(); ++i) {
        auto summary = queryAs<IQWT_JMSummary>(item(i));
        if (!summary) continue;
        switch (summary->GetVerifyState()) {
            case kJMStateUnfilled: unfilled = true; break;
            case kJMStateConsistent: consistent = true; break;
            default: return kJMStateInconsistent;
        }
    }
    if (unfilled && consistent) return kJMStateInconsistent;
    return unfilled ? kJMStateUnfilled : kJMStateConsistent;
}

// Counts summaries that hold at least one line, not the lines themselves.
std::int32_t TQWT_YKYJ_JMSummarys::GetCountWithItems() {
    std::int32_t n = 0;
    for (int i = 0; i < count(); ++i) {
        auto summary = queryAs<IQWT_JMSummary>(item(i));
        ComPtr<IQWT_JMItems> lines;
        if (summary) summary->GetJMItems(lines);
        if (lines && lines->GetCount() > 0) ++n;
    }
    return n;
}

Currency TQWT_YKYJ_JMSummarys::GetMXJMJE() {
    // A summary without lines adds nothing, so every summary's sum can be taken.
    Currency sum;
    for (int i = 0; i < count(); ++i) {
        auto summary = queryAs<IQWT_JMSummary>(item(i));
        if (summary) sum += summary->GetMXJMJE();
    }
    return sum;
}

void TQWT_YKYJ_JMSummarys::SetItem(int index, IQWT_JMSummary* summary) { TItems::SetItem(index, summary); }

void TQWT_YKYJ_JMSummarys::FindSummary(const std::string& nsrid, const std::string& sdxm, std::int32_t jmfs,
                                       ComPtr<IQWT_JMSummary>& out) {
    // Cleared first, so the caller sees none when nothing matches, whatever out held before.
    out = nullptr;
    for (int i = 0; i < count(); ++i) {
        auto summary = queryAs<IQWT_JMSummary>(item(i));
        // The mode is compared first because it is cheap; the two text keys each need a string
        // copied out. The first match in list order wins.
        if (!summary || summary->GetJMFS() != jmfs) continue;
        if (JMText(summary.get(), &IQWT_JMSummary::GetNSRID) == nsrid &&
            JMText(summary.get(), &IQWT_JMSummary::GetSDXM) == sdxm) {
            out = summary;
            return;
        }
    }
}

void JMCopySummaries(IQWT_JMSummarys* target, IQWT_JMSummarys* source,
                     const std::function<ComPtr<IQWT_JMSummary>()>& make) {
    // The same list on both sides must return before Clear, which would otherwise empty the
    // source. A null source still clears target and leaves it empty.
    if (!target || source == target) return;
    target->Clear();
    for (int i = 0; source && i < source->GetCount(); ++i) {
        ComPtr<IQWT_JMSummary> from;
        source->GetItem(i, from);
        if (!from) continue;
        ComPtr<IQWT_JMSummary> copy = make();
        copy->Assign(from.get());
        target->Add(copy.get());
    }
}

}  // namespace qwt
