/*
 * Holds the data of the donation schedule and publishes most of it as named properties, which lets
 * the loader fill a donation from a database row by column name. A summary carries the month's
 * deduction amounts next to its list of donations, and derives its total and fill state from that
 * list when asked. Payees are held as references to shared objects beside the plain id, so code
 * that sets one should know whether the other follows.
 */
#pragma once
// The donation schedule's records: one donation, its list, the payee summary of the month and
// its list, and the views' query condition.
#include <cstdint>
#include <string>

#include "kernel/bo/businessobject.h"
#include "kernel/bo/items.h"
#include "kernel/bo/querycondition.h"
#include "kernel/intf/classincsched.h"

namespace qwt::classinc {

// One donation of a payee. Its NSRID goes through setNsrid whether set by property name or by
// SetNSRID, so both ways attach the payee.
class TQWT_FLSD_JZXXItem : public BusinessObject<IQWT_FLSD_JZXXItem> {
    using T = TQWT_FLSD_JZXXItem;
    // The names must match the columns of the donation table: the loader copies a column only if a
    // property of that name exists, so a renamed property would silently stay at its default.
    QWT_PROPERTIES(TQWT_FLSD_JZXXItem, TBusinessObject,
        prop("KJYWRID", &T::kjywrid_), prop("NSRID", &T::nsridText, &T::setNsrid), prop("SDYF", &T::sdyf_),
        prop("JZLX", &T::jzlx_), prop("XMMC", &T::xmmc_), prop("SJZDWMC", &T::sjzdwmc_),
        prop("SJZDWKJYWRBM", &T::sjzdwkjywrbm_), prop("SJLY", &T::sjly_), prop("JZPZH", &T::jzpzh_),
        prop("JZJE", &T::jzje_))

public:
    using IBusinessObject::CopyFrom;
    // The published values, then the source's payee reference.
    void CopyFrom(IBusinessObject* source) override;

    std::int32_t GetKJYWRID() override { return kjywrid_; }
    void GetNsrItem(ComPtr<INsrItem>& out) override { out = payee_; }
    void GetNSRID(std::string& out) override { out = nsrid_; }
    void GetSDYF(std::string& out) override { out = sdyf_; }
    std::int32_t GetJZLX() override { return jzlx_; }
    void GetXMMC(std::string& out) override { out = xmmc_; }
    void GetSJZDWMC(std::string& out) override { out = sjzdwmc_; }
    void GetSJZDWKJYWRBM(std::string& out) override { out = sjzdwkjywrbm_; }
    Currency GetJZJE() override { return jzje_; }
    void GetJZPZH(std::string& out) override { out = jzpzh_; }
    std::int32_t GetSJLY() override { return sjly_; }
    void SetKJYWRID(std::int32_t v) override { kjywrid_ = v; }
    // Replaces the reference only; nsrid_ keeps its value. SetNSRID works in the other direction
    // and looks up the payee for a changed id.
    void SetNsrItem(INsrItem* item) override { payee_ = item; }
    void SetNSRID(const std::string& v) override { setNsrid(v); }
    void SetSDYF(const std::string& v) override { sdyf_ = v; }
    void SetJZLX(std::int32_t v) override { jzlx_ = v; }
    void SetXMMC(const std::string& v) override { xmmc_ = v; }
    void SetSJZDWMC(const std::string& v) override { sjzdwmc_ = v; }
    void SetSJZDWKJYWRBM(const std::string& v) override { sjzdwkjywrbm_ = v; }
    void SetJZJE(Currency v) override { jzje_ = v; }
    void SetJZPZH(const std::string& v) override { jzpzh_ = v; }
    void SetSJLY(std::int32_t v) override { sjly_ = v; }
    void Assign(IQWT_FLSD_JZXXItem* source) override;

private:
    // The reading half of the NSRID property, paired with setNsrid so that writing by name
    // triggers the lookup.
    std::string nsridText() const { return nsrid_; }
    void setNsrid(const std::string& v);

    std::int32_t kjywrid_ = 0;
    std::string nsrid_, sdyf_;
    std::int32_t jzlx_ = 0;
    std::string xmmc_, sjzdwmc_, sjzdwkjywrbm_;
    std::int32_t sjly_ = 0;
    std::string jzpzh_;
    Currency jzje_;
    ComPtr<INsrItem> payee_;  // shared with the staff register
};

// A list of donations over the generic TItems; the typed getter queries each entry for the
// donation interface, and AssignFrom makes copies instead of sharing rows.
class TQWT_FLSD_JZXXItems : public ComImplements<TItems, IQWT_FLSD_JZXXItems> {
public:
    using TItems::GetItem;
    using TItems::SetItem;
    void GetJZXXItem(int index, ComPtr<IQWT_FLSD_JZXXItem>& out) override;
    void SetJZXXItem(int index, IQWT_FLSD_JZXXItem* item) override;
    void AssignFrom(IQWT_FLSD_JZXXItems* source) override;
};

// One payee's month: the amounts added up from the classified records, and the donations entered
// against them. The manager tells payees with a deduction from orphans by its JZLX.
class TQWT_FLSD_JZXXSummery : public BusinessObject<IQWT_FLSD_JZXXSummery> {
    using T = TQWT_FLSD_JZXXSummery;
    // TotalJZJEByJZXXItems and TXZT are computed from the rows and therefore read-only. JZLX, the
    // payee and the donation list are not published, so copying by property misses them and Assign
    // handles them separately.
    QWT_PROPERTIES(TQWT_FLSD_JZXXSummery, TBusinessObject,
        prop("KJYWRID", &T::kjywrid_), prop("NSRID", &T::nsrid_), prop("SDYF", &T::sdyf_),
        prop("ZYKCJZEHZ", &T::zykcjzehz_), prop("SJJZJEHZ", &T::sjjzjehz_),
        readonlyProp("TotalJZJEByJZXXItems", &T::rowsTotal), readonlyProp("TXZT", &T::fillState))

public:
    TQWT_FLSD_JZXXSummery();
    ~TQWT_FLSD_JZXXSummery() override;

    std::int32_t GetKJYWRID() override { return kjywrid_; }
    void GetNsrItem(ComPtr<INsrItem>& out) override { out = payee_; }
    void GetSDYF(std::string& out) override { out = sdyf_; }
    Currency GetZYKCJZEHZ() override { return zykcjzehz_; }
    Currency GetTotalJZJEByJZXXItems() override { return rowsTotal(); }
    // Hands out the live list, not a copy: a row added through it counts in the next total and
    // fill state.
    void GetJZXXItems(ComPtr<IQWT_FLSD_JZXXItems>& out) override { out = items_; }
    std::int32_t GetTXZT() override { return fillState(); }
    std::int32_t GetJZLX() override { return jzlx_; }
    Currency GetSJJZJEHZ() override { return sjjzjehz_; }
    void SetSJJZJEHZ(Currency v) override { sjjzjehz_ = v; }
    void SetKJYWRID(std::int32_t v) override { kjywrid_ = v; }
    // Also decides what GetNSRID returns, since a payee with a non-empty id takes precedence over
    // nsrid_.
    void SetNsrItem(INsrItem* item) override { payee_ = item; }
    void SetSDYF(const std::string& v) override { sdyf_ = v; }
    void SetZYKCJZEHZ(Currency v) override { zykcjzehz_ = v; }
    void SetJZXXItems(IQWT_FLSD_JZXXItems* items) override;
    void SetJZLX(std::int32_t v) override { jzlx_ = v; }
    void Assign(IQWT_FLSD_JZXXSummery* source) override;
    void GetNSRID(std::string& out) override;

private:
    Currency rowsTotal() const;
    std::int32_t fillState() const;

    std::int32_t kjywrid_ = 0;
    std::string nsrid_, sdyf_;
    Currency zykcjzehz_, sjjzjehz_;
    // Starts as none, and a summary that no deduction record has touched keeps that value, which
    // sends it to the orphans.
    std::int32_t jzlx_ = kJZLXNone;
    ComPtr<INsrItem> payee_;              // shared with the staff register
    ComPtr<IQWT_FLSD_JZXXItems> items_;   // owned; never none
};

// The list of payee summaries. Its state and filled count are worked out from the entries on each
// call, so they follow edits made to a single summary.
class TQWT_FLSD_JZXXSummerys : public ComImplements<TItems, IQWT_FLSD_JZXXSummerys> {
public:
    using TItems::GetItem;
    using TItems::SetItem;
    void GetJZXXSummery(int index, ComPtr<IQWT_FLSD_JZXXSummery>& out) override;
    // Uses the same codes 1, 2 and 3 as a single summary, applied to the list as a whole.
    std::int32_t GetTXZT() override;
    // Counts the summaries whose own state is 2; those with a differing total or no donations are
    // left out.
    std::int32_t GetFilledCount() override;
    void SetJZXXSummery(int index, IQWT_FLSD_JZXXSummery* item) override;
    void AssignFrom(IQWT_FLSD_JZXXSummerys* source) override;
    void FindByNSRID(const std::string& nsrid, ComPtr<IQWT_FLSD_JZXXSummery>& out) override;
};

// Adds agent, month and fill state to the general query condition. LoadObjects takes the month
// from it when nothing is loaded yet, and filters by the fill state.
class TQWT_FLSD_JZXXQueryCondition : public BusinessObjectOn<TQueryCondition, IQWT_FLSD_JZXXQueryCondition> {
    QWT_PROPERTIES(TQWT_FLSD_JZXXQueryCondition, TQueryCondition,
        prop("KJYWRID", &TQWT_FLSD_JZXXQueryCondition::kjywrid_),
        prop("SDYF", &TQWT_FLSD_JZXXQueryCondition::sdyf_),
        prop("TXZT", &TQWT_FLSD_JZXXQueryCondition::txzt_))

public:
    void GetSDYF(std::string& out) override { out = sdyf_; }
    std::int32_t GetKJYWRID() override { return kjywrid_; }
    std::int32_t GetTXZT() override { return txzt_; }
    void SetSDYF(const std::string& v) override { sdyf_ = v; }
    void SetKJYWRID(std::int32_t v) override { kjywrid_ = v; }
    void SetTXZT(std::int32_t v) override { txzt_ = v; }

private:
    std::int32_t kjywrid_ = 0;
    std::string sdyf_;
    // The default 0 lets summaries of every fill state through in LoadObjects.
    std::int32_t txzt_ = 0;
};

ComPtr<IQWT_FLSD_JZXXItem> NewFLSDJZXXItem();
ComPtr<IQWT_FLSD_JZXXItems> NewFLSDJZXXItems();
ComPtr<IQWT_FLSD_JZXXSummery> NewFLSDJZXXSummery();
ComPtr<IQWT_FLSD_JZXXSummerys> NewFLSDJZXXSummerys();

}  // namespace qwt::classinc
