/*
 * Declares a plain record, a list of such records and the manager that fits both to the shared
 * summary-row code. The record holds its values and checks nothing when they are set. The manager
 * passes the interfaces and classes of all three as template arguments and overrides two steps,
 * the filling of a new row and the reading of a row from a list.
 */
#pragma once
// The declaration sub-table: per agent, income month and income item one row of totals
// (QWT_YKYJ_SBCB), which the item managers rewrite whenever their records change and read back
// for the totals the views show. The record, its list and the manager, a service of its own.
#include <cstdint>
#include <string>

#include "kernel/bo/businessobject.h"
#include "kernel/bo/items.h"
#include "kernel/db/summaryrows.h"
#include "kernel/intf/ykyj.h"

namespace qwt::wagetax {

// Setting a value changes the field alone and stores nothing in the database.
class TQWT_YKYJ_SBCBItem : public BusinessObject<IQWT_YKYJ_SBCBItem> {
    // Ties each value of the row to its property name. error_ is left out, being an object made
    // with the record and not a value of the row. A field added below needs its own entry to be
    // listed with the others.
    QWT_PROPERTIES(TQWT_YKYJ_SBCBItem, TBusinessObject,
        prop("KJYWRID", &TQWT_YKYJ_SBCBItem::kjywrid_),
        prop("SDYF", &TQWT_YKYJ_SBCBItem::sdyf_),
        prop("KJYF", &TQWT_YKYJ_SBCBItem::kjyf_),
        prop("SDXM", &TQWT_YKYJ_SBCBItem::sdxm_),
        prop("SBRC", &TQWT_YKYJ_SBCBItem::sbrc_),
        prop("SBRS", &TQWT_YKYJ_SBCBItem::sbrs_),
        prop("SRE", &TQWT_YKYJ_SBCBItem::sre_),
        prop("MSSD", &TQWT_YKYJ_SBCBItem::mssd_),
        prop("KCJJCHJ", &TQWT_YKYJ_SBCBItem::kcjjchj_),
        prop("YBTSE", &TQWT_YKYJ_SBCBItem::ybtse_),
        prop("GXBZ", &TQWT_YKYJ_SBCBItem::gxbz_))

public:
    TQWT_YKYJ_SBCBItem();

    std::int32_t GetKJYWRID() override { return kjywrid_; }
    void GetSDYF(std::string& out) override { out = sdyf_; }
    void GetKJYF(std::string& out) override { out = kjyf_; }
    void GetSDXM(std::string& out) override { out = sdxm_; }
    std::int32_t GetSBRC() override { return sbrc_; }
    std::int32_t GetSBRS() override { return sbrs_; }
    Currency GetSRE() override { return sre_; }
    Currency GetKCJJCHJ() override { return kcjjchj_; }
    Currency GetYBTSE() override { return ybtse_; }
    Currency GetMSSD() override { return mssd_; }
    // Gives out the record's own error object, the same one on each call, so callers share what is
    // written to it.
    void GetErrorInfo(ComPtr<IErrorInfo>& out) override { out = error_; }
    std::int32_t GetGXBZ() override { return gxbz_; }
    void SetKJYWRID(std::int32_t v) override { kjywrid_ = v; }
    void SetSDYF(const std::string& v) override { sdyf_ = v; }
    void SetKJYF(const std::string& v) override { kjyf_ = v; }
    void SetSDXM(const std::string& v) override { sdxm_ = v; }
    void SetSBRC(std::int32_t v) override { sbrc_ = v; }
    void SetSBRS(std::int32_t v) override { sbrs_ = v; }
    void SetSRE(Currency v) override { sre_ = v; }
    void SetKCJJCHJ(Currency v) override { kcjjchj_ = v; }
    void SetYBTSE(Currency v) override { ybtse_ = v; }
    void SetMSSD(Currency v) override { mssd_ = v; }
    void SetGXBZ(std::int32_t v) override { gxbz_ = v; }
    void Assign(IQWT_YKYJ_SBCBItem* source) override;

private:
    std::int32_t kjywrid_ = 0;
    std::string sdyf_, kjyf_, sdxm_;
    std::int32_t sbrc_ = 0, sbrs_ = 0;
    Currency sre_, mssd_, kcjjchj_, ybtse_;
    // 0 until set; the manager's freshRow sets 1 on a row it prepares.
    std::int32_t gxbz_ = 0;
    ComPtr<IErrorInfo> error_;  // owned, made with the record
};

// The typed face of a general TItems list: the accessors take and return rows by the row interface
// and leave the holding of entries to TItems.
class TQWT_YKYJ_SBCBItems : public ComImplements<TItems, IQWT_YKYJ_SBCBItems> {
public:
    void GetSBCBItemAt(int index, ComPtr<IQWT_YKYJ_SBCBItem>& out) override;
    void SetSBCBItemAt(int index, IQWT_YKYJ_SBCBItem* item) override;
    int IndexOf(IQWT_YKYJ_SBCBItem* item) override;
};

class TQWT_YKYJ_SBCBManager : public SummaryRowManager<IQWT_YKYJ_SBCBManager, IQWT_YKYJ_SBCBItem, TQWT_YKYJ_SBCBItem,
                                                       IQWT_YKYJ_SBCBItems, TQWT_YKYJ_SBCBItems> {
    QWT_CLASS_NAME(TQWT_YKYJ_SBCBManager)
public:
    TQWT_YKYJ_SBCBManager();

protected:
    // A row not stored yet is marked for the next return.
    void freshRow(TQWT_YKYJ_SBCBItem* row, std::int64_t agent, const std::string& sdyf,
                  const std::string& sdxm) override;
    // Fetches a row through the list's interface, so the list need not be a TQWT_YKYJ_SBCBItems.
    ComPtr<IQWT_YKYJ_SBCBItem> listRow(IQWT_YKYJ_SBCBItems* rows, int index) override;
};

}  // namespace qwt::wagetax
