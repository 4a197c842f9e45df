/*
 * Keeps the schedule's data in memory as business objects whose QWT_PROPERTIES tables bind a text
 * name to a field. A policy row holds its months and amounts by value and points at a payee it
 * shares with others. A summary holds the payee, the month, two stored amounts and its own list of
 * rows. The payee pointer and the row list stand outside the property tables, so code that goes by
 * property name does not meet them. The setters written out here store what they are given;
 * checking a row is left to Verify.
 */
#pragma once
// The records of the tax-deferred pension insurance schedule: a policy row, its list, a payee's
// summary, the list of summaries and the schedule's query condition.
#include <cstdint>
#include <string>

#include "kernel/bo/businessobject.h"
#include "kernel/bo/items.h"
#include "kernel/bo/querycondition.h"
#include "kernel/intf/schedsyylbx.h"
#include "wagetax/core/schedules/sched_records.h"
#include "wagetax/core/records/sortitems.h"

namespace qwt::wagetax {

// The row keeps a pointer to its payee and no payee id of its own, so a payee set with SetNsrItem
// has to be in place before anything about the person can be read from it.
class TQWT_YKYJ_SYYLBXItem : public BusinessObject<IQWT_YKYJ_SYYLBXItem> {
    QWT_PROPERTIES(TQWT_YKYJ_SYYLBXItem, TBusinessObject,
        prop("KJYWRID", &TQWT_YKYJ_SYYLBXItem::kjywrid_),
        prop("SDYF", &TQWT_YKYJ_SYYLBXItem::sdyf_),
        prop("SYYLZHBH", &TQWT_YKYJ_SYYLBXItem::syylzhbh_),
        prop("SBKCYF_Q", &TQWT_YKYJ_SYYLBXItem::sbkcyfQ_),
        prop("SBKCYF_Z", &TQWT_YKYJ_SYYLBXItem::sbkcyfZ_),
        prop("BSJYM", &TQWT_YKYJ_SYYLBXItem::bsjym_),
        prop("NDBF", &TQWT_YKYJ_SYYLBXItem::ndbf_),
        prop("YDBF", &TQWT_YKYJ_SYYLBXItem::ydbf_),
        prop("BQKCJE", &TQWT_YKYJ_SYYLBXItem::bqkcje_),
        prop("SJLY", &TQWT_YKYJ_SYYLBXItem::sjly_))

public:
    // A bare row; the manager's NewItem fills in the agent and month.
    TQWT_YKYJ_SYYLBXItem() = default;

    Currency GetBQKCJE() override { return bqkcje_; }
    void GetBSJYM(std::string& out) override { out = bsjym_; }
    // No field of this class holds this text, and it has no property entry and no setter here; the
    // same goes for GetXM, GetZZHM and GetZZLX.
    void GetGH(std::string& out) override;
    std::int32_t GetKJYWRID() override { return kjywrid_; }
    Currency GetNDBF() override { return ndbf_; }
    // Hands out the shared payee itself, not a copy, so a change made through it is seen by every
    // other holder. The result is null while no payee has been set.
    void GetNsrItem(ComPtr<INsrItem>& out) override { out = nsr_; }
    void GetSBKCYF_Q(std::string& out) override { out = sbkcyfQ_; }
    void GetSBKCYF_Z(std::string& out) override { out = sbkcyfZ_; }
    std::int32_t GetSJLY() override { return sjly_; }
    void GetSYYLZHBH(std::string& out) override { out = syylzhbh_; }
    void GetXM(std::string& out) override;
    Currency GetYDBF() override { return ydbf_; }
    void GetZZHM(std::string& out) override;
    void GetZZLX(std::string& out) override;
    void GetSDYF(std::string& out) override { out = sdyf_; }
    // The text is stored as given, with no check of its form. The schedule's table and YearBefore
    // work with "yyyyMM", so the caller brings the month in that form.
    void SetSDYF(const std::string& v) override { sdyf_ = v; }
    void SetBQKCJE(Currency v) override { bqkcje_ = v; }
    void SetBSJYM(const std::string& v) override { bsjym_ = v; }
    void SetKJYWRID(std::int32_t v) override { kjywrid_ = v; }
    void SetNDBF(Currency v) override { ndbf_ = v; }
    // Replaces the pointer only; the other fields of the row stay as they were. Null leaves the
    // row without a payee.
    void SetNsrItem(INsrItem* v) override { nsr_ = ComPtr<INsrItem>(v); }
    // No dash is added or removed here: StoredMonth gives the form for the table and DashedMonth
    // the one with a dash, and the caller picks.
    void SetSBKCYF_Q(const std::string& v) override { sbkcyfQ_ = v; }
    void SetSBKCYF_Z(const std::string& v) override { sbkcyfZ_ = v; }
    void SetSJLY(std::int32_t v) override { sjly_ = v; }
    void SetSYYLZHBH(const std::string& v) override { syylzhbh_ = v; }
    void SetYDBF(Currency v) override { ydbf_ = v; }
    // Returns a number and has two text outputs, one for the field concerned and one for the
    // message.
    std::int32_t Verify(std::string& fieldName, std::string& message) override;
    void Assign(IQWT_YKYJ_SYYLBXItem* source) override;
    // The copy of the business-object layer does what Assign does.
    void CopyFrom(IBusinessObject* source) override;

private:
    std::int32_t kjywrid_ = 0;
    ComPtr<INsrItem> nsr_;  // shared with the staff register
    std::string sdyf_, syylzhbh_, sbkcyfQ_, sbkcyfZ_, bsjym_;
    Currency ndbf_, ydbf_, bqkcje_;
    std::int32_t sjly_ = 0;
};

// Declaring GetItem and SetItem for the typed row would hide the base overloads of the same names;
// the using lines bring those back, so calls with the base item types still compile on this class.
class TQWT_YKYJ_SYYLBXItems : public ComImplements<TSortItems, IQWT_YKYJ_SYYLBXItems> {
public:
    using TSortItems::GetItem;
    using TItems::GetItem;
    using TItems::SetItem;
    void GetItem(int index, ComPtr<IQWT_YKYJ_SYYLBXItem>& out) override;
    void SetItem(int index, IQWT_YKYJ_SYYLBXItem* item) override;
    void AssignFrom(IQWT_YKYJ_SYYLBXItems* source) override;
};

// Gathers one payee's rows of a month. The list belongs to the summary, while the payee is shared
// with the register.
class TQWT_YKYJ_SYYLBXSummaryItem : public BusinessObject<IQWT_YKYJ_SYYLBXSummaryItem> {
    QWT_PROPERTIES(TQWT_YKYJ_SYYLBXSummaryItem, TBusinessObject,
        prop("KJYWRID", &TQWT_YKYJ_SYYLBXSummaryItem::kjywrid_),
        prop("SDYF", &TQWT_YKYJ_SYYLBXSummaryItem::sdyf_),
        prop("BXHJ", &TQWT_YKYJ_SYYLBXSummaryItem::bxhj_),
        prop("SRE", &TQWT_YKYJ_SYYLBXSummaryItem::sre_))

public:
    TQWT_YKYJ_SYYLBXSummaryItem();
    ~TQWT_YKYJ_SYYLBXSummaryItem() override;

    std::int32_t GetVerifyState() override;
    // Returns what SetBXHJ stored last. Adding or changing rows in the list does not move it, so
    // whoever edits the rows sets the total again.
    Currency GetBXHJ() override { return bxhj_; }
    std::int32_t GetKJYWRID() override { return kjywrid_; }
    void GetNsrItem(ComPtr<INsrItem>& out) override { out = nsr_; }
    // Has no field, property or setter in this class, unlike the two stored amounts.
    Currency GetMXBQKCJE() override;
    Currency GetSRE() override { return sre_; }
    // Hands out the summary's own list, so rows a caller adds to it or removes from it change this
    // summary.
    void GetItems(ComPtr<IQWT_YKYJ_SYYLBXItems>& out) override { out = items_; }
    void GetSDYF(std::string& out) override { out = sdyf_; }
    void SetSDYF(const std::string& v) override { sdyf_ = v; }
    void SetBXHJ(Currency v) override { bxhj_ = v; }
    void SetKJYWRID(std::int32_t v) override { kjywrid_ = v; }
    void SetNsrItem(INsrItem* v) override { nsr_ = ComPtr<INsrItem>(v); }
    void SetSRE(Currency v) override { sre_ = v; }
    void Assign(IQWT_YKYJ_SYYLBXSummaryItem* source) override;
    void CopyFrom(IBusinessObject* source) override;

private:
    std::int32_t kjywrid_ = 0;
    ComPtr<INsrItem> nsr_;  // shared with the staff register
    std::string sdyf_;
    Currency bxhj_, sre_;
    ComPtr<IQWT_YKYJ_SYYLBXItems> items_;  // owned
};

// Adds nothing to the template; the three arguments fix the list, summary and row-list interfaces
// it works with.
class TQWT_YKYJ_SYYLBXSummaryItems
    : public SchedSummaryList<IQWT_YKYJ_SYYLBXSummaryItems, IQWT_YKYJ_SYYLBXSummaryItem, IQWT_YKYJ_SYYLBXItems> {};

// Its property table names TQueryCondition as parent, matching the class it is built on; the two
// must change together.
class TQWT_YKYJ_SYYLBXQueryCondition : public BusinessObjectOn<TQueryCondition, IQWT_YKYJ_SYYLBXQueryCondition> {
    QWT_PROPERTIES(TQWT_YKYJ_SYYLBXQueryCondition, TQueryCondition,
        prop("KJYWRID", &TQWT_YKYJ_SYYLBXQueryCondition::kjywrid_),
        prop("SDYF", &TQWT_YKYJ_SYYLBXQueryCondition::sdyf_))

public:
    void GetSDYF(std::string& out) override { out = sdyf_; }
    std::int32_t GetKJYWRID() override { return kjywrid_; }
    void SetSDYF(const std::string& v) override { sdyf_ = v; }
    void SetKJYWRID(std::int32_t v) override { kjywrid_ = v; }

private:
    // Zero, like the empty month below, is the state of a condition nobody has filled in.
    std::int32_t kjywrid_ = 0;
    std::string sdyf_;
};

// The text of a payee's property; empty without a payee.
std::string PayeeText(INsrItem* nsr, void (INsrItem::*getter)(std::string&));

}  // namespace qwt::wagetax
