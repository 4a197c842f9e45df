/*
 * Declares the records that carry commercial health insurance policy lines from import or editing
 * to verification and export. Lines sit in a list owned by a payee summary, and summaries sit in a
 * list of their own whose behaviour comes from the shared template. A line and its summary each
 * refer to a payee object they do not copy. The setters store values unchecked, so a line must go
 * through Verify before its contents can be relied on, and a summary's state is worked out anew at
 * each request.
 */
#pragma once
// The commercial health insurance schedule's records: a policy line, the list of lines, a payee's
// summary, the list of summaries and the query condition.
#include <cstdint>
#include <string>

#include "kernel/bo/businessobject.h"
#include "kernel/bo/items.h"
#include "kernel/bo/querycondition.h"
#include "kernel/intf/schedsyjkbx.h"
#include "wagetax/core/schedules/sched_records.h"

namespace qwt::wagetax {

// The largest premium or deduction a policy line may state.
Currency SyjkbxMaxAmount();
// A policy amount zero or less, then beyond the range: true with the field and the message.
bool SyjkbxAmountFails(Currency value, const char* field, const char* caption, std::string& fieldName,
                       std::string& message);

// Whether a code breaks the tax-advantage code rule: 18 single-byte characters, the last "1",
// the first four a year from 2015.
bool SyjkbxCodeBreaksRule(const std::string& code);
// The characters a code may not hold, as the message lists them.
bool SyjkbxCodeHasSpecialChar(const std::string& code);
// The list is text for the user, with each entry in quotes; use SyjkbxCodeHasSpecialChar for
// testing.
std::string SyjkbxSpecialCharList();

// One policy of one payee for one month. Personal details are read through the payee and not
// stored here, so a change to the payee shows up at once.
class TQWT_YKYJ_SYJKBXItem : public BusinessObject<IQWT_YKYJ_SYJKBXItem> {
    // Ties property names to members. The payee reference is missing from the table, which is why
    // Assign passes it on itself; a new member needs an entry here or similar handling there.
    QWT_PROPERTIES(TQWT_YKYJ_SYJKBXItem, TBusinessObject,
        prop("KJYWRID", &TQWT_YKYJ_SYJKBXItem::kjywrid_),
        prop("SYSBM", &TQWT_YKYJ_SYJKBXItem::sysbm_),
        prop("SDYF", &TQWT_YKYJ_SYJKBXItem::sdyf_),
        prop("QSRQ", &TQWT_YKYJ_SYJKBXItem::qsrq_, PropKind::Date),
        prop("ZZRQ", &TQWT_YKYJ_SYJKBXItem::zzrq_, PropKind::Date),
        prop("NDBF", &TQWT_YKYJ_SYJKBXItem::ndbf_),
        prop("YDBF", &TQWT_YKYJ_SYJKBXItem::ydbf_),
        prop("BQKCJE", &TQWT_YKYJ_SYJKBXItem::bqkcje_),
        prop("BDSXRQ", &TQWT_YKYJ_SYJKBXItem::bdsxrq_),
        prop("LSID", &TQWT_YKYJ_SYJKBXItem::lsid_),
        prop("BZ", &TQWT_YKYJ_SYJKBXItem::bz_),
        prop("SJLY", &TQWT_YKYJ_SYJKBXItem::sjly_))

public:
    // A plain line: no agent, month or dates (the manager's NewItem fills them).
    TQWT_YKYJ_SYJKBXItem() = default;

    Currency GetBQKCJE() override { return bqkcje_; }
    void GetBZ(std::string& out) override { out = bz_; }
    Currency GetNDBF() override { return ndbf_; }
    // Hands out the shared payee object, which is null until SetNsrItem has been called.
    void GetNsrItem(ComPtr<INsrItem>& out) override { out = nsr_; }
    TDateTime GetQSRQ() override { return qsrq_; }
    void GetSDYF(std::string& out) override { out = sdyf_; }
    void GetSYSBM(std::string& out) override { out = sysbm_; }
    Currency GetYDBF() override { return ydbf_; }
    TDateTime GetZZRQ() override { return zzrq_; }
    void GetLSID(std::string& out) override { out = lsid_; }
    // This and the next three getters ask the payee, and give an empty string when there is none.
    void GetGH(std::string& out) override;
    void GetXM(std::string& out) override;
    void GetZZHM(std::string& out) override;
    void GetZZLX(std::string& out) override;
    std::int32_t GetKJYWRID() override { return kjywrid_; }
    std::int32_t GetSJLY() override { return sjly_; }
    TDateTime GetBDSXRQ() override { return bdsxrq_; }
    void SetBQKCJE(Currency v) override { bqkcje_ = v; }
    void SetBZ(const std::string& v) override { bz_ = v; }
    void SetNDBF(Currency v) override { ndbf_ = v; }
    void SetNsrItem(INsrItem* v) override { nsr_ = v; }
    void SetQSRQ(TDateTime v) override { qsrq_ = v; }
    void SetSDYF(const std::string& v) override { sdyf_ = v; }
    void SetSYSBM(const std::string& v) override { sysbm_ = v; }
    void SetYDBF(Currency v) override { ydbf_ = v; }
    void SetZZRQ(TDateTime v) override { zzrq_ = v; }
    void SetLSID(const std::string& v) override { lsid_ = v; }
    void SetKJYWRID(std::int32_t v) override { kjywrid_ = v; }
    void SetSJLY(std::int32_t v) override { sjly_ = v; }
    void SetBDSXRQ(TDateTime v) override { bdsxrq_ = v; }
    // Fills the field name and message on a failed rule and leaves both alone on success.
    std::int32_t Verify(std::string& fieldName, std::string& message) override;
    // A null source leaves the line unchanged.
    void Assign(IQWT_YKYJ_SYJKBXItem* source) override;

private:
    std::int32_t kjywrid_ = 0;
    ComPtr<INsrItem> nsr_;
    std::string sysbm_, sdyf_;
    // First and last day of the period; the import sets them to the bounds of the declaration
    // month.
    TDateTime qsrq_, zzrq_;
    // Verify wants each of these above zero and no larger than SyjkbxMaxAmount, and the monthly
    // premium no larger than the annual one.
    Currency ndbf_, ydbf_, bqkcje_;
    // A value of 0 means no date has been given, which Verify refuses.
    TDateTime bdsxrq_;
    std::string lsid_, bz_;
    std::int32_t sjly_ = 0;
};

// A typed front for the general item list: entries go in and out as policy lines, with storage and
// counting left to TItems.
class TQWT_YKYJ_SYJKBXItems : public ComImplements<TItems, IQWT_YKYJ_SYJKBXItems> {
public:
    using TItems::GetItem;
    using TItems::SetItem;
    void GetItem(int index, ComPtr<IQWT_YKYJ_SYJKBXItem>& out) override;
    void SetItem(int index, IQWT_YKYJ_SYJKBXItem* item) override;
    // Replaces the whole content with copies; passing the list itself changes nothing.
    void AssignFrom(IQWT_YKYJ_SYJKBXItems* source) override;
};

// Joins a payee's stated premium total to the policy lines that should account for it. The total
// and the lines are set independently, so they can disagree until GetVerifyState is asked.
class TQWT_YKYJ_SYJKBXSummaryItem : public BusinessObject<IQWT_YKYJ_SYJKBXSummaryItem> {
    QWT_PROPERTIES(TQWT_YKYJ_SYJKBXSummaryItem, TBusinessObject,
        prop("BXHJ", &TQWT_YKYJ_SYJKBXSummaryItem::bxhj_),
        prop("KJYWRID", &TQWT_YKYJ_SYJKBXSummaryItem::kjywrid_))

public:
    TQWT_YKYJ_SYJKBXSummaryItem();
    ~TQWT_YKYJ_SYJKBXSummaryItem() override;

    std::int32_t GetVerifyState() override;
    void GetNsrItem(ComPtr<INsrItem>& out) override { out = nsr_; }
    // Gives out the summary's own list, not a copy, so adding or clearing lines through it changes
    // the summary.
    void GetItems(ComPtr<IQWT_YKYJ_SYJKBXItems>& out) override { out = items_; }
    Currency GetBXHJ() override { return bxhj_; }
    std::int32_t GetKJYWRID() override { return kjywrid_; }
    void SetKJYWRID(std::int32_t v) override { kjywrid_ = v; }
    void SetNsrItem(INsrItem* v) override { nsr_ = v; }
    void SetBXHJ(Currency v) override { bxhj_ = v; }
    // Added up from the lines at each call, so it needs no refresh after an edit; no lines give 0.
    Currency GetMXBQKCJE() override;
    // Replaces the existing lines with copies of the source's; a null source or the summary itself
    // is ignored.
    void Assign(IQWT_YKYJ_SYJKBXSummaryItem* source) override;

private:
    ComPtr<INsrItem> nsr_;
    ComPtr<IQWT_YKYJ_SYJKBXItems> items_;  // owned; emptied when the summary goes
    // The stated total, stored as given and never recalculated from the lines.
    Currency bxhj_;
    std::int32_t kjywrid_ = 0;
};

// Adds nothing of its own: state, counts, sums and payee lookup come from SchedSummaryList with
// these three interfaces filled in.
class TQWT_YKYJ_SYJKBXSummaryItems
    : public SchedSummaryList<IQWT_YKYJ_SYJKBXSummaryItems, IQWT_YKYJ_SYJKBXSummaryItem, IQWT_YKYJ_SYJKBXItems> {};

// Extends the general query condition with a month, registered as a property next to those of its
// base.
class TQWT_YKYJ_SYJKBXQueryCondition : public BusinessObjectOn<TQueryCondition, IQWT_YKYJ_SYJKBXQueryCondition> {
    QWT_PROPERTIES(TQWT_YKYJ_SYJKBXQueryCondition, TQueryCondition,
        prop("SDYF", &TQWT_YKYJ_SYJKBXQueryCondition::sdyf_))

public:
    void GetSDYF(std::string& out) override { out = sdyf_; }
    void SetSDYF(const std::string& v) override { sdyf_ = v; }

private:
    std::string sdyf_;
};

}  // namespace qwt::wagetax
